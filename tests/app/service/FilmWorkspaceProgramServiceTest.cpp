// The film screen in the program as main() puts it together, signed in to the seeded stand-in: the palette's film row
// (Ctrl+K) opens the film screen, which shows the workspace frame with its regions and no status line; opened again
// once the stand-in stops answering, its film list read puts up the outage banner, which the automatic Retry waits 30
// seconds to try, and a Retry once it answers again takes it down. A settings save left with its turn recorded keeps
// the film from taking messages until it finishes, and finishes even after the service withdrew the action. Films
// opened from the palette, one after another in the same screen, show their threads (a film opened before at once),
// and a Retry after an outage reads the open film again. A film without a director gets one through the card's
// picker, and the service then names it.
#include "Tessary/app/CommandPaletteView.h"
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootNavigator.h"
#include "Tessary/app/RootView.h"
#include "Tessary/storychat/workspace/StoryChatDirectorCheck.h"
#include "Tessary/mcp/MCPClient.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/storychat/ideas/SettingCapsule.h"
#include "Tessary/storychat/ideas/StoryChatIdeaControls.h"
#include "Tessary/storychat/ideas/StoryChatIdeaState.h"
#include "Tessary/storychat/ideas/StoryChatScenarioPanel.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/directors/AccountDirectorPicker.h"
#include "Tessary/storychat/workspace/StoryChatChangeHandlers.h"
#include "Tessary/storychat/workspace/StoryChatDirectorCard.h"
#include "Tessary/storychat/workspace/StoryChatDirectorMessageText.h"
#include "Tessary/storyboard/actions/SceneFreeAction.h"
#include "Tessary/storychat/workspace/StoryChatComposer.h"
#include "Tessary/storychat/workspace/StoryChatFilmsRail.h"
#include "Tessary/storychat/workspace/StoryChatStatusPanel.h"
#include "Tessary/storyboard/ui/cast/ProjectViewSwitch.h"
#include "Tessary/films/FilmListSection.h"
#include <QComboBox>
#include <QPushButton>
#include "Tessary/billing/Credits.h"
#include "Tessary/billing/SpendRules.h"
#include "Tessary/generation/routing/GenerationFailure.h"
#include "Tessary/storychat/workspace/StoryChatContextCompaction.h"
#include "Tessary/storychat/workspace/StoryChatDictation.h"
#include "Tessary/storychat/StoryChatSession.h"
#include "Tessary/storychat/workspace/StoryChatFilmList.h"
#include "Tessary/storychat/workspace/StoryChatTranscript.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceView.h"
#include "Tessary/ui/PalettePanel.h"
#include "Tessary/ui/ToolbarGlyphButton.h"
#include "Tessary/chat/ui/MarkdownView.h"
#include "Tessary/chat/ui/PendingChatBubble.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/support/ScriptedFileChooser.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QLineEdit>
#include <QImage>
#include <QScrollBar>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

namespace {

// Time as the test steers it: a wait shorter than the film screen's outage interval passes as the test environment's
// sleeper lets it (at once); the outage's waits of 30 seconds hold until the test moves their own clock.
class HeldOutageWaits final : public Sleeper {
public:
    // `from`: the shortest wait held (the outage's by default).
    explicit HeldOutageWaits(std::shared_ptr<Sleeper> quick,
        std::chrono::milliseconds from = StoryChatChangeHandlers::kOutageRetryInterval)
        : m_quick(std::move(quick))
        , m_from(from)
    {
    }

    // The waits this hands out are counted, looked up by length and released by the tests. The
    // reference points into this object, so it holds only while something owns the sleeper; the
    // tests keep a shared pointer to it beside the one in the program's environment.
    [[nodiscard]] TestSleeper &held() { return m_held; }

protected:
    // Each wait is routed by its length alone, not by who asked for it. With the default threshold
    // of 30 seconds, a wait of 2 seconds goes to the wrapped sleeper and one of 30 seconds stays
    // in the manual one. A feature that begins to wait as long as the threshold is therefore held
    // too.
    QCoro::Task<> doSleep(std::chrono::milliseconds duration, CancellationToken token) override
    {
        // The comparison includes the threshold itself, because the wait to be held is exactly as
        // long as the constant passed in. With a strict comparison the 30-second wait would pass
        // through the quick sleeper and the automatic Retry would run under the test's hands.
        if (duration >= m_from)
            co_await m_held.sleepFor(duration, std::move(token));
        else
            co_await m_quick->sleepFor(duration, std::move(token));
    }

private:
    // The sleeper the environment had before this one took its place. Owning a share of it keeps
    // it alive after the environment's own pointer is overwritten.
    std::shared_ptr<Sleeper> m_quick;
    // The shortest wait that is held. A test about a shorter wait passes its own value, as the
    // compaction test does with its note's six seconds, and then the longer outage waits are held
    // as well.
    std::chrono::milliseconds m_from;
    // Has to stay declared before the manual sleeper, which is built on it: members are
    // constructed in the order of their declaration and destroyed in the reverse order.
    TestClock m_clock;
    // In manual mode a wait does not end by itself: a test moves the clock on, or the program
    // cancels the wait through its token. That lets a pending count of zero, with the clock
    // untouched, stand for a cancelled wait.
    TestSleeper m_held{m_clock, TestSleeper::Mode::Manual};
};

// The usage question over the window answered, so that the keys reach the window.
void makeWindowActive(const StartedProgramOnStandIn &started)
{
    // The question is looked for by its object name and may be missing, in which case there is
    // nothing to answer. It is closed through its escape button, so the helper does not depend on
    // the button's label.
    if (auto *consent = started.window().findChild<QMessageBox *>(QStringLiteral("usageConsent")))
        QTest::mouseClick(consent->escapeButton(), Qt::LeftButton);
    // Key events for shortcuts need an active window. This is called again in the middle of a test
    // once a message box has held the focus, because the palette's shortcut is sent to this
    // window.
    QApplication::setActiveWindow(&started.window());
    // A failed ASSERT leaves only this helper, not the test that called it. Callers wrap the call
    // in ASSERT_NO_FATAL_FAILURE so that they stop as well.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&started.window()));
}

// The palette (Ctrl+K) searched for a seeded film, whose row opens it on the film screen; the screen's workspace, or
// null (with a failure added) when any of it goes wrong.
StoryChatWorkspaceView *openFromPalette(const StartedProgramOnStandIn &started, const QString &query,
    const QString &title)
{
    RootView &root = started.window().root();
    // The key is sent to the native window and not to a widget, so it is looked up as a shortcut
    // the way a real key press is. With the window inactive the shortcut would not fire and the
    // palette would stay shut.
    QTest::keyClick(started.window().windowHandle(), Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(root.palettePanel().isShown());
    auto *palette = qobject_cast<CommandPaletteView *>(root.palettePanel().palette());
    if (!palette)
        return nullptr;
    // One test may open the palette several times. The typed characters are added to what the
    // field holds, so a query left over from "Lighthouse" would turn the next one into
    // "LighthouseNight Ferry" and find no film.
    palette->searchField()->clear();
    QTest::keyClicks(palette->searchField(), query);
    // The rows are read straight after typing, without a wait, so the helper counts on the films
    // being known to the palette already. The check also guards the calls to front() below, which
    // are undefined on an empty list.
    if (palette->rows().empty()) {
        ADD_FAILURE() << "no palette rows";
        return nullptr;
    }
    // These are EXPECTs because an ASSERT cannot be used in a function that returns a value. A
    // wrong first row is recorded as a failure and the helper still goes on to press Return.
    EXPECT_EQ(palette->rows().front().kind, PaletteRow::Kind::film);
    EXPECT_EQ(palette->rows().front().title, title);
    QTest::keyClick(palette->searchField(), Qt::Key_Return);
    // When the film screen is showing already, this is true at once and says nothing about the new
    // film. A caller that moves from one film to another in the same screen has to wait for the
    // selected film's id itself.
    if (!waitUntil([&] { return root.navigator().screen() == RootScreen::film(); }, std::chrono::seconds(30))) {
        ADD_FAILURE() << "no film screen";
        return nullptr;
    }
    // The first workspace found is taken, so there must be only one. After going back, a test has
    // to wait until the old workspace is gone before it opens a film again, or this could return
    // the one being torn down.
    auto *view = root.findChild<StoryChatWorkspaceView *>();
    // A view that exists but does not become visible within the default waiting time counts as no
    // view. Callers check the returned pointer before they use it.
    if (!view || !waitUntil([&] { return view->isVisible(); }))
        return nullptr;
    return view;
}

StoryChatWorkspaceView *openLighthouseFromPalette(const StartedProgramOnStandIn &started)
{
    // The query is only one word of the title. The full title is compared with the first row, so a
    // different film matching the same word would be noticed.
    return openFromPalette(started, QStringLiteral("Lighthouse"), QStringLiteral("The Lighthouse Keeper"));
}

// The ids come in the order of the state's messages, so comparing this list with an expected one
// checks the count, the order and the identity of the messages in a single step.
QStringList messageIDs(const StoryChatWorkspaceState &state)
{
    QStringList ids;
    for (const StoryChatMessage &message : state.messages())
        ids << message.id;
    return ids;
}

} // namespace

// The test has three parts over one program: a normal opening, an opening while the gateway fails,
// and a Retry by hand. The long waits are held throughout, so the recovery seen at the end can
// come only from the press of Retry and not from the automatic one.
TEST(FilmWorkspaceProgramService, ThePalettesFilmShowsTheFrameAndAStoppedStandInTheBannerUntilARetry)
{
    StartedProgramOnStandIn started;
    // A pointer to a pointer, because the sleeper can be made only once the environment exists.
    // The lambda and the test share the outer box; the inner pointer stays null until the
    // preparation has run.
    auto waits = std::make_shared<std::shared_ptr<HeldOutageWaits>>();
    // Has to be set before start(), since the program takes its services from the environment as
    // prepared here. Set later, the film screen would go on waiting on the ordinary sleeper.
    started.prepare = [waits](AppEnvironment &environment) {
        *waits = std::make_shared<HeldOutageWaits>(environment.sleeper);
        // The line above has already handed the environment's own sleeper to the wrapper. In the
        // opposite order the wrapper would be given itself, or nothing, to pass the short waits
        // to.
        environment.sleeper = *waits;
    };
    ASSERT_NO_FATAL_FAILURE(started.start());
    // Taken after start(), because the inner pointer is filled while the program is being
    // prepared; dereferencing it earlier would read a null pointer.
    TestSleeper &outageWaits = (*waits)->held();
    AppModel &model = started.model();
    RootView &root = started.window().root();

    ASSERT_NO_FATAL_FAILURE(makeWindowActive(started));
    // The film row of the palette (Ctrl+K) opens the film screen with a workspace of its own.
    const auto openFromPalette = [&] { return openLighthouseFromPalette(started); };
    StoryChatWorkspaceView *workspace = openFromPalette();
    ASSERT_NE(workspace, nullptr);
    EXPECT_TRUE(workspace->railSlot()->isVisible());
    EXPECT_TRUE(workspace->stageSlot()->isVisible());
    EXPECT_TRUE(workspace->requestSlot()->isVisible());
    EXPECT_FALSE(workspace->outageBanner()->isVisible());
    EXPECT_FALSE(workspace->errorLine()->isVisible());
    // The regions line up: the rail at the left edge, the stage pane and the request bar beside it, the bar below.
    const QRect rail = workspace->railSlot()->geometry();
    const QRect stage = workspace->stageSlot()->geometry();
    // The positions are relative to the workspace, so a left edge of 0 means the rail touches the
    // workspace's own edge, wherever the window stands on the desktop.
    EXPECT_EQ(rail.left(), 0);
    EXPECT_EQ(rail.height(), workspace->height());
    // QRect::right() is the last column inside the rectangle. A rail 200 pixels wide at 0 has
    // right() 199, and a pane touching it begins at 200, so the strict comparison accepts regions
    // that touch and refuses ones that overlap by a pixel.
    EXPECT_GT(stage.left(), rail.right());
    EXPECT_GT(stage.height(), workspace->height() / 2);
    // Its state objects exist once, with the workspace.
    EXPECT_NE(workspace->state().idea(), nullptr);
    EXPECT_NE(workspace->state().session(), nullptr);
    EXPECT_NE(workspace->state().decisions(), nullptr);
    EXPECT_TRUE(workspace->state().steps().reconnectWorkspace);

    // The person goes back, the stand-in stops answering (its gateway fails), and the film is opened again: the new
    // screen's hand-over reads the film list, and after its quiet reconnects the outage banner shows, not an error.
    root.navigator().goBack();
    ASSERT_TRUE(waitUntil([&] { return root.navigator().screen() != RootScreen::film(); }));
    // The navigator can change its screen before the old workspace is deleted. Waiting for the
    // deletion makes sure that the next opening yields a new workspace with fresh state, which is
    // the case under test.
    ASSERT_TRUE(waitUntil([&] { return root.findChild<StoryChatWorkspaceView *>() == nullptr; }));
    // The client shares a read's answer for a few seconds, and joins a read still on its way: after each change of
    // the stand-in the reads must come from the stand-in as it is now.
    const auto answerWith = [&](int status) {
        started.qa.setScenario({{QStringLiteral("mcpStatus"), status}});
        for (const auto &[id, client] : model.clients())
            client->forgetSharedReads(QStringLiteral("the stand-in changed"));
    };
    answerWith(502);
    // Counted just before the second opening, so that the reads made by the sign-in and the first
    // opening are left out of the difference checked below.
    const int listCallsBefore = started.qa.toolCalls(QLatin1String("storychat_list_threads"));
    workspace = openFromPalette();
    ASSERT_NE(workspace, nullptr);
    StoryChatWorkspaceState &state = workspace->state();
    StoryChatFilmList *filmList = StoryChatFilmList::of(state);
    ASSERT_NE(filmList, nullptr);
    // Both conditions are needed. The outage flag alone could be seen while the list's last
    // attempt is still being wound up, and the checks of the loading flag and of the number of
    // reads would then depend on timing.
    ASSERT_TRUE(waitUntil([&] { return state.outage() && !filmList->listLoading(); }, std::chrono::seconds(30)));
    EXPECT_TRUE(state.outage());
    // An outage and an error are kept apart: the outage has its banner, and the error line is for
    // failures of another kind. If the failed list read also set an error, the person would be
    // told twice.
    EXPECT_FALSE(state.error());
    EXPECT_FALSE(filmList->listLoading());
    EXPECT_TRUE(workspace->outageBanner()->isVisible());
    EXPECT_FALSE(workspace->errorLine()->isVisible());
    // Four reads (the first and three after reconnecting), each sent once: the gateway answered it (the client does
    // not post an answered request again); the films read before stay.
    EXPECT_EQ(started.qa.toolCalls(QLatin1String("storychat_list_threads")), listCallsBefore + 4);
    // The four seeded films are still in the model's list after the failed reads. A failure that
    // replaced the list with an empty one would leave the rail and the palette without films for
    // as long as the outage lasts.
    EXPECT_EQ(StoryChatLists::of(model)->storyChatFilms().size(), 4u);
    // The automatic Retry waits its 30 seconds.
    ASSERT_TRUE(waitUntil([&] { return outageWaits.pendingCount() == 1; }));
    // The last wait requested is the outage's, since shorter ones never reach this sleeper.
    // Checking its length ties the threshold the test holds on to the interval the screen really
    // asks for.
    EXPECT_EQ(outageWaits.requested().back(), std::chrono::seconds(30));

    // The stand-in answers again and Retry is pressed: the banner goes, and so does the automatic Retry's wait.
    answerWith(0);
    QTest::mouseClick(workspace->retryButton(), Qt::LeftButton);
    // The end of the outage and the end of the recovery are separate flags. Waiting for both keeps
    // the checks below from running while the reads that Retry began are still going.
    ASSERT_TRUE(waitUntil([&] { return !state.outage() && !state.recovering(); }, std::chrono::seconds(30)));
    EXPECT_FALSE(workspace->outageBanner()->isVisible());
    EXPECT_FALSE(workspace->errorLine()->isVisible());
    // The manual clock was not moved, so a pending count of zero means that the wait was
    // cancelled. Left behind, it would start another Retry later although the service answers
    // again.
    EXPECT_TRUE(waitUntil([&] { return outageWaits.pendingCount() == 0; }));
    // The root's account work (the film list it reads on its own) ends before the program does.
    EXPECT_TRUE(waitUntil([&] { return !root.accountWorkRunning(); }, std::chrono::seconds(30)));
}

// Follows one settings save across two workspaces. The first begins it, and the record in the
// defaults store outlives that workspace; the second finds the record and finishes the save from
// it. The two counts taken in between, of actions and of schemas, show that the second part only
// follows the turn and orders nothing anew.
TEST(FilmWorkspaceProgramService, ASettingsSaveWhoseTurnWasRecordedFinishesAfterItsActionWasWithdrawn)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    AppModel &model = started.model();
    RootView &root = started.window().root();
    ASSERT_NO_FATAL_FAILURE(makeWindowActive(started));
    WorkspaceToolHub *hub = WorkspaceToolHub::of(model);
    ASSERT_NE(hub, nullptr);
    const QString scope = hub->accountScope().value_or(QString());
    // The scope is bound when the caller is made, so both the first save and the resumed one run
    // for the same account. The record's key is built from that same scope and the thread id, so
    // all three have to agree for the save to be found again.
    const WorkspaceToolCaller call = [hub, scope](QString name, JSONValue::Object arguments) {
        return hub->callWorkspaceTool(std::move(name), std::move(arguments), scope);
    };
    // Not loading is also true before a load has begun, so the project has to be there as well.
    // The function takes the state as an argument because the test uses it on two different
    // workspaces.
    const auto loadedIdea = [](StoryChatWorkspaceState &state) {
        return waitUntil([&] { return !state.idea()->project().empty() && !state.idea()->loading(); },
            std::chrono::seconds(30));
    };

