// The scene sheet in the program as main() puts it together, signed in to the seeded stand-in: with "Rainy Street"
// open on the storyboards destination, its first scene opens in the production view's scene sheet, which shows the
// project engine's prices of its frame and clip, asked without spending; deleting it after the confirmation removes
// it on the service, closes the sheet and drops it from the list. Its tabs edit the scene: a new motion prompt, length
// and two spoken lines saved from the widgets are what the service holds when the sheet opens again, and "Regenerate
// video" (save first, then the clip) asks the price and starts one clip once it is confirmed.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootView.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/editing/StoryboardCastEditing.h"
#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"
#include "Tessary/storyboard/ui/production/StoryboardWorkspaceView.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/storyboard/ui/scenedetail/SceneDetailSections.h"
#include "tests/qaservice/QAService.h"
#include "Tessary/storyboard/ui/scenedetail/SceneDetailViews.h"
#include "Tessary/storyboard/ui/scenedetail/SceneShootSheet.h"
#include "Tessary/storyboard/ui/sheets/SheetBlocks.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/ShellRequests.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/app/service/SeededStreet.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

using namespace tessary;
using namespace tessary::test;

// Presents the film's first scene, waits for both of its prices, then deletes it through the
// sheet's own button. Everything goes through the real program and the service's log of tool
// calls, so the test can tell a price question from a start and count the deletes exactly.
TEST(SceneDetailProgramService, OpensASceneWithBothPricesAndDeletesItAfterConfirming)
{
    StartedProgramOnStandIn started;
    // A fatal failure inside start() only returns from start(). The wrapper turns it into a stop
    // of this test, which would otherwise go on with a program that is not up.
    ASSERT_NO_FATAL_FAILURE(started.start());
    AppModel &model = started.model();
    StoryboardProjects *projects = StoryboardProjects::of(model);
    ShellRequests *requests = ShellRequests::of(model);
    ASSERT_TRUE(projects && requests);

    StoryboardProductionView *opened = openStreet(started);
    ASSERT_NE(opened, nullptr);
    StoryboardProductionView &production = *opened;

    // Taken as a copy because the scene leaves the project's list further down, while its id and
    // uid are still compared after that.
    const StoryboardScene first = projects->storyboardScenes().front();
    // Setting presentedScene is what opens the sheet. The lookup that follows has no wait between,
    // so the sheet has to exist by the time editSheets returns.
    production.state().editSheets([&](ProductionState::Sheets &sheets) { sheets.presentedScene = first; });
    SheetDialog *dialog = production.sheets().sheet(ProductionSheet::scene);
    ASSERT_NE(dialog, nullptr);
    auto *sheet = dialog->findChild<SceneDetailDialog *>();
    ASSERT_NE(sheet, nullptr);
    const SceneDetailModel &detail = sheet->model();
    // The two loading flags only say that no price request is running, not that one brought a
    // price. So the details must be loaded as well, and the two costs are then checked for a value
    // on their own.
    ASSERT_TRUE(waitUntil([&] {
        return detail.detailsLoaded() && !detail.imagePriceLoading() && !detail.videoPriceLoading();
    }, std::chrono::seconds(30)));
    // Presenting a scene also makes it the selected one in the projects model, although nothing
    // here selects it directly.
    EXPECT_EQ(projects->selectedStoryboardSceneID(), first.id);
    ASSERT_TRUE(detail.imageCost().has_value()) << model.activityText().toStdString();
    ASSERT_TRUE(detail.videoCost().has_value()) << model.activityText().toStdString();
    EXPECT_GT(*detail.imageCost(), 0);
    EXPECT_GT(*detail.videoCost(), 0);
    // Both prices of the scene were asked without confirming (the editor's scene cards ask their own beside them),
    // and nothing was started.
    QStringList askedKinds;
    // Price questions and real starts use the same tool and differ in the confirm argument. A call
    // without that argument counts as unconfirmed, hence the false default. The confirm check
    // covers the calls of all scenes, while the kinds are gathered for this scene's uid only.
    for (const auto &arguments : started.qa.toolArguments(QLatin1String("start_scene_generation"))) {
        EXPECT_NE(arguments.value(QStringLiteral("confirm")).toBool(false), true);
        if (arguments.value(QStringLiteral("scene")).toObject().value(QStringLiteral("uid")).toString() == first.uid)
            askedKinds << arguments.value(QStringLiteral("kind")).toString();
    }
    EXPECT_TRUE(askedKinds.contains(QStringLiteral("image")) && askedKinds.contains(QStringLiteral("video")))
        << askedKinds.join(u',').toStdString();

    // Delete, confirmed in the message box.
    QTimer::singleShot(0, [] {
        // This runs from a zero timer queued before the delete button is clicked. A modal box can
        // keep click() from returning until it is answered, so code after the click would come too
        // late to answer it. With no box active it does nothing, and the wait for the sheet to
        // close then fails.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        // The button is found by its destructive role rather than by its text, so a new wording of
        // the question does not break the test.
        for (QAbstractButton *button : box->buttons()) {
            if (box->buttonRole(button) == QMessageBox::DestructiveRole)
                button->click();
        }
    });
    sheet->body().deleteButton()->click();
    ASSERT_TRUE(waitUntil([&] { return production.sheets().sheet(ProductionSheet::scene) == nullptr; },
        std::chrono::seconds(30))) << model.activityText().toStdString();
    // One scene out of six was deleted, so five must remain. This is a wait of its own because the
    // sheet's closing does not say that the list has been updated too. The loop after it makes
    // sure that the missing one is the right one.
    ASSERT_TRUE(waitUntil([&] { return projects->storyboardScenes().size() == 5; }, std::chrono::seconds(30)));
    for (const StoryboardScene &scene : projects->storyboardScenes())
        EXPECT_NE(scene.id, first.id);
    // Exactly one delete may reach the service, and it must carry confirm as true: the answer in
    // the message box has to be passed on with the call.
    const auto deletes = started.qa.toolArguments(QLatin1String("delete_scene"));
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(deletes[0].value(QStringLiteral("confirm")).toBool(), true);

    // The program goes back to home and closes the film, then the event loop turns for about a
    // second (20 times 50 ms). Work queued by the closing can run while the program still exists,
    // before `started` is destroyed at the end of the scope.
    requests->requestTool(AppTool::home);
    projects->closeStoryboard();
    for (int turn = 0; turn < 20; ++turn)
        QTest::qWait(50);
}



