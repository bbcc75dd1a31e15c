// The film screen's reload of the film list: how a list reply becomes the model's films and next offset (hostile
// values included), the newest of overlapping reloads being the only one that changes anything, the quiet reconnects
// after a lost connection and the outage after the fourth lost call, and the error line for other failures.
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/storychat/workspace/StoryChatFilmList.h"
#include "tests/storychat/workspace/FilmScreenFixture.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;
using namespace std::chrono_literals;

namespace {

// List calls that wait until the test answers each one.
struct HeldCalls {
    // Shared between the list below and the suspended call, so either may let go first.
    struct Call {
        StoryboardToolCall call;
        Completion<MCPCallResult> reply;
    };

    explicit HeldCalls(FilmScreenFixture &fixture)
    {
        // Takes the place of the fixture's tool call and captures this object, which must
        // therefore stay where it is and outlive the calls that wait on it.
        fixture.projects->callTool = [this](std::shared_ptr<MCPClient>, StoryboardToolCall call,
                                         CancellationToken) -> QCoro::Task<MCPCallResult> {
            auto held = std::make_shared<Call>();
            held->call = std::move(call);
            // Recorded before the first suspension, so a test can count a call as soon as the
            // reload that made it has been started.
            calls.push_back(held);
            co_return co_await held->reply.wait();
        };
    }

    // In order of arrival, and entries stay after they are answered. In a test that starts four
    // reloads, the second pair is therefore at 2 and 3.
    std::vector<std::shared_ptr<Call>> calls;
};

// Without an offset the key is left out altogether and not sent as null; the table below covers
// null on its own.
MCPCallResult listReply(std::initializer_list<const char *> threads, std::optional<int> nextOffset = std::nullopt)
{
    JSONValue::Array films;
    for (const char *thread : threads)
        films.push_back(FilmScreenFixture::filmJSON(thread));
    JSONValue::Object reply{{QStringLiteral("threads"), JSONValue(films)}};
    if (nextOffset)
        reply.insert_or_assign(QStringLiteral("next_offset"), JSONValue(*nextOffset));
    return textResult(QString::fromUtf8(JSONValue(reply).serialized()));
}

} // namespace

