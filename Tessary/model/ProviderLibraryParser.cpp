#include "Tessary/model/ProviderLibraryParser.h"

#include "Tessary/mcp/LoopbackHost.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/generation/data/AssetTitles.h"
#include "Tessary/generation/data/StrictURLReader.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <openssl/evp.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace tessary {

namespace {

// Whether two names of the same length are the same without case. Folding an ASCII character gives its ASCII lower
// case, so names in ASCII (nearly all) are settled letter by letter; from the first other character on, Qt's full
// case folding decides, as for any name.
bool sameNameWithoutCase(QStringView key, QStringView candidate)
{
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c; };
    for (qsizetype i = 0; i < key.size(); ++i) {
        const char16_t a = key[i].unicode();
        const char16_t b = candidate[i].unicode();
        if (a >= 0x80 || b >= 0x80)
            return key.sliced(i).compare(candidate.sliced(i), Qt::CaseInsensitive) == 0;
        if (lower(a) != lower(b))
            return false;
    }
    return true;
}

// Only the members of `object`, each candidate in turn over all members, so the list's order decides.
const JSONValue *memberLookup(const JSONValue &object, const QStringList &candidates)
{
    const auto *members = object.asObject();
    if (!members)
        return nullptr;
    for (const auto &candidate : candidates) {
        for (const auto &[key, value] : *members) {
            // Names that differ in length never match without case (folding keeps every character's length);
            // checking the length first spares most comparisons of a large page.
            if (key.size() == candidate.size() && sameNameWithoutCase(key, candidate))
                return &value;
        }
    }
    return nullptr;
}

// The member lookup on an object, else each member value and each array element in turn, depth first. The
// recursion is bounded by the JSON reader's nesting limit.
const JSONValue *deepSearch(const JSONValue &value, const QStringList &candidates)
{
    if (candidates.isEmpty())
        return nullptr;
    if (const auto *members = value.asObject()) {
        if (const auto *hit = memberLookup(value, candidates))
            return hit;
        for (const auto &[key, member] : *members) {
            if (const auto *hit = deepSearch(member, candidates))
                return hit;
        }
        return nullptr;
    }
    if (const auto *elements = value.asArray()) {
        for (const auto &element : *elements) {
            if (const auto *hit = deepSearch(element, candidates))
                return hit;
        }
    }
    return nullptr;
}

// Ids, cursors and every other text come in the plain form: a numeric id 12345 must stay "12345" in any locale,
// or the same item would change its id with the interface language.
std::optional<QString> textOf(const JSONValue *value)
{
    if (!value)
        return std::nullopt;
    if (const auto number = value->asNumber(); number && !std::isfinite(*number))
        return std::nullopt;
    return value->plainText();
}

std::optional<QString> trimmedText(const JSONValue *value)
{
    auto text = textOf(value);
    if (!text)
        return std::nullopt;
    return text->trimmed();
}

// A URL of one of the allowed (lower-case) schemes, read strictly by `links`; a URL without a scheme has the empty
// one. Where https is allowed, plain http to a loopback host is too, as for service endpoints.
std::optional<AssetLink> linkOfText(const std::optional<QString> &text, const QSet<QString> &allowedSchemes,
                                    StrictURLReader &links)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    std::optional<AssetLink> link = links.link(*text);
    if (!link)
        return std::nullopt;
    if (allowedSchemes.contains(link->scheme().toLower()))
        return link;
    if (isLoopbackHTTPURL(link->url()) && allowedSchemes.contains(QStringLiteral("https")))
        return link;
    return std::nullopt;
}

std::optional<AssetLink> linkOf(const JSONValue *value, const QSet<QString> &allowedSchemes, StrictURLReader &links)
{
    return linkOfText(trimmedText(value), allowedSchemes, links);
}

