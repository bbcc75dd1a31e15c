// The chat stream's socket address, origin and request headers, the guard that keeps a provider's key from the
// service's socket unless the provider's endpoint is the service's (or loopback), and the handshake's limit.
#include "Tessary/storychat/ChatSocket.h"

#include "Tessary/platform/async/TestSleeper.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>

using namespace tessary;
using namespace tessary::test;
using namespace std::chrono_literals;

namespace {

// Checks the socket in three layers: the address and origin worked out from a provider's endpoint,
// the request that joins them with the credentials, and the opening of that request under a time
// limit. The first three tests call functions on fixed values and need no network. The last one
// passes such a request to a local listener and moves a manual clock by hand, so sixty seconds
// pass at once. The tests share these two domains, and an endpoint that belongs to neither falls
// back to the first.
const SiteDomain::Domains kSites{QStringLiteral("vemaris.com"), QStringLiteral("vemaris.ru")};

} // namespace

TEST(ChatSocket, AddressAndOriginFollowTheEndpointsSiteDomain)
{
    struct Case {
        const char *endpoint;
        const char *socket;
        const char *origin;
    };
    // A site's endpoint changes its host to the ws subdomain of the same domain, whatever the
    // letter case. The match needs a whole label: notvemaris.ru ends in the second domain's
    // letters but has no dot before them, so it falls back to the first. A loopback endpoint keeps
    // its host and port and changes only scheme and path, http to ws and https to wss.
    const Case cases[] = {
        {"https://mcp.vemaris.com/mcp", "wss://ws.vemaris.com/cable", "https://vemaris.com"},
        {"https://MCP.Vemaris.RU/mcp", "wss://ws.vemaris.ru/cable", "https://vemaris.ru"},
        {"https://notvemaris.ru/mcp", "wss://ws.vemaris.com/cable", "https://vemaris.com"},
        {"https://other.example/mcp", "wss://ws.vemaris.com/cable", "https://vemaris.com"},
        {"http://127.0.0.1:8123/mcp", "ws://127.0.0.1:8123/cable", "https://vemaris.com"},
        {"https://localhost:8443/mcp", "wss://localhost:8443/cable", "https://vemaris.com"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.endpoint);
        const QUrl endpoint(QString::fromLatin1(c.endpoint));
        EXPECT_EQ(chatStreamEndpoint(endpoint, kSites), QUrl(QString::fromLatin1(c.socket)));
        EXPECT_EQ(chatSocketOrigin(endpoint, kSites), QString::fromLatin1(c.origin));
    }
}

TEST(ChatSocket, OriginAndUserAgentReplaceCredentialHeadersOfTheSameName)
{
    // The lower-case "origin" is deliberate: header names ignore case, so a credential spelled
    // this way still has to give way to the socket's own Origin.
    const std::map<QString, QString> credentials{{QStringLiteral("Authorization"), QStringLiteral("Bearer k")},
        {QStringLiteral("origin"), QStringLiteral("https://evil.example")},
        {QStringLiteral("User-Agent"), QStringLiteral("custom")}};
    const QNetworkRequest request = chatSocketRequest(QUrl(QStringLiteral("https://mcp.vemaris.com/mcp")), kSites, credentials);
    EXPECT_EQ(request.url(), QUrl(QStringLiteral("wss://ws.vemaris.com/cable")));
    EXPECT_EQ(request.rawHeader("Authorization"), QByteArray("Bearer k"));
    EXPECT_EQ(request.rawHeader("Origin"), QByteArray("https://vemaris.com"));
    EXPECT_EQ(request.rawHeader("User-Agent"), QByteArray("Vemaris/0.1.0"));
    // Looking a header up by name ignores case and would hide a duplicate, while counting in the
    // list compares exact bytes. Both spellings are therefore added up, and one entry in total is
    // allowed.
    EXPECT_EQ(request.rawHeaderList().count("Origin") + request.rawHeaderList().count("origin"), 1);
}

