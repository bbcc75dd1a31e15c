// The film screen's state and frame: the tasks keyed by the account, the open film, the message ids and the outage, the refusals of send, the stage kept per
// film, the Retry after an outage, and the frame's status line. Pictures of the frame with and without the outage
// banner go to TESSARY_UI_SCREENSHOTS.
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/storychat/ideas/StoryChatIdeaState.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"
#include "Tessary/storychat/workspace/StoryChatStatusPanel.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceView.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ApplicationUi.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

namespace {

// Builds the workspace state over a connected hub, with or without a signed-in account. Tests work
// through `state`; `owner` deletes it unless a test releases it to a view.
struct WorkspaceFixture : StoryboardFixture {
    explicit WorkspaceFixture(bool signedIn = true)
        : hub(WorkspaceToolHub::attach(*model))
        , lists(StoryChatLists::attach(*model))
    {
        installApplicationUi(false);
        connectWorkspaceHub({"storychat_read_thread"});
        if (signedIn) {
            signIn("acct-1");
            storeWorkspaceKey();
        }
        // The raw pointer stays usable after owner.release(), but only as long as the view that
        // took the state over is alive.
        state = new StoryChatWorkspaceState(*model, {});
        owner.reset(state);
    }

    // Makes a new object on each call, so two films with the same id are equal by their ids and
    // not by being one object.
    static StoryChatConversation film(const char *thread)
    {
        StoryChatConversation made;
        made.id = QString::fromUtf8(thread);
        made.project.id = QStringLiteral("sb-") + made.id;
        return made;
    }

    // The content repeats the id, which leaves the id as the one thing that tells two messages
    // apart.
    static StoryChatMessage message(const char *id)
    {
        StoryChatMessage made;
        made.id = QString::fromUtf8(id);
        made.content = made.id;
        return made;
    }

    WorkspaceToolHub *hub;
    StoryChatLists *lists;
    StoryChatWorkspaceState *state;
    std::unique_ptr<StoryChatWorkspaceState> owner;
};

} // namespace

