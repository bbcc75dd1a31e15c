// The scene action sheets and the board references switch against scripted workspace tools: what each mode sends,
// the silent guards before sending, the schema and thread steps, the receipts Close takes or keeps, the switch that
// moves only with a read, the reference sheet's load and its refusals; and the sheets as drawn (busy refuses Escape).
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/storyboard/actions/SceneFreeAction.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/storyboard/ui/scenedetail/SceneShootSheet.h"
#include "Tessary/storyboard/ui/scenereview/SceneActionSheets.h"
#include "Tessary/storyboard/ui/scenereview/SceneActionStates.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/storyboard/actions/FreeActionReceipts.h"
#include "tests/storyboard/actions/ScriptedActionTools.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>

#include <cmath>
#include <limits>

using namespace tessary;
using namespace tessary::test;

namespace {

// Expected both when the schema is refused with a boolean false and when its list of kinds holds
// nothing usable, so the two cases share one wording and a change to that message is made here.
const QString kReadError = QStringLiteral("The server's answer could not be read.");

// Carries both a frame and a clip, so every sheet mode finds its source unless a test takes one
// away. The position is sent as scene_index (2 here). A test that passes 3 or 4 gets the same
// scene, by uid, at another place, which is how a moved scene is played.
StoryboardScene actionScene(qint64 position = 2)
{
    StoryboardScene scene;
    scene.id = scene.uid = QStringLiteral("scene-7");
    scene.position = position;
    scene.imageURL = QUrl(QStringLiteral("https://media.example.com/frame.png"));
    scene.videoURL = QUrl(QStringLiteral("https://media.example.com/clip.mp4"));
    return scene;
}

// The text must hold a JSON object: the result is dereferenced without a check, so an array or
// broken text has no place here.
JSONValue::Object object(const QString &json)
{
    return *JSONValue::parse(json.toUtf8()).asObject();
}

// The tools of the sheets: a schema naming every parameter they send, thread "th-9", a run that completes at once,
// and the film's documents as JSON texts in one page each.
struct SheetTools : ScriptedActionTools {
    // The answers capture this and read the members when a call arrives, not when they are set up.
    // A test can therefore change status, settings or project between two presses of the same
    // sheet. For the same reason the fixture has to stay at its address while an action uses it.
    SheetTools()
    {
        scenes = {actionScene()};
        // Both values go in as raw JSON, not as quoted text. With available set to false the
        // answer holds the boolean, and with "false" in its own quotes it holds a string, a
        // difference the schema tests depend on. Likewise kinds must be a whole array.
        answers[QStringLiteral("storychat_action_schema")] = [this](const JSONValue::Object &) {
            return object(QStringLiteral(R"({"available": %1, "input_schema": {"type": "object", "properties": {
                "scene_index": {"type": "integer"}, "video_url": {"type": "string"},
                "scene_board_references": {"type": "boolean"}, "film_world_id": {"type": "string"},
                "name": {"type": "string"}, "kind": {"type": "string", "enum": %2}, "canon_url": {"type": "string"},
                "current_url": {"type": "string"}, "locked": {"type": "boolean"}, "timestamp": {"type": "number"},
                "reference_videos": {"type": "array"}}}})").arg(available, kinds));
        };
        answers[QStringLiteral("storychat_ensure_thread")] = [](const JSONValue::Object &) {
            return object(QStringLiteral(R"({"thread_id": "th-9"})"));
        };
        // The effect of a switch-on shows as soon as the action is sent, whatever status the run
        // later reports. Only the boolean true changes the settings; a request with false leaves
        // them as they were, so a later read still answers with the old text.
        answers[QStringLiteral("storychat_production_action")] = [this](const JSONValue::Object &arguments) {
            if (JSONValue(arguments)["parameters"]["scene_board_references"] == JSONValue(true))
                settings = QStringLiteral(R"({"metadata": {"scene_board_references": true}})");
            return object(QStringLiteral(R"({"turn_id": 42})"));
        };
        answers[QStringLiteral("storychat_turn_status")] = [this](const JSONValue::Object &) {
            return object(QStringLiteral(R"({"status": "%1"})").arg(status));
        };
        answers[QStringLiteral("storychat_action_result")] = [](const JSONValue::Object &) {
            return object(QStringLiteral(R"({"available": true, "content": "{\"success\": true}"})"));
        };
        // The document travels as JSON text inside the content string, whole in one page. Any
        // resource other than "project" gets the settings.
        answers[QStringLiteral("storychat_read_production")] = [this](const JSONValue::Object &arguments) {
            const QString resource = *JSONValue(arguments)["resource"].asString();
            JSONValue::Object page{{QStringLiteral("version"), JSONValue("1")}};
            page.emplace(QStringLiteral("content"), JSONValue(resource == u"project" ? project : settings));
            // The selected film changes after the answer is composed but before the caller gets
            // it, as if the user had opened another film during the read. Left empty, the
            // selection stays as it is.
            if (openAfterRead)
                storyboard = *openAfterRead;
            return page;
        };
        answers[QStringLiteral("create_reference")] = [](const JSONValue::Object &) {
            return object(QStringLiteral(R"({"reference": {"id": "ref-1"}})"));
        };
    }