TEST(StoryChatFilmList, AListReplyBecomesTheFilmsAndTheNextOffsetWhateverItHolds)
{
    struct Case {
        const char *name;
        const char *reply;
        QStringList films;
        std::optional<qint64> nextOffset;
    };
    // In the first row two of eight entries survive, since a film needs both a storyboard id and a
    // thread id that is not empty. Fractions are cut, not rounded: 40.9 gives 40. Text is read
    // strictly, so "40" counts but " 40" does not. The value 1e300 has to be refused before it is
    // converted, because casting a double outside the range of a 64-bit integer is undefined in
    // C++. Bad threads do not spoil a good offset, as the row with threads as text shows.
    const Case cases[] = {
        {"films in order, entries that are no film left out, the offset as text",
            R"({"threads": [{"thread_id": "t1", "storyboard_id": "sb1"}, {"storyboard_id": "sb2"}, 7, "t3",
                {"thread_id": "", "storyboard_id": "sb4"}, {"thread_id": "t5"}, null,
                {"thread_id": "t6", "storyboard_id": "sb6"}], "next_offset": "40"})",
            {"t1", "t6"}, 40},
        {"a director's training conversation is no film",
            R"({"threads": [{"thread_id": "t1", "storyboard_id": "sb1", "kind": "agent_training"},
                {"thread_id": "t2", "storyboard_id": "sb2", "kind": "film"}]})",
            {"t2"}, std::nullopt},
        {"a fraction is dropped", R"({"threads": [], "next_offset": 40.9})", {}, 40},
        {"a text with a fraction", R"({"threads": [], "next_offset": "80.5"})", {}, 80},
        {"a flag is no offset", R"({"threads": [], "next_offset": true})", {}, std::nullopt},
        {"an object is no offset", R"({"threads": [], "next_offset": {"at": 40}})", {}, std::nullopt},
        {"a text that is no number", R"({"threads": [], "next_offset": "forty"})", {}, std::nullopt},
        {"a text with blanks around", R"({"threads": [], "next_offset": " 40"})", {}, std::nullopt},
        {"beyond a 64-bit whole number", R"({"threads": [], "next_offset": 1e300})", {}, std::nullopt},
        {"an offset of null", R"({"threads": [], "next_offset": null})", {}, std::nullopt},
        {"threads that are no array", R"({"threads": {"thread_id": "t1", "storyboard_id": "sb1"}})", {}, std::nullopt},
        {"threads as text", R"({"threads": "t1,t2", "next_offset": 40})", {}, 40},
        {"nothing at all", R"({})", {}, std::nullopt},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        const JSONValue reply = JSONValue::parse(QByteArray(each.reply));
        // Stops the test before the dereference below if a row is not a JSON object.
        ASSERT_TRUE(reply.asObject());
        const StoryChatFilmPage page = StoryChatFilmPage::fromReply(*reply.asObject());
        QStringList ids;
        for (const StoryChatConversation &film : page.films)
            ids << film.id;
        // Comparing the lists of ids checks the order as well as what was left out.
        EXPECT_EQ(ids, each.films);
        EXPECT_EQ(page.nextOffset, each.nextOffset);
    }

    // Through a reload: the first page asked for, the model's list and offset replaced; an empty reply empties both.
    FilmScreenFixture fixture;
    // Installing also sets the state's reloadThreads step: the first reload below goes through
    // that step, the second through the list itself.
    StoryChatFilmList *list = StoryChatFilmList::install(*fixture.state);
    // Used up from the front, one reply for each call. There must be as many entries as reloads,
    // since the handler takes front() without looking whether anything is left.
    std::vector<MCPCallResult> replies{listReply({"t1", "t2"}, 40), jsonResult(R"({"threads": []})")};
    fixture.server.handlers[QStringLiteral("storychat_list_threads")] = [&](const StoryboardToolCall &) {
        MCPCallResult reply = replies.front();
        replies.erase(replies.begin());
        return reply;
    };
    run(fixture.state->steps().reloadThreads());
    ASSERT_EQ(fixture.sent("storychat_list_threads"), 1);
    // Compares the full arguments: 40 films from the beginning.
    EXPECT_EQ(fixture.server.calls.back().arguments,
        (JSONValue::Object{{QStringLiteral("limit"), 40}, {QStringLiteral("offset"), 0}}));
    EXPECT_EQ(fixture.filmIDs(), (QStringList{"t1", "t2"}));
    EXPECT_EQ(fixture.lists->storyChatFilmsNextOffset(), 40);
    EXPECT_FALSE(list->listLoading());
    run(list->reloadThreads());
    EXPECT_TRUE(fixture.filmIDs().isEmpty());
    // The second reply carries no offset, so the 40 from the first must be cleared, or the model
    // would offer a next page that does not exist.
    EXPECT_FALSE(fixture.lists->storyChatFilmsNextOffset());
}

