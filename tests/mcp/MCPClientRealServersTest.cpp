// The MCP client against real servers of other implementations than the stand-in's: the protocol's reference server
// (server-everything) and a small server on tmcp (qaservice/src/realservers/). A server that asks back on a call's
// stream is answered at once, an ended session is renewed, and what the server reads of the calls is what was sent.
#include "Tessary/mcp/MCPClient.h"
#include "tests/qaservice/RealMCPServer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>

using namespace tessary;
using tessary::test::RealMCPServer;

namespace {

std::unique_ptr<MCPClient> clientOf(const RealMCPServer &server)
{
    MCPProvider provider;
    provider.id = QUuid::createUuid();
    provider.name = QStringLiteral("Real server");
    provider.endpoint = server.endpoint();
    provider.authentication = MCPProvider::Authentication(MCPProvider::Authentication::Kind::none);
    MCPCredentialServices services;
    services.credentialHeaders = [](const MCPProvider::Authentication &, const std::optional<MCPStoredCredential> &) {
        return QList<std::pair<QString, QString>>();
    };
    return std::make_unique<MCPClient>(provider, std::nullopt, services);
}

// The messages of `received` that answer a request of the server's own (no method), in order.
QList<QJsonObject> answersIn(const QJsonArray &received)
{
    QList<QJsonObject> answers;
    for (const QJsonValue &each : received) {
        const QJsonObject message = each.toObject();
        if (!message.contains(QStringLiteral("method")))
            answers.append(message);
    }
    return answers;
}

} // namespace

TEST(MCPClientRealServers, AServerAskingBackOnACallsStreamIsAnsweredAtOnce)
{
    RealMCPServer server(RealMCPServer::Kind::tmcp);
    auto client = clientOf(server);
    const MCPServerInfo info = test::run(client->initializeSession());
    EXPECT_EQ(info.name, QStringLiteral("tmcp-standin"));
    EXPECT_TRUE(info.leftOut.empty());
    // Asked for 2025-11-25, it speaks 2025-06-18: a version the client speaks too, so the session opens in it.
    EXPECT_EQ(client->protocolVersion(), QStringLiteral("2025-06-18"));
    // Each tool keeps the order its schema's properties were written in.
    const auto typed = std::find_if(info.tools.begin(), info.tools.end(),
        [](const MCPTool &tool) { return tool.name == QStringLiteral("typed_echo"); });
    ASSERT_NE(typed, info.tools.end());
    EXPECT_EQ(typed->propertyOrder, (QStringList{QStringLiteral("label"), QStringLiteral("ratio"), QStringLiteral("note"),
                                        QStringLiteral("person"), QStringLiteral("grid"), QStringLiteral("urgent")}));
    // So do the schema's inner objects.
    EXPECT_EQ(typed->schemaMemberOrders.at(QStringLiteral("/properties/person/properties")),
        (QStringList{QStringLiteral("name"), QStringLiteral("age")}));

    std::vector<MCPClient::Progress> notices;
    const MCPCallResult result = test::run(client->callToolReportingProgress(QStringLiteral("ask_back"), {}, 30,
        [&](const MCPClient::Progress &notice) { notices.push_back(notice); }));
    // ping has its empty result, roots/list the protocol's "not supported"; neither waited for the server's limit.
    EXPECT_EQ(result.text(), QStringLiteral("ping: answered {}; roots/list: refused -32601"));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].refusedRequest, QStringLiteral("roots/list"));

    const QList<QJsonObject> answers = answersIn(server.received());
    ASSERT_EQ(answers.size(), 2);
    EXPECT_EQ(answers[0].value(QStringLiteral("result")).toObject(), QJsonObject());
    EXPECT_FALSE(answers[0].contains(QStringLiteral("error")));
    EXPECT_EQ(answers[1].value(QStringLiteral("error")).toObject().value(QStringLiteral("code")).toInt(), -32601);
    EXPECT_NE(answers[0].value(QStringLiteral("id")), answers[1].value(QStringLiteral("id")));

    // The handshake offered nothing the client does not answer.
    const QJsonObject initialize = server.received().at(0).toObject();
    ASSERT_EQ(initialize.value(QStringLiteral("method")).toString(), QStringLiteral("initialize"));
    EXPECT_EQ(initialize[QStringLiteral("params")][QStringLiteral("capabilities")].toObject(), QJsonObject());
}