TEST(StoryChatWorkspace, KeyedTasksRestartOnlyForANewValueAndACancelledFilmLoadIsDropped)
{
    WorkspaceFixture fixture;
    StoryChatWorkspaceState &state = *fixture.state;
    // One record for each start of the film's task. The test fills in the messages and completes
    // `release` to choose the moment at which that load answers.
    struct Load {
        QString thread;
        Completion<> release;
        std::vector<StoryChatMessage> messages;
    };
    std::vector<std::shared_ptr<Load>> loads;
    // The cancellation token is ignored on purpose of the scenario: a cancelled load still returns
    // its messages, so dropping them is left to the state. The record is shared because both the
    // waiting coroutine and the list hold it.
    state.steps().loadSelectedFilm = [&loads](StoryChatConversation film, CancellationToken)
        -> QCoro::Task<std::vector<StoryChatMessage>> {
        auto load = std::make_shared<Load>();
        load->thread = film.id;
        loads.push_back(load);
        co_await load->release.wait();
        // The messages are read after the wait, so the test can set them right up to the release.
        co_return load->messages;
    };
    std::vector<QStringList> decisionRefreshes;
    // This step and the two below only record that they were started and end at once, so each
    // entry stands for one start of the task.
    state.steps().refreshDecisions = [&decisionRefreshes](QStringList ids, CancellationToken) -> QCoro::Task<> {
        decisionRefreshes.push_back(ids);
        co_return;
    };
    std::vector<bool> outageTasks;
    state.steps().retryWhileOutage = [&outageTasks](bool outage, CancellationToken) -> QCoro::Task<> {
        outageTasks.push_back(outage);
        co_return;
    };
    int handOvers = 0;
    state.steps().handOverBrief = [&handOvers](CancellationToken) -> QCoro::Task<> {
        ++handOvers;
        co_return;
    };

    // Nothing runs before the screen shows.
    state.setSelected(WorkspaceFixture::film("th-a"));
    EXPECT_TRUE(loads.empty());
    state.start();
    // The second start() must change nothing: the brief is handed over once and each task has one
    // entry.
    state.start();
    EXPECT_EQ(handOvers, 1);
    // The first run comes with an empty list, before any message has been read.
    EXPECT_EQ(decisionRefreshes, std::vector<QStringList>{QStringList()});
    EXPECT_EQ(outageTasks, std::vector<bool>{false});
    ASSERT_EQ(loads.size(), 1u);
    // The load is still waiting for its release, so the task counts as running.
    EXPECT_TRUE(state.isFilmTaskRunning());
    // The same film again (another copy of it) starts nothing.
    state.setSelected(WorkspaceFixture::film("th-a"));
    EXPECT_EQ(loads.size(), 1u);

    // A different id starts a second load while the first one is still waiting.
    state.setSelected(WorkspaceFixture::film("th-b"));
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[1]->thread, u"th-b");
    // The first film's answer comes late: it is dropped.
    loads[0]->messages = {WorkspaceFixture::message("from-a")};
    loads[0]->release.complete();
    // Gives the late answer the chance to arrive; without this turn the check below could pass
    // merely because nothing had happened yet.
    QCoreApplication::processEvents();
    EXPECT_TRUE(state.messages().empty());
    loads[1]->messages = {WorkspaceFixture::message("from-b")};
    loads[1]->release.complete();
    ASSERT_TRUE(waitUntil([&] { return !state.messages().empty(); }));
    EXPECT_EQ(state.messages().front().id, u"from-b");
    EXPECT_FALSE(state.isFilmTaskRunning());
    // The decisions follow the message ids: new ids restart them, the same ids do not.
    EXPECT_EQ(decisionRefreshes.back(), QStringList{QStringLiteral("from-b")});
    const std::size_t refreshes = decisionRefreshes.size();
    // A new list with equal ids is set, so it is the ids that are compared and not the message
    // objects.
    state.setMessages({WorkspaceFixture::message("from-b")});
    EXPECT_EQ(decisionRefreshes.size(), refreshes);
    // The outage task follows the outage.
    state.setOutage(true);
    state.setOutage(true);
    state.setOutage(false);
    // The first false is from start(). Setting true twice adds one entry, and going back to false
    // adds the last.
    EXPECT_EQ(outageTasks, (std::vector<bool>{false, true, false}));
    // Once ended, the same film still does not restart; no film cancels, and then it starts afresh.
    state.setSelected(WorkspaceFixture::film("th-b"));
    EXPECT_EQ(loads.size(), 2u);
    // Clearing the selection also clears the value the task was started for, which is why the same
    // film counts as new afterwards.
    state.setSelected(std::nullopt);
    state.setSelected(WorkspaceFixture::film("th-b"));
    EXPECT_EQ(loads.size(), 3u);
    // Lets the third load finish, so no coroutine is left waiting when the test ends.
    loads[2]->release.complete();
}