// Edits one scene through its widgets, checks the one patch the service got, reopens the sheet
// from the reloaded scene, and only then starts a clip. The order matters: the clip part relies on
// the sheet having no unsaved edits, so that saving first sends no second edit.
TEST(SceneDetailProgramService, EditsSavedFromTheTabsAreWhatTheServiceHoldsAndTheClipStartsAfterItsPrice)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    AppModel &model = started.model();
    StoryboardProjects *projects = StoryboardProjects::of(model);
    StoryboardProductionView *production = openStreet(started);
    ASSERT_NE(production, nullptr);
    // A scene none of whose media is being made, so that its clip can be started.
    StoryboardScene second;
    // The first scene with neither frame nor clip in the making is kept; once `second` has a uid,
    // later scenes are passed over. An empty uid after the loop means that there was no such
    // scene.
    for (const StoryboardScene &scene : projects->storyboardScenes()) {
        if (second.uid.isEmpty() && !projects->isSceneBusy(scene, StoryboardMediaType::image)
            && !projects->isSceneBusy(scene, StoryboardMediaType::video))
            second = scene;
    }
    ASSERT_FALSE(second.uid.isEmpty());
    SceneDetailDialog *sheet = openSceneSheet(*production, second);
    ASSERT_NE(sheet, nullptr);

    // The video input picker lists the modes the service's edit tool names.
    EXPECT_EQ(sheet->model().videoInputModes(), (QStringList{QStringLiteral("auto"), QStringLiteral("first_frame"),
                                                    QStringLiteral("references"), QStringLiteral("continuation"),
                                                    QStringLiteral("last_frame")}));

    // The media tab: the motion prompt and the length; the content tab: two spoken lines.
    sheet->body().tabBar()->button(SceneInspectorTab::media)->click();
    SceneMediaPage *media = sheet->body().mediaPage();
    QPlainTextEdit *motion = media->videoPromptEditor()->editor();
    // Typing goes in at the cursor, so the old prompt is selected first and the new text replaces
    // it. Without this the saved prompt would be a mix of both.
    motion->selectAll();
    QTest::keyClicks(motion, QStringLiteral("The camera rises over the wet roofs"));
    media->durationField()->setValue(7);
    sheet->body().tabBar()->button(SceneInspectorTab::content)->click();
    SceneContentPage *content = sheet->body().contentPage();
    // The scene may already have spoken lines, and new ones are added at the end. With two lines
    // before, the added ones have the indexes 2 and 3, and the patch must hold four.
    const int before = int(content->lineFields().size());
    content->addLineButton()->click();
    content->addLineButton()->click();
    ASSERT_EQ(content->lineFields().size(), before + 2);
    QTest::keyClicks(content->speakerFields()[before], QStringLiteral("MIRA"));
    QTest::keyClicks(content->lineFields()[before], QStringLiteral("It never stops raining here."));
    QTest::keyClicks(content->speakerFields()[before + 1], QStringLiteral("JONAS"));
    QTest::keyClicks(content->lineFields()[before + 1], QStringLiteral("Then we stay inside."));
    // Clicking a disabled button does nothing in Qt. Checking it first makes a form that noticed
    // no change fail here, not thirty seconds later in the wait for the sheet to close.
    ASSERT_TRUE(sheet->body().saveButton()->isEnabled());
    sheet->body().saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return production->sheets().sheet(ProductionSheet::scene) == nullptr; },
        std::chrono::seconds(30))) << model.activityText().toStdString();

    // One edit with just what changed: no frame prompt.
    const auto edits = started.qa.toolArguments(QLatin1String("edit_scene"));
    // Changes made on two tabs go out together in a single edit when the sheet is saved.
    ASSERT_EQ(edits.size(), 1u);
    const QJsonObject patch = edits[0].value(QStringLiteral("patch")).toObject();
    EXPECT_EQ(patch.value(QStringLiteral("video_prompt")).toString(), QStringLiteral("The camera rises over the wet roofs"));
    EXPECT_EQ(patch.value(QStringLiteral("duration")).toInt(), 7);
    EXPECT_FALSE(patch.contains(QStringLiteral("image_prompt")));
    // The dialogue is sent as the whole list, the earlier lines included, not just the two
    // additions. The checks therefore count from `before` and not from zero.
    const QJsonArray lines = patch.value(QStringLiteral("dialogue")).toArray();
    ASSERT_EQ(lines.size(), before + 2);
    EXPECT_EQ(lines[before].toObject().value(QStringLiteral("speaker")).toString(), QStringLiteral("MIRA"));
    EXPECT_EQ(lines[before + 1].toObject().value(QStringLiteral("text")).toString(), QStringLiteral("Then we stay inside."));

    // Opened again: the service's scene, as saved.
    StoryboardScene saved;
    // Each poll looks the scene up again by uid and copies it, so `saved` ends as the reloaded
    // scene. The new length shows that the edit has come back, and the ready state keeps the sheet
    // from being opened in the middle of a reload.
    ASSERT_TRUE(waitUntil([&] {
        for (const StoryboardScene &scene : projects->storyboardScenes()) {
            if (scene.uid == second.uid)
                saved = scene;
        }
        return saved.duration == 7 && projects->storyboardState().which == StoryboardWorkspaceState::Case::ready;
    }, std::chrono::seconds(30)));
    sheet = openSceneSheet(*production, saved);
    ASSERT_NE(sheet, nullptr);
    const SceneEdits &reopened = sheet->model().edits();
    EXPECT_EQ(reopened.videoPrompt, QStringLiteral("The camera rises over the wet roofs"));
    EXPECT_EQ(reopened.duration, 7);
    ASSERT_EQ(reopened.dialogue.size(), std::size_t(before + 2));
    EXPECT_EQ(reopened.dialogue[std::size_t(before)].speaker, QStringLiteral("MIRA"));

    // The clip: nothing to save, so the engine is asked its price, and the clip starts once, after the confirmation.
    sheet->body().tabBar()->button(SceneInspectorTab::media)->click();
    // The argument true picks the clip's button; the start it leads to is checked below to be of
    // kind video.
    TessaryButton *animate = sheet->body().mediaPage()->regenerateButton(true);
    ASSERT_TRUE(waitUntil([&] { return animate->isEnabled(); }, std::chrono::seconds(30)))
        << int(sheet->model().regenerateBlock(true)) << " " << animate->text().toStdString() << " " << saved.videoStatus.toStdString()
        << " " << saved.hasVideo;
    // Counts only starts with confirm set, since the price questions are logged under the same
    // tool name. It reads the log anew on each call, so it can be polled in a wait as well as
    // checked once.
    const auto confirmed = [&] {
        std::size_t count = 0;
        for (const auto &arguments : started.qa.toolArguments(QLatin1String("start_scene_generation")))
            count += arguments.value(QStringLiteral("confirm")).toBool(false) ? 1 : 0;
        return count;
    };
    animate->click();
    ASSERT_TRUE(waitUntil([&] { return model.showingQuote(); }, std::chrono::seconds(30)))
        << model.activityText().toStdString();
    // While the quote is showing, nothing may have been started, and the edit count must still be
    // one: the save before the clip sends nothing when the sheet has no changes.
    EXPECT_EQ(confirmed(), 0u);
    EXPECT_EQ(started.qa.toolArguments(QLatin1String("edit_scene")).size(), 1u);
    // The quote is confirmed through GenerationRuns and not by a click, so this covers what
    // follows the confirmation, not the quote's own button.
    GenerationRuns::of(model)->confirmQuote();
    ASSERT_TRUE(waitUntil([&] { return confirmed() == 1; }, std::chrono::seconds(30))) << model.activityText().toStdString();
    // The confirmed start is expected as the last entry in the log, after the price questions.
    const auto starts = started.qa.toolArguments(QLatin1String("start_scene_generation"));
    EXPECT_EQ(starts.back().value(QStringLiteral("kind")).toString(), QStringLiteral("video"));
    EXPECT_EQ(starts.back().value(QStringLiteral("scene")).toObject().value(QStringLiteral("uid")).toString(), second.uid);

    ShellRequests::of(model)->requestTool(AppTool::home);
    projects->closeStoryboard();
    for (int turn = 0; turn < 20; ++turn)
        QTest::qWait(50);
}

