// Provider connections against the local stand-in: tool policies on a real tool list, joined and forced attempts,
// keeping credentials, the launch restore, the welcome, the OAuth sign-in of a provider and tool calls.
#include "ConnectionsServiceSupport.h"

#include "Tessary/auth/BrowserOpener.h"
#include "Tessary/auth/KeychainError.h"
#include "Tessary/auth/MCPAuthorizationError.h"
#include "Tessary/auth/ProviderAuthenticationError.h"
#include "Tessary/auth/StandardMCPOAuthClient.h"
#include "Tessary/mcp/MCPClient.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/SiteDomain.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "tests/support/RedirectFollowingOpener.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <qcoro/qcorotimer.h>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTcpSocket>

using namespace tessary;
using namespace tessary::test;
using Kind = MCPProvider::Authentication::Kind;

namespace {


// Connects and notes the end; a plain function, so the coroutine keeps its arguments in its own frame.
QCoro::Task<> connectAndNote(ProviderConnections &connections, QUuid id, std::optional<MCPStoredCredential> credential,
    bool force, bool &done)
{
    // `persist` is fixed to false, so these attempts do not ask for the credential to be written.
    co_await connections.connect(id, std::move(credential), false, force);
    // Reached also when the attempt failed or was replaced, as long as connect() returns normally.
    // `done` is a reference, so the caller's flag must outlive the coroutine.
    done = true;
}

} // namespace

// Policies are applied to the list that the server really sends, so the checks read serverInfo()
// after a live connection instead of the configuration.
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
        // The endpoint has to be known before the configuration is built, and the configuration is
        // needed to construct `fixture`. This earlier fixture supplies the server and stays alive
        // until the end of the iteration.
        ServiceFixture probe;
        managed.endpoint.url = probe.service.httpEndpoint();
        MCPToolPolicy policy;
        policy.name = QStringLiteral("echo");
        policy.enabled = testCase.enabled;
        if (testCase.patched) {
            policy.descriptionOverride = QStringLiteral("Says it back");
            // The patch names only "loud". The server's own "text" property is not repeated here,
            // which lets the last check tell merging from replacing.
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
        // A disabled tool is missing from the list altogether, so there is no description or
        // schema left to look at.
        if (!testCase.enabled) {
            EXPECT_EQ(echo, names.end());
            continue;
        }
        ASSERT_NE(echo, names.end());
        // An index found in `names` is used on info.tools, which relies on toolNames giving one
        // name per tool in the same order.
        const MCPTool &tool = info.tools[size_t(echo - names.begin())];
        EXPECT_EQ(tool.description, QStringLiteral("Says it back"));
        const JSONValue *properties = tool.inputSchema.find(u"properties");
        ASSERT_NE(properties, nullptr);
        EXPECT_NE(properties->find(u"loud"), nullptr);
        // "text" comes from the server's schema. If the patch replaced `properties` instead of
        // merging into it, only "loud" would be left.
        EXPECT_NE(properties->find(u"text"), nullptr) << tool.inputSchema.prettyJSONText().toStdString();
    }
}

TEST(ProviderConnectionsService, CallsWithoutFlagsJoinTheRunningAttemptAndForcedOnesReplaceIt)
{
    ServiceFixture fixture;
    auto &connections = fixture.start();
    const auto provider = fixture.addOwn();
    // The delayed answer keeps the first attempt running long enough for the second call to meet
    // it. Without the delay the calls could follow one another and prove nothing about joining.
    fixture.service.setScenario(QJsonObject{{"mcpDelayMs", 300}});

    // Joined: one attempt, one handshake.
    {
        bool firstDone = false;
        bool secondDone = false;
        // A QCoro task starts at once and runs to its first suspension, so the connecting status
        // can be checked on the next line without turning the event loop.
        auto first = connectAndNote(connections, provider.id, fixture.key(), false, firstDone);
        EXPECT_EQ(fixture.model->connectionStatus().at(provider.id), ConnectionStatus::connecting());
        // Passes no credential. It still ends connected because it waits for the first attempt,
        // which has the key.
        auto second = connectAndNote(connections, provider.id, std::nullopt, false, secondDone);
        ASSERT_TRUE(waitUntil([&] { return firstDone && secondDone; }, std::chrono::seconds(20)));
        // The generation counts attempts started, not calls made: two calls, one attempt, and one
        // handshake in the server's log.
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
        // Started but not awaited, so the forced call below meets an attempt that is still running
        // with the wrong key.
        auto first = connectAndNote(connections, provider.id, wrong, true, firstDone);
        run(connections.connect(provider.id, fixture.key(), false, true));
        // The caller of a replaced attempt must still get its return, or whoever awaits it would
        // hang.
        ASSERT_TRUE(waitUntil([&] { return firstDone; }, std::chrono::seconds(20)));
        // One attempt from the joined block, then the forced wrong key as the second and the
        // forced right key as the third.
        EXPECT_EQ(connections.connectGeneration(provider.id), 3);
        EXPECT_EQ(fixture.model->connectionStatus().at(provider.id).state, ConnectionStatus::State::connected);
        // The refused key of the replaced attempt must not leave a failure entry after the newer
        // attempt has succeeded.
        EXPECT_EQ(connections.connectionFailures().count(provider.id), 0u);
    }
}

