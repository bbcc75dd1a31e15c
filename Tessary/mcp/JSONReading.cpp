#include "Tessary/mcp/JSONBackends.h"
#include "Tessary/mcp/JSONDocument.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <simdjson.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace tessary {

namespace json {

namespace {

// A thread keeps its parser between reads up to this size of text; larger documents get a parser of their own whose
// buffers (several times the size of the text) are released as soon as the read is done.
constexpr std::size_t kLargestKeptDocument = std::size_t(1) << 20;

simdjson::dom::parser &threadParser()
{
    thread_local simdjson::dom::parser parser;
    return parser;
}

QString textFrom(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// Listings repeat the same member names, and many short values (kinds, states, tags), thousands of times. One
// shared QString per text saves an allocation and a UTF-8 decoding for every repeat. A slot holds the text last seen
// at its hash; the views point into the parser's buffer, valid for one read.
class TextCache {
public:
    TextCache(std::size_t slotCount, std::size_t longest)
        : m_slots(std::bit_ceil(std::max<std::size_t>(slotCount, 16))), m_longest(longest)
    {
    }

    QString text(std::string_view utf8)
    {
        if (utf8.size() > m_longest)
            return textFrom(utf8);
        Slot &slot = m_slots[hashOf(utf8) & (m_slots.size() - 1)];
        if (slot.filled && slot.utf8 == utf8)
            return slot.text;
        slot.filled = true;
        slot.utf8 = utf8;
        slot.text = textFrom(utf8);
        return slot.text;
    }

private:
    static std::uint64_t hashOf(std::string_view utf8)
    {
        constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ULL;
        const auto mix = [](std::uint64_t hash, std::uint64_t word) {
            hash = (hash ^ word) * kMultiplier;
            return hash ^ (hash >> 29);
        };
        const auto load = [](const char *at, auto word) {
            std::memcpy(&word, at, sizeof word);
            return std::uint64_t(word);
        };
        const char *data = utf8.data();
        const std::size_t size = utf8.size();
        std::uint64_t hash = size * kMultiplier;
        // Fixed-size loads only (the last ones overlapping the ones before), which compile to plain moves.
        if (size >= 8) {
            for (std::size_t at = 0; at + 8 < size; at += 8)
                hash = mix(hash, load(data + at, std::uint64_t()));
            hash = mix(hash, load(data + size - 8, std::uint64_t()));
        } else if (size >= 4) {
            hash = mix(hash, load(data, std::uint32_t()) << 32 | load(data + size - 4, std::uint32_t()));
        } else if (size > 0) {
            const auto byte = [data](std::size_t at) { return std::uint64_t(std::uint8_t(data[at])); };
            hash = mix(hash, byte(0) << 16 | byte(size / 2) << 8 | byte(size - 1));
        }
        return hash ^ (hash >> 32);
    }

    struct Slot {
        bool filled = false;
        std::string_view utf8;
        QString text;
    };
    std::vector<Slot> m_slots;
    std::size_t m_longest;
};

} // namespace

// Turns simdjson's document into JSONValues. Members of an object are gathered first and put into its array in one
// sorted pass: when they arrive sorted that costs one comparison of names per member, and when they do not, a sort
// of the gathered members instead of a search of the tree for each. Names are compared by their first four UTF-16
// code units packed into one integer, and in full only when those are the same.
class ValueBuilder {
public:
    explicit ValueBuilder(std::size_t documentSize)
        : m_keys(std::min<std::size_t>(documentSize / 64, 4096), 48),
          m_shortTexts(std::min<std::size_t>(documentSize / 64, 4096), 24)
    {
    }