TEST(MCPClientRealServers, ACancelledCallIsCancelledAtTheServer)
{
    RealMCPServer server(RealMCPServer::Kind::tmcp);
    auto client = clientOf(server);
    (void)test::run(client->initializeSession());

    CancellationSource stop;
    std::optional<bool> cancelled;
    auto calling = [](MCPClient *client, CancellationToken token, std::optional<bool> &out) -> QCoro::Task<> {
        try {
            (void)co_await client->callToolReportingProgress(QStringLiteral("wait"), {}, 90, {}, token);
            out = false;
        } catch (const CancellationError &) {
            out = true;
        }
    }(client.get(), stop.token(), cancelled);
    const auto callOf = [&]() -> std::optional<QJsonObject> {
        for (const QJsonValue &each : server.received()) {
            const QJsonObject message = each.toObject();
            if (message.value(QStringLiteral("method")).toString() == QStringLiteral("tools/call"))
                return message;
        }
        return std::nullopt;
    };
    ASSERT_TRUE(test::waitUntil([&] { return callOf().has_value(); }));
    stop.cancel();
    ASSERT_TRUE(test::waitUntil([&] { return cancelled.has_value(); }));
    EXPECT_TRUE(*cancelled);

    const QJsonValue callID = callOf()->value(QStringLiteral("id"));
    ASSERT_TRUE(test::waitUntil([&] {
        for (const QJsonValue &each : server.received()) {
            const QJsonObject message = each.toObject();
            if (message.value(QStringLiteral("method")).toString() == QStringLiteral("notifications/cancelled")
                && message[QStringLiteral("params")][QStringLiteral("requestId")] == callID)
                return true;
        }
        return false;
    }));
}

TEST(MCPClientRealServers, TheReferenceServersEndedSessionIsRenewedAndTheCallSentAgain)
{
    RealMCPServer server(RealMCPServer::Kind::everything);
    auto client = clientOf(server);
    const MCPServerInfo info = test::run(client->initializeSession());
    EXPECT_EQ(client->protocolVersion(), QStringLiteral("2025-11-25"));
    ASSERT_TRUE(std::any_of(info.tools.begin(), info.tools.end(),
        [](const MCPTool &tool) { return tool.name == QStringLiteral("echo"); }));
    // Its tools that ask back for what the client does not offer are not listed: the handshake declared none.
    EXPECT_FALSE(std::any_of(info.tools.begin(), info.tools.end(),
        [](const MCPTool &tool) { return tool.name == QStringLiteral("get-roots-list"); }));
    // A structured result reads in the order the server wrote it, not by name.
    const MCPCallResult weather = test::run(client->callTool(QStringLiteral("get-structured-content"),
        {{QStringLiteral("location"), JSONValue(QStringLiteral("New York"))}}, 30));
    ASSERT_FALSE(weather.parts().empty());
    EXPECT_EQ(weather.parts().front().text, QStringLiteral("temperature: 33\nconditions: Cloudy\nhumidity: 82"));

    const std::optional<QString> ended = client->sessionID();
    ASSERT_TRUE(ended);

    // The session ends on the server's side (as a restart or an idle limit would end it).
    QNetworkAccessManager network;
    QNetworkRequest deletion(server.endpoint());
    deletion.setRawHeader("Mcp-Session-Id", ended->toLatin1());
    QNetworkReply *reply = network.deleteResource(deletion);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    reply->deleteLater();

    QSignalSpy renewed(client.get(), &MCPClient::sessionRenewed);
    const MCPCallResult echoed = test::run(client->callTool(QStringLiteral("echo"),
        {{QStringLiteral("message"), JSONValue(QStringLiteral("again"))}}, 30));
    EXPECT_EQ(echoed.text(), QStringLiteral("Echo: again"));
    EXPECT_EQ(renewed.count(), 1);
    ASSERT_TRUE(client->sessionID());
    EXPECT_NE(*client->sessionID(), *ended);
}

// A structured result that says more than its text (a storm warning only in the data): the person is shown both, the
// text as the server wrote it and the data as a readable list in the order the server wrote it.
TEST(MCPClientRealServers, AStructuredResultThatSaysMoreThanItsTextIsShownWithIt)
{
    RealMCPServer server(RealMCPServer::Kind::tmcp);
    auto client = clientOf(server);
    (void)test::run(client->initializeSession());
    const MCPCallResult forecast = test::run(client->callTool(QStringLiteral("forecast"), {}, 30));
    std::vector<QString> shown;
    for (const MCPCallResult::Part &part : forecast.parts()) {
        EXPECT_EQ(part.kind, MCPCallResult::Part::Kind::text);
        shown.push_back(part.text);
    }
    EXPECT_EQ(shown, (std::vector<QString>{QStringLiteral("Sunny, 22 °C"),
                         QStringLiteral("conditions: Sunny\ntemperature: 22\nstorm_warning: yes\nlevel: 1\ncode: 1")}));
}
