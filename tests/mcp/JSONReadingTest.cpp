// The simdjson reader behind JSONValue::parse: numbers it must refuse or read, large documents, members in any order;
// and the same text read in place through JSONDocument.
#include "Tessary/mcp/JSONBackends.h"
#include "Tessary/mcp/JSONDocument.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/mcp/JSONValueBlocks.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <algorithm>
#include <thread>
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

TEST(JSONReading, LargeDocumentsLeaveTheThreadsParserSmall)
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

TEST(JSONReading, ALargeReadsTreeLivesInBlocksThatGoWithItsLastValue)
{
    // About 3 MB of small objects, in both member orders: a tree of a few megabytes.
    QByteArray large = "{\"items\":[";
    for (int i = 0; i < 20000; ++i) {
        const QByteArray id = QByteArray::number(i);
        if (i % 2)
            large += "{\"id\":" + id + ",\"tags\":[\"a\",\"b\"],\"size\":{\"w\":1,\"h\":2}},";
        else
            large += "{\"size\":{\"w\":1,\"h\":2},\"tags\":[\"a\",\"b\"],\"id\":" + id + "},";
        large += "{\"note\":\"" + QByteArray(100, 'n') + "\"},";
    }
    large += "null],\"total\":20000}";
    ASSERT_GT(large.size(), 3000000);
    const std::size_t blocksBefore = json::ValueBlocks::mappedBlocks();

    auto value = std::make_unique<JSONValue>(JSONValue::parse(large));
    EXPECT_GT(json::ValueBlocks::mappedBlocks(), blocksBefore);
    const JSONValue expectedItem = JSONValue::object(
        {{"id", 19999}, {"size", JSONValue::object({{"h", 2}, {"w", 1}})}, {"tags", JSONValue::array({"a", "b"})}});
    EXPECT_EQ((*value)["items"].at(39998), expectedItem);
    // One member kept (in the blocks), and a copy of another changed (its own members on the heap), outlive the
    // rest of the tree.
    JSONValue kept = (*value)["items"].at(39998);
    JSONValue::Object changed = *(*value)["items"].at(4).asObject();
    changed.insert_or_assign(QStringLiteral("added"), JSONValue(true));
    changed.erase(QStringLiteral("tags"));
    value.reset();
    EXPECT_GT(json::ValueBlocks::mappedBlocks(), blocksBefore);
    EXPECT_EQ(kept, expectedItem);
    EXPECT_EQ(JSONValue(changed), JSONValue::object({{"added", true}, {"id", 2},
                                      {"size", JSONValue::object({{"h", 2}, {"w", 1}})}}));
    changed.clear(); // its "size" was still the tree's

    // Released on another thread, the last value takes the last blocks with it.
    std::thread([held = std::move(kept)]() mutable { held = JSONValue(); }).join();
    EXPECT_EQ(json::ValueBlocks::mappedBlocks(), blocksBefore);

    // Small replies never map a block.
    EXPECT_EQ(readDocument("{\"a\":[{\"b\":1}]}"), JSONValue::object({{"a", JSONValue::array({JSONValue::object({{"b", 1}})})}}));
    EXPECT_EQ(json::ValueBlocks::mappedBlocks(), blocksBefore);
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

TEST(JSONReading, TextsReadAsQtDecodesTheirUTF8)
{
    // Lengths around the eight-byte steps of the ASCII scan and the longest text kept in a shared block; every
    // width of UTF-8; a byte order mark at the start (which QString::fromUtf8 drops) and inside; escapes that give
    // a NUL, a byte order mark or a surrogate pair. Each text is written into the document as it stands.
    const QByteArray ascii = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::vector<QByteArray> texts = {
        "", "a", "abcdefg", "abcdefgh", "abcdefghi", "\xc3\xa9", "abcdefg\xc3\xa9", "abcdefgh\xc3\xa9xyz",
        "Sc\xc3\xa8ne 12 \xe2\x80\x94 the harbour", "\xc2\xab soft \xc2\xbb", "\xf0\x9f\x98\x80!",
        "x\xf4\x8f\xbf\xbf", "\xef\xbd\x9e\xef\xbf\xbf", "\xef\xbb\xbf" "bom", "b\xef\xbb\xbfom",
        "\xef\xbb\xbf" + ascii.repeated(10),
    };
    for (const int size : {255, 256, 257, 4095, 9000})
        texts.push_back(ascii.repeated(300).left(size));
    texts.push_back(QByteArray("\xc3\xa9").repeated(128)); // 256 bytes, 128 characters
    texts.push_back(QByteArray("\xf0\x9f\x98\x80").repeated(65)); // 260 bytes, 130 surrogate pairs
    QByteArray text = "[";
    for (const QByteArray &each : texts)
        text += '"' + each + "\",";
    text += R"("a\u0000b","\ufeffbom","b\ufeff","\ud83d\ude00","\u00e9\u20ac"])";
    texts.insert(texts.end(), {QByteArray("a\0b", 3), "\xef\xbb\xbf" "bom", "b\xef\xbb\xbf", "\xf0\x9f\x98\x80",
                               "\xc3\xa9\xe2\x82\xac"});
    const JSONValue value = JSONValue::parse(text);
    ASSERT_EQ(value.asArray()->size(), texts.size());
    for (std::size_t at = 0; at < texts.size(); ++at) {
        SCOPED_TRACE(at);
        const std::optional<QString> read = value.at(qsizetype(at)).asString();
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, QString::fromUtf8(texts[at]));
        EXPECT_EQ(read->size(), QString::fromUtf8(texts[at]).size());
        // Terminated as QString promises, for the APIs that read up to the NUL.
        EXPECT_EQ(read->utf16()[read->size()], 0);
    }
}