    // The closures point back into the fixture, so it must outlive every action built from them.
    // They read scope, storyboard and scenes afresh on each call, which lets a test alter the
    // workspace under a sheet that is already open.
    SceneActionServices services()
    {
        SceneActionServices made;
        made.accountScope = [this] { return scope; };
        made.selectedStoryboardID = [this] { return storyboard; };
        made.storyboardScenes = [this] { return scenes; };
        // The parameter hides the member of the same name on purpose for the check: what is noted
        // is the scope the action passed along, not the one the workspace holds at that moment.
        made.callTool = [this](QString name, JSONValue::Object arguments, QString scope) {
            scopes.append(scope);
            return call(std::move(name), std::move(arguments));
        };
        made.refreshStoryboards = [this]() -> QCoro::Task<> {
            ++refreshes;
            co_return;
        };
        made.defaults = defaults;
        made.sleeper = sleeper;
        // The same clock drives the sleeper, so time passed in a scripted sleep is also seen by
        // code that reads the boot clock.
        made.bootClock = clock;
        return made;
    }

    // Reads the latest send, so after several presses a test sees the last request; counting them
    // is done with calls().
    [[nodiscard]] JSONValue sentParameters() const { return lastArguments(QStringLiteral("storychat_production_action"))["parameters"]; }
    [[nodiscard]] QString sentAction() const
    {
        return lastArguments(QStringLiteral("storychat_production_action"))["action"].asString().value_or(QString());
    }

    // Kept for as long as the fixture: a call resumed after a pause still finds its caller.
    WorkspaceToolCaller call = caller();
    std::optional<QString> scope = QStringLiteral("scope-1");
    std::optional<QString> storyboard = QStringLiteral("film-1");
    std::optional<QString> openAfterRead;
    std::vector<StoryboardScene> scenes;
    QStringList scopes;
    int refreshes = 0;
    QString available = QStringLiteral("true");
    QString kinds = QStringLiteral(R"(["place"])");
    QString status = QStringLiteral("completed");
    QString settings = QStringLiteral(R"({"metadata": {}})");
    // The uid matches actionScene(), otherwise no references would be found for it. The key
    // "extra" is one the sheet has no field for; it is there to show that existing entries are
    // sent back unaltered.
    QString project = QStringLiteral(R"({"metadata": {"film_world_id": "w-1"}, "scenes": [{"uid": "scene-7",
        "reference_videos": [{"url": "https://cdn.example.com/old.mp4", "name": "Old", "extra": 3}]}]})");
    std::shared_ptr<MemoryDefaults> defaults = std::make_shared<MemoryDefaults>();
    std::shared_ptr<TestClock> clock = std::make_shared<TestClock>();
    // Must stay declared after clock: members are initialised in declaration order, and this one
    // dereferences it.
    std::shared_ptr<TestSleeper> sleeper = std::make_shared<TestSleeper>(*clock);
};

} // namespace

// --- Rules

TEST(SceneActionRules, SchemaOfferKindsSettingsWorldAndAddresses)
{
    struct Offer {
        const char *answer;
        bool offered;
    };
    // Two conditions decide: available must not be the boolean false, and input_schema must be
    // there. So the string "false" and a missing available both count as offered, while
    // {"available": true} without a schema does not.
    for (const Offer &c : {Offer{R"({"available": "false", "input_schema": {}})", true},
             Offer{R"({"available": false, "input_schema": {}})", false}, Offer{R"({"input_schema": {}})", true},
             Offer{R"({"available": true})", false}, Offer{"{}", false}})
        EXPECT_EQ(actionSchemaOffered(object(QString::fromLatin1(c.answer))), c.offered) << c.answer;

    // Scalars become text and keep their order, while null and objects are dropped: of the six
    // entries four remain, the number 5 as "5" and true as "true".
    EXPECT_EQ(entityKinds(object(QStringLiteral(
                  R"({"input_schema": {"properties": {"kind": {"enum": ["place", 5, true, null, {}, 12345]}}}})"))),
        (QStringList{QStringLiteral("place"), QStringLiteral("5"), QStringLiteral("true"), QStringLiteral("12345")}));
    EXPECT_TRUE(entityKinds(object(QStringLiteral(R"({"input_schema": {"properties": {"kind": {}}}})"))).isEmpty());

    struct Setting {
        const char *settings;
        bool on;
    };
    // Strictly the boolean true turns it on. The text "true" and the number 1 read as off, and so
    // does a document that is an array, without an error.
    for (const Setting &c : {Setting{"{}", false}, Setting{R"({"metadata": {}})", false},
             Setting{R"({"metadata": {"scene_board_references": "true"}})", false},
             Setting{R"({"metadata": {"scene_board_references": 1}})", false},
             Setting{R"({"metadata": {"scene_board_references": true}})", true}, Setting{"[]", false}})
        EXPECT_EQ(boardReferencesOn(JSONValue::parse(c.settings)), c.on) << c.settings;

    // A number is a valid identifier, so 0 becomes the text "0" and is not mistaken for a missing
    // link. An empty text does count as no link.
    EXPECT_EQ(linkedWorldID(object(QStringLiteral(R"({"metadata": {"film_world_id": 0}})"))), QStringLiteral("0"));
    EXPECT_FALSE(linkedWorldID(object(QStringLiteral(R"({"metadata": {"film_world_id": ""}})"))));
    EXPECT_FALSE(linkedWorldID(object(QStringLiteral(R"({"metadata": {}})"))));

    EXPECT_TRUE(isHttpsVideoURL(QStringLiteral("https://cdn.example.com/a.mp4")));
    // In turn: the wrong scheme, a path without a host, a bare scheme, an address without a
    // scheme, and nothing at all.
    for (const char *refused : {"http://cdn.example.com/a.mp4", "https:///a.mp4", "https://", "cdn.example.com/a.mp4", ""})
        EXPECT_FALSE(isHttpsVideoURL(QString::fromLatin1(refused))) << refused;

    // Zero is the first moment of the clip and is allowed. Infinity and NaN need their own
    // refusal, as a plain test for being below zero lets both through.
    EXPECT_TRUE(isSendableTimestamp(0));
    for (const double refused : {-1.0, std::numeric_limits<double>::infinity(), std::nan("")})
        EXPECT_FALSE(isSendableTimestamp(refused));

    // A scene's references: only a list under the matching uid (a number uid matches its text).
    const auto videos = [](const char *project) {
        return sceneReferenceVideos(object(QString::fromLatin1(project)), QStringLiteral("7"));
    };
    // The scene without a uid is passed over, and the number 7 matches the text "7". The refusals
    // that follow yield no value rather than an empty list. The difference matters because saving
    // sends the whole list: an unknown list taken as empty would send the new video without those
    // already there.
    EXPECT_EQ(videos(R"({"scenes": [{}, {"uid": 7, "reference_videos": [1]}]})"), JSONValue::Array{JSONValue(1)});
    EXPECT_FALSE(videos(R"({"scenes": [{"uid": "7"}]})"));
    EXPECT_FALSE(videos(R"({"scenes": {"uid": "7"}})"));
    EXPECT_FALSE(videos(R"({"scenes": [{"uid": "8", "reference_videos": []}]})"));
}