// Each case ends connected, so the number of keychain writes is the only thing that varies: a
// write is due when `persist` is set or an older plain item is found, and in both cases only with
// a usable credential.
TEST(ProviderConnectionsService, CredentialIsKeptOnlyWhereTheRulesSay)
{
    struct Case {
        const char *what;
        std::optional<QString> existingItem; // the keychain item before the attempt
        bool usable;
        bool persist;
        bool expectWritten;
    };
    // The "current item" row has no existing item here because its text depends on the fixture's
    // key. It is stored in the loop, recognised by the start of the row's name.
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
        // With an empty secret the server must not ask for a key, otherwise the attempt would fail
        // and the missing write would prove nothing.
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
        // Read after the items have been put in place, so that storing them is not mistaken for a
        // write by the connection.
        const auto before = fixture.keychain->calls().writes;

        run(connections.connect(provider.id, credential, testCase.persist, false));
        EXPECT_EQ(fixture.model->connectionStatus().at(provider.id).state, ConnectionStatus::State::connected);
        EXPECT_EQ(fixture.keychain->calls().writes - before, testCase.expectWritten ? 1 : 0);
        if (testCase.expectWritten) {
            // Compares the whole item, so a rewritten plain item has to be in the current format
            // and not merely changed.
            EXPECT_EQ(fixture.keychainItem(provider.id), credential.keychainValue().toUtf8());
        }
    }
}

// Covers two failures on a provider that is already connected: a key the server refuses, and a key
// the server takes but the keychain will not store. Both must report failed and leave the working
// client in place.
TEST(ProviderConnectionsService, FailuresKeepThePreviousClientAndAKeychainRefusalFailsTheAttempt)
{
    ServiceFixture fixture;
    auto &connections = fixture.start();
    const auto provider = fixture.addOwn();
    run(connections.connect(provider.id, fixture.key(), true));
    ASSERT_TRUE(fixture.model->hasClient(provider.id));
    // Kept so that later checks can compare identity: an equivalent new client would not do.
    const auto client = fixture.model->clients().at(provider.id);

    MCPStoredCredential wrong;
    wrong.secret = QStringLiteral("wrong-key");
    // Forced, so a fresh attempt with the wrong key is made although the provider is connected.
    run(connections.connect(provider.id, wrong, false, true));
    EXPECT_EQ(fixture.model->connectionStatus().at(provider.id).state, ConnectionStatus::State::failed);
    EXPECT_EQ(fixture.model->activityText(), fixture.model->connectionStatus().at(provider.id).message);
    EXPECT_EQ(connections.connectionFailures().count(provider.id), 1u);
    EXPECT_EQ(fixture.model->clients().at(provider.id), client);

    fixture.keychain->failWrites(KeychainError::status(-25308, QStringLiteral("locked")));
    // `persist` is true, so the attempt has to write. The key itself is right, which leaves the
    // keychain refusal as the reason for the failed status.
    run(connections.connect(provider.id, fixture.key(), true, false));
    const auto status = fixture.model->connectionStatus().at(provider.id);
    EXPECT_EQ(status.state, ConnectionStatus::State::failed);
    // The keychain's own message reaches the person, not a general connection error.
    EXPECT_EQ(status.message, KeychainError::status(-25308, QStringLiteral("locked")).message());
    EXPECT_EQ(fixture.model->clients().at(provider.id), client);
}