// Both calls of a pair are under way at once and are answered in a chosen order, first with lists
// and then with failures. A reload may touch the list, the offset, the error line and the flags
// only while its request id is still the current one.
TEST(StoryChatFilmList, TheNewestReloadAloneChangesTheListAndItsFlags)
{
    FilmScreenFixture fixture;
    StoryChatWorkspaceState &state = *fixture.state;
    StoryChatFilmList *list = StoryChatFilmList::install(state);
    HeldCalls held(fixture);
    // An earlier list and offset stand in the model, so that their replacement can be told from a
    // list that was empty to begin with.
    fixture.lists->replaceStoryChatFilms({{FilmScreenFixture::film("t0")}, 40});
    state.setError(QStringLiteral("An earlier failure."));

    bool firstDone = false;
    bool secondDone = false;
    QCoro::connect(list->reloadThreads(), &state, [&] { firstDone = true; });
    // A reload starts by clearing the error line.
    EXPECT_FALSE(state.error());
    // Nothing is awaited between the start and this line, so clearing the error and setting the
    // flag happen before the list call is waited for.
    EXPECT_TRUE(list->listLoading());
    const QUuid firstID = list->listRequestID();
    QCoro::connect(list->reloadThreads(), &state, [&] { secondDone = true; });
    // Each reload takes a new id; this is how the first one finds out on its return that it is no
    // longer the newest.
    EXPECT_NE(list->listRequestID(), firstID);
    ASSERT_EQ(held.calls.size(), 2u);

    // The second answers first: its films are shown and the loading ends.
    held.calls[1]->reply.complete(listReply({"t2"}, 80));
    ASSERT_TRUE(waitUntil([&] { return secondDone; }));
    EXPECT_EQ(fixture.filmIDs(), QStringList{"t2"});
    // The flag follows the newest reload alone, so it goes off although the first call is still
    // unanswered.
    EXPECT_FALSE(list->listLoading());
    // The first one's late answer changes nothing.
    held.calls[0]->reply.complete(listReply({"t1"}));
    ASSERT_TRUE(waitUntil([&] { return firstDone; }));
    EXPECT_EQ(fixture.filmIDs(), QStringList{"t2"});
    // The late answer had no offset, so applying even that part of it would have wiped the 80.
    EXPECT_EQ(fixture.lists->storyChatFilmsNextOffset(), 80);
    EXPECT_FALSE(list->listLoading());

    // A stale reload's failure changes nothing either: neither the error line nor the outage.
    firstDone = secondDone = false;
    QCoro::connect(list->reloadThreads(), &state, [&] { firstDone = true; });
    QCoro::connect(list->reloadThreads(), &state, [&] { secondDone = true; });
    ASSERT_EQ(held.calls.size(), 4u);
    held.calls[2]->reply.complete(textResult(QStringLiteral("The thread store is resting."), true));
    ASSERT_TRUE(waitUntil([&] { return firstDone; }));
    EXPECT_FALSE(state.error());
    // The stale failure must not end the loading either, for the newest reload is still waiting.
    EXPECT_TRUE(list->listLoading());
    held.calls[3]->reply.complete(textResult(QStringLiteral("The thread store is down."), true));
    ASSERT_TRUE(waitUntil([&] { return secondDone; }));
    // The newest one's failure goes to the error line, without a retry; the list stays.
    EXPECT_EQ(state.error(), QStringLiteral("The thread store is down."));
    // A reply flagged as an error came over a working connection, so no fifth call is made; only
    // lost connections are tried again.
    EXPECT_EQ(held.calls.size(), 4u);
    EXPECT_EQ(fixture.filmIDs(), QStringList{"t2"});
    EXPECT_FALSE(list->listLoading());
    EXPECT_FALSE(state.outage());
}

TEST(StoryChatFilmList, ALostConnectionIsRetriedThreeTimesWithGrowingWaitsAndThenIsAnOutage)
{
    FilmScreenFixture fixture;
    StoryChatWorkspaceState &state = *fixture.state;
    StoryChatFilmList *list = StoryChatFilmList::install(state);
    int reconnects = 0;
    // Stands in for the real reconnect and only counts, so every retry finds its connection
    // attempt finished at once.
    state.steps().reconnectWorkspace = [&]() -> QCoro::Task<> {
        ++reconnects;
        co_return;
    };
    int lostCalls = 0;
    // How many calls in all are to be lost. The handler compares it with lostCalls on each call,
    // so with 2 the first two calls throw and the third returns t9.
    int losing = 0;
    fixture.server.handlers[QStringLiteral("storychat_list_threads")] = [&](const StoryboardToolCall &) {
        if (lostCalls < losing) {
            ++lostCalls;
            throw MCPClientError::connectionLost(QStringLiteral("refused"));
        }
        return listReply({"t9"});
    };
    fixture.lists->replaceStoryChatFilms({{FilmScreenFixture::film("t0")}, 40});
    const auto calls = [&] { return fixture.sent("storychat_list_threads"); };

    // Every call is lost: calls at 0, 2, 7 and 17 seconds, a reconnect before each call but the first.
    losing = 4;
    bool done = false;
    QCoro::connect(list->reloadThreads(), &state, [&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return list->listReconnecting(); }));
    EXPECT_EQ(calls(), 1);
    EXPECT_TRUE(list->listLoading());
    // Each wait is counted from the failure before it: 2, then 2 + 5 = 7, then 7 + 10 = 17 seconds
    // on the test clock.
    const struct {
        std::chrono::milliseconds wait;
        int calls;
    } schedule[] = {{2s, 2}, {5s, 3}, {10s, 4}};
    for (const auto &step : schedule) {
        SCOPED_TRACE(step.calls);
        // Exactly one wait may be open, or moving the clock would wake something else too.
        ASSERT_EQ(fixture.sleeper->pendingCount(), 1);
        // Stops one millisecond short and lets pending work run, so a call made too early would be
        // seen. In the first step there is still one call at 1999 ms, and the second comes at 2000
        // ms.
        fixture.sleeper->advance(step.wait - 1ms);
        FilmScreenFixture::settle();
        EXPECT_EQ(calls(), step.calls - 1);
        fixture.sleeper->advance(1ms);
        ASSERT_TRUE(waitUntil([&] { return calls() == step.calls; }));
        EXPECT_EQ(reconnects, step.calls - 1);
    }
    ASSERT_TRUE(waitUntil([&] { return done; }));
    // Three waits for four calls: after the last loss there is no further wait.
    EXPECT_EQ(fixture.sleeper->requested(), (std::vector<std::chrono::milliseconds>{2s, 5s, 10s}));
    EXPECT_TRUE(state.outage());
    EXPECT_TRUE(state.sawOutage());
    EXPECT_FALSE(state.error());
    EXPECT_FALSE(list->listLoading());
    EXPECT_FALSE(list->listReconnecting());
    // An outage leaves the films already shown in place.
    EXPECT_EQ(fixture.filmIDs(), QStringList{"t0"});
    EXPECT_EQ(fixture.sleeper->pendingCount(), 0);

    // The connection comes back on the second reconnect: the list is replaced, no outage is seen.
    FilmScreenFixture again;
    StoryChatFilmList *second = StoryChatFilmList::install(*again.state);
    lostCalls = 0;
    losing = 2;
    // The copied handler still refers to this test's lostCalls and losing, which is why both are
    // set anew above.
    again.server.handlers = fixture.server.handlers;
    done = false;
    QCoro::connect(second->reloadThreads(), again.state.get(), [&] { done = true; });
    for (const auto wait : {2s, 5s}) {
        // The clock may move only once the wait has begun; advanced earlier, it would leave the
        // reload sleeping.
        ASSERT_TRUE(waitUntil([&] { return again.sleeper->pendingCount() == 1; }));
        EXPECT_TRUE(second->listReconnecting());
        again.sleeper->advance(wait);
    }
    ASSERT_TRUE(waitUntil([&] { return done; }));
    // Two lost calls and the one that succeeded.
    EXPECT_EQ(again.sent("storychat_list_threads"), 3);
    EXPECT_EQ(again.filmIDs(), QStringList{"t9"});
    EXPECT_FALSE(second->listReconnecting());
    EXPECT_FALSE(again.state->outage());
    EXPECT_FALSE(again.state->sawOutage());
}

