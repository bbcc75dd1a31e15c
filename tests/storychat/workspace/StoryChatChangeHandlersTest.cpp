// The film screen's handlers of outside changes: the automatic Retry every 30 seconds while the outage lasts (and at
// once when the window comes to the front), the open film request, the film reload and the account change.
#include "Tessary/platform/async/Completion.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/storychat/ideas/StoryChatIdeaState.h"
#include "Tessary/storychat/workspace/StoryChatChangeHandlers.h"
#include "tests/storychat/workspace/FilmScreenFixture.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;
using namespace std::chrono_literals;

namespace {

// The Retry's own steps, counted; the director check loses the connection again while `down` holds.
struct RetrySteps {
    explicit RetrySteps(StoryChatWorkspaceState &state)
    {
        state.steps().reconnectWorkspace = [this]() -> QCoro::Task<> {
            ++reconnects;
            co_return;
        };
        state.steps().loadAgent = [this, &state]() -> QCoro::Task<> {
            if (down)
                state.setOutage(true);
            co_return;
        };
        state.steps().restoreFilm = [this]() -> QCoro::Task<> {
            ++restores;
            co_return;
        };
    }

    int reconnects = 0;
    int restores = 0;
    bool down = true;
};

} // namespace

TEST(StoryChatChangeHandlers, WhileTheOutageLastsTheScreenRetriesEveryThirtySeconds)
{
    FilmScreenFixture fixture;
    StoryChatWorkspaceState &state = *fixture.state;
    StoryChatChangeHandlers::install(state);
    RetrySteps steps(state);
    fixture.lists->replaceStoryChatFilms({{FilmScreenFixture::film("t1")}, std::nullopt});
    state.start();
    const int waitsBefore = fixture.sleeper->pendingCount();
    // Without an outage nothing waits.
    FilmScreenFixture::settle();
    EXPECT_EQ(fixture.sleeper->pendingCount(), waitsBefore);

    state.setOutage(true);
    ASSERT_TRUE(waitUntil([&] { return fixture.sleeper->pendingCount() == waitsBefore + 1; }));
    EXPECT_EQ(fixture.sleeper->requested().back(), 30s);
    fixture.sleeper->advance(29s);
    FilmScreenFixture::settle();
    EXPECT_EQ(steps.reconnects, 0);
    // The service still does not answer: the banner stays and the next wait begins.
    fixture.sleeper->advance(1s);
    ASSERT_TRUE(waitUntil([&] { return steps.reconnects == 1 && !state.recovering(); }));
    EXPECT_TRUE(state.outage());
    ASSERT_TRUE(waitUntil([&] { return fixture.sleeper->pendingCount() == waitsBefore + 1; }));
    fixture.sleeper->advance(30s);
    ASSERT_TRUE(waitUntil([&] { return steps.reconnects == 2 && !state.recovering(); }));
    EXPECT_TRUE(state.outage());

    // It answers again: the next Retry ends the outage, and with it the waiting.
    steps.down = false;
    ASSERT_TRUE(waitUntil([&] { return fixture.sleeper->pendingCount() == waitsBefore + 1; }));
    fixture.sleeper->advance(30s);
    ASSERT_TRUE(waitUntil([&] { return !state.outage(); }));
    EXPECT_EQ(steps.reconnects, 3);
    EXPECT_EQ(steps.restores, 1);
    FilmScreenFixture::settle();
    EXPECT_EQ(fixture.sleeper->pendingCount(), waitsBefore);
    fixture.sleeper->advance(120s);
    FilmScreenFixture::settle();
    EXPECT_EQ(steps.reconnects, 3);
}

TEST(StoryChatChangeHandlers, ARetryFromTheBannerOrAnActiveWindowEndsTheWaitingLoop)
{
    FilmScreenFixture fixture;
    StoryChatWorkspaceState &state = *fixture.state;
    StoryChatChangeHandlers::install(state);
    RetrySteps steps(state);
    steps.down = false;
    fixture.lists->replaceStoryChatFilms({{FilmScreenFixture::film("t1")}, std::nullopt});
    state.start();
    const int waitsBefore = fixture.sleeper->pendingCount();

    // The banner's Retry succeeds while the loop sleeps: the loop is cancelled and makes no Retry of its own.
    state.setOutage(true);
    ASSERT_TRUE(waitUntil([&] { return fixture.sleeper->pendingCount() == waitsBefore + 1; }));
    run(state.retryAfterOutage());
    EXPECT_FALSE(state.outage());
    EXPECT_EQ(steps.reconnects, 1);
    FilmScreenFixture::settle();
    EXPECT_EQ(fixture.sleeper->pendingCount(), waitsBefore);
    fixture.sleeper->advance(30s);
    FilmScreenFixture::settle();
    EXPECT_EQ(steps.reconnects, 1);

    // A window that goes to the back does nothing; coming to the front during an outage retries at once.
    state.setWindowActive(true);
    state.setOutage(true);
    state.setWindowActive(false);
    FilmScreenFixture::settle();
    EXPECT_EQ(steps.reconnects, 1);
    state.setWindowActive(true);
    ASSERT_TRUE(waitUntil([&] { return !state.outage(); }));
    EXPECT_EQ(steps.reconnects, 2);
    // Without an outage, coming to the front does nothing.
    state.setWindowActive(false);
    state.setWindowActive(true);
    FilmScreenFixture::settle();
    EXPECT_EQ(steps.reconnects, 2);
}

