#include "Tessary/model/ResultInspector.h"

#include "Tessary/config/RoutingConfiguration.h"
#include "Tessary/mcp/MCPCallResult.h"
#include "Tessary/mcp/MCPTool.h"

#include <QFileInfo>

#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace tessary {

namespace {

constexpr int kDeepestTextSearch = 5;
// How deep the inspector follows nested values and embedded JSON texts: far beyond any real result, and well
// within the stack, whatever a server sends.
constexpr int kDeepestInspection = 200;

std::optional<QString> scalarText(const JSONValue &value)
{
    if (value.isString() || value.isNumber() || value.isBool())
        return value.plainText();
    return std::nullopt;
}

// Only a text that begins (after white space) like an object, an array or a string can hold anything a walk
// reads; a number, a boolean or null inside a text gives nothing, so such texts are never parsed.
bool mayHoldDocument(const QString &text)
{
    for (const QChar c : text) {
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r')
            continue;
        return c == u'{' || c == u'[' || c == u'"';
    }
    return false;
}

} // namespace

QString readableResultText(const JSONValue &payload)
{
    const auto *content = payload["content"].asArray();
    if (content) {
        QStringList texts;
        bool anyItem = false;
        for (const auto &item : *content) {
            anyItem = true;
            if (item["type"].asString() == QStringLiteral("text")) {
                if (const auto text = item["text"].asString())
                    texts.append(*text);
            }
        }
        if (!texts.isEmpty())
            return texts.join(u'\n');
        if (anyItem)
            return QString();
    }
    return QString::fromUtf8(payload.serialized());
}

// Parses by the text's shared storage: a QString copy shares it, so every copy of one text finds one entry, and
// the entry keeps the storage (and so its address) alive as long as the inspector.
struct ResultInspector::Parses {
    struct Entry {
        QString text;
        std::optional<JSONValue> document;
    };
    std::unordered_map<const QChar *, std::vector<Entry>> byStorage;
};

struct ResultInspector::Walk {
    QStringList strings;
    // Lower-case member keys by number, and every scalar member with its key's number, in lookup order.
    QHash<QString, int> keyNumbers;
    std::vector<std::pair<int, JSONValue>> scalars;
};

void ResultInspector::collectScalars(const JSONValue &value, Walk &walk, int depth) const
{
    if (depth > kDeepestInspection)
        return;
    if (const auto *object = value.asObject()) {
        for (const auto &[key, member] : *object) {
            if (member.isString() || member.isNumber() || member.isBool()) {
                const QString lowered = key.toLower();
                auto found = walk.keyNumbers.constFind(lowered);
                if (found == walk.keyNumbers.cend())
                    found = walk.keyNumbers.insert(lowered, int(walk.keyNumbers.size()));
                walk.scalars.emplace_back(*found, member);
            }
        }
        for (const auto &[key, member] : *object)
            collectScalars(member, walk, depth + 1);
    } else if (const auto *array = value.asArray()) {
        for (const auto &element : *array)
            collectScalars(element, walk, depth + 1);
    } else if (const auto text = value.asString()) {
        if (const JSONValue *document = embeddedDocument(*text))
            collectScalars(*document, walk, depth + 1);
    }
}

const ResultInspector::Walk &ResultInspector::walk() const
{
    if (!*m_walk) {
        Walk made;
        collectStrings(m_payload, made.strings, 0);
        collectScalars(m_payload, made, 0);
        *m_walk = std::move(made);
    }
    return **m_walk;
}

ResultInspector::ResultInspector(JSONValue payload, QString fallbackText, const ResultParsingConfiguration &results,
    const MediaConfiguration &media)
    : m_payload(std::move(payload))
    , m_fallbackText(std::move(fallbackText))
    , m_mediaURLKeys(results.mediaURLKeys)
    , m_costKeys(results.costKeys)
    , m_operationIDKeys(results.operationIDKeys)
    , m_jobIDKeys(results.jobIDKeys)
    , m_allowedSchemes(media.allowedSchemes)
    , m_mediaExtensions(media.imageExtensions + media.videoExtensions + media.audioExtensions)
    , m_parses(std::make_shared<Parses>())
    , m_walk(std::make_shared<std::optional<Walk>>())
{
}

