#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

#include <simdjson.h>

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

namespace tessary::json {

// A JSON text read once, front to back, straight into a reader's own records: no value tree is built, and a text
// becomes a QString only when the reader takes it. Only the positions of the text's tokens are kept, about a
// tenth of what JSONValue::parse or JSONDocument hold for a large listing. The text is accepted or refused, and its
// numbers and texts read, as JSONValue::parse does: a value the reader passes by is still checked, so a fault
// anywhere refuses the whole text. Members come in the order written, repeats included (a reader keeping the
// last one counts as parse does). The reader is for the thread that made it; a Value lives until the next one of
// its parent is taken.
class PullReader {
public:
    class Value;

    // The bytes a text read in place needs after its end for the parser's look-ahead (what they hold does not
    // matter): a QByteArray with that much room in its allocation is not copied.
    static constexpr qsizetype kPadding = qsizetype(simdjson::SIMDJSON_PADDING);
    // Containers nested deeper than this are refused, as JSONValue::parse refuses them.
    static constexpr int kDeepestNesting = int(simdjson::DEFAULT_MAX_DEPTH);

    // `utf8` must outlive the reader. Throws JSONDecodeError.
    explicit PullReader(const QByteArray &utf8);
    explicit PullReader(QByteArrayView utf8); // always copied
    ~PullReader();
    PullReader(const PullReader &) = delete;
    PullReader &operator=(const PullReader &) = delete;

    // Reads the whole text: `read` takes the root (an object or an array; other roots are refused), whatever it
    // leaves of it is checked, and nothing may follow it. Throws JSONDecodeError, and whatever `read` throws.
    template<typename Read>
    void read(Read &&read);

    // The size of the text, and how far into it the reader is: for a reader that sizes its records by what is left.
    [[nodiscard]] std::size_t size() const { return m_size; }
    [[nodiscard]] std::size_t offset();

    // Throws JSONDecodeError for a simdjson error.
    static void check(simdjson::error_code error);

private:
    [[noreturn]] static void refuse(const char *problem);
    // A token as simdjson gives it runs up to the next one, blanks included.
    static std::string_view trimmedToken(std::string_view token)
    {
        while (!token.empty()
               && (token.back() == ' ' || token.back() == '\t' || token.back() == '\n' || token.back() == '\r'))
            token.remove_suffix(1);
        return token;
    }

    void start(const char *data, std::size_t size, std::size_t capacity);
    simdjson::ondemand::value root();
    void finish();
    static std::string_view name(simdjson::ondemand::field &member);

    struct Texts;

    std::unique_ptr<simdjson::ondemand::parser> m_parser;
    simdjson::padded_string m_copy;
    simdjson::ondemand::document m_document;
    std::unique_ptr<Texts> m_texts;
    const char *m_start = nullptr;
    std::size_t m_size = 0;
};

class PullReader::Value {
public:
    // Throws JSONDecodeError when the token starts no JSON value.
    [[nodiscard]] JSONValue::Kind kind();
    // Each of these takes a value of its kind and throws JSONDecodeError for any other or for a faulty one.
    // Texts of one read share their allocations, many to a block, and a short text read again is the same QString.
    [[nodiscard]] QString string();
    // The text in `scratch`, whose allocation is used again: for a text only looked at, not kept.
    void string(QString &scratch);
    // The UTF-8 of a text that holds no escape, as it stands in the document; none when it holds one.
    [[nodiscard]] std::optional<std::string_view> plainText();
    [[nodiscard]] double number();
    [[nodiscard]] bool boolean();
    void null();
    // The value as JSONValue::parse would read it alone (for the small parts of a large text).
    [[nodiscard]] JSONValue value();
    // Checks the value without keeping anything of it.
    void skip();