// --- The take sheet

TEST(SceneTakeAction, EachModeSendsItsActionAndACompletedRunReloadsTheStoryboard)
{
    struct Case {
        // Three meanings in one field: an address picks that take, a null string still sends
        // select_scene_take but with an empty video_url, and no value at all means stopping the
        // shoot. Collapsing the last two would send the wrong action.
        std::optional<QString> take;
        const char *action;
        const char *parameters;
    };
    for (const Case &c : {Case{QStringLiteral("https://media.example.com/take-2.mp4"), "select_scene_take",
                              R"({"scene_index": 2, "video_url": "https://media.example.com/take-2.mp4"})"},
             Case{QString(), "select_scene_take", R"({"scene_index": 2, "video_url": ""})"},
             Case{std::nullopt, "stop_scene_shoot", R"({"scene_index": 2})"}}) {
        SheetTools tools;
        SceneTakeAction take(tools.services(), actionScene(), c.take);
        run(take.confirm());
        EXPECT_EQ(tools.sentAction(), QString::fromLatin1(c.action));
        EXPECT_EQ(tools.sentParameters(), JSONValue::parse(c.parameters));
        EXPECT_EQ(tools.lastArguments(QStringLiteral("storychat_ensure_thread")),
            JSONValue::parse(R"({"storyboard_id": "film-1"})"));
        EXPECT_TRUE(take.operation().complete());
        EXPECT_EQ(tools.refreshes, 1);
        EXPECT_FALSE(take.submitting());
        // Every call carried the scope read when the sheet was shown.
        ASSERT_FALSE(tools.scopes.isEmpty());
        for (const QString &scope : tools.scopes)
            EXPECT_EQ(scope, QStringLiteral("scope-1"));
    }
}

// The sheet is made first and the workspace altered afterwards, so confirm() has to compare the
// present state with the one it was shown for. The five cases are another account, another film,
// no film, the scene moved from 2 to 3, and the scene gone.
TEST(SceneTakeAction, AChangedAccountStoryboardOrSceneSendsAndShowsNothing)
{
    const std::vector<std::function<void(SheetTools &)>> changes{
        [](SheetTools &tools) { tools.scope = QStringLiteral("scope-2"); },
        [](SheetTools &tools) { tools.storyboard = QStringLiteral("film-2"); },
        [](SheetTools &tools) { tools.storyboard.reset(); },
        [](SheetTools &tools) { tools.scenes = {actionScene(3)}; },
        [](SheetTools &tools) { tools.scenes.clear(); },
    };
    for (std::size_t index = 0; index < changes.size(); ++index) {
        SheetTools tools;
        SceneTakeAction take(tools.services(), actionScene(), std::nullopt);
        changes[index](tools);
        run(take.confirm());
        // An empty log means the guard comes before the first step, so not even the schema was
        // asked for. The press leaves no message, and the button stays usable.
        EXPECT_TRUE(tools.log.isEmpty()) << index;
        EXPECT_FALSE(take.shownError()) << index;
        EXPECT_TRUE(take.canConfirm()) << index;
    }
}

TEST(SceneTakeAction, OnlyTheBooleanFalseMakesTheSchemaUnreadable)
{
    SheetTools tools;
    // The inner quotes are part of the value, so the server's answer holds a string here and not a
    // boolean.
    tools.available = QStringLiteral(R"("false")");
    SceneTakeAction accepted(tools.services(), actionScene(), std::nullopt);
    run(accepted.confirm());
    EXPECT_EQ(tools.calls(QStringLiteral("storychat_production_action")), 1);

    SheetTools refusing;
    refusing.available = QStringLiteral("false");
    SceneTakeAction refused(refusing.services(), actionScene(), std::nullopt);
    run(refused.confirm());
    EXPECT_EQ(refused.shownError(), kReadError);
    // The schema is the first step. When it is refused the run ends there, with no thread asked
    // for and no action sent.
    EXPECT_EQ(refusing.calls(QStringLiteral("storychat_ensure_thread")), 0);
    EXPECT_EQ(refusing.calls(QStringLiteral("storychat_production_action")), 0);
    EXPECT_FALSE(refused.submitting());
}

TEST(SceneTakeAction, ThreadIsAskedAgainOnlyAfterItsOwnFailureAndTheFirstMessageStays)
{
    SheetTools tools;
    // Makes this one tool throw while the others go on answering, so the schema step passes and
    // the failure falls exactly on the thread step.
    tools.thrown[QStringLiteral("storychat_ensure_thread")] =
        std::make_exception_ptr(MCPClientError::transport(0, QStringLiteral("The service is unreachable.")));
    SceneTakeAction take(tools.services(), actionScene(), QStringLiteral("https://media.example.com/take.mp4"));
    run(take.confirm());
    EXPECT_EQ(take.shownError(), QStringLiteral("The service is unreachable."));
    EXPECT_EQ(tools.calls(QStringLiteral("storychat_production_action")), 0);

    // The thread is found now, and the run fails: its message stays behind the first one.
    tools.thrown.clear();
    tools.status = QStringLiteral("failed");
    run(take.confirm());
    EXPECT_EQ(tools.calls(QStringLiteral("storychat_ensure_thread")), 2);
    EXPECT_TRUE(take.operation().error());
    // Two messages exist by now, the sheet's own from the thread step and the operation's from the
    // failed run. The sheet's own is shown first and is not cleared by a later press.
    EXPECT_EQ(take.shownError(), QStringLiteral("The service is unreachable."));
    EXPECT_EQ(tools.refreshes, 0);

    // After the failed run the next press skips the thread step and resumes the same request.
    tools.status = QStringLiteral("completed");
    run(take.confirm());
    EXPECT_EQ(tools.calls(QStringLiteral("storychat_ensure_thread")), 2);
    EXPECT_TRUE(take.operation().complete());
}

TEST(SceneTakeAction, CloseTakesTheReceiptOfACompletedRunAndKeepsAFailedOnesReceipt)
{
    SheetTools failing;
    failing.status = QStringLiteral("failed");
    SceneTakeAction failed(failing.services(), actionScene(), std::nullopt);
    run(failed.confirm());
    failed.close();
    // The key is put together from the account scope, the thread, the scene's uid and the action.
    // Keeping it after a failure lets a later press find the same request instead of starting
    // another one.
    EXPECT_EQ(freeActionReceiptKeys(*failing.defaults),
        QStringList{QStringLiteral("scene.free.scope-1.th-9.scene-7.stop_scene_shoot")});

    SheetTools tools;
    SceneTakeAction done(tools.services(), actionScene(), std::nullopt);
    run(done.confirm());
    // A completed run still counts as pending, because its receipt is held until close() takes it.
    // Closing then resets the operation, so complete() is false again as well.
    EXPECT_TRUE(done.operation().pending());
    EXPECT_EQ(freeActionReceiptKeys(*tools.defaults).size(), 1);
    done.close();
    EXPECT_TRUE(freeActionReceiptKeys(*tools.defaults).isEmpty());
    EXPECT_FALSE(done.operation().complete());
    EXPECT_FALSE(done.operation().pending());
}

TEST(SceneTakeActionSheet, WhileItRunsCloseAndEscapeAreRefusedAndSavedShowsAfter)
{
    SheetTools tools;
    // Makes the calls pause, so that the sheet can be observed while busy. Without a pause the
    // whole run could be over before click() returns.
    tools.suspend = true;
    QWidget window;
    auto *sheet = new SceneTakeActionSheet(
        new SceneTakeAction(tools.services(), actionScene(), QStringLiteral("https://media.example.com/take.mp4")));
    auto *dialog = new SheetDialog(&window, sheet);
    dialog->open();
    EXPECT_EQ(sheet->confirmButton()->text(), QStringLiteral("Confirm"));
    EXPECT_EQ(sheet->findChild<QLabel *>(QStringLiteral("SceneTakeActionSheet.title"))->text(),
        QStringLiteral("Use this take · free"));
    EXPECT_EQ(sheet->width(), 480);

    sheet->confirmButton()->click();
    ASSERT_TRUE(sheet->state().busy());
    EXPECT_FALSE(sheet->closeButton()->isEnabled());
    EXPECT_FALSE(sheet->confirmButton()->isEnabled());
    // QDialog turns Escape into reject(), so calling it directly stands for the key press.
    dialog->reject();
    EXPECT_TRUE(dialog->isVisible());

    ASSERT_TRUE(waitUntil([&] { return !sheet->state().busy(); }));
    // isVisibleTo() asks whether the widget would show once the sheet does, so the check does not
    // depend on the state of the window around it.
    EXPECT_TRUE(sheet->findChild<QWidget *>(QStringLiteral("SceneTakeActionSheet.saved"))->isVisibleTo(sheet));
    // The receipt is still held at this point, hence the wording, yet the button is disabled
    // because a completed run has nothing left to check. Closing is the way on, and it takes the
    // receipt.
    EXPECT_EQ(sheet->confirmButton()->text(), QStringLiteral("Resume checking"));
    EXPECT_FALSE(sheet->confirmButton()->isEnabled());
    sheet->closeButton()->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(freeActionReceiptKeys(*tools.defaults).isEmpty());
}

// --- The board references switch

TEST(SceneBoardReferences, TurningOnSendsTheBooleanUnderTheFilmAndMovesOnlyWithTheReread)
{
    SheetTools tools;
    SceneBoardReferences references(tools.services(), QStringLiteral("film-1"));
    run(references.load());
    // enabled() is an optional: comparing it with false demands a value that was read and is off.
    // A switch not read yet has no value and would fail this line.
    EXPECT_EQ(references.enabled(), false);
    EXPECT_EQ(tools.lastArguments(QStringLiteral("storychat_read_production"))["resource"], JSONValue("project_settings"));

    // While the change runs the switch stays where the last read left it.
    std::optional<bool> shownDuringRun;
    // Replaces the fixture's answer to look at the switch from inside the run, at its last step.
    // The settings already say true by then, so a value of false shows that the switch waits for
    // its own read.
    tools.answers[QStringLiteral("storychat_action_result")] = [&](const JSONValue::Object &) {
        shownDuringRun = references.enabled();
        return object(QStringLiteral(R"({"available": true, "content": "{\"success\": true}"})"));
    };
    run(references.set(true));
    EXPECT_EQ(shownDuringRun, false);
    EXPECT_EQ(tools.sentAction(), QStringLiteral("update_project_settings"));
    EXPECT_EQ(tools.sentParameters(), JSONValue::parse(R"({"scene_board_references": true})"));
    // The setting is read again after the change, and that read may end later than set() does, so
    // the test waits for it. Two reads in all: the one from load() and this one.
    ASSERT_TRUE(waitUntil([&] { return references.enabled() == true; }));
    EXPECT_EQ(tools.calls(QStringLiteral("storychat_read_production")), 2);
    // Taken: the receipt under the film is gone.
    EXPECT_TRUE(freeActionReceiptKeys(*tools.defaults).isEmpty());

    // The same value again sends nothing.
    run(references.set(true));
    EXPECT_EQ(tools.calls(QStringLiteral("storychat_production_action")), 1);
}

TEST(SceneBoardReferences, AFailedChangeKeepsItsReceiptUnderTheFilm)
{
    SheetTools tools;
    tools.status = QStringLiteral("failed");
    SceneBoardReferences references(tools.services(), QStringLiteral("film-1"));
    run(references.load());
    run(references.set(true));
    // The fixture changed its settings when the action was sent, so a new read would have given
    // true. Staying at false shows that the failed run did not move the switch. In the key below,
    // "film" stands where a scene's action has the uid.
    EXPECT_EQ(references.enabled(), false);
    EXPECT_TRUE(references.shownError());
    EXPECT_EQ(freeActionReceiptKeys(*tools.defaults),
        QStringList{QStringLiteral("scene.free.scope-1.th-9.film.update_project_settings")});
}

TEST(SceneBoardReferences, AReadOvertakenByAnotherStoryboardSetsNoValueAndAFailedReadOffersRetry)
{
    SheetTools tools;
    tools.settings = QStringLiteral(R"({"metadata": {"scene_board_references": true}})");
    // The read itself succeeds and says true, but film-2 is open by the time the answer arrives,
    // so the value belongs to a film no longer shown.
    tools.openAfterRead = QStringLiteral("film-2");
    SceneBoardReferences references(tools.services(), QStringLiteral("film-1"));
    run(references.load());
    // Tests for the absence of a value, not for off. The overtaken read is dropped without a
    // message, and loading() must end too, or the switch would look busy for good.
    EXPECT_FALSE(references.enabled());
    EXPECT_FALSE(references.shownError());
    EXPECT_FALSE(references.loading());

    tools.openAfterRead.reset();
    tools.storyboard = QStringLiteral("film-1");
    // Reading the settings goes through the thread as well, so failing the thread step is enough
    // to make the read fail.
    tools.thrown[QStringLiteral("storychat_ensure_thread")] =
        std::make_exception_ptr(MCPClientError::transport(0, QStringLiteral("The service is unreachable.")));
    run(references.load());
    EXPECT_EQ(references.shownError(), QStringLiteral("The service is unreachable."));
    EXPECT_TRUE(references.canRetry());

    tools.thrown.clear();
    // reload() starts the read without handing back a task to await, so its result has to be
    // waited for.
    references.reload();
    ASSERT_TRUE(waitUntil([&] { return references.enabled() == true; }));
    EXPECT_FALSE(references.canRetry());
}

TEST(SceneBoardReferencesToggle, TheSwitchShowsTheReadValueAndTheCaptionTurnsCoralWhenOn)
{
    SheetTools tools;
    tools.settings = QStringLiteral(R"({"metadata": {"scene_board_references": true}})");
    SceneBoardReferencesToggle toggle(new SceneBoardReferences(tools.services(), QStringLiteral("film-1")), nullptr);
    // Hidden until a value is known, so that an unread setting cannot be taken for off. Nothing in
    // this test calls load(): the toggle fetches the value by itself.
    EXPECT_FALSE(toggle.switchButton()->isVisibleTo(&toggle));
    toggle.show();
    ASSERT_TRUE(waitUntil([&] { return toggle.state().enabled().has_value(); }));
    EXPECT_TRUE(toggle.switchButton()->isVisibleTo(&toggle));
    EXPECT_TRUE(toggle.switchButton()->isChecked());
    EXPECT_EQ(toggle.caption()->palette().color(QPalette::WindowText), namedColor(NamedColor::appCoral));

    // A press asks for the change and leaves the switch where the read put it until the next read.
    tools.suspend = true;
    // A checkable button flips itself when clicked, so the toggle has to put the mark back. The
    // paused calls keep the change from finishing before the next line looks.
    toggle.switchButton()->click();
    EXPECT_TRUE(toggle.switchButton()->isChecked());
    ASSERT_TRUE(waitUntil([&] { return tools.calls(QStringLiteral("storychat_production_action")) == 1; }));
    EXPECT_EQ(tools.sentParameters(), JSONValue::parse(R"({"scene_board_references": false})"));
    // The change completes and the setting is read again.
    ASSERT_TRUE(waitUntil([&] {
        // Waits for the change and the following read to settle. The value itself is not compared,
        // since the fixture's settings stay at true after a request with false.
        return !toggle.state().operation().busy() && !toggle.state().loading() && toggle.state().enabled();
    }));
}

// --- The reference sheet

TEST(SceneReferenceAction, AFrameReferenceNeedsAFrameAndEveryTryCarriesTheSheetsOperationID)
{
    SheetTools tools;
    StoryboardScene noFrame = actionScene();
    noFrame.imageURL.reset();
    tools.scenes = {noFrame};
    SceneReferenceAction without(tools.services(), noFrame, QStringLiteral("create_reference"));
    run(without.load());
    // With a name given, the missing frame is the one thing left that can block saving.
    without.name = QStringLiteral("Quay");
    EXPECT_FALSE(without.supported());
    EXPECT_FALSE(without.canSave());
    EXPECT_TRUE(tools.log.isEmpty());

    tools.scenes = {actionScene()};
    SceneReferenceAction frame(tools.services(), actionScene(), QStringLiteral("create_reference"));
    run(frame.load());
    EXPECT_TRUE(tools.log.isEmpty());
    // The spaces are deliberate: the name is sent as typed, untrimmed, as the expected arguments
    // below show.
    frame.name = QStringLiteral(" Quay ");
    tools.thrown[QStringLiteral("create_reference")] =
        std::make_exception_ptr(MCPClientError::transport(0, QStringLiteral("The connection closed.")));
    // The failure leaves the sheet savable, and the second press goes out under the same op_id, so
    // both tries can be told to be one request. A fresh identifier for each try would make the
    // retry look like a second reference.
    run(frame.save());
    EXPECT_EQ(frame.shownError(), QStringLiteral("The connection closed."));
    EXPECT_TRUE(frame.canSave());
    tools.thrown.clear();
    run(frame.save());
    EXPECT_TRUE(frame.frameSaved());
    EXPECT_FALSE(frame.canSave());
    ASSERT_EQ(tools.calls(QStringLiteral("create_reference")), 2);
    EXPECT_EQ(tools.lastArguments(QStringLiteral("create_reference")),
        JSONValue(JSONValue::Object{{QStringLiteral("name"), JSONValue(" Quay ")},
            {QStringLiteral("image_url"), JSONValue("https://media.example.com/frame.png")},
            {QStringLiteral("storyboard_id"), JSONValue("film-1")}, {QStringLiteral("op_id"), JSONValue(frame.requestID())}}));
    // The log holds the arguments of both tries, which shows that the failed first call carried
    // the identifier too.
    for (const QString &call : tools.log)
        EXPECT_TRUE(call.contains(frame.requestID()));
}

TEST(SceneReferenceAction, PinningAFrameOffersTheSchemasKindsAndNeedsALinkedWorld)
{
    SheetTools tools;
    tools.kinds = QStringLiteral(R"(["place", 5, true, null])");
    tools.project = QStringLiteral(R"({"metadata": {"film_world_id": 0}})");
    SceneReferenceAction pin(tools.services(), actionScene(), QStringLiteral("film_board_entity_save"));
    run(pin.load());
    EXPECT_EQ(pin.entityKinds(), (QStringList{QStringLiteral("place"), QStringLiteral("5"), QStringLiteral("true")}));
    // The first usable kind is chosen beforehand, so saving needs no more than a name.
    EXPECT_EQ(pin.entityKind, QStringLiteral("place"));
    EXPECT_EQ(pin.worldID(), QStringLiteral("0"));
    EXPECT_TRUE(pin.supported());
    pin.name = QStringLiteral("Quay");
    run(pin.save());
    // The world goes out as the text "0" although the project holds a number. The one frame serves
    // as both the canon and the current picture.
    EXPECT_EQ(tools.sentParameters(), JSONValue::parse(R"({"film_world_id": "0", "name": "Quay", "kind": "place",
        "canon_url": "https://media.example.com/frame.png", "current_url": "https://media.example.com/frame.png",
        "locked": true})"));

    SheetTools unlinked;
    unlinked.project = QStringLiteral(R"({"metadata": {"film_world_id": ""}})");
    SceneReferenceAction refused(unlinked.services(), actionScene(), QStringLiteral("film_board_entity_save"));
    run(refused.load());
    EXPECT_EQ(refused.shownError(), QStringLiteral("Link a film world before pinning a frame."));
    refused.name = QStringLiteral("Quay");
    // The name is filled in first, so the refusal can come from nothing but the missing world.
    EXPECT_FALSE(refused.canSave());

    SheetTools kindless;
    // Neither entry can be turned into text, so no kind is left to offer. That counts as an
    // unreadable answer and ends the load before the thread is asked for.
    kindless.kinds = QStringLiteral("[null, {}]");
    SceneReferenceAction noKinds(kindless.services(), actionScene(), QStringLiteral("film_board_entity_save"));
    run(noKinds.load());
    EXPECT_EQ(noKinds.shownError(), kReadError);
    EXPECT_EQ(kindless.calls(QStringLiteral("storychat_ensure_thread")), 0);
}

TEST(SceneReferenceAction, AVideoReferenceNeedsAnHttpsAddressWithAHostAndKeepsTheExistingOnes)
{
    SheetTools tools;
    SceneReferenceAction add(tools.services(), actionScene(), QStringLiteral("set_scene_reference_videos"));
    run(add.load());
    ASSERT_TRUE(add.supported());
    add.name = QStringLiteral("Harbour");
    for (const char *refused : {"http://cdn.example.com/new.mp4", "https:///new.mp4"}) {
        add.source = QString::fromLatin1(refused);
        run(add.save());
        EXPECT_EQ(add.shownError(), QStringLiteral("Enter a valid HTTPS video URL.")) << refused;
        EXPECT_EQ(tools.calls(QStringLiteral("storychat_production_action")), 0) << refused;
        // A refused address is for the user to correct, so saving stays possible and nothing has
        // been sent.
        EXPECT_TRUE(add.canSave());
    }
    add.source = QStringLiteral("https://cdn.example.com/new.mp4");
    run(add.save());
    // The old entry goes first and keeps its unknown key; the new one is appended with just its
    // address and name.
    EXPECT_EQ(tools.sentParameters(), JSONValue::parse(R"({"scene_index": 2, "reference_videos": [
        {"url": "https://cdn.example.com/old.mp4", "name": "Old", "extra": 3},
        {"url": "https://cdn.example.com/new.mp4", "name": "Harbour"}]})"));
    EXPECT_TRUE(add.saved());
    // The earlier message outlives the successful save, so saved() and not the absence of an error
    // tells whether it worked.
    EXPECT_EQ(add.shownError(), QStringLiteral("Enter a valid HTTPS video URL."));
    EXPECT_EQ(tools.refreshes, 1);

    // A project that does not name the scene's references: adding stays off.
    SheetTools unknown;
    unknown.project = QStringLiteral(R"({"scenes": [{"uid": "scene-7"}]})");
    SceneReferenceAction blind(unknown.services(), actionScene(), QStringLiteral("set_scene_reference_videos"));
    run(blind.load());
    EXPECT_FALSE(blind.supported());
    EXPECT_TRUE(blind.shownError()->startsWith(QStringLiteral("The server did not return the current video references.")));
}

TEST(SceneReferenceAction, AMomentBelowZeroOrAMovedSceneSendsNothing)
{
    SheetTools tools;
    SceneReferenceAction grab(tools.services(), actionScene(), QStringLiteral("grab_video_reference"));
    run(grab.load());
    ASSERT_TRUE(grab.supported());
    grab.name = QStringLiteral("Glance");
    // Unlike a refused address, a moment below zero is turned down without a message.
    grab.timestamp = -1;
    run(grab.save());
    EXPECT_EQ(tools.calls(QStringLiteral("storychat_production_action")), 0);
    EXPECT_FALSE(grab.shownError());

    // The moment is valid again at 0, so the scene's move from 2 to 4 is what stops this press.
    // Once it is back at 2 the same sheet saves, without being loaded again.
    tools.scenes = {actionScene(4)};
    grab.timestamp = 0;
    run(grab.save());
    EXPECT_EQ(tools.calls(QStringLiteral("storychat_production_action")), 0);

    tools.scenes = {actionScene()};
    run(grab.save());
    EXPECT_EQ(tools.sentParameters(), JSONValue::parse(R"({"scene_index": 2,
        "video_url": "https://media.example.com/clip.mp4", "timestamp": 0, "name": "Glance"})"));
    EXPECT_TRUE(grab.operation().complete());
    grab.close();
    EXPECT_TRUE(freeActionReceiptKeys(*tools.defaults).isEmpty());
}

TEST(SceneReferenceActionSheet, TheVideoReferenceModeAsDrawn)
{
    SheetTools tools;
    QWidget window;
    auto *sheet = new SceneReferenceActionSheet(
        new SceneReferenceAction(tools.services(), actionScene(), QStringLiteral("set_scene_reference_videos")));
    auto *dialog = new SheetDialog(&window, sheet);
    dialog->open();
    ASSERT_TRUE(waitUntil([&] { return sheet->state().supported(); }));
    EXPECT_EQ(sheet->findChild<QLabel *>(QStringLiteral("SceneReferenceActionSheet.title"))->text(),
        QStringLiteral("Add video reference"));
    // The fields follow the mode: adding a video has an address field and no moment, so
    // timestampField() is null here and callers must check it.
    ASSERT_NE(sheet->sourceField(), nullptr);
    EXPECT_EQ(sheet->timestampField(), nullptr);
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    // Spaces alone count as no name, even though a name with spaces around it is sent with them.
    sheet->nameField()->setText(QStringLiteral("   "));
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    sheet->nameField()->setText(QStringLiteral("Harbour at dusk"));
    sheet->sourceField()->setText(QStringLiteral("https://cdn.example.com/dusk.mp4"));
    EXPECT_TRUE(sheet->saveButton()->isEnabled());
    EXPECT_EQ(sheet->saveButton()->text(), QStringLiteral("Save reference"));
    saveUiScreenshot(*dialog, QStringLiteral("SceneReferenceActionSheet-AddVideoReference"));
    sheet->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return sheet->state().saved(); }));
    EXPECT_TRUE(sheet->findChild<QWidget *>(QStringLiteral("SceneReferenceActionSheet.saved"))->isVisibleTo(sheet));
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
}

