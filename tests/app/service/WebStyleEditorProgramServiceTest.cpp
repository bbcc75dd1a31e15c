// The web-style editor in the program as main() puts it together, signed in to the seeded stand-in: "Rainy Street"
// opened on the storyboards destination shows its toolbar, cast panel, provider bar, final video and filmstrip; the
// narrator's voice chosen in its sheet is refused once (the reason shown, the sheet kept), then saved through the
// free action "update_narrator" under the same op_id and read back into the cast panel, its receipt gone; the toolbar's frames batch is priced, confirmed once and started with one op_id;
// the finished film is saved to the file the person chooses. Its scene cards show a clip with its trimmer, a frame,
// a refused frame with the service's reason; a file that is no picture never goes up, and a scene dropped on another
// moves once, the cards following the reloaded order. A card's clip tools offer the server's reshoots and the
// catalogue's upscale, and extend the clip once confirmed, charged once under the quote's op_id.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootView.h"
#include "Tessary/media/MediaDownload.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/billing/PaidProductionButton.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/scenecard/SceneClipTools.h"
#include "Tessary/tools/catalogue/CatalogueService.h"
#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"
#include "Tessary/storyboard/ui/production/StoryboardWorkspaceView.h"
#include "Tessary/storyboard/ui/production/WebStyleLayout.h"
#include "Tessary/storyboard/ui/providerbar/StoryboardProviderBar.h"
#include "Tessary/storyboard/ui/sheets/SheetBlocks.h"
#include "Tessary/storyboard/ui/sheets/StoryboardNarratorSheet.h"
#include "Tessary/storyboard/ui/script/StoryboardScriptSceneEditor.h"
#include "Tessary/storyboard/ui/webcard/StoryboardWebSceneCard.h"
#include "Tessary/storyboard/ui/workspace/StoryboardBatchButton.h"
#include "Tessary/storyboard/ui/workspace/StoryboardCastPanel.h"
#include "Tessary/storyboard/ui/workspace/StoryboardFilmstrip.h"
#include "Tessary/storyboard/ui/workspace/StoryboardCastPanelRules.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/PopoverMenu.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/ShellRequests.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/app/service/StoryboardFilmOnStandIn.h"
#include "tests/support/ScriptedFileChooser.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QMenu>
#include <QToolButton>

using namespace tessary;
using namespace tessary::test;

namespace {

// Rainy Street's first scene card in the web-style editor, once it is made; none otherwise.
StoryboardWebSceneCard *firstStreetCard(StartedProgramOnStandIn &started);

QString sceneCardFieldTextOf(const StoryboardScene &scene, const char *key)
{
    const auto found = scene.cardFields.find(QString::fromLatin1(key));
    return found == scene.cardFields.end() ? QString() : found->second.stringValue().value_or(QString());
}

// The storyboards destination with "Rainy Street" open, as the palette opens it.
StoryboardProductionView *openRainyStreet(StartedProgramOnStandIn &started)
{
    StoryboardProjects *projects = StoryboardProjects::of(started.model());
    return openStreet(started, [projects](StoryboardProductionView &) { return !projects->storyboardScenes().empty(); });
}

StoryboardWebSceneCard *firstStreetCard(StartedProgramOnStandIn &started)
{
    StoryboardProductionView *production = openRainyStreet(started);
    if (!production)
        return nullptr;
    StoryboardFilmstrip *strip = production->webLayout()->filmstrip();
    StoryboardWebSceneCard *card = nullptr;
    (void)waitUntil([&] {
        card = qobject_cast<StoryboardWebSceneCard *>(strip->card(QStringLiteral("scene-street-1")));
        return card != nullptr;
    }, std::chrono::seconds(30));
    return card;
}

} // namespace