// A number, or a string that is a decimal number in full ("C" locale, exponent allowed, nothing around it).
std::optional<double> numberOf(const JSONValue *value)
{
    if (!value)
        return std::nullopt;
    if (const auto text = value->asString()) {
        static const QRegularExpression decimal(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"));
        if (!decimal.match(*text).hasMatch())
            return std::nullopt;
    } else if (!value->isNumber()) {
        return std::nullopt;
    }
    const auto number = value->doubleValue();
    if (!number || !std::isfinite(*number))
        return std::nullopt;
    return number;
}

// Truncated toward zero; a value outside the 64-bit range counts as none.
std::optional<qint64> integerOf(const JSONValue *value)
{
    const auto number = numberOf(value);
    if (!number)
        return std::nullopt;
    const double whole = std::trunc(*number);
    if (whole < -9223372036854775808.0 || whole >= 9223372036854775808.0)
        return std::nullopt;
    return qint64(whole);
}

// RFC 3339 with a zone, with or without fractional seconds (kept to the millisecond). Read by hand: a pattern
// match cost more than the rest of an item's date handling together, and the form is fixed.
std::optional<QDateTime> dateOf(const JSONValue *value)
{
    const auto text = textOf(value);
    if (!text)
        return std::nullopt;
    const QStringView form(*text);
    qsizetype at = 0;
    // `count` ASCII digits at the current place, as a number; -1 when any is missing.
    const auto digits = [&](int count) {
        int number = 0;
        for (int i = 0; i < count; ++i, ++at) {
            if (at >= form.size() || form[at] < u'0' || form[at] > u'9')
                return -1;
            number = number * 10 + (form[at].unicode() - u'0');
        }
        return number;
    };
    const auto takes = [&](QStringView choices) {
        if (at < form.size() && choices.contains(form[at])) {
            ++at;
            return true;
        }
        return false;
    };
    const int year = digits(4);
    if (year < 0 || !takes(u"-"))
        return std::nullopt;
    const int month = digits(2);
    if (month < 0 || !takes(u"-"))
        return std::nullopt;
    const int day = digits(2);
    if (day < 0 || !takes(u"Tt"))
        return std::nullopt;
    const int hour = digits(2);
    if (hour < 0 || !takes(u":"))
        return std::nullopt;
    const int minute = digits(2);
    if (minute < 0 || !takes(u":"))
        return std::nullopt;
    const int second = digits(2);
    if (second < 0)
        return std::nullopt;
    int milliseconds = 0;
    if (takes(u".")) {
        const qsizetype first = at;
        while (at < form.size() && form[at] >= u'0' && form[at] <= u'9')
            ++at;
        if (at == first)
            return std::nullopt;
        for (qsizetype i = first; i < first + 3; ++i)
            milliseconds = milliseconds * 10 + (i < at ? form[i].unicode() - u'0' : 0);
    }
    int offsetSeconds = 0;
    if (!takes(u"Zz")) {
        if (at >= form.size() || (form[at] != u'+' && form[at] != u'-'))
            return std::nullopt;
        const int sign = form[at++] == u'-' ? -1 : 1;
        const int hours = digits(2);
        if (hours < 0 || !takes(u":"))
            return std::nullopt;
        const int minutes = digits(2);
        if (minutes < 0 || hours > 23 || minutes > 59)
            return std::nullopt;
        offsetSeconds = sign * (hours * 3600 + minutes * 60);
    }
    if (at != form.size())
        return std::nullopt;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, milliseconds);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QDateTime result = QDateTime(date, time, Qt::UTC).addSecs(-offsetSeconds);
    if (!result.isValid())
        return std::nullopt;
    return result;
}

MediaKind kindOf(const std::optional<QString> &text)
{
    const QString kind = text.value_or(QString()).toLower();
    if (kind == u"image" || kind.contains(u"picture"))
        return MediaKind::image;
    if (kind == u"audio" || kind == u"music" || kind.contains(u"sound") || kind.contains(u"voice"))
        return MediaKind::audio;
    if (kind.contains(u"video") || kind == u"lipsync" || kind == u"dialog")
        return MediaKind::video;
    return MediaKind::unknown;
}

