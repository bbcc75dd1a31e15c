#include "Tessary/mcp/JSONBackends.h"
#include "Tessary/mcp/JSONDocument.h"
#include "Tessary/mcp/JSONTexts.h"
#include "Tessary/mcp/JSONValueBlocks.h"
#include "Tessary/mcp/LargeParserPool.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <simdjson.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tessary {

namespace json {

namespace {

// A thread keeps its parser between reads up to this size of text; larger documents take one from the
// LargeParserPool, which keeps their buffers (several times the size of the text) only for a while.
constexpr std::size_t kLargestKeptDocument = std::size_t(1) << 20;

simdjson::dom::parser &threadParser()
{
    thread_local simdjson::dom::parser parser;
    return parser;
}

} // namespace

// Decodes UTF-8 that simdjson has validated into `out` (room for one unit per byte) and gives the number of units
// written, the same text QString::fromUtf8 gives, a byte order mark at the start dropped as it drops it; none for
// what QString::fromUtf8 must decide (an encoded surrogate, which simdjson does not let through).
std::optional<qsizetype> decodeValidatedUTF8(std::string_view utf8, char16_t *out)
{
    const auto *in = reinterpret_cast<const unsigned char *>(utf8.data());
    const std::size_t size = utf8.size();
    std::size_t at = utf8.starts_with("\xef\xbb\xbf") ? 3 : 0;
    char16_t *written = out;
    while (at < size) {
#if defined(__SSE2__)
        // ASCII runs sixteen bytes at a time, and the ASCII start of a block that holds more. Sixteen units are
        // always stored: those past the ASCII ones are written over next, and there is room for them, one unit
        // for each byte not yet read.
        if (at + 16 <= size) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + at));
            const __m128i zero = _mm_setzero_si128();
            _mm_storeu_si128(reinterpret_cast<__m128i *>(written), _mm_unpacklo_epi8(bytes, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(written + 8), _mm_unpackhi_epi8(bytes, zero));
            const unsigned high = unsigned(_mm_movemask_epi8(bytes));
            const std::size_t ascii = high ? std::size_t(std::countr_zero(high)) : 16;
            at += ascii;
            written += ascii;
            if (ascii == 16)
                continue;
        }
#else
        // ASCII runs eight bytes at a time.
        if (at + 8 <= size) {
            std::uint64_t word;
            std::memcpy(&word, in + at, sizeof word);
            if (!(word & 0x8080808080808080ULL)) {
                for (std::size_t i = 0; i < 8; ++i)
                    written[i] = char16_t(in[at + i]);
                at += 8;
                written += 8;
                continue;
            }
        }
#endif
        const unsigned lead = in[at];
        if (lead < 0x80) {
            *written++ = char16_t(lead);
            ++at;
            continue;
        }
        const auto continuation = [&](std::size_t offset) { return unsigned(in[at + offset]) & 0x3F; };
        if (lead < 0xE0) {
            if (at + 2 > size)
                return std::nullopt;
            *written++ = char16_t((lead & 0x1F) << 6 | continuation(1));
            at += 2;
        } else if (lead < 0xF0) {
            if (at + 3 > size)
                return std::nullopt;
            const unsigned unit = (lead & 0x0F) << 12 | continuation(1) << 6 | continuation(2);
            if (unit >= 0xD800 && unit <= 0xDFFF)
                return std::nullopt;
            *written++ = char16_t(unit);
            at += 3;
        } else {
            if (at + 4 > size)
                return std::nullopt;
            const unsigned codePoint
                = ((lead & 0x07) << 18 | continuation(1) << 12 | continuation(2) << 6 | continuation(3)) - 0x10000;
            *written++ = char16_t(0xD800 + (codePoint >> 10));
            *written++ = char16_t(0xDC00 + (codePoint & 0x3FF));
            at += 4;
        }
    }
    return qsizetype(written - out);
}

QString textOfValidatedUTF8(std::string_view utf8)
{
    if (utf8.empty())
        return QString::fromUtf8(utf8.data(), 0); // empty, not null, as it always was
    QString text(qsizetype(utf8.size()), Qt::Uninitialized);
    const std::optional<qsizetype> units = decodeValidatedUTF8(utf8, reinterpret_cast<char16_t *>(text.data()));
    if (!units)
        return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    text.truncate(*units);
    return text;
}

KeptNames &KeptNames::instance()
{
    static KeptNames *const names = new KeptNames; // reachable to the end, never destroyed
    return *names;
}

