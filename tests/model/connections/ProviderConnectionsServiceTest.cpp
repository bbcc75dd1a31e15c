// Provider connections against the local stand-in: the test-server override end to end, tool policies on a
// real tool list, joined and forced attempts, keeping credentials, the launch restore, adding services and the
// authorization probe.
#include "../ModelTestSupport.h"

#include "Tessary/auth/KeychainError.h"
#include "Tessary/auth/MCPAuthorizationError.h"
#include "Tessary/auth/ProviderAuthenticationError.h"
#include "Tessary/mcp/MCPClient.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/AuthorizationProbe.h"
#include "Tessary/model/ProviderConnections.h"
#include "tests/qaservice/QAService.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <qcoro/qcorotimer.h>
#include <QNetworkAccessManager>

using namespace tessary;
using namespace tessary::test;
using Kind = MCPProvider::Authentication::Kind;

namespace {

constexpr char kManaged[] = "{33333333-3333-3333-3333-333333333333}";

struct ServiceFixture : ModelFixture {
    explicit ServiceFixture(TessaryRemoteConfiguration local = configuration("1"))
        : ModelFixture(std::move(local))
    {
        service.reset();
    }

    ProviderConnections &start()
    {
        model = makeModel();
        connections = ProviderConnections::attach(*model);
        return *connections;
    }

    // A provider of the person's for the stand-in's MCP endpoint.
    MCPProvider addOwn(const char *name = "Stand-in", Kind kind = Kind::bearer)
    {
        MCPProvider provider{QUuid::createUuid(), QString::fromLatin1(name), service.httpEndpoint(),
            MCPProvider::Authentication(kind), false};
        auto list = model->providers();
        list.push_back(provider);
        model->setProviders(list);
        return provider;
    }

    MCPStoredCredential key() const
    {
        MCPStoredCredential credential;
        credential.secret = service.key();
        return credential;
    }

    std::optional<QByteArray> keychainItem(const QUuid &id) const
    {
        return keychain->item(environment.credentialsService(), KeychainStore::providerAccount(id));
    }

    int initializeCount() const
    {
        int count = 0;
        for (const auto &entry : service.log()) {
            if (entry.method == QLatin1String("POST") && entry.body.contains("\"initialize\""))
                ++count;
        }
        return count;
    }

    QAService service;
    std::unique_ptr<AppModel> model;
    ProviderConnections *connections = nullptr;
};

// Connects and notes the end; a plain function, so the coroutine keeps its arguments in its own frame.
QCoro::Task<> connectAndNote(ProviderConnections &connections, QUuid id, std::optional<MCPStoredCredential> credential,
    bool force, bool &done)
{
    co_await connections.connect(id, std::move(credential), false, force);
    done = true;
}

std::vector<QString> toolNames(const MCPServerInfo &info)
{
    std::vector<QString> names;
    for (const auto &tool : info.tools)
        names.push_back(tool.name);
    return names;
}

} // namespace

