// The workspace tool hub against scripted replies: the account scope, refusals before anything is sent, the two
// caches, shared reads against plain calls, the stale balance mark, error answers and late answers of another
// account.
#include "StoryboardProjectsTestSupport.h"

#include "Tessary/auth/KeychainStore.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/storyboard/projects/StoryChatRemoteError.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

using namespace std::chrono_literals;

// Drives the hub with handlers that answer by tool name, while the fake server records each call
// with its arguments, timeout and sharing flags. The fixture signs in one account with one key and
// keeps the scope of that moment; its helpers pass this scope on, so a later change of account or
// credential turns it into an old one. Cache ages are tested by moving the test clock, not by
// waiting. Arguments are written as JSON text, which must hold an object because the parsed result
// is dereferenced at once.
JSONValue::Object hubArguments(const char *json)
{
    return *JSONValue::parse(QByteArray(json)).asObject();
}

MCPStoredCredential keyCredential(const char *key)
{
    MCPStoredCredential credential;
    credential.secret = QString::fromLatin1(key);
    return credential;
}

// Two credentials made here differ in the access token alone, which is what a token refresh looks
// like; token endpoint and client id stay the same.
MCPStoredCredential oauthCredential(const char *accessToken)
{
    MCPOAuthCredential oauth;
    oauth.accessToken = QString::fromLatin1(accessToken);
    oauth.tokenType = QStringLiteral("Bearer");
    oauth.tokenEndpoint = QUrl(QStringLiteral("https://auth.example.com/token"));
    oauth.clientID = QStringLiteral("client-1");
    MCPStoredCredential credential;
    credential.oauth = oauth;
    return credential;
}

// The storyboard fixture with the hub attached, the workspace connected with the hub's tools, a signed-in
// account and a stored key.
struct HubFixture : StoryboardFixture {
    // The order matters: the scope is read last because it exists only once both an account and a
    // credential are stored, and the optional is dereferenced here.
    HubFixture()
        : hub(WorkspaceToolHub::attach(*model))
        , clock(std::dynamic_pointer_cast<TestClock>(environment.clock))
    {
        connectWorkspaceHub();
        signIn("acct-1");
        storeKey(keyCredential("key-1"));
        scope = *hub->accountScope();
    }

    // Saves under the workspace provider's keychain account, the entry the scope is computed from,
    // so a test changes the scope by storing another credential.
    void storeKey(const MCPStoredCredential &credential)
    {
        model->keychain().save(credential.keychainValue(), KeychainStore::providerAccount(workspaceProvider()));
    }

    // Replaces the workspace's tool list with the given tools and the ones the workspace requires.
    void offer(std::vector<MCPTool> tools)
    {
        // Without these three the provider would no longer qualify as the workspace, and a refusal
        // could have that cause instead of the one under test.
        for (const char *required : {"list_films", "read_scenes", "film_status"})
            tools.push_back(tool(required));
        features.connections->setServerInfo(workspaceProvider(), serverWithTools(std::move(tools)));
    }

    JSONValue::Object call(const char *name, const char *arguments = "{}")
    {
        return run(hub->callWorkspaceTool(QString::fromLatin1(name), hubArguments(arguments), scope));
    }

    // The failure message of a call (or "(no failure)").
    QString failure(const char *name, const char *arguments = "{}", std::optional<QString> withScope = std::nullopt)
    {
        // Both error types are turned into their text. A CancellationError is not caught, so a
        // test that expects one uses call with EXPECT_THROW.
        try {
            (void)run(hub->callWorkspaceTool(QString::fromLatin1(name), hubArguments(arguments), withScope.value_or(scope)));
        } catch (const MCPClientError &error) {
            return error.message();
        } catch (const StoryChatRemoteError &error) {
            return error.message();
        }
        return QStringLiteral("(no failure)");
    }

    // The handler keeps the pointer, not a copy of the text, so json must outlive the fixture's
    // calls; string literals do.
    void answer(const char *tool, const char *json) { server.handlers[QString::fromLatin1(tool)] = [json](const auto &) { return jsonResult(json); }; }

    WorkspaceToolHub *hub;
    // The same clock object the environment holds, so advancing it ages the hub's cache entries.
    std::shared_ptr<TestClock> clock;
    // The scope taken at construction. It is not updated when a test signs in to another account,
    // which is how calls with an old scope are made.
    QString scope;
};

// One message for three refusals made before sending: a name the hub does not know, a scope that
// is not the current one, and no current scope at all.
const QString kUnreadable = QStringLiteral("The server's answer could not be read.");

} // namespace