// Services with a kept credential and services without sign-in are connected again at launch; one that needs a
// sign-in it does not have waits for the person.
TEST(ProviderConnectionsService, LaunchRestoreConnectsProvidersWithKeptCredentialsAndThoseWithoutSignIn)
{
    ServiceFixture fixture;
    auto &connections = fixture.start();
    const auto kept = fixture.addOwn("Kept");
    const auto wrong = fixture.addOwn("Wrong");
    const auto bare = fixture.addOwn("Bare");
    const auto open = fixture.addOwn("Open", ServiceFixture::Kind::none);
    // Stored as bare text, the older form of the item. The restore has to read it, and the end of
    // the test checks that it was rewritten.
    fixture.storeCredential(kept.id, fixture.service.key());
    fixture.storeCredential(wrong.id, QStringLiteral("wrong-key"));

    // A provider needs restoring when it can connect without asking the person: it has a stored
    // key or its kind needs none. "Bare" is a bearer provider without a key, so it is left out.
    EXPECT_TRUE(connections.needsConnectionRestore(kept));
    EXPECT_FALSE(connections.needsConnectionRestore(bare));
    EXPECT_TRUE(connections.needsConnectionRestore(open));
    // Goes through the hook on the model, so its wiring to the connections is tested along with
    // the restore itself.
    run(fixture.model->hooks().restoreProviderConnections());

    EXPECT_EQ(fixture.model->connectionStatus().at(kept.id).state, ConnectionStatus::State::connected);
    EXPECT_EQ(fixture.model->connectionStatus().at(wrong.id).state, ConnectionStatus::State::failed);
    // No status entry exists at all, which shows that no attempt was made. A failed or
    // disconnected entry would be something else.
    EXPECT_EQ(fixture.model->connectionStatus().count(bare.id), 0u);
    // The stand-in wants a key here: the open service's row says why it is not connected (it asks for a sign-in; no
    // key was refused, none was sent).
    EXPECT_EQ(fixture.model->connectionStatus().at(open.id),
        ConnectionStatus::failed(MCPClientError::signInAsked(401, QString(), true).message()));
    // Once it answers without one, the next launch connects it, tools and all.
    fixture.service.setScenario(QJsonObject{{"requireAuth", false}});
    // The same hook run again plays the next launch. "Open" failed before and is not connected, so
    // it is still due for a restore.
    run(fixture.model->hooks().restoreProviderConnections());
    EXPECT_EQ(fixture.model->connectionStatus().at(open.id).state, ConnectionStatus::State::connected);
    EXPECT_FALSE(connections.serverInfo().at(open.id).tools.empty());
    EXPECT_FALSE(connections.needsConnectionRestore(open));
    // The older plain item of the restored provider is now in the current form.
    EXPECT_TRUE(fixture.keychainItem(kept.id)->startsWith(MCPStoredCredential::kKeychainPrefix));
    // Connected providers are no longer due, although the credential is still there, as the next
    // line shows.
    EXPECT_FALSE(connections.needsConnectionRestore(kept));
    EXPECT_TRUE(connections.hasCredential(kept.id));
    EXPECT_FALSE(connections.hasCredential(bare.id));
}

// The stand-in restarts and forgets its sessions: the next call opens a new one once and goes through, and the
// provider stays connected with the tools the new session lists.
TEST(ProviderConnectionsService, ACallAfterTheServerEndedTheSessionRenewsItOnceAndSucceeds)
{
    ServiceFixture fixture;
    auto &connections = fixture.start();
    const auto provider = fixture.addOwn();
    run(connections.connect(provider.id, fixture.key(), true));
    ASSERT_EQ(fixture.model->connectionStatus().at(provider.id).state, ConnectionStatus::State::connected);
    // The client object has to survive the renewal, since only its session may change. The ended
    // id and the tool count are noted for the same comparison.
    const auto client = fixture.model->clients().at(provider.id);
    const QString ended = client->sessionID().value_or(QString());
    const std::size_t tools = connections.serverInfo().at(provider.id).tools.size();

    // Drops the server's sessions while the client still holds the old id, so the next call is the
    // first to find out.
    fixture.service.reset();
    int changes = 0;
    // Connected only after the first connection, so the counter covers the renewal alone.
    QObject::connect(&connections, &ProviderConnections::connectionsChanged, [&] { ++changes; });
    const JSONValue echoed = run(connections.callTool(provider.id, QStringLiteral("echo"),
        JSONValue::Object{{QStringLiteral("text"), JSONValue(QStringLiteral("again"))}}));
    // The person's call goes through with its own arguments, so it was sent again after the new
    // session opened and not given up.
    EXPECT_EQ(echoed[u"content"].at(0)[u"text"].asString(), QStringLiteral("again"));
    EXPECT_EQ(fixture.initializeCount(), 1) << "the stand-in's log starts again with its reset";
    // Falling back to `ended` makes a missing session id compare equal, so losing the session
    // without getting a new one fails here too.
    EXPECT_NE(client->sessionID().value_or(ended), ended);
    EXPECT_EQ(fixture.model->clients().at(provider.id), client);
    EXPECT_EQ(fixture.model->connectionStatus().at(provider.id), ConnectionStatus::connected(qint64(tools)));
    // The renewal announces the new tool list with a single signal. Passing through a connecting
    // or disconnected state would add more.
    EXPECT_EQ(changes, 1);
}

