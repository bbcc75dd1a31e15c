// Opening a film's thread on the film screen: the thread reply as it is read, the kept thread shown before the
// fresh one, overlapping openings where only the newest counts, the stage brought back, the 10-second stall with
// its Try again and Back to Create, a second film asked for while one is open, the selected film's messages under
// the director check, an account switch during a read, and the restore after an outage. The opening view is
// pictured to TESSARY_UI_SCREENSHOTS.
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/storychat/StoryChatSession.h"
#include "Tessary/storychat/ideas/StoryChatIdeaState.h"
#include "Tessary/storychat/workspace/StoryChatChangeHandlers.h"
#include "Tessary/storychat/workspace/StoryChatMessageText.h"
#include "Tessary/storychat/workspace/StoryChatOpeningView.h"
#include "Tessary/storychat/workspace/StoryChatThreadOpening.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceView.h"
#include "Tessary/ui/ApplicationUi.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/storychat/workspace/WorkspaceStepsFixture.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

namespace {

using namespace std::chrono_literals;

// Lets every resumption that is due run.
void settle()
{
    // One pass may not be enough, because a resumed coroutine can post further events. The fixed
    // number of turns also suits checks that something did not happen, where there is no condition
    // to wait for.
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
}

// The film screen with the thread opening installed as the film place installs it (before the director check);
// storychat_read_thread answers each thread with messages named after it ("<thread>-1", ...).
struct OpeningFixture : WorkspaceStepsFixture {
    explicit OpeningFixture(bool manualTime = false, StoryChatWorkspaceInputs inputs = {})
        : WorkspaceStepsFixture(true, manualTime)
    {
        installApplicationUi(false);
        setFilms({{QStringLiteral("th-a"), QStringLiteral("sb-a")}, {QStringLiteral("th-b"), QStringLiteral("sb-b")},
            {QStringLiteral("th-c"), QStringLiteral("sb-c")}});
        // The scripted reply is looked up on each call, so a test can change what a thread answers
        // between two reads. In the default reply a single arg() call fills every %1, giving th-a
        // the messages th-a-1 and th-a-2 and the cursor th-a-0.
        server.handlers[QStringLiteral("storychat_read_thread")] = [this](const StoryboardToolCall &call) {
            const QString thread = JSONValue(call.arguments)["thread_id"].plainText().value_or(QString());
            if (const auto scripted = threadReplies.find(thread); scripted != threadReplies.end())
                return textResult(scripted->second);
            return textResult(QStringLiteral(R"({"messages": [{"id": "%1-1", "role": "assistant", "content": "Hello"},
                {"id": "%1-2", "role": "user", "content": "Rain"}], "before_id": "%1-0", "context_tokens": 1200})")
                                  .arg(thread));
        };
        // Both installs run inside the callback, while the state is being set up, and opening is
        // filled in there. Tests can use the pointer as soon as the constructor returns.
        makeState(std::move(inputs), [this](StoryChatWorkspaceState &made) {
            StoryChatChangeHandlers::install(made);
            opening = StoryChatThreadOpening::install(made);
        });
    }

    void openAndWait(const char *thread)
    {
        // The storyboard id is built from what follows the three-character prefix, so "th-a" gives
        // "sb-a". Names passed here need that prefix to match the films set in the constructor.
        run(opening->openThread(film(QString::fromLatin1(thread), QStringLiteral("sb-") + QString::fromLatin1(thread).mid(3))));
    }

    [[nodiscard]] QStringList messageIDs() const
    {
        // The ids keep the order of the messages, so comparing this list checks order and
        // duplicates as well as content.
        QStringList ids;
        for (const StoryChatMessage &message : state->messages())
            ids << message.id;
        return ids;
    }

    [[nodiscard]] std::optional<QString> selectedThread() const
    {
        // Having no selection gives an empty optional, which lets a test tell "nothing open" apart
        // from any thread id.
        return state->selected() ? std::optional(state->selected()->id) : std::nullopt;
    }

    StoryChatThreadOpening *opening = nullptr;
    // Replies by thread id that replace the default one. An entry stays in force for every later
    // read of that thread until it is overwritten.
    std::map<QString, QString> threadReplies;
};

// These lists must match the ids that the fixture's default reply generates.
const QStringList kMessagesOfA{QStringLiteral("th-a-1"), QStringLiteral("th-a-2")};
const QStringList kMessagesOfB{QStringLiteral("th-b-1"), QStringLiteral("th-b-2")};

} // namespace