TEST(StoryChatWorkspace, SendIsRefusedWithoutAnAccountAFilmOrWhileSendingIsNotAllowed)
{
    // The flags describe what is in place before the send, `sends` is the expected answer, and
    // `road` says whether the state has a sending step. It comes last with a default so that one
    // row alone needs to name it.
    struct Case {
        const char *name;
        bool signedIn;
        bool film;
        bool unsavedSettings;
        bool quoting;
        bool sends;
        bool road = true;
    };
    const Case cases[] = {
        {"no account", false, true, false, false, false},
        {"no film", true, false, false, false, false},
        {"film settings not saved", true, true, true, false, false},
        {"a message waits for its price", true, true, false, true, false},
        // Without the priced road the text must not leave the composer for nowhere.
        {"no road to send it", true, true, false, false, false, false},
        {"everything in place", true, true, false, false, true},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        // Each case gets its own fixture, so no text, picture or waiting message carries over from
        // the one before.
        WorkspaceFixture fixture(each.signedIn);
        StoryChatWorkspaceState &state = *fixture.state;
        struct Sent {
            QString thread;
            QString scope;
            QString text;
            std::optional<QStringList> images;
        };
        std::vector<Sent> sent;
        // Without the road the step stays unset, and send() has to notice that before it empties
        // the composer.
        if (each.road)
            state.steps().sendMessage = [&sent](StoryChatConversation film, QString scope, QString text,
                                        std::optional<QStringList> images) -> QCoro::Task<> {
            sent.push_back({film.id, scope, text, images});
            co_return;
        };
        if (each.film)
            state.setSelected(WorkspaceFixture::film("th-a"));
        // The changed aspect differs from what is stored, which makes the film settings unsaved.
        if (each.unsavedSettings) {
            StoryChatIdeaSettings edited = state.idea()->settings();
            edited.aspect = QStringLiteral("1:1");
            state.idea()->setSettings(edited);
        }
        if (each.quoting)
            state.setQuotingMessage(PendingChatMessage::make(QStringLiteral("Earlier")));
        // The spaces and the line break show two things: a refused text is kept exactly as typed,
        // and a sent one is trimmed.
        state.setMessageText(QStringLiteral("  Make it rain \n"));
        // An uploaded picture is known by its uploadedID. The second attachment has none and
        // stands for one still on its way.
        StoryChatAttachment uploaded;
        uploaded.uploadedID = QStringLiteral("img-1");
        StoryChatAttachment uploading;
        state.setAttachments({uploaded, uploading});
        // Taken after the setup, so calls made while signing in or selecting the film do not count
        // against send().
        const std::size_t callsBefore = fixture.server.calls.size();
        // Remembered so that a refused send can be shown to leave canSend() as it was, whichever
        // value it had.
        const bool couldSend = state.canSend();

        EXPECT_EQ(state.send(QStringLiteral("  Make it rain \n")), each.sends);
        QCoreApplication::processEvents();
        EXPECT_EQ(fixture.server.calls.size(), callsBefore);
        // A refusal must lose nothing: the text, both attachments and an earlier waiting message
        // are all still there.
        if (!each.sends) {
            EXPECT_TRUE(sent.empty());
            EXPECT_EQ(state.messageText(), u"  Make it rain \n");
            EXPECT_EQ(state.attachments().size(), 2u);
            // A waiting message is allowed only in the case that set one itself; otherwise the
            // refused send would have left a bubble behind.
            EXPECT_FALSE(state.quotingMessage().has_value() && !each.quoting);
            EXPECT_EQ(state.canSend(), couldSend);
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].thread, u"th-a");
        // The account scope travels with the text, so the step knows for which account it was
        // written.
        EXPECT_EQ(sent[0].scope, *state.accountScope());
        EXPECT_EQ(sent[0].text, u"Make it rain");
        // Only ids of finished uploads are passed on; the attachment without an id adds no empty
        // entry.
        EXPECT_EQ(sent[0].images, QStringList{QStringLiteral("img-1")});
        ASSERT_TRUE(state.quotingMessage());
        EXPECT_EQ(state.quotingMessage()->content, u"Make it rain");
        EXPECT_TRUE(state.messageText().isEmpty());
        // The uploaded picture went with it; the one still uploading stays.
        EXPECT_EQ(state.attachments(), std::vector<StoryChatAttachment>{uploading});
        // A second text while the first waits for its price is refused.
        EXPECT_FALSE(state.send(QStringLiteral("Again")));
        // The recording step never clears the waiting message, so the second send() meets it and
        // the count stays at 1.
        EXPECT_EQ(sent.size(), 1u);
    }
}

TEST(StoryChatWorkspace, TheStageIsKeptPerFilmUnderOneKey)
{
    WorkspaceFixture fixture;
    StoryChatWorkspaceState &state = *fixture.state;
    Defaults &defaults = *fixture.environment.defaults;
    EXPECT_EQ(StoryChatWorkspaceState::stageKey(QStringLiteral("th-a")), u"storychat.stage.th-a");
    const QString slashed = QStringLiteral("th/../b");
    const QString key = StoryChatWorkspaceState::stageKey(slashed);
    EXPECT_TRUE(key.startsWith(u"storychat.stage."));
    // "storychat.stage." has 16 characters, so mid(16) leaves the part made from the thread id,
    // and only that part is checked for a slash.
    EXPECT_FALSE(key.mid(16).contains(u'/'));

    // Without a film nothing is kept.
    state.saveStage(StoryChatStage::frames);
    // The navigation stays at the idea stage as well, so a save without a film has no effect that
    // can be seen.
    EXPECT_EQ(state.navigationState()->stage(), StoryChatStage::idea);

    state.setSelected(WorkspaceFixture::film("th/../b"));
    // No thread open: kept, but the visible stage stays.
    state.saveStage(StoryChatStage::video);
    // The stage is stored by its name as text.
    EXPECT_EQ(defaults.string(key), u"video");
    EXPECT_EQ(state.navigationState()->stage(), StoryChatStage::idea);
    // Once the same thread is open in the navigation, a save changes both the stored stage and the
    // visible one.
    state.navigationState()->open(slashed, StoryChatStage::idea);
    state.saveStage(StoryChatStage::frames);
    EXPECT_EQ(state.navigationState()->stage(), StoryChatStage::frames);
    EXPECT_EQ(state.storedStage(slashed), StoryChatStage::frames);

    state.setSelected(WorkspaceFixture::film("th-a"));
    state.saveStage(StoryChatStage::filmBoard);
    EXPECT_EQ(state.storedStage(QStringLiteral("th-a")), StoryChatStage::filmBoard);
    // Saving for "th-a" must not touch the stage of the other film, which proves that their keys
    // differ.
    EXPECT_EQ(state.storedStage(slashed), StoryChatStage::frames);
    // What is stored names no stage: the Idea stage.
    defaults.setValue(StoryChatWorkspaceState::stageKey(QStringLiteral("th-c")), QStringLiteral("Frames"));
    // "Frames" differs from a stage's name only by its capital letter, so the reading is exact
    // about case and falls back to the idea.
    EXPECT_EQ(state.storedStage(QStringLiteral("th-c")), StoryChatStage::idea);
    EXPECT_EQ(state.storedStage(QStringLiteral("th-none")), StoryChatStage::idea);
}