TEST(WebStyleEditorProgramService, TheNarratorsVoiceIsSavedAndReadBackAndAFramesBatchStartsOnce)
{
    StartedProgramOnStandIn started;
    QTemporaryDir downloads;
    auto chooser = std::make_shared<ScriptedFileChooser>();
    chooser->standing = downloads.filePath(QStringLiteral("Rainy Street.mp4"));
    started.prepare = [chooser](AppEnvironment &environment) { environment.fileChooser = chooser; };
    ASSERT_NO_FATAL_FAILURE(started.start());
    QAService &qa = started.qa;
    AppModel &model = started.model();
    StoryboardProductionView *production = openRainyStreet(started);
    ASSERT_NE(production, nullptr);
    ASSERT_EQ(production->project().title, QStringLiteral("Rainy Street"));
    WebStyleLayout *web = production->webLayout();
    ASSERT_NE(web, nullptr);
    ASSERT_TRUE(waitUntil([&] { return web->isVisible() && web->filmstrip()->scenes().size() == 6; }, std::chrono::seconds(30)));
    EXPECT_TRUE(web->toolbar()->isVisible());
    EXPECT_TRUE(web->castPanel()->isVisible());
    EXPECT_EQ(web->castPanel()->characterCards().size(), 3);
    EXPECT_TRUE(web->providerBar()->isVisible());
    // No narrator yet: its settings were read (through the film's thread) and name none.
    ASSERT_TRUE(waitUntil([&] { return qa.toolCalls(QLatin1String("storychat_read_production")) >= 1; }, std::chrono::seconds(30)));
    EXPECT_FALSE(production->state().narrator().narratorInfo.set);
    EXPECT_FALSE(web->castPanel()->narratorCard()->isVisible());

    // The panel's narrator action opens the sheet; a preset voice and a direction are saved.
    web->castPanel()->model().openNarrator();
    SheetDialog *dialog = production->sheets().sheet(ProductionSheet::narrator);
    ASSERT_NE(dialog, nullptr);
    QPointer<StoryboardNarratorSheet> sheet = dialog->findChild<StoryboardNarratorSheet *>();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitUntil([&] { return sheet->state()->loaded() && sheet->voiceEditor(); }, std::chrono::seconds(30)));
    EXPECT_EQ(sheet->state()->bindings().providerID, QStringLiteral("grok"));
    EXPECT_FALSE(sheet->blockedLabel()->isVisible());
    const QString thread = *sheet->state()->thread();
    const QString scope = *sheet->state()->scope();
    sheet->voiceEditor()->directionEditor()->editor()->setPlainText(QStringLiteral("Low and unhurried, like a late radio host"));
    sheet->voiceEditor()->selectVoice(QStringLiteral("voice-ara"), QStringLiteral("Ara"));
    ASSERT_TRUE(sheet->primaryButton()->isEnabled());
    // A refused save: the action's reason in signal red, the sheet open with the choices kept.
    qa.controlRequest("POST", QStringLiteral("/__storychat-actions"),
        QJsonDocument(QJsonObject{{QStringLiteral("failing"),
            QJsonObject{{QStringLiteral("update_narrator"), QStringLiteral("The narrator could not be changed.")}}}})
            .toJson(QJsonDocument::Compact));
    sheet->primaryButton()->click();
    ASSERT_TRUE(waitUntil([&] { return sheet->errorLabel()->isVisible(); }, std::chrono::seconds(30)));
    EXPECT_TRUE(sheet->errorLabel()->text().contains(QStringLiteral("The narrator could not be changed.")))
        << sheet->errorLabel()->text().toStdString();
    EXPECT_EQ(sheet->errorLabel()->palette().color(QPalette::WindowText), StoryboardPalette::signalRed());
    EXPECT_EQ(production->sheets().sheet(ProductionSheet::narrator), dialog);
    EXPECT_EQ(sheet->state()->bindings().voiceID, QStringLiteral("voice-ara"));
    ASSERT_TRUE(waitUntil([&] { return sheet->primaryButton()->isEnabled(); }, std::chrono::seconds(30)));
    qa.controlRequest("POST", QStringLiteral("/__storychat-actions"),
        QJsonDocument(QJsonObject{{QStringLiteral("failing"), QJsonObject{}}}).toJson(QJsonDocument::Compact));
    sheet->primaryButton()->click();
    // A completed save closes the sheet and the view reads the narrator again.
    ASSERT_TRUE(waitUntil([&] { return production->state().narrator().narratorInfo.set; }, std::chrono::seconds(30)))
        << (sheet ? sheet->state()->error().value_or(QStringLiteral("no error")).toStdString() : std::string("sheet gone"))
        << " actions: " << qa.toolCalls(QLatin1String("storychat_production_action"))
        << " reads: " << qa.toolCalls(QLatin1String("storychat_read_production"));
    EXPECT_EQ(production->sheets().sheet(ProductionSheet::narrator), nullptr);
    // The retry after the refusal went out under the same receipt: one op_id for both requests.
    const auto runs = qa.toolArguments(QLatin1String("storychat_production_action"));
    int narratorRuns = 0;
    QSet<QString> narratorOps;
    for (const QJsonObject &arguments : runs) {
        if (arguments[QStringLiteral("action")] != QLatin1String("update_narrator"))
            continue;
        ++narratorRuns;
        narratorOps.insert(arguments[QStringLiteral("op_id")].toString());
        EXPECT_EQ(arguments[QStringLiteral("parameters")].toObject(),
            (QJsonObject{{QStringLiteral("voice_description"), QStringLiteral("Low and unhurried, like a late radio host")},
                {QStringLiteral("voice_id"), QStringLiteral("voice-ara")}, {QStringLiteral("voice_provider"), QStringLiteral("grok")},
                {QStringLiteral("voice_name"), QStringLiteral("Ara")}}));
    }
    EXPECT_EQ(narratorRuns, 2);
    EXPECT_EQ(narratorOps.size(), 1);
    EXPECT_EQ(production->state().narrator().narratorInfo,
        (NarratorInfo{true, QStringLiteral("Low and unhurried, like a late radio host"), QStringLiteral("Ara")}));
    ASSERT_TRUE(waitUntil([&] { return web->castPanel()->narratorCard()->isVisible(); }));
    EXPECT_EQ(web->castPanel()->model().narrator.voice, QStringLiteral("Ara"));
    // The receipt of the completed save is gone from the standard defaults.
    EXPECT_FALSE(castPanelDefaults(model.environment())->contains(narratorReceiptKey(scope, thread)));

    // The frames batch of the film at its frames step: priced, confirmed once, started with one op_id.
    StoryboardBatchButton *frames = web->toolbar()->batchButton(ToolbarBatch::Kind::frames);
    ASSERT_NE(frames, nullptr);
    EXPECT_FALSE(frames->isCompact());
    EXPECT_FALSE(frames->isBatchDisabled());
    ASSERT_TRUE(waitUntil([&] { return !frames->priceText().isEmpty(); }, std::chrono::seconds(30)));
    frames->click();
    QMessageBox *question = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (question = frames->confirmationDialog()) != nullptr; }, std::chrono::seconds(30)));
    EXPECT_EQ(question->text().contains(QStringLiteral("Draw the missing frames?")), true) << question->text().toStdString();
    QAbstractButton *confirm = nullptr;
    for (QAbstractButton *button : question->buttons()) {
        if (button->text().startsWith(QStringLiteral("Confirm")))
            confirm = button;
    }
    ASSERT_NE(confirm, nullptr);
    confirm->click();
    ASSERT_TRUE(waitUntil([&] { return frames->controller().operation().complete(); }, std::chrono::seconds(30)));
    QStringList opIDs;
    for (const QJsonObject &arguments : qa.toolArguments(QLatin1String("storychat_production_action"))) {
        if (arguments[QStringLiteral("action")] == QLatin1String("generate_all") && arguments[QStringLiteral("confirm")] == true) {
            EXPECT_EQ(arguments[QStringLiteral("parameters")].toObject()[QStringLiteral("generate_type")], QStringLiteral("images"));
            opIDs << arguments[QStringLiteral("op_id")].toString();
        }
    }
    ASSERT_EQ(opIDs.size(), 1);
    EXPECT_FALSE(opIDs.front().isEmpty());

    // The finished film saved to the file chosen, under the project's name.
    const QUrl film = qa.httpBase().resolved(QUrl(QStringLiteral("/media/clip.mp4")));
    run(production->saveFinalVideo(film));
    ASSERT_NE(production->stageDownload(), nullptr);
    EXPECT_TRUE(production->stageDownload()->saved().has_value())
        << production->stageDownload()->error().value_or(QString()).toStdString();
    ASSERT_FALSE(chooser->requests.empty());
    EXPECT_EQ(chooser->requests.back().suggestedName, QStringLiteral("Rainy Street.mp4"));
    EXPECT_GT(QFile(downloads.filePath(QStringLiteral("Rainy Street.mp4"))).size(), 0);

    // The batch left work under way: leaving the screen ends the view's refresh loop before the program goes.
    production->hide();
    ASSERT_TRUE(waitUntil([&] { return !production->controller().isRefreshLoopRunning(); }));
    // A few turns of the event loop let the cancelled loop wake and end.
    int turns = 0;
    EXPECT_TRUE(waitUntil([&] { return ++turns > 5; }));
}

