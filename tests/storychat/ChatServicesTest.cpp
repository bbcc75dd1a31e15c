// The general chat's service side against a scripted workspace: the analytics sender's install token, the quit's
// chat deletion and its bounded wait for a revocation on the test clock, a failed deletion sent again at the next
// launch until the chat is gone or the service refused it too often or for a week, film hand-off marks, the home
// chat models cached per account, and what the chat tool gateway sends for each tool and which caches it forgets.
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"

#include "Tessary/auth/KeychainStore.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/storychat/ChatServices.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

using namespace std::chrono_literals;

// Replaces the real service with handlers kept in a map and real time with a clock the tests move
// by hand, so time limits of seconds or weeks pass at once. It starts signed in as acct-1 with the
// workspace connected.
struct ChatServicesFixture : StoryboardFixture {
    explicit ChatServicesFixture(std::vector<MCPTool> extra = {})
        : hub(WorkspaceToolHub::attach(*model))
        , services(ChatServices::attach(*model))
        , clock(std::dynamic_pointer_cast<TestClock>(environment.clock))
    {
        offer(std::move(extra));
        signIn("acct-1");
        storeWorkspaceKey();
        // Gives each chat tool a plain success, so a test scripts just the tool it is about.
        // app_event is no chat tool and gets its answer separately below.
        for (const QString &name : ChatServices::chatToolNames())
            reply(name.toLatin1().constData(), R"({"ok":true})");
        reply("app_event", R"({"ok":true})");
    }

    // Adds a fixed base of tools to those given and sets them as the workspace's tool list.
    // Calling it again on a connected workspace acts as a reconnection, which one test uses to set
    // off the sending of kept deletions. A tool can have a handler without being listed here, as
    // app_event does by default.
    void offer(std::vector<MCPTool> tools)
    {
        for (const char *name : {"list_films", "read_scenes", "film_status", "chat_list", "chat_delete"})
            tools.push_back(tool(name));
        connect(workspaceProvider(), {});
        features.connections->setServerInfo(workspaceProvider(), serverWithTools(std::move(tools)));
    }

    void reply(const char *tool, const char *json, bool isError = false)
    {
        // Replaces any earlier answer for this tool. The text is copied into the handler, because
        // it runs long after the pointer passed in may have gone. With isError set, the text goes
        // out as the tool's error answer and need not be JSON.
        server.handlers[QString::fromLatin1(tool)] = [json = QString::fromUtf8(json), isError](const auto &) {
            return textResult(json, isError);
        };
    }

    // Searches from the back, so it gives the latest call. The tool must have been called at least
    // once, since the iterator is dereferenced unchecked, and the reference points into the
    // server's list, so read it before making further calls.
    const StoryboardToolCall &last(const char *tool) const
    {
        return *std::find_if(server.calls.rbegin(), server.calls.rend(),
            [&](const StoryboardToolCall &call) { return call.name == QLatin1String(tool); });
    }

    WorkspaceToolHub *hub;
    ChatServices *services;
    // The environment's own clock under its concrete type, not a second one: advancing it moves
    // time for the services as well.
    std::shared_ptr<TestClock> clock;
};

JSONValue schemaWithProperties(const char *json)
{
    return JSONValue::parse(QByteArray(json));
}

JSONValue::Object chatObject(const char *json)
{
    return *JSONValue::parse(QByteArray(json)).asObject();
}

} // namespace