// End to end: the program started with the QA variables points itself at the stand-in, connects with the key
// from the file and lists the stand-in's tools.
TEST(ProviderConnectionsService, QAVariablesConnectTheStandInAndListItsTools)
{
    ServiceFixture fixture;
    qputenv("VEMARIS_QA_ENDPOINT", fixture.service.httpEndpoint().toString().toUtf8());
    qputenv("VEMARIS_QA_KEY_FILE", fixture.service.keyFile().toUtf8());
    qputenv("VEMARIS_QA_NAME", "QA stand-in");
    auto &connections = fixture.start();
    run(connections.applyTestServiceOverride());
    qunsetenv("VEMARIS_QA_ENDPOINT");
    qunsetenv("VEMARIS_QA_KEY_FILE");
    qunsetenv("VEMARIS_QA_NAME");

    const MCPProvider *added = fixture.model->provider(fixture.model->selectedProviderID());
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->name, "QA stand-in");
    EXPECT_EQ(added->endpoint, fixture.service.httpEndpoint());
    EXPECT_EQ(added->authentication, MCPProvider::Authentication(Kind::bearer));
    EXPECT_FALSE(added->isBuiltIn);
    ASSERT_TRUE(fixture.model->hasClient(added->id));
    const auto &info = connections.serverInfo().at(added->id);
    const auto names = toolNames(info);
    EXPECT_NE(std::find(names.begin(), names.end(), QStringLiteral("echo")), names.end());
    EXPECT_EQ(fixture.model->connectionStatus().at(added->id), ConnectionStatus::connected(qint64(info.tools.size())));
    EXPECT_EQ(connections.statusLine(), QStringLiteral("QA stand-in: connected, %1 %2")
        .arg(info.tools.size()).arg(info.tools.size() == 1 ? "tool" : "tools"));
    EXPECT_EQ(fixture.model->activityText(),
        QStringLiteral("QA stand-in connected with %1 tools.").arg(info.tools.size()));
    // The key is kept in the current form, and the list is saved with the provider in it.
    const auto stored = fixture.model->storedCredential(added->id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->secret, fixture.service.key());
    EXPECT_TRUE(fixture.keychainItem(added->id)->startsWith(MCPStoredCredential::kKeychainPrefix));
    EXPECT_TRUE(fixture.environment.defaults->data(QStringLiteral("tessary.providers")).contains(
        fixture.service.httpEndpoint().toString().toUtf8()));

    // Run again with the same endpoint: the provider is reused, not added twice.
    const auto count = fixture.model->providers().size();
    connections.environmentVariable = [&](const char *name) -> std::optional<QString> {
        if (QByteArray(name) == "VEMARIS_QA_ENDPOINT")
            return fixture.service.httpEndpoint().toString();
        if (QByteArray(name) == "VEMARIS_QA_KEY_FILE")
            return fixture.service.keyFile();
        return std::nullopt;
    };
    run(connections.applyTestServiceOverride());
    EXPECT_EQ(fixture.model->providers().size(), count);
    EXPECT_EQ(fixture.model->selectedProviderID(), added->id);
}

TEST(ProviderConnectionsService, ManagedProviderToolsFollowTheConfigurationsPolicies)
{
    struct Case {
        const char *what;
        bool enabled;
        bool patched;
        qint64 expectedTools;
    };
    const Case cases[] = {{"disabled", false, false, 0}, {"overridden and patched", true, true, 1}};
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.what);
        auto managed = managedProvider(kManaged, "Managed");
        ServiceFixture probe;
        managed.endpoint.url = probe.service.httpEndpoint();
        MCPToolPolicy policy;
        policy.name = QStringLiteral("echo");
        policy.enabled = testCase.enabled;
        if (testCase.patched) {
            policy.descriptionOverride = QStringLiteral("Says it back");
            policy.inputSchemaPatch = JSONValue::object(
                {{"properties", JSONValue::object({{"loud", JSONValue::object({{"type", "boolean"}})}})}});
        }
        managed.toolPolicies = {policy};
        ServiceFixture fixture(configuration("1", {managed}));
        auto &connections = fixture.start();
        const QUuid id = managed.id;
        run(connections.connect(id, fixture.key(), true));

        ASSERT_EQ(fixture.model->connectionStatus().at(id).state, ConnectionStatus::State::connected);
        const auto &info = connections.serverInfo().at(id);
        const auto names = toolNames(info);
        const auto echo = std::find(names.begin(), names.end(), QStringLiteral("echo"));
        if (!testCase.enabled) {
            EXPECT_EQ(echo, names.end());
            continue;
        }
        ASSERT_NE(echo, names.end());
        const MCPTool &tool = info.tools[size_t(echo - names.begin())];
        EXPECT_EQ(tool.description, QStringLiteral("Says it back"));
        const JSONValue *properties = tool.inputSchema.find(u"properties");
        ASSERT_NE(properties, nullptr);
        EXPECT_NE(properties->find(u"loud"), nullptr);
        EXPECT_NE(properties->find(u"text"), nullptr) << tool.inputSchema.prettyJSONText().toStdString();
    }
}