// "Shoot anyway" after a lost answer, in its sheet over a window as the program opens it: the lost text is read in
// full and every button keeps the height and width its text asks, inside the sheet.
TEST(SceneShootSheetView, ALostShotLaysOutItsTextAndButtonsInFull)
{
    // Declared before the window, so it outlives the widgets whose services hold a reference to
    // it.
    int starts = 0;
    SceneShootModel::Services services;
    services.quote = [](StoryboardScene, JSONValue::Object) -> QCoro::Task<std::pair<double, QString>> {
        co_return std::pair(12.5, QStringLiteral("op-1"));
    };
    services.request = [](StoryboardScene, JSONValue::Object extras) -> PaidCallRequest {
        return PaidCallRequest{QStringLiteral("start_scene_generation"), std::move(extras)};
    };
    services.send = [&starts](QString, JSONValue::Object) -> QCoro::Task<> {
        ++starts;
        // A lost connection leaves open whether the shot was started. That is why the model
        // reports it as lost and offers to check again, and why the count of one start matters
        // below.
        throw MCPClientError::connectionLost(QStringLiteral("reset"));
        // Not reached, but needed: a lambda is a coroutine only if its body holds a co_ keyword.
        // Without it the exception would leave the call itself instead of arriving through the
        // awaited task.
        co_return;
    };
    StoryboardScene scene;
    scene.uid = QStringLiteral("s3");
    scene.position = 2;
    QMainWindow window;
    window.resize(1280, 800);
    window.show();
    auto *sheet = new SceneShootSheet(new SceneShootModel(scene, SceneShootModel::Mode::force, services));
    auto *dialog = new SheetDialog(&window, sheet);
    dialog->open();
    // The price comes from an awaited quote, so the button is ready only after the event loop has
    // run. The 12.5 in its text is the quoted amount.
    ASSERT_TRUE(waitUntil([&] { return sheet->confirmButton()->isVisible() && sheet->confirmButton()->isEnabled(); }));
    EXPECT_EQ(sheet->confirmButton()->text(), QStringLiteral("Shoot anyway · 12.5 cr"));
    sheet->confirmButton()->click();
    ASSERT_TRUE(waitUntil([&] { return sheet->model().lost() && !sheet->model().running(); }));
    EXPECT_EQ(starts, 1);
    // Lets the pending layout work run after the text and buttons have changed; sizes read earlier
    // could still be those of the previous state.
    QCoreApplication::processEvents();

    EXPECT_EQ(sheet->confirmButton()->text(), QStringLiteral("Check again"));
    EXPECT_EQ(sheet->priceButton()->text(), QStringLiteral("Make another · charged again"));
    QLabel *failure = sheet->failureLabel();
    EXPECT_EQ(failure->text(), paidCallLostText());
    // The text wraps, so its size hint alone says little: the height needed depends on the width
    // the label was really given.
    EXPECT_GE(failure->height(), failure->heightForWidth(failure->width())) << "the lost text is not cut";
    const QRect inside = sheet->rect();
    for (TessaryButton *button : {sheet->cancelButton(), sheet->priceButton(), sheet->confirmButton()}) {
        SCOPED_TRACE(button->text().toStdString());
        ASSERT_TRUE(button->isVisible());
        EXPECT_GE(button->height(), button->sizeHint().height()) << "squashed to " << button->height() << " px";
        EXPECT_GE(button->width(), button->sizeHint().width());
        // Each button has coordinates relative to its own parent, so its corner is mapped to the
        // sheet before the rectangles are compared.
        EXPECT_TRUE(inside.contains(QRect(button->mapTo(sheet, QPoint(0, 0)), button->size())));
    }
    EXPECT_TRUE(dialog->rect().contains(QRect(sheet->mapTo(dialog, QPoint(0, 0)), sheet->size())));
    dialog->close();
}