TEST(StoryChatWorkspace, RetryClearsTheOutageOnlyWhenNothingWasLostAgainAndNeverRunsTwice)
{
    WorkspaceFixture fixture;
    StoryChatWorkspaceState &state = *fixture.state;
    int reconnects = 0;
    int reloads = 0;
    int agentLoads = 0;
    int restores = 0;
    bool loseAgain = false;
    // Holds the first Retry inside its reconnect step for as long as the test needs. It stays
    // completed afterwards, so later Retries pass the wait at once.
    Completion<> reconnected;
    state.steps().reconnectWorkspace = [&]() -> QCoro::Task<> {
        ++reconnects;
        co_await reconnected.wait();
    };
    // Reports the outage from inside the step, the way a connection lost while the threads are
    // read again would show up in the state.
    state.steps().reloadThreads = [&]() -> QCoro::Task<> {
        ++reloads;
        if (loseAgain)
            state.setOutage(true);
        co_return;
    };
    state.steps().loadAgent = [&]() -> QCoro::Task<> {
        ++agentLoads;
        co_return;
    };
    state.steps().restoreFilm = [&]() -> QCoro::Task<> {
        ++restores;
        co_return;
    };
    // The view takes the state over from the fixture, and `state` refers to the same object from
    // here on. As the view is declared last, it is gone before the counters that the steps write
    // to.
    StoryChatWorkspaceView view(fixture.owner.release());
    view.resize(900, 600);
    view.show();

    state.setError(QStringLiteral("The list is unavailable."));
    state.setOutage(true);
    EXPECT_TRUE(view.outageBanner()->isVisible());
    // The error is still stored, but the banner stands in its place.
    EXPECT_FALSE(view.errorLine()->isVisible());

    // A lost connection during the Retry keeps the banner and the error; Retry can be pressed again.
    loseAgain = true;
    QTest::mouseClick(view.retryButton(), Qt::LeftButton);
    // The press runs the Retry up to the wait in the reconnect step, so these checks see it
    // halfway.
    EXPECT_TRUE(state.recovering());
    EXPECT_FALSE(view.retryButton()->isEnabled());
    EXPECT_TRUE(view.retrySpinner()->isVisible());
    // A second press (or an automatic Retry) while it runs does nothing.
    QCoro::connect(state.retryAfterOutage(), &view, [] {});
    // Still one reconnect: the second call returns without running any step while the first is
    // under way.
    EXPECT_EQ(reconnects, 1);
    reconnected.complete();
    ASSERT_TRUE(waitUntil([&] { return !state.recovering(); }));
    EXPECT_EQ(reconnects, 1);
    EXPECT_EQ(reloads, 1);
    // The steps run in order: reconnect, reload, director, film. The loss during the reload ends
    // the Retry there, so the last two were not reached.
    EXPECT_EQ(agentLoads, 0);
    EXPECT_EQ(restores, 0);
    EXPECT_TRUE(state.outage());
    // The earlier error is neither cleared nor replaced, because this Retry ended in nothing but
    // another lost connection.
    EXPECT_EQ(state.error(), QStringLiteral("The list is unavailable."));
    EXPECT_TRUE(view.outageBanner()->isVisible());
    EXPECT_TRUE(view.retryButton()->isEnabled());
    EXPECT_FALSE(view.retrySpinner()->isVisible());

    // The next one succeeds: the director is checked (none is loaded), the film restored, both flags cleared.
    loseAgain = false;
    QTest::mouseClick(view.retryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !state.recovering(); }));
    // The counts include the first Retry: reconnect and reload have now run twice, the other two
    // once.
    EXPECT_EQ(reconnects, 2);
    EXPECT_EQ(reloads, 2);
    EXPECT_EQ(agentLoads, 1);
    EXPECT_EQ(restores, 1);
    EXPECT_FALSE(state.outage());
    EXPECT_FALSE(state.error());
    EXPECT_FALSE(view.outageBanner()->isVisible());
    EXPECT_FALSE(view.errorLine()->isVisible());

    // With the director loaded and no director error, a Retry does not check it again.
    AccountDirector director;
    director.id = QStringLiteral("agent-1");
    director.name = QStringLiteral("Noir Director");
    // A loaded director lets the Retry pass over that step, while the film is restored each time.
    state.setAgent(director);
    state.setOutage(true);
    QCoro::connect(state.retryAfterOutage(), &view, [] {});
    ASSERT_TRUE(waitUntil([&] { return !state.recovering(); }));
    EXPECT_EQ(agentLoads, 1);
    EXPECT_EQ(restores, 2);
}