TEST(ChatSocket, TheKeyGoesOnlyWithAnEndpointOnASiteDomainOrLoopback)
{
    struct Case {
        const char *endpoint;
        bool carriesKey;
    };
    // The refused hosts each resemble an accepted one: a site domain's letters without the dot
    // before them, a site domain as the start of a longer name, and a loopback address used the
    // same way. A test by prefix or by bare suffix would let one of them through.
    const Case cases[] = {
        {"https://mcp.vemaris.com/mcp", true},
        {"https://MCP.Vemaris.RU/mcp", true},
        {"https://vemaris.com/mcp", true},
        {"http://127.0.0.1:8123/mcp", true},
        {"http://[::1]:8123/mcp", true},
        {"https://localhost:8443/mcp", true},
        {"https://other.example/mcp", false},
        {"https://notvemaris.ru/mcp", false},
        {"https://vemaris.com.other.example/mcp", false},
        {"https://127.0.0.1.other.example/mcp", false},
    };
    // Two credentials show that the guard covers the whole map, not just Authorization. An
    // accepted endpoint gives four headers, these two plus Origin and User-Agent; a refused one
    // gives two.
    const std::map<QString, QString> credentials{{QStringLiteral("Authorization"), QStringLiteral("Bearer k")},
        {QStringLiteral("X-Api-Key"), QStringLiteral("k2")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.endpoint);
        const QUrl endpoint(QString::fromLatin1(c.endpoint));
        // The guard's answer and the built request are held to the same flag, so the two cannot
        // drift apart unnoticed.
        EXPECT_EQ(chatSocketMayCarryCredential(endpoint, kSites), c.carriesKey);
        const QNetworkRequest request = chatSocketRequest(endpoint, kSites, credentials);
        EXPECT_EQ(request.hasRawHeader("Authorization"), c.carriesKey);
        EXPECT_EQ(request.hasRawHeader("X-Api-Key"), c.carriesKey);
        // Origin and User-Agent go either way.
        EXPECT_EQ(request.rawHeaderList().size(), c.carriesKey ? 4 : 2);
    }
}

TEST(ChatSocket, AHandshakeThatNeverAnswersIsAbortedAtItsLimit)
{
    // A listener that takes the connection and reads the upgrade request, but never answers it.
    QTcpServer silent;
    // With no port given, the system picks a free one, so the endpoint below can be built only
    // after this call.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QByteArray upgrade;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        // One newConnection signal may stand for several waiting connections, so the queue is
        // drained until it returns null.
        while (QTcpSocket *connection = silent.nextPendingConnection()) {
            QObject::connect(connection, &QTcpSocket::readyRead, [&upgrade, connection] { upgrade += connection->readAll(); });
        }
    });
    TestClock clock;
    auto sleeper = std::make_shared<TestSleeper>(clock, TestSleeper::Mode::Manual);
    const QUrl endpoint(QStringLiteral("http://127.0.0.1:%1/mcp").arg(silent.serverPort()));
    const std::map<QString, QString> credentials{{QStringLiteral("Authorization"), QStringLiteral("Bearer k")}};

    std::unique_ptr<QWebSocket> socket = openChatStreamSocket(chatSocketRequest(endpoint, kSites, credentials), sleeper);
    // Attached before the event loop runs again, so that an early disconnect would be counted too.
    QSignalSpy ended(socket.get(), &QWebSocket::disconnected);
    EXPECT_EQ(socket->maxAllowedIncomingMessageSize(), quint64(kChatSocketLargestMessage));
    // The request may arrive in pieces. The blank line ends its headers, so the checks below read
    // a complete block.
    ASSERT_TRUE(waitUntil([&] { return upgrade.contains("\r\n\r\n"); }));
    EXPECT_TRUE(upgrade.startsWith("GET /cable "));
    EXPECT_TRUE(upgrade.contains("Authorization: Bearer k"));
    EXPECT_EQ(sleeper->requested(), std::vector<std::chrono::milliseconds>{60s});

    // Stops at 59,999 ms, one short of the limit. The short real wait then lets the event loop
    // deliver an abort that came too early, without which the two checks after it could pass by
    // mistake.
    sleeper->advance(60s - 1ms);
    QTest::qWait(20);
    EXPECT_NE(socket->state(), QAbstractSocket::UnconnectedState);
    EXPECT_EQ(ended.count(), 0);
    sleeper->advance(1ms);
    EXPECT_TRUE(waitUntil([&] { return socket->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(sleeper->pendingCount(), 0);

    // A socket deleted while it opens leaves no wait behind.
    std::unique_ptr<QWebSocket> dropped = openChatStreamSocket(chatSocketRequest(endpoint, kSites, {}), sleeper);
    // The first socket's wait has already gone, so this one belongs to the new socket alone.
    EXPECT_EQ(sleeper->pendingCount(), 1);
    dropped.reset();
    EXPECT_EQ(sleeper->pendingCount(), 0);
    // The guard hears of its cancellation on the next turn of the event loop.
    QCoreApplication::processEvents();
}