// Gives Mara a voice, reloads the film, replaces the lines of a suitable scene with two new ones
// and asks for the voiceover. It ends once the speech request has been made and checked; the
// finished sound is not waited for.
TEST(SceneDetailProgramService, AVoiceoverIsMadeFromTheScenesTwoLines)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start([](QAService &qa) {
        qa.setScenario(QJsonObject{{QStringLiteral("rawGenerationTools"), true}});
    }));
    AppModel &model = started.model();
    StoryboardProjects *projects = StoryboardProjects::of(model);
    StoryboardProductionView *production = openStreet(started);
    ASSERT_NE(production, nullptr);
    // A scene whose sound is a voice track of its own once it has lines (a frame and no clip); Mara has a voice of
    // the stand-in's speech tool.
    ASSERT_NE(projects->selectedStoryboardProject(), nullptr);
    // The project is copied and `street` points at the copy, so its id and output mode can still
    // be read after the film is loaded again below, whatever becomes of the projects model's own
    // entry.
    const StoryboardProject streetProject = *projects->selectedStoryboardProject();
    const StoryboardProject *street = &streetProject;
    StoryboardCastEditing *cast = StoryboardCastEditing::of(model);
    ASSERT_NE(cast, nullptr);
    std::optional<StoryboardCharacter> mara;
    for (const StoryboardCharacter &each : projects->storyboardCharacters()) {
        if (each.name == QLatin1String("Mara"))
            mara = each;
    }
    ASSERT_TRUE(mara.has_value());
    ASSERT_TRUE(run(cast->editCharacter(*mara, JSONValue::Object{{QStringLiteral("voice_id"), JSONValue(QStringLiteral("bright"))},
        {QStringLiteral("voice_name"), JSONValue(QStringLiteral("Bright"))}}))) << model.activityText().toStdString();
    // The film is read again so that the characters and scenes used from here on come from the
    // service with the new voice in them. The check after it proves that the voice was stored.
    run(projects->loadStoryboard(street->id, std::nullopt, true));
    ASSERT_TRUE(std::any_of(projects->storyboardCharacters().begin(), projects->storyboardCharacters().end(),
        [](const StoryboardCharacter &each) { return each.voiceID == QLatin1String("bright"); }));
    std::optional<StoryboardScene> voiced;
    // The mode is asked for as if the scene had lines (the last argument), because its lines are
    // typed only later. The first scene that would then get a voice track is taken.
    for (const StoryboardScene &scene : projects->storyboardScenes()) {
        if (!voiced && sceneAudioMode(street->outputMode, scene, true) == SceneAudioMode::voiceTrack)
            voiced = scene;
    }
    ASSERT_TRUE(voiced.has_value()) << street->outputMode.toStdString();
    SceneDetailDialog *sheet = openSceneSheet(*production, *voiced);
    ASSERT_NE(sheet, nullptr);
    ASSERT_FALSE(sheet->model().speechSources().empty());

    sheet->body().tabBar()->button(SceneInspectorTab::content)->click();
    SceneContentPage *content = sheet->body().contentPage();
    // The page hands out its buttons as const pointers and click() is not const, hence the cast.
    for (const TessaryButton *remove : content->removeLineButtons())
        const_cast<TessaryButton *>(remove)->click();
    // The old lines must be gone before new ones are added, since the indexes 0 and 1 below are
    // meant to be the two new lines.
    ASSERT_TRUE(waitUntil([&] { return content->lineFields().isEmpty(); }));
    content->addLineButton()->click();
    content->addLineButton()->click();
    // The name is typed in lower case though the character is called Mara, and the second line
    // gets no speaker at all. The request must still use Mara's voice and hold both lines.
    QTest::keyClicks(content->speakerFields()[0], QStringLiteral("mara"));
    QTest::keyClicks(content->lineFields()[0], QStringLiteral("The rain kept on."));
    QTest::keyClicks(content->lineFields()[1], QStringLiteral("Nobody went home."));

    sheet->body().tabBar()->button(SceneInspectorTab::audio)->click();
    SceneAudioPage *audio = sheet->body().audioPage();
    // The button can be null, so this is checked before it is used; the message prints the scene's
    // audio mode to help explain a failure.
    ASSERT_NE(audio->voiceoverButton(), nullptr) << int(sheet->model().audioMode());
    ASSERT_TRUE(audio->voiceoverButton()->isEnabled());
    audio->voiceoverButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !started.qa.toolArguments(QLatin1String("generate_speech")).empty(); },
        std::chrono::seconds(30))) << model.activityText().toStdString() << " | "
        << sheet->model().selectedSpeechSource()->toolName.toStdString() << " | " << model.generationState().text.toStdString()
        << " | " << int(model.generationState().which) << " quote " << model.showingQuote();
    // Both lines go into one request, joined by a space: "The rain kept on." and "Nobody went
    // home." become a single text, with "bright" as its voice.
    const QJsonObject spoken = started.qa.toolArguments(QLatin1String("generate_speech")).front();
    EXPECT_EQ(spoken.value(QStringLiteral("text")).toString(), QStringLiteral("The rain kept on. Nobody went home."));
    EXPECT_EQ(spoken.value(QStringLiteral("voice_id")).toString(), QStringLiteral("bright"));

    ShellRequests::of(model)->requestTool(AppTool::home);
    projects->closeStoryboard();
    for (int turn = 0; turn < 20; ++turn)
        QTest::qWait(50);
}

