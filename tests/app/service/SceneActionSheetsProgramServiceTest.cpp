// The scene action sheets in the program as main() puts it together, signed in to the seeded stand-in, on the
// storyboards destination with "Rainy Street" open: an earlier take of scene 3 chosen in its preparation log becomes
// the scene's clip; two video references added one after the other are read back from the project in that order;
// a frame reference whose reply was lost, saved again, is made once.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/Program.h"
#include "Tessary/app/RootView.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/OpenStoryboard.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/storyboard/actions/SceneFreeAction.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"
#include "Tessary/storyboard/ui/production/StoryboardWorkspaceView.h"
#include "Tessary/storyboard/ui/scenereview/SceneActionSheets.h"
#include "Tessary/storyboard/ui/scenereview/SceneAgentReportView.h"
#include "Tessary/ui/ShellRequests.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/app/service/StoryboardFilmOnStandIn.h"
#include "tests/qaservice/QAService.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>

using namespace tessary;
using namespace tessary::test;

namespace {

// The program on the stand-in with "Rainy Street" open in the storyboards destination's production view.
struct RainyStreet {
    // A fatal assertion only leaves the function it stands in, so each test wraps this call in
    // ASSERT_NO_FATAL_FAILURE; otherwise it would go on with null pointers.
    void open()
    {
        ASSERT_NO_FATAL_FAILURE(started.start());
        projects = StoryboardProjects::of(started.model());
        ASSERT_NE(projects, nullptr);
        production = openStreet(started);
        ASSERT_NE(production, nullptr);
    }

    // The reference sheet of the first scene for an action, once it has read what Save needs (or failed to).
    SceneReferenceActionSheet *referenceSheet(const char *action)
    {
        const StoryboardScene first = projects->storyboardScenes().at(0);
        // The sheet is raised by editing the production state, not by a click. It is looked up on
        // the next statement without a wait, so the edit has to raise it before returning.
        production->state().editSheets([&](ProductionState::Sheets &fields) {
            fields.referenceAction = ReferenceAction{.scene = first, .action = QString::fromLatin1(action)};
        });
        SheetDialog *dialog = production->sheets().sheet(ProductionSheet::referenceAction);
        auto *sheet = dialog ? dialog->findChild<SceneReferenceActionSheet *>() : nullptr;
        // create_reference skips this wait, and its test expects supported() at once. The
        // string_view makes this a comparison of characters, not of pointers. The result of the
        // wait is dropped: after a timeout the sheet is still returned, and the caller's check of
        // supported() fails with the shown error.
        if (sheet && action != std::string_view("create_reference"))
            waitUntil([sheet] { return sheet->state().supported() || sheet->state().shownError(); }, std::chrono::seconds(30));
        return sheet;
    }

    QJsonObject workspace() const
    {
        return QJsonDocument::fromJson(started.qa.controlRequest("GET", QStringLiteral("/__workspace"))).object();
    }

    StartedProgramOnStandIn started;
    // Both pointers are borrowed from the running program and are valid only while `started`
    // lives; nothing here deletes them.
    StoryboardProjects *projects = nullptr;
    StoryboardProductionView *production = nullptr;
};

} // namespace

