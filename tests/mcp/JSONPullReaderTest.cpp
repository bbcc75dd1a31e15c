// The one-pass reader: it must accept, refuse and read every text as JSONValue::parse does, values it passes by
// included, and never read outside the text.
#include "Tessary/mcp/JSONPullReader.h"
#include "Tessary/mcp/JSONValue.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <optional>
#include <string>
#include <vector>

using namespace tessary;
using json::PullReader;

namespace {

// The whole value taken through the reader, repeated names keeping the last.
JSONValue pulled(PullReader::Value &value)
{
    switch (value.kind()) {
    case JSONValue::Kind::String:
        return JSONValue(value.string());
    case JSONValue::Kind::Number:
        return JSONValue(value.number());
    case JSONValue::Kind::Bool:
        return JSONValue(value.boolean());
    case JSONValue::Kind::Null:
        value.null();
        return JSONValue();
    case JSONValue::Kind::Object: {
        JSONValue::Object object;
        value.members([&](std::string_view name, PullReader::Value &member) {
            object.insert_or_assign(QString::fromUtf8(name.data(), qsizetype(name.size())), pulled(member));
        });
        return JSONValue(std::move(object));
    }
    case JSONValue::Kind::Array: {
        JSONValue::Array array;
        value.elements([&](PullReader::Value &element) { array.push_back(pulled(element)); });
        return JSONValue(std::move(array));
    }
    }
    return JSONValue();
}

enum class How { pulled, skipped, asValues };

// The text read through the reader: every value taken, every value left for the reader to check, or each member
// and element of the root taken whole as a JSONValue. None when refused.
std::optional<JSONValue> pullRead(const QByteArray &text, How how)
{
    try {
        JSONValue result;
        PullReader reader(text);
        reader.read([&](PullReader::Value &root) {
            if (how == How::pulled) {
                result = pulled(root);
            } else if (how == How::asValues) {
                if (root.kind() == JSONValue::Kind::Array) {
                    JSONValue::Array array;
                    root.elements([&](PullReader::Value &element) { array.push_back(element.value()); });
                    result = JSONValue(std::move(array));
                } else {
                    JSONValue::Object object;
                    root.members([&](std::string_view name, PullReader::Value &member) {
                        object.insert_or_assign(QString::fromUtf8(name.data(), qsizetype(name.size())), member.value());
                    });
                    result = JSONValue(std::move(object));
                }
            }
        });
        return result;
    } catch (const JSONDecodeError &) {
        return std::nullopt;
    }
}

void expectReadAsParseReads(const QByteArray &text)
{
    const std::optional<JSONValue> parsed = JSONValue::tryParse(text);
    const bool container = parsed && (parsed->isObject() || parsed->isArray());
    for (const How how : {How::pulled, How::skipped, How::asValues}) {
        SCOPED_TRACE(int(how));
        const std::optional<JSONValue> read = pullRead(text, how);
        // A root of one scalar is refused by the reader, which reads records.
        ASSERT_EQ(read.has_value(), container) << (read ? "read, but refused by parse" : "refused, but read by parse");
        if (read && how != How::skipped)
            EXPECT_EQ(*read, *parsed);
    }
}

QByteArray nested(int depth)
{
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

} // namespace

TEST(JSONPullReader, AcceptsRefusesAndReadsAsParseDoes)
{
    const std::vector<QByteArray> texts = {
        // Well formed: every kind, escapes in texts and names, repeated names, blanks everywhere.
        R"({"b": [1, 2.5, -0, 1e3, "x\u00e9\ud83c\udfac", null, true, false], "a": {"c": {}, "c": 2}})",
        " \n\t[ ] \r\n",
        R"({"t\u0069tle": "a\"b\\c\/d\b\f\n\r\t", "": "", "e": "\u0000"})",
        "{\"\xc3\xa9t\xc3\xa9\": \"\xef\xbb\xbf" "bom\", \"s\": \"\xf0\x9f\x98\x80\"}",
        // 64-bit edges and beyond, the nearest double past them.
        "[9223372036854775807, -9223372036854775808, 18446744073709551615, 18446744073709551616, "
        "-9223372036854775809, 123456789012345678901234567890, 1.7976931348623157e308, 5e-324, 4.9e-325]",
        // Numbers that are no JSON, and those out of range.
        "[1e309]", "[-1e400]", "[NaN]", "[Infinity]", "[-Infinity]", "[nan]", "[01]", "[1.]", "[.5]", "[+1]",
        "[-]", "[1e]", "[0x10]", "[123456789012345678901234567890.]", "[0123456789012345678901234567890]",
        "{\"a\": 12abc}",
        // Literals cut or misspelt, wherever they stand.
        "[tru]", "[nul]", "[falsey]", "[truefalse]", "{\"a\": nulll}", "{\"skipped\": [1, 2, tru], \"b\": 1}",
        // Texts: control characters, escapes that are no escape or a lone half of a pair, invalid UTF-8.
        "[\"a\x01" "b\"]", "[\"a\tb\"]", R"(["\x41"])", R"(["\u12"])", R"(["\ud800"])", R"(["\udc00"])",
        R"(["\ud800\u0041"])", R"({"n\q": 1})", "[\"\xC3\x28\"]", "[\"\xC0\xAF\"]", "[\"\x80\"]",
        "[\"\xED\xA0\x80\"]", "[\"\xF4\x90\x80\x80\"]", "[\"\xE2\x82\"]", "{\"\xff\": 1}",
        // Structure: missing or extra commas and colons, unclosed, more after the value, nothing at all.
        "{\"a\": 1,}", "[1,]", "[1 2]", "{\"a\" 1}", "{\"a\": 1 \"b\": 2}", "{1: 2}", "{\"a\"}", "[1]]", "[[1]",
        "{\"a\": [}", "{} {}", "[] x", "[]\"", "", "   ", "\"just text\"", "0", "null",
        // Nesting to the deepest parse allows and one further.
        nested(1023), nested(1024), nested(1025), "{\"a\":" + nested(1023) + "}", "{\"a\":" + nested(1024) + "}",
    };
    for (const QByteArray &text : texts) {
        SCOPED_TRACE(text.left(80).toStdString());
        expectReadAsParseReads(text);
    }
}