const QSet<QString> &ResultInspector::thumbnailKeys()
{
    static const QSet<QString> keys{QStringLiteral("thumbnail_url"), QStringLiteral("poster_url"),
        QStringLiteral("cover_url"), QStringLiteral("preview_url")};
    return keys;
}

const JSONValue *ResultInspector::embeddedDocument(const QString &text) const
{
    if (!mayHoldDocument(text))
        return nullptr;
    auto &entries = m_parses->byStorage[text.constData()];
    for (const auto &entry : entries) {
        if (entry.text.size() == text.size())
            return entry.document ? &*entry.document : nullptr;
    }
    entries.push_back({text, JSONValue::tryParse(text.toUtf8())});
    const auto &document = entries.back().document;
    return document ? &*document : nullptr;
}

void ResultInspector::collectStrings(const JSONValue &value, QStringList &out, int depth) const
{
    if (depth > kDeepestInspection)
        return;
    if (const auto *array = value.asArray()) {
        for (const auto &element : *array)
            collectStrings(element, out, depth + 1);
    } else if (const auto *object = value.asObject()) {
        for (const auto &[key, member] : *object)
            collectStrings(member, out, depth + 1);
    } else if (const auto text = value.asString()) {
        out.append(*text);
        if (const JSONValue *document = embeddedDocument(*text))
            collectStrings(*document, out, depth + 1);
    }
}

QStringList ResultInspector::allStrings(const JSONValue &value) const
{
    QStringList strings;
    collectStrings(value, strings, 0);
    return strings;
}

QString ResultInspector::text() const
{
    QStringList texts{m_fallbackText};
    texts += walk().strings;
    return uniqued(texts).join(u'\n');
}

std::vector<JSONValue> ResultInspector::matches(const QStringList &keys) const
{
    std::vector<JSONValue> found;
    if (keys.isEmpty())
        return found;
    const Walk &payloadWalk = walk();
    std::vector<bool> wanted(size_t(payloadWalk.keyNumbers.size()), false);
    bool any = false;
    for (const QString &key : keys) {
        if (const auto number = payloadWalk.keyNumbers.constFind(key.toLower()); number != payloadWalk.keyNumbers.cend()) {
            wanted[size_t(*number)] = true;
            any = true;
        }
    }
    if (!any)
        return found;
    for (const auto &[number, value] : payloadWalk.scalars) {
        if (wanted[size_t(number)])
            found.push_back(value);
    }
    return found;
}

QStringList ResultInspector::values(const QStringList &keys) const
{
    QStringList texts;
    for (const JSONValue &value : matches(keys)) {
        if (const auto text = scalarText(value))
            texts.append(*text);
    }
    return uniqued(texts);
}

std::optional<QString> ResultInspector::firstValue(const QStringList &keys) const
{
    const QStringList found = values(keys);
    return found.isEmpty() ? std::nullopt : std::optional<QString>(found.front());
}

std::optional<double> ResultInspector::cost() const
{
    const std::vector<JSONValue> found = matches(m_costKeys);
    if (found.empty())
        return std::nullopt;
    std::optional<double> credits;
    if (const auto number = found.front().asNumber())
        credits = number;
    else if (const auto text = found.front().asString())
        credits = costFromText(*text);
    if (!credits || !std::isfinite(*credits) || *credits < 0)
        return std::nullopt;
    return credits;
}

std::optional<QUrl> ResultInspector::allowedURL(const QString &text) const
{
    // Most texts are sentences or ids: look at the scheme before paying for a full URL parse.
    const qsizetype colon = text.indexOf(u':');
    if (colon <= 0)
        return std::nullopt;
    const QStringView scheme = QStringView(text).left(colon);
    if (std::none_of(m_allowedSchemes.begin(), m_allowedSchemes.end(), [scheme](const QString &allowed) {
            return scheme.compare(allowed, Qt::CaseInsensitive) == 0;
        }))
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    // A link without a host reaches nothing; taking it would only make an asset that never loads.
    if (!url.isValid() || url.host().isEmpty() || !m_allowedSchemes.contains(url.scheme().toLower()))
        return std::nullopt;
    return url;
}