// Opens the shoot sheet in its force mode, lets it fetch the price, and confirms. The price and
// operation id shown before the click must be the ones the single confirmed start carries.
TEST(SceneDetailProgramService, ShootAnywayShowsThePriceThenStartsOneRenderWithIt)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    AppModel &model = started.model();
    StoryboardProjects *projects = StoryboardProjects::of(model);
    StoryboardProductionView *production = openStreet(started);
    ASSERT_NE(production, nullptr);
    const StoryboardScene scene = projects->storyboardScenes().front();
    production->state().editSheets([&](ProductionState::Sheets &sheets) {
        sheets.shootSheet = ShootRequest{scene, ShootRequest::Mode::force};
    });
    SheetDialog *dialog = production->sheets().sheet(ProductionSheet::shoot);
    ASSERT_NE(dialog, nullptr);
    auto *sheet = dialog->findChild<SceneShootSheet *>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->titleLabel()->text(), QStringLiteral("Shoot scene 1 anyway?"));

    // Priced when it appears; nothing started yet.
    ASSERT_TRUE(waitUntil([&] { return sheet->confirmButton()->isVisible() && sheet->confirmButton()->isEnabled(); },
        std::chrono::seconds(30))) << sheet->failureLabel()->text().toStdString();
    EXPECT_EQ(sheet->confirmButton()->text(), QStringLiteral("Shoot anyway · 12.5 cr"));
    // Returns the arguments of the confirmed starts and not just their number, because the fields
    // of the one start are compared after the click. Unconfirmed price questions are left out.
    const auto confirmedStarts = [&] {
        std::vector<QJsonObject> made;
        for (const auto &arguments : started.qa.toolArguments(QLatin1String("start_scene_generation"))) {
            if (arguments.value(QStringLiteral("confirm")).toBool(false))
                made.push_back(arguments);
        }
        return made;
    };
    EXPECT_TRUE(confirmedStarts().empty());
    // Kept as a copy before the click, since the sheet and its model are not to be used once it
    // has closed. The start must carry this same id, which ties it to the quote the user saw.
    const QString quotedOperation = sheet->model().quote()->operationID;
    saveUiScreenshot(*sheet, QStringLiteral("SceneShootSheet-Force"));

    sheet->confirmButton()->click();
    ASSERT_TRUE(waitUntil([&] { return production->sheets().sheet(ProductionSheet::shoot) == nullptr; },
        std::chrono::seconds(30))) << model.activityText().toStdString();
    const std::vector<QJsonObject> starts = confirmedStarts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].value(QStringLiteral("force")).toBool(), true);
    EXPECT_EQ(starts[0].value(QStringLiteral("op_id")).toString(), quotedOperation);
    // The amount sent along is the one on the button: "12.5 cr" there, 12.5 here.
    EXPECT_EQ(starts[0].value(QStringLiteral("expected_cost")).toDouble(), 12.5);
    // The service keeps its own record of scene starts, with a list of violations. An empty list
    // means that it objected to none of the calls, beyond the fields checked here.
    const QJsonObject shown = QJsonDocument::fromJson(started.qa.controlRequest("GET", QStringLiteral("/__scene-starts"))).object();
    EXPECT_TRUE(shown.value(QStringLiteral("violations")).toArray().isEmpty());

    ShellRequests::of(model)->requestTool(AppTool::home);
    projects->closeStoryboard();
    for (int turn = 0; turn < 20; ++turn)
        QTest::qWait(50);
}