TEST(StoryChatThreadOpening, AThreadReplyIsReadLeniently)
{
    struct Case {
        const char *reply;
        bool hasMessages;
        int messages;
        std::optional<QString> beforeID;
        std::optional<qint64> tokens;
        bool heavy;
    };
    // A bad field costs only itself. In the first row the message without content and the bare 3
    // are dropped and one message remains. A numeric cursor becomes text, and tokens may come as
    // text or be cut from 1234.9 to 1234, but negative, non-numeric or huge values give none. The
    // text "true" is not a boolean, so heavy stays false.
    const Case cases[] = {
        {R"({"messages": [{"id": "m1", "role": "user", "content": "a"}, {"role": "user"}, 3], "before_id": "m0",
            "context_tokens": 12000, "context_heavy": true})", true, 1, QStringLiteral("m0"), 12000, true},
        {R"({"messages": [], "before_id": 42, "context_tokens": "12000", "context_heavy": "true"})", true, 0,
            QStringLiteral("42"), 12000, false},
        {R"({"messages": [], "before_id": null, "context_tokens": 1234.9})", true, 0, std::nullopt, 1234, false},
        {R"({"messages": [], "before_id": {}, "context_tokens": -1})", true, 0, std::nullopt, std::nullopt, false},
        {R"({"messages": [], "context_tokens": "NaN"})", true, 0, std::nullopt, std::nullopt, false},
        {R"({"messages": [], "context_tokens": "12k"})", true, 0, std::nullopt, std::nullopt, false},
        {R"({"messages": [], "context_tokens": 1e300})", true, 0, std::nullopt, std::nullopt, false},
        {R"({"messages": {"id": "m1"}, "context_tokens": 5})", false, 0, std::nullopt, 5, false},
        {R"({})", false, 0, std::nullopt, std::nullopt, false},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.reply);
        const StoryChatThreadPage page = StoryChatThreadPage::fromReply(*JSONValue::parse(each.reply).asObject());
        // hasMessages separates an empty array, which is a valid empty thread, from a missing or
        // wrongly typed one. The other fields are still read in that case, as the row with 5
        // tokens shows.
        EXPECT_EQ(page.hasMessages, each.hasMessages);
        EXPECT_EQ(int(page.snapshot.messages.size()), each.messages);
        EXPECT_EQ(page.snapshot.beforeID, each.beforeID);
        EXPECT_EQ(page.snapshot.contextTokens, each.tokens);
        EXPECT_EQ(page.snapshot.contextHeavy, each.heavy);
    }
}

TEST(StoryChatThreadOpening, AKeptThreadShowsAtOnceAndTheFreshReplyReplacesIt)
{
    OpeningFixture fixture;
    StoryChatWorkspaceState &state = *fixture.state;
    fixture.openAndWait("th-a");
    EXPECT_EQ(fixture.selectedThread(), u"th-a");
    EXPECT_EQ(fixture.messageIDs(), kMessagesOfA);
    EXPECT_EQ(state.beforeID(), u"th-a-0");
    EXPECT_EQ(state.contextTokens(), 1200);
    EXPECT_FALSE(state.busy());
    EXPECT_EQ(fixture.requests->currentFilmID(), u"th-a");
    EXPECT_EQ(fixture.lists->lastStoryChatThreadID(), u"th-a");
    fixture.openAndWait("th-b");
    // One read per film so far. Opening the second film has to leave the first one's kept thread
    // in place for the next step.
    ASSERT_EQ(fixture.sent("storychat_read_thread"), 2);

    // Back to the first film: its kept thread is on screen before the service answers.
    fixture.threadReplies[QStringLiteral("th-a")] =
        QStringLiteral(R"({"messages": [{"id": "th-a-3", "role": "assistant", "content": "New"}], "context_heavy": true})");
    const auto gate = fixture.hold("storychat_read_thread");
    // The task is not awaited, and the checks below run before any event is processed. They hold
    // only if openThread puts the kept thread on screen before it first suspends.
    auto opening = fixture.opening->openThread(WorkspaceStepsFixture::film(QStringLiteral("th-a"), QStringLiteral("sb-a")));
    EXPECT_EQ(fixture.selectedThread(), u"th-a");
    EXPECT_EQ(fixture.messageIDs(), kMessagesOfA);
    EXPECT_EQ(state.beforeID(), u"th-a-0");
    EXPECT_TRUE(state.busy());
    // Shown from what was kept: no opening view.
    EXPECT_FALSE(fixture.opening->showsOpening());
    gate->complete();
    ASSERT_TRUE(waitUntil([&] { return opening.isReady(); }));
    EXPECT_EQ(fixture.messageIDs(), QStringList{QStringLiteral("th-a-3")});
    // The fresh reply has neither a cursor nor a token count, so the kept values must be cleared.
    // Merging the two would leave th-a-0 behind as a cursor for a page the service did not offer.
    EXPECT_FALSE(state.beforeID());
    EXPECT_FALSE(state.contextTokens());
    EXPECT_TRUE(state.contextHeavy());
    // Two first openings and this one: a kept thread speeds up the display but does not save the
    // read.
    EXPECT_EQ(fixture.sent("storychat_read_thread"), 3);
    EXPECT_FALSE(state.busy());
}