    // The film's settings are changed and saved; its turn stays running, and the person leaves the film meanwhile.
    StoryChatWorkspaceView *workspace = openLighthouseFromPalette(started);
    ASSERT_NE(workspace, nullptr);
    ASSERT_TRUE(waitUntil([&] { return workspace->state().selected().has_value(); }, std::chrono::seconds(30)));
    // Copied out, because the workspace and its state are destroyed when the person goes back,
    // while the id is needed for the record's key and for the resumed save.
    const QString thread = workspace->state().selected()->id;
    ASSERT_TRUE(loadedIdea(workspace->state()));
    // This reference points into the first workspace and ends with it. Below the going back, only
    // the copied settings, the thread id and the save's task may be used.
    StoryChatIdeaState &idea = *workspace->state().idea();
    StoryChatIdeaSettings edited = idea.settings();
    // The new ratio is always different from the present one: 16:9 becomes 1:1, and anything else
    // becomes 16:9. Without a real change there would be nothing to save and no turn to record.
    edited.aspect = edited.aspect == u"16:9" ? QStringLiteral("1:1") : QStringLiteral("16:9");
    idea.setSettings(edited);
    // A thousand polls are far more than this part of the test makes, so the turn is still running
    // when the person leaves. It is set before the save starts, as the save's action is what
    // begins the turn.
    started.qa.steer("/__storychat-actions", {{QStringLiteral("completeAfterPolls"), 1000}});
    // Started but not awaited here: the test has to act while the save is under way. The task is
    // kept, since its end is checked after the workspace is gone.
    auto saving = idea.saveSettings(thread, call);
    // The record is written to the program's one defaults store, where every other feature writes.
    const QString key = StoryChatIdeaState::settingsKey(scope, thread);
    Defaults &defaults = *model.environment().defaults;
    // Reads and parses the stored record afresh on each call. It is true only when the record
    // holds a turn for this action; a record written before the turn is known does not count yet.
    const auto recordedTurn = [&] {
        if (!defaults.contains(key))
            return false;
        const auto record = StoryChatIdeaState::Save::fromJSON(JSONValue::parse(defaults.data(key)));
        return record && record->turns.contains(QStringLiteral("update_project_settings"));
    };
    // Leaving has to wait for this moment. Were the film left before its turn is recorded, the
    // reopened film would have no turn to follow and the test would cover a different case.
    ASSERT_TRUE(waitUntil(recordedTurn, std::chrono::seconds(30)));
    root.navigator().goBack();
    ASSERT_TRUE(waitUntil([&] { return root.findChild<StoryChatWorkspaceView *>() == nullptr; }));
    // The task ends although its turn never finished, because the film it worked for was closed.
    // The next check then makes sure that ending this way leaves the record in place for later.
    ASSERT_TRUE(waitUntil([&] { return saving.isReady(); }, std::chrono::seconds(30)));
    ASSERT_TRUE(recordedTurn());
    // Taken after the first save has ended, so it includes the action that save sent. An equal
    // count at the end means the resumed save did not send it a second time.
    const int actionsSent = started.qa.toolCalls(QLatin1String("storychat_production_action"));

    // Meanwhile the service withdrew the action and the turn finished. The film opened again cannot take a message
    // until its save finishes; resumed, the save follows its recorded turn instead of asking the schema.
    started.qa.steer("/__storychat-actions", {{QStringLiteral("completeAfterPolls"), 1}});
    // The service now reports the action as unavailable. A resumed save that asked whether it may
    // run would be refused here, although its turn was already accepted and has finished.
    started.qa.steer("/__workspace", {{QStringLiteral("actionAvailable"),
        QJsonObject{{QStringLiteral("update_project_settings"), false}}}});
    workspace = openLighthouseFromPalette(started);
    ASSERT_NE(workspace, nullptr);
    StoryChatWorkspaceState &state = workspace->state();
    ASSERT_TRUE(loadedIdea(state));
    // The new workspace learned of the save from the defaults store alone, since the state that
    // began it no longer exists. The pending save is what makes canSend() false on the next line.
    ASSERT_TRUE(state.idea()->pending());
    EXPECT_FALSE(state.canSend());
    const int schemasAsked = started.qa.toolCalls(QLatin1String("storychat_action_schema"));

    // The same thread and the same caller are given as for the first save. The call picks up the
    // pending one rather than starting another, and run() returns once it has come to its end.
    run(state.idea()->saveSettings(thread, call));

    // The streamed text is evaluated only when the expectation fails, and then the optional holds
    // a value, so reading it here does not touch an empty one.
    EXPECT_FALSE(state.idea()->error()) << state.idea()->error()->toStdString();
    EXPECT_FALSE(state.idea()->pending());
    // The record has to go once the save is complete. If it stayed, the next opening of the film
    // would again find a pending save and hold its messages back.
    EXPECT_FALSE(defaults.contains(key));
    EXPECT_EQ(state.idea()->saved().aspect, edited.aspect);
    EXPECT_TRUE(state.canSend());
    EXPECT_EQ(started.qa.toolCalls(QLatin1String("storychat_action_schema")), schemasAsked);
    // No further production action was sent, so the change was ordered once, although two
    // workspaces worked on it.
    EXPECT_EQ(started.qa.toolCalls(QLatin1String("storychat_production_action")), actionsSent);
    EXPECT_TRUE(waitUntil([&] { return !root.accountWorkRunning(); }, std::chrono::seconds(30)));
}