TEST(WorkspaceToolHubScope, IsStableAcrossATokenRefreshAndFollowsTheAccount)
{
    HubFixture fixture;
    const QString first = fixture.scope;
    // Scopes are compared as text and begin the cache keys, so their length and letter case have
    // to be fixed.
    EXPECT_EQ(first.size(), 64);
    EXPECT_EQ(first, first.toLower());

    // A key credential: another key is another scope; the same key again is the same.
    fixture.storeKey(keyCredential("key-2"));
    const QString second = *fixture.hub->accountScope();
    EXPECT_NE(second, first);
    fixture.storeKey(keyCredential("key-1"));
    EXPECT_EQ(*fixture.hub->accountScope(), first);

    // OAuth: a refreshed token keeps the scope.
    fixture.storeKey(oauthCredential("token-a"));
    // Only the access token changes between the two credentials. If it entered the scope, each
    // refresh would orphan the cached entries and refuse calls that still hold the earlier scope.
    const QString oauth = *fixture.hub->accountScope();
    fixture.storeKey(oauthCredential("token-b"));
    EXPECT_EQ(*fixture.hub->accountScope(), oauth);

    // Basic: the password never enters it.
    MCPStoredCredential basic;
    basic.username = QStringLiteral("person");
    basic.password = QStringLiteral("one");
    fixture.storeKey(basic);
    const QString withBasic = *fixture.hub->accountScope();
    // The user name stays "person" while the password goes from "one" to "two", so an equal scope
    // shows that the password plays no part.
    basic.password = QStringLiteral("two");
    fixture.storeKey(basic);
    EXPECT_EQ(*fixture.hub->accountScope(), withBasic);

    // Signing in to another account changes it; signing out (no account, or no credential) ends it.
    fixture.storeKey(keyCredential("key-1"));
    // The first key is back in place at this point, so the account is the one difference from the
    // first scope.
    fixture.signIn("acct-2");
    EXPECT_NE(*fixture.hub->accountScope(), first);
    fixture.signIn("acct-1");
    EXPECT_EQ(*fixture.hub->accountScope(), first);
    fixture.model->keychain().remove(KeychainStore::providerAccount(fixture.workspaceProvider()));
    EXPECT_EQ(fixture.hub->accountScope(), std::nullopt);
    // The credential is restored before the account is removed, so each of the two ways of signing
    // out is checked with the other half still present.
    fixture.storeKey(keyCredential("key-1"));
    fixture.model->library().setConnectedAccount(fixture.workspaceProvider(), std::nullopt);
    EXPECT_EQ(fixture.hub->accountScope(), std::nullopt);
    EXPECT_EQ(fixture.failure("list_agents"), kUnreadable);
    EXPECT_TRUE(fixture.server.calls.empty());
}

TEST(WorkspaceToolHub, RefusesBeforeSendingAnything)
{
    HubFixture fixture;
    // The server does offer echo, so its refusal must come from the hub's own list of names and
    // not from a missing tool.
    fixture.offer({tool("list_agents"), tool("echo"), tool("storychat_production_action")});
    EXPECT_EQ(fixture.failure("echo"), kUnreadable);
    // A scope of the right length but with other contents: the value is compared, not just the
    // form.
    EXPECT_EQ(fixture.failure("list_agents", "{}", QString(64, u'0')), kUnreadable);
    // A tool the hub knows but the server does not offer gets its own message, which tells the
    // person what to do.
    EXPECT_EQ(fixture.failure("read_agent"), QStringLiteral("read_agent is unavailable. Refresh the connection to the service."));
    EXPECT_EQ(fixture.failure("storychat_production_action", R"({"action": "create_storychat_project"})"),
        QStringLiteral("The server does not support assigning a director. The project has not started; refresh the "
                       "connection to the service."));
    EXPECT_TRUE(fixture.server.calls.empty());

    // Another action, or a server that can assign a director, goes through.
    fixture.answer("storychat_production_action", R"({"turn_id": "t-1"})");
    // The director check looks at the action: "rename" passes although set_film_agent is still
    // missing.
    EXPECT_EQ(fixture.failure("storychat_production_action", R"({"action": "rename"})"), QStringLiteral("(no failure)"));
    fixture.offer({tool("storychat_production_action"), tool("set_film_agent")});
    EXPECT_EQ(fixture.failure("storychat_production_action", R"({"action": "create_storychat_project"})"),
        QStringLiteral("(no failure)"));
    // The two calls are "rename" and the later create; the refused create from before left no
    // trace.
    EXPECT_EQ(fixture.sent("storychat_production_action"), 2);
}