TEST(StoryChatThreadOpening, OnlyTheNewestOpeningChangesTheScreenAndAFailedOneKeepsWhatIsShown)
{
    OpeningFixture fixture;
    StoryChatWorkspaceState &state = *fixture.state;
    fixture.openAndWait("th-a");

    // The shell asks for the second film while the first is shown, then for the third before it answered.
    run(fixture.lists->loadStoryChatFilms(false));
    // The held tool keeps both the second and the third film's reads unanswered, so the openings
    // really overlap when the gate is released.
    const auto gate = fixture.hold("storychat_read_thread");
    fixture.requests->setCurrentFilmID(QStringLiteral("th-b"));
    ASSERT_TRUE(waitUntil([&] { return state.openingThreadID() == u"th-b"; }));
    EXPECT_TRUE(state.busy());
    // Not read before: the first film stays on screen, the opening view over it.
    EXPECT_EQ(fixture.selectedThread(), u"th-a");
    EXPECT_TRUE(fixture.opening->showsOpening());
    fixture.requests->setCurrentFilmID(QStringLiteral("th-c"));
    ASSERT_TRUE(waitUntil([&] { return state.openingThreadID() == u"th-c"; }));
    gate->complete();
    ASSERT_TRUE(waitUntil([&] { return !state.busy(); }));
    settle();
    // The reads are th-a, th-b and th-c. Being overtaken does not stop the second film's request
    // from being sent; it only makes its answer count for nothing.
    EXPECT_EQ(fixture.sent("storychat_read_thread"), 3);
    EXPECT_EQ(fixture.selectedThread(), u"th-c");
    EXPECT_EQ(fixture.messageIDs(), (QStringList{QStringLiteral("th-c-1"), QStringLiteral("th-c-2")}));
    EXPECT_EQ(fixture.requests->currentFilmID(), u"th-c");
    // The second film's reply was dropped, and was not kept either.
    EXPECT_FALSE(fixture.lists->storyChatThreadSnapshot(*fixture.scope(), QStringLiteral("th-b")));

    // A reply without a messages array, and a failed read: the error line, and the film shown stays.
    fixture.threadReplies[QStringLiteral("th-b")] = QStringLiteral(R"({"messages": "none"})");
    // Here messages is text, which parses as JSON but is not an array. The opening must treat that
    // as an invalid response and not as an empty thread, which would have replaced the film shown.
    fixture.openAndWait("th-b");
    EXPECT_EQ(state.error(), MCPClientError::invalidResponse().message());
    EXPECT_EQ(fixture.selectedThread(), u"th-c");
    EXPECT_EQ(fixture.messageIDs().size(), 2);
    EXPECT_FALSE(state.busy());
    // With its handler gone the tool call itself fails, and this lasts for the rest of the test.
    // th-d has never been read, so there is nothing kept to fall back on.
    fixture.server.handlers.erase(QStringLiteral("storychat_read_thread"));
    fixture.openAndWait("th-d");
    EXPECT_TRUE(state.error());
    EXPECT_EQ(fixture.selectedThread(), u"th-c");
    EXPECT_FALSE(state.busy());
    // A film read before shows what was kept of it, even when the fresh read fails.
    fixture.openAndWait("th-a");
    EXPECT_TRUE(state.error());
    // The selection does move here, from th-c to th-a, because th-a was read at the start of the
    // test. The failure affects only the refresh.
    EXPECT_EQ(fixture.selectedThread(), u"th-a");
    EXPECT_EQ(fixture.messageIDs(), kMessagesOfA);
}

