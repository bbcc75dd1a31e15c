// Adding the person's own services against the local stand-in: the probe, the connection, the roll-back and the
// replacement of an older entry.
#include "ConnectionsServiceSupport.h"

#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/AuthorizationProbe.h"
#include "tests/support/RedirectFollowingOpener.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSslConfiguration>
#include <QUrlQuery>

using namespace tessary;
using namespace tessary::test;
using Kind = MCPProvider::Authentication::Kind;

TEST(CustomServicesService, SavingAServiceProbesConnectsRollsBackAndReplaces)
{
    ServiceFixture fixture;
    fixture.start();
    auto &services = *fixture.features->services;

    // An open server is added without sign-in whatever was chosen.
    fixture.service.setScenario(QJsonObject{{"requireAuth", false}});
    run(services.saveProvider(QString(), fixture.service.httpEndpoint().toString(),
        MCPProvider::Authentication(Kind::oauth), std::nullopt));
    ASSERT_EQ(fixture.model->providers().size(), 1u);
    const MCPProvider first = fixture.model->providers().back();
    EXPECT_EQ(first.authentication, MCPProvider::Authentication(Kind::none));
    EXPECT_EQ(first.name, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(fixture.model->connectionStatus().at(first.id).state, ConnectionStatus::State::connected);

    // The same service again (with a trailing slash) replaces the first entry once connected.
    fixture.model->setSelectedProviderID(first.id);
    fixture.service.setScenario(QJsonObject{{"requireAuth", true}});
    run(services.saveProvider(QStringLiteral("Again"), fixture.service.httpEndpoint().toString() + QStringLiteral("/"),
        MCPProvider::Authentication(Kind::bearer), fixture.key()));
    ASSERT_EQ(fixture.model->providers().size(), 1u);
    const MCPProvider second = fixture.model->providers().back();
    EXPECT_EQ(second.name, QStringLiteral("Again"));
    EXPECT_NE(second.id, first.id);
    EXPECT_EQ(fixture.model->selectedProviderID(), second.id);
    EXPECT_TRUE(fixture.model->storedCredential(second.id));

    // A failing connection removes the new provider and reports the failure's text.
    MCPStoredCredential wrong;
    wrong.secret = QStringLiteral("wrong-key");
    try {
        run(services.saveProvider(QStringLiteral("Bad"), fixture.service.httpEndpoint().toString(),
            MCPProvider::Authentication(Kind::bearer), wrong));
        ADD_FAILURE() << "accepted";
    } catch (const MCPClientError &error) {
        EXPECT_EQ(error.errorCase(), MCPClientError::Case::transport);
        EXPECT_FALSE(error.message().isEmpty());
    }
    ASSERT_EQ(fixture.model->providers().size(), 1u);
    EXPECT_EQ(fixture.model->providers().back().id, second.id);
}

// Addresses where no MCP server of this transport answers, added with each sign-in choice: every one says so in the
// same words (never a question about sign-in), and nothing is added.
TEST(CustomServicesService, AnAddressWithoutAnMCPServerSaysSoWhateverTheSignIn)
{
    ServiceFixture fixture;
    fixture.start();
    auto &services = *fixture.features->services;
    const QString sentence = QStringLiteral("This address does not answer as an MCP server (streamable HTTP). Check the "
                                            "path; servers using the older SSE transport are not supported.");
    const auto at = [&](const QString &pathAndQuery) {
        QUrl url = fixture.service.httpEndpoint();
        const QUrl relative(pathAndQuery);
        url.setPath(relative.path());
        url.setQuery(relative.query());
        return url.toString();
    };
    const struct {
        const char *name;
        QString address;
    } addresses[] = {
        {"an event-stream endpoint", at(QStringLiteral("/sse"))},
        {"a web page", at(QStringLiteral("/raw/page"))},
        {"a wrong path", at(QStringLiteral("/mcp/v2/not-here"))},
    };
    for (const auto &address : addresses) {
        for (const Kind kind : {Kind::oauth, Kind::none, Kind::bearer, Kind::apiKey, Kind::basic}) {
            SCOPED_TRACE(std::string(address.name) + " " + std::to_string(int(kind)));
            MCPStoredCredential credential = fixture.key();
            credential.username = QStringLiteral("someone");
            credential.password = QStringLiteral("secret");
            const MCPProvider::Authentication authentication(kind);
            const std::optional<MCPStoredCredential> given = kind == Kind::oauth || kind == Kind::none
                ? std::nullopt
                : std::optional(credential);
            try {
                run(services.saveProvider(QStringLiteral("Nowhere"), address.address, authentication, given));
                ADD_FAILURE() << "added";
            } catch (const MCPClientError &error) {
                EXPECT_EQ(error.message(), sentence);
            } catch (const std::exception &error) {
                ADD_FAILURE() << error.what();
            }
            EXPECT_TRUE(fixture.model->providers().empty());
        }
    }
}

// A server failing on its side (HTTP 500 with the protocol's error), added with each sign-in choice: every one reads
// as the server's error in its words (never a question about sign-in, no sign-in started), and nothing is added.
TEST(CustomServicesService, AServerErrorReadsAsTheServersErrorWhateverTheSignIn)
{
    ServiceFixture fixture;
    fixture.start();
    auto &services = *fixture.features->services;
    QUrl address = fixture.service.httpEndpoint();
    address.setPath(QStringLiteral("/raw/status/500"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("body"),
        QString::fromUtf8(QUrl::toPercentEncoding(
            R"({"jsonrpc":"2.0","id":null,"error":{"code":-32603,"message":"Internal error: the store is down"}})")));
    address.setQuery(query);
    for (const Kind kind : {Kind::oauth, Kind::none, Kind::bearer, Kind::apiKey, Kind::basic}) {
        SCOPED_TRACE(int(kind));
        MCPStoredCredential credential = fixture.key();
        credential.username = QStringLiteral("someone");
        credential.password = QStringLiteral("secret");
        const std::optional<MCPStoredCredential> given
            = kind == Kind::oauth || kind == Kind::none ? std::nullopt : std::optional(credential);
        const qsizetype before = fixture.service.log().size();
        try {
            run(services.saveProvider(QStringLiteral("Failing"), address.toString(QUrl::FullyEncoded),
                MCPProvider::Authentication(kind), given));
            ADD_FAILURE() << "added";
        } catch (const MCPClientError &error) {
            EXPECT_EQ(error.message(), QStringLiteral("Server error 500: Internal error: the store is down"));
        } catch (const std::exception &error) {
            ADD_FAILURE() << error.what();
        }
        EXPECT_TRUE(fixture.model->providers().empty());
        // Only the endpoint was asked (the probe and the opening request): no sign-in's discovery went out.
        for (const QAServiceLogEntry &entry : fixture.service.log().mid(before))
            EXPECT_TRUE(entry.path.startsWith(QStringLiteral("/raw/status/500"))) << entry.path.toStdString();
    }
}

TEST(CustomServicesService, ProbeReadsOnlyTheStatus)
{
    ServiceFixture fixture;
    QNetworkAccessManager network;
    const struct {
        int status;
        std::optional<bool> expected;
    } cases[] = {{401, true}, {403, true}, {204, false}, {500, false}, {400, false}};
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.status);
        fixture.service.setScenario(QJsonObject{{"mcpStatus", testCase.status}});
        EXPECT_EQ(run(probeRequiresAuthorization(network, fixture.service.httpEndpoint())), testCase.expected);
    }
    // A redirection is said as such (never followed, never a question about signing in).
    fixture.service.setScenario(QJsonObject{{"mcpStatus", 302}});
    try {
        (void)run(probeRequiresAuthorization(network, fixture.service.httpEndpoint()));
        ADD_FAILURE() << "a redirection was taken for an answer";
    } catch (const MCPClientError &error) {
        EXPECT_EQ(error.errorCase(), MCPClientError::Case::transport);
        EXPECT_EQ(error.statusCode(), 302);
    }
    fixture.service.reset();
    EXPECT_EQ(run(probeRequiresAuthorization(network, fixture.service.httpEndpoint())), true);
    fixture.service.setScenario(QJsonObject{{"requireAuth", false}});
    EXPECT_EQ(run(probeRequiresAuthorization(network, fixture.service.httpEndpoint())), false);
    EXPECT_EQ(run(probeRequiresAuthorization(network, QUrl(QStringLiteral("http://127.0.0.1:1/mcp")))), std::nullopt);
}