TEST(JSONPullReader, EveryCutOfADocumentIsRefusedAndRandomBytesNeverCrash)
{
    const QByteArray whole = R"({"assets": [{"id": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "n": -12.5e-3,
        "tags": ["a\u00e9", "\ud83d\ude00", true, null], "o": {"x": [[], {}]}}], "total": 18446744073709551616})";
    ASSERT_TRUE(pullRead(whole, How::pulled));
    for (qsizetype size = 0; size < whole.size(); ++size) {
        SCOPED_TRACE(size);
        for (const How how : {How::pulled, How::skipped})
            EXPECT_FALSE(pullRead(whole.left(size), how));
    }
    // Bytes changed at random: whatever parse makes of the text, the reader makes too.
    QRandomGenerator random(279);
    const char replacements[] = {'"', '\\', '{', '}', '[', ']', ',', ':', '0', 'e', '-', '\x80', '\xff', ' ', 't'};
    for (int round = 0; round < 3000; ++round) {
        QByteArray text = whole;
        for (int change = 0, count = 1 + int(random.bounded(3)); change < count; ++change)
            text[random.bounded(int(text.size()))] = replacements[random.bounded(int(std::size(replacements)))];
        SCOPED_TRACE(text.toStdString());
        expectReadAsParseReads(text);
    }
    // Nesting far beyond the limit is refused, not followed down the stack.
    EXPECT_FALSE(pullRead(nested(100000), How::pulled));
    EXPECT_FALSE(pullRead(nested(100000), How::skipped));
}

TEST(JSONPullReader, ReadsInPlaceWhateverFollowsTheText)
{
    // A text with room after it is read where it stands: what the room holds must change nothing.
    for (const char filler : {'\0', '"', ']', '\\', '1'}) {
        SCOPED_TRACE(int(filler));
        QByteArray text;
        text.reserve(64 + PullReader::kPadding);
        text.append(R"({"a": "text", "b": [1, 22]})");
        const qsizetype size = text.size();
        text.append(QByteArray(PullReader::kPadding, filler));
        text.truncate(size); // the room keeps the filler
        ASSERT_GE(text.data_ptr().freeSpaceAtEnd() + 1, PullReader::kPadding);
        EXPECT_EQ(pullRead(text, How::pulled), JSONValue::parse(text));
        // Cut before its end, it is still refused.
        text.truncate(size - 1);
        EXPECT_FALSE(pullRead(text, How::pulled));
    }
}