TEST(WorkspaceToolHub, EnsuredThreadsFollowThePurposeRuleAndAreCachedPerScope)
{
    HubFixture fixture;
    // The hub reads the tool's input schema to decide whether a purpose may be sent, so this
    // schema has to declare the property.
    const JSONValue withPurpose = JSONValue::object({{"type", "object"},
        {"properties", JSONValue::object({{"storyboard_id", JSONValue::object({{"type", "string"}})},
                           {"purpose", JSONValue::object({{"type", "string"}})}})}});
    fixture.offer({tool("storychat_ensure_thread", withPurpose), tool("storychat_archive_thread")});
    fixture.answer("storychat_ensure_thread", R"({"thread_id": "th-1"})");

    EXPECT_EQ(JSONValue(fixture.call("storychat_ensure_thread", R"({"storyboard_id": "f1"})")),
        JSONValue::parse(R"({"thread_id": "th-1"})"));
    // A missing purpose is sent as "production", and the entry is stored under that purpose too.
    // That is why the loop below, which names it explicitly, hits the same entry.
    EXPECT_EQ(fixture.server.calls.back().arguments, hubArguments(R"({"storyboard_id": "f1", "purpose": "production"})"));
    EXPECT_TRUE(fixture.server.calls.back().shared);
    EXPECT_EQ(fixture.server.calls.back().timeout, std::optional<double>(20));
    EXPECT_TRUE(fixture.server.calls.back().retryOnLostConnection);
    // Every hit of the cache gets the whole answer, not only the first.
    for (int hit = 0; hit < 2; ++hit) {
        EXPECT_EQ(JSONValue(fixture.call("storychat_ensure_thread", R"({"storyboard_id": "f1", "purpose": "production"})")),
            JSONValue::parse(R"({"thread_id": "th-1"})"));
    }
    EXPECT_EQ(fixture.sent("storychat_ensure_thread"), 1);
    (void)fixture.call("storychat_ensure_thread", R"({"storyboard_id": "f1", "purpose": "conversation"})");
    // Purpose is part of the key: "conversation" for the same storyboard is a separate thread and
    // a separate entry.
    EXPECT_EQ(fixture.sent("storychat_ensure_thread"), 2);
    ASSERT_EQ(fixture.hub->ensuredThreads().size(), 2u);
    // With the scope in front of the key, an entry cannot be found by a call made for another
    // account.
    EXPECT_TRUE(fixture.hub->ensuredThreads().begin()->first.startsWith(fixture.scope + u'|'));

    // Young entries are used, old ones are asked for again.
    fixture.clock->advance(599s);
    (void)fixture.call("storychat_ensure_thread", R"({"storyboard_id": "f1"})");
    EXPECT_EQ(fixture.sent("storychat_ensure_thread"), 2);
    // The entry is now 601 seconds old and is fetched again, while at 599 it was still used. The
    // hit at 599 did not renew its age, or this call would have been answered from the cache.
    fixture.clock->advance(2s);
    (void)fixture.call("storychat_ensure_thread", R"({"storyboard_id": "f1"})");
    EXPECT_EQ(fixture.sent("storychat_ensure_thread"), 3);

    // No storyboard id, an empty one, or an answer without a thread id: never cached.
    (void)fixture.call("storychat_ensure_thread");
    (void)fixture.call("storychat_ensure_thread", R"({"storyboard_id": ""})");
    EXPECT_EQ(fixture.hub->ensuredThreads().size(), 2u);
    fixture.answer("storychat_ensure_thread", R"({"thread_id": ""})");
    (void)fixture.call("storychat_ensure_thread", R"({"storyboard_id": "f2"})");
    (void)fixture.call("storychat_ensure_thread", R"({"storyboard_id": "f2"})");
    // Three calls so far, two without a usable storyboard id, and two for "f2" whose empty thread
    // id kept the first answer out of the cache: 3 + 2 + 2 = 7.
    EXPECT_EQ(fixture.sent("storychat_ensure_thread"), 7);

    // An archive empties the cache even when it fails.
    fixture.server.handlers[QStringLiteral("storychat_archive_thread")] = [](const auto &) {
        return textResult(QStringLiteral("archive failed"), true);
    };
    EXPECT_EQ(fixture.failure("storychat_archive_thread", R"({"thread_id": "th-1"})"), QStringLiteral("archive failed"));
    EXPECT_TRUE(fixture.hub->ensuredThreads().empty());

    // A server without a purpose property: the caller's purpose is dropped and the key says "production".
    fixture.offer({tool("storychat_ensure_thread")});
    // A numeric thread id counts as an id as well, so this answer is cached.
    fixture.answer("storychat_ensure_thread", R"({"thread_id": 42})");
    (void)fixture.call("storychat_ensure_thread", R"({"storyboard_id": 1234567, "purpose": "conversation"})");
    EXPECT_EQ(fixture.server.calls.back().arguments, hubArguments(R"({"storyboard_id": 1234567})"));
    ASSERT_EQ(fixture.hub->ensuredThreads().size(), 1u);
    // The number is sent on as a number, but in the key it is written out in plain digits.
    EXPECT_EQ(fixture.hub->ensuredThreads().begin()->first, fixture.scope + QStringLiteral("|1234567|production"));
}

