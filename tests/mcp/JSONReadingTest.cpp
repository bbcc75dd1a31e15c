// The simdjson reader behind JSONValue::parse: numbers it must refuse or read, large documents, members in any order;
// and the same text read in place through JSONDocument.
#include "Tessary/mcp/JSONBackends.h"
#include "Tessary/mcp/JSONDocument.h"
#include "Tessary/mcp/JSONValue.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <algorithm>
#include <vector>

using namespace tessary;

namespace {

JSONValue readDocument(const char *text)
{
    return JSONValue::parse(QByteArray(text));
}

} // namespace

TEST(JSONReading, IntegersBeyondSixtyFourBitsAreTheOnlyNumbersReadAnotherWay)
{
    // Not JSON: a fraction or exponent needs digits; leading zeros and bare signs are not numbers. The second
    // half carries an integer too long for 64 bits, which must not open a laxer path for the rest of the text.
    const char *refused[] = {
        "1.", "1.e5", "-1.", "[1.]", "{\"a\":1.e5}", "01", "-", "1e", "1e+", ".5", "+1", "0x10", "1.5.2",
        "[123456789012345678901234567890, 1.]",
        "[123456789012345678901234567890, 1.e5]",
        "[1.e5, 123456789012345678901234567890]",
        "[123456789012345678901234567890, 01]",
        "[123456789012345678901234567890, \"\\ud800\"]", // a lone surrogate
        "[123456789012345678901234567890, 1e400]",
        "123456789012345678901234567890.",
        "0123456789012345678901234567890",
        "[123456789012345678901234567890 1]",
        "{\"a\":123456789012345678901234567890,}",
    };
    for (const char *text : refused) {
        SCOPED_TRACE(text);
        EXPECT_THROW(readDocument(text), JSONDecodeError);
    }

    struct Case {
        const char *text;
        JSONValue expected;
    } cases[] = {
        {"-123456789012345678901234567890", JSONValue(-123456789012345678901234567890.0)},
        {"-9223372036854775809", JSONValue(-9223372036854775809.0)},
        {"18446744073709551616", JSONValue(18446744073709551616.0)},
        {"[1.5e3, 123456789012345678901234567890, -0.0, 7]",
         JSONValue::array({1500.0, 123456789012345678901234567890.0, -0.0, 7})},
        // Digits inside strings (escaped quotes included) stay text.
        {"{\"k\\\"123456789012345678901234567890\":\"123456789012345678901234567890\\\\\","
         "\"n\":123456789012345678901234567890}",
         JSONValue::object({{"k\"123456789012345678901234567890", "123456789012345678901234567890\\"},
                            {"n", 123456789012345678901234567890.0}})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const JSONValue value = readDocument(c.text);
        EXPECT_EQ(value, c.expected);
        EXPECT_EQ(value.serialized(), c.expected.serialized());
    }
}

TEST(JSONReading, LargeDocumentsLeaveNoLargeParserBehind)
{
    // About 2 MB: well past what a thread keeps between reads.
    const QByteArray note(2000, 'x');
    QByteArray large = "[";
    for (int i = 0; i < 1000; ++i)
        large += "{\"id\":" + QByteArray::number(i) + ",\"note\":\"" + note + "\"},";
    large += "null]";
    ASSERT_GT(large.size(), 2000000);
    const JSONValue value = JSONValue::parse(large);
    ASSERT_EQ(value.asArray()->size(), 1001u);
    EXPECT_EQ(value.at(999)["id"], JSONValue(999));
    EXPECT_EQ(value.at(999)["note"], JSONValue(QString::fromLatin1(note)));
    EXPECT_LE(json::keptParserCapacity(), std::size_t(1) << 20);

    // Small replies still go through the kept parser.
    EXPECT_EQ(readDocument("{\"a\":[1,2]}"), JSONValue::object({{"a", JSONValue::array({1, 2})}}));
    EXPECT_GT(json::keptParserCapacity(), 0u);
    EXPECT_LE(json::keptParserCapacity(), std::size_t(1) << 20);
}

TEST(JSONReading, MembersInAnyOrderGiveTheSameObject)
{
    struct Case {
        const char *text;
        JSONValue expected;
    } cases[] = {
        {"{\"b\":1,\"a\":2,\"c\":3}", JSONValue::object({{"a", 2}, {"b", 1}, {"c", 3}})},
        // A repeated name: the last one wins, wherever the repeats stand.
        {"{\"b\":1,\"a\":2,\"b\":3}", JSONValue::object({{"a", 2}, {"b", 3}})},
        {"{\"a\":1,\"a\":2,\"a\":3}", JSONValue::object({{"a", 3}})},
        {"{\"a\":1,\"b\":2,\"a\":3,\"b\":4,\"a\":5}", JSONValue::object({{"a", 5}, {"b", 4}})},
        // UTF-16 order: U+FF5E sorts after U+1F600 (a surrogate pair), unlike in code point order.
        {"{\"\xef\xbd\x9e\":1,\"\xf0\x9f\x98\x80\":2,\"z\":3}",
         JSONValue::object({{QStringLiteral("z"), 3}, {QString::fromUtf8("\xf0\x9f\x98\x80"), 2},
                            {QString::fromUtf8("\xef\xbd\x9e"), 1}})},
        {"{\"\":{\"y\":[{\"d\":1,\"c\":{\"f\":2,\"e\":3}}],\"x\":0}}",
         JSONValue::object({{"", JSONValue::object({{"x", 0}, {"y", JSONValue::array({JSONValue::object(
                                                                  {{"c", JSONValue::object({{"e", 3}, {"f", 2}})},
                                                                   {"d", 1}})})}})}})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const JSONValue value = readDocument(c.text);
        EXPECT_EQ(value, c.expected);
        EXPECT_EQ(value.serialized(), c.expected.serialized());
    }

    // Large objects in shuffled order, with repeats, against a map built one member at a time.
    QRandomGenerator random(3);
    for (const int size : {2, 15, 16, 17, 40, 300}) {
        SCOPED_TRACE(size);
        JSONValue::Object expected;
        QByteArray text = "{";
        for (int i = 0; i < size * 2; ++i) {
            const QString key = QStringLiteral("k%1").arg(random.bounded(size));
            text += (i ? "," : "") + JSONValue(key).serialized() + ":" + QByteArray::number(i);
            expected.insert_or_assign(key, JSONValue(i));
        }
        text += "}";
        const JSONValue value = JSONValue::parse(text);
        EXPECT_EQ(value.serialized(), JSONValue(expected).serialized());
        EXPECT_EQ(json::parseWithQtJson(text), value);
    }
}

TEST(JSONReading, RepeatedTextsReadAsTheirOwnValues)
{
    // Names and short values repeat across a listing; each must still read as what it says.
    QByteArray text = "[";
    std::vector<JSONValue> expected;
    for (int i = 0; i < 5000; ++i) {
        const QString kind = QStringLiteral("kind-%1").arg(i % 37);
        const QString name = QStringLiteral("n%1").arg(i % 11);
        text += (i ? "," : "") + JSONValue::object({{name, kind}, {"kind", kind}}).serialized();
        expected.push_back(JSONValue::object({{name, kind}, {"kind", kind}}));
    }
    text += ",\"\",\"\\u00e9\",\"\xc3\xa9\",\"e\\u0301\"]";
    expected.insert(expected.end(),
                    {"", QStringLiteral("\u00e9"), QStringLiteral("\u00e9"), QStringLiteral("e\u0301")});
    const JSONValue value = JSONValue::parse(text);
    EXPECT_EQ(value, JSONValue(JSONValue::Array(expected.begin(), expected.end())));
    EXPECT_EQ(*value.at(5003).asString(), QStringLiteral("e\u0301")); // equal to é, but its own text
    EXPECT_TRUE(value.at(5000).asString()->isEmpty());
}

TEST(JSONDocument, AcceptsRefusesAndReadsAsParseDoes)
{
    const char *texts[] = {
        R"({"b": [1, 2.5, -0, 1e3, "x\u00e9\ud83c\udfac", null, true], "a": {"c": {}, "c": 2}})",
        "[123456789012345678901234567890, -12345678901234567890123]",
        R"("just text")",
        "0",
        "[1.]",
        R"({"a": "\ud800"})",
        "{\"a\": 1,}",
        "",
        "  ",
        "[\"\xC3\x28\"]", // not UTF-8
    };
    for (const char *text : texts) {
        const std::optional<JSONValue> parsed = JSONValue::tryParse(QByteArrayView(text));
        try {
            JSONDocument document{QByteArrayView(text)};
            ASSERT_TRUE(parsed) << text << ": read by the document, refused by parse";
            EXPECT_EQ(document.value(document.root()), *parsed) << text;
        } catch (const JSONDecodeError &) {
            EXPECT_FALSE(parsed) << text << ": refused by the document, read by parse";
        }
    }
}

TEST(JSONDocument, DocumentsOpenAtOnceAndParsesMeanwhileStayApart)
{
    JSONDocument outer{QByteArrayView(R"({"outer": [1, 2, 3]})")};
    {
        JSONDocument inner{QByteArrayView(R"({"inner": "x"})")};
        const JSONValue reparsed = JSONValue::parse(QByteArrayView(R"({"other": false})"));
        EXPECT_EQ(inner.value(inner.root()), JSONValue::parse(QByteArrayView(R"({"inner": "x"})")));
        EXPECT_EQ(reparsed, JSONValue::object({{"other", false}}));
    }
    JSONDocument after{QByteArrayView("[true]")};
    EXPECT_EQ(outer.value(outer.root()), JSONValue::parse(QByteArrayView(R"({"outer": [1, 2, 3]})")));
    EXPECT_EQ(after.value(after.root()), JSONValue::array({true}));
}