TEST(StoryChatWorkspace, AReadSentBeforeTheRetryThatLosesItsAnswerDuringItLeavesTheRetryToSucceed)
{
    WorkspaceFixture fixture;
    StoryChatWorkspaceState &state = *fixture.state;
    Completion<> reconnected;
    int agentLoads = 0;
    int restores = 0;
    // When set, the director step reports a lost connection for this round, which plays a read
    // whose answer is lost during the Retry.
    std::optional<quint64> loseInRound;
    // The wait keeps the Retry open, so a late report can be delivered while it is running.
    state.steps().reconnectWorkspace = [&]() -> QCoro::Task<> { co_await reconnected.wait(); };
    state.steps().loadAgent = [&]() -> QCoro::Task<> {
        ++agentLoads;
        if (loseInRound)
            state.reportLostConnection(*loseInRound);
        co_return;
    };
    state.steps().restoreFilm = [&]() -> QCoro::Task<> {
        ++restores;
        co_return;
    };
    state.setOutage(true);

    // A read sent during the outage (the director, a thread) is still on its way when Retry is pressed; its lost
    // answer arrives while the Retry reconnects. The Retry reads the director again itself and clears the outage.
    const quint64 sentBefore = state.retryRound();
    QCoro::connect(state.retryAfterOutage(), &state, [] {});
    // Asserted, since the late report below tests nothing unless it arrives in the middle of a
    // Retry.
    ASSERT_TRUE(state.recovering());
    // Starting the Retry raised the round, so this report carries an older number than the current
    // one and is ignored.
    state.reportLostConnection(sentBefore);
    EXPECT_FALSE(state.sawOutage());
    reconnected.complete();
    ASSERT_TRUE(waitUntil([&] { return !state.recovering(); }));
    EXPECT_FALSE(state.outage());
    EXPECT_EQ(agentLoads, 1);
    // The film is restored only if no loss was noted on the way, so this also shows that the late
    // report left no trace.
    EXPECT_EQ(restores, 1);
    // Its answer arriving even later does not bring the banner back either.
    state.reportLostConnection(sentBefore);
    EXPECT_FALSE(state.outage());

    // A read of this Retry's round that loses its answer is an outage again, and the next Retry ends with it.
    state.reportLostConnection(state.retryRound());
    EXPECT_TRUE(state.outage());
    // The next Retry will raise the round by one, so its number can be set before it starts. If
    // the round is 1 now, the director step reports a loss for round 2, which is then the current
    // one.
    loseInRound = state.retryRound() + 1;
    QCoro::connect(state.retryAfterOutage(), &state, [] {});
    ASSERT_TRUE(waitUntil([&] { return !state.recovering(); }));
    EXPECT_TRUE(state.outage());
    EXPECT_EQ(agentLoads, 2);
    // The loss came in the director step, so the Retry stopped before it could restore the film a
    // second time.
    EXPECT_EQ(restores, 1);
}