QString defaultTitle(MediaKind kind)
{
    return kind == MediaKind::unknown ? QStringLiteral("Creation") : mediaKindWord(kind);
}

// The distant past: what an item without a readable date is dated.
QDateTime distantPast()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}

} // namespace

std::optional<QString> joinedModelName(const std::optional<QString> &provider, const std::optional<QString> &model)
{
    QStringList parts;
    if (provider && !provider->isEmpty())
        parts.append(*provider);
    if (model && !model->isEmpty() && (parts.isEmpty() || parts.front().compare(*model, Qt::CaseInsensitive) != 0))
        parts.append(*model);
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral(" · "));
}

JSONValue ProviderLibraryParser::payload(const MCPCallResult &result)
{
    if (result.isError)
        throw MCPClientError::transport(0, result.text());
    if (auto decoded = JSONValue::tryParse(result.text().toUtf8()))
        return *decoded;
    return result.payload;
}

ProviderLibraryPage ProviderLibraryParser::parse(const MCPCallResult &result) const
{
    const JSONValue root = payload(result);
    const auto &names = configuration.result;
    const JSONValue *items = deepSearch(root, names.items);
    if (!items || !items->isArray())
        throw MCPClientError::invalidResponse();

    ProviderLibraryPage page;
    // The links of a page mostly share their servers: read with one reader.
    StrictURLReader links;
    for (const auto &item : *items->asArray()) {
        if (auto read = asset(item, links))
            page.assets.push_back(std::move(*read));
    }
    if (auto cursor = trimmedText(deepSearch(root, names.nextCursor)); cursor && !cursor->isEmpty())
        page.nextCursor = std::move(cursor);
    if (const auto *more = deepSearch(root, names.hasMore))
        page.hasMore = more->asBool().value_or(false);
    page.totalCount = integerOf(deepSearch(root, names.totalCount));
    page.profile = profile(root);
    return page;
}

std::optional<ConnectedAccountProfile> ProviderLibraryParser::profile(const JSONValue &value) const
{
    const auto &names = configuration.result;
    const JSONValue *found = deepSearch(value, names.account);
    const JSONValue &account = found ? *found : value;
    if (!account.isObject())
        return std::nullopt;

    ConnectedAccountProfile profile;
    profile.providerID = providerID;
    profile.providerName = providerName;
    profile.accountID = textOf(memberLookup(account, names.accountID));
    profile.email = textOf(memberLookup(account, names.email));
    profile.name = textOf(memberLookup(account, names.accountName));
    StrictURLReader links;
    profile.avatarURL = linkOf(memberLookup(account, names.avatarURL), allowedSchemes, links);
    if (!profile.accountID && !profile.email && !profile.name && !profile.avatarURL)
        return std::nullopt;
    return profile;
}

std::optional<GeneratedAsset> ProviderLibraryParser::asset(const JSONValue &item) const
{
    StrictURLReader links;
    return asset(item, links);
}