// Chooses the first take in the clip's version strip and checks, from the strip's versions
// afterwards, that it has become the current one and the other has not.
TEST(SceneDetailProgramService, AnOlderTakeChosenInTheStripIsTheOneInTheFilmOnTheNextRead)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    AppModel &model = started.model();
    StoryboardProjects *projects = StoryboardProjects::of(model);
    StoryboardProductionView *production = openStreet(started);
    ASSERT_NE(production, nullptr);
    // The third scene keeps two takes, neither in the film.
    const StoryboardScene tram = projects->storyboardScenes().at(2);
    SceneDetailDialog *sheet = openSceneSheet(*production, tram);
    ASSERT_NE(sheet, nullptr);
    sheet->body().tabBar()->button(SceneInspectorTab::media)->click();
    // As with the regenerate button, true asks for the clip's strip.
    SceneVersionStrip *strip = sheet->body().mediaPage()->versionStrip(true);
    ASSERT_TRUE(waitUntil([&] { return strip->loaded(); }, std::chrono::seconds(30)));
    ASSERT_EQ(strip->versions().size(), 2u);
    // The versions are expected with the oldest first, so index 0 is take number 1, and the chip
    // clicked below is the one at the same index.
    EXPECT_EQ(strip->versions()[0].number, 1);
    EXPECT_FALSE(strip->versions()[0].current);

    strip->chips()[0]->click();
    // That choosing has ended does not tell whether the choice was accepted, so the failure label
    // is checked separately. isHidden() looks at the label's own state, where isVisible() would
    // also depend on its parents being shown.
    ASSERT_TRUE(waitUntil([&] { return !strip->choosing(); }, std::chrono::seconds(30)));
    EXPECT_TRUE(strip->failureLabel()->isHidden()) << strip->failureLabel()->text().toStdString();
    // The versions are asked for again, not kept from before the click. Both takes must still be
    // there, with only the mark of the current one moved.
    ASSERT_EQ(strip->versions().size(), 2u);
    EXPECT_TRUE(strip->versions()[0].current);
    EXPECT_FALSE(strip->versions()[1].current);

    ShellRequests::of(model)->requestTool(AppTool::home);
    projects->closeStoryboard();
    for (int turn = 0; turn < 20; ++turn)
        QTest::qWait(50);
}