TEST(StoryChatChangeHandlers, AnOpenFilmRequestOpensAListedFilmThatIsNotOpenAlready)
{
    FilmScreenFixture fixture;
    StoryChatWorkspaceState &state = *fixture.state;
    StoryChatChangeHandlers::install(state);
    QStringList opened;
    state.steps().openThread = [&](StoryChatConversation film) -> QCoro::Task<> {
        opened << film.id;
        co_return;
    };
    fixture.lists->replaceStoryChatFilms({{FilmScreenFixture::film("t1"), FilmScreenFixture::film("t2")}, 40});
    state.setSelected(FilmScreenFixture::film("t1"));

    fixture.requests->setCurrentFilmID(QStringLiteral("t1")); // already open
    fixture.requests->setCurrentFilmID(QStringLiteral("t7")); // not listed yet
    fixture.requests->setCurrentFilmID(std::nullopt);
    FilmScreenFixture::settle();
    EXPECT_TRUE(opened.isEmpty());
    fixture.requests->setCurrentFilmID(QStringLiteral("t2"));
    ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QStringList{"t2"});
}

TEST(StoryChatChangeHandlers, AFilmReloadReadsTheIdeaAgainUnlessItsSettingsAreUnsaved)
{
    FilmScreenFixture fixture;
    StoryChatWorkspaceState &state = *fixture.state;
    StoryChatChangeHandlers::install(state);
    fixture.requests->setCurrentFilmID(QStringLiteral("t1"));
    const auto calls = [&] { return fixture.server.calls.size(); };

    // Without a film nothing is read.
    const std::size_t before = calls();
    ASSERT_TRUE(fixture.requests->refreshOpenFilm(0));
    FilmScreenFixture::settle();
    EXPECT_EQ(calls(), before);

    // Unsaved film settings are not read over.
    state.setSelected(FilmScreenFixture::film("t1"));
    StoryChatIdeaSettings edited = state.idea()->settings();
    edited.aspect = QStringLiteral("1:1");
    state.idea()->setSettings(edited);
    ASSERT_TRUE(state.idea()->hasUnsavedChanges());
    ASSERT_TRUE(fixture.requests->refreshOpenFilm(0));
    FilmScreenFixture::settle();
    EXPECT_EQ(calls(), before);
    EXPECT_FALSE(state.idea()->threadID());

    state.idea()->reset();
    ASSERT_TRUE(fixture.requests->refreshOpenFilm(0));
    ASSERT_TRUE(waitUntil([&] { return state.idea()->threadID() == QStringLiteral("t1"); }));
    EXPECT_GT(calls(), before);
    // A forced read keeps what is shown: no loading state.
    EXPECT_FALSE(state.idea()->loading());
}

TEST(StoryChatChangeHandlers, AnAccountChangeClearsTheOpenFilmAndTheListBeforeTheAccountTaskRuns)
{
    FilmScreenFixture fixture;
    StoryChatWorkspaceState &state = *fixture.state;
    StoryChatChangeHandlers::install(state);
    fixture.lists->replaceStoryChatFilms({{FilmScreenFixture::film("t1")}, 40});
    state.setSelected(FilmScreenFixture::film("t1"));
    StoryChatMessage message;
    message.id = QStringLiteral("m1");
    state.setMessages({message});
    AccountDirector director;
    director.id = QStringLiteral("agent-1");
    state.setAgent(director);
    state.navigationState()->open(QStringLiteral("t1"), StoryChatStage::frames);
    const QUuid generation = state.navigationState()->generation();
    // What the account's task finds when it starts again.
    std::optional<bool> clearedWhenTaskRan;
    int handOvers = 0;
    state.steps().handOverBrief = [&](CancellationToken) -> QCoro::Task<> {
        if (++handOvers == 2)
            clearedWhenTaskRan = !state.selected() && fixture.lists->storyChatFilms().empty();
        co_return;
    };
    state.start();
    ASSERT_EQ(handOvers, 1);

    fixture.signIn("acct-2");
    ASSERT_TRUE(waitUntil([&] { return handOvers == 2; }));
    EXPECT_EQ(clearedWhenTaskRan, true);
    EXPECT_FALSE(state.selected());
    EXPECT_TRUE(state.messages().empty());
    EXPECT_FALSE(state.agent());
    EXPECT_TRUE(fixture.lists->storyChatFilms().empty());
    EXPECT_FALSE(fixture.lists->storyChatFilmsNextOffset());
    EXPECT_FALSE(state.navigationState()->threadID());
    EXPECT_NE(state.navigationState()->generation(), generation);
}
