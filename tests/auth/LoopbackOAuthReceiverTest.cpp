/*
 * Exercises a loopback HTTP receiver for OAuth redirects, mostly over real TCP connections. A test
 * starts a receiver with an expected state, takes the port from its redirect URL, sends raw
 * request bytes and checks the HTTP answer. It then waits for the callback, which shows separately
 * whether that request was delivered, since the answer and the delivery are two results. Page text
 * and request parsing are also checked without a socket. The waits must let Qt events run, because
 * the client socket makes progress only through them.
 */
#include "Tessary/auth/LoopbackOAuthReceiver.h"
#include "Tessary/platform/async/Cancellation.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QNetworkInterface>
#include <QTcpSocket>
#include <QTimer>

namespace tessary {
namespace {

using test::waitUntil;

// Sends a request in pieces (each written on its own, so they travel as separate segments) and returns
// everything the receiver answered until it closed the connection.
QByteArray exchange(quint16 port, const QList<QByteArray> &pieces,
                    const QHostAddress &address = QHostAddress(QHostAddress::LocalHost))
{
    QTcpSocket socket;
    QByteArray answer;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { answer += socket.readAll(); });
    socket.connectToHost(address, port);
    // When nobody accepts the connection, this gives up after two seconds and returns a fixed
    // text, so tests can compare a refusal like any other answer.
    if (!waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }, std::chrono::seconds(2)))
        return "<no connection>";
    for (const auto &piece : pieces) {
        socket.write(piece);
        waitUntil([&] { return socket.bytesToWrite() == 0; });
        // The condition is never true, so this is a plain 20 ms pause. An empty write buffer only
        // means the system has taken the bytes; without the pause TCP could join two pieces into
        // one segment.
        waitUntil([] { return false; }, std::chrono::milliseconds(20));
    }
    // The answer ends when the receiver closes the connection, not when Content-Length is reached.
    // The read after it collects bytes that no readyRead call has taken yet.
    waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; });
    answer += socket.readAll();
    return answer;
}

QByteArray statusLine(const QByteArray &answer)
{
    return answer.left(answer.indexOf("\r\n"));
}

QByteArray bodyOf(const QByteArray &answer)
{
    // Skips the four bytes of the blank line that ends the headers, leaving only the page.
    return answer.mid(answer.indexOf("\r\n\r\n") + 4);
}