// Two sets of controls, the compact one in the composer and the full one at the head of the
// conversation, show the same idea state. The test changes the ratio through each in turn and
// checks the other one, counting one production action for each save.
TEST(FilmWorkspaceProgramService, TheComposersFilmSettingsSaveAChangedAspectThroughItsSaveButton)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    ASSERT_NO_FATAL_FAILURE(makeWindowActive(started));
    // The orchard has no frames yet, so its ratio can still change.
    StoryChatWorkspaceView *workspace =
        openFromPalette(started, QStringLiteral("Orchard"), QStringLiteral("The Orchard in Winter"));
    ASSERT_NE(workspace, nullptr);
    StoryChatWorkspaceState &state = workspace->state();
    StoryChatIdeaState &idea = *state.idea();
    // The settings and the script load separately. The scene count, and with it the question of
    // whether frames exist, is known only after the script, so the test waits for both.
    ASSERT_TRUE(waitUntil([&] { return !idea.project().empty() && !idea.loading() && !idea.scriptLoading(); },
        std::chrono::seconds(30)));
    EXPECT_EQ(idea.scenes().size(), 2u);
    EXPECT_FALSE(idea.hasFrames());
    StoryChatIdeaControls *controls = workspace->composer()->ideaControls();
    ASSERT_NE(controls, nullptr);
    ASSERT_TRUE(controls->isVisible());
    SettingCapsule *format = controls->capsule(QStringLiteral("Format"));
    ASSERT_TRUE(format && format->isVisible() && format->isEnabled());
    EXPECT_EQ(format->selection(), u"16:9");
    // The row that holds the status and the Save button is hidden while there is nothing to save,
    // so its appearance after a choice shows that the change was noticed.
    EXPECT_FALSE(controls->statusRow()->isVisible());
    const int actionsBefore = started.qa.toolCalls(QLatin1String("storychat_production_action"));

    QTest::mouseClick(format, Qt::LeftButton);
    // The capsule has to be open before a value is chosen from it; this assertion also shows that
    // the click itself opened it.
    ASSERT_TRUE(format->isExpanded());
    format->choose(QStringLiteral("1:1"));
    ASSERT_TRUE(controls->statusRow()->isVisible());
    EXPECT_EQ(controls->statusText()->text(), u"You have unsaved settings");
    // A message sent now would reach the director with settings the person has already changed on
    // the screen, so sending is held until they are saved.
    EXPECT_FALSE(state.canSend());
    QTest::mouseClick(controls->saveButton(), Qt::LeftButton);
    // Both flags are watched because the save may not have begun when the click returns. At that
    // point saving() is still false, and only the unsaved change shows that there is work left.
    ASSERT_TRUE(waitUntil([&] { return !idea.saving() && !idea.hasUnsavedChanges(); }, std::chrono::seconds(30)));
    EXPECT_FALSE(idea.error()) << idea.error().value_or(QString()).toStdString();
    EXPECT_EQ(idea.saved().aspect, u"1:1");
    EXPECT_EQ(started.qa.toolCalls(QLatin1String("storychat_production_action")), actionsBefore + 1);
    EXPECT_FALSE(controls->statusRow()->isVisible());

    // At the head of the conversation the same settings in full: the chosen ratio, and a change there is the
    // composer's too, saved through the panel's own button.
    StoryChatIdeaControls *full = workspace->transcript()->ideaControls();
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->form(), StoryChatIdeaControls::Form::full);
    ASSERT_TRUE(full->isVisible());
    EXPECT_FALSE(full->isHeld());
    EXPECT_TRUE(full->languagePicker()->isVisible());
    ASSERT_EQ(full->ratioChips().size(), 3u);
    IdeaRatioChip *portrait = nullptr;
    for (IdeaRatioChip *chip : full->ratioChips()) {
        // Compares each chip with the saved ratio, so the test fails when the right chip is not
        // selected and also when a second one is. With 1:1 saved, the 1:1 chip has to be on and
        // the two others off.
        EXPECT_EQ(chip->isSelected(), chip->ratio() == u"1:1") << chip->ratio().toStdString();
        if (chip->ratio() == u"9:16")
            portrait = chip;
    }
    ASSERT_NE(portrait, nullptr);
    // The settings stand at the head of a scrolled conversation. The chip is brought into the
    // visible part first, as a person would have to do before clicking it.
    workspace->transcript()->ensureWidgetVisible(portrait);
    QTest::mouseClick(portrait, Qt::LeftButton);
    EXPECT_EQ(full->statusText()->text(), u"You have unsaved settings");
    // The composer's capsule follows the chip at once, before anything is saved: both read the
    // edited settings from one state and keep no copy of their own.
    EXPECT_EQ(format->selection(), u"9:16");
    EXPECT_TRUE(controls->statusRow()->isVisible());
    QTest::mouseClick(full->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !idea.saving() && !idea.hasUnsavedChanges(); }, std::chrono::seconds(30)));
    EXPECT_EQ(idea.saved().aspect, u"9:16");
    // The count is now two above the start, one for the composer's Save and one for this one. The
    // shared state must not make both sets of controls send the same change.
    EXPECT_EQ(started.qa.toolCalls(QLatin1String("storychat_production_action")), actionsBefore + 2);
    EXPECT_EQ(full->statusText()->text(), u"Settings loaded from the server");
    EXPECT_FALSE(full->saveButton()->isVisible());
    // Scrolled to the top so that the settings are in the picture taken next.
    workspace->transcript()->verticalScrollBar()->setValue(0);
    (void)saveUiScreenshot(started.window(), QStringLiteral("test-filmTranscriptSettings"));

    // Beside the conversation, the film's script; its Regenerate is a paid message, so it asks first.
    StoryChatScenarioPanel *scenario = workspace->scenarioPanel();
    ASSERT_NE(scenario, nullptr);
    EXPECT_TRUE(scenario->isVisible());
    ASSERT_EQ(scenario->sceneCards().size(), 2u);
    EXPECT_EQ(StoryChatScenarioPanel::cardSummary(scenario->sceneCards().front())->text(), u"Bare apple trees under snow.");
    const int sendsBefore = started.qa.toolCalls(QLatin1String("storychat_send_message"));
    // Regenerate becomes usable only when the film can take a message, and the settings save has
    // just ended, so the button may lag a moment behind.
    ASSERT_TRUE(waitUntil([&] { return scenario->regenerateButton()->isEnabled(); }, std::chrono::seconds(30)));
    QTest::mouseClick(scenario->regenerateButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return workspace->paidSendQuestion() != nullptr; }, std::chrono::seconds(30)));
    // The one call made so far only asks the price; the tool that delivers the message is the one
    // that prices it. Nothing has been delivered while the question is showing.
    EXPECT_EQ(started.qa.toolCalls(QLatin1String("storychat_send_message")), sendsBefore + 1);
    workspace->paidSendQuestion()->reject();
    ASSERT_TRUE(waitUntil([&] { return !state.session()->pending() && state.canSend(); }, std::chrono::seconds(30)));
    // Cancel adds no call, so the count is still one above the start. The wait before this line
    // lets a wrongly begun delivery show up in the count.
    EXPECT_EQ(started.qa.toolCalls(QLatin1String("storychat_send_message")), sendsBefore + 1);
    EXPECT_TRUE(waitUntil([&] { return !started.window().root().accountWorkRunning(); }, std::chrono::seconds(30)));
}

// Whether the computer running the test has a microphone is not known beforehand, so the test
// accepts both outcomes and checks each for being consistent. What is the same in both is that the
// film's dictation uses the environment's transcriber and that the button is usable until it is
// pressed.
TEST(FilmWorkspaceProgramService, DictateUsesTheProgramsTranscriberAndSaysWhenThereIsNoMicrophone)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    ASSERT_NO_FATAL_FAILURE(makeWindowActive(started));
    StoryChatWorkspaceView *workspace = openLighthouseFromPalette(started);
    ASSERT_NE(workspace, nullptr);
    StoryChatWorkspaceState &state = workspace->state();
    ASSERT_TRUE(waitUntil([&] { return state.selected().has_value() && !state.busy(); }, std::chrono::seconds(30)));
    StoryChatDictation *dictation = StoryChatDictation::of(state);
    ASSERT_NE(dictation, nullptr);
    EXPECT_EQ(dictation->transcriber, started.model().environment().transcriber);
    ToolbarGlyphButton *dictate = workspace->composer()->dictateButton();
    // Nothing of the sound system is asked before the first press.
    ASSERT_TRUE(dictate->isEnabled());
    QTest::mouseClick(dictate, Qt::LeftButton);
    // The first press tells the two cases apart: recording has begun, or it was refused at once.
    // The check comes directly after the click, so starting has to be decided within the click.
    if (dictation->recording()) {
        // This computer has a microphone: the second press stops it (the few samples heard are written out).
        QTest::mouseClick(dictate, Qt::LeftButton);
        EXPECT_FALSE(dictation->recording());
        EXPECT_TRUE(waitUntil([&] { return !dictation->transcribing(); }, std::chrono::seconds(60)));
    } else {
        // Without a microphone the button is switched off after the failed press and its tooltip
        // says something. The film's error line carries the same news in words.
        EXPECT_FALSE(dictate->isEnabled());
        EXPECT_FALSE(dictate->toolTip().isEmpty());
        ASSERT_TRUE(state.error());
        // Two texts are allowed, since a computer may have no microphone at all or one that cannot
        // be opened. An error of another kind fails the test and is printed.
        EXPECT_TRUE(state.error() == u"Dictation needs a microphone." || state.error() == u"The microphone could not be started.")
            << state.error()->toStdString();
    }
    EXPECT_TRUE(waitUntil([&] { return !started.window().root().accountWorkRunning(); }, std::chrono::seconds(30)));
}

TEST(FilmWorkspaceProgramService, ShootAllIsPricedAskedAndStartedOnceAtTheQuotedPrice)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    ASSERT_NO_FATAL_FAILURE(makeWindowActive(started));
    const auto runs = [&] {
        return QJsonDocument::fromJson(started.qa.controlRequest("GET", QStringLiteral("/__director-runs"))).object();
    };
    // Night Ferry: four scenes left to shoot at 120 credits, a balance of 500.
    const QString ferry = QStringLiteral("6789a1c0f1e2d3c4b5a6978a");
    // The service is steered before the film is opened, because the film reads its pending scenes
    // and its price as soon as it is selected.
    started.qa.steer("/__billing", {{QStringLiteral("balance"), 500}});
    // The share is the part of the balance that the price takes: 120 of 500 is 0.24, the 24% the
    // question shows. It is given here as the service's own figure and has to be changed together
    // with the price or the balance.
    started.qa.steer("/__director-runs", {{QStringLiteral("films"), QJsonObject{{ferry, QJsonObject{{QStringLiteral("pending"), 4},
        {QStringLiteral("price"), 120}, {QStringLiteral("share"), 24}, {QStringLiteral("assigned"), true}}}}}});
    StoryChatWorkspaceView *workspace = openFromPalette(started, QStringLiteral("Night Ferry"), QStringLiteral("Night Ferry"));
    ASSERT_NE(workspace, nullptr);
    StoryChatWorkspaceState &state = workspace->state();
    StoryChatStatusPanel *panel = workspace->statusPanel();
    ASSERT_NE(panel, nullptr);
    // The balance was read at sign-in, before it was steered to 500. Without this refresh the
    // program would judge the price against the older figure.
    ASSERT_EQ(run(Credits::of(started.model())->refreshBalance()), std::optional<double>(500));
    // The button alone is not enough: the film, its director and the run's answer arrive one after
    // another. Only with all of them in does the panel offer a step that rests on the four pending
    // scenes.
    ASSERT_TRUE(waitUntil([&] {
        return state.selected() && state.agent() && state.agentRun()->pendingScenes() == 4 && !state.agentRun()->loading()
            && panel->nextStepButton()->isEnabled();
    }, std::chrono::seconds(30)));
    EXPECT_EQ(panel->statusLabel()->text(), u"ready to shoot");
    EXPECT_EQ(panel->nextStep(), FilmNextStep::shootAll);
    EXPECT_TRUE(panel->nextStepButton()->text().startsWith(u"Shoot all"));
    EXPECT_FALSE(panel->nextStepButton()->icon().isNull());

    // A narrow window narrows the rail to its symbols: the step says what it does in its tooltip; wide again, the
    // texts come back.
    const QSize wide = started.window().size();
    // Only the width changes, so that a change in the rail can be traced to it. The rail follows
    // after a layout pass, hence the wait below.
    started.window().resize(960, wide.height());
    ASSERT_TRUE(waitUntil([&] { return panel->isCompact(); }));
    EXPECT_EQ(workspace->railSlot()->width(), StoryChatWorkspaceView::kCompactRailWidth);
    // In the narrow rail the button shows no text, so the tooltip is the one place left where the
    // step is put into words.
    EXPECT_TRUE(panel->nextStepButton()->text().isEmpty());
    EXPECT_TRUE(panel->nextStepButton()->toolTip().startsWith(u"Shoot all"));
    EXPECT_FALSE(panel->titleLabel()->isVisible());
    started.window().resize(wide);
    ASSERT_TRUE(waitUntil([&] { return !panel->isCompact(); }));
    EXPECT_TRUE(panel->nextStepButton()->text().startsWith(u"Shoot all"));
    EXPECT_TRUE(panel->titleLabel()->isVisible());

    // No rule: the price is asked and shown; nothing starts before the answer.
    QTest::mouseClick(panel->nextStepButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return panel->shootAllQuestion() != nullptr; }, std::chrono::seconds(30)));
    QMessageBox *question = panel->shootAllQuestion();
    EXPECT_EQ(question->text(), u"Shoot all scenes with the agent?");
    EXPECT_TRUE(question->informativeText().contains(u"4 scenes · 120 cr."));
    EXPECT_TRUE(question->informativeText().contains(u"That is 24% of your balance."));
    // The press moves the film to its video stage together with the question, before any answer.
    // Cancelling would therefore leave the person on that stage.
    EXPECT_EQ(state.navigationState()->stage(), StoryChatStage::video);
    EXPECT_EQ(runs().value(QStringLiteral("started")).toArray().size(), 0);
    QAbstractButton *shoot = nullptr;
    for (QAbstractButton *button : question->buttons()) {
        // The button is found by its full label, so this also checks the price on it. Picking it
        // by position would break with a change in the order of buttons, which differs between
        // platforms.
        if (button->text() == u"Shoot for 120 cr")
            shoot = button;
    }
    ASSERT_NE(shoot, nullptr);
    QTest::mouseClick(shoot, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return runs().value(QStringLiteral("started")).toArray().size() == 1; },
        std::chrono::seconds(30)));
    // From here on this name hides the helper that runs a task to its end, which was used further
    // up in this test. A later task has to be awaited before this line or the variable renamed.
    const QJsonObject run = runs();
    EXPECT_EQ(run.value(QStringLiteral("started")).toArray().at(0).toObject().value(QStringLiteral("cost")).toDouble(), 120);
    const QJsonArray calls = run.value(QStringLiteral("calls")).toArray();
    // The calls include those that only asked for the price or the status. Those with "confirm"
    // set are the ones that start a paid run, and there must be exactly one, bearing the quoted
    // price and this film's id.
    int starts = 0;
    for (const QJsonValue &call : calls) {
        const QJsonObject arguments = call.toObject();
        if (arguments.value(QStringLiteral("confirm")).toBool()) {
            ++starts;
            EXPECT_EQ(arguments.value(QStringLiteral("expected_cost")).toDouble(), 120);
            EXPECT_EQ(arguments.value(QStringLiteral("storyboard_id")).toString(), ferry);
        }
    }
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(run.value(QStringLiteral("violations")).toArray().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return state.agentRun()->phase().kind == AgentRunState::Phase::Kind::running; },
        std::chrono::seconds(30)));

    // The rail: Home, the switch to the storyboard editor, the films; the film open already is not opened again,
    // another one is.
    StoryChatFilmsRail *rail = workspace->filmsRail();
    EXPECT_EQ(rail->homeButton()->text(), u"Home");
    EXPECT_TRUE(rail->projectViewSwitch()->isVisible());
    ASSERT_NE(rail->filmList(), nullptr);
    // A copy, because the state's selection changes when another film is opened further down.
    const StoryChatConversation ferryFilm = *state.selected();
    const int reads = started.qa.toolCalls(QLatin1String("storychat_read_thread"));
    rail->openListedFilm(ferryFilm);
    QTest::qWait(50);
    EXPECT_EQ(started.qa.toolCalls(QLatin1String("storychat_read_thread")), reads);
    // The entry is copied out of the model's list, which may be replaced when the list is read
    // again. The assertion below the loop catches a list without the film before the optional is
    // read.
    std::optional<StoryChatConversation> lighthouse;
    for (const StoryChatConversation &film : StoryChatLists::of(started.model())->storyChatFilms()) {
        if (film.id == u"th-seed-lighthouse")
            lighthouse = film;
    }
    ASSERT_TRUE(lighthouse);
    rail->openListedFilm(*lighthouse);
    ASSERT_TRUE(waitUntil([&] { return state.selected() && state.selected()->id == u"th-seed-lighthouse" && !state.busy(); },
        std::chrono::seconds(30)));
    EXPECT_TRUE(waitUntil([&] { return !started.window().root().accountWorkRunning(); }, std::chrono::seconds(30)));
}