TEST(SceneActionSheetsProgramService, AnEarlierTakeChosenInThePreparationLogBecomesTheScenesClip)
{
    RainyStreet street;
    ASSERT_NO_FATAL_FAILURE(street.open());
    // A copy, counted from zero: index 2 is scene 3. It does not follow later rereads, which is
    // why the scene is fetched again after the take is chosen.
    const StoryboardScene tram = street.projects->storyboardScenes().at(2);
    ASSERT_EQ(tram.uid, QStringLiteral("scene-street-3"));
    // With no clip at the start, the URL found at the end can only have come from choosing the
    // take.
    ASSERT_FALSE(tram.videoURL);

    street.production->state().editSheets([&](ProductionState::Sheets &fields) { fields.reportScene = tram; });
    SheetDialog *log = street.production->sheets().sheet(ProductionSheet::report);
    ASSERT_NE(log, nullptr);
    auto *report = log->findChild<SceneAgentReportView *>();
    ASSERT_NE(report, nullptr);
    // The button is found by object name and is waited for, as the log's takes are not expected to
    // be there as soon as it opens. Index 1 is the take whose URL ends in take=2.
    ASSERT_TRUE(waitUntil([&] { return report->findChild<QPushButton *>(QStringLiteral("SceneAgentReport.take.1.use")); },
        std::chrono::seconds(30)));
    report->findChild<QPushButton *>(QStringLiteral("SceneAgentReport.take.1.use"))->click();
    ASSERT_TRUE(waitUntil([&] { return report->takeSheet() != nullptr; }));
    auto *sheet = report->takeSheet()->findChild<SceneTakeActionSheet *>();
    ASSERT_NE(sheet, nullptr);
    const QString take = *sheet->state().takeURL();
    EXPECT_TRUE(take.endsWith(QStringLiteral("scene-4.mp4?take=2"))) << take.toStdString();

    sheet->confirmButton()->click();
    // Both conditions matter: the scene is read below without another wait, so the reread has to
    // be over by the time the sheet stops being busy.
    ASSERT_TRUE(waitUntil([&] { return sheet->state().operation().complete() && !sheet->state().busy(); },
        std::chrono::seconds(30)));
    EXPECT_FALSE(sheet->state().shownError());
    // The storyboard was read again: the scene's clip is the take.
    const StoryboardScene now = street.projects->storyboardScenes().at(2);
    ASSERT_TRUE(now.videoURL);
    EXPECT_EQ(now.videoURL->toString(), take);

    // Close takes the receipt: a later sheet for this scene asks afresh.
    const AppEnvironment &environment = street.started.model().environment();
    const Defaults &defaults = *(environment.standardDefaults ? environment.standardDefaults : environment.defaults);
    // The keys are listed anew on each call, so the same lambda serves before and after Close. The
    // pattern is anchored and its dots are escaped: a key ending in
    // .scene-street-30.select_scene_take would not count.
    const auto receipts = [&defaults] {
        return defaults.keys().filter(QRegularExpression(QStringLiteral("^scene\\.free\\..*\\.scene-street-3\\.select_scene_take$")));
    };
    EXPECT_EQ(receipts().size(), 1);
    sheet->closeButton()->click();
    // No wait here: the receipt has to be gone by the time the click returns.
    EXPECT_TRUE(receipts().isEmpty());
    log->reject();
}

TEST(SceneActionSheetsProgramService, VideoReferencesAddedOneAfterAnotherAreReadBackInThatOrder)
{
    RainyStreet street;
    ASSERT_NO_FATAL_FAILURE(street.open());
    // The second pass is the telling one. A save that sent only its own entry would leave one
    // video, "New", where the end of the test expects two.
    for (const char *name : {"Old", "New"}) {
        SceneReferenceActionSheet *sheet = street.referenceSheet("set_scene_reference_videos");
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(sheet->state().supported()) << sheet->state().shownError().value_or(QString()).toStdString();
        sheet->nameField()->setText(QString::fromLatin1(name));
        sheet->sourceField()->setText(QStringLiteral("https://cdn.vemaris.com/%1.mp4").arg(QString::fromLatin1(name)));
        sheet->saveButton()->click();
        ASSERT_TRUE(waitUntil([&] { return sheet->state().saved() && !sheet->state().busy(); }, std::chrono::seconds(30)))
            << sheet->state().shownError().value_or(QString()).toStdString();
        sheet->closeButton()->click();
        // Closing has to clear the request in the state, so that the next pass raises a new sheet
        // that reads the list just saved.
        EXPECT_FALSE(street.production->state().sheets().referenceAction);
    }

    // A new sheet reads the project's list of the scene: the first reference first, the new one last.
    SceneReferenceActionSheet *sheet = street.referenceSheet("set_scene_reference_videos");
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->state().existingVideos());
    const JSONValue::Array &videos = *sheet->state().existingVideos();
    ASSERT_EQ(videos.size(), 2u);
    EXPECT_EQ(videos[0], JSONValue::parse(R"({"url": "https://cdn.vemaris.com/Old.mp4", "name": "Old"})"));
    EXPECT_EQ(videos[1], JSONValue::parse(R"({"url": "https://cdn.vemaris.com/New.mp4", "name": "New"})"));
    sheet->closeButton()->click();
}

TEST(SceneActionSheetsProgramService, AFrameReferenceWhoseReplyWasLostIsMadeOnceWhenSavedAgain)
{
    RainyStreet street;
    ASSERT_NO_FATAL_FAILURE(street.open());
    // Set before the first Save, with a count of 1: the first create_reference loses its reply and
    // the second is answered.
    street.started.qa.controlRequest("POST", QStringLiteral("/__storychat-session"),
        QByteArrayLiteral(R"({"lostReplies": {"create_reference": 1}})"));
    SceneReferenceActionSheet *sheet = street.referenceSheet("create_reference");
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->state().supported());
    sheet->nameField()->setText(QStringLiteral("Neon street"));
    sheet->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return sheet->state().shownError() && !sheet->state().busy(); }, std::chrono::seconds(30)));
    EXPECT_TRUE(sheet->saveButton()->isEnabled());
    // Saved again from the same sheet on purpose, since the request id belongs to its state. Two
    // calls with one id leave one reference; a fresh id on the second click would fail the op_id
    // checks below.
    sheet->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return sheet->state().frameSaved(); }, std::chrono::seconds(30)));

    const QJsonObject workspace = street.workspace();
    const QJsonArray calls = workspace[QStringLiteral("referenceCalls")].toArray();
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0][QStringLiteral("op_id")].toString(), sheet->state().requestID());
    EXPECT_EQ(calls[1][QStringLiteral("op_id")].toString(), sheet->state().requestID());
    const QJsonArray references = workspace[QStringLiteral("references")].toArray();
    ASSERT_EQ(references.size(), 1);
    EXPECT_EQ(references[0][QStringLiteral("name")].toString(), QStringLiteral("Neon street"));
    EXPECT_EQ(references[0][QStringLiteral("storyboard_id")].toString(), street.started.model().openStoryboard().selectedStoryboardID().value_or(QString()));
    sheet->closeButton()->click();
}