    // The members of an object in the order written: visit(std::string_view utf8Name, Value &value). Names are
    // UTF-8 with their escapes resolved.
    template<typename Visit>
    void members(Visit &&visit);
    // The elements of an array: visit(Value &element). How many there are is known only at the end: counting
    // them first would cost another walk over the whole array.
    template<typename Visit>
    void elements(Visit &&visit);

private:
    friend class PullReader;
    Value(simdjson::ondemand::value value, PullReader &reader, int depth)
        : m_value(value), m_reader(&reader), m_depth(depth)
    {
    }
    // Checks what the reader left untaken.
    void finish()
    {
        if (!m_taken)
            skip();
    }
    void enter() const;
    // The UTF-8 of a text, its escapes resolved.
    [[nodiscard]] std::string_view utf8();

    simdjson::ondemand::value m_value;
    PullReader *m_reader;
    int m_depth;
    bool m_taken = false;
};

// Asked of each member of a listing: here, so that a reader's loop has them inline.
inline JSONValue::Kind PullReader::Value::kind()
{
    simdjson::ondemand::json_type type{};
    check(m_value.type().get(type));
    switch (type) {
    case simdjson::ondemand::json_type::array:
        return JSONValue::Kind::Array;
    case simdjson::ondemand::json_type::object:
        return JSONValue::Kind::Object;
    case simdjson::ondemand::json_type::number:
        return JSONValue::Kind::Number;
    case simdjson::ondemand::json_type::string:
        return JSONValue::Kind::String;
    case simdjson::ondemand::json_type::boolean:
        return JSONValue::Kind::Bool;
    case simdjson::ondemand::json_type::null:
        return JSONValue::Kind::Null;
    }
    refuse("a value of no known kind");
}

inline std::optional<std::string_view> PullReader::Value::plainText()
{
    m_taken = true;
    const std::string_view token = trimmedToken(m_value.raw_json_token());
    if (token.size() < 2 || token.front() != '"' || token.back() != '"')
        refuse("expected a string");
    const std::string_view inside = token.substr(1, token.size() - 2);
    if (inside.find('\\') != std::string_view::npos)
        return std::nullopt;
    return inside;
}

template<typename Read>
void PullReader::read(Read &&read)
{
    Value root(this->root(), *this, 0);
    read(root);
    root.finish();
    finish();
}

template<typename Visit>
void PullReader::Value::members(Visit &&visit)
{
    m_taken = true;
    enter();
    simdjson::ondemand::object object;
    check(m_value.get_object().get(object));
    for (auto each : object) {
        simdjson::ondemand::field member;
        check(std::move(each).get(member));
        const std::string_view memberName = PullReader::name(member);
        Value memberValue(member.value(), *m_reader, m_depth + 1);
        visit(memberName, memberValue);
        memberValue.finish();
    }
}

template<typename Visit>
void PullReader::Value::elements(Visit &&visit)
{
    m_taken = true;
    enter();
    simdjson::ondemand::array array;
    check(m_value.get_array().get(array));
    for (auto each : array) {
        simdjson::ondemand::value element;
        check(std::move(each).get(element));
        Value elementValue(element, *m_reader, m_depth + 1);
        visit(elementValue);
        elementValue.finish();
    }
}

// The orders the objects inside `value` write their members in, by place ("" for the value itself, "/name",
// "/list/0"), added to `orders` under `place`. A name written twice counts where it stands last, as a parsed
// value keeps it.
void collectWrittenMemberOrders(PullReader::Value &value, const QString &place, std::map<QString, QStringList> &orders);

// Reads a JSON-RPC reply as it is written and hands `visit` its result's member `name` (a Value; not called when the
// reply has no such member or is no object); false when the text cannot be read.
template<typename Visit>
bool readResultMember(const QByteArray &reply, std::string_view name, Visit &&visit)
{
    try {
        PullReader reader(reply);
        reader.read([&](PullReader::Value &root) {
            if (root.kind() != JSONValue::Kind::Object)
                return;
            root.members([&](std::string_view member, PullReader::Value &result) {
                if (member != "result" || result.kind() != JSONValue::Kind::Object)
                    return;
                result.members([&](std::string_view key, PullReader::Value &value) {
                    if (key == name)
                        visit(value);
                });
            });
        });
    } catch (const JSONDecodeError &) {
        return false;
    }
    return true;
}

} // namespace tessary::json