// Each failure leaves the outage standing and the Retry free to be pressed again. They differ in
// the error: an unreadable answer replaces the old text, while a lost connection or a cancellation
// keeps it.
TEST(StoryChatWorkspace, AStepThatThrowsEndsTheRetryAsALostConnectionDoes)
{
    struct Case {
        const char *name;
        // A function and not a stored exception, so a new one is made whenever the step throws.
        std::function<std::exception_ptr()> failure;
        std::optional<QString> error;
    };
    const std::vector<Case> cases{
        {"an answer that cannot be read", [] { return std::make_exception_ptr(MCPClientError::invalidResponse()); },
            MCPClientError::invalidResponse().message()},
        {"the connection lost again",
            [] { return std::make_exception_ptr(MCPClientError::connectionLost(QStringLiteral("reset"))); },
            QStringLiteral("The list is unavailable.")},
        {"cancelled", [] { return std::make_exception_ptr(CancellationError()); },
            QStringLiteral("The list is unavailable.")},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        WorkspaceFixture fixture;
        StoryChatWorkspaceState &state = *fixture.state;
        int reconnects = 0;
        int restores = 0;
        bool fail = true;
        state.steps().reconnectWorkspace = [&]() -> QCoro::Task<> {
            ++reconnects;
            // Thrown inside a coroutine, the exception is kept in its task and comes out where the
            // Retry awaits the step, not where the step is called.
            if (fail)
                std::rethrow_exception(each.failure());
            co_return;
        };
        state.steps().restoreFilm = [&]() -> QCoro::Task<> {
            ++restores;
            co_return;
        };
        state.setError(QStringLiteral("The list is unavailable."));
        state.setOutage(true);

        // The Retry itself has to end normally here: it handles the failure of its step instead of
        // passing it on to its caller.
        run(state.retryAfterOutage());
        // Without this reset the second Retry below would be taken for a press during a running
        // one and do nothing.
        EXPECT_FALSE(state.recovering());
        EXPECT_TRUE(state.outage());
        EXPECT_EQ(state.error(), each.error);
        // Nothing after the failed reconnect may run.
        EXPECT_EQ(restores, 0);

        // Retry is free again: the next press runs the step again and, when it succeeds, ends the outage.
        fail = false;
        run(state.retryAfterOutage());
        EXPECT_EQ(reconnects, 2);
        EXPECT_FALSE(state.recovering());
        EXPECT_FALSE(state.outage());
        // Success clears the error too, whether it was the old text or the one the failed Retry
        // had set.
        EXPECT_FALSE(state.error());
        EXPECT_EQ(restores, 1);
    }
}

TEST(StoryChatWorkspace, ARetryThatFailedForAnotherReasonSaysWhyUnderTheBanner)
{
    struct Case {
        const char *name;
        std::function<std::exception_ptr()> failure;
        // The text expected under the banner, or nothing where the line has to stay hidden. No
        // error is set beforehand, so a visible line can only come from the Retry.
        std::optional<QString> line;
    };
    const std::vector<Case> cases{
        {"an answer that cannot be read", [] { return std::make_exception_ptr(MCPClientError::invalidResponse()); },
            QStringLiteral("The server's answer could not be read.")},
        {"the connection lost again",
            [] { return std::make_exception_ptr(MCPClientError::connectionLost(QStringLiteral("reset"))); },
            std::nullopt},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        WorkspaceFixture fixture;
        StoryChatWorkspaceState &state = *fixture.state;
        state.steps().reconnectWorkspace = [&]() -> QCoro::Task<> {
            std::rethrow_exception(each.failure());
            // Never reached, but it makes the lambda a coroutine. Without it the exception would
            // be thrown straight from the call and not through the task.
            co_return;
        };
        StoryChatWorkspaceView view(fixture.owner.release());
        view.resize(900, 600);
        view.show();
        state.setOutage(true);
        QTest::mouseClick(view.retryButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !state.recovering(); }));
        // Lets the view take up the last changes before its parts are checked.
        QCoreApplication::processEvents();
        EXPECT_TRUE(view.outageBanner()->isVisible());
        EXPECT_TRUE(view.retryButton()->isEnabled());
        // An error that was there before the outage gives way to the banner, but one that the
        // Retry itself brought is shown together with it.
        EXPECT_EQ(view.errorLine()->isVisible(), each.line.has_value());
        if (each.line)
            EXPECT_EQ(view.errorLine()->text(), *each.line);
    }
}