TEST(SceneActionSheetsProgramService, TheVideoStepsSwitchTurnsTheBoardReferencesOnAndMovesAfterTheReread)
{
    RainyStreet street;
    ASSERT_NO_FATAL_FAILURE(street.open());
    // The toggle's host does not exist until the videos stage is chosen. Leaving that stage only
    // hides it, so the last check can still dereference it.
    EXPECT_EQ(street.production->boardReferencesToggle(), nullptr);
    street.production->state().editStage([](ProductionState::Stage &stage) { stage.activeStage = QStringLiteral("videos"); });
    ASSERT_NE(street.production->boardReferencesToggle(), nullptr);
    auto *toggle = street.production->boardReferencesToggle()->findChild<SceneBoardReferencesToggle *>();
    ASSERT_NE(toggle, nullptr);
    // enabled() is empty until the setting has been read, which keeps "not known yet" apart from
    // "off".
    ASSERT_TRUE(waitUntil([&] { return toggle->state().enabled().has_value(); }, std::chrono::seconds(30)))
        << toggle->state().shownError().value_or(QString()).toStdString();
    EXPECT_FALSE(toggle->switchButton()->isChecked());

    toggle->switchButton()->click();
    // Straight after the click the switch must still show the old value; it moves only once the
    // new one has been read back.
    EXPECT_FALSE(toggle->switchButton()->isChecked());
    // An empty optional never equals true, so the wait cannot end on a value that is missing.
    ASSERT_TRUE(waitUntil([&] { return toggle->state().enabled() == true; }, std::chrono::seconds(30)))
        << toggle->state().shownError().value_or(QString()).toStdString();
    EXPECT_TRUE(toggle->switchButton()->isChecked());

    // The stand-in ran the change with the boolean, and holds it.
    const QJsonObject actions =
        QJsonDocument::fromJson(street.started.qa.controlRequest("GET", QStringLiteral("/__storychat-actions"))).object();
    int changes = 0;
    for (const QJsonValue &run : actions[QStringLiteral("runs")].toObject()) {
        if (run[QStringLiteral("action")].toString() != QLatin1String("update_project_settings"))
            continue;
        ++changes;
        // The whole object is compared, so an extra parameter, or the text "true" in place of the
        // boolean, would fail.
        EXPECT_EQ(run[QStringLiteral("parameters")].toObject(),
            (QJsonObject{{QStringLiteral("scene_board_references"), true}}));
    }
    EXPECT_EQ(changes, 1);

    street.production->state().editStage([](ProductionState::Stage &stage) { stage.activeStage = QStringLiteral("frames"); });
    EXPECT_FALSE(street.production->boardReferencesToggle()->isVisible());
}