TEST(WebStyleEditorProgramService, SceneCardsShowTheirMediaAndADropMovesASceneTheOrderFollowingTheReload)
{
    StartedProgramOnStandIn started;
    QTemporaryDir files;
    auto chooser = std::make_shared<ScriptedFileChooser>();
    started.prepare = [chooser](AppEnvironment &environment) { environment.fileChooser = chooser; };
    ASSERT_NO_FATAL_FAILURE(started.start());
    QAService &qa = started.qa;
    StoryboardProjects *projects = StoryboardProjects::of(started.model());
    StoryboardProductionView *production = openRainyStreet(started);
    ASSERT_NE(production, nullptr);
    WebStyleLayout *web = production->webLayout();
    ASSERT_NE(web, nullptr);
    StoryboardFilmstrip *strip = web->filmstrip();
    ASSERT_TRUE(waitUntil([&] { return strip->scenes().size() == 6; }, std::chrono::seconds(30)));
    strip->stepForward();
    strip->stepForward();
    const auto cardOf = [&](const char *uid) {
        return qobject_cast<StoryboardWebSceneCard *>(strip->card(QString::fromLatin1(uid)));
    };
    ASSERT_TRUE(waitUntil([&] { return cardOf("scene-street-1") && cardOf("scene-street-3") && cardOf("scene-street-4"); },
        std::chrono::seconds(30)));

    // A frame with its clip: the switch, the player and the trimmer; a frame alone; a refused frame with the
    // service's reason and a Retry.
    StoryboardWebSceneCard *shot = cardOf("scene-street-1");
    EXPECT_FALSE(shot->mediaSwitch()->isHidden());
    EXPECT_EQ(shot->mediaArea()->shown(), WebCardMedia::player);
    EXPECT_NE(shot->trimmer(), nullptr);
    EXPECT_EQ(cardOf("scene-street-3")->mediaArea()->shown(), WebCardMedia::picture);
    EXPECT_EQ(cardOf("scene-street-3")->trimmer(), nullptr);
    StoryboardWebSceneCard *refused = cardOf("scene-street-4");
    EXPECT_EQ(refused->mediaArea()->shown(), WebCardMedia::failure);
    EXPECT_TRUE(refused->mediaArea()->retryButton()->text().startsWith(QStringLiteral("Retry")));
    ASSERT_TRUE(waitUntil([&] { return !refused->failureReasonLabel()->isHidden(); }, std::chrono::seconds(30)));
    EXPECT_EQ(refused->failureReasonLabel()->text(),
        QStringLiteral("The model refused the frame: the sign's text reads as a trademark."));

    // A file that is no picture is refused before anything goes up.
    const QString words = files.filePath(QStringLiteral("frame.png"));
    QFile text(words);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture at all\n");
    text.close();
    chooser->standing = words;
    const int uploadsBefore = qa.toolCalls(QLatin1String("prepare_media_upload"));
    refused->uploadImageButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !refused->failureLine()->isHidden(); }, std::chrono::seconds(30)));
    EXPECT_EQ(refused->failureLine()->text(), QStringLiteral("frame.png is not a picture"));
    EXPECT_EQ(qa.toolCalls(QLatin1String("prepare_media_upload")), uploadsBefore);

    // The third scene dragged onto the first: one move, and the cards follow the reloaded order.
    EXPECT_FALSE(shot->state().handleDrop({QStringLiteral("vemaris-storyboard-scene:scene-street-1")}));
    EXPECT_FALSE(shot->state().handleDrop({QStringLiteral("vemaris-storyboard-scene:scene-elsewhere")}));
    ASSERT_TRUE(shot->state().handleDrop({QStringLiteral("vemaris-storyboard-scene:scene-street-3")}));
    ASSERT_TRUE(waitUntil([&] { return projects->storyboardScenes().front().uid == QStringLiteral("scene-street-3"); },
        std::chrono::seconds(30)));
    EXPECT_EQ(qa.toolCalls(QLatin1String("move_scene")), 1);
    QStringList order;
    for (const StoryboardScene &scene : projects->storyboardScenes())
        order << scene.uid;
    EXPECT_EQ(order, (QStringList{QStringLiteral("scene-street-3"), QStringLiteral("scene-street-1"),
                         QStringLiteral("scene-street-2"), QStringLiteral("scene-street-4"),
                         QStringLiteral("scene-street-5"), QStringLiteral("scene-street-6")}));
    ASSERT_TRUE(waitUntil([&] { return strip->scenes().front().uid == QStringLiteral("scene-street-3"); }));
    EXPECT_EQ(cardOf("scene-street-3")->numberBadge()->text(), QStringLiteral("1"));
    EXPECT_EQ(cardOf("scene-street-1")->numberBadge()->text(), QStringLiteral("2"));
    EXPECT_EQ(shot->state().failure(), std::nullopt);
}

