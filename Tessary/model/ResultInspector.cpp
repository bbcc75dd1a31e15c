#include "Tessary/model/ResultInspector.h"

#include "Tessary/config/RoutingConfiguration.h"
#include "Tessary/mcp/MCPCallResult.h"
#include "Tessary/mcp/MCPTool.h"

#include <QFileInfo>

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <deque>
#include <string_view>
#include <unordered_map>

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

// Whether a link's path can end in one of `extensions`, read from the text without a URL parse. Only a plain ASCII
// text is judged here: one with a percent sign, a backslash, white space, a control character or a character beyond
// ASCII may read otherwise once QUrl has decoded or trimmed it, so it is left to the full test.
bool mayEndInExtension(QStringView text, const QStringList &extensions)
{
    qsizetype pathEnd = text.size();
    for (qsizetype at = 0; at < text.size(); ++at) {
        const char16_t c = text[at].unicode();
        if (c <= u' ' || c >= 0x7f || c == u'%' || c == u'\\')
            return true;
        if ((c == u'?' || c == u'#') && pathEnd == text.size())
            pathEnd = at;
    }
    const QStringView path = text.first(pathEnd);
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot < 0 || dot < path.lastIndexOf(u'/'))
        return false;
    const QStringView extension = path.sliced(dot + 1);
    return std::any_of(extensions.begin(), extensions.end(),
        [extension](const QString &listed) { return extension.compare(listed, Qt::CaseInsensitive) == 0; });
}

// The texts without repeats, first occurrence kept, in order. One hash of each text in a flat table of positions:
// a large result's readable text gathers tens of thousands of texts, where a QSet's nodes and rehashing cost more
// than the hashing itself.
std::vector<const QString *> firstOccurrences(const std::vector<const QString *> &texts)
{
    // Any fixed seed but zero: with zero Qt leaves its fastest hash unused.
    constexpr std::size_t kSeed = 0x9E3779B97F4A7C15ULL;
    const std::size_t capacity = std::bit_ceil(std::max<std::size_t>(texts.size() * 2, 16));
    const std::size_t mask = capacity - 1;
    std::vector<std::size_t> table(capacity, 0); // 1 + a kept text's position in `texts`; 0 for a free slot
    std::vector<std::size_t> hashes(texts.size());
    std::vector<const QString *> kept;
    kept.reserve(texts.size());
    for (std::size_t at = 0; at < texts.size(); ++at) {
        const QString &text = *texts[at];
        const std::size_t hash = qHash(QStringView(text), kSeed);
        hashes[at] = hash;
        for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            if (table[slot] == 0) {
                table[slot] = at + 1;
                kept.push_back(&text);
                break;
            }
            const std::size_t other = table[slot] - 1;
            if (hashes[other] == hash && *texts[other] == text)
                break;
        }
    }
    return kept;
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
    // Every text, in walk order (a deque: the scalars below point into `values`, which must not move).
    std::deque<QString> strings;
    // Member names by number, as written and in lower case, and every scalar member with its name's number, in
    // lookup order. A scalar points at its member in the payload or in a parsed text, or at its copy in `values`
    // when it was read from simdjson's document.
    std::vector<QString> keys;
    std::vector<QString> loweredKeys;
    std::vector<std::pair<int, const JSONValue *>> scalars;
    std::deque<JSONValue> values;
};