TEST(StoryChatThreadOpening, TheStageShownLastComesBackPerFilmAndAnotherFilmStartsAfresh)
{
    OpeningFixture fixture;
    StoryChatWorkspaceState &state = *fixture.state;
    fixture.openAndWait("th-a");
    EXPECT_EQ(state.navigationState()->threadID(), u"th-a");
    EXPECT_EQ(state.navigationState()->stage(), StoryChatStage::idea);
    // Saved while th-a is open, so it belongs to that film. The return to th-a further down must
    // find frames again, although th-b showed another stage in between.
    state.saveStage(StoryChatStage::frames);
    // Writing the setting directly stands for a stage saved in an earlier run. It checks that the
    // key is made from the thread id and that the stored text is turned back into a stage.
    fixture.environment.defaults->setValue(StoryChatWorkspaceState::stageKey(QStringLiteral("th-b")),
        QStringLiteral("filmBoard"));
    StoryChatAttachment picture;
    picture.uploadedID = QStringLiteral("img-1");
    state.setAttachments({picture});
    AccountDirector director;
    director.id = QStringLiteral("agent-1");
    state.setAgent(director);

    fixture.openAndWait("th-b");
    EXPECT_EQ(state.navigationState()->stage(), StoryChatStage::filmBoard);
    // Another film: the composer's pictures and the director go.
    EXPECT_TRUE(state.attachments().empty());
    fixture.openAndWait("th-a");
    EXPECT_EQ(state.navigationState()->stage(), StoryChatStage::frames);

    // The film shown read again keeps its pictures.
    state.setAttachments({picture});
    fixture.openAndWait("th-a");
    // The pictures are dropped when the thread id changes, not on every opening. Otherwise a
    // refresh of the same film would lose what the person had attached but not yet sent.
    EXPECT_EQ(state.attachments().size(), 1u);
}

