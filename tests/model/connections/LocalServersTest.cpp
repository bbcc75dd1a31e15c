// Local servers: the kept port and token, the readiness text rule, and connecting against the stand-in.
#include "ConnectionsTestSupport.h"

#include "Tessary/model/LocalServers.h"
#include "Tessary/platform/async/Completion.h"
#include "tests/qaservice/QAService.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QRegularExpression>

using namespace tessary;
using namespace tessary::test;

namespace {

// The id has to stay "my-server", since stored() and store() below build the keychain account from
// the same text.
LocalServerTemplate serverTemplate(const char *name = "My Server", qint64 port = 8765)
{
    LocalServerTemplate made;
    made.id = QStringLiteral("my-server");
    made.name = QString::fromLatin1(name);
    made.run = QStringLiteral("my-server --port {port} --token {token}");
    made.portDefault = port;
    return made;
}

struct LocalFixture : ModelFixture {
    LocalFixture()
        : model(makeModel())
        , features(*model)
        , servers(*features.connections, *features.services)
    {
    }
    void addLoopbackProvider(const char *name, int port)
    {
        auto list = model->providers();
        list.push_back(MCPProvider{QUuid::createUuid(), QString::fromLatin1(name),
            QUrl(QStringLiteral("http://127.0.0.1:%1/mcp").arg(port)), MCPProvider::Authentication(MCPProvider::Authentication::Kind::bearer), false});
        model->setProviders(list);
    }
    // Reads the keychain directly and not through the model's store, so it shows what was really
    // written and not what the memo remembers.
    std::optional<QByteArray> stored() const
    {
        return keychain->item(environment.credentialsService(), KeychainStore::localServerAccount(QStringLiteral("my-server")));
    }
    void store(const char *value)
    {
        // Through the model's store, so its memo knows the new value.
        model->keychain().save(QString::fromUtf8(value), KeychainStore::localServerAccount(QStringLiteral("my-server")));
    }

    // The order of these three members matters: features is built from the model and servers from
    // features, and members are initialized in the order of their declaration.
    std::unique_ptr<AppModel> model;
    ConnectionFeatures features;
    LocalServers servers;
};

} // namespace

TEST(LocalServers, FirstUseSkipsPortsOfOtherLoopbackProvidersAndKeepsANewToken)
{
    LocalFixture fixture;
    // The default port 8765 belongs to another provider, so the search moves on to 8766. That one
    // is held by a provider with the template's own name and may be used again.
    fixture.addLoopbackProvider("Other", 8765);
    fixture.addLoopbackProvider("My Server", 8766); // its own name does not count as taken
    const auto made = fixture.servers.credentials(serverTemplate());
    EXPECT_EQ(made.port, 8766);
    // The token is 48 lowercase hexadecimal digits, the only form that is accepted when it is read
    // back.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{48}$")).match(made.token).hasMatch()) << made.token.toStdString();
    // Port and token are kept as one text with a space between them, so they are replaced together
    // and never mixed from two saves.
    EXPECT_EQ(fixture.stored(), QByteArray("8766 ") + made.token.toLatin1());
    // Kept: the same pair on every later call.
    EXPECT_EQ(fixture.servers.credentials(serverTemplate()), made);
}

TEST(LocalServers, UnreadableKeptValuesAreReplacedAndLooseSpacingIsRead)
{
    // Sixteen digits three times over give the 48 characters a token must have.
    const char *token = "0123456789abcdef0123456789abcdef0123456789abcdef";
    const QByteArray kept(token);
    const struct {
        QByteArray value;
        // Extra spaces around the two parts are allowed. A third word, a port as low as 80, a port
        // that is not a number, and a token that is too short, in capitals or one digit too long
        // all discard the whole value.
        bool kept;
    } cases[] = {{"9000 " + kept, true}, {"  9000   " + kept + " ", true}, {"9000 " + kept + " def", false},
        {"80 " + kept, false}, {"x9000 " + kept, false},
        // Only a token of its own form can go into a command.
        {"9000 abc", false}, {"9000 " + kept.toUpper(), false}, {"9000 " + kept + "0", false}};
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.value.toStdString());
        // A new fixture for each case, so neither a replaced value nor the store's memo reaches
        // the next one.
        LocalFixture fixture;
        fixture.store(testCase.value.constData());
        const auto read = fixture.servers.credentials(serverTemplate());
        if (testCase.kept) {
            EXPECT_EQ(read, (LocalServerCredentials{9000, QString::fromLatin1(token)}));
        } else {
            // A discarded value loses its port too: 9000 is not rescued, and the free default 8765
            // is used. The new token cannot be predicted, so only its length is checked.
            EXPECT_EQ(read.port, 8765);
            EXPECT_EQ(read.token.size(), 48);
        }
    }
}

TEST(LocalServers, ReadinessTextReportsAnErrorOnlyForAnObjectWithTheKey)
{
    // The presence of the key decides, so even a null value counts as an error. An array that
    // holds such an object does not count, nor does text that is not JSON.
    EXPECT_TRUE(textReportsError(QStringLiteral(R"({"error":null})")));
    EXPECT_TRUE(textReportsError(QStringLiteral(R"({"error":"down"})")));
    EXPECT_FALSE(textReportsError(QStringLiteral(R"({"ok":true})")));
    EXPECT_FALSE(textReportsError(QStringLiteral(R"([{"error":1}])")));
    EXPECT_FALSE(textReportsError(QStringLiteral("ready")));
}