// The sign-in sheet asks for the selected provider: another provider that connects meanwhile (the launch restoring
// the person's other services) leaves it open; the selected one's connection closes it.
TEST(ProviderConnectionsService, TheSignInSheetClosesWhenTheSelectedProviderConnectsOnly)
{
    ServiceFixture fixture;
    auto &connections = fixture.start();
    const auto selected = fixture.addOwn("Selected");
    const auto other = fixture.addOwn("Other");
    // Both parts matter: the selection says whom the sheet is asking for, and the flag opens it.
    // Connecting "Other" must change neither.
    fixture.model->setSelectedProviderID(selected.id);
    fixture.model->setShowingConnection(true);

    run(connections.connect(other.id, fixture.key(), true));
    ASSERT_EQ(fixture.model->connectionStatus().at(other.id).state, ConnectionStatus::State::connected);
    EXPECT_TRUE(fixture.model->showingConnection());

    run(connections.connect(selected.id, fixture.key(), true));
    ASSERT_EQ(fixture.model->connectionStatus().at(selected.id).state, ConnectionStatus::State::connected);
    EXPECT_FALSE(fixture.model->showingConnection());
}

// Which outcome applies depends on three inputs: whether a test harness is running, whether a
// language was chosen, and whether that choice differs from the language the app was launched
// with.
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
    // The harness row has a differing language on purpose, to show that the harness wins. "pt"
    // counts as already shown by "pt-BR", so no relaunch is due, while "de" over "en" needs one.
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
        // The language sources are replaced so that the result does not depend on the machine's
        // settings.
        connections.languageOverride = [&] { return testCase.chosen; };
        connections.launchLanguage = [&] { return testCase.launch; };
        bool relaunched = false;
        // Replaces the real relaunch, which would end the test process, and reports failure at
        // once so that the fallback can be checked.
        connections.relaunch = [&](std::function<void()> onFailure) {
            relaunched = true;
            onFailure();
        };
        run(connections.connect(provider.id, fixture.key(), true));
        // In the relaunch case the welcome is still up here, because the relaunch is requested
        // during connect() but carried out later from the event loop.
        EXPECT_EQ(fixture.model->requiresWelcome(), testCase.welcomeAfter);
        EXPECT_EQ(connections.switchingLanguage(), testCase.relaunchRequested);
        // Under the harness the intro is neither shown nor marked as shown.
        EXPECT_EQ(fixture.environment.standardDefaults->contains(QStringLiteral("welcome.firstFilmIntroShown")),
            !testCase.harness);
        EXPECT_EQ(fixture.model->showsFirstFilmIntro(), !testCase.harness);
        if (testCase.relaunchRequested) {
            // Written before the relaunch, since the next process can learn only from stored
            // settings that the intro is still due. A failed relaunch has to remove it again, as
            // checked below.
            EXPECT_TRUE(fixture.environment.defaults->boolean(QStringLiteral("welcome.introAfterRelaunch")));
            // A relaunch that fails ends the welcome and asks for a manual restart.
            ASSERT_TRUE(waitUntil([&] { return relaunched; }));
            EXPECT_FALSE(fixture.model->requiresWelcome());
            EXPECT_TRUE(connections.languageRestartNeeded());
            EXPECT_FALSE(fixture.environment.defaults->contains(QStringLiteral("welcome.introAfterRelaunch")));
        }
    }
}