TEST(StoryChatThreadOpening, AStalledOpeningOffersTryAgainAfterTenSecondsAndAFinishedOneNothing)
{
    int newFilms = 0;
    StoryChatWorkspaceInputs inputs;
    inputs.onNewFilm = [&newFilms] { ++newFilms; };
    // Manual time is on, so the ten seconds pass only when the test advances the sleeper.
    OpeningFixture fixture(true, std::move(inputs));
    StoryChatWorkspaceState &state = *fixture.state;
    // After release() the fixture's owner no longer deletes what it held, and the view receives
    // the pointer. The view is declared after the fixture and is therefore destroyed before it.
    StoryChatWorkspaceView view(fixture.owner.release());
    view.resize(900, 600);
    view.show();
    auto *openingView = view.findChild<StoryChatOpeningView *>();
    ASSERT_NE(openingView, nullptr);
    EXPECT_FALSE(openingView->isVisible());

    StoryChatConversation lighthouse = WorkspaceStepsFixture::film(QStringLiteral("th-a"), QStringLiteral("sb-a"));
    lighthouse.project.title = QStringLiteral("The Lighthouse Keeper");
    lighthouse.project.sceneCount = 6;
    lighthouse.project.videoCount = 2;
    auto gate = fixture.hold("storychat_read_thread");
    // The opening is started without being awaited: waiting for it here would block on the gate
    // that the test itself has to release later.
    QCoro::connect(fixture.opening->openThread(lighthouse), &view, [] {});
    // The stall timer must be registered before time moves. Advancing earlier would not count
    // towards a sleep that had not begun.
    ASSERT_TRUE(waitUntil([&] { return fixture.sleeper->pendingCount() >= 1; }));
    EXPECT_TRUE(openingView->isVisible());
    EXPECT_FALSE(openingView->stalledLabel()->isVisible());
    // The read is still held, so the title and the counts can come only from the conversation
    // passed in. "2 shot" is its videoCount and "6 scenes" its sceneCount.
    EXPECT_EQ(openingView->titleLabel()->text(), u"The Lighthouse Keeper");
    EXPECT_EQ(openingView->countsLabel()->text(), u"6 scenes · 2 shot");
    EXPECT_EQ(openingView->progressLabel()->text(), u"Loading the film…");
    saveUiScreenshot(view, QStringLiteral("StoryChatOpening"));

    // 9900 ms plus the 100 ms below is exactly 10 seconds, which pins the limit from both sides.
    // Settling in between gives an early stall the chance to show itself.
    fixture.sleeper->advance(9900ms);
    settle();
    EXPECT_FALSE(state.openingStalled());
    fixture.sleeper->advance(100ms);
    ASSERT_TRUE(waitUntil([&] { return state.openingStalled(); }));
    EXPECT_TRUE(openingView->stalledLabel()->isVisible());
    EXPECT_FALSE(openingView->titleLabel()->isVisible());
    EXPECT_TRUE(openingView->tryAgainButton()->isVisible());
    EXPECT_TRUE(openingView->backButton()->isVisible());
    saveUiScreenshot(view, QStringLiteral("StoryChatOpeningStalled"));

    // Try again reads the list and opens the same film once more; its answer opens it.
    const int listReads = fixture.sent("storychat_list_threads");
    // The step is supplied by the test so that the list read can be counted. The lambda is a
    // coroutine that uses its capture, so the stored closure has to outlive the task it starts.
    state.steps().reloadThreads = [&fixture]() -> QCoro::Task<> { co_await fixture.lists->loadStoryChatFilms(false); };
    QTest::mouseClick(openingView->tryAgainButton(), Qt::LeftButton);
    // Checked straight after the click: the stalled state is cleared at once, without waiting for
    // the list to be read.
    EXPECT_FALSE(state.openingStalled());
    ASSERT_TRUE(waitUntil([&] { return fixture.sent("storychat_list_threads") == listReads + 1; }));
    // Gives the second opening time to send its read while the gate is still closed, so that the
    // stalled reply and the new one are released together.
    settle();
    gate->complete();
    ASSERT_TRUE(waitUntil([&] { return !state.busy(); }));
    // The stalled read and the new one; only the new one's answer counts.
    EXPECT_EQ(fixture.sent("storychat_read_thread"), 2);
    EXPECT_EQ(fixture.selectedThread(), u"th-a");
    EXPECT_EQ(fixture.messageIDs(), kMessagesOfA);
    EXPECT_FALSE(openingView->isVisible());
    // The watch ended with the opening: time passing raises nothing.
    fixture.sleeper->advance(20s);
    settle();
    EXPECT_FALSE(state.openingStalled());

    // Back to Create drops the opening under way and takes the person to the start screen.
    fixture.gates.clear();
    gate = fixture.hold("storychat_read_thread");
    QCoro::connect(fixture.opening->openThread(WorkspaceStepsFixture::film(QStringLiteral("th-b"), QStringLiteral("sb-b"))),
        &view, [] {});
    ASSERT_TRUE(waitUntil([&] { return state.busy() && state.openingThreadID() == u"th-b"; }));
    EXPECT_TRUE(openingView->isVisible());
    // Everything below is checked without processing events, so leaving the opening must call
    // onNewFilm, clear busy and hide the view before it returns.
    fixture.opening->backToCreate();
    EXPECT_EQ(newFilms, 1);
    EXPECT_FALSE(state.busy());
    EXPECT_FALSE(openingView->isVisible());
    // The abandoned read still gets its answer. It must be ignored, so th-a, which stayed selected
    // underneath the opening view, remains with its own messages.
    gate->complete();
    settle();
    EXPECT_EQ(fixture.selectedThread(), u"th-a");
    EXPECT_EQ(fixture.messageIDs(), kMessagesOfA);
}

TEST(StoryChatThreadOpening, UnderTheDirectorCheckTheSelectedFilmsMessagesComeWithItsRefreshesAndOneRead)
{
    OpeningFixture fixture;
    StoryChatWorkspaceState &state = *fixture.state;
    fixture.reply("list_agents", QStringLiteral(R"({"agents": []})"));
    run(fixture.lists->loadStoryChatFilms(false));
    // The film is asked for before start(), so the request is already waiting when the state
    // begins its work.
    fixture.requests->setCurrentFilmID(QStringLiteral("th-b"));
    state.start();
    ASSERT_TRUE(waitUntil([&] { return fixture.selectedThread().has_value() && !state.busy(); }));
    // The extra turns let any second read go out before the count below is taken. Without them a
    // duplicate could slip past the check.
    settle();
    EXPECT_EQ(fixture.selectedThread(), u"th-b");
    EXPECT_EQ(fixture.messageIDs(), kMessagesOfB);
    // The hand-over opened the film: one read of its thread, the director and the director's run checked.
    EXPECT_EQ(fixture.sent("storychat_read_thread"), 1);
    EXPECT_GE(fixture.sent("list_agents"), 1);

    // A film selected without an opening still gets its first page through the film step.
    state.setSelected(WorkspaceStepsFixture::film(QStringLiteral("th-z"), QStringLiteral("sb-z")));
    ASSERT_TRUE(waitUntil([&] { return fixture.messageIDs().value(0) == u"th-z-1"; }));
    EXPECT_EQ(fixture.sent("storychat_read_thread"), 2);
    EXPECT_EQ(state.beforeID(), u"th-z-0");
}