TEST(WorkspaceToolHub, ActionSchemasAreCachedUntilOldOrTheToolListChanges)
{
    HubFixture fixture;
    fixture.answer("storychat_action_schema", R"({"available": true, "input_schema": {"properties": {}}})");
    (void)fixture.call("storychat_action_schema", R"({"action": "prepare"})");
    for (int hit = 0; hit < 2; ++hit) {
        EXPECT_EQ(JSONValue(fixture.call("storychat_action_schema", R"({"action": "prepare"})")),
            JSONValue::parse(R"({"available": true, "input_schema": {"properties": {}}})"));
    }
    EXPECT_EQ(fixture.sent("storychat_action_schema"), 1);
    (void)fixture.call("storychat_action_schema", R"({"action": "other"})");
    EXPECT_EQ(fixture.sent("storychat_action_schema"), 2);

    // One second short of the 1800 at which an entry counts as old; two seconds more and the same
    // action is asked for again.
    fixture.clock->advance(1799s);
    // A second answer from the cache is still the whole answer.
    EXPECT_EQ(fixture.call("storychat_action_schema", R"({"action": "prepare"})").count(QStringLiteral("input_schema")), 1u);
    EXPECT_EQ(fixture.sent("storychat_action_schema"), 2);
    fixture.clock->advance(2s);
    (void)fixture.call("storychat_action_schema", R"({"action": "prepare"})");
    EXPECT_EQ(fixture.sent("storychat_action_schema"), 3);

    // The entry for "prepare" was fetched a moment ago, so the changed tool list is the one reason
    // for the fourth call.
    fixture.offer({tool("storychat_action_schema"), tool("set_film_agent")});
    (void)fixture.call("storychat_action_schema", R"({"action": "prepare"})");
    EXPECT_EQ(fixture.sent("storychat_action_schema"), 4);
    // Any answer object is kept, and the call is plain.
    EXPECT_FALSE(fixture.server.calls.back().shared);
    // "prepare" and "other" under the earlier tool list, plus "prepare" under the new one. The
    // older entries stay in place but are no longer matched.
    EXPECT_EQ(fixture.hub->actionSchemas().size(), 3u);
}