namespace {

// A sign-in that hands out the stand-in's key as an OAuth access token after `gate` opens, or throws `error`.
struct ScriptedSignIn {
    // Has to be set whenever `error` is empty, because scriptedSignIn dereferences it without a
    // check.
    std::optional<QString> accessToken;
    // Held as an exception_ptr so that one coroutine can rethrow an error of whatever type the
    // table gives.
    std::exception_ptr error;
    // Keeps the sign-in waiting, so the test can look at the browser phase before it lets the
    // sign-in go on.
    bool open = false;
    std::vector<QString> phasesSeen;
};

QCoro::Task<MCPStoredCredential> scriptedSignIn(ScriptedSignIn &script, CancellationToken token)
{
    // Polls every 10 ms and looks at the token only while the gate is closed. `script` is a
    // reference and must outlive the wait.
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
    // `done` is set for success, cancel and failure alike, so the test relies on
    // authorizeWithOAuth reporting its outcome through the status and not by throwing.
    co_await connections.authorizeWithOAuth(id, token);
    done = true;
}

} // namespace

// The sign-in is scripted, but the connection after it is real. Success therefore covers both
// stages, while cancel and timeout end before any connection is tried.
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
        // Captures the script by reference, so the test can open the gate after the sign-in has
        // started. The cancellation token is passed on, or the cancel case would never end.
        connections.oauthSignIn = [&script](MCPProvider, std::optional<OAuthChallenge>, CancellationToken token) { return scriptedSignIn(script, token); };

        // A provider of another kind, or an unknown id, is left alone.
        run(connections.authorizeWithOAuth(bearer.id));
        run(connections.authorizeWithOAuth(QUuid::createUuid()));
        // Neither call may leave even a connecting entry behind, so the map is checked as a whole.
        EXPECT_TRUE(fixture.model->connectionStatus().empty());

        CancellationSource source;
        bool done = false;
        // Runs up to the first sleep of the scripted sign-in before it returns, so the phase and
        // the status can be read right away.
        auto task = authorizeAndNote(connections, provider.id, source.token(), done);
        EXPECT_EQ(connections.authenticationPhase().at(provider.id), QStringLiteral("Complete sign-in in your browser…"));
        EXPECT_EQ(fixture.model->connectionStatus().at(provider.id), ConnectionStatus::connecting());
        // The gate stays closed when cancelling, so only the token can end the sign-in.
        if (testCase.cancel)
            source.cancel();
        else
            script.open = true;
        // The connecting phase can pass between two polls, so a phase that is already gone is
        // accepted as well. Only the browser phase still showing keeps the wait going.
        if (!testCase.cancel && !testCase.error) {
            ASSERT_TRUE(waitUntil([&] { return connections.authenticationPhase().count(provider.id) == 0
                || connections.authenticationPhase().at(provider.id) == QStringLiteral("Connecting…"); }));
        }
        ASSERT_TRUE(waitUntil([&] { return done; }, std::chrono::seconds(20)));
        EXPECT_EQ(connections.authenticationPhase().count(provider.id), 0u);
        EXPECT_EQ(fixture.model->connectionStatus().at(provider.id).state, testCase.expected);
        const auto stored = fixture.model->storedCredential(provider.id);
        // A credential is stored only when the provider ended connected: a cancelled or timed-out
        // sign-in leaves nothing to restore later.
        EXPECT_EQ(stored.has_value(), testCase.expected == ConnectionStatus::State::connected);
        // A timeout is reported in the activity text as well. The cancelled case has no error here
        // and is not checked for one.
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
        // No connection was made yet, so there is no client to send through. The call has to
        // throw, and ADD_FAILURE catches the case that it returns.
        run(connections.callTool(provider.id, QStringLiteral("echo"), {}));
        ADD_FAILURE() << "called without a client";
    } catch (const MCPClientError &error) {
        EXPECT_EQ(error.errorCase(), MCPClientError::Case::invalidResponse);
    }
    // The refusal is decided locally: the server must not have seen a single request.
    EXPECT_TRUE(fixture.service.log().isEmpty());

    run(connections.connect(provider.id, fixture.key(), true));
    JSONValue::Object arguments;
    arguments.emplace(QStringLiteral("text"), JSONValue(QStringLiteral("hello")));
    const JSONValue payload = run(connections.callTool(provider.id, QStringLiteral("echo"), arguments));
    EXPECT_TRUE(payload.serialized().contains("hello")) << payload.serialized().toStdString();
}