TEST(CustomServicesService, ACatalogueEntryIsAddedUnderItsNameAndConnected)
{
    ServiceFixture fixture;
    fixture.start();
    fixture.service.setScenario(QJsonObject{{"requireAuth", false}});
    ConnectorsCatalogConfiguration::Entry entry;
    entry.id = QStringLiteral("stand-in");
    entry.name = QStringLiteral("Catalogue Stand-in");
    entry.url = ConfigurationURL::parse(fixture.service.httpEndpoint().toString());
    ASSERT_TRUE(entry.url);

    run(fixture.features->services->connectCatalogEntry(entry));

    ASSERT_EQ(fixture.model->providers().size(), 1u);
    const MCPProvider added = fixture.model->providers().back();
    EXPECT_EQ(added.name, QStringLiteral("Catalogue Stand-in"));
    EXPECT_EQ(added.endpoint, fixture.service.httpEndpoint());
    EXPECT_EQ(fixture.model->connectionStatus().at(added.id).state, ConnectionStatus::State::connected);
    EXPECT_EQ(fixture.features->services->connectionState(entry), CustomServices::CatalogConnectionState::connected);
}

namespace {

// The person's browser, counting the authorization pages it is sent to.
class CountingOpener final : public BrowserOpener {
public:
    bool open(const QUrl &url) override
    {
        opened.append(url);
        return m_browser.open(url);
    }
    QList<QUrl> opened;

private:
    RedirectFollowingOpener m_browser;
};

} // namespace