// The film's check asks for the run's status for as long as the run goes on, and the test changes
// what the service answers. First it proves that the asking repeats, then that a completed run
// ends it and turns the rail back to Shoot all for the two scenes left.
TEST(FilmWorkspaceProgramService, ADirectorRunIsFollowedToItsEndAndShootAllIsOfferedForWhatIsLeft)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    ASSERT_NO_FATAL_FAILURE(makeWindowActive(started));
    // Counts only the calls whose action is "status"; the same list also holds those for the price
    // and the start. Reading the count from the service makes it independent of the program's own
    // idea of whether it is still asking.
    const auto statusReads = [&] {
        const QJsonArray calls = QJsonDocument::fromJson(started.qa.controlRequest("GET", QStringLiteral("/__director-runs")))
                                     .object()
                                     .value(QStringLiteral("calls"))
                                     .toArray();
        int reads = 0;
        for (const QJsonValue &call : calls)
            reads += call.toObject().value(QStringLiteral("action")).toString() == u"status" ? 1 : 0;
        return reads;
    };
    const QString ferry = QStringLiteral("6789a1c0f1e2d3c4b5a6978a");
    started.qa.steer("/__billing", {{QStringLiteral("balance"), 500}});
    started.qa.steer("/__director-runs", {{QStringLiteral("films"), QJsonObject{{ferry, QJsonObject{{QStringLiteral("pending"), 4},
        {QStringLiteral("price"), 120}, {QStringLiteral("assigned"), true}}}}}});
    StoryChatWorkspaceView *workspace = openFromPalette(started, QStringLiteral("Night Ferry"), QStringLiteral("Night Ferry"));
    ASSERT_NE(workspace, nullptr);
    StoryChatWorkspaceState &state = workspace->state();
    StoryChatStatusPanel *panel = workspace->statusPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(run(Credits::of(started.model())->refreshBalance()), std::optional<double>(500));
    ASSERT_TRUE(waitUntil([&] {
        return state.selected() && state.agent() && state.agentRun()->pendingScenes() == 4 && !state.agentRun()->loading()
            && panel->nextStepButton()->isEnabled();
    }, std::chrono::seconds(30)));
    QTest::mouseClick(panel->nextStepButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return panel->shootAllQuestion() != nullptr; }, std::chrono::seconds(30)));
    QAbstractButton *shoot = nullptr;
    for (QAbstractButton *button : panel->shootAllQuestion()->buttons()) {
        if (button->text() == u"Shoot for 120 cr")
            shoot = button;
    }
    ASSERT_NE(shoot, nullptr);
    QTest::mouseClick(shoot, Qt::LeftButton);
    // The label changes only after the service has accepted the start, so this also waits for the
    // call that the press sent.
    ASSERT_TRUE(waitUntil([&] { return panel->statusLabel()->text() == u"shooting"; }, std::chrono::seconds(30)));

    // While it goes, its status is asked again and again, on whatever page of the film.
    auto *check = state.findChild<StoryChatDirectorCheck *>(QString(), Qt::FindDirectChildrenOnly);
    // The check was looked up among the state's direct children only, so it is this film's own.
    // Moving it deeper into the object tree would make the lookup return null here.
    ASSERT_NE(check, nullptr);
    ASSERT_TRUE(waitUntil([&] { return check->followingRun(); }, std::chrono::seconds(30)));
    const int before = statusReads();
    // Two more reads are asked for, not one: a single further read might have been on its way when
    // the count was taken. The second one can only come from asking again.
    ASSERT_TRUE(waitUntil([&] { return statusReads() >= before + 2; }, std::chrono::seconds(60)));
    EXPECT_EQ(panel->statusLabel()->text(), u"shooting");

    // The run ends with two scenes left: the rail says so and Shoot all is offered again for them.
    started.qa.steer("/__director-runs", {{QStringLiteral("films"), QJsonObject{{ferry, QJsonObject{{QStringLiteral("pending"), 2},
        {QStringLiteral("price"), 60}, {QStringLiteral("run"), QJsonObject{{QStringLiteral("status"), QStringLiteral("completed")}}}}}}}});
    // Following ends when a status read brings back "completed", so it takes at least one more
    // round of asking after the service was steered.
    ASSERT_TRUE(waitUntil([&] { return !check->followingRun(); }, std::chrono::seconds(60)));
    // The panel learns of the remaining scenes and their price from a read after the run's end, so
    // its label and button may follow a little later than the end of the following.
    ASSERT_TRUE(waitUntil([&] {
        return panel->statusLabel()->text() == u"ready to shoot" && panel->nextStepButton()->isEnabled();
    }, std::chrono::seconds(30)));
    EXPECT_EQ(state.agentRun()->pendingScenes(), 2);
    EXPECT_EQ(panel->nextStep(), FilmNextStep::shootAll);
    // The finished run must not stand in the way of the next one: a reason left over from the time
    // it was running would keep Shoot all blocked.
    EXPECT_FALSE(state.agentRun()->blockReason().has_value());
    // Once ended, nobody asks any more.
    const int after = statusReads();
    QTest::qWait(300);
    // One extra read is allowed, since it may have been under way when the first count was taken.
    // Two or more would mean that the asking goes on after the run's end.
    EXPECT_LE(statusReads(), after + 1);
    EXPECT_TRUE(waitUntil([&] { return !started.window().root().accountWorkRunning(); }, std::chrono::seconds(30)));
}

// One film at 120 credits is tried in three situations: a rule but too little balance, the same
// after a purchase, and a rule with enough balance. Only the last may start a run without a
// question, and the number of started runs is checked at each step.
TEST(FilmWorkspaceProgramService, ShootAllUnderARuleStartsWithItsNoticeAndAShortBalanceOnlyOffersToBuy)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    ASSERT_NO_FATAL_FAILURE(makeWindowActive(started));
    const auto startedRuns = [&] {
        return QJsonDocument::fromJson(started.qa.controlRequest("GET", QStringLiteral("/__director-runs")))
            .object().value(QStringLiteral("started")).toArray().size();
    };
    const QString ferry = QStringLiteral("6789a1c0f1e2d3c4b5a6978a");
    // Deliberately below the price: 120 less 100 leaves the 20 credits the question names as
    // missing.
    started.qa.steer("/__billing", {{QStringLiteral("balance"), 100}});
    started.qa.steer("/__director-runs", {{QStringLiteral("films"), QJsonObject{{ferry, QJsonObject{{QStringLiteral("pending"), 4},
        {QStringLiteral("price"), 120}, {QStringLiteral("assigned"), true}}}}}});
    Credits *credits = Credits::of(started.model());
    ASSERT_NE(credits, nullptr);
    StoryChatWorkspaceView *workspace = openFromPalette(started, QStringLiteral("Night Ferry"), QStringLiteral("Night Ferry"));
    ASSERT_NE(workspace, nullptr);
    StoryChatWorkspaceState &state = workspace->state();
    StoryChatStatusPanel *panel = workspace->statusPanel();
    ASSERT_TRUE(waitUntil([&] {
        return state.agent() && state.agentRun()->pendingScenes() == 4 && panel->nextStepButton()->isEnabled();
    }, std::chrono::seconds(30)));
    // The balance as the account now has it (it was read at sign-in).
    ASSERT_EQ(run(credits->refreshBalance()), std::optional<double>(100));
    ASSERT_EQ(credits->storyChatBalance(), 100);
    // The limit of 200 covers the price of 120, so the rule alone would let the run start.
    // Whatever question now appears is therefore due to the balance.
    credits->spendRules().setLimit(200, SpendKind::agentRun);

    // A rule covers the price but the balance does not: the question, with only Buy and Cancel.
    QTest::mouseClick(panel->nextStepButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return panel->shootAllQuestion() != nullptr; }, std::chrono::seconds(30)));
    QMessageBox *question = panel->shootAllQuestion();
    EXPECT_TRUE(question->informativeText().contains(u"Your balance is 20 cr short."));
    QStringList labels;
    for (QAbstractButton *button : question->buttons())
        labels << button->text();
    // The exact count matters. A third button would be a way to start the run although the balance
    // cannot pay for it.
    ASSERT_EQ(labels.size(), 2) << labels.join(u'|').toStdString();
    EXPECT_TRUE(labels.contains(QStringLiteral("Not enough credits · Buy and shoot")));
    QAbstractButton *buy = nullptr;
    for (QAbstractButton *button : question->buttons()) {
        if (button->text() == u"Not enough credits · Buy and shoot")
            buy = button;
    }
    QTest::mouseClick(buy, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return panel->shootAllQuestion() == nullptr; }));
    // The need handed to the purchase is the whole price of 120, not the missing 20. The shortfall
    // shown in the question and this figure are two different things.
    EXPECT_EQ(credits->purchaseNeed(), 120);
    // The run is remembered as the thing to go back to after the purchase; this is what brings the
    // question up again once the balance has grown.
    EXPECT_TRUE(credits->hasAfterPurchase());
    EXPECT_EQ(startedRuns(), 0);

    // The purchase arrives: the price is asked once more and the question shows even under the rule.
    const int pricesBefore = started.qa.toolCalls(QLatin1String("agent_run"));
    // The new balance is only on the service's side until the next line reads it. That read is
    // what makes the program notice that the purchase has arrived.
    started.qa.steer("/__billing", {{QStringLiteral("balance"), 500}});
    EXPECT_EQ(run(credits->refreshBalance()), std::optional<double>(500));
    ASSERT_TRUE(waitUntil([&] { return panel->shootAllQuestion() != nullptr; }, std::chrono::seconds(30)));
    // The rule's limit covers 120 and the balance of 500 does too, and yet nothing has started.
    // Time has passed since the person pressed Buy, so a purchase arriving is not taken as consent
    // to spend.
    EXPECT_EQ(startedRuns(), 0);
    panel->shootAllQuestion()->reject();
    ASSERT_TRUE(waitUntil([&] { return panel->shootAllQuestion() == nullptr; }));
    // Turning the question down also drops what was waiting for the purchase. If it stayed, the
    // next balance read could bring the question back without anyone having asked.
    EXPECT_FALSE(credits->hasAfterPurchase());

    // Asked by the person under the rule with a covering balance: started at once, with the notice.
    const int callsBefore = started.qa.toolCalls(QLatin1String("agent_run"));
    // More calls than before the purchase arrived: the price in the second question was asked anew
    // and not taken over from the first one.
    EXPECT_GT(callsBefore, pricesBefore);
    QTest::mouseClick(panel->nextStepButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return startedRuns() == 1; }, std::chrono::seconds(30)));
    // The run has started by now, and no question was put up on the way. The notice checked below
    // is how the person learns of the spending.
    EXPECT_EQ(panel->shootAllQuestion(), nullptr);
    ASSERT_TRUE(credits->spendNotice());
    EXPECT_EQ(credits->spendNotice()->kind, SpendKind::agentRun);
    EXPECT_TRUE(waitUntil([&] { return !started.window().root().accountWorkRunning(); }, std::chrono::seconds(30)));
}

