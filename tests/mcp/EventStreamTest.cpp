#include "Tessary/mcp/EventStream.h"

#include <gtest/gtest.h>

#include <QString>

using tessary::lastEventStreamData;

namespace {

struct Case {
    const char *name;
    QByteArray body;
    std::optional<QByteArray> expected;
};

QByteArray utf8(const QString &text)
{
    return text.toUtf8();
}

} // namespace

TEST(EventStream, ReadsTheLastUsableDataLine)
{
    const QByteArray reply = R"({"jsonrpc":"2.0","id":1,"result":{}})";
    const QByteArray progress = R"({"jsonrpc":"2.0","method":"notifications/progress","params":{"progress":1}})";
    // A text item holding U+2028, U+2029 and NEL raw, as Node's JSON writer leaves them.
    const QByteArray separators
        = utf8(QStringLiteral(u"{\"result\":{\"content\":[{\"type\":\"text\",\"text\":\"a\u2028b\u2029c\u0085d\"}]}}"));

    const Case cases[] = {
        {"event, progress, reply, DONE", "event: message\ndata: " + progress + "\ndata: " + reply + "\ndata: [DONE]\n\n",
         reply},
        {"only DONE", "data: [DONE]\n\n", std::nullopt},
        {"only empty data lines", "data:\ndata:   \n\n", std::nullopt},
        {"no data line", "event: message\nid: 4\n: comment\n", std::nullopt},
        {"empty body", "", std::nullopt},
        {"two replies, the second wins", "data: {\"a\":1}\n\ndata: {\"a\":2}\n\n", QByteArray("{\"a\":2}")},
        {"no space after the colon", "data:" + reply + "\n", reply},
        {"tabs and spaces trimmed", "data: \t" + reply + "\t \n", reply},
        {"leading space: not a data line", " data: {\"a\":1}\n", std::nullopt},
        {"field name is case-sensitive", "Data: {\"a\":1}\n", std::nullopt},
        {"CRLF line breaks", "event: message\r\ndata: " + reply + "\r\n\r\n", reply},
        {"CR line breaks", "data: {\"a\":1}\rdata: {\"a\":2}\r", QByteArray("{\"a\":2}")},
        {"no final line break", "data: " + reply, reply},
        {"line separators inside a string survive", "event: message\ndata: " + separators + "\n\n", separators},
        {"vertical tab and form feed do not split", "data: {\"a\":\"x\vy\fz\"}\n", QByteArray("{\"a\":\"x\vy\fz\"}")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lastEventStreamData(c.body), c.expected);
    }
}

TEST(EventStream, InvalidUTF8IsReplacedNotRefused)
{
    const QByteArray body = "data: {\"a\":\"\xff\"}\n";
    const auto value = lastEventStreamData(body);
    ASSERT_TRUE(value);
    EXPECT_EQ(QString::fromUtf8(*value), QStringLiteral(u"{\"a\":\"\uFFFD\"}"));
}