namespace {

// Member names in which UTF-8's byte order and QString's UTF-16 order can disagree: those with characters from
// U+D000 up to U+FFFF (lead bytes 0xED to 0xEF), which UTF-16 puts after the surrogates of characters beyond U+FFFF.
// For names without them the bytes compare as the names do.
bool comparesByBytes(std::string_view name)
{
    return std::none_of(name.begin(), name.end(), [](char c) {
        const auto byte = std::uint8_t(c);
        return byte >= 0xED && byte <= 0xEF;
    });
}

QString textFrom(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// What a short UTF-8 text was last turned into, one slot per hash: member names and short values (states, tags,
// kinds) repeat in every document of a result, and a hit saves a decoding, an allocation and a hash lookup.
template<typename Value>
class RecentTexts {
public:
    static constexpr std::size_t kLongest = 24;

    const Value *find(std::string_view utf8) const
    {
        if (utf8.size() > kLongest)
            return nullptr;
        const Slot &slot = m_slots[slotOf(utf8)];
        return slot.filled && slot.utf8 == utf8 ? &slot.value : nullptr;
    }

    void keep(std::string_view utf8, const Value &value)
    {
        if (utf8.size() > kLongest)
            return;
        Slot &slot = m_slots[slotOf(utf8)];
        slot.filled = true;
        slot.utf8.assign(utf8);
        slot.value = value;
    }

private:
    struct Slot {
        bool filled = false;
        std::string utf8;
        Value value{};
    };

    // The length and the first and last eight bytes (which overlap in a short text) tell most short texts apart.
    static std::size_t slotOf(std::string_view utf8)
    {
        std::uint64_t head = 0;
        std::uint64_t tail = 0;
        if (!utf8.empty()) {
            std::memcpy(&head, utf8.data(), std::min<std::size_t>(utf8.size(), 8));
            std::memcpy(&tail, utf8.data() + utf8.size() - std::min<std::size_t>(utf8.size(), 8),
                std::min<std::size_t>(utf8.size(), 8));
        }
        std::uint64_t hash = (head ^ utf8.size()) * 0x9E3779B97F4A7C15ULL;
        hash = (hash ^ (hash >> 29) ^ tail) * 0xC2B2AE3D27D4EB4FULL;
        return std::size_t(hash >> 32) % kSlotCount;
    }

    static constexpr std::size_t kSlotCount = 256;
    std::array<Slot, kSlotCount> m_slots;
};

} // namespace

// Makes the walk of the texts and the scalar members in one pass. A text that holds JSON is read from simdjson's
// document directly: building JSONValues for it (and freeing them again) would cost several times the reading, and
// a large result carries as much JSON in its texts as around them. The members of an object are visited in the
// order JSONValue keeps them (names in UTF-16 order, of a repeated name the last one), so the walk is the one the
// values themselves would give; what simdjson refuses goes through JSONValue's own reader.
class ResultInspector::Walker {
public:
    Walker(const ResultInspector &inspector, Walk &walk) : m_inspector(inspector), m_walk(walk) {}

    // `level`: how many texts deep the value is, which picks the parser for the texts inside it.
    void value(const JSONValue &value, int depth, std::size_t level)
    {
        if (depth > kDeepestInspection)
            return;
        if (const auto *object = value.asObject()) {
            // Members live as long as the payload (or the parsed text) does: the walk points at them.
            for (const auto &[key, member] : *object) {
                if (member.isString() || member.isNumber() || member.isBool())
                    m_walk.scalars.emplace_back(keyNumber(key), &member);
            }
            for (const auto &[key, member] : *object)
                this->value(member, depth + 1, level);
        } else if (const auto *array = value.asArray()) {
            for (const auto &element : *array)
                this->value(element, depth + 1, level);
        } else if (auto text = value.asString()) {
            visitText(std::move(*text), depth, level);
        }
    }

private:
    struct Member {
        std::string_view name;
        simdjson::dom::element value;
        QString text; // the value, when it is a string
    };

    void visitText(QString text, int depth, std::size_t level)
    {
        if (depth > kDeepestInspection)
            return;
        const QString &kept = m_walk.strings.emplace_back(std::move(text));
        embedded(kept, depth, level);
    }

    void embedded(const QString &text, int depth, std::size_t level)
    {
        if (!mayHoldDocument(text))
            return;
        if (m_parsers.size() <= level)
            m_parsers.resize(level + 1);
        if (!m_parsers[level])
            m_parsers[level] = std::make_unique<simdjson::dom::parser>();
        const QByteArray utf8 = text.toUtf8();
        simdjson::dom::element root;
        if (!m_parsers[level]->parse(utf8.constData(), std::size_t(utf8.size()), true).get(root)) {
            element(root, depth + 1, level + 1);
            return;
        }
        if (const JSONValue *document = m_inspector.embeddedDocument(text))
            value(*document, depth + 1, level + 1);
    }

    void element(simdjson::dom::element element, int depth, std::size_t level)
    {
        using Type = simdjson::dom::element_type;
        if (depth > kDeepestInspection)
            return;
        switch (element.type()) {
        case Type::ARRAY: {
            const simdjson::dom::array array = element.get_array().value_unsafe();
            for (const simdjson::dom::element child : array)
                this->element(child, depth + 1, level);
            break;
        }
        case Type::OBJECT:
            object(element.get_object().value_unsafe(), depth, level);
            break;
        case Type::STRING:
            visitText(text(element.get_string().value_unsafe()), depth, level);
            break;
        default:
            break;
        }
    }