TEST(StoryChatThreadOpening, NothingOfTheFirstAccountIsShownAfterTheSwitchAndNothingOfItIsKept)
{
    OpeningFixture fixture;
    StoryChatWorkspaceState &state = *fixture.state;
    fixture.openAndWait("th-a");
    // Makes sure there is something kept for the first account; without it the check at the end
    // that it is gone would prove nothing.
    ASSERT_TRUE(fixture.lists->storyChatThreadSnapshot(*fixture.scope(), QStringLiteral("th-a")));
    // The scope is copied because signing in changes the current one, and the first account's kept
    // threads have to be looked up afterwards.
    const QString firstScope = *fixture.scope();

    const auto gate = fixture.hold("storychat_read_thread");
    auto opening = fixture.opening->openThread(WorkspaceStepsFixture::film(QStringLiteral("th-b"), QStringLiteral("sb-b")));
    ASSERT_TRUE(waitUntil([&] { return state.busy() && state.openingThreadID() == u"th-b"; }));
    // The account changes while th-b's read is still held, so its answer arrives under a scope
    // other than the one it was asked for.
    fixture.signIn("acct-2");
    ASSERT_NE(fixture.scope(), firstScope);
    gate->complete();
    // An opening overtaken by the switch must still finish. A task left suspended would keep this
    // wait from succeeding.
    ASSERT_TRUE(waitUntil([&] { return opening.isReady(); }));
    settle();
    EXPECT_FALSE(state.selected());
    EXPECT_TRUE(state.messages().empty());
    EXPECT_FALSE(state.busy());
    // The switch removes threads that were already kept, and the late reply is not filed under the
    // new account either. Snapshots are looked up by scope and thread id together.
    EXPECT_FALSE(fixture.lists->storyChatThreadSnapshot(firstScope, QStringLiteral("th-a")));
    EXPECT_FALSE(fixture.lists->storyChatThreadSnapshot(*fixture.scope(), QStringLiteral("th-b")));
}

TEST(StoryChatThreadOpening, TheRestoreOpensTheFilmAskedForOrTheLastOrReadsTheOpenOneAgain)
{
    {
        SCOPED_TRACE("nothing open: the film asked for");
        OpeningFixture fixture;
        run(fixture.lists->loadStoryChatFilms(false));
        fixture.requests->setCurrentFilmID(QStringLiteral("th-b"));
        // The film asked for and the last one differ on purpose, so the result shows which has
        // priority.
        fixture.lists->setLastStoryChatThreadID(QStringLiteral("th-c"));
        run(fixture.opening->restoreFilm());
        EXPECT_EQ(fixture.selectedThread(), u"th-b");
    }
    {
        SCOPED_TRACE("nothing open, nothing asked: the last one");
        OpeningFixture fixture;
        run(fixture.lists->loadStoryChatFilms(false));
        fixture.lists->setLastStoryChatThreadID(QStringLiteral("th-c"));
        run(fixture.opening->restoreFilm());
        EXPECT_EQ(fixture.selectedThread(), u"th-c");
    }
    {
        SCOPED_TRACE("a request pending: nothing is opened");
        OpeningFixture fixture;
        run(fixture.lists->loadStoryChatFilms(false));
        // The last film is set here too, so the restore has something it could open and only the
        // pending request holds it back.
        fixture.lists->setLastStoryChatThreadID(QStringLiteral("th-c"));
        StoryChatIntent intent;
        intent.scope = *fixture.scope();
        intent.content = QStringLiteral("More rain");
        intent.threadID = QStringLiteral("th-c");
        // The session gets the same scope as the intent before the submit. The assertion after it
        // confirms that the request really is pending, since otherwise the restore would be tested
        // in the wrong situation.
        fixture.state->session()->setScope(fixture.scope());
        fixture.state->session()->submit(intent);
        ASSERT_TRUE(fixture.state->session()->pending());
        run(fixture.opening->restoreFilm());
        EXPECT_FALSE(fixture.selectedThread());
        EXPECT_EQ(fixture.sent("storychat_read_thread"), 0);
    }
    {
        SCOPED_TRACE("a film open: read again");
        OpeningFixture fixture;
        fixture.openAndWait("th-a");
        fixture.threadReplies[QStringLiteral("th-a")] =
            QStringLiteral(R"({"messages": [{"id": "th-a-9", "role": "assistant", "content": "Later"}]})");
        run(fixture.opening->restoreFilm());
        EXPECT_EQ(fixture.selectedThread(), u"th-a");
        // The new id proves that the thread was read again and not just shown from what was kept.
        EXPECT_EQ(fixture.messageIDs(), QStringList{QStringLiteral("th-a-9")});
    }
}