TEST(WebStyleEditorProgramService, ACardSetsAChipSwitchesATakeEditsItsSceneAndMovesItEachReadBackAfterTheReload)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    QAService &qa = started.qa;
    StoryboardProjects *projects = StoryboardProjects::of(started.model());
    StoryboardProductionView *production = openRainyStreet(started);
    ASSERT_NE(production, nullptr);
    StoryboardFilmstrip *strip = production->webLayout()->filmstrip();
    const auto cardOf = [&](const char *uid) {
        return qobject_cast<StoryboardWebSceneCard *>(strip->card(QString::fromLatin1(uid)));
    };
    ASSERT_TRUE(waitUntil([&] { return cardOf("scene-street-1") != nullptr; }, std::chrono::seconds(30)));
    StoryboardWebSceneCard *card = cardOf("scene-street-1");
    run(card->state().loadDetail());
    ASSERT_TRUE(card->state().detail().has_value());

    // The film's lighting option from the chip's menu: saved raw, shown spaced once the detail is read again.
    ASSERT_TRUE(waitUntil([&] { return card->chip(QStringLiteral("lighting")) != nullptr; }, std::chrono::seconds(30)));
    EXPECT_EQ(card->chip(QStringLiteral("shot_type"))->text(), QStringLiteral("Wide shot"))
        << JSONValue(*card->state().detail()).prettyJSONText().toStdString();
    QMenu *lighting = card->chip(QStringLiteral("lighting"))->menu();
    ASSERT_FALSE(lighting->actions().isEmpty());
    EXPECT_EQ(lighting->actions()[0]->text(), QStringLiteral("Golden hour"));
    lighting->actions()[0]->trigger();
    ASSERT_TRUE(waitUntil([&] {
        QToolButton *chip = card->chip(QStringLiteral("lighting"));
        return chip && chip->text() == QStringLiteral("Golden hour") && !card->state().busy();
    }, std::chrono::seconds(30)));
    bool saved = false;
    for (const QJsonObject &arguments : qa.toolArguments(QLatin1String("edit_scene")))
        saved = saved || arguments[QStringLiteral("patch")].toObject() == QJsonObject{{QStringLiteral("lighting"), QStringLiteral("golden_hour")}};
    EXPECT_TRUE(saved);

    // The second take put into the film: the card's clip follows the reload, its chip now the current one.
    ASSERT_TRUE(waitUntil([&] { return card->versionChips().size() == 2; }, std::chrono::seconds(30)));
    EXPECT_EQ(card->versionChips()[0]->toolTip(), QStringLiteral("In the film"));
    card->versionChips()[1]->click();
    ASSERT_TRUE(waitUntil([&] {
        return card->scene().videoURL && card->scene().videoURL->toString().endsWith(QStringLiteral("?take=2"))
            && !card->state().choosingVersion() && card->versionChips().size() == 2
            && card->versionChips()[1]->toolTip() == QStringLiteral("In the film");
    }, std::chrono::seconds(30)));
    EXPECT_EQ(card->state().failure(), std::nullopt);

    // The ASMR switch: its opposite saved, the card's scene reloaded with it.
    ASSERT_FALSE(card->scene().asmr);
    card->asmrSwitch()->click();
    ASSERT_TRUE(waitUntil([&] { return card->scene().asmr && !card->state().busy(); }, std::chrono::seconds(30)));
    EXPECT_EQ(card->state().failure(), std::nullopt);

    // The pencil's scene editor saves only what changed and closes; the dialogue shows the reloaded scene.
    card->editButton()->click();
    ASSERT_NE(card->sceneEditor(), nullptr);
    card->sceneEditor()->videoPromptEditor()->setPlainText(QStringLiteral("Slow dolly, then hold on the puddles."));
    card->sceneEditor()->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !card->state().editing(); }, std::chrono::seconds(30)));
    EXPECT_EQ(card->scene().videoPrompt, QStringLiteral("Slow dolly, then hold on the puddles."));
    QJsonObject edited;
    for (const QJsonObject &arguments : qa.toolArguments(QLatin1String("edit_scene")))
        edited = arguments[QStringLiteral("patch")].toObject();
    EXPECT_EQ(edited, (QJsonObject{{QStringLiteral("video_prompt"), QStringLiteral("Slow dolly, then hold on the puddles.")}}));

    // The free rewrite of the scene's text: one production action, the rewritten prompt after the reload.
    const std::size_t actionsBefore = qa.toolArguments(QLatin1String("storychat_production_action")).size();
    card->textButton()->click();
    ASSERT_TRUE(waitUntil([&] {
        return !card->state().rewriting() && card->scene().imagePrompt.contains(QStringLiteral("written again"));
    }, std::chrono::seconds(30)));
    int rewrites = 0;
    const auto actions = qa.toolArguments(QLatin1String("storychat_production_action"));
    for (std::size_t index = actionsBefore; index < actions.size(); ++index)
        rewrites += actions[index][QStringLiteral("action")] == QLatin1String("regenerate_scene_text") ? 1 : 0;
    EXPECT_EQ(rewrites, 1);
    EXPECT_EQ(card->state().failure(), std::nullopt);

    // One place later: the server moves it once and the card shows its new number.
    ASSERT_TRUE(card->moveLaterButton()->isEnabled());
    EXPECT_FALSE(card->moveEarlierButton()->isEnabled());
    card->moveLaterButton()->click();
    EXPECT_FALSE(card->moveLaterButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return projects->storyboardScenes().at(1).uid == QStringLiteral("scene-street-1"); },
        std::chrono::seconds(30)));
    EXPECT_EQ(qa.toolCalls(QLatin1String("move_scene")), 1);
    ASSERT_TRUE(waitUntil([&] { return card->numberBadge()->text() == QStringLiteral("2") && !card->state().busy(); }));
    EXPECT_TRUE(card->moveEarlierButton()->isEnabled());
}