TEST(WorkspaceToolHub, SharedReadsAndTheStaleBalanceMark)
{
    HubFixture fixture;
    // Each tool succeeds with the same answer, so the cases differ only in what the hub derives
    // from name and arguments.
    for (const QString &name : WorkspaceToolHub::toolNames())
        fixture.server.handlers[name] = [](const auto &) { return jsonResult(R"({"ok": true})"); };
    const QDateTime fetched = fixture.model->now();
    // A shared read leaves the balance mark alone; a plain call marks it stale unless the
    // arguments make it a dry run. That takes a JSON false for confirm or a JSON true for
    // estimate_only: the text "false" and the number 1 do not count, so those calls are treated as
    // ones that may spend.
    struct Case {
        const char *name;
        const char *arguments;
        bool shared;
        bool marksStale;
    } cases[] = {
        {"list_agents", "{}", true, false},
        {"read_scenes", R"({"storyboard_id": "f1"})", true, false},
        {"film_status", R"({"storyboard_id": "f1"})", true, false},
        {"agent_run", R"({"action": "status"})", true, false},
        {"agent_run", R"({"action": "run"})", false, true},
        {"agent_run", R"({"action": "run", "confirm": false})", false, false},
        {"agent_run", R"({"action": "run", "confirm": "false"})", false, true},
        {"storychat_send_message", R"({"estimate_only": true})", false, false},
        {"storychat_send_message", R"({"estimate_only": 1})", false, true},
        {"storychat_turn_status", R"({"turn_id": "t"})", false, true},
        {"storychat_list_threads", "{}", false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(c.name), QLatin1String(c.arguments)).toStdString());
        // Set again for each case, because a case that marks the balance stale clears the time.
        fixture.projects->setStoryChatBalanceFetchedAt(fetched);
        (void)fixture.call(c.name, c.arguments);
        const StoryboardToolCall &sent = fixture.server.calls.back();
        EXPECT_EQ(sent.shared, c.shared);
        EXPECT_EQ(sent.retryOnLostConnection, c.shared);
        // Shared reads get a 20-second limit and may be repeated after a lost connection; a plain
        // call gets neither, since repeating it could carry out its action twice.
        EXPECT_EQ(sent.timeout, c.shared ? std::optional<double>(20) : std::nullopt);
        EXPECT_EQ(sent.arguments, hubArguments(c.arguments));
        EXPECT_EQ(fixture.projects->storyChatBalanceFetchedAt(), c.marksStale ? std::nullopt : std::optional(fetched));
    }
    // One recorded call per case: none was refused or answered from a cache, so the last recorded
    // call was the right one to inspect in each round.
    EXPECT_EQ(fixture.server.calls.size(), std::size(cases));
}

TEST(WorkspaceToolHub, ErrorAnswersAndAnswersOfAnotherAccount)
{
    HubFixture fixture;
    fixture.answer("storychat_send_message", R"({"error": "DUPLICATE", "detail": "seen", "turn_id": 77})");
    fixture.server.handlers[QStringLiteral("storychat_send_message")] = [](const auto &) {
        return textResult(QStringLiteral(R"({"error": "DUPLICATE", "turn_id": 77})"), true);
    };
    try {
        (void)fixture.call("storychat_send_message");
        ADD_FAILURE() << "no error";
    } catch (const StoryChatRemoteError &error) {
        EXPECT_EQ(error.code(), QStringLiteral("DUPLICATE"));
        // The service sent the turn id as the number 77; the error hands it on as text.
        EXPECT_EQ(error.turnID(), std::optional<QString>(QStringLiteral("77")));
    }
    fixture.server.handlers[QStringLiteral("storychat_send_message")] = [](const auto &) {
        return textResult(QStringLiteral("Thread is busy"), true);
    };
    // An error result that is not JSON becomes the message as it stands.
    EXPECT_EQ(fixture.failure("storychat_send_message"), QStringLiteral("Thread is busy"));
    // Valid JSON, but not an object. This message differs from the refusals before sending because
    // the call did reach the service.
    fixture.answer("list_agents", "[1, 2]");
    EXPECT_EQ(fixture.failure("list_agents"), QStringLiteral("The storyboard service's answer could not be read."));

    // The account changes while the answer is on its way: a cancellation, and nothing cached.
    fixture.server.handlers[QStringLiteral("storychat_action_schema")] = [&fixture](const auto &) {
        // Signing in inside the handler places the switch exactly between sending the call and
        // reading its answer.
        fixture.signIn("acct-2");
        return jsonResult(R"({"available": true})");
    };
    // A cancellation rather than an error message: the answer is of no use to the account that is
    // now signed in.
    EXPECT_THROW((void)fixture.call("storychat_action_schema", R"({"action": "prepare"})"), CancellationError);
    EXPECT_TRUE(fixture.hub->actionSchemas().empty());
    // The caller's old scope is refused before sending from now on.
    EXPECT_EQ(fixture.failure("storychat_action_schema", R"({"action": "prepare"})"), kUnreadable);
    // The refused second attempt did not reach the server, so the count stays at the one call from
    // before the switch.
    EXPECT_EQ(fixture.sent("storychat_action_schema"), 1);
}