TEST(JSONReading, TextsOfOneReadStayIndependentOfOneAnother)
{
    // Many short texts of one read share storage; changing one, before or after the value is gone, changes no
    // other, and each outlives the value it came from.
    QByteArray text = "{";
    for (int i = 0; i < 3000; ++i)
        text += (i ? ",\"" : "\"") + QByteArray::number(i) + "\":\"text number " + QByteArray::number(i) + "\"";
    text += "}";
    std::vector<QString> kept;
    {
        const JSONValue value = JSONValue::parse(text);
        for (int i = 0; i < 3000; i += 7)
            kept.push_back(*value[QString::number(i)].asString());
        kept.front().append(QStringLiteral(" and more"));
        kept[1].prepend(u'>');
    }
    kept[2].append(QStringLiteral(" changed after the value is gone"));
    kept.back().chop(2);
    kept.back() += u'!';
    EXPECT_EQ(kept[0], QStringLiteral("text number 0 and more"));
    EXPECT_EQ(kept[1], QStringLiteral(">text number 7"));
    EXPECT_EQ(kept[2], QStringLiteral("text number 14 changed after the value is gone"));
    for (std::size_t at = 3; at + 1 < kept.size(); ++at)
        EXPECT_EQ(kept[at], QStringLiteral("text number %1").arg(at * 7)) << at;
    EXPECT_EQ(kept.back(), QStringLiteral("text number 29!")); // 2996 with its last two digits replaced
}

TEST(JSONReading, RepeatedNamesBeyondThoseKeptAndFromOtherThreadsReadTheSame)
{
    // More repeated names and short values than the process keeps, read on several threads at once and then
    // again: every text reads as written whichever read kept it.
    QByteArray text = "[";
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 10000; ++i)
            text += (round || i ? "," : "") + JSONValue::object({{QStringLiteral("name-%1").arg(i),
                                                                 QStringLiteral("v%1").arg(i % 5000)}})
                                                   .serialized();
    }
    text += "]";
    const auto check = [&text] {
        const JSONValue value = JSONValue::parse(text);
        int wrong = 0;
        for (int at = 0; at < 20000; ++at) {
            const QString name = QStringLiteral("name-%1").arg(at % 10000);
            if (value.at(at)[name] != JSONValue(QStringLiteral("v%1").arg(at % 10000 % 5000)))
                ++wrong;
        }
        return wrong;
    };
    std::vector<int> wrong(4, -1);
    std::vector<std::thread> readers;
    for (std::size_t at = 0; at < wrong.size(); ++at)
        readers.emplace_back([&wrong, &check, at] { wrong[at] = check(); });
    for (std::thread &reader : readers)
        reader.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
    EXPECT_EQ(check(), 0);
}
