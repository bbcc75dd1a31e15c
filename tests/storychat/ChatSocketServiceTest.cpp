// The chat stream's socket opened against the local stand-in: the upgrade reaches /cable on the stand-in's own
// host and port, with the provider's credential, then Origin and User-Agent.
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"

#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/storychat/ChatServices.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "tests/storyboard/projects/WorkspaceServiceSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebSocket>

#include <algorithm>

using namespace tessary;
using namespace tessary::test;

// Opens the chat socket through the whole service stack, waits for the first message, then asks
// the service which headers the upgrade carried. Manual time has to be chosen before the fixture
// starts, and the socket is asked for after the sign-in, since the upgrade is expected to carry
// the service's key.
TEST(ChatSocketService, TheSocketOpensWithTheCredentialThenOriginAndUserAgent)
{
    WorkspaceServiceFixture fixture;
    // The handshake's limit runs on the test clock, which only the test moves.
    fixture.useManualTime();
    fixture.start();
    StoryboardProjects::attach(*fixture.model);
    WorkspaceToolHub::attach(*fixture.model);
    ChatServices *services = ChatServices::attach(*fixture.model);
    fixture.connectAndSignIn();

    std::unique_ptr<QWebSocket> socket = run(services->openChatSocket());
    ASSERT_TRUE(socket);
    EXPECT_EQ(socket->maxAllowedIncomingMessageSize(), quint64(4 * 1024 * 1024));
    QStringList received;
    // Connected before waitUntil turns the event loop, because a signal emitted with no handler is
    // lost, not queued for a later one.
    QObject::connect(socket.get(), &QWebSocket::textMessageReceived, [&](const QString &text) { received << text; });
    ASSERT_TRUE(waitUntil([&] { return !received.isEmpty(); }));
    // Connected: the handshake's limit no longer waits.
    const auto &sleeps = fixture.sleeper->requested();
    // The list of requested waits keeps those already ended, so the 60-second one is still found
    // here. No time has been advanced, so a pending count of 0 means the wait was cancelled, not
    // run out.
    EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), std::chrono::milliseconds(std::chrono::seconds(60))), 1);
    EXPECT_EQ(fixture.sleeper->pendingCount(), 0);
    EXPECT_EQ(received.front(), QStringLiteral(R"({"type":"welcome"})"));
    EXPECT_EQ(socket->requestUrl().path(), QStringLiteral("/cable"));
    EXPECT_EQ(socket->requestUrl().scheme(), QStringLiteral("ws"));

    const QJsonArray openings = QJsonDocument::fromJson(fixture.service.controlRequest("GET", QStringLiteral("/__cable")))
                                    .object()[QStringLiteral("openings")]
                                    .toArray();
    // Exactly one opening shows that the socket came up without a second attempt, and it guards
    // the index below.
    ASSERT_EQ(openings.size(), 1);
    const QJsonObject headers = openings[0].toObject()[QStringLiteral("headers")].toObject();
    EXPECT_EQ(headers[QStringLiteral("authorization")].toString(), QStringLiteral("Bearer ") + fixture.service.key());
    // The socket itself goes to a plain ws address, yet the origin keeps https: it does not mirror
    // the endpoint's scheme.
    EXPECT_TRUE(headers[QStringLiteral("origin")].toString().startsWith(QStringLiteral("https://")));
    EXPECT_EQ(headers[QStringLiteral("user-agent")].toString(), QStringLiteral("Vemaris/0.1.0"));
    socket->close();
    QCoreApplication::processEvents();
}