TEST(WebStyleEditorProgramService, ACardsClipToolsOfferTheServersReshootsTheUpscaleAndExtendTheClipOnceConfirmed)
{
    StartedProgramOnStandIn started;
    // The catalogue's read races its time limit: on real time.
    started.prepare = [](AppEnvironment &environment) {
        environment.sleeper = std::shared_ptr<Sleeper>(&systemSleeper(), [](Sleeper *) {});
    };
    ASSERT_NO_FATAL_FAILURE(started.start());
    QAService &qa = started.qa;
    StoryboardWebSceneCard *card = firstStreetCard(started);
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(card->scene().videoURL.has_value());
    const QString clip = card->scene().videoURL->toString(QUrl::FullyEncoded);

    // Opened, the group reads the scene's reshoot options and the catalogue: one reshoot per offered resolution,
    // the upscale of the clip, extend both ways and the bridge to the next scene's clip.
    ASSERT_FALSE(card->clipToolsGroup()->isHidden());
    card->clipToolsToggle()->click();
    SceneClipTools *tools = card->clipTools();
    ASSERT_NE(tools, nullptr);
    ASSERT_TRUE(waitUntil([&] { return tools->reshoots().has_value() && tools->upscaleRequest().has_value(); },
        std::chrono::seconds(30)))
        << tools->reshoots().has_value() << tools->upscaleRequest().has_value();
    EXPECT_EQ(*tools->reshoots(), (QStringList{"1080p", "4k"}));
    EXPECT_NE(tools->toolView(QStringLiteral("scene-street-1:upscale:4k")), nullptr);
    EXPECT_NE(tools->toolView(QStringLiteral("scene-street-1:extend-backward")), nullptr);
    EXPECT_FALSE(tools->upscaleButton()->isHidden());
    tools->upscaleButton()->click();
    CatalogueService *catalogue = CatalogueService::of(started.model());
    ASSERT_NE(catalogue, nullptr);
    ASSERT_TRUE(catalogue->showingToolRun().has_value());
    EXPECT_EQ(catalogue->showingToolRun()->id, QStringLiteral("video_upscale"));
    EXPECT_EQ(JSONValue(catalogue->showingToolRun()->prefill)["video_url"], JSONValue(clip));
    catalogue->setShowingToolRun(std::nullopt);

    // Extend forward: priced on the button, confirmed once, charged once under the quote's op_id.
    auto *forward = qobject_cast<PaidProductionButton *>(tools->toolView(QStringLiteral("scene-street-1:extend-forward")));
    ASSERT_NE(forward, nullptr);
    ASSERT_TRUE(waitUntil([&] { return forward->priceCredits().has_value(); }, std::chrono::seconds(30)));
    EXPECT_EQ(forward->button()->text(), QStringLiteral("Extend forward · 10 cr"));
    run(forward->press());
    ASSERT_NE(forward->confirmationDialog(), nullptr);
    QString quoted;
    for (const QJsonObject &arguments : qa.toolArguments(QLatin1String("storychat_production_action"))) {
        if (arguments[QStringLiteral("action")] == QLatin1String("advanced_scene")
            && arguments[QStringLiteral("parameters")].toObject()[QStringLiteral("mode")] == QLatin1String("extend_forward"))
            quoted = arguments[QStringLiteral("op_id")].toString();
    }
    ASSERT_FALSE(quoted.isEmpty());
    forward->dialogButton(QStringLiteral("Confirm · 10 cr"))->click();
    const auto paid = [&] {
        return QJsonDocument::fromJson(qa.controlRequest("GET", QStringLiteral("/__paid-actions"))).object();
    };
    ASSERT_TRUE(waitUntil([&] { return paid()[QStringLiteral("ledger")].toObject().contains(quoted); },
        std::chrono::seconds(30)));
    const QJsonObject ledger = paid()[QStringLiteral("ledger")].toObject();
    EXPECT_EQ(ledger.size(), 1);
    const QJsonObject charge = ledger[quoted].toObject();
    EXPECT_EQ(charge[QStringLiteral("action")].toString(), QStringLiteral("advanced_scene"));
    EXPECT_EQ(charge[QStringLiteral("parameters")].toObject(),
        (QJsonObject{{QStringLiteral("scene_index"), 0}, {QStringLiteral("mode"), QStringLiteral("extend_forward")},
            {QStringLiteral("source_urls"), QJsonArray{clip}}, {QStringLiteral("duration"), 5}}));
    EXPECT_TRUE(paid()[QStringLiteral("violations")].toArray().isEmpty());
    // The run follows its turn to the end.
    ASSERT_TRUE(waitUntil([&] { return !forward->operation().busy(); }, std::chrono::seconds(60)));
    EXPECT_EQ(forward->operation().error(), std::nullopt);
}