TEST(CustomServicesService, AServerAskingForSignInAfterInitializeGetsTheSignInOnceThenItsTools)
{
    ServiceFixture fixture;
    const QSslConfiguration previous = QSslConfiguration::defaultConfiguration();
    QSslConfiguration::setDefaultConfiguration(fixture.service.sslConfigurationTrustingTestCa());
    fixture.useManualTime();
    const auto browser = std::make_shared<CountingOpener>();
    fixture.environment.browserOpener = browser;
    fixture.start();
    auto &services = *fixture.features->services;
    const QString endpoint = fixture.service.httpsBase().toString() + QStringLiteral("/mcp-oauth");
    // The server opens the session without a token and asks for one on tools/list; its metadata lies only where
    // the challenge says.
    fixture.service.setScenario(
        QJsonObject{{"oauthAskAfterInitialize", "tokenless"}, {"oauthResourceMetadata", "challenge"}});
    const qint64 since = fixture.service.log().isEmpty() ? 0 : fixture.service.log().last().sequence;

    run(services.saveProvider(QStringLiteral("Asks later"), endpoint, MCPProvider::Authentication(Kind::none),
        std::nullopt));
    ASSERT_EQ(fixture.model->providers().size(), 1u);
    const MCPProvider added = fixture.model->providers().back();
    EXPECT_EQ(added.authentication.type, Kind::oauth);
    ASSERT_EQ(fixture.model->connectionStatus().at(added.id).state, ConnectionStatus::State::connected);
    EXPECT_FALSE(fixture.connections->serverInfo().at(added.id).tools.empty());
    ASSERT_EQ(browser->opened.size(), 1);
    EXPECT_EQ(QUrlQuery(browser->opened[0]).queryItemValue(QStringLiteral("scope"), QUrl::FullyDecoded), QStringLiteral("mcp:tools"));
    // The refused tools/list was sent once more after the sign-in, and the metadata came from the challenge.
    int toolLists = 0;
    bool challengeMetadata = false;
    for (const auto &entry : fixture.service.log(since)) {
        toolLists += entry.method == QLatin1String("POST") && entry.body.contains("\"tools/list\"") ? 1 : 0;
        challengeMetadata = challengeMetadata || entry.path.startsWith(QLatin1String("/oauth-meta/resource"));
    }
    EXPECT_EQ(toolLists, 2);
    EXPECT_TRUE(challengeMetadata);

    // A server that refuses even the signed-in token: one sign-in, then the clear refusal, and the entry goes.
    fixture.service.setScenario(QJsonObject{{"oauthAskAfterInitialize", "always"}});
    try {
        run(services.saveProvider(QStringLiteral("Refuses"), endpoint, MCPProvider::Authentication(Kind::none),
            std::nullopt));
        ADD_FAILURE() << "accepted";
    } catch (const MCPClientError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("This key was not accepted."));
    }
    EXPECT_EQ(browser->opened.size(), 2);
    ASSERT_EQ(fixture.model->providers().size(), 1u);
    EXPECT_EQ(fixture.model->providers().back().id, added.id);
    QSslConfiguration::setDefaultConfiguration(previous);
}

