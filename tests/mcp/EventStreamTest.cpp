/*
 * Feeds event stream bodies to EventStreamReader and checks what it makes of them: the reply it
 * picks, the last event id, the reconnection delay, and whether the stream stopped inside an
 * event. read() drives the reader in its required order, append() for the bytes and then finish(),
 * before a test queries it. The tables for replies and stream ends go through both whole and in
 * small pieces, because the result must not depend on where the bytes were split.
 */
#include "Tessary/mcp/EventStream.h"

#include <gtest/gtest.h>

#include <QString>

using tessary::EventStreamReader;

namespace {

struct Case {
    const char *name;
    QByteArray body;
    // Empty when the body holds no usable reply, which differs from a reply that is present but
    // not JSON.
    std::optional<QByteArray> expected;
};

QByteArray utf8(const QString &text)
{
    return text.toUtf8();
}

// Reads a whole body at once, or in pieces of `pieceSize` bytes as a network would hand it over.
EventStreamReader read(const QByteArray &body, qsizetype pieceSize = 0)
{
    EventStreamReader reader;
    if (pieceSize <= 0) {
        reader.append(body);
    } else {
        // The last piece is shortened to what remains, since sliced() must stay within the body: 7
        // bytes in pieces of 3 go in as 3, 3 and 1. An empty body appends nothing and goes
        // straight to finish().
        for (qsizetype at = 0; at < body.size(); at += pieceSize)
            reader.append(QByteArrayView(body).sliced(at, std::min(pieceSize, body.size() - at)));
    }
    // Tells the reader no more bytes will come; a last line without a line break has nothing else
    // to mark its end.
    reader.finish();
    return reader;
}

} // namespace

TEST(EventStream, ReadsTheReplyFromTheLastUsableDataLine)
{
    const QByteArray reply = R"({"jsonrpc":"2.0","id":1,"result":{}})";
    const QByteArray progress = R"({"jsonrpc":"2.0","method":"notifications/progress","params":{"progress":1}})";
    // Carries an id just as a reply does, so an id alone cannot identify the reply; the top-level
    // method sets it apart.
    const QByteArray serverRequest = R"({"jsonrpc":"2.0","id":9,"method":"ping"})";
    // A text item holding U+2028, U+2029 and NEL raw, as Node's JSON writer leaves them.
    const QByteArray separators
        = utf8(QStringLiteral(u"{\"result\":{\"content\":[{\"type\":\"text\",\"text\":\"a\u2028b\u2029c\u0085d\"}]}}"));
    // A result whose text mentions "method" is still the reply.
    const QByteArray mentionsMethod = R"({"jsonrpc":"2.0","id":1,"result":{"text":"\"method\""}})";

    // Data lines are judged one by one, not joined per event: the first case has three in a single
    // event and only the reply comes back. Later lines win over earlier ones, but empty lines,
    // [DONE] and messages with a top-level method are passed over, so they never displace a reply
    // already found.
    const Case cases[] = {
        {"event, progress, reply, DONE", "event: message\ndata: " + progress + "\ndata: " + reply + "\ndata: [DONE]\n\n",
         reply},
        {"a progress notice after the reply", "data: " + reply + "\n\ndata: " + progress + "\n\n", reply},
        {"a request of the server's own after the reply", "data: " + reply + "\n\ndata: " + serverRequest + "\n\n", reply},
        {"only a progress notice", "data: " + progress + "\n\n", std::nullopt},
        {"a result that mentions method", "data: " + mentionsMethod + "\n\n", mentionsMethod},
        {"only DONE", "data: [DONE]\n\n", std::nullopt},
        {"only empty data lines (a priming event)", "id: 1\ndata:\ndata:   \n\n", std::nullopt},
        {"no data line", "event: message\nid: 4\n: comment\n", std::nullopt},
        {"empty body", "", std::nullopt},
        {"two replies, the second wins", "data: {\"a\":1}\n\ndata: {\"a\":2}\n\n", QByteArray("{\"a\":2}")},
        {"not JSON counts as the reply", "data: <html>\n", QByteArray("<html>")},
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
        EXPECT_EQ(read(c.body).reply(), c.expected);
        // Pieces of one byte split CR LF pairs and multi-byte characters, and change nothing.
        EXPECT_EQ(read(c.body, 1).reply(), c.expected);
    }
    // hasData() is wider than reply(): a progress notice counts as data though it gives no reply,
    // while blank data lines and [DONE] do not count.
    EXPECT_TRUE(read("data: " + progress + "\n").hasData());
    EXPECT_FALSE(read("id: 1\ndata: \n\ndata: [DONE]\n").hasData());
}