// Turns simdjson's document into JSONValues. The members of an object go straight into its array, reserved from
// the count simdjson keeps; when they arrive sorted that costs one comparison of names per member, and when they do
// not, one sort of their positions and one pass that moves each member into its place. Names are compared by their
// first four UTF-16 code units packed into one integer, and in full only when those are the same.
class ValueBuilder {
public:
    explicit ValueBuilder(std::size_t documentSize)
        : m_blocks(documentSize), m_keys(m_blocks, std::min<std::size_t>(documentSize / 64, 1024), 48),
          m_shortTexts(m_blocks, std::min<std::size_t>(documentSize / 64, 1024), 24)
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
    static std::uint64_t prefixOf(const QString &name)
    {
        const char16_t *units = reinterpret_cast<const char16_t *>(name.constData());
        std::uint64_t prefix = 0;
        for (qsizetype at = 0, count = std::min<qsizetype>(name.size(), 4); at < count; ++at)
            prefix |= std::uint64_t(units[at]) << (48 - 16 * at);
        return prefix;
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
        // The names first: they tell where each member goes, so that its value is built straight into its place.
        // The names and prefixes of every open object share one stack; this object's start at `first`.
        const std::size_t first = m_names.size();
        bool sorted = true;
        for (const simdjson::dom::key_value_pair member : source) {
            QString name = m_keys.text(member.key);
            const std::uint64_t prefix = prefixOf(name);
            if (sorted && m_names.size() > first
                && (prefix != m_prefixes.back() ? prefix < m_prefixes.back() : !(m_names.back() < name)))
                sorted = false;
            m_names.push_back(std::move(name));
            m_prefixes.push_back(prefix);
        }
        const std::size_t count = m_names.size() - first;
        JSONObject::Storage members;
        if (sorted) {
            members.reserve(count);
            std::size_t at = first;
            for (const simdjson::dom::key_value_pair member : source) {
                // Built before its name is taken: the value's own members stand above this object's on the stack.
                JSONValue memberValue = value(member.value);
                members.emplace_back(std::move(m_names[at++]), std::move(memberValue));
            }
        } else {
            const std::size_t placesBase = m_places.size();
            const bool repeats = placeByName(first, count);
            members.resize(count);
            std::size_t at = 0;
            for (const simdjson::dom::key_value_pair member : source) {
                JSONValue memberValue = value(member.value);
                JSONObject::value_type &place = members[m_places[placesBase + at]];
                place.first = std::move(m_names[first + at]);
                place.second = std::move(memberValue);
                ++at;
            }
            m_places.resize(placesBase);
            if (repeats)
                keepLastOfRepeats(members);
        }
        m_names.resize(first);
        m_prefixes.resize(first);
        return JSONValue(JSONObject::fromSorted(std::move(members)));
    }

    // Pushes onto m_places where each of the `count` members from `first` on goes in name order (a stack too: the
    // values built afterwards place their own members above). Members with the same name keep the order written.
    // Whether any name repeats.
    bool placeByName(std::size_t first, std::size_t count)
    {
        const QString *names = m_names.data() + first;
        const std::uint64_t *prefixes = m_prefixes.data() + first;
        const std::size_t base = m_places.size();
        m_places.resize(base + count);
        std::uint32_t *places = m_places.data() + base;
        bool repeats = false;
        if (count <= 16) {
            // A member's place is the number of members before it in name order. Counting beats sorting for the
            // small objects that are most of a listing: no branch depends on how the names compare, unless two
            // share a prefix.
            for (std::size_t at = 0; at < count; ++at) {
                std::uint32_t place = 0;
                for (std::size_t other = 0; other < count; ++other) {
                    if (prefixes[other] != prefixes[at]) {
                        place += prefixes[other] < prefixes[at];
                        continue;
                    }
                    if (other == at)
                        continue;
                    const int order = QStringView(names[other]).compare(QStringView(names[at]));
                    repeats = repeats || order == 0;
                    place += order < 0 || (order == 0 && other < at);
                }
                places[at] = place;
            }
            return repeats;
        }
        m_order.resize(count);
        for (std::size_t at = 0; at < count; ++at)
            m_order[at] = std::uint32_t(at);
        std::stable_sort(m_order.begin(), m_order.end(), [names, prefixes](std::uint32_t a, std::uint32_t b) {
            return prefixes[a] != prefixes[b] ? prefixes[a] < prefixes[b] : names[a] < names[b];
        });
        for (std::size_t at = 0; at < count; ++at) {
            places[m_order[at]] = std::uint32_t(at);
            repeats = repeats || (at > 0 && names[m_order[at]] == names[m_order[at - 1]]);
        }
        return repeats;
    }

    // Repeated names stand side by side in the order written: the one written last stays and wins.
    static void keepLastOfRepeats(JSONObject::Storage &members)
    {
        std::size_t kept = 0;
        for (std::size_t at = 0; at < members.size(); ++at) {
            if (at + 1 < members.size() && members[at].first == members[at + 1].first)
                continue;
            if (kept != at)
                members[kept] = std::move(members[at]);
            ++kept;
        }
        members.erase(members.begin() + std::ptrdiff_t(kept), members.end());
    }

    // Declared first: the caches hand out texts from its blocks.
    TextBlocks m_blocks;
    TextCache m_keys;
    TextCache m_shortTexts;
    std::vector<QString> m_names;
    std::vector<std::uint64_t> m_prefixes;
    std::vector<std::uint32_t> m_places;
    std::vector<std::uint32_t> m_order;
};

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

namespace {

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
    // buffers for every reply; a large one would leave buffers of several times its size behind for good.
    std::optional<LargeParserPool::Lease> lease;
    simdjson::dom::parser &parser = std::size_t(utf8.size()) > kLargestKeptDocument
        ? lease.emplace(LargeParserPool::shared().take(std::size_t(utf8.size()))).parser()
        : threadParser();
    const simdjson::dom::element root = parseRoot(parser, utf8);
    // A large document's tree is built in a few large blocks: a read in a process that has not just read one
    // would otherwise fault its memory in page by page, which costs more than building it.
    std::optional<ValueBlocks> blocks;
    if (lease)
        blocks.emplace();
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
// reader may parse other texts meanwhile). Each thread keeps a second parser for documents; a large document takes
// one from the LargeParserPool, and one read while another is open gets a parser of its own.
class JSONDocument::Parser {
public:
    explicit Parser(QByteArrayView utf8)
    {
        thread_local simdjson::dom::parser kept;
        thread_local bool keptInUse = false;
        if (std::size_t(utf8.size()) > json::kLargestKeptDocument) {
            m_parser = &m_lease.emplace(json::LargeParserPool::shared().take(std::size_t(utf8.size()))).parser();
        } else if (!keptInUse) {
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
    std::optional<json::LargeParserPool::Lease> m_lease;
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