    JSONValue value(simdjson::dom::element element)
    {
        using Type = simdjson::dom::element_type;
        switch (element.type()) {
        case Type::ARRAY:
            return array(element.get_array().value_unsafe());
        case Type::OBJECT:
            return object(element.get_object().value_unsafe());
        case Type::INT64:
            return JSONValue(double(element.get_int64().value_unsafe()));
        case Type::UINT64:
            return JSONValue(double(element.get_uint64().value_unsafe()));
        case Type::DOUBLE:
            return JSONValue(element.get_double().value_unsafe());
        case Type::STRING:
            return JSONValue(m_shortTexts.text(element.get_string().value_unsafe()));
        case Type::BOOL:
            return JSONValue(element.get_bool().value_unsafe());
        case Type::NULL_VALUE:
            return JSONValue();
        }
        throw JSONDecodeError("Unsupported JSON value");
    }

    QString name(std::string_view utf8) { return m_keys.text(utf8); }

private:
    struct Member {
        QString name;
        JSONValue value;
        std::uint64_t prefix; // the first four UTF-16 code units, high to low; zeros past the end
    };

    static std::uint64_t prefixOf(const QString &name)
    {
        const char16_t *units = reinterpret_cast<const char16_t *>(name.constData());
        std::uint64_t prefix = 0;
        for (qsizetype at = 0, count = std::min<qsizetype>(name.size(), 4); at < count; ++at)
            prefix |= std::uint64_t(units[at]) << (48 - 16 * at);
        return prefix;
    }

    // QString's order (UTF-16 code units): packed prefixes that differ order the names as the names themselves do.
    static bool precedes(const Member &a, const Member &b)
    {
        return a.prefix != b.prefix ? a.prefix < b.prefix : a.name < b.name;
    }

    JSONValue array(simdjson::dom::array source)
    {
        JSONValue::Array array;
        array.reserve(source.size());
        for (const simdjson::dom::element child : source)
            array.push_back(value(child));
        return JSONValue(std::move(array));
    }

    JSONValue object(simdjson::dom::object source)
    {
        // The members of every open object share one stack; this object's members start at `first`.
        const std::size_t first = m_members.size();
        bool sorted = true;
        for (const simdjson::dom::key_value_pair member : source) {
            QString name = m_keys.text(member.key);
            const std::uint64_t prefix = prefixOf(name);
            JSONValue memberValue = value(member.value);
            m_members.push_back(Member{std::move(name), std::move(memberValue), prefix});
            if (sorted && m_members.size() - first > 1 && !precedes(m_members.end()[-2], m_members.back()))
                sorted = false;
        }
        const auto begin = m_members.begin() + std::ptrdiff_t(first);
        const auto end = m_members.end();
        JSONObject::Storage members;
        if (sorted) {
            members.reserve(std::size_t(end - begin));
            for (auto member = begin; member != end; ++member)
                members.emplace_back(std::move(member->name), std::move(member->value));
        } else {
            // Stable, so that of members with the same name the last one written stays last, and wins.
            const std::vector<std::uint32_t> &order = orderByName(first);
            members.reserve(order.size());
            for (std::size_t at = 0; at < order.size(); ++at) {
                Member &member = m_members[first + order[at]];
                if (at + 1 < order.size() && !precedes(member, m_members[first + order[at + 1]]))
                    continue;
                members.emplace_back(std::move(member.name), std::move(member.value));
            }
        }
        m_members.erase(begin, end);
        return JSONValue(JSONObject::fromSorted(std::move(members)));
    }

    // The positions of the members from `first` on, stably sorted by name.
    const std::vector<std::uint32_t> &orderByName(std::size_t first)
    {
        m_order.resize(m_members.size() - first);
        for (std::size_t at = 0; at < m_order.size(); ++at)
            m_order[at] = std::uint32_t(at);
        const auto byName = [this, first](std::uint32_t a, std::uint32_t b) {
            return precedes(m_members[first + a], m_members[first + b]);
        };
        // Objects are mostly small; an insertion sort needs no buffer, where std::stable_sort allocates one.
        if (m_order.size() > 16) {
            std::stable_sort(m_order.begin(), m_order.end(), byName);
            return m_order;
        }
        for (std::size_t next = 1; next < m_order.size(); ++next) {
            const std::uint32_t moving = m_order[next];
            std::size_t hole = next;
            for (; hole > 0 && byName(moving, m_order[hole - 1]); --hole)
                m_order[hole] = m_order[hole - 1];
            m_order[hole] = moving;
        }
        return m_order;
    }