// The number of thread reads is followed through the whole test: one for each opening, which makes
// three, and at least one more for the Retry. The same workspace serves all the openings, which
// the comparisons with the first pointer check.
TEST(FilmWorkspaceProgramService, FilmsOpenedFromThePaletteShowTheirThreadsAndARetryReadsTheOpenOneAgain)
{
    StartedProgramOnStandIn started;
    // The automatic Retry's 30-second waits hold, so that only the person's Retry runs.
    auto waits = std::make_shared<std::shared_ptr<HeldOutageWaits>>();
    started.prepare = [waits](AppEnvironment &environment) {
        *waits = std::make_shared<HeldOutageWaits>(environment.sleeper);
        environment.sleeper = *waits;
    };
    ASSERT_NO_FATAL_FAILURE(started.start());
    AppModel &model = started.model();
    RootView &root = started.window().root();
    ASSERT_NO_FATAL_FAILURE(makeWindowActive(started));
    // Counts the thread reads that reached the service. An answer shared inside the client does
    // not raise it, which is why the shared reads are dropped where a new one is expected.
    const auto reads = [&] { return started.qa.toolCalls(QLatin1String("storychat_read_thread")); };
    const int readsBefore = reads();
    const QStringList lighthouse{QStringLiteral("msg-seed-1"), QStringLiteral("msg-seed-2"),
        QStringLiteral("msg-seed-3"), QStringLiteral("msg-seed-4")};

    StoryChatWorkspaceView *workspace = openLighthouseFromPalette(started);
    ASSERT_NE(workspace, nullptr);
    StoryChatWorkspaceState &state = workspace->state();
    // The ids are compared in full, so the wait ends only when the four seeded messages are there
    // in their order. That the state is not busy then means the read is finished and can be
    // counted.
    ASSERT_TRUE(waitUntil([&] { return messageIDs(state) == lighthouse && !state.busy(); }, std::chrono::seconds(30)));
    EXPECT_EQ(state.selected()->id, QStringLiteral("th-seed-lighthouse"));
    EXPECT_EQ(reads(), readsBefore + 1);

    // A second film from the palette while the film screen shows: it opens in the same screen.
    ASSERT_EQ(openFromPalette(started, QStringLiteral("Night Ferry"), QStringLiteral("Night Ferry")), workspace);
    // The film screen is already showing, so the palette helper returns at once. The change of
    // film is seen only by the selected id.
    ASSERT_TRUE(waitUntil([&] { return state.selected() && state.selected()->id == u"th-seed-ferry" && !state.busy(); },
        std::chrono::seconds(30)));
    // Its thread has no messages yet: the first film's are gone.
    EXPECT_TRUE(messageIDs(state).isEmpty());
    EXPECT_EQ(reads(), readsBefore + 2);
    // And back: the kept thread shows at once, and is read once more (past the client's sharing of recent reads).
    for (const auto &[id, client] : model.clients())
        client->forgetSharedReads(QStringLiteral("a later read"));
    ASSERT_EQ(openLighthouseFromPalette(started), workspace);
    ASSERT_TRUE(waitUntil([&] { return state.selected() && state.selected()->id == u"th-seed-lighthouse"; }));
    // Checked without waiting for the read to end. The messages can be here this early only if the
    // state kept them from the first visit; the wait comes on the next line.
    EXPECT_EQ(messageIDs(state), lighthouse);
    ASSERT_TRUE(waitUntil([&] { return !state.busy(); }, std::chrono::seconds(30)));
    // Showing the kept thread does not replace reading it: the third opening has its own read, so
    // messages that arrived in the meantime would be found.
    EXPECT_EQ(reads(), readsBefore + 3);

    // The stand-in stops answering and the film list is read: after its quiet reconnects the outage shows. Once the
    // stand-in answers again, Retry reads the open film again.
    const auto answerWith = [&](int status) {
        started.qa.setScenario({{QStringLiteral("mcpStatus"), status}});
        for (const auto &[id, client] : model.clients())
            client->forgetSharedReads(QStringLiteral("the stand-in changed"));
    };
    answerWith(502);
    // Starts the read without waiting for it. The callback is empty because the result is watched
    // through the state, and the workspace as context ties the connection to the life of the view.
    QCoro::connect(StoryChatFilmList::of(state)->reloadThreads(), workspace, [] {});
    ASSERT_TRUE(waitUntil([&] { return state.outage(); }, std::chrono::seconds(30)));
    answerWith(0);
    // Counted after the outage has begun and before Retry is pressed, so a higher number
    // afterwards is due to the Retry.
    const int readsAtOutage = reads();
    QTest::mouseClick(workspace->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !state.outage() && !state.recovering() && reads() > readsAtOutage && !state.busy(); },
        std::chrono::seconds(30)));
    EXPECT_EQ(state.selected()->id, QStringLiteral("th-seed-lighthouse"));
    EXPECT_EQ(messageIDs(state), lighthouse);
    EXPECT_FALSE(state.error());
    EXPECT_TRUE(waitUntil([&] { return !root.accountWorkRunning(); }, std::chrono::seconds(30)));
}

// Goes from the card through the picker to the service and checks the outcome on both sides: the
// film's state and its card name the new director, and so does a separate read of the service.
TEST(FilmWorkspaceProgramService, AFilmWithoutADirectorGetsOneThroughThePicker)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    AppModel &model = started.model();
    RootView &root = started.window().root();
    ASSERT_NO_FATAL_FAILURE(makeWindowActive(started));

    StoryChatWorkspaceView *workspace = openFromPalette(started, QStringLiteral("Night Ferry"), QStringLiteral("Night Ferry"));
    ASSERT_NE(workspace, nullptr);
    StoryChatWorkspaceState &state = workspace->state();
    // The director is looked up separately from the thread. While that lookup runs, the card
    // cannot yet know that the film has none, so the test waits for both to end.
    ASSERT_TRUE(waitUntil([&] {
        return state.selected() && state.selected()->id == u"th-seed-ferry" && !state.busy() && !state.agentLoading();
    }, std::chrono::seconds(30)));
    auto *card = workspace->findChild<StoryChatDirectorCard *>();
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(card->isVisible());

    QTest::mouseClick(card->chooseButton(), Qt::LeftButton);
    AccountDirectorPicker *picker = workspace->directorPicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !picker->state().loading(); }, std::chrono::seconds(30)));
    // This reference points into the picker, which closes once a director is taken. The list and
    // the iterator found in it are used only up to the click.
    const std::vector<AccountDirector> &listed = picker->state().agents();
    const auto keeper = std::find_if(listed.begin(), listed.end(),
        [](const AccountDirector &each) { return each.id == u"agent-seed-keeper"; });
    ASSERT_NE(keeper, listed.end());
    // The rows stand in the same order as the listed directors, so the distance from the start of
    // the list is the row's index: the third director is rows()[2]. Sorting or filtering the rows
    // on their own would make this click the wrong one.
    picker->rows()[std::size_t(keeper - listed.begin())]->click();
    // The picker goes only after the service has accepted the choice, so its disappearance also
    // marks the end of the assignment.
    ASSERT_TRUE(waitUntil([&] { return workspace->directorPicker() == nullptr; }, std::chrono::seconds(30)));

    ASSERT_TRUE(state.agent());
    EXPECT_EQ(state.agent()->id, u"agent-seed-keeper");
    EXPECT_FALSE(state.agentError());
    EXPECT_EQ(card->detailLabel()->text().contains(u"Keeper"), true);
    // The service now names the film's director.
    WorkspaceToolHub *hub = WorkspaceToolHub::of(model);
    // The question is put with the project's id, not with the thread's: the director belongs to
    // the storyboard behind the film. It goes through the hub directly, so the answer is not what
    // the film's state remembers.
    const JSONValue::Object complexity = run(hub->callWorkspaceTool(QStringLiteral("read_agent_complexity"),
        JSONValue::Object{{QStringLiteral("storyboard_id"), JSONValue(state.selected()->project.id)}},
        *hub->accountScope()));
    EXPECT_EQ(JSONValue(complexity)["agent_id"], JSONValue(QStringLiteral("agent-seed-keeper")));
    EXPECT_TRUE(waitUntil([&] { return !root.accountWorkRunning(); }, std::chrono::seconds(30)));
}