TEST(ProviderConnectionsService, CallsWithoutFlagsJoinTheRunningAttemptAndForcedOnesReplaceIt)
{
    ServiceFixture fixture;
    auto &connections = fixture.start();
    const auto provider = fixture.addOwn();
    fixture.service.setScenario(QJsonObject{{"mcpDelayMs", 300}});

    // Joined: one attempt, one handshake.
    {
        bool firstDone = false;
        bool secondDone = false;
        auto first = connectAndNote(connections, provider.id, fixture.key(), false, firstDone);
        EXPECT_EQ(fixture.model->connectionStatus().at(provider.id), ConnectionStatus::connecting());
        auto second = connectAndNote(connections, provider.id, std::nullopt, false, secondDone);
        ASSERT_TRUE(waitUntil([&] { return firstDone && secondDone; }, std::chrono::seconds(20)));
        EXPECT_EQ(connections.connectGeneration(provider.id), 1);
        EXPECT_EQ(fixture.initializeCount(), 1);
        EXPECT_EQ(fixture.model->connectionStatus().at(provider.id).state, ConnectionStatus::State::connected);
        EXPECT_FALSE(connections.isAttemptRunning(provider.id));
    }

    // Forced: the first attempt's outcome is dropped, the second decides (a wrong key first, the right one next).
    {
        MCPStoredCredential wrong;
        wrong.secret = QStringLiteral("wrong-key");
        bool firstDone = false;
        auto first = connectAndNote(connections, provider.id, wrong, true, firstDone);
        run(connections.connect(provider.id, fixture.key(), false, true));
        ASSERT_TRUE(waitUntil([&] { return firstDone; }, std::chrono::seconds(20)));
        EXPECT_EQ(connections.connectGeneration(provider.id), 3);
        EXPECT_EQ(fixture.model->connectionStatus().at(provider.id).state, ConnectionStatus::State::connected);
        EXPECT_EQ(connections.connectionFailures().count(provider.id), 0u);
    }
}

TEST(ProviderConnectionsService, CredentialIsKeptOnlyWhereTheRulesSay)
{
    struct Case {
        const char *what;
        std::optional<QString> existingItem; // the keychain item before the attempt
        bool usable;
        bool persist;
        bool expectWritten;
    };
    const Case cases[] = {
        {"older plain item is rewritten", QStringLiteral("plain-old"), true, false, true},
        {"current item is left alone", std::nullopt, true, false, false},
        {"no item, no persist: nothing written", std::nullopt, true, false, false},
        {"persist always writes", std::nullopt, true, true, true},
        {"unusable credential is never written", std::nullopt, false, true, false},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.what);
        ServiceFixture fixture;
        fixture.service.setScenario(QJsonObject{{"requireAuth", testCase.usable}});
        auto &connections = fixture.start();
        const auto provider = fixture.addOwn("Stand-in", testCase.usable ? Kind::bearer : Kind::none);
        MCPStoredCredential credential;
        credential.secret = testCase.usable ? fixture.service.key() : QString();
        const bool currentItem = QByteArray(testCase.what).startsWith("current");
        if (testCase.existingItem)
            fixture.storeCredential(provider.id, *testCase.existingItem);
        if (currentItem)
            fixture.storeCredential(provider.id, credential.keychainValue());
        const auto before = fixture.keychain->calls().writes;

        run(connections.connect(provider.id, credential, testCase.persist, false));
        EXPECT_EQ(fixture.model->connectionStatus().at(provider.id).state, ConnectionStatus::State::connected);
        EXPECT_EQ(fixture.keychain->calls().writes - before, testCase.expectWritten ? 1 : 0);
        if (testCase.expectWritten) {
            EXPECT_EQ(fixture.keychainItem(provider.id), credential.keychainValue().toUtf8());
        }
    }
}

TEST(ProviderConnectionsService, FailuresKeepThePreviousClientAndAKeychainRefusalFailsTheAttempt)
{
    ServiceFixture fixture;
    auto &connections = fixture.start();
    const auto provider = fixture.addOwn();
    run(connections.connect(provider.id, fixture.key(), true));
    ASSERT_TRUE(fixture.model->hasClient(provider.id));
    const auto client = fixture.model->clients().at(provider.id);

    MCPStoredCredential wrong;
    wrong.secret = QStringLiteral("wrong-key");
    run(connections.connect(provider.id, wrong, false, true));
    EXPECT_EQ(fixture.model->connectionStatus().at(provider.id).state, ConnectionStatus::State::failed);
    EXPECT_EQ(fixture.model->activityText(), fixture.model->connectionStatus().at(provider.id).message);
    EXPECT_EQ(connections.connectionFailures().count(provider.id), 1u);
    EXPECT_EQ(fixture.model->clients().at(provider.id), client);

    fixture.keychain->failWrites(KeychainError::status(-25308, QStringLiteral("locked")));
    run(connections.connect(provider.id, fixture.key(), true, false));
    const auto status = fixture.model->connectionStatus().at(provider.id);
    EXPECT_EQ(status.state, ConnectionStatus::State::failed);
    EXPECT_EQ(status.message, KeychainError::status(-25308, QStringLiteral("locked")).message());
    EXPECT_EQ(fixture.model->clients().at(provider.id), client);
}