TEST(AnalyticsSender, TheInstallTokenGoesOnlyWhereTheSchemaDeclaresIt)
{
    const JSONValue::Object batch = chatObject(R"({"app":"linux","events":[],"install_token":"tok"})");
    const JSONValue declared = schemaWithProperties(R"({"type":"object","properties":{"install_token":{"type":"string"}}})");
    const JSONValue other = schemaWithProperties(R"({"type":"object","properties":{"events":{}}})");
    const JSONValue empty = schemaWithProperties(R"({})");
    EXPECT_EQ(analyticsBatchForSchema(batch, &declared), batch);
    // Three ways of not declaring the token: a schema with other properties, one without
    // properties and no schema. Each loses exactly that key, from three keys to two. The cast
    // gives the null the same type as the two addresses, which the braced list needs.
    for (const JSONValue *schema : {&other, &empty, static_cast<const JSONValue *>(nullptr)}) {
        const JSONValue::Object sent = analyticsBatchForSchema(batch, schema);
        EXPECT_EQ(sent.count(QStringLiteral("install_token")), 0u);
        EXPECT_EQ(sent.size(), batch.size() - 1);
    }

    ChatServicesFixture fixture({tool("app_event", declared)});
    run(fixture.services->sendAppEvent(batch));
    EXPECT_EQ(JSONValue(fixture.last("app_event").arguments), JSONValue(batch));
    EXPECT_EQ(fixture.last("app_event").timeout, std::optional<double>(30));
    // An unshared call is not merged with an identical one in flight, so two equal batches would
    // both be sent.
    EXPECT_FALSE(fixture.last("app_event").shared);

    // This server has a handler for app_event but does not list the tool, so no schema is known.
    // The batch is still sent, just without the token.
    ChatServicesFixture unlisted;
    run(unlisted.services->sendAppEvent(batch));
    EXPECT_EQ(unlisted.last("app_event").arguments.count(QStringLiteral("install_token")), 0u);
    // An error answer has to reach the caller as an exception, so an unsent batch is not taken for
    // a delivered one.
    unlisted.reply("app_event", "Unknown tool: app_event", true);
    EXPECT_THROW(run(unlisted.services->sendAppEvent(batch)), MCPClientError);
}

TEST(ChatQuit, TheDeletionIsSentOnceAndARevocationIsWaitedForWithinItsBound)
{
    enum class Revocation { none, finished, running };
    struct Case {
        const char *name;
        bool deletion;
        std::chrono::milliseconds deletionTakes;
        Revocation revocation;
        // The time the whole quit is expected to take on the test clock, deletion and wait
        // together.
        std::chrono::milliseconds quitAfter;
    };
    // The deletion and the revocation share 3 s. A deletion of 1000 ms leaves the revocation 2000
    // ms, which ends at 3000 ms. One that used up the 3000 ms still leaves it 200 ms, hence 3200
    // ms. With nothing running, the quit ends as soon as the deletion does.
    const Case cases[] = {
        {"deletion only", true, 500ms, Revocation::none, 500ms},
        {"a revocation that already ended", false, 0ms, Revocation::finished, 0ms},
        {"a revocation that does not end", false, 0ms, Revocation::running, 3000ms},
        {"deletion within the time, revocation runs", true, 1000ms, Revocation::running, 3000ms},
        {"deletion took the 3 s, revocation runs", true, 3000ms, Revocation::running, 3200ms},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ChatServicesFixture fixture;
        const auto takes = c.deletionTakes;
        fixture.server.handlers[QStringLiteral("chat_delete")] = [&fixture, takes](const auto &) {
            // The handler moves the clock itself, which is how the deletion takes its time without
            // the test having to wait.
            fixture.clock->advance(takes);
            return textResult(QStringLiteral(R"({"deleted":true})"));
        };
        if (c.deletion)
            fixture.model->setPendingChatDeleteID(QStringLiteral("chat-7"));
        Completion<> revocation;
        if (c.revocation != Revocation::none) {
            auto revoking = [](Completion<> done) -> QCoro::Task<> { co_await done.wait(); };
            // Handed over as a shared task, so the quit can stop waiting for it without ending it.
            fixture.services->setPendingRevoke(SharedTask<>(revoking(revocation)));
        }
        if (c.revocation == Revocation::finished) {
            revocation.complete();
            // Lets the waiting coroutine run to its end before the quit starts, so the quit meets
            // a finished revocation and not one about to finish.
            QCoreApplication::processEvents();
        }
        const auto start = fixture.clock->elapsed();
        // Goes through the model, which is the road an actual quit takes, so this also shows that
        // the chat services take part in the model's pending work.
        run(fixture.model->finishPendingWork());
        // An exact comparison is possible because this clock moves when it is told to and not with
        // real time.
        EXPECT_EQ(fixture.clock->elapsed() - start, c.quitAfter);
        EXPECT_EQ(fixture.sent("chat_delete"), c.deletion ? 1 : 0);
        if (c.deletion) {
            EXPECT_EQ(fixture.last("chat_delete").timeout, std::optional<double>(3));
            EXPECT_EQ(JSONValue(fixture.last("chat_delete").arguments), JSONValue::parse(R"({"chat_id":"chat-7"})"));
        }
        EXPECT_FALSE(fixture.model->pendingChatDeleteID());
        // In each row with a deletion the service confirmed it, even in the one that used the full
        // 3 s, so nothing may be kept for a later launch.
        EXPECT_TRUE(fixture.services->keptDeletions().isEmpty());
        // The revocation itself was never cancelled; it ends on its own.
        revocation.complete();
        QCoreApplication::processEvents();
    }
}