    void object(simdjson::dom::object source, int depth, std::size_t level)
    {
        using Type = simdjson::dom::element_type;
        // The members of every open object share one stack; this object's members start at `first`.
        const std::size_t first = m_members.size();
        bool ordered = true;
        for (const simdjson::dom::key_value_pair member : source) {
            ordered = ordered && comparesByBytes(member.key)
                && (m_members.size() == first || m_members.back().name < member.key);
            m_members.push_back(Member{member.key, member.value, QString()});
        }
        if (!ordered)
            order(first);
        for (std::size_t at = first; at < m_members.size(); ++at) {
            Member &member = m_members[at];
            switch (member.value.type()) {
            case Type::STRING:
                member.text = text(member.value.get_string().value_unsafe());
                scalar(member.name, JSONValue(member.text));
                break;
            case Type::INT64:
                scalar(member.name, double(member.value.get_int64().value_unsafe()));
                break;
            case Type::UINT64:
                scalar(member.name, double(member.value.get_uint64().value_unsafe()));
                break;
            case Type::DOUBLE:
                scalar(member.name, member.value.get_double().value_unsafe());
                break;
            case Type::BOOL:
                scalar(member.name, member.value.get_bool().value_unsafe());
                break;
            default:
                break;
            }
        }
        // The walk inside a member adds to the stack: read each member by its position, never by a reference.
        for (std::size_t at = first, end = m_members.size(); at < end; ++at) {
            if (m_members[at].value.type() == Type::STRING) {
                visitText(std::move(m_members[at].text), depth + 1, level);
            } else {
                element(m_members[at].value, depth + 1, level);
            }
        }
        m_members.resize(first);
    }

    // Puts the members from `first` on in JSONValue's order: by name in UTF-16 order, of a repeated name the last.
    void order(std::size_t first)
    {
        const auto precedes = [](const Member &a, const Member &b) {
            if (comparesByBytes(a.name) && comparesByBytes(b.name))
                return a.name < b.name;
            return textFrom(a.name) < textFrom(b.name);
        };
        std::vector<Member> members(m_members.begin() + std::ptrdiff_t(first), m_members.end());
        std::stable_sort(members.begin(), members.end(), precedes);
        m_members.resize(first);
        for (std::size_t at = 0; at < members.size(); ++at) {
            if (at + 1 < members.size() && !precedes(members[at], members[at + 1]))
                continue;
            m_members.push_back(members[at]);
        }
    }

    void scalar(std::string_view name, JSONValue value)
    {
        const int number = keyNumber(name);
        m_walk.scalars.emplace_back(number, &m_walk.values.emplace_back(std::move(value)));
    }

    int keyNumber(const QString &name)
    {
        if (const auto found = m_numbers.constFind(name); found != m_numbers.cend())
            return *found;
        const int number = int(m_walk.keys.size());
        m_walk.keys.push_back(name);
        m_walk.loweredKeys.push_back(name.toLower());
        m_numbers.insert(name, number);
        return number;
    }

    int keyNumber(std::string_view name)
    {
        if (const int *recent = m_recentNumbers.find(name))
            return *recent;
        const QByteArray bytes = QByteArray::fromRawData(name.data(), qsizetype(name.size()));
        auto found = m_utf8Numbers.constFind(bytes);
        if (found == m_utf8Numbers.cend())
            found = m_utf8Numbers.insert(QByteArray(name.data(), qsizetype(name.size())), keyNumber(textFrom(name)));
        m_recentNumbers.keep(name, *found);
        return *found;
    }

    QString text(std::string_view utf8)
    {
        if (const QString *recent = m_recentTexts.find(utf8))
            return *recent;
        QString text = textFrom(utf8);
        m_recentTexts.keep(utf8, text);
        return text;
    }

