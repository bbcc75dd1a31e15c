#include "Tessary/mcp/JSONPullReader.h"

#include "Tessary/mcp/JSONBackends.h"
#include "Tessary/mcp/JSONTexts.h"
#include "Tessary/platform/FreedMemory.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace tessary::json {

namespace {

[[noreturn]] void refuseText(const char *problem)
{
    throw JSONDecodeError(std::string("The JSON text could not be read: ") + problem);
}

// How deeply the containers of valid JSON nest.
int nestingOf(std::string_view json)
{
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (std::size_t at = 0; at < json.size(); ++at) {
        const char c = json[at];
        if (inString) {
            if (c == '\\')
                ++at;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

// simdjson's on-demand parser keeps its buffers to itself. The structural index, the one large buffer a read fills,
// is reached through an explicit instantiation (which may name a private member), so that it can be given huge
// pages as the DOM parser's buffers are.
using ImplementationMember = std::unique_ptr<simdjson::internal::dom_parser_implementation> simdjson::ondemand::parser::*;
ImplementationMember implementationMember();
template<ImplementationMember Member>
struct ExposedImplementation {
    friend ImplementationMember implementationMember() { return Member; }
};
template struct ExposedImplementation<&simdjson::ondemand::parser::implementation>;

} // namespace

// The texts a reader hands out: short ones (names, kinds, states) shared while they repeat, all of them many to a
// block.
struct PullReader::Texts {
    explicit Texts(std::size_t documentSize)
        : blocks(documentSize), shortTexts(blocks, std::min<std::size_t>(documentSize / 64, 1024), 24)
    {
    }

    TextBlocks blocks; // first: the cache hands out texts from its blocks
    TextCache shortTexts;
};

PullReader::PullReader(const QByteArray &utf8)
    : m_parser(std::make_unique<simdjson::ondemand::parser>()),
      m_texts(std::make_unique<Texts>(std::size_t(utf8.size())))
{
    // The room after the text in its allocation (its capacity counts what may lie before the text too), and the
    // terminator QByteArray keeps after it.
    // (Qt 6.4 offers the data pointer, which only reports here, on a mutable array alone.)
    const qsizetype room = utf8.isEmpty() ? 0 : const_cast<QByteArray &>(utf8).data_ptr().freeSpaceAtEnd() + 1;
    if (room >= kPadding) {
        start(utf8.constData(), std::size_t(utf8.size()), std::size_t(utf8.size() + room));
        return;
    }
    m_copy = simdjson::padded_string(utf8.constData(), std::size_t(utf8.size()));
    start(m_copy.data(), m_copy.size(), m_copy.size() + simdjson::SIMDJSON_PADDING);
}

PullReader::PullReader(QByteArrayView utf8)
    : m_parser(std::make_unique<simdjson::ondemand::parser>()),
      m_texts(std::make_unique<Texts>(std::size_t(utf8.size())))
{
    m_copy = simdjson::padded_string(utf8.data(), std::size_t(utf8.size()));
    start(m_copy.data(), m_copy.size(), m_copy.size() + simdjson::SIMDJSON_PADDING);
}

PullReader::~PullReader() = default;

void PullReader::start(const char *data, std::size_t size, std::size_t capacity)
{
    if (size == 0)
        refuseText("the text is empty");
    // Deeper than the nesting this reader follows, so that the parser's own count never reaches its end first.
    check(m_parser->allocate(size, std::size_t(kDeepestNesting) + 8));
    // The structural index is most of the parser's fresh memory: faulted in 4 KB at a time it costs about as
    // much as the first stage's own work.
    if (const auto &implementation = (*m_parser).*implementationMember())
        adviseHugePages(implementation->structural_indexes.get(), size * sizeof(std::uint32_t));
    check(m_parser->iterate(data, size, capacity).get(m_document));
    m_start = data;
    m_size = size;
}

std::size_t PullReader::offset()
{
    const char *location = nullptr;
    if (m_document.current_location().get(location))
        return m_size;
    return std::size_t(location - m_start);
}

void PullReader::refuse(const char *problem)
{
    refuseText(problem);
}

void PullReader::check(simdjson::error_code error)
{
    if (error)
        refuseText(simdjson::error_message(error));
}

simdjson::ondemand::value PullReader::root()
{
    bool scalar = false;
    check(m_document.is_scalar().get(scalar));
    if (scalar)
        refuseText("the text holds neither an object nor an array");
    simdjson::ondemand::value value;
    check(m_document.get_value().get(value));
    return value;
}

void PullReader::finish()
{
    const char *location = nullptr;
    const simdjson::error_code error = m_document.current_location().get(location);
    if (error == simdjson::OUT_OF_BOUNDS)
        return;
    check(error);
    refuseText("more follows the value");
}

std::string_view PullReader::name(simdjson::ondemand::field &member)
{
    // The parser found the name's closing quote already; a name without escapes is read where it stands.
    const char *const start = reinterpret_cast<const char *>(member.key().raw());
    const char *end = start;
    while (*end != '"' && *end != '\\')
        ++end;
    if (*end == '"')
        return {start, std::size_t(end - start)};
    std::string_view unescaped;
    check(member.unescaped_key().get(unescaped));
    return unescaped;
}

void PullReader::Value::enter() const
{
    if (m_depth >= kDeepestNesting)
        refuseText("the values are nested too deeply");
}

std::string_view PullReader::Value::utf8()
{
    m_taken = true;
    if (const std::optional<std::string_view> plain = plainText())
        return *plain;
    std::string_view unescaped;
    check(m_value.get_string().get(unescaped));
    return unescaped;
}

QString PullReader::Value::string()
{
    return m_reader->m_texts->shortTexts.text(utf8());
}

void PullReader::Value::string(QString &scratch)
{
    const std::string_view text = utf8();
    scratch.resize(qsizetype(text.size()));
    const std::optional<qsizetype> units = decodeValidatedUTF8(text, reinterpret_cast<char16_t *>(scratch.data()));
    if (units)
        scratch.truncate(*units);
    else
        scratch = QString::fromUtf8(text.data(), qsizetype(text.size()));
}

double PullReader::Value::number()
{
    m_taken = true;
    double number = 0;
    const simdjson::error_code error = m_value.get_double().get(number);
    if (error == simdjson::NUMBER_ERROR) {
        // Integers too long for 64 bits are valid JSON: read as the nearest double, as JSONValue::parse does.
        const std::string_view token = PullReader::trimmedToken(m_value.raw_json_token());
        if (isLongInteger(token)) {
            std::from_chars(token.data(), token.data() + token.size(), number);
            return number;
        }
    }
    check(error);
    return number;
}

bool PullReader::Value::boolean()
{
    m_taken = true;
    bool flag = false;
    check(m_value.get_bool().get(flag));
    return flag;
}

void PullReader::Value::null()
{
    m_taken = true;
    bool isNull = false;
    check(m_value.is_null().get(isNull));
    if (!isNull)
        refuseText("expected null");
}

JSONValue PullReader::Value::value()
{
    m_taken = true;
    std::string_view raw;
    switch (kind()) {
    case JSONValue::Kind::Object: {
        enter();
        simdjson::ondemand::object object;
        check(m_value.get_object().get(object));
        check(object.raw_json().get(raw));
        break;
    }
    case JSONValue::Kind::Array: {
        enter();
        simdjson::ondemand::array array;
        check(m_value.get_array().get(array));
        check(array.raw_json().get(raw));
        break;
    }
    default:
        raw = m_value.raw_json_token();
        break;
    }
    JSONValue value = JSONValue::parse(QByteArrayView(raw.data(), qsizetype(raw.size())));
    // Read alone, the value's nesting counts from itself; in the text it counts from the root.
    if (m_depth > 0 && m_depth + nestingOf(raw) > kDeepestNesting)
        refuseText("the values are nested too deeply");
    return value;
}

void PullReader::Value::skip()
{
    m_taken = true;
    switch (kind()) {
    case JSONValue::Kind::String:
        if (!plainText()) {
            std::string_view unescaped;
            check(m_value.get_string().get(unescaped));
        }
        return;
    case JSONValue::Kind::Number:
        (void)number();
        return;
    case JSONValue::Kind::Bool:
        (void)boolean();
        return;
    case JSONValue::Kind::Null:
        null();
        return;
    case JSONValue::Kind::Object:
        members([](std::string_view, Value &) {});
        return;
    case JSONValue::Kind::Array:
        elements([](Value &) {});
        return;
    }
}

} // namespace tessary::json