TEST(ChatQuit, AFailedDeletionIsSentAgainAtTheNextLaunchUntilConfirmed)
{
    // Both outlive the first fixture: the key and the stored data are what one launch leaves to
    // the next.
    QString keptKey;
    std::shared_ptr<Defaults> defaults;
    {
        ChatServicesFixture first;
        first.reply("chat_delete", "busy", true);
        first.model->setPendingChatDeleteID(QStringLiteral("chat-9"));
        run(first.services->finishPendingWorkBeforeQuit());
        EXPECT_EQ(first.sent("chat_delete"), 1);
        EXPECT_EQ(first.services->keptDeletions(), QStringList{QStringLiteral("chat-9")});
        // The key belongs to the signed-in account, so one account's deletions are not sent under
        // another. It has to be read while the fixture still exists.
        keptKey = ChatServices::keptDeletionsKey(*first.hub->accountScope());
        defaults = first.environment.defaults;
    }
    // The next launch shares the same defaults; the deletion goes once the workspace connects.
    ChatServicesFixture next;
    // The second fixture has defaults of its own, so the kept entry is carried over by hand, the
    // way a launch would find it stored.
    next.environment.defaults->setValue(keptKey, defaults->data(keptKey));
    next.reply("chat_delete", "still busy", true);
    run(next.services->resendKeptDeletions());
    EXPECT_EQ(next.sent("chat_delete"), 1);
    // This is the second refusal, the first being at the quit. A third would give the deletion up,
    // so the next answer has to be a success for the test to reach its end.
    EXPECT_EQ(next.services->keptDeletions(), QStringList{QStringLiteral("chat-9")});
    next.reply("chat_delete", R"({"deleted":true})");
    // A reconnection of the workspace (its tools read again) sends it again by itself.
    next.offer({tool("chat_send")});
    // Nothing in the test calls the resend this time; the new tool list sets it off, so the result
    // has to be waited for.
    ASSERT_TRUE(waitUntil([&] { return next.services->keptDeletions().isEmpty(); }));
    EXPECT_EQ(next.sent("chat_delete"), 2);
    // The entry is removed altogether once the last deletion is confirmed, and no empty list stays
    // behind.
    EXPECT_FALSE(next.environment.defaults->contains(keptKey));
}

TEST(ChatQuit, AFailedDeletionIsReadAsGoneRefusedOrUnreached)
{
    using F = ChatDeletionFailure;
    struct Case {
        const char *name;
        std::exception_ptr error;
        ChatDeletionFailure failure;
    };
    // Wraps the error without throwing it. Taking the argument by value keeps its concrete type,
    // which the classification needs to tell a cancellation from a client error.
    const auto error = [](auto thrown) { return std::make_exception_ptr(thrown); };
    // Gone ends the matter, refused counts towards giving up, unreached is tried again without
    // being counted. A code in the answer outweighs its text, so FORBIDDEN stays a refusal
    // although the detail says not found. A missing tool says nothing about the chat. HTTP 401,
    // 429 and 503 may pass with time and count as unreached, even when the 503 says the chat was
    // not found.
    const Case cases[] = {
        {"a not-found code", error(MCPClientError::transport(0, R"({"error":"NOT_FOUND","detail":"No chat"})")), F::gone},
        {"a chat-not-found code", error(MCPClientError::transport(0, R"({"code":"chat_not_found"})")), F::gone},
        {"a not-found text", error(MCPClientError::transport(0, QStringLiteral("Chat not found."))), F::gone},
        {"an already deleted text", error(MCPClientError::transport(0, QStringLiteral("Chat was already deleted"))), F::gone},
        {"a not-found JSON-RPC error", error(MCPClientError::rpc({-32602, QStringLiteral("Chat not found"), std::nullopt})), F::gone},
        {"another error answer", error(MCPClientError::transport(0, QStringLiteral("busy"))), F::refused},
        {"another code with a not-found text", error(MCPClientError::transport(0, R"({"error":"FORBIDDEN","detail":"Chat not found"})")), F::refused},
        {"a missing tool", error(MCPClientError::transport(0, QStringLiteral("Tool not found: chat_delete"))), F::refused},
        {"a missing method", error(MCPClientError::rpc({-32601, QStringLiteral("Method not found"), std::nullopt})), F::refused},
        {"another JSON-RPC error", error(MCPClientError::rpc({-32000, QStringLiteral("Locked"), std::nullopt})), F::refused},
        {"HTTP 403", error(MCPClientError::transport(403, QStringLiteral("forbidden"))), F::refused},
        {"HTTP 429", error(MCPClientError::transport(429, QStringLiteral("slow down"))), F::unreached},
        {"HTTP 503", error(MCPClientError::transport(503, QStringLiteral("Chat not found"))), F::unreached},
        {"HTTP 401", error(MCPClientError::transport(401, QString())), F::unreached},
        {"a lost connection", error(MCPClientError::connectionLost(QStringLiteral("reset"))), F::unreached},
        {"no workspace", error(MCPClientError::invalidResponse()), F::unreached},
        {"a cancellation", error(CancellationError()), F::unreached},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(classifyChatDeletionFailure(c.error), c.failure);
    }
}