// The first reload is overtaken while it sleeps, not while its call is open, so the check for
// being the newest is needed after the wait too.
TEST(StoryChatFilmList, AReloadWaitingToReconnectStopsWhenANewerOneStarts)
{
    FilmScreenFixture fixture;
    StoryChatWorkspaceState &state = *fixture.state;
    StoryChatFilmList *list = StoryChatFilmList::install(state);
    int reconnects = 0;
    state.steps().reconnectWorkspace = [&]() -> QCoro::Task<> {
        ++reconnects;
        co_return;
    };
    HeldCalls held(fixture);
    bool firstDone = false;
    bool secondDone = false;
    QCoro::connect(list->reloadThreads(), &state, [&] { firstDone = true; });
    ASSERT_EQ(held.calls.size(), 1u);
    // The waiting reload receives this as a thrown exception, just as if the call itself had lost
    // its connection.
    held.calls[0]->reply.fail(std::make_exception_ptr(MCPClientError::connectionLost(QStringLiteral("reset"))));
    ASSERT_TRUE(waitUntil([&] { return list->listReconnecting(); }));

    QCoro::connect(list->reloadThreads(), &state, [&] { secondDone = true; });
    // The newer reload calls at once and does not sit out the older one's wait.
    ASSERT_EQ(held.calls.size(), 2u);
    // The newer one is answered while the first still waits: the answer clears the reconnecting mark.
    held.calls[1]->reply.complete(listReply({"t2"}));
    ASSERT_TRUE(waitUntil([&] { return secondDone; }));
    EXPECT_FALSE(list->listReconnecting());
    // Both marks are already off while the older reload still sleeps, since they describe the
    // newest one.
    EXPECT_FALSE(list->listLoading());
    // The first one's wait ends: it neither reconnects nor calls again.
    fixture.sleeper->advance(2s);
    // The overtaken reload must still run to its end and not stay suspended.
    ASSERT_TRUE(waitUntil([&] { return firstDone; }));
    // The check comes before the reconnect, so a reload that no longer matters does not disturb
    // the connection.
    EXPECT_EQ(reconnects, 0);
    EXPECT_EQ(held.calls.size(), 2u);
    EXPECT_EQ(fixture.filmIDs(), QStringList{"t2"});
    EXPECT_FALSE(state.outage());
    EXPECT_FALSE(list->listLoading());
}