    const ResultInspector &m_inspector;
    Walk &m_walk;
    QHash<QString, int> m_numbers;
    QHash<QByteArray, int> m_utf8Numbers;
    RecentTexts<int> m_recentNumbers;
    RecentTexts<QString> m_recentTexts;
    // One parser for each level of texts inside texts: the documents of the outer levels stay readable meanwhile.
    std::vector<std::unique_ptr<simdjson::dom::parser>> m_parsers;
    std::vector<Member> m_members;
};

const ResultInspector::Walk &ResultInspector::walk() const
{
    if (!*m_walk) {
        Walk made;
        Walker(*this, made).value(m_payload, 0, 0);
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
    for (const QString &scheme : m_allowedSchemes)
        m_longestScheme = std::max(m_longestScheme, scheme.size());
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
    const std::deque<QString> &strings = walk().strings;
    std::vector<const QString *> texts;
    texts.reserve(std::size_t(strings.size()) + 1);
    texts.push_back(&m_fallbackText);
    for (const QString &text : strings)
        texts.push_back(&text);
    texts = firstOccurrences(texts);
    qsizetype size = qsizetype(texts.size()) - 1;
    for (const QString *text : texts)
        size += text->size();
    QString joined(size, Qt::Uninitialized);
    QChar *out = joined.data();
    for (const QString *text : texts) {
        if (text != texts.front())
            *out++ = u'\n';
        out = std::copy_n(text->constData(), text->size(), out);
    }
    return joined;
}

std::vector<JSONValue> ResultInspector::matches(const QStringList &keys) const
{
    std::vector<JSONValue> found;
    if (keys.isEmpty())
        return found;
    const Walk &payloadWalk = walk();
    QSet<QString> lowered;
    for (const QString &key : keys)
        lowered.insert(key.toLower());
    std::vector<bool> wanted(payloadWalk.loweredKeys.size(), false);
    bool any = false;
    for (std::size_t number = 0; number < wanted.size(); ++number) {
        if (lowered.contains(payloadWalk.loweredKeys[number])) {
            wanted[number] = true;
            any = true;
        }
    }
    if (!any)
        return found;
    for (const auto &[number, value] : payloadWalk.scalars) {
        if (wanted[size_t(number)])
            found.push_back(*value);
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

bool ResultInspector::beginsWithAllowedScheme(QStringView text) const
{
    // A colon past the longest allowed scheme ends no allowed scheme, so a long text is not searched to its end.
    const qsizetype end = std::min(text.size(), m_longestScheme + 1);
    qsizetype colon = 0;
    while (colon < end && text[colon] != u':')
        ++colon;
    if (colon == 0 || colon == end)
        return false;
    const QStringView scheme = text.left(colon);
    return std::any_of(m_allowedSchemes.begin(), m_allowedSchemes.end(),
        [scheme](const QString &allowed) { return scheme.compare(allowed, Qt::CaseInsensitive) == 0; });
}

std::optional<QUrl> ResultInspector::allowedURL(const QString &text) const
{
    // Most texts are sentences or ids: look at the scheme before paying for a full URL parse.
    if (!beginsWithAllowedScheme(text))
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    // A link without a host reaches nothing; taking it would only make an asset that never loads.
    if (!url.isValid() || url.host().isEmpty() || !m_allowedSchemes.contains(url.scheme().toLower()))
        return std::nullopt;
    return url;
}

std::vector<QUrl> ResultInspector::mediaLinks(bool firstOnly) const
{
    std::vector<QUrl> urls;
    for (const QString &text : values(m_mediaURLKeys)) {
        if (const auto url = allowedURL(text)) {
            urls.push_back(*url);
            if (firstOnly)
                return urls;
        }
    }
    // Made on the first text that could be a found link: most results hold none.
    std::optional<QSet<QUrl>> thumbnails;
    for (const QString &text : walk().strings) {
        if (!beginsWithAllowedScheme(text) || !mayEndInExtension(text, m_mediaExtensions))
            continue;
        const auto url = allowedURL(text);
        if (!url)
            continue;
        if (!thumbnails) {
            thumbnails.emplace();
            for (const QString &thumbnail : values(QStringList(thumbnailKeys().begin(), thumbnailKeys().end()))) {
                if (const auto thumbnailURL = allowedURL(thumbnail))
                    thumbnails->insert(*thumbnailURL);
            }
        }
        if (thumbnails->contains(*url))
            continue;
        const QString extension = QFileInfo(url->path()).suffix().toLower();
        if (!extension.isEmpty() && m_mediaExtensions.contains(extension)) {
            urls.push_back(*url);
            if (firstOnly)
                return urls;
        }
    }
    return uniqued(urls);
}

std::vector<QUrl> ResultInspector::mediaURLs() const
{
    return mediaLinks(false);
}

std::optional<GenerationQuote> ResultInspector::quote(const MCPTool &tool, const JSONValue::Object &arguments,
    const ConfirmationConfiguration &confirmation) const
{
    // Cheapest first: an operation id decides without the readable text, and the text of a large result is only
    // put together when a signal term must be searched for or the quote's message needs it.
    const QStringList operationIDs = values(m_operationIDKeys);
    std::optional<QString> readable;
    if (operationIDs.isEmpty()) {
        readable = text();
        // An empty term is in every text; it would turn every answer into a price. The search ignores case in
        // place: a lower-case copy of a large result would cost more than the search.
        const bool signalled = std::any_of(confirmation.signalTerms.begin(), confirmation.signalTerms.end(),
            [&](const QString &term) { return !term.isEmpty() && readable->contains(term, Qt::CaseInsensitive); });
        if (!signalled)
            return std::nullopt;
    }
    if (!values(m_jobIDKeys).isEmpty() || !mediaLinks(true).empty())
        return std::nullopt;
    GenerationQuote quote;
    quote.tool = tool;
    quote.arguments = arguments;
    quote.expectedCost = cost();
    if (!operationIDs.isEmpty())
        quote.operationID = operationIDs.front();
    quote.message = readable ? *readable : text();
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
    std::vector<const QString *> pointers;
    pointers.reserve(std::size_t(texts.size()));
    for (const QString &text : texts)
        pointers.push_back(&text);
    QStringList result;
    result.reserve(texts.size());
    for (const QString *text : firstOccurrences(pointers))
        result.append(*text);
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