TEST(StoryChatWorkspace, TheFrameShowsTheErrorLineOrTheBannerAndIsPictured)
{
    // The colour scheme belongs to the whole process. Its destructor sets dark again even when the
    // test is left early, so the tests that follow do not run in light.
    struct Restore {
        ~Restore() { Appearance::instance().setColorScheme(ColorScheme::dark); }
    } restore;
    // The scheme is set before the fixture and the view are made, so the whole frame is built in
    // it.
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        Appearance::instance().setColorScheme(scheme);
        WorkspaceFixture fixture;
        StoryChatWorkspaceState &state = *fixture.state;
        StoryChatWorkspaceView view(fixture.owner.release());
        view.resize(1200, 760);
        view.show();
        QCoreApplication::processEvents();
        EXPECT_FALSE(view.outageBanner()->isVisible());
        EXPECT_FALSE(view.errorLine()->isVisible());
        EXPECT_EQ(view.railSlot()->width(), StoryChatWorkspaceView::kRailWidth);
        // The stage pane takes the room between the status line and the request bar.
        EXPECT_GT(view.stageSlot()->height(), 600);
        // The name becomes part of the file name, so the pictures of the second scheme do not
        // replace those of the first.
        const char *name = scheme == ColorScheme::dark ? "dark" : "light";
        saveUiScreenshot(view, QStringLiteral("StoryChatWorkspaceFrame-%1").arg(QString::fromLatin1(name)));

        state.setError(QStringLiteral("The film could not be read."));
        QCoreApplication::processEvents();
        EXPECT_TRUE(view.errorLine()->isVisible());
        EXPECT_EQ(view.errorLine()->text(), u"The film could not be read.");
        // The outage banner takes the place of the error line.
        state.setOutage(true);
        QCoreApplication::processEvents();
        EXPECT_TRUE(view.outageBanner()->isVisible());
        EXPECT_FALSE(view.errorLine()->isVisible());
        EXPECT_TRUE(view.retryButton()->isEnabled());
        saveUiScreenshot(view, QStringLiteral("StoryChatWorkspaceOutage-%1").arg(QString::fromLatin1(name)));
        // Done after both pictures, so they show the rail at its full width.
        view.setRailCompact(true);
        EXPECT_EQ(view.railSlot()->width(), StoryChatWorkspaceView::kCompactRailWidth);
    }
}

// The panel is checked first while a film is being opened and then through both widths of the
// rail, in one view, so each change must also be undone properly.
TEST(StoryChatWorkspace, TheStatusPanelHoldsThePlaceOfAFilmBeingOpenedAndKeepsOnlyItsPortraitWhenCompact)
{
    WorkspaceFixture fixture;
    StoryChatWorkspaceState &state = *fixture.state;
    StoryChatWorkspaceView view(fixture.owner.release());
    view.resize(1200, 760);
    view.show();
    QCoreApplication::processEvents();
    StoryChatStatusPanel *panel = view.statusPanel();
    ASSERT_NE(panel, nullptr);
    // With no film chosen and none being opened, neither the placeholder nor the status line takes
    // up room.
    EXPECT_FALSE(panel->openingPlaceholder()->isVisible());
    EXPECT_FALSE(panel->statusLabel()->isVisible());

    // A film being opened: the status line keeps its room and the placeholder stands where the next step will.
    state.setOpeningThreadID(QStringLiteral("th-slow"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(panel->openingPlaceholder()->isVisible());
    // The fixed height reserves the room of the button, so the rail does not jump when the film
    // arrives.
    EXPECT_EQ(panel->openingPlaceholder()->height(), 28);
    EXPECT_TRUE(panel->statusLabel()->isVisible());
    // A single space gives the label the height of a line without showing words.
    EXPECT_EQ(panel->statusLabel()->text(), u" ");
    EXPECT_FALSE(panel->nextStepButton()->isVisible());
    state.setOpeningThreadID(std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_FALSE(panel->openingPlaceholder()->isVisible());

    // The compact rail keeps the portrait and drops the head's texts; the wide one brings them back.
    view.setRailCompact(true);
    // The panel is not told directly: the view passes the width of its rail on to it.
    EXPECT_TRUE(panel->isCompact());
    EXPECT_TRUE(panel->headButton()->isVisible());
    EXPECT_FALSE(panel->titleLabel()->isVisible());
    view.setRailCompact(false);
    EXPECT_FALSE(panel->isCompact());
    EXPECT_TRUE(panel->titleLabel()->isVisible());
}