TEST(ChatQuit, AKeptDeletionEndsWhenTheChatIsGoneAndIsGivenUpAfterRefusalsOrAWeek)
{
    enum class Answer { deleted, notFound, refused, lost };
    struct Case {
        const char *name;
        std::vector<Answer> answers; // at the quit, then at each later launch
        std::chrono::seconds between;
        std::vector<int> keptAfterEach; // kept deletions after each attempt
    };
    // Three refusals end a deletion, and so does a refusal a week after it was kept, which is why
    // the fourth row stops at the second. Age alone is not enough: five lost attempts spread over
    // four weeks still keep it, since the service never had a say.
    const Case cases[] = {
        {"not found at the quit", {Answer::notFound}, 0s, {0}},
        {"not found at the next launch", {Answer::lost, Answer::notFound}, 60s, {1, 0}},
        {"refused three times", {Answer::refused, Answer::refused, Answer::refused}, 60s, {1, 1, 0}},
        {"refused, then a week later", {Answer::refused, Answer::refused}, std::chrono::hours(24 * 7), {1, 0}},
        {"never reached", {Answer::lost, Answer::lost, Answer::lost, Answer::lost, Answer::lost}, std::chrono::hours(24 * 7), {1, 1, 1, 1, 1}},
        {"refused, then deleted", {Answer::refused, Answer::refused, Answer::deleted}, 60s, {1, 1, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ChatServicesFixture fixture;
        // One handler serves the whole row and reads the answer through this pointer, so it has to
        // be set before each attempt.
        const Answer *current = nullptr;
        fixture.server.handlers[QStringLiteral("chat_delete")] = [&current](const auto &) {
            switch (*current) {
            case Answer::deleted: return textResult(QStringLiteral(R"({"deleted":true})"));
            case Answer::notFound: return textResult(QStringLiteral(R"({"error":"NOT_FOUND","detail":"Chat not found"})"), true);
            case Answer::refused: return textResult(QStringLiteral("Chat is locked"), true);
            // Leaves the switch to reach the throw below it, which stands for an answer that never
            // came.
            case Answer::lost: break;
            }
            throw MCPClientError::connectionLost(QStringLiteral("reset"));
        };
        for (size_t attempt = 0; attempt < c.answers.size(); ++attempt) {
            SCOPED_TRACE(attempt);
            current = &c.answers[attempt];
            // The first attempt is the quit's, and it decides whether anything is kept at all. The
            // later ones stand for launches, with the clock moved forward before each.
            if (attempt == 0) {
                fixture.model->setPendingChatDeleteID(QStringLiteral("chat-5"));
                run(fixture.services->finishPendingWorkBeforeQuit());
            } else {
                fixture.clock->advance(c.between);
                run(fixture.services->resendKeptDeletions());
            }
            // Each attempt makes one call, so a lost deletion is not repeated on the spot but left
            // to the next launch.
            EXPECT_EQ(fixture.sent("chat_delete"), int(attempt) + 1);
            EXPECT_EQ(fixture.services->keptDeletions().size(), c.keptAfterEach[attempt]);
        }
        // Once given up or done, the next launch sends nothing.
        run(fixture.services->resendKeptDeletions());
        // Rows that end with nothing kept stay at their number of attempts. The row that was never
        // reached still keeps its deletion and sends once more, so five attempts become six.
        EXPECT_EQ(fixture.sent("chat_delete"), int(c.answers.size()) + (c.keptAfterEach.back() > 0 ? 1 : 0));
    }
}

TEST(ChatQuit, KeptDeletionsOfAnOlderVersionAreReadAndDatedAtTheirNextAttempt)
{
    // The plain strings are the older form, the object is the current one. The empty id, the
    // number and the object without a chat_id are skipped without spoiling the rest, and the
    // repeated chat-1 is taken once.
    const std::vector<KeptChatDeletion> read = keptChatDeletionsFromData(
        R"(["chat-1", {"chat_id": "chat-2", "kept_at": "2026-01-01T10:00:00Z", "refusals": 2}, "", 7, {"refusals": 1}, "chat-1"])");
    // An entry in the older form has no date and no refusals. The missing date stays missing on
    // reading, since it is not known when the deletion was kept.
    const std::vector<KeptChatDeletion> expected{{QStringLiteral("chat-1"), std::nullopt, 0},
        {QStringLiteral("chat-2"), QDateTime(QDate(2026, 1, 1), QTime(10, 0), Qt::UTC), 2}};
    EXPECT_EQ(read, expected);
    // Writing and reading back gives the same entries, the one without a date included, so storing
    // them does not invent one.
    EXPECT_EQ(keptChatDeletionsFromData(keptChatDeletionsData(expected)), expected);
    EXPECT_TRUE(keptChatDeletionsFromData("not json").empty());

    ChatServicesFixture fixture;
    const QString key = ChatServices::keptDeletionsKey(*fixture.hub->accountScope());
    fixture.environment.defaults->setValue(key, QByteArray(R"(["chat-1"])"));
    fixture.reply("chat_delete", "Chat is locked", true);
    run(fixture.services->resendKeptDeletions());
    const std::vector<KeptChatDeletion> dated = keptChatDeletionsFromData(fixture.environment.defaults->data(key));
    ASSERT_EQ(dated.size(), 1u);
    // The week has to start somewhere, so an undated entry takes the time of this attempt. Without
    // a date it could never grow old enough to be given up on that ground.
    EXPECT_EQ(dated[0].keptAt, fixture.clock->currentDateTime());
    EXPECT_EQ(dated[0].refusals, 1);
}

TEST(ChatFilmLink, AFailedLinkIsMarkedAndASuccessClearsOnlyItsMark)
{
    ChatServicesFixture fixture;
    fixture.reply("chat_make_film", "Not enough credits.", true);
    EXPECT_FALSE(run(fixture.services->linkChatFilm(QStringLiteral("c1"), QStringLiteral("m1"), QStringLiteral("sb-1"),
        QStringLiteral("agent"))));
    EXPECT_FALSE(run(fixture.services->linkChatFilm(QStringLiteral("c1"), QStringLiteral("m2"), QStringLiteral("sb-2"),
        QStringLiteral("storyboard"))));
    // The marks are kept per message, so the second failure adds to the first and does not replace
    // it.
    ASSERT_EQ(fixture.services->handoffMarkFailures().size(), 2u);
    const HandoffMarkFailure &mark = fixture.services->handoffMarkFailures().at(QStringLiteral("m1"));
    EXPECT_EQ(mark.storyboardID, QStringLiteral("sb-1"));
    EXPECT_EQ(mark.mode, QStringLiteral("agent"));
    EXPECT_FALSE(mark.reason.isEmpty());
    EXPECT_EQ(JSONValue(fixture.last("chat_make_film").arguments),
        JSONValue::parse(R"({"chat_id":"c1","message_id":"m2","storyboard_id":"sb-2","mode":"storyboard"})"));

    fixture.reply("chat_make_film", R"({"ok":true})");
    EXPECT_TRUE(run(fixture.services->linkChatFilm(QStringLiteral("c1"), QStringLiteral("m1"), QStringLiteral("sb-1"),
        QStringLiteral("agent"))));
    EXPECT_EQ(fixture.services->handoffMarkFailures().count(QStringLiteral("m1")), 0u);
    // The success for m1 must leave the mark of m2 alone, because that film is still not linked.
    EXPECT_EQ(fixture.services->handoffMarkFailures().count(QStringLiteral("m2")), 1u);
}

TEST(HomeChatModels, CachedTenMinutesPerAccountAndEmptiedByAWritingChatTool)
{
    ChatServicesFixture fixture;
    fixture.reply("chat_models", R"({"models":[{"id":"m"}]})");
    EXPECT_TRUE(fixture.services->supportsChatList());
    (void)run(fixture.services->loadHomeChatModels());
    // 599 s is still inside the ten minutes and the load costs no call. The 2 s added below make
    // 601 s, just past the limit, and the next load asks again.
    fixture.clock->advance(599s);
    (void)run(fixture.services->loadHomeChatModels());
    EXPECT_EQ(fixture.sent("chat_models"), 1);
    fixture.clock->advance(2s);
    (void)run(fixture.services->loadHomeChatModels());
    EXPECT_EQ(fixture.sent("chat_models"), 2);

    // Sending a message empties the cache; a read does not.
    (void)run(fixture.services->callChatTool(QStringLiteral("chat_list"), {}, 60));
    (void)run(fixture.services->loadHomeChatModels());
    EXPECT_EQ(fixture.sent("chat_models"), 2);
    (void)run(fixture.services->callChatTool(QStringLiteral("chat_send"), {}, 60));
    (void)run(fixture.services->loadHomeChatModels());
    EXPECT_EQ(fixture.sent("chat_models"), 3);

    // Another account reads again.
    fixture.signIn("acct-2");
    (void)run(fixture.services->loadHomeChatModels());
    EXPECT_EQ(fixture.sent("chat_models"), 4);
    // A name outside the gateway's list is refused even though the workspace is connected.
    EXPECT_THROW((void)run(fixture.services->callChatTool(QStringLiteral("chat_unknown"), {}, 60)), MCPClientError);
}

TEST(ChatToolHub, EachToolGoesUnsharedWithItsArgumentsTimeoutAndRetryAndOnlyWritesForgetTheCaches)
{
    const QStringList reads{QStringLiteral("chat_models"), QStringLiteral("chat_list"), QStringLiteral("chat_read")};
    // A paid call's operation id and confirmation pass as given, so a repeat is charged once.
    const JSONValue::Object arguments = chatObject(R"({"chat_id":"c1","confirm":true,"expected_cost":12.5,"op_id":"op-7"})");
    // A fresh fixture for each tool, because a write empties the caches and would otherwise spoil
    // the starting point of the next tool.
    for (const QString &name : ChatServices::chatToolNames()) {
        SCOPED_TRACE(name.toStdString());
        ChatServicesFixture fixture;
        auto *projects = StoryboardProjects::of(*fixture.model);
        const QDateTime fetched = fixture.clock->currentDateTime();
        projects->setStoryChatBalanceFetchedAt(fetched);
        (void)run(fixture.services->loadHomeChatModels());
        (void)run(fixture.services->callChatTool(name, arguments, ChatToolTimeouts::confirmed));
        const StoryboardToolCall &call = fixture.last(name.toLatin1().constData());
        EXPECT_EQ(JSONValue(call.arguments), JSONValue(arguments));
        EXPECT_EQ(call.timeout, std::optional<double>(ChatToolTimeouts::confirmed));
        // Just the three reads may be sent again after a lost connection. For the others the first
        // attempt may have taken effect.
        EXPECT_EQ(call.retryOnLostConnection, reads.contains(name));
        EXPECT_FALSE(call.shared);
        // The balance time survives a read and is forgotten after a write, since a write may have
        // cost credits.
        EXPECT_EQ(projects->storyChatBalanceFetchedAt().has_value(), reads.contains(name));
        // Counted here and not assumed to be 1, because when the tool is chat_models itself the
        // direct call has already added one. The next load then adds nothing after a read and one
        // call after a write.
        const int modelReads = fixture.sent("chat_models");
        (void)run(fixture.services->loadHomeChatModels());
        EXPECT_EQ(fixture.sent("chat_models"), modelReads + (reads.contains(name) ? 0 : 1));
    }

    // Two identical reads at the same moment are two calls.
    ChatServicesFixture fixture;
    // Both are started before either is awaited, so they are in flight together; merged into one,
    // they would show a single call.
    auto first = fixture.services->callChatTool(QStringLiteral("chat_list"), {}, ChatToolTimeouts::standard);
    auto second = fixture.services->callChatTool(QStringLiteral("chat_list"), {}, ChatToolTimeouts::standard);
    (void)run(std::move(first));
    (void)run(std::move(second));
    EXPECT_EQ(fixture.sent("chat_list"), 2);
}