// The orchard thread has 120 messages and is read in pages of 20, and one of its answers is itself
// cut into pieces. The first part pages the thread, the second pages a single message, and each
// has its own tool whose calls are counted.
TEST(FilmWorkspaceProgramService, TheLongThreadPagesBackToItsStartAndALongAnswerIsReadToItsEnd)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    RootView &root = started.window().root();
    ASSERT_NO_FATAL_FAILURE(makeWindowActive(started));
    StoryChatWorkspaceView *workspace =
        openFromPalette(started, QStringLiteral("Orchard"), QStringLiteral("The Orchard in Winter"));
    ASSERT_NE(workspace, nullptr);
    StoryChatWorkspaceState &state = workspace->state();
    ASSERT_TRUE(waitUntil([&] { return state.messages().size() == 20 && !state.busy(); }, std::chrono::seconds(30)));
    StoryChatTranscriptView *transcript = workspace->transcript();
    ASSERT_NE(transcript, nullptr);
    ASSERT_TRUE(waitUntil([&] { return transcript->isVisible(); }));
    const int pagesRead = started.qa.toolCalls(QLatin1String("storychat_read_thread"));

    // The newest answer offers its choices.
    StoryChatMessageColumn *column = transcript->messageColumn();
    // Null has two causes: the message is not loaded, or it is loaded but no row is built for it
    // at the moment. A row has to be near the visible part to exist, so callers scroll and wait,
    // and they look it up again instead of keeping it.
    const auto rowOf = [&](const QString &id) -> StoryChatTranscriptRow * {
        const auto index = column->indexOf(id);
        return index ? column->row(*index) : nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return rowOf(QStringLiteral("msg-orchard-120")) != nullptr; }));
    const auto &answers = rowOf(QStringLiteral("msg-orchard-120"))->directorText()->answerButtons();
    ASSERT_EQ(answers.size(), 2U);
    EXPECT_EQ(answers[0]->text(), u"Cold dawn");

    // "Earlier messages" back to the start of the thread: five more pages.
    for (int page = 0; page < 5 && transcript->earlierButton()->isVisible(); ++page) {
        // The button is switched off while a page is being read. A click during that time would be
        // lost, and the wait for the next count would then run out.
        ASSERT_TRUE(waitUntil([&] { return transcript->earlierButton()->isEnabled(); }));
        QTest::mouseClick(transcript->earlierButton(), Qt::LeftButton);
        // Each page adds 20 to the 20 shown at the start: page 0 waits for 40 messages, page 1 for
        // 60, and page 4 for 120. The exact count also fails when a page is added twice or
        // overlaps the one before.
        ASSERT_TRUE(waitUntil([&] { return state.messages().size() == std::size_t(40 + 20 * page) && !state.busy(); },
            std::chrono::seconds(30)));
    }
    ASSERT_TRUE(waitUntil([&] { return !transcript->earlierButton()->isVisible(); }));
    EXPECT_EQ(state.messages().size(), 120U);
    EXPECT_EQ(state.messages().front().id, u"msg-orchard-1");
    // Five pages cost five reads. The button vanished because the last page said that nothing came
    // before it, not because a sixth read came back empty.
    EXPECT_EQ(started.qa.toolCalls(QLatin1String("storychat_read_thread")), pagesRead + 5);

    // The long answer in the middle, brought into view and read to its end with "Show more".
    const auto index = column->indexOf(QStringLiteral("msg-orchard-60"));
    ASSERT_TRUE(index);
    // The row's top is given in the column's own coordinates, while the scroll bar counts from the
    // top of the scrolled widget. The mapping adds whatever stands above the column, such as the
    // settings at the head of the conversation.
    transcript->verticalScrollBar()->setValue(column->mapTo(transcript->widget(), QPoint(0, column->rowTop(*index))).y());
    ASSERT_TRUE(waitUntil([&] { return rowOf(QStringLiteral("msg-orchard-60")) != nullptr; }));
    for (int piece = 0; piece < 2; ++piece) {
        // Looked up again for each piece, as a longer text may lead to the row being laid out or
        // built anew.
        StoryChatTranscriptRow *row = rowOf(QStringLiteral("msg-orchard-60"));
        ASSERT_NE(row, nullptr);
        ASSERT_TRUE(waitUntil([&] { return row->showMoreButton()->isVisible() && row->showMoreButton()->isEnabled(); }));
        QTest::mouseClick(row->showMoreButton(), Qt::LeftButton);
        // The tool has not been used before in this program, so its total equals the number of
        // pieces fetched: 1 after the first click and 2 after the second.
        ASSERT_TRUE(waitUntil([&] { return started.qa.toolCalls(QLatin1String("storychat_read_message")) == piece + 1
                                       && !state.busy(); },
            std::chrono::seconds(30)));
    }
    // The column's index is used for the state's messages, which works because both are in the
    // same order and no message has been added since the index was found. Loading another page in
    // between would shift it by 20.
    const StoryChatMessage &long60 = state.messages()[std::size_t(*index)];
    EXPECT_TRUE(long60.content.endsWith(u"the whole valley opens up below."));
    // The next offset is where the following piece would begin. With none left the message is
    // complete, and the wait below checks that "Show more" goes away with it.
    EXPECT_FALSE(long60.nextOffset);
    // The state has the full text before the row does, so the row is waited for. Its markdown
    // source has to equal the whole message, not only end alike, which would catch a piece lost or
    // repeated in the middle.
    ASSERT_TRUE(waitUntil([&] {
        StoryChatTranscriptRow *row = rowOf(QStringLiteral("msg-orchard-60"));
        return row && !row->showMoreButton()->isVisible()
            && row->directorText()->markdown()->source() == long60.content;
    }));
    EXPECT_TRUE(waitUntil([&] { return !root.accountWorkRunning(); }, std::chrono::seconds(30)));
}

// Two matters in one conversation. Pictures stay on the computer until Send, go up before the
// price is asked and are named in that request by their ids; compacting then shortens the film's
// context, which shows in the gauge only after the thread is read again.
TEST(FilmWorkspaceProgramService, TwoPicturesGoUpOnSendWithTheMessageForTheDirectorAndACompactionShortensTheContext)
{
    StartedProgramOnStandIn started;
    auto chooser = std::make_shared<ScriptedFileChooser>();
    // The compaction note's six seconds (and longer waits) hold, so that the note can be read.
    auto waits = std::make_shared<std::shared_ptr<HeldOutageWaits>>();
    // Both replacements are made before the program is built: the chooser that answers in place of
    // a file dialog, and the sleeper with a lower threshold than in the outage tests.
    started.prepare = [chooser, waits](AppEnvironment &environment) {
        environment.fileChooser = chooser;
        *waits = std::make_shared<HeldOutageWaits>(environment.sleeper, StoryChatContextCompaction::kNoteTime);
        environment.sleeper = *waits;
    };
    ASSERT_NO_FATAL_FAILURE(started.start());
    AppModel &model = started.model();
    RootView &root = started.window().root();
    ASSERT_NO_FATAL_FAILURE(makeWindowActive(started));
    StoryChatWorkspaceView *workspace = openLighthouseFromPalette(started);
    ASSERT_NE(workspace, nullptr);
    StoryChatWorkspaceState &state = workspace->state();
    ASSERT_TRUE(waitUntil([&] { return !state.messages().empty() && !state.busy(); }, std::chrono::seconds(30)));
    StoryChatComposer *composer = workspace->composer();
    ASSERT_NE(composer, nullptr);
    ASSERT_TRUE(waitUntil([&] { return composer->isVisible() && composer->gauge()->isVisible(); }));
    EXPECT_EQ(composer->gauge()->tokensText(), u"48k");
    EXPECT_TRUE(composer->gauge()->isHeavy());

    // Two pictures from the file panel: attached, and nothing of them leaves the computer yet.
    QStringList pictures;
    // Real files are written, since attaching reads them from disk. They lie in the test's own
    // folder, and their names come back from the service further down as proof of which file went
    // up.
    for (const char *name : {"harbour.png", "lamp.png"}) {
        const QString path = started.folder.filePath(QString::fromLatin1(name));
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkBlue);
        ASSERT_TRUE(image.save(path, "PNG"));
        pictures << path;
    }
    // The answer is queued before the button is pressed. The chooser returns it as if both files
    // had been picked in one dialog.
    chooser->fileListAnswers.push_back(pictures);
    const auto inlineUploads = [&] {
        return QJsonDocument::fromJson(started.qa.controlRequest("GET", QStringLiteral("/__uploads")))
            .object().value(QStringLiteral("inline")).toArray();
    };
    const qsizetype uploadsBefore = inlineUploads().size();
    QTest::mouseClick(composer->attachButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return composer->cells().size() == 2; }, std::chrono::seconds(30)));
    // Attaching has made two cells and no upload. A picture taken off again before Send would thus
    // never have left the computer.
    EXPECT_EQ(inlineUploads().size(), uploadsBefore);
    composer->field()->setFocus();
    QTest::keyClicks(composer->field(), QStringLiteral("Use these two for the harbour"));
    ASSERT_TRUE(waitUntil([&] { return composer->sendButton()->isEnabled(); }));

    // Send: both go up to the service, then the message is priced with their ids; Cancel puts the text back.
    const auto sends = [&] { return started.qa.toolArguments(QLatin1String("storychat_send_message")); };
    const std::size_t sendsBefore = sends().size();
    QTest::mouseClick(composer->sendButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return workspace->paidSendQuestion() != nullptr; }, std::chrono::seconds(30)))
        << state.error().value_or(QString()).toStdString();
    const QJsonArray uploaded = inlineUploads();
    // The two uploads are there by the time the question shows, because the price is asked for the
    // message together with its pictures.
    ASSERT_EQ(uploaded.size(), uploadsBefore + 2);
    QStringList uploadedNames;
    QJsonArray uploadedIDs;
    // Starts at the number counted before Send, so uploads from earlier are skipped: with 3 there
    // before, the entries 3 and 4 are these two.
    for (qsizetype index = uploadsBefore; index < uploaded.size(); ++index) {
        uploadedNames << uploaded[index].toObject().value(QStringLiteral("filename")).toString();
        uploadedIDs.append(uploaded[index].toObject().value(QStringLiteral("id")));
    }
    EXPECT_EQ(uploadedNames, (QStringList{QStringLiteral("harbour.png"), QStringLiteral("lamp.png")}));
    ASSERT_EQ(sends().size(), sendsBefore + 1);
    EXPECT_EQ(sends().back().value(QStringLiteral("content")).toString(), u"Use these two for the harbour");
    // Compared as arrays, so the ids have to be the same and in the order the pictures were
    // attached. The message names the uploads; it does not carry the pictures themselves.
    EXPECT_EQ(sends().back().value(QStringLiteral("uploaded_image_ids")).toArray(), uploadedIDs);
    EXPECT_TRUE(state.attachments().empty());
    workspace->paidSendQuestion()->reject();
    // The priced message has to be gone and the film able to send again before the text is looked
    // at, since it is put back as part of the cancelling.
    ASSERT_TRUE(waitUntil([&] { return !state.quotingMessage() && state.canSend(); }, std::chrono::seconds(30)));
    EXPECT_EQ(state.messageText(), u"Use these two for the harbour");
    // The question had the focus: the window takes it back for the keys below.
    ASSERT_NO_FATAL_FAILURE(makeWindowActive(started));

    // Compact: free, the note of what was folded, and the gauge gone until the thread is read again.
    const int actionsBefore = started.qa.toolCalls(QLatin1String("storychat_production_action"));
    // The gauge itself is the button that compacts.
    QTest::mouseClick(composer->gauge(), Qt::LeftButton);
    // The gauge goes because its figure no longer fits the compacted thread; showing 48k on would
    // be wrong, and the new size is not known until the next read.
    ASSERT_TRUE(waitUntil([&] { return !composer->gauge()->isVisible() && composer->statusLine()->isVisible(); },
        std::chrono::seconds(30)))
        << state.compacting()->error().value_or(QString()).toStdString();
    // The two counts add up to the four messages the Lighthouse thread is seeded with.
    EXPECT_EQ(composer->statusLine()->text(), u"Context compacted: 2 messages folded into a summary, 2 kept word for word.");
    // Six seconds on, the note goes.
    ASSERT_TRUE(waitUntil([&] { return (*waits)->held().pendingCount() > 0; }));
    (*waits)->held().advance(StoryChatContextCompaction::kNoteTime);
    EXPECT_TRUE(waitUntil([&] { return !composer->statusLine()->isVisible(); }));
    // Compacting is one production action, and no question was put up for it.
    EXPECT_EQ(started.qa.toolCalls(QLatin1String("storychat_production_action")), actionsBefore + 1);
    // Another film and back: the thread read again reports the shorter context.
    ASSERT_EQ(openFromPalette(started, QStringLiteral("Night Ferry"), QStringLiteral("Night Ferry")), workspace);
    ASSERT_TRUE(waitUntil([&] { return state.selected() && state.selected()->id == u"th-seed-ferry" && !state.busy(); },
        std::chrono::seconds(30)));
    // Without this, a recent read's shared answer could be handed out again, and the gauge would
    // show the size from before the compaction.
    for (const auto &[id, client] : model.clients())
        client->forgetSharedReads(QStringLiteral("a later read"));
    ASSERT_EQ(openLighthouseFromPalette(started), workspace);
    ASSERT_TRUE(waitUntil([&] {
        return state.selected() && state.selected()->id == u"th-seed-lighthouse" && composer->gauge()->isVisible()
            && !state.busy();
    }, std::chrono::seconds(30)));
    EXPECT_EQ(composer->gauge()->tokensText(), u"2k");
    EXPECT_FALSE(composer->gauge()->isHeavy());
    EXPECT_TRUE(waitUntil([&] { return !root.accountWorkRunning(); }, std::chrono::seconds(30)));
}