TEST(ProviderConnectionsService, LaunchRestoreConnectsProvidersWithKeptCredentialsOnly)
{
    ServiceFixture fixture;
    auto &connections = fixture.start();
    const auto kept = fixture.addOwn("Kept");
    const auto wrong = fixture.addOwn("Wrong");
    const auto bare = fixture.addOwn("Bare");
    fixture.storeCredential(kept.id, fixture.service.key());
    fixture.storeCredential(wrong.id, QStringLiteral("wrong-key"));

    EXPECT_TRUE(connections.needsConnectionRestore(kept));
    EXPECT_FALSE(connections.needsConnectionRestore(bare));
    run(fixture.model->hooks().restoreProviderConnections());

    EXPECT_EQ(fixture.model->connectionStatus().at(kept.id).state, ConnectionStatus::State::connected);
    EXPECT_EQ(fixture.model->connectionStatus().at(wrong.id).state, ConnectionStatus::State::failed);
    EXPECT_EQ(fixture.model->connectionStatus().count(bare.id), 0u);
    // The older plain item of the restored provider is now in the current form.
    EXPECT_TRUE(fixture.keychainItem(kept.id)->startsWith(MCPStoredCredential::kKeychainPrefix));
    EXPECT_FALSE(connections.needsConnectionRestore(kept));
    EXPECT_TRUE(connections.hasCredential(kept.id));
    EXPECT_FALSE(connections.hasCredential(bare.id));
}

TEST(ProviderConnectionsService, WelcomeEndsAtTheFirstConnectionUnlessALanguageRelaunchIsDue)
{
    struct Case {
        const char *what;
        bool harness;
        std::optional<QString> chosen;
        QString launch;
        bool welcomeAfter;
        bool relaunchRequested;
    };
    const Case cases[] = {
        {"test harness", true, QStringLiteral("de"), QStringLiteral("en"), false, false},
        {"no override", false, std::nullopt, QStringLiteral("en"), false, false},
        {"pt over pt-BR", false, QStringLiteral("pt"), QStringLiteral("pt-BR"), false, false},
        {"de over en", false, QStringLiteral("de"), QStringLiteral("en"), true, true},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.what);
        ServiceFixture fixture;
        auto &connections = fixture.start();
        const auto provider = fixture.addOwn();
        fixture.model->setRequiresWelcome(true);
        connections.underTestHarness = testCase.harness;
        connections.languageOverride = [&] { return testCase.chosen; };
        connections.launchLanguage = [&] { return testCase.launch; };
        bool relaunched = false;
        connections.relaunch = [&](std::function<void()> onFailure) {
            relaunched = true;
            onFailure();
        };
        run(connections.connect(provider.id, fixture.key(), true));
        EXPECT_EQ(fixture.model->requiresWelcome(), testCase.welcomeAfter);
        EXPECT_EQ(connections.switchingLanguage(), testCase.relaunchRequested);
        EXPECT_EQ(fixture.environment.standardDefaults->contains(QStringLiteral("welcome.firstFilmIntroShown")),
            !testCase.harness);
        EXPECT_EQ(fixture.model->showsFirstFilmIntro(), !testCase.harness);
        if (testCase.relaunchRequested) {
            EXPECT_TRUE(fixture.environment.defaults->boolean(QStringLiteral("welcome.introAfterRelaunch")));
            // A relaunch that fails ends the welcome and asks for a manual restart.
            ASSERT_TRUE(waitUntil([&] { return relaunched; }));
            EXPECT_FALSE(fixture.model->requiresWelcome());
            EXPECT_TRUE(connections.languageRestartNeeded());
            EXPECT_FALSE(fixture.environment.defaults->contains(QStringLiteral("welcome.introAfterRelaunch")));
        }
    }
}