// A server that answers 401 (with a Bearer challenge or without one) is read by the sign-in the person chose: under
// "No sign-in" it asks for a sign-in (no sign-in is started for them, nothing of one is looked for), with the browser
// sign-in its sign-in is said to be missing only where the server said nothing of one, and a key is said to be refused
// only where one was sent. The same at the add and on a reconnect of a service the server took at first.
TEST(CustomServicesService, AnUnauthorizedAnswerIsReadByTheSignInChosen)
{
    ServiceFixture fixture;
    fixture.environment.browserOpener = std::make_shared<CountingOpener>();
    fixture.start();
    auto &services = *fixture.features->services;
    const QString asksForSignIn = QStringLiteral("This service asks for a sign-in (it answered 401 Unauthorized): "
                                                 "choose “Sign in in the browser”, or “With a key in a header” if it "
                                                 "gave you a key.");
    const QString saysNothing = QStringLiteral("This service didn't say how to sign in. If it needs no sign-in, choose "
                                               "“No sign-in”; if it gave you a key, choose “With a key”.");
    const QString saysNotWhere = QStringLiteral("This service asks for a sign-in but didn't say where to sign in. If it "
                                                "gave you a key, choose “With a key” or “With a key in a header”.");
    const QString keyRefused = QStringLiteral("This key was not accepted.");
    MCPStoredCredential key = fixture.key();
    const MCPProvider::Authentication headerKey(Kind::apiKey,
        {MCPAuthenticationHeader{QStringLiteral("X-Api-Key"), QStringLiteral("$SECRET")}});
    const struct {
        const char *name;
        MCPProvider::Authentication chosen;
        bool bearer;
        QString atAdd;
        QString afterReconnect;
    } cases[] = {
        {"no sign-in, a plain 401", MCPProvider::Authentication(Kind::none), false, asksForSignIn, asksForSignIn},
        {"no sign-in, a Bearer challenge", MCPProvider::Authentication(Kind::none), true, asksForSignIn, asksForSignIn},
        // Taken without a sign-in at first, the service is kept as one without: a later refusal asks for a sign-in.
        {"the browser sign-in, a plain 401", MCPProvider::Authentication(Kind::oauth), false, saysNothing, asksForSignIn},
        {"the browser sign-in, a Bearer challenge", MCPProvider::Authentication(Kind::oauth), true, saysNotWhere,
         asksForSignIn},
        {"a key in a header, a plain 401", headerKey, false, keyRefused, keyRefused},
        {"a key in a header, a Bearer challenge", headerKey, true, keyRefused, keyRefused},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const bool givesKey = c.chosen.type == Kind::apiKey;
        const std::optional<MCPStoredCredential> credential = givesKey ? std::optional(key) : std::nullopt;

        // At the add: the server refuses from the first request on.
        fixture.service.reset();
        QUrl refusing = fixture.service.httpEndpoint();
        refusing.setPath(QStringLiteral("/raw/status/401"));
        if (c.bearer) {
            QUrlQuery query;
            query.addQueryItem(QStringLiteral("challenge"), QStringLiteral("Bearer realm=\"mcp\""));
            refusing.setQuery(query);
        }
        const qsizetype before = fixture.service.log().size();
        try {
            run(services.saveProvider(QStringLiteral("Refusing"), refusing.toString(QUrl::FullyEncoded), c.chosen,
                credential));
            ADD_FAILURE() << "added";
        } catch (const MCPClientError &error) {
            EXPECT_EQ(error.message(), c.atAdd);
        } catch (const std::exception &error) {
            ADD_FAILURE() << error.what();
        }
        EXPECT_TRUE(fixture.model->providers().empty());
        // Under "No sign-in" only the endpoint was asked (the probe and the opening request): no sign-in's
        // discovery, no challenge probe.
        if (c.chosen.type == Kind::none) {
            int posted = 0;
            for (const QAServiceLogEntry &entry : fixture.service.log().mid(before)) {
                EXPECT_TRUE(entry.path.startsWith(QStringLiteral("/raw/status/401"))) << entry.path.toStdString();
                posted += entry.method == QLatin1String("POST") ? 1 : 0;
            }
            EXPECT_EQ(posted, 2);
        }

        // On a reconnect: the server took the service, then refuses it.
        fixture.service.setScenario(QJsonObject{{"requireAuth", false}});
        run(services.saveProvider(QStringLiteral("Later"), fixture.service.httpEndpoint().toString(), c.chosen, credential));
        ASSERT_EQ(fixture.model->providers().size(), 1u);
        const MCPProvider added = fixture.model->providers().back();
        ASSERT_EQ(fixture.model->connectionStatus().at(added.id).state, ConnectionStatus::State::connected);
        fixture.service.setScenario(c.bearer ? QJsonObject{{"requireAuth", true}} : QJsonObject{{"mcpStatus", 401}});
        run(fixture.connections->setProviderSecret(std::nullopt, added.id));
        const ConnectionStatus status = fixture.model->connectionStatus().at(added.id);
        EXPECT_EQ(status.state, ConnectionStatus::State::failed);
        EXPECT_EQ(status.message, c.afterReconnect);
        services.removeProvider(added);
    }
}