TEST(LoopbackOAuthReceiver, ListensOnLoopbackOnly)
{
    // No port is passed in; tests learn it from the redirect URL, so they do not depend on a fixed
    // port being free.
    const auto receiver = LoopbackOAuthReceiver::start(QStringLiteral("s"));
    const QUrl redirect = receiver->redirectURL();
    EXPECT_EQ(redirect.scheme(), QStringLiteral("http"));
    EXPECT_EQ(redirect.host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(redirect.path(), QStringLiteral("/callback"));
    EXPECT_GT(redirect.port(), 0);
    // Comparing the whole text also rules out a query, a fragment or a trailing slash, which the
    // checks of single parts would miss.
    EXPECT_EQ(redirect.toString(), QStringLiteral("http://127.0.0.1:%1/callback").arg(redirect.port()));

    // Another interface of this computer, when it has one, does not reach the receiver.
    for (const auto &address : QNetworkInterface::allAddresses()) {
        if (address.isLoopback() || address.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        // A receiver bound to every interface would accept this connection. On a computer without
        // another IPv4 address the loop checks nothing.
        EXPECT_EQ(exchange(quint16(redirect.port()), {"GET /callback?code=x HTTP/1.1\r\n"}, address),
                  QByteArray("<no connection>"))
            << address.toString().toStdString();
        // One outside address is enough, and each refused attempt can cost the full connection
        // wait.
        break;
    }
}

TEST(LoopbackOAuthReceiver, AnswersRequestsAndDeliversOnlyTheCallback)
{
    struct Case {
        const char *label;
        QList<QByteArray> pieces;
        QByteArray status;
        std::optional<QString> delivered;
    };
    // Several requests stop after the first line, because the answer depends on that line alone.
    // The last case sends 26 bytes up to "pad=" and then 70000 letters: the line is cut at 65536
    // bytes, so 65536 - 26 = 65510 letters are delivered and 4490 are dropped.
    const Case cases[] = {
        {"callback", {"GET /callback?code=abc&state=s HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"}, "HTTP/1.1 200 OK",
         QStringLiteral("http://127.0.0.1/callback?code=abc&state=s")},
        {"line in three segments", {"GET /call", "back?code=a%2Bb", "&state=s HTTP/1.1\r\n\r\n"}, "HTTP/1.1 200 OK",
         QStringLiteral("http://127.0.0.1/callback?code=a%2Bb&state=s")},
        {"any method", {"POST /callback?state=s HTTP/1.1\r\n\r\n"}, "HTTP/1.1 200 OK",
         QStringLiteral("http://127.0.0.1/callback?state=s")},
        {"blank lines first", {"\n\nGET /callback?state=s&code=z HTTP/1.1\n"}, "HTTP/1.1 200 OK",
         QStringLiteral("http://127.0.0.1/callback?state=s&code=z")},
        {"other path", {"GET /favicon.ico HTTP/1.1\r\n\r\n"}, "HTTP/1.1 404 Not Found", std::nullopt},
        {"trailing slash", {"GET /callback/ HTTP/1.1\r\n\r\n"}, "HTTP/1.1 404 Not Found", std::nullopt},
        {"one word", {"GET\r\n"}, "HTTP/1.1 404 Not Found", std::nullopt},
        {"another host in the target", {"GET //evil.example/callback HTTP/1.1\r\n"}, "HTTP/1.1 404 Not Found", std::nullopt},
        {"not UTF-8", {"GET /callback?code=\xff\xfe HTTP/1.1\r\n"}, "HTTP/1.1 400 Bad Request", std::nullopt},
        {"broken escape in the target", {"GET /call%zzback HTTP/1.1\r\n"}, "HTTP/1.1 404 Not Found", std::nullopt},
        // A line that never ends is answered once the limit is reached, without waiting for more.
        {"64 KiB without a line end", {QByteArray("GET /callback?state=s&pad=") + QByteArray(70000, 'a')}, "HTTP/1.1 200 OK",
         QStringLiteral("http://127.0.0.1/callback?state=s&pad=") + QString(65536 - 26, QLatin1Char('a'))},
    };
    for (const auto &c : cases) {
        // Each case needs its own receiver, because the first callback is kept and would otherwise
        // answer the wait of a later case.
        const auto receiver = LoopbackOAuthReceiver::start(QStringLiteral("s"));
        const QByteArray answer = exchange(quint16(receiver->redirectURL().port()), c.pieces);
        EXPECT_EQ(statusLine(answer), c.status) << c.label;
        // Content-Length counts the UTF-8 bytes of the page.
        const QByteArray body = bodyOf(answer);
        EXPECT_TRUE(answer.contains(QByteArray(QByteArray("\r\nContent-Length: ") + QByteArray::number(body.size()) + "\r\n"))) << c.label;
        EXPECT_TRUE(answer.contains("\r\nConnection: close\r\n")) << c.label;

        CancellationSource give_up;
        if (c.delivered) {
            // The fully encoded form keeps %2B visible, so a receiver that decoded the query on
            // the way would fail here.
            EXPECT_EQ(test::run(receiver->waitForCallback()).toString(QUrl::FullyEncoded), *c.delivered) << c.label;
        } else {
            // Nothing was delivered: the wait is still open until it is given up.
            QTimer::singleShot(50, [&] { give_up.cancel(); });
            // The cancel after 50 ms turns a wait that would not end into a CancellationError. Had
            // the request been delivered by mistake, the wait would return a URL and this check
            // would fail.
            EXPECT_THROW(test::run(receiver->waitForCallback(give_up.token())), CancellationError) << c.label;
        }
    }
}

TEST(LoopbackOAuthReceiver, PagesAreExactAndEscaped)
{
    const QByteArray page = LoopbackOAuthReceiver::page("404 Not Found", QStringLiteral("a & <b> é"));
    // The page is written out byte for byte, so a change to its markup or style must be made here
    // too. The message's &, < and > become entities, while é stays as two UTF-8 bytes, both
    // counted in Content-Length.
    const QByteArray body =
        "<!doctype html><meta charset=utf-8><title>Vemaris</title><style>body{background:#111;color:#eee;"
        "font:17px system-ui,Cantarell,\"Noto Sans\",\"DejaVu Sans\",sans-serif;"
        "padding:64px;max-width:560px;margin:auto}h1{font-size:30px}</style><h1>Vemaris</h1><p>a &amp; &lt;b&gt; "
        "\xC3\xA9</p>";
    EXPECT_EQ(page, "HTTP/1.1 404 Not Found\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "
                        + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);

    // Given only the bytes, answerFor accepts a callback without a state. A started receiver is
    // stricter and answers such a request with 400, as ForeignStateIsNotDelivered shows.
    EXPECT_TRUE(LoopbackOAuthReceiver::answerFor("GET /callback HTTP/1.1\r\n")
                    .bytes.contains("Connected to Vemaris. You can close this page and return to the app."));
    EXPECT_TRUE(LoopbackOAuthReceiver::answerFor("GET /x HTTP/1.1\r\n").bytes.contains("Unknown callback path."));
    // Empty input and input of blank lines alone hold no request line and give 400. A line with a
    // single word does count as read and gives 404 in the table above.
    EXPECT_TRUE(LoopbackOAuthReceiver::answerFor("").bytes.startsWith("HTTP/1.1 400 Bad Request\r\n"));
    EXPECT_TRUE(LoopbackOAuthReceiver::answerFor("\n\n").bytes.contains("The callback could not be read."));
    // What arrived before the time limit or the peer's end counts even without a line end.
    EXPECT_EQ(LoopbackOAuthReceiver::answerFor("GET /callback?code=late").delivered,
              QUrl(QStringLiteral("http://127.0.0.1/callback?code=late")));
}

TEST(LoopbackOAuthReceiver, FirstCallbackWinsAndEarlyCallbackIsKept)
{
    const auto receiver = LoopbackOAuthReceiver::start(QStringLiteral("s"));
    const auto port = quint16(receiver->redirectURL().port());
    // Both requests get the success page, though only the first is kept. A 200 answer therefore
    // does not prove that this request's code was delivered.
    EXPECT_EQ(statusLine(exchange(port, {"GET /callback?code=first&state=s HTTP/1.1\r\n"})), "HTTP/1.1 200 OK");
    EXPECT_EQ(statusLine(exchange(port, {"GET /callback?code=second&state=s HTTP/1.1\r\n"})), "HTTP/1.1 200 OK");
    // Both arrived before anyone waited: the wait returns the first at once.
    EXPECT_EQ(test::run(receiver->waitForCallback()), QUrl(QStringLiteral("http://127.0.0.1/callback?code=first&state=s")));
}

TEST(LoopbackOAuthReceiver, ForeignStateIsNotDelivered)
{
    // Without a state nothing is ever delivered.
    {
        const auto receiver = LoopbackOAuthReceiver::start(QString());
        const auto port = quint16(receiver->redirectURL().port());
        // An empty state in the request equals the empty expected one, yet it is refused: a match
        // counts only when a state was set at the start.
        EXPECT_EQ(statusLine(exchange(port, {"GET /callback?code=c&state= HTTP/1.1\r\n"})), "HTTP/1.1 400 Bad Request");
        EXPECT_EQ(statusLine(exchange(port, {"GET /callback?code=c HTTP/1.1\r\n"})), "HTTP/1.1 400 Bad Request");
    }
    const auto receiver = LoopbackOAuthReceiver::start(QStringLiteral("s1"));
    const auto port = quint16(receiver->redirectURL().port());
    // S1 against s1 shows that the comparison respects letter case.
    EXPECT_EQ(statusLine(exchange(port, {"GET /callback?code=forged&state=S1 HTTP/1.1\r\n"})), "HTTP/1.1 400 Bad Request");
    // An error reply from the authorization server needs the matching state as well; without it
    // the request is refused like a forged one.
    EXPECT_EQ(statusLine(exchange(port, {"GET /callback?error=access_denied HTTP/1.1\r\n"})), "HTTP/1.1 400 Bad Request");
    EXPECT_EQ(statusLine(exchange(port, {"GET /callback?code=real&state=s1 HTTP/1.1\r\n"})), "HTTP/1.1 200 OK");
    // The two refused requests neither closed the receiver nor took the place of the first
    // callback, so the genuine one still arrives.
    EXPECT_EQ(test::run(receiver->waitForCallback()), QUrl(QStringLiteral("http://127.0.0.1/callback?code=real&state=s1")));
}

TEST(LoopbackOAuthReceiver, StopAndCancelEndTheWait)
{
    {
        const auto receiver = LoopbackOAuthReceiver::start(QStringLiteral("s"));
        // The timer is set before the wait because run returns only when the wait is over. With
        // the receiver as its context object, the timer does not fire once the receiver is
        // destroyed.
        QTimer::singleShot(20, receiver.get(), [&] { receiver->stop(); });
        EXPECT_THROW(test::run(receiver->waitForCallback()), CancellationError);
        EXPECT_FALSE(receiver->isListening());
        // The port is closed: nothing answers any more.
        EXPECT_EQ(exchange(quint16(receiver->redirectURL().port()), {"GET /callback HTTP/1.1\r\n"}),
                  QByteArray("<no connection>"));
        // A wait begun after the stop must end with the same error instead of hanging, since no
        // callback can arrive any more.
        EXPECT_THROW(test::run(receiver->waitForCallback()), CancellationError);
    }
    {
        const auto receiver = LoopbackOAuthReceiver::start(QStringLiteral("s"));
        CancellationSource source;
        QTimer::singleShot(20, [&] { source.cancel(); });
        // Cancelling through the token ends only this wait; unlike stop, it leaves the port open.
        EXPECT_THROW(test::run(receiver->waitForCallback(source.token())), CancellationError);
        // A cancelled wait leaves the receiver usable for a new one.
        exchange(quint16(receiver->redirectURL().port()), {"GET /callback?code=c&state=s HTTP/1.1\r\n"});
        // The callback came in while nobody was waiting, so it was kept for this second wait,
        // which also shows that the cancelled wait did not consume it.
        EXPECT_EQ(test::run(receiver->waitForCallback()), QUrl(QStringLiteral("http://127.0.0.1/callback?code=c&state=s")));
    }
}

} // namespace
} // namespace tessary