TEST(StoryChatThreadOpening, TheFirstChoicesTagOfAMessageGivesItsAnswers)
{
    struct Case {
        const char *content;
        const char *text;
        QStringList answers;
    };
    // The keyword ignores case and allows a space before its colon, but without a colon the text
    // is left as it is. Only that first colon separates, so "Time: 10 s" stays one answer. Empty
    // answers are dropped. Only the first tag is removed, which leaves two spaces in "A  then",
    // while the ends of the text are trimmed.
    const Case cases[] = {
        {"Pick one:\n[choices: Keep | Change]", "Pick one:", {QStringLiteral("Keep"), QStringLiteral("Change")}},
        {"[CHOICES : yes|no|]", "", {QStringLiteral("yes"), QStringLiteral("no")}},
        {"[choices: ]", "", {}},
        {"Length? [choices: Time: 10 s | 20 s]", "Length?", {QStringLiteral("Time: 10 s"), QStringLiteral("20 s")}},
        {"[choices]", "[choices]", {}},
        {"A [choices: x | y] then [choices: z]", "A  then [choices: z]", {QStringLiteral("x"), QStringLiteral("y")}},
        {"No tag at all.", "No tag at all.", {}},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.content);
        const StoryChatChoices choices = parseChoices(QString::fromUtf8(each.content));
        EXPECT_EQ(choices.text, QString::fromUtf8(each.text));
        EXPECT_EQ(choices.answers, each.answers);
    }
}