TEST(LocalServers, NotReadyTextNamesTheTemplateWithoutItsOwnText)
{
    LocalFixture fixture;
    EXPECT_EQ(fixture.servers.notReadyText(serverTemplate()),
        QStringLiteral("The server is running, but My Server is not answering. Open it and press Connect again."));
    auto withText = serverTemplate();
    // The template's own text replaces the whole sentence, and the name is not added to it.
    withText.notReady = JSONValue(QStringLiteral("Open the app first."));
    EXPECT_EQ(fixture.servers.notReadyText(withText), QStringLiteral("Open the app first."));
    EXPECT_NE(LocalServerProblem::notRunning(QStringLiteral("en")).message().indexOf(QStringLiteral("a terminal")), -1);
}

TEST(LocalServers, TheModelGoingAwayWhileTheProbeWaitsEndsAsACancellation)
{
    LocalFixture fixture;
    // The probe holds a copy of this object, and completing the one here must wake the wait on
    // that copy.
    Completion<std::optional<bool>> answer;
    fixture.servers.probe = [answer](QUrl, QString) -> QCoro::Task<std::optional<bool>> {
        co_return co_await answer.wait();
    };
    // A QCoro task starts running at once, so the connection has already reached the waiting probe
    // when this returns.
    auto connecting = fixture.servers.connect(serverTemplate());
    // The model has to go before the answer is given. The connection then resumes with its model
    // gone and must end in a CancellationError, although the probe itself answered true.
    fixture.model.reset(); // the features go with it
    answer.complete(true);
    EXPECT_THROW((void)run(std::move(connecting)), CancellationError);
}

TEST(LocalServersService, ProbeAndConnectAgainstTheStandIn)
{
    QAService service;
    service.reset();
    QNetworkAccessManager network;
    // The three answers in turn: true for a server that accepts the token, false for one that
    // refuses it, and no value where nothing answers.
    EXPECT_EQ(run(probeLocalServer(network, service.httpEndpoint(), service.key())), true);
    EXPECT_EQ(run(probeLocalServer(network, service.httpEndpoint(), QStringLiteral("old-token"))), false);
    EXPECT_EQ(run(probeLocalServer(network, QUrl(QStringLiteral("http://127.0.0.1:1/mcp")), service.key())), std::nullopt);
    // A server error still means that the server is running and did not refuse the token, so the
    // answer stays true.
    service.setScenario(QJsonObject{{"mcpStatus", 500}});
    EXPECT_EQ(run(probeLocalServer(network, service.httpEndpoint(), service.key())), true);
    // Clears the error scenario, which would otherwise still be in force for the connections
    // below.
    service.reset();

    LocalFixture fixture;
    const int port = service.httpEndpoint().port();
    auto made = serverTemplate();
    // The echo tool returns the text it is given, so the test chooses the readiness answer through
    // the argument.
    made.check = LocalServerTemplate::Check{QStringLiteral("echo"), JSONValue::object({{"text", "ready"}})};

    // Not running, and running with another token.
    fixture.store("1025 whatever");
    try {
        run(fixture.servers.connect(made));
        ADD_FAILURE() << "connected";
    } catch (const LocalServerProblem &problem) {
        EXPECT_EQ(problem.which(), LocalServerProblem::Case::notRunning);
    }
    fixture.store(QByteArray::number(port).append(' ').append(QByteArray(48, '0')).constData());
    try {
        run(fixture.servers.connect(made));
        ADD_FAILURE() << "connected";
    } catch (const LocalServerProblem &problem) {
        EXPECT_EQ(problem.which(), LocalServerProblem::Case::otherToken);
    }

    // Running with the token: added as a bearer provider and checked.
    fixture.store(QByteArray::number(port).append(' ').append(service.key().toUtf8()).constData());
    const MCPProvider provider = run(fixture.servers.connect(made));
    EXPECT_EQ(provider.name, QStringLiteral("My Server"));
    EXPECT_EQ(provider.endpoint, localServerEndpoint(port));
    EXPECT_EQ(provider.authentication, MCPProvider::Authentication(MCPProvider::Authentication::Kind::bearer));
    EXPECT_EQ(fixture.model->connectionStatus().at(provider.id).state, ConnectionStatus::State::connected);

    // A check whose answer carries "error" means the program behind the server is not ready; the provider stays.
    made.check->arguments = JSONValue::object({{"text", R"({"error":null})"}});
    try {
        run(fixture.servers.connect(made));
        ADD_FAILURE() << "ready";
    } catch (const LocalServerProblem &problem) {
        EXPECT_EQ(problem.which(), LocalServerProblem::Case::programNotReady);
        EXPECT_EQ(problem.message(), fixture.servers.notReadyText(made));
    }
    // Still one provider after four attempts: the two early failures added none, and the last
    // attempt used the existing one again.
    EXPECT_EQ(fixture.model->providers().size(), 1u);
}