TEST(EventStream, KeepsTheLastEventIdAndTheReconnectionDelay)
{
    struct IdCase {
        const char *name;
        QByteArray body;
        // Empty both when no id was sent and when an empty id line cleared an earlier one.
        std::optional<QByteArray> id;
        std::optional<qint64> retry;
    };
    // A rejected value leaves the earlier one standing: after 100, the delays 1.5, -3 and x change
    // nothing. The twenty-digit delay does not fit in a qint64 and is dropped rather than wrapped
    // or clamped.
    const IdCase cases[] = {
        {"a priming event", "id: s1_7\nretry: 250\ndata: \n\n", QByteArray("s1_7"), 250},
        {"the last id and delay win", "id: a\nretry: 10\ndata: {}\n\nid: b\nretry: 20\n\n", QByteArray("b"), 20},
        {"one space dropped, the rest kept", "id:  x y\n", QByteArray(" x y"), std::nullopt},
        {"no space", "id:z\n", QByteArray("z"), std::nullopt},
        {"an empty id clears it", "id: a\nid:\n", std::nullopt, std::nullopt},
        {"an id holding NUL is ignored", QByteArray("id: a\nid: b\0c\n", 15), QByteArray("a"), std::nullopt},
        {"a delay that is not a whole number is ignored", "retry: 100\nretry: 1.5\nretry: -3\nretry: x\n", std::nullopt, 100},
        {"a delay too long to be meant is ignored", "retry: 99999999999999999999\n", std::nullopt, std::nullopt},
        {"other names are not fields", "identity: q\nretrying: 5\nID: r\n", std::nullopt, std::nullopt},
    };
    for (const IdCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Pieces of two bytes split names, values and line breaks: "id: a\n" arrives as "id", ": "
        // and "a\n", so the reader has to carry unfinished lines from one append to the next.
        const EventStreamReader reader = read(c.body, 2);
        EXPECT_EQ(reader.lastEventID(), c.id);
        EXPECT_EQ(reader.retryMilliseconds(), c.retry);
    }
}

TEST(EventStream, InvalidUTF8IsReplacedNotRefused)
{
    // The byte 0xFF never occurs in valid UTF-8; the line must still give a reply, with U+FFFD in
    // that byte's place.
    const auto value = read("data: {\"a\":\"\xff\"}\n").reply();
    // Stops the test here when there is no reply, because the next line dereferences it.
    ASSERT_TRUE(value);
    EXPECT_EQ(QString::fromUtf8(*value), QStringLiteral(u"{\"a\":\"\uFFFD\"}"));
}

TEST(EventStream, TellsAStreamThatEndedInsideAnEventFromOneThatEndedBetweenEvents)
{
    const QByteArray reply = R"({"jsonrpc":"2.0","id":1,"result":{}})";
    struct EndCase {
        const char *name;
        QByteArray body;
        // Independent of the reply: a complete data line without the blank line after it gives a
        // reply and still counts as inside an event.
        bool insideEvent;
        std::optional<QByteArray> reply;
    };
    // A blank line closes an event, and a comment after it does not open another. On a last line
    // without its break, whole JSON is still taken as the reply, but the first 20 bytes of one are
    // not.
    const EndCase cases[] = {
        {"whole events", "event: message\ndata: " + reply + "\n\n", false, reply},
        {"a keep-alive comment after the last event", "data: " + reply + "\n\n: ping\n", false, reply},
        {"cut inside a data line", "event: message\ndata: " + reply.left(20), true, std::nullopt},
        {"cut after the event line", "event: message\n", true, std::nullopt},
        {"cut inside the event line", "event: mess", true, std::nullopt},
        {"a whole message on a last line without its break", "data: " + reply, true, reply},
        {"the reply's line whole, its blank line missing", "data: " + reply + "\n", true, reply},
        {"empty body", "", false, std::nullopt},
    };
    for (const EndCase &c : cases) {
        SCOPED_TRACE(c.name);
        // 0 makes read() hand over the whole body at once; 3 makes it arrive in pieces of three
        // bytes.
        for (const qsizetype piece : {0, 3}) {
            const EventStreamReader reader = read(c.body, piece);
            EXPECT_EQ(reader.endedInsideEvent(), c.insideEvent);
            EXPECT_EQ(reader.reply(), c.reply);
        }
    }
}