std::optional<GeneratedAsset> ProviderLibraryParser::asset(const JSONValue &item, StrictURLReader &links) const
{
    if (!item.isObject())
        return std::nullopt;
    const auto &names = configuration.result;
    const auto remoteID = textOf(memberLookup(item, names.id));
    if (!remoteID || remoteID->isEmpty())
        return std::nullopt;

    const auto link = [&](const QStringList &candidates) {
        return linkOf(memberLookup(item, candidates), allowedSchemes, links);
    };
    // An item that names its media at an address of another kind (a local file, a script) is not shown at all:
    // there is nothing safe to show of it.
    const auto mediaText = trimmedText(memberLookup(item, names.mediaURL));
    const auto media = linkOfText(mediaText, allowedSchemes, links);
    if (mediaText && !mediaText->isEmpty() && !media)
        return std::nullopt;
    static const QStringList widthNames{QStringLiteral("width"), QStringLiteral("pixel_width")};
    static const QStringList heightNames{QStringLiteral("height"), QStringLiteral("pixel_height")};

    GeneratedAsset asset;
    asset.id = assetID(providerID, *remoteID);
    asset.createdAt = dateOf(memberLookup(item, names.createdAt)).value_or(distantPast());
    asset.sourceProviderID = providerID;
    asset.remoteID = remoteID;
    asset.kind = kindOf(textOf(memberLookup(item, names.kind)));
    const auto title = trimmedText(memberLookup(item, names.title));
    asset.title = title && !title->isEmpty() ? *title : defaultTitle(asset.kind);
    asset.sourceURL = media;
    asset.thumbnailURL = link(names.thumbnailURL);
    asset.downloadURL = link(names.downloadURL);
    asset.providerName = providerName;
    asset.prompt = textOf(memberLookup(item, names.prompt)).value_or(QString());
    asset.modelName = joinedModelName(trimmedText(memberLookup(item, names.provider)),
        trimmedText(memberLookup(item, names.model)));
    asset.status = textOf(memberLookup(item, names.status));
    asset.duration = numberOf(memberLookup(item, names.duration));
    asset.aspectRatio = textOf(memberLookup(item, names.aspectRatio));
    asset.pixelWidth = integerOf(memberLookup(item, widthNames));
    asset.pixelHeight = integerOf(memberLookup(item, heightNames));
    // The flag's member name is fixed and, unlike the configured ones, compared with its case.
    if (const auto *favorite = item.find(u"favorite"))
        asset.favorite = favorite->asBool();
    return asset;
}

QSet<QString> ProviderLibraryParser::linkSchemes(const QStringList &allowedSchemes)
{
    static const QSet<QString> local{QStringLiteral("file"), QStringLiteral("qrc"), QStringLiteral("data")};
    QSet<QString> schemes;
    for (const QString &scheme : allowedSchemes) {
        const QString lower = scheme.trimmed().toLower();
        if (!lower.isEmpty() && !local.contains(lower))
            schemes.insert(lower);
    }
    return schemes;
}

QUuid ProviderLibraryParser::assetID(const QUuid &providerID, const QString &remoteID)
{
    // The provider's part of the seed is the same for every item of a page: made once per provider and thread. The
    // digest's context is kept per thread too: setting one up costs more than hashing an id.
    struct Digest {
        std::unique_ptr<EVP_MD, decltype(&EVP_MD_free)> method{EVP_MD_fetch(nullptr, "SHA256", nullptr), &EVP_MD_free};
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context{EVP_MD_CTX_new(), &EVP_MD_CTX_free};
        QUuid seededProvider;
        QByteArray providerSeed;
    };
    thread_local Digest digest;
    if (digest.providerSeed.isEmpty() || digest.seededProvider != providerID) {
        digest.seededProvider = providerID;
        digest.providerSeed = providerID.toString(QUuid::WithoutBraces).toUpper().toUtf8() + ':';
    }
    const QByteArray remote = remoteID.toUtf8();
    unsigned char bytes[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!digest.method || !digest.context || EVP_DigestInit_ex2(digest.context.get(), digest.method.get(), nullptr) != 1
        || EVP_DigestUpdate(digest.context.get(), digest.providerSeed.constData(), size_t(digest.providerSeed.size())) != 1
        || EVP_DigestUpdate(digest.context.get(), remote.constData(), size_t(remote.size())) != 1
        || EVP_DigestFinal_ex(digest.context.get(), bytes, &length) != 1 || length < 16) {
        // The same digest the slow way, should the library refuse.
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(digest.providerSeed);
        hash.addData(remote);
        const QByteArray result = hash.result();
        std::copy_n(result.constData(), 16, bytes);
    }
    bytes[6] = (bytes[6] & 0x0F) | 0x50;
    bytes[8] = (bytes[8] & 0x3F) | 0x80;
    return QUuid::fromRfc4122(QByteArrayView(bytes, 16));
}

} // namespace tessary