// The client reaches a site host through the environment's site domains: an unreachable first domain moves it
// to the other one (here the stand-in's loopback address), which only those domains know as a site host.
TEST(ProviderConnectionsService, ClientsUseTheEnvironmentsSiteDomains)
{
    // Declared first: the site's settings outlive the model that reaches them.
    MemoryDefaults settings;
    ServiceFixture fixture;
    // The first domain is the one in use at the start. Names under .invalid are reserved and never
    // resolve, so reaching it fails without depending on the network.
    auto site = std::make_shared<SiteDomain>(
        settings, SiteDomain::Domains{QStringLiteral("intl-site.invalid"), QStringLiteral("127.0.0.1")});
    fixture.environment.siteDomain = site;
    auto &connections = fixture.start();
    MCPProvider provider = fixture.addOwn();
    QUrl onSite = fixture.service.httpsEndpoint();
    onSite.setHost(QStringLiteral("intl-site.invalid"));
    provider.endpoint = onSite;
    // Replaces the list that addOwn filled, since `provider` is a copy and changing its endpoint
    // does not reach the model.
    fixture.model->setProviders({provider});

    // The default TLS configuration is process-wide. It is changed only around the connection, so
    // that the test certificate is accepted, and is put back before the checks.
    const QSslConfiguration previous = QSslConfiguration::defaultConfiguration();
    QSslConfiguration::setDefaultConfiguration(fixture.service.sslConfigurationTrustingTestCa());
    run(connections.connect(provider.id, fixture.key(), true));
    QSslConfiguration::setDefaultConfiguration(previous);
    EXPECT_EQ(fixture.model->connectionStatus().at(provider.id).state, ConnectionStatus::State::connected);
    // The working domain is remembered in the environment's own object.
    EXPECT_EQ(site->current(), QStringLiteral("127.0.0.1"));
    // The shared instance must stay on its built-in first domain. If a client used it instead of
    // the environment's object, the move would show here or the connection would fail.
    EXPECT_EQ(SiteDomain::shared().current(), SiteDomain::builtInDomains().international);
}

TEST(ProviderConnectionsService, AManagedProviderMovedToAnotherEndpointEndsItsRunningAttempt)
{
    // The first endpoint accepts and never answers, so its attempt is still running when the new
    // configuration moves the provider to the stand-in.
    QTcpServer silent;
    // Port 0 lets the system choose a free port, which serverPort() reports later for the address.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    // Owns the accepted sockets and so keeps them open. It is declared after the server, which is
    // their QObject parent, so they are deleted first and not twice.
    std::vector<std::unique_ptr<QTcpSocket>> held;
    QObject::connect(&silent, &QTcpServer::newConnection, &silent, [&] {
        while (QTcpSocket *socket = silent.nextPendingConnection())
            held.emplace_back(socket);
    });
    const auto managedAt = [](const QString &address) {
        ManagedProviderConfiguration provider = managedProvider(kManaged, "Managed");
        // Dereferenced without a check, so the address given has to be one the parser accepts.
        provider.endpoint = *ConfigurationURL::parse(address);
        return provider;
    };
    ServiceFixture fixture(configuration("1", {managedAt(QStringLiteral("http://127.0.0.1:%1/mcp").arg(silent.serverPort()))}));
    const QUuid id = QUuid::fromString(QString::fromLatin1(kManaged));
    // With a kept credential the provider can connect at its new address without a sign-in.
    fixture.storeCredential(id, fixture.service.key());
    auto &connections = fixture.start();
    bool oldAttemptDone = false;
    auto oldAttempt = connectAndNote(connections, id, fixture.key(), false, oldAttemptDone);
    // Waits until the old attempt has really reached the server. Moving the provider earlier might
    // only stop an attempt that had not opened a connection yet.
    ASSERT_TRUE(waitUntil([&] { return !held.empty(); }));
    ASSERT_TRUE(connections.isAttemptRunning(id)) << fixture.model->connectionStatus().count(id);
    const qint64 generationBefore = connections.connectGeneration(id);

    fixture.source->queue(configuration("2", {managedAt(fixture.service.httpEndpoint().toString())}));
    run(fixture.model->refreshConfiguration());
    // Only an increase is required: what matters is that the old attempt no longer holds the
    // current generation.
    EXPECT_GT(connections.connectGeneration(id), generationBefore);
    // Read directly after the refresh without a further wait, so the refresh is expected to finish
    // only once the new attempt has ended.
    EXPECT_EQ(fixture.model->connectionStatus().at(id).state, ConnectionStatus::State::connected);
    EXPECT_TRUE(fixture.model->hasClient(id));
    EXPECT_EQ(fixture.initializeCount(), 1); // the stand-in saw exactly the new attempt's handshake

    // The superseded attempt is stopped, not left talking to the old endpoint: its connection there ends while
    // that server still holds it open, and the attempt changes nothing.
    // (Well within the handshake's own 20 s limit, which would end it anyway.)
    ASSERT_TRUE(waitUntil([&] { return oldAttemptDone; }, std::chrono::seconds(10)));
    // held.front() is undefined on an empty vector, hence the fatal check before it.
    ASSERT_FALSE(held.empty());
    // Seen from the server's side, which never closes the socket itself. An unconnected state
    // therefore means that the client hung up.
    EXPECT_TRUE(waitUntil([&] { return held.front()->state() == QAbstractSocket::UnconnectedState; }));
    // Checked again after the old attempt has ended, when a late result from it could have
    // overwritten the status.
    EXPECT_EQ(fixture.model->connectionStatus().at(id).state, ConnectionStatus::State::connected);
}