TEST(ProviderConnectionsService, SavingAServiceProbesConnectsRollsBackAndReplaces)
{
    ServiceFixture fixture;
    auto &connections = fixture.start();

    // An open server is added without sign-in whatever was chosen.
    fixture.service.setScenario(QJsonObject{{"requireAuth", false}});
    run(connections.saveProvider(QString(), fixture.service.httpEndpoint().toString(),
        MCPProvider::Authentication(Kind::oauth), std::nullopt));
    ASSERT_EQ(fixture.model->providers().size(), 1u);
    const MCPProvider first = fixture.model->providers().back();
    EXPECT_EQ(first.authentication, MCPProvider::Authentication(Kind::none));
    EXPECT_EQ(first.name, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(fixture.model->connectionStatus().at(first.id).state, ConnectionStatus::State::connected);

    // The same service again (with a trailing slash) replaces the first entry once connected.
    fixture.model->setSelectedProviderID(first.id);
    fixture.service.setScenario(QJsonObject{{"requireAuth", true}});
    run(connections.saveProvider(QStringLiteral("Again"), fixture.service.httpEndpoint().toString() + QStringLiteral("/"),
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
        run(connections.saveProvider(QStringLiteral("Bad"), fixture.service.httpEndpoint().toString(),
            MCPProvider::Authentication(Kind::bearer), wrong));
        ADD_FAILURE() << "accepted";
    } catch (const MCPClientError &error) {
        EXPECT_EQ(error.errorCase(), MCPClientError::Case::transport);
        EXPECT_FALSE(error.message().isEmpty());
    }
    ASSERT_EQ(fixture.model->providers().size(), 1u);
    EXPECT_EQ(fixture.model->providers().back().id, second.id);
}

TEST(ProviderConnectionsService, ProbeReadsOnlyTheStatus)
{
    ServiceFixture fixture;
    QNetworkAccessManager network;
    const struct {
        int status;
        std::optional<bool> expected;
    } cases[] = {{401, true}, {403, true}, {204, false}, {302, std::nullopt}, {404, std::nullopt}, {500, std::nullopt}};
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.status);
        fixture.service.setScenario(QJsonObject{{"mcpStatus", testCase.status}});
        EXPECT_EQ(run(probeRequiresAuthorization(network, fixture.service.httpEndpoint())), testCase.expected);
    }
    fixture.service.reset();
    EXPECT_EQ(run(probeRequiresAuthorization(network, fixture.service.httpEndpoint())), true);
    fixture.service.setScenario(QJsonObject{{"requireAuth", false}});
    EXPECT_EQ(run(probeRequiresAuthorization(network, fixture.service.httpEndpoint())), false);
    EXPECT_EQ(run(probeRequiresAuthorization(network, QUrl(QStringLiteral("http://127.0.0.1:1/mcp")))), std::nullopt);
}

namespace {

// A sign-in that hands out the stand-in's key as an OAuth access token after `gate` opens, or throws `error`.
struct ScriptedSignIn {
    std::optional<QString> accessToken;
    std::exception_ptr error;
    bool open = false;
    std::vector<QString> phasesSeen;
};

QCoro::Task<MCPStoredCredential> scriptedSignIn(ScriptedSignIn &script, CancellationToken token)
{
    while (!script.open) {
        if (token.isCancelled())
            throw CancellationError();
        co_await QCoro::sleepFor(std::chrono::milliseconds(10));
    }
    if (script.error)
        std::rethrow_exception(script.error);
    MCPOAuthCredential oauth;
    oauth.accessToken = *script.accessToken;
    oauth.tokenType = QStringLiteral("Bearer");
    oauth.tokenEndpoint = QUrl(QStringLiteral("https://auth.example/token"));
    oauth.clientID = QStringLiteral("client");
    oauth.resource = QStringLiteral("https://mcp.example/mcp");
    MCPStoredCredential credential;
    credential.oauth = oauth;
    co_return credential;
}

QCoro::Task<> authorizeAndNote(ProviderConnections &connections, QUuid id, CancellationToken token, bool &done)
{
    co_await connections.authorizeWithOAuth(id, token);
    done = true;
}

} // namespace