std::vector<QUrl> ResultInspector::mediaURLs() const
{
    std::vector<QUrl> urls;
    for (const QString &text : values(m_mediaURLKeys)) {
        if (const auto url = allowedURL(text))
            urls.push_back(*url);
    }
    QSet<QUrl> thumbnails;
    for (const QString &text : values(QStringList(thumbnailKeys().begin(), thumbnailKeys().end()))) {
        if (const auto url = allowedURL(text))
            thumbnails.insert(*url);
    }
    for (const QString &text : walk().strings) {
        const auto url = allowedURL(text);
        if (!url || thumbnails.contains(*url))
            continue;
        const QString extension = QFileInfo(url->path()).suffix().toLower();
        if (!extension.isEmpty() && m_mediaExtensions.contains(extension))
            urls.push_back(*url);
    }
    return uniqued(urls);
}

std::optional<GenerationQuote> ResultInspector::quote(const MCPTool &tool, const JSONValue::Object &arguments,
    const ConfirmationConfiguration &confirmation) const
{
    const QString readable = text();
    // An empty term is in every text; it would turn every answer into a price. The search ignores case in place:
    // a lower-case copy of a large result would cost more than the search.
    const bool signalled = std::any_of(confirmation.signalTerms.begin(), confirmation.signalTerms.end(),
        [&](const QString &term) { return !term.isEmpty() && readable.contains(term, Qt::CaseInsensitive); });
    const QStringList operationIDs = values(m_operationIDKeys);
    if (!signalled && operationIDs.isEmpty())
        return std::nullopt;
    if (!mediaURLs().empty() || !values(m_jobIDKeys).isEmpty())
        return std::nullopt;
    GenerationQuote quote;
    quote.tool = tool;
    quote.arguments = arguments;
    quote.expectedCost = cost();
    if (!operationIDs.isEmpty())
        quote.operationID = operationIDs.front();
    quote.message = readable;
    return quote;
}

std::optional<GenerationQuote> ResultInspector::quote(const MCPCallResult &result, const MCPTool &tool,
    const JSONValue::Object &arguments, const RoutingConfiguration &routing)
{
    const ResultInspector inspector(result.payload, result.text(), routing.results, routing.media);
    return inspector.quote(tool, arguments, routing.confirmation);
}

QStringList uniqued(const QStringList &texts)
{
    QStringList result;
    QSet<QString> seen;
    for (const QString &text : texts) {
        if (!seen.contains(text)) {
            seen.insert(text);
            result.append(text);
        }
    }
    return result;
}

std::vector<QUrl> uniqued(const std::vector<QUrl> &urls)
{
    std::vector<QUrl> result;
    QSet<QUrl> seen;
    for (const QUrl &url : urls) {
        if (!seen.contains(url)) {
            seen.insert(url);
            result.push_back(url);
        }
    }
    return result;
}

std::optional<double> costFromText(const QString &text)
{
    QByteArray kept;
    for (const QChar c : text) {
        if (c == u'.') {
            kept.append('.');
        } else if (c.isNumber()) {
            // Only the ten ASCII digits read as a number: "½" or another script's digits make the cost unreadable.
            if (c < u'0' || c > u'9')
                return std::nullopt;
            kept.append(char(c.unicode()));
        }
    }
    if (kept.isEmpty() || kept == "." || kept.count('.') > 1)
        return std::nullopt;
    bool ok = false;
    const double value = kept.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<QString> findTextValue(const JSONValue &value, const QString &key, int depth)
{
    if (depth > kDeepestTextSearch)
        return std::nullopt;
    if (const auto *object = value.asObject()) {
        if (const auto *member = value.find(key)) {
            if (const auto text = scalarText(*member); text && !text->isEmpty())
                return text;
        }
        for (const auto &[name, member] : *object) {
            if (auto found = findTextValue(member, key, depth + 1))
                return found;
        }
        return std::nullopt;
    }
    if (const auto *array = value.asArray()) {
        for (const auto &element : *array) {
            if (auto found = findTextValue(element, key, depth + 1))
                return found;
        }
        return std::nullopt;
    }
    const auto text = scalarText(value);
    if (!text || !text->contains(u'"' + key + u'"'))
        return std::nullopt;
    const auto embedded = JSONValue::tryParse(text->toUtf8());
    return embedded ? findTextValue(*embedded, key, depth + 1) : std::nullopt;
}

std::optional<QString> findMediaID(const JSONValue &payload)
{
    return findTextValue(payload, QStringLiteral("media_id"));
}

} // namespace tessary