// The price and the delivery are two calls to the same tool, told apart by "confirm" and bound
// together by the operation id. The test reads both from the service's side and checks that the
// state's bubble and the text field change hands in step with them.
TEST(FilmWorkspaceProgramService, AMessageIsPricedConfirmedAndDeliveredUnderTheSameOperation)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    RootView &root = started.window().root();
    ASSERT_NO_FATAL_FAILURE(makeWindowActive(started));
    StoryChatWorkspaceView *workspace = openLighthouseFromPalette(started);
    ASSERT_NE(workspace, nullptr);
    StoryChatWorkspaceState &state = workspace->state();
    ASSERT_TRUE(waitUntil([&] { return !state.messages().empty() && !state.busy(); }, std::chrono::seconds(30)));
    StoryChatComposer *composer = workspace->composer();
    ASSERT_TRUE(waitUntil([&] { return composer->isVisible(); }));
    const auto sends = [&] { return started.qa.toolArguments(QLatin1String("storychat_send_message")); };
    const std::size_t sendsBefore = sends().size();

    composer->field()->setFocus();
    QTest::keyClicks(composer->field(), QStringLiteral("Add a gull over the harbour"));
    ASSERT_TRUE(waitUntil([&] { return composer->sendButton()->isEnabled(); }));
    QTest::mouseClick(composer->sendButton(), Qt::LeftButton);
    // The text waits as the bubble while its price is asked; no rule covers it, so the person is asked.
    ASSERT_TRUE(waitUntil([&] { return workspace->paidSendQuestion() != nullptr; }, std::chrono::seconds(30)));
    QMessageBox *question = workspace->paidSendQuestion();
    EXPECT_EQ(question->text(), u"Send this request to the director?");
    EXPECT_EQ(question->informativeText(), u"Charged per reply, usually about 4 cr.");
    // The message has left the field and lives in this bubble until it is answered for. Text and
    // bubble are never both filled with it, so it cannot be sent twice.
    ASSERT_TRUE(state.quotingMessage());
    EXPECT_EQ(state.quotingMessage()->content, u"Add a gull over the harbour");
    EXPECT_TRUE(composer->field()->toPlainText().isEmpty());
    ASSERT_EQ(sends().size(), sendsBefore + 1);
    // Written as "not true" so that a request without the field passes as well: a missing value
    // reads as false, and either way the call asks only for the price.
    EXPECT_NE(sends().back().value(QStringLiteral("confirm")).toBool(), true);
    QAbstractButton *send = nullptr;
    for (QAbstractButton *button : question->buttons()) {
        if (button->text() == u"Send \u00b7 \u2248 4 cr")
            send = button;
    }
    ASSERT_NE(send, nullptr);
    QTest::mouseClick(send, Qt::LeftButton);

    // Delivered once with the same operation, and followed to its end.
    ASSERT_TRUE(waitUntil([&] { return state.session()->completedThreadID() && !state.session()->pending(); },
        std::chrono::seconds(60)));
    EXPECT_EQ(state.session()->completedThreadID(), u"th-seed-lighthouse");
    // A copy of the list, because each call of the lambda asks again; the entries compared below
    // thus come from the same moment.
    const std::vector<QJsonObject> all = sends();
    ASSERT_EQ(all.size(), sendsBefore + 2);
    EXPECT_EQ(all.back().value(QStringLiteral("confirm")).toBool(), true);
    // The entry at the earlier count is the price request and the last one is the delivery: with
    // none before, these are the entries 0 and 1. The shared id lets the service match what is
    // charged with what was quoted.
    EXPECT_EQ(all.back().value(QStringLiteral("op_id")), all[sendsBefore].value(QStringLiteral("op_id")));
    EXPECT_TRUE(all.back().value(QStringLiteral("op_id")).toString().endsWith(u".message"));
    EXPECT_FALSE(state.quotingMessage());
    EXPECT_TRUE(QJsonDocument::fromJson(started.qa.controlRequest("GET", QStringLiteral("/__workspace")))
                    .object().value(QStringLiteral("unpricedDeliveries")).toArray().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return !root.accountWorkRunning(); }, std::chrono::seconds(30)));
}

// The service accepts the price request but refuses the confirmed call for lack of credits. The
// test follows the message from the refusal through the purchase to a second question, and keeps
// the two operation ids to show that the refused one is not used again.
TEST(FilmWorkspaceProgramService, AMessageRefusedForCreditsOnDeliveryIsBoughtForThenPricedAndAskedAgain)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    RootView &root = started.window().root();
    ASSERT_NO_FATAL_FAILURE(makeWindowActive(started));
    Credits *credits = Credits::of(started.model());
    ASSERT_NE(credits, nullptr);
    StoryChatWorkspaceView *workspace = openLighthouseFromPalette(started);
    ASSERT_NE(workspace, nullptr);
    StoryChatWorkspaceState &state = workspace->state();
    ASSERT_TRUE(waitUntil([&] { return !state.messages().empty() && !state.busy(); }, std::chrono::seconds(30)));
    const auto sends = [&] { return started.qa.toolArguments(QLatin1String("storychat_send_message")); };
    // Counts confirmed calls, whether they were accepted or refused. The refused one is therefore
    // included, and the final number is two although only one message arrived.
    const auto deliveries = [&] {
        int count = 0;
        for (const QJsonObject &each : sends())
            count += each.value(QStringLiteral("confirm")).toBool() ? 1 : 0;
        return count;
    };
    // Used for both questions. As it asserts inside a lambda that returns nothing, a missing
    // button ends only the lambda, so its calls are wrapped to end the test too.
    const auto pressSend = [&] {
        QAbstractButton *send = nullptr;
        for (QAbstractButton *button : workspace->paidSendQuestion()->buttons()) {
            if (button->text() == u"Send \u00b7 \u2248 4 cr")
                send = button;
        }
        ASSERT_NE(send, nullptr);
        QTest::mouseClick(send, Qt::LeftButton);
    };
    started.qa.steer("/__workspace", {{QStringLiteral("messageCreditsShort"), 60}});
    // The account short of what the refusal names, as it would be: the balance read again after the refused delivery
    // does not cover the need, so nothing resumes before the purchase.
    started.qa.steer("/__billing", {{QStringLiteral("balance"), 10}});

    state.setMessageText(QStringLiteral("Add a gull over the harbour"));
    // The return value tells whether the send was taken up at all. Asserting it makes a refusal by
    // the state visible here and not as a question that never comes.
    ASSERT_TRUE(state.send(state.messageText()));
    ASSERT_TRUE(waitUntil([&] { return workspace->paidSendQuestion() != nullptr; }, std::chrono::seconds(30)));
    ASSERT_NO_FATAL_FAILURE(pressSend());
    // The delivery is refused: the message comes back to its bubble with Buy credits, and no request stays to be
    // carried on by itself.
    ASSERT_TRUE(waitUntil([&] { return deliveries() == 1 && state.quotingMessage() && state.quotingMessage()->failure; },
        std::chrono::seconds(30)));
    // The kind of failure decides what the bubble offers: for missing credits it is the button to
    // buy them, which is looked for below.
    EXPECT_EQ(state.quotingMessage()->failureKind, GenerationFailure::Kind::credits);
    EXPECT_FALSE(state.session()->pending());
    // Read while the refused call is the last one in the list; the price request after the
    // purchase is compared with it.
    const QString op = sends().back().value(QStringLiteral("op_id")).toString();
    QPushButton *buy = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        buy = workspace->findChild<QPushButton *>(QStringLiteral("buyCredits"));
        return buy && buy->isVisible();
    }));
    QTest::mouseClick(buy, Qt::LeftButton);
    // The need is the 60 credits named by the refusal, not the 4 or so of the estimate. The
    // service's figure counts once it has turned the message down.
    EXPECT_EQ(credits->purchaseNeed(), 60);
    ASSERT_TRUE(credits->hasAfterPurchase());

    // The purchase arrives while a rule would cover the price: it is asked again, under a new operation (the refused
    // one was spent), and the question shows all the same; nothing is delivered before the answer.
    credits->spendRules().setLimit(10, SpendKind::directorMessage);
    // Null takes the shortage away, so the service will accept the next delivery. It is lifted
    // before the balance is read again, because that read sets the waiting message going.
    started.qa.steer("/__workspace", {{QStringLiteral("messageCreditsShort"), QJsonValue::Null}});
    started.qa.steer("/__billing", {{QStringLiteral("balance"), 500}});
    const std::size_t pricedBefore = sends().size();
    // This read finds 500, which covers the need of 60, and so carries out what was left for after
    // the purchase.
    EXPECT_EQ(run(credits->refreshBalance()), std::optional<double>(500));
    ASSERT_TRUE(waitUntil([&] { return workspace->paidSendQuestion() != nullptr; }, std::chrono::seconds(30)));
    ASSERT_EQ(sends().size(), pricedBefore + 1);
    // The call that came from the purchase only asks the price. The rule's limit of 10 would cover
    // it, which is why the check that nothing was confirmed matters here.
    EXPECT_NE(sends().back().value(QStringLiteral("confirm")).toBool(), true);
    const QString again = sends().back().value(QStringLiteral("op_id")).toString();
    EXPECT_NE(again, op);
    EXPECT_EQ(deliveries(), 1);
    ASSERT_NO_FATAL_FAILURE(pressSend());

    ASSERT_TRUE(waitUntil([&] { return state.session()->completedThreadID() && !state.session()->pending(); },
        std::chrono::seconds(60)));
    EXPECT_EQ(deliveries(), 2);
    // The second delivery uses the id of its own price request, so the pairing of price and
    // delivery holds for the repeated message as well.
    EXPECT_EQ(sends().back().value(QStringLiteral("op_id")).toString(), again);
    EXPECT_FALSE(state.quotingMessage());
    EXPECT_TRUE(QJsonDocument::fromJson(started.qa.controlRequest("GET", QStringLiteral("/__workspace")))
                    .object().value(QStringLiteral("unpricedDeliveries")).toArray().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return !root.accountWorkRunning(); }, std::chrono::seconds(30)));
}

// The program is destroyed while a delivered message is still being worked on, and a second one is
// started on the same data. The request has to be found again from what was stored, and the
// operation id keeps the service from making a second turn of it.
TEST(FilmWorkspaceProgramService, AMessageDeliveredBeforeTheProgramEndedIsResumedAfterARestartAndChargedOnce)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    ASSERT_NO_FATAL_FAILURE(makeWindowActive(started));
    // The director's turn keeps running: the program ends while it runs.
    started.qa.steer("/__storychat-session", {{QStringLiteral("messageScript"),
        QJsonArray{QJsonObject{{QStringLiteral("status"), QStringLiteral("running")}, {QStringLiteral("kind"), QStringLiteral("message")}}}}});
    StoryChatWorkspaceView *workspace = openLighthouseFromPalette(started);
    ASSERT_NE(workspace, nullptr);
    StoryChatWorkspaceState &state = workspace->state();
    ASSERT_TRUE(waitUntil([&] { return !state.messages().empty() && !state.busy(); }, std::chrono::seconds(30)));
    state.setMessageText(QStringLiteral("Hold the last shot a beat longer"));
    ASSERT_TRUE(state.send(state.messageText()));
    ASSERT_TRUE(waitUntil([&] { return workspace->paidSendQuestion() != nullptr; }, std::chrono::seconds(30)));
    QAbstractButton *send = nullptr;
    for (QAbstractButton *button : workspace->paidSendQuestion()->buttons()) {
        if (button->text() == u"Send \u00b7 \u2248 4 cr")
            send = button;
    }
    ASSERT_NE(send, nullptr);
    QTest::mouseClick(send, Qt::LeftButton);
    // Both sides are checked: the service holds one message, and the session knows that it is
    // running. Ending the program earlier could leave a request that was not yet delivered, which
    // is another case.
    ASSERT_TRUE(waitUntil([&] { return started.qa.shown("/__storychat-session").value(QStringLiteral("messages")).toObject().size() == 1
                                    && state.session()->running(); },
        std::chrono::seconds(30)));
    // The service keeps its messages under their operation ids, so the single key is the id of
    // this delivery. It is kept for the comparison after the restart.
    const QString op = started.qa.shown("/__storychat-session").value(QStringLiteral("messages")).toObject().keys().front();
    // The film's settings at the head of the conversation are held while the request runs.
    EXPECT_TRUE(waitUntil([&] { return workspace->transcript()->ideaControls()->isHeld(); }));

    // The program ends with the request running, and starts again over the same folders and the same service, whose
    // turn has meanwhile finished.
    started.program.reset();
    // Steered while no program is running, so the restarted one cannot catch the turn in its old
    // state. The turn now counts as completed, with a text of its own.
    started.qa.steer("/__storychat-session", {{QStringLiteral("messageScript"), QJsonArray{QJsonObject{
        {QStringLiteral("status"), QStringLiteral("completed")}, {QStringLiteral("kind"), QStringLiteral("message")},
        {QStringLiteral("partial_text"), QStringLiteral("Held: the last shot now lingers.")}}}}});
    ASSERT_NO_FATAL_FAILURE(started.start({}, false));
    ASSERT_NO_FATAL_FAILURE(makeWindowActive(started));
    workspace = openLighthouseFromPalette(started);
    ASSERT_NE(workspace, nullptr);
    // The earlier state and workspace died with the first program. The new reference has its own
    // name so that the old one, still in scope, is not used by mistake.
    StoryChatWorkspaceState &again = workspace->state();
    // Nobody presses Send in this program. Opening the film is enough for the session to take up
    // the stored request and follow it to its end.
    ASSERT_TRUE(waitUntil([&] { return again.session()->completedThreadID() == u"th-seed-lighthouse" && !again.session()->pending(); },
        std::chrono::seconds(60)));
    // One turn for the operation, however often it was sent; nothing delivered without its price asked first.
    const QJsonObject messages = started.qa.shown("/__storychat-session").value(QStringLiteral("messages")).toObject();
    // Still one message, and the next line checks that it bears the first program's id. A resumed
    // request with a new id would show up here as a second entry, and would be a second charge.
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.contains(op));
    EXPECT_TRUE(started.qa.shown("/__workspace").value(QStringLiteral("unpricedDeliveries")).toArray().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return !started.window().root().accountWorkRunning(); }, std::chrono::seconds(30)));
}