TEST(ProviderConnectionsService, OAuthSignInShowsItsPhasesAndEndsConnectedDisconnectedOrFailed)
{
    struct Case {
        const char *what;
        bool cancel;
        std::exception_ptr error;
        ConnectionStatus::State expected;
    };
    const Case cases[] = {
        {"success", false, nullptr, ConnectionStatus::State::connected},
        {"cancelled", true, nullptr, ConnectionStatus::State::disconnected},
        {"timed out", false, std::make_exception_ptr(MCPAuthorizationError(MCPAuthorizationError::Case::oauthTimedOut)),
            ConnectionStatus::State::failed},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.what);
        ServiceFixture fixture;
        auto &connections = fixture.start();
        const auto provider = fixture.addOwn("OAuth", Kind::oauth);
        const auto bearer = fixture.addOwn("Bearer", Kind::bearer);
        ScriptedSignIn script;
        script.accessToken = fixture.service.key();
        script.error = testCase.error;
        connections.oauthSignIn = [&script](MCPProvider, CancellationToken token) { return scriptedSignIn(script, token); };

        // A provider of another kind, or an unknown id, is left alone.
        run(connections.authorizeWithOAuth(bearer.id));
        run(connections.authorizeWithOAuth(QUuid::createUuid()));
        EXPECT_TRUE(fixture.model->connectionStatus().empty());

        CancellationSource source;
        bool done = false;
        auto task = authorizeAndNote(connections, provider.id, source.token(), done);
        EXPECT_EQ(connections.authenticationPhase().at(provider.id), QStringLiteral("Complete sign-in in your browser…"));
        EXPECT_EQ(fixture.model->connectionStatus().at(provider.id), ConnectionStatus::connecting());
        if (testCase.cancel)
            source.cancel();
        else
            script.open = true;
        if (!testCase.cancel && !testCase.error) {
            ASSERT_TRUE(waitUntil([&] { return connections.authenticationPhase().count(provider.id) == 0
                || connections.authenticationPhase().at(provider.id) == QStringLiteral("Connecting…"); }));
        }
        ASSERT_TRUE(waitUntil([&] { return done; }, std::chrono::seconds(20)));
        EXPECT_EQ(connections.authenticationPhase().count(provider.id), 0u);
        EXPECT_EQ(fixture.model->connectionStatus().at(provider.id).state, testCase.expected);
        const auto stored = fixture.model->storedCredential(provider.id);
        EXPECT_EQ(stored.has_value(), testCase.expected == ConnectionStatus::State::connected);
        if (testCase.error) {
            EXPECT_EQ(fixture.model->activityText(), fixture.model->connectionStatus().at(provider.id).message);
        }
    }
}

TEST(ProviderConnectionsService, ToolCallsNeedAClientAndReturnThePayload)
{
    ServiceFixture fixture;
    auto &connections = fixture.start();
    const auto provider = fixture.addOwn();
    try {
        run(connections.callTool(provider.id, QStringLiteral("echo"), {}));
        ADD_FAILURE() << "called without a client";
    } catch (const MCPClientError &error) {
        EXPECT_EQ(error.errorCase(), MCPClientError::Case::invalidResponse);
    }
    EXPECT_TRUE(fixture.service.log().isEmpty());

    run(connections.connect(provider.id, fixture.key(), true));
    JSONValue::Object arguments;
    arguments.emplace(QStringLiteral("text"), JSONValue(QStringLiteral("hello")));
    const JSONValue payload = run(connections.callTool(provider.id, QStringLiteral("echo"), arguments));
    EXPECT_TRUE(payload.serialized().contains("hello")) << payload.serialized().toStdString();
}

namespace {

// One scripted step of a sign-in: throws through `failure` when given, else gives `result`. A plain function,
// so that the coroutine's state lives in its own frame.
QCoro::Task<QString> scriptedStep(std::function<void()> failure, QString result)
{
    if (failure)
        failure();
    co_return result;
}

ManagedProviderConfiguration managedWithAccount(const QUrl &endpoint, bool provisioning = true)
{
    auto managed = managedProvider(kManaged, "Managed");
    managed.endpoint.url = endpoint;
    ProviderAccountConfiguration account;
    account.nativeOAuth = NativeOAuthConfiguration{};
    account.passwordLogin = PasswordLoginConfiguration{};
    if (provisioning)
        account.apiKeyProvisioning = APIKeyProvisioningConfiguration{};
    managed.account = account;
    return managed;
}

} // namespace