TEST(WebStyleEditorProgramService, ACardsPromptEditorSavesTheVideoPromptAloneAndItsEngineChipSetsTheScenesOwnEngine)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    QAService &qa = started.qa;
    StoryboardWebSceneCard *card = firstStreetCard(started);
    ASSERT_NE(card, nullptr);
    card->promptsHeader()->click();
    ASSERT_NE(card->promptPencil(QStringLiteral("video_prompt")), nullptr);
    card->promptPencil(QStringLiteral("video_prompt"))->click();
    ASSERT_NE(card->promptEditor(), nullptr);
    card->promptEditor()->setPlainText(QStringLiteral("Crane up over the wet roofs."));
    card->promptSaveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !card->editingPrompt() && !card->state().busy(); }, std::chrono::seconds(30)))
        << card->state().failure().value_or(QString()).toStdString();
    ASSERT_TRUE(waitUntil([&] { return card->scene().videoPrompt == QStringLiteral("Crane up over the wet roofs."); },
        std::chrono::seconds(30)));
    EXPECT_EQ(card->promptText(QStringLiteral("video_prompt"))->text(), QStringLiteral("Crane up over the wet roofs."));
    QJsonObject last;
    for (const QJsonObject &arguments : qa.toolArguments(QLatin1String("edit_scene")))
        last = arguments[QStringLiteral("patch")].toObject();
    EXPECT_EQ(last, (QJsonObject{{QStringLiteral("video_prompt"), QStringLiteral("Crane up over the wet roofs.")}}));

    // The video engine chip: the film's engine until the scene takes one of its own, named after the reload.
    PopoverMenu *video = card->engineChip(QStringLiteral("video_provider"));
    ASSERT_NE(video, nullptr);
    EXPECT_TRUE(video->findChild<QLabel *>()->text().startsWith(QStringLiteral("Global: ")));
    ASSERT_TRUE(video->isEnabled());
    video->setOpen(true);
    const QList<PopoverMenuRow *> rows = video->rows();
    ASSERT_GE(rows.size(), 2);
    const QString chosen = rows[1]->text();
    rows[1]->click();
    ASSERT_TRUE(waitUntil([&] {
        PopoverMenu *shown = card->engineChip(QStringLiteral("video_provider"));
        return shown && shown->findChild<QLabel *>()->text() == chosen && !card->state().busy();
    }, std::chrono::seconds(30)))
        << card->state().failure().value_or(QString()).toStdString();
    EXPECT_FALSE(sceneCardFieldTextOf(card->scene(), "video_provider").isEmpty());
}