TEST(ProviderConnectionsService, TheKeychainKeepsTheCredentialTheFirstConnectionRenewed)
{
    ServiceFixture fixture;
    const QSslConfiguration previous = QSslConfiguration::defaultConfiguration();
    QSslConfiguration::setDefaultConfiguration(fixture.service.sslConfigurationTrustingTestCa());
    auto &connections = fixture.start();
    MCPProvider provider{QUuid::createUuid(), QStringLiteral("OAuth stand-in"),
        QUrl(fixture.service.httpsBase().toString() + QStringLiteral("/mcp-oauth")),
        MCPProvider::Authentication(MCPProvider::Authentication::Kind::oauth), false};
    auto list = fixture.model->providers();
    list.push_back(provider);
    fixture.model->setProviders(list);

    // A real sign-in whose token lives 30 s: less than the client's minute of margin, so the first connection
    // renews it before its first message.
    fixture.service.setScenario({{QStringLiteral("oauthTokenLifetime"), 30}});
    std::unique_ptr<QNetworkAccessManager> session(StandardMCPOAuthClient::makeSession());
    RedirectFollowingOpener opener;
    TestClock clock;
    TestSleeper sleeper(clock, TestSleeper::Mode::Manual);
    const StandardMCPOAuthClient signInClient(session.get(), opener, sleeper, clock);
    // Signing in directly with the OAuth client gives the test its own copy of the first
    // credential, to compare with what is stored in the end.
    const MCPStoredCredential signedIn = run(signInClient.authorize(provider));
    ASSERT_TRUE(signedIn.oauth);
    // Raised before the connection, so the renewed token lives an hour and is not due again at
    // once.
    fixture.service.setScenario({{QStringLiteral("oauthTokenLifetime"), 3600}});

    // `signedIn` lives in the lambda object and not in the coroutine frame. That object is kept in
    // `connections.oauthSignIn`, so it is still there when the body runs.
    connections.oauthSignIn = [signedIn](MCPProvider, std::optional<OAuthChallenge>, CancellationToken) -> QCoro::Task<MCPStoredCredential> {
        co_return signedIn;
    };
    run(connections.authorizeWithOAuth(provider.id));
    // Put back before the fatal check, which would otherwise leave the test authority trusted for
    // the tests that follow.
    QSslConfiguration::setDefaultConfiguration(previous);
    ASSERT_EQ(fixture.model->connectionStatus().at(provider.id).state, ConnectionStatus::State::connected);

    // The keychain holds what the client ended with, never the credential whose refresh token the server replaced.
    const auto client = fixture.model->clients().at(provider.id);
    ASSERT_TRUE(client && client->credential() && client->credential()->oauth);
    // Both tokens must have changed. This proves that a renewal took place, without which the
    // final comparison would hold trivially.
    EXPECT_NE(client->credential()->oauth->accessToken, signedIn.oauth->accessToken);
    EXPECT_NE(client->credential()->oauth->refreshToken, signedIn.oauth->refreshToken);
    // If the credential from the sign-in were stored instead, the next launch would present a
    // refresh token that the server has already replaced.
    EXPECT_EQ(fixture.model->storedCredential(provider.id), client->credential());
}