TEST(ProviderConnectionsService, ManagedSignInProvisionsAKeyKeepsItAndConnects)
{
    QAService service;
    const QUuid id = QUuid::fromString(QString::fromLatin1(kManaged));
    struct Case {
        const char *what;
        bool browser;
        // Each throws a fresh error (an exception object is never shared between coroutines).
        std::function<void()> accountFailure;
        std::function<void()> provisionFailure;
        ConnectionStatus::State expected;
        bool completed;
    };
    const Case cases[] = {
        {"browser", true, nullptr, nullptr, ConnectionStatus::State::connected, true},
        {"password", false, nullptr, nullptr, ConnectionStatus::State::connected, true},
        {"browser closed", true, [] { throw ProviderAuthenticationError(ProviderAuthenticationError::Case::cancelled); },
            nullptr, ConnectionStatus::State::disconnected, false},
        {"wrong password", false,
            [] { throw ProviderAuthenticationError::provider(QStringLiteral("Invalid email or password.")); }, nullptr,
            ConnectionStatus::State::failed, false},
        {"provisioning fails", true, nullptr,
            [] { throw ProviderAuthenticationError(ProviderAuthenticationError::Case::invalidResponse); },
            ConnectionStatus::State::failed, true},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.what);
        ServiceFixture fixture(configuration("1", {managedWithAccount(service.httpEndpoint())}));
        auto &connections = fixture.start();
        std::vector<QString> phases;
        QObject::connect(&connections, &ProviderConnections::connectionsChanged, [&] {
            const auto found = connections.authenticationPhase().find(id);
            if (found != connections.authenticationPhase().end() && (phases.empty() || phases.back() != found->second))
                phases.push_back(found->second);
        });
        const auto failure = testCase.accountFailure;
        connections.browserSignIn = [failure](NativeOAuthConfiguration) {
            return scriptedStep(failure, QStringLiteral("account-token"));
        };
        connections.accountSignIn = [failure](QString, QString, PasswordLoginConfiguration, bool) {
            return scriptedStep(failure, QStringLiteral("account-token"));
        };
        const QString key = service.key() + QStringLiteral("\n");
        const auto provisionFailure = testCase.provisionFailure;
        connections.provisionKey = [key, provisionFailure](QString token, APIKeyProvisioningConfiguration) {
            return scriptedStep(token == QStringLiteral("account-token") ? provisionFailure
                                                                         : [] { throw std::runtime_error("wrong token"); },
                key);
        };

        if (testCase.browser)
            run(connections.signInWithBrowser(id));
        else
            run(connections.signInWithPassword(id, QStringLiteral("a@b.example"), QStringLiteral("pw"), false));

        const auto status = fixture.model->connectionStatus().at(id);
        EXPECT_EQ(status.state, testCase.expected);
        EXPECT_TRUE(connections.authenticationPhase().empty());
        EXPECT_EQ(connections.signInCompleted().contains(id), testCase.completed);
        if (testCase.expected == ConnectionStatus::State::connected) {
            EXPECT_EQ(phases.back(), QStringLiteral("Connecting…"));
            EXPECT_NE(std::find(phases.begin(), phases.end(), QStringLiteral("Setting up this computer…")), phases.end());
            const auto stored = fixture.model->storedCredential(id);
            ASSERT_TRUE(stored);
            EXPECT_EQ(stored->secret, service.key());
            EXPECT_EQ(stored->mintedBySignIn, true);
            EXPECT_TRUE(connections.pendingSignInKeys().empty());
        } else if (testCase.expected == ConnectionStatus::State::failed) {
            EXPECT_EQ(fixture.model->activityText(), status.message);
            EXPECT_FALSE(fixture.model->storedCredential(id));
        } else {
            EXPECT_FALSE(fixture.model->storedCredential(id));
        }
        if (QByteArray(testCase.what) == "wrong password") {
            EXPECT_EQ(status.message, ProviderAuthenticationError::provider(QStringLiteral("Invalid email or password.")).message());
        }
    }

    // Without key provisioning settings the sign-in does not start.
    ServiceFixture fixture(configuration("1", {managedWithAccount(service.httpEndpoint(), false)}));
    auto &connections = fixture.start();
    bool opened = false;
    connections.browserSignIn = [&opened](NativeOAuthConfiguration) {
        opened = true;
        return scriptedStep(nullptr, QString());
    };
    run(connections.signInWithBrowser(id));
    EXPECT_FALSE(opened);
    EXPECT_EQ(fixture.model->connectionStatus().at(id), ConnectionStatus::failed(QStringLiteral("The provider authentication configuration is invalid.")));
    EXPECT_TRUE(connections.authenticationPhase().empty());
}