TEST(WorkspaceToolHub, AChangedStateRefusalMakesTheClientForgetItsSharedReads)
{
    HubFixture fixture;
    const std::shared_ptr<MCPClient> client = fixture.model->clients().at(fixture.workspaceProvider());
    fixture.server.handlers[QStringLiteral("storychat_read_production")] = [](const auto &) {
        return textResult(QStringLiteral(R"({"error": "STATE_CHANGED", "detail": "The film changed."})"), true);
    };
    fixture.server.handlers[QStringLiteral("read_scenes")] = [](const auto &) {
        return textResult(QStringLiteral(R"({"error": "NOT_FOUND"})"), true);
    };
    // The client's shared reads belong to a write generation; a higher number means that earlier
    // ones are no longer reused.
    const qint64 generation = client->writeGeneration();
    // NOT_FOUND comes without a detail, so a general sentence stands in for it. The generation
    // stays as it was, because this refusal says nothing about changed data.
    EXPECT_EQ(fixture.failure("read_scenes", R"({"storyboard_id": "f1"})"), QStringLiteral("The service could not finish this"));
    EXPECT_EQ(client->writeGeneration(), generation);
    // A read started over after this refusal reaches the service instead of an answer from before the change.
    (void)fixture.failure("storychat_read_production", R"({"thread_id": "th-1", "resource": "project", "offset": 40})");
    EXPECT_EQ(client->writeGeneration(), generation + 1);
}

TEST(WorkspaceToolHub, WorkspaceToolsAndDirectorAvatars)
{
    HubFixture fixture;
    EXPECT_EQ(fixture.hub->workspaceTools().size(), size_t(WorkspaceToolHub::toolNames().size() + 1));
    // The workspace provider's endpoint is the base.
    const std::optional<QString> avatar = QStringLiteral("noir_1");
    const auto base = fixture.model->provider(fixture.workspaceProvider())->endpoint;
    // Just the endpoint's host goes into the address; the path is fixed and the avatar's name
    // becomes the file name.
    EXPECT_EQ(fixture.hub->directorAvatarURL(avatar),
        QUrl(QStringLiteral("https://") + base.host() + QStringLiteral("/images/agents/noir_1.png")));
    EXPECT_EQ(fixture.hub->directorAvatarURL(std::nullopt), std::nullopt);

    // The port and path are there to show that neither is carried over into the picture's address.
    const std::optional<QUrl> https(QUrl(QStringLiteral("https://boards.example.com:8443/mcp")));
    // A full address passes only as https with a host, and then needs no base. Anything else must
    // be a plain name, which is joined to the host of an https base. A slash, a blank, a dot, an
    // accented letter or an empty name gives no address, so a name cannot alter the path. The
    // scheme is compared without regard to case, as the "HTTPS" base shows.
    struct Case {
        const char *avatar;
        std::optional<QUrl> base;
        std::optional<QUrl> url;
    } cases[] = {
        {"https://cdn.example.com/a.png", std::nullopt, QUrl(QStringLiteral("https://cdn.example.com/a.png"))},
        {"http://cdn.example.com/a.png", https, std::nullopt},
        {"file:///etc/passwd", https, std::nullopt},
        {"https:///no-host.png", https, std::nullopt},
        {"noir", https, QUrl(QStringLiteral("https://boards.example.com/images/agents/noir.png"))},
        {"noir", QUrl(QStringLiteral("http://boards.example.com/mcp")), std::nullopt},
        {"noir", std::nullopt, std::nullopt},
        {"no/ir", https, std::nullopt},
        {"a b", https, std::nullopt},
        {"caf\u00e9", https, std::nullopt},
        {"no.ir", https, std::nullopt},
        {"noir", QUrl(QStringLiteral("HTTPS://boards.example.com/mcp")), QUrl(QStringLiteral("https://boards.example.com/images/agents/noir.png"))},
        {"", https, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.avatar);
        EXPECT_EQ(accountDirectorAvatarURL(QString::fromUtf8(c.avatar), c.base), c.url);
    }
    // One character over the limit for a name; 64 are still accepted.
    const QString longName(65, u'a');
    EXPECT_EQ(accountDirectorAvatarURL(longName, https), std::nullopt);
    EXPECT_TRUE(accountDirectorAvatarURL(QString(64, u'a'), https));
}

TEST(WorkspaceToolHub, ServerInformationEmptiesTheGenerationSourceMemo)
{
    HubFixture fixture;
    // Setting information, then clearing it twice. Each round uses a new provider id, so the memo
    // is emptied even when that provider had no information to lose.
    for (const bool present : {true, false, false}) {
        // Filled again in each round; otherwise the later rounds would find it empty from the
        // first one.
        fixture.model->generationSourcesMemo()[CreationKind::image] = {GenerationSourceOption{}};
        fixture.features.connections->setServerInfo(QUuid::createUuid(),
            present ? std::optional(serverWithTools({tool("a")})) : std::nullopt);
        EXPECT_TRUE(fixture.model->generationSourcesMemo().empty());
    }
}