// The composer holds a draft with a picture while other things happen around it: a ready answer is
// sent, then a price fails, and at last the draft goes out itself. After each step the test checks
// that the draft is either whole in the composer or whole in its bubble.
TEST(FilmWorkspaceProgramService, AnAnswerLeavesTheDraftAndItsPictureAndAFailedPriceIsDiscardedBackToTheComposer)
{
    StartedProgramOnStandIn started;
    auto chooser = std::make_shared<ScriptedFileChooser>();
    started.prepare = [chooser](AppEnvironment &environment) { environment.fileChooser = chooser; };
    ASSERT_NO_FATAL_FAILURE(started.start());
    ASSERT_NO_FATAL_FAILURE(makeWindowActive(started));
    const auto steer = [&](const QJsonObject &body) {
        (void)started.qa.controlRequest("POST", QStringLiteral("/__workspace"), QJsonDocument(body).toJson());
    };
    const auto sends = [&] { return started.qa.toolArguments(QLatin1String("storychat_send_message")); };
    // Filters by content as well as by "confirm", so that the answer's delivery and the draft's
    // can be counted apart although both use the same tool.
    const auto deliveriesOf = [&](const QString &content) {
        std::vector<QJsonObject> found;
        for (const QJsonObject &each : sends()) {
            if (each.value(QStringLiteral("confirm")).toBool() && each.value(QStringLiteral("content")).toString() == content)
                found.push_back(each);
        }
        return found;
    };
    // Matches only the beginning of the label, so the price behind it does not matter here. A
    // question without a price has another label, and the lambda then returns null.
    const auto answerSend = [](QMessageBox *question) -> QAbstractButton * {
        for (QAbstractButton *button : question->buttons()) {
            if (button->text().startsWith(u"Send \u00b7"))
                return button;
        }
        return nullptr;
    };
    StoryChatWorkspaceView *workspace =
        openFromPalette(started, QStringLiteral("Orchard"), QStringLiteral("The Orchard in Winter"));
    ASSERT_NE(workspace, nullptr);
    StoryChatWorkspaceState &state = workspace->state();
    ASSERT_TRUE(waitUntil([&] { return state.messages().size() == 20 && !state.busy(); }, std::chrono::seconds(30)));
    StoryChatComposer *composer = workspace->composer();
    ASSERT_TRUE(waitUntil([&] { return composer->isVisible(); }));

    // A draft with one picture from the file panel (it waits for the draft's own Send to go up).
    const QString picture = started.folder.filePath(QStringLiteral("orchard.png"));
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(picture, "PNG"));
    chooser->fileListAnswers.push_back(QStringList{picture});
    QTest::mouseClick(composer->attachButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return state.attachments().size() == 1; }, std::chrono::seconds(30)));
    const QString draft = QStringLiteral("Snow on the ladder in the last shot");
    composer->field()->setFocus();
    QTest::keyClicks(composer->field(), draft);

    // "Warm dusk": priced, asked, delivered alone; the draft and its picture stay in the composer.
    StoryChatMessageColumn *column = workspace->transcript()->messageColumn();
    // Each step is checked before the next is used, as the row may not be built yet. There have to
    // be two buttons before the second is read, and it must be enabled, since a click on a
    // disabled one does nothing.
    ASSERT_TRUE(waitUntil([&] {
        const auto index = column->indexOf(QStringLiteral("msg-orchard-120"));
        return index && column->row(*index) && column->row(*index)->directorText()->answerButtons().size() == 2
            && column->row(*index)->directorText()->answerButtons()[1]->isEnabled();
    }));
    TessaryButton *warm = column->row(*column->indexOf(QStringLiteral("msg-orchard-120")))->directorText()->answerButtons()[1];
    EXPECT_EQ(warm->text(), u"Warm dusk");
    QTest::mouseClick(warm, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return workspace->paidSendQuestion() != nullptr; }, std::chrono::seconds(30)));
    // The answer has become the message being priced, and the field still holds the draft. Sending
    // an answer must not go through the field, or it would overwrite what the person was typing.
    EXPECT_EQ(composer->field()->toPlainText(), draft);
    QAbstractButton *send = answerSend(workspace->paidSendQuestion());
    ASSERT_NE(send, nullptr);
    QTest::mouseClick(send, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return state.session()->completedThreadID() && !state.session()->pending(); },
        std::chrono::seconds(60)));
    const std::vector<QJsonObject> answered = deliveriesOf(QStringLiteral("Warm dusk"));
    ASSERT_EQ(answered.size(), 1U);
    // The field is absent altogether: the picture belongs to the draft and must not go along with
    // an answer that happens to be sent first.
    EXPECT_FALSE(answered.front().contains(QStringLiteral("uploaded_image_ids")));
    EXPECT_EQ(composer->field()->toPlainText(), draft);
    ASSERT_EQ(state.attachments().size(), 1U);
    EXPECT_FALSE(state.attachments().front().uploadedID) << "the answer went alone, nothing was uploaded for it";

    // Pricing fails: the draft waits in its bubble with Discard, which puts it back into the composer.
    steer({{QStringLiteral("estimateFails"), true}});
    ASSERT_TRUE(waitUntil([&] { return composer->sendButton()->isEnabled(); }, std::chrono::seconds(30)));
    QTest::mouseClick(composer->sendButton(), Qt::LeftButton);
    // The failure is kept on the quoted message, not only shown as an error, so the text is still
    // there to be tried again or discarded.
    ASSERT_TRUE(waitUntil([&] { return state.quotingMessage() && state.quotingMessage()->failure; },
        std::chrono::seconds(30)));
    EXPECT_TRUE(composer->field()->toPlainText().isEmpty());
    PendingChatBubble *bubble = nullptr;
    // The bubble is drawn after the state has changed, and its buttons depend on the failure, so
    // both the bubble and its button are waited for.
    ASSERT_TRUE(waitUntil([&] {
        bubble = workspace->transcript()->findChild<PendingChatBubble *>();
        return bubble && bubble->findChild<QPushButton *>(QStringLiteral("discard"));
    }));
    QTest::mouseClick(bubble->findChild<QPushButton *>(QStringLiteral("discard")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !state.quotingMessage(); }));
    // Discard gives up the sending, not the text. The draft is back word for word and, as the last
    // of these checks shows, was never delivered.
    EXPECT_EQ(composer->field()->toPlainText(), draft);
    EXPECT_TRUE(state.canSend());
    EXPECT_TRUE(deliveriesOf(draft).empty());

    // Pricing works again: the draft is priced, asked about and delivered once under the operation it was priced with.
    steer({{QStringLiteral("estimateFails"), false}});
    QTest::mouseClick(composer->sendButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return workspace->paidSendQuestion() != nullptr; }, std::chrono::seconds(30)));
    send = answerSend(workspace->paidSendQuestion());
    ASSERT_NE(send, nullptr);
    QTest::mouseClick(send, Qt::LeftButton);
    // The wait is for this draft's own delivery. The session's completed thread was already set by
    // the answer sent earlier and could not tell the two apart.
    ASSERT_TRUE(waitUntil([&] { return deliveriesOf(draft).size() == 1 && !state.session()->pending(); },
        std::chrono::seconds(60)));
    const QString op = deliveriesOf(draft).front().value(QStringLiteral("op_id")).toString();
    // Counts the price requests that bear the delivered operation's id. The attempt that failed
    // was made under another id, so exactly one is expected.
    int priced = 0;
    for (const QJsonObject &each : sends()) {
        if (!each.value(QStringLiteral("confirm")).toBool() && each.value(QStringLiteral("op_id")).toString() == op)
            ++priced;
    }
    EXPECT_EQ(priced, 1);
    EXPECT_TRUE(QJsonDocument::fromJson(started.qa.controlRequest("GET", QStringLiteral("/__workspace")))
                    .object().value(QStringLiteral("unpricedDeliveries")).toArray().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return !started.window().root().accountWorkRunning(); }, std::chrono::seconds(30)));
}

// Runs the same message through two estimates, neither of which may pass without a question. Both
// rounds end with Cancel, so the film is unchanged between them and the second starts from the
// same state as the first.
TEST(FilmWorkspaceProgramService, ALargeOrUnreadablePriceIsAlwaysAskedAboutAndCancelGivesTheTextBack)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    RootView &root = started.window().root();
    ASSERT_NO_FATAL_FAILURE(makeWindowActive(started));
    StoryChatWorkspaceView *workspace = openLighthouseFromPalette(started);
    ASSERT_NE(workspace, nullptr);
    StoryChatWorkspaceState &state = workspace->state();
    ASSERT_TRUE(waitUntil([&] { return !state.messages().empty() && !state.busy(); }, std::chrono::seconds(30)));
    StoryChatComposer *composer = workspace->composer();
    ASSERT_TRUE(waitUntil([&] { return composer->isVisible(); }));

    // One round of the loop: the estimate the service gives, as raw JSON so that it can have the
    // wrong type, and the button label and explanation that must follow from it.
    struct Case {
        QJsonValue estimate;
        QString send;
        QString message;
    };
    // The number 150 is shown as about 150 credits. The text "12 cr" contains a number but is not
    // one, and no figure is taken from it: the label and the message then carry no price.
    const Case cases[] = {
        {150, QStringLiteral("Send \u00b7 \u2248 150 cr"), QStringLiteral("Charged per reply, usually about 150 cr.")},
        // Unreadable is no price, never free.
        {QStringLiteral("12 cr"), QStringLiteral("Send and pay with credits"),
            QStringLiteral("Charged per reply; the cost depends on the work.")},
    };
    for (const Case &each : cases) {
        (void)started.qa.controlRequest("POST", QStringLiteral("/__workspace"),
            QJsonDocument(QJsonObject{{QStringLiteral("estimateValue"), each.estimate}}).toJson());
        composer->field()->setFocus();
        QTest::keyClicks(composer->field(), QStringLiteral("Add a gull"));
        ASSERT_TRUE(waitUntil([&] { return composer->sendButton()->isEnabled(); }));
        QTest::mouseClick(composer->sendButton(), Qt::LeftButton);
        // A wrongly read price of nothing would let the message go without asking, and this wait
        // would run out.
        ASSERT_TRUE(waitUntil([&] { return workspace->paidSendQuestion() != nullptr; }, std::chrono::seconds(30)));
        QMessageBox *question = workspace->paidSendQuestion();
        EXPECT_EQ(question->informativeText(), each.message);
        QStringList labels;
        for (QAbstractButton *button : question->buttons())
            labels << button->text();
        EXPECT_TRUE(labels.contains(each.send)) << labels.join(u" | ").toStdString();
        question->reject();
        // The next round steers a new estimate, so the present message must have left its bubble
        // first.
        ASSERT_TRUE(waitUntil([&] { return !state.quotingMessage(); }));
        EXPECT_EQ(state.messageText(), u"Add a gull");
        EXPECT_FALSE(state.session()->pending());
        // Cancel has put the text back into the field. Without clearing it, the second round would
        // type on and send "Add a gullAdd a gull".
        composer->field()->clear();
    }
    EXPECT_TRUE(waitUntil([&] { return !root.accountWorkRunning(); }, std::chrono::seconds(30)));
}