    TextCache m_keys;
    TextCache m_shortTexts;
    std::vector<Member> m_members;
    std::vector<std::uint32_t> m_order;
};

namespace {

// Whether `token` (a run of number characters) is a JSON integer too long for 64 bits, which simdjson refuses.
bool isLongInteger(std::string_view token)
{
    const bool negative = !token.empty() && token.front() == '-';
    const std::string_view digits = token.substr(negative ? 1 : 0);
    if (digits.empty() || (digits.front() == '0' && digits.size() > 1)
        || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    if (negative) {
        std::int64_t value;
        return std::from_chars(token.data(), token.data() + token.size(), value).ec == std::errc::result_out_of_range;
    }
    std::uint64_t value;
    return std::from_chars(digits.data(), digits.data() + digits.size(), value).ec == std::errc::result_out_of_range;
}

// The text with an exponent ("e0") after every integer too long for 64 bits, so that simdjson reads each as the
// double nearest to it, as it does any other number; none when there is no such integer. Only text outside strings
// is looked at, with strings ended exactly where JSON ends them.
std::optional<QByteArray> withLongIntegersAsDoubles(QByteArrayView utf8)
{
    const auto isNumberCharacter = [](char c) {
        return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
    };
    QByteArray rewritten;
    qsizetype copied = 0;
    bool inString = false;
    for (qsizetype at = 0; at < utf8.size();) {
        const char c = utf8[at];
        if (inString) {
            if (c == '"')
                inString = false;
            at += c == '\\' ? 2 : 1; // an escaped character never ends the string
            continue;
        }
        if (c == '"') {
            inString = true;
            ++at;
            continue;
        }
        if (c != '-' && (c < '0' || c > '9')) {
            ++at;
            continue;
        }
        const qsizetype start = at;
        while (at < utf8.size() && isNumberCharacter(utf8[at]))
            ++at;
        if (!isLongInteger(std::string_view(utf8.data() + start, std::size_t(at - start))))
            continue;
        rewritten.append(utf8.sliced(copied, at - copied)).append("e0");
        copied = at;
    }
    if (copied == 0)
        return std::nullopt;
    rewritten.append(utf8.sliced(copied));
    return rewritten;
}

[[noreturn]] void refuse(simdjson::error_code error)
{
    throw JSONDecodeError(std::string("The JSON text could not be read: ") + simdjson::error_message(error));
}

// The root of the text parsed by `parser`, valid until the parser's next read.
simdjson::dom::element parseRoot(simdjson::dom::parser &parser, QByteArrayView utf8, bool longIntegersRewritten = false)
{
    if (utf8.isEmpty()) // also keeps a null data pointer away from the parser's copy
        throw JSONDecodeError("The JSON text could not be read: the text is empty");
    simdjson::dom::element root;
    // The input is copied into a padded buffer: simdjson reads a little past the end of what it parses.
    const simdjson::error_code error = parser.parse(utf8.data(), std::size_t(utf8.size()), true).get(root);
    if (error == simdjson::NUMBER_ERROR && !longIntegersRewritten) {
        // Integers beyond 64 bits are valid JSON that simdjson refuses; every other number error stands.
        if (const auto rewritten = withLongIntegersAsDoubles(utf8))
            return parseRoot(parser, *rewritten, true);
    }
    if (error)
        refuse(error);
    return root;
}

JSONValue read(QByteArrayView utf8)
{
    // Small documents reuse the thread's parser, which costs far less than allocating (and faulting in) fresh
    // buffers for every reply; a large one would leave buffers of several times its size behind.
    std::optional<simdjson::dom::parser> ownParser;
    simdjson::dom::parser &parser
        = std::size_t(utf8.size()) > kLargestKeptDocument ? ownParser.emplace() : threadParser();
    const simdjson::dom::element root = parseRoot(parser, utf8);
    ValueBuilder builder(std::size_t(utf8.size()));
    return builder.value(root);
}

JSONValue fromQt(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return JSONValue();
    case QJsonValue::Bool:
        return JSONValue(value.toBool());
    case QJsonValue::Double:
        return JSONValue(value.toDouble());
    case QJsonValue::String:
        return JSONValue(value.toString());
    case QJsonValue::Array: {
        const QJsonArray source = value.toArray();
        JSONValue::Array array;
        array.reserve(size_t(source.size()));
        for (const QJsonValue &child : source)
            array.push_back(fromQt(child));
        return JSONValue(std::move(array));
    }
    case QJsonValue::Object: {
        const QJsonObject source = value.toObject();
        JSONValue::Object object;
        for (auto it = source.begin(); it != source.end(); ++it)
            object.emplace_hint(object.end(), it.key(), fromQt(it.value())); // Qt keeps keys sorted and unique
        return JSONValue(std::move(object));
    }
    case QJsonValue::Undefined:
        break;
    }
    throw JSONDecodeError("Unsupported JSON value");
}

} // namespace

std::size_t keptParserCapacity()
{
    return threadParser().capacity();
}

JSONValue parseWithSimdjson(QByteArrayView utf8)
{
    return read(utf8);
}

JSONValue parseWithQtJson(QByteArrayView utf8)
{
    // QJsonDocument reads only objects and arrays at the top level; wrapping lets it read any value, and the
    // wrapper must then hold exactly one element ("1,2" would otherwise pass as two).
    QByteArray wrapped;
    wrapped.reserve(utf8.size() + 2);
    wrapped.append('[').append(utf8).append(']');
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(wrapped, &error);
    if (error.error != QJsonParseError::NoError)
        throw JSONDecodeError("The JSON text could not be read: " + error.errorString().toStdString());
    const QJsonArray array = document.array();
    if (array.size() != 1)
        throw JSONDecodeError("The JSON text could not be read: expected one value");
    return fromQt(array.first());
}

} // namespace json

// A document keeps its parser for as long as it is read, so it cannot share the one JSONValue::parse reuses (a
// reader may parse other texts meanwhile). Each thread keeps a second parser for documents; a document read while
// another is open, or a large one, gets a parser of its own.
class JSONDocument::Parser {
public:
    explicit Parser(QByteArrayView utf8)
    {
        thread_local simdjson::dom::parser kept;
        thread_local bool keptInUse = false;
        if (!keptInUse && std::size_t(utf8.size()) <= json::kLargestKeptDocument) {
            m_parser = &kept;
            m_inUse = &keptInUse;
            keptInUse = true;
        } else {
            m_own.emplace();
            m_parser = &*m_own;
        }
    }
    ~Parser()
    {
        if (m_inUse)
            *m_inUse = false;
    }
    Parser(const Parser &) = delete;
    Parser &operator=(const Parser &) = delete;

    simdjson::dom::parser &parser() { return *m_parser; }

private:
    std::optional<simdjson::dom::parser> m_own;
    simdjson::dom::parser *m_parser = nullptr;
    bool *m_inUse = nullptr;
};

JSONDocument::JSONDocument(QByteArrayView utf8)
    : m_parser(std::make_unique<Parser>(utf8)), m_root(json::parseRoot(m_parser->parser(), utf8)),
      m_builder(std::make_unique<json::ValueBuilder>(std::size_t(utf8.size())))
{
}

JSONDocument::~JSONDocument() = default;

JSONValue JSONDocument::value(Element element)
{
    return m_builder->value(element);
}

QString JSONDocument::name(std::string_view utf8)
{
    return m_builder->name(utf8);
}

JSONValue JSONValue::parse(QByteArrayView utf8)
{
    return json::parseWithSimdjson(utf8);
}

std::optional<JSONValue> JSONValue::tryParse(QByteArrayView utf8)
{
    try {
        return parse(utf8);
    } catch (const JSONDecodeError &) {
        return std::nullopt;
    }
}

} // namespace tessary