TEST(StoryChatThreadOpening, EarlierPagesGoInFrontOnceAndTheRestOfAMessageGoesOnlyToIt)
{
    OpeningFixture fixture;
    StoryChatWorkspaceState &state = *fixture.state;
    // The presence of before_id decides which page is served. The earlier page repeats m3 on
    // purpose, so the two pages overlap by one message and the merge has to drop the duplicate.
    fixture.server.handlers[QStringLiteral("storychat_read_thread")] = [](const StoryboardToolCall &call) {
        const std::optional<QString> before = JSONValue(call.arguments)["before_id"].plainText();
        if (!before)
            return textResult(QStringLiteral(R"({"messages": [{"id": "m3", "role": "user", "content": "Three"},
                {"id": "m4", "role": "assistant", "content": "Four", "next_offset": 4}], "before_id": "m3"})"));
        return textResult(QStringLiteral(R"({"messages": [{"id": "m1", "role": "user", "content": "One"},
            {"id": "m2", "role": "assistant", "content": "Two"}, {"id": "m3", "role": "user", "content": "Three"}]})"));
    };
    // The first offset comes as text and must still be read as 13. The second, 2, lies behind it
    // and so cannot be a place to continue from.
    std::vector<QString> pieces{QStringLiteral(R"({"content": " and more", "next_offset": "13"})"),
        QStringLiteral(R"({"content": " and the end", "next_offset": 2})")};
    // Each call uses up one piece. There are only two, and front() must not be called on an empty
    // vector, so the test depends on the last two requests reading nothing.
    fixture.server.handlers[QStringLiteral("storychat_read_message")] = [&pieces](const StoryboardToolCall &) {
        const QString next = pieces.front();
        pieces.erase(pieces.begin());
        return textResult(next);
    };
    fixture.openAndWait("th-a");
    ASSERT_EQ(fixture.messageIDs(), (QStringList{QStringLiteral("m3"), QStringLiteral("m4")}));

    // Two presses while the first page is read: one read.
    const auto gate = fixture.hold("storychat_read_thread");
    auto earlier = fixture.opening->loadEarlierMessages();
    EXPECT_TRUE(state.busy());
    // This call finishes although the gate is still closed, so it must return on seeing the read
    // under way and not wait for it.
    run(fixture.opening->loadEarlierMessages());
    gate->complete();
    ASSERT_TRUE(waitUntil([&] { return earlier.isReady(); }));
    EXPECT_EQ(fixture.sent("storychat_read_thread"), 2);
    // The earlier page is asked for with the cursor of the first page, which is also the id of the
    // oldest message shown.
    EXPECT_EQ(JSONValue(fixture.server.calls.back().arguments)["before_id"], JSONValue(QStringLiteral("m3")));
    EXPECT_EQ(fixture.messageIDs(),
        (QStringList{QStringLiteral("m1"), QStringLiteral("m2"), QStringLiteral("m3"), QStringLiteral("m4")}));
    // No cursor in that page: the start of the thread, nothing more to read.
    EXPECT_FALSE(state.beforeID());
    fixture.gates.clear();
    run(fixture.opening->loadEarlierMessages());
    EXPECT_EQ(fixture.sent("storychat_read_thread"), 2);

    // The rest of the long message, piece by piece; an offset that does not move on ends it.
    run(fixture.opening->loadMoreOfMessage(QStringLiteral("m4")));
    const JSONValue asked(fixture.server.calls.back().arguments);
    EXPECT_EQ(asked["message_id"], JSONValue(QStringLiteral("m4")));
    // The offset sent is the message's next_offset, 4, which is the length of "Four". Adding the
    // nine characters of " and more" gives the 13 that the next piece starts from.
    EXPECT_EQ(asked["offset"], JSONValue(4.0));
    EXPECT_EQ(state.messages().back().content, u"Four and more");
    EXPECT_EQ(state.messages().back().nextOffset, 13);
    run(fixture.opening->loadMoreOfMessage(QStringLiteral("m4")));
    // The text of the last piece is still added although its offset goes backwards. Only the
    // offset is dropped, which marks the message as complete and prevents an endless series of
    // reads.
    EXPECT_EQ(state.messages().back().content, u"Four and more and the end");
    EXPECT_FALSE(state.messages().back().nextOffset);
    // A complete message, or one not shown, reads nothing.
    run(fixture.opening->loadMoreOfMessage(QStringLiteral("m4")));
    run(fixture.opening->loadMoreOfMessage(QStringLiteral("m9")));
    EXPECT_EQ(fixture.sent("storychat_read_message"), 2);
    // What was added is kept with the thread.
    const auto kept = fixture.lists->storyChatThreadSnapshot(*fixture.scope(), QStringLiteral("th-a"));
    ASSERT_TRUE(kept);
    // The whole messages are compared, so the kept thread must hold the merged page and both
    // pieces. Otherwise reopening the film would first show the shorter version.
    EXPECT_EQ(kept->messages, state.messages());
}

TEST(StoryChatThreadOpening, APageOrPieceForAFilmNoLongerOpenChangesNothing)
{
    OpeningFixture fixture;
    StoryChatWorkspaceState &state = *fixture.state;
    fixture.threadReplies[QStringLiteral("th-a")] = QStringLiteral(R"({"messages": [{"id": "a2", "role": "assistant",
        "content": "Long", "next_offset": 4}], "before_id": "a1"})");
    fixture.reply("storychat_read_message", QStringLiteral(R"({"content": " piece"})"));
    fixture.openAndWait("th-a");

    const auto gate = fixture.hold("storychat_read_message");
    // The piece is requested while th-a is open and its answer is held back until th-b has been
    // asked for.
    auto more = fixture.opening->loadMoreOfMessage(QStringLiteral("a2"));
    // Another film is opened meanwhile (its reads are not held).
    fixture.gates.erase(QStringLiteral("storychat_read_thread"));
    auto other = fixture.opening->openThread(WorkspaceStepsFixture::film(QStringLiteral("th-b"), QStringLiteral("sb-b")));
    gate->complete();
    // Both tasks have to end: the piece that lost its film returns quietly and must not leave busy
    // set for the film now open.
    ASSERT_TRUE(waitUntil([&] { return more.isReady() && other.isReady(); }));
    EXPECT_EQ(fixture.selectedThread(), u"th-b");
    EXPECT_EQ(fixture.messageIDs(), kMessagesOfB);
    EXPECT_FALSE(state.busy());
    // Nor did it reach the first film's kept thread.
    EXPECT_EQ(fixture.lists->storyChatThreadSnapshot(*fixture.scope(), QStringLiteral("th-a"))->messages.front().content,
        u"Long");
}
