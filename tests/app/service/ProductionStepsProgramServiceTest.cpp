// The embedded production steps' summary bars in the program, signed in to the seeded stand-in with "Rainy Street"
// open: the Video bar's resolution chip asks the offered resolutions' rates when it opens and writes the one chosen;
// its engine chip lists the film's engines, a pick asks first, a refusal for scenes of the wrong length asks to
// shorten them, and "Shorten" sends the one switch that shortens; the bar then names the new engine.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/Program.h"
#include "Tessary/app/RootView.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/actions/StoryboardProduction.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/rendering/StoryboardRendering.h"
#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"
#include "Tessary/storyboard/ui/production/StoryboardWorkspaceView.h"
#include "Tessary/storyboard/ui/providerbar/EngineSwitchDialogs.h"
#include "Tessary/storyboard/ui/providerbar/ProviderBarState.h"
#include "Tessary/storyboard/ui/production/ReferenceStep.h"
#include "Tessary/storyboard/ui/production/SceneListWidget.h"
#include "Tessary/storyboard/ui/production/CompactSceneCard.h"
#include "Tessary/storyboard/ui/scenecard/SceneCardActionRow.h"
#include "Tessary/storyboard/ui/scenedetail/SceneDetailSections.h"
#include "Tessary/storyboard/ui/scenecard/SceneCardControls.h"
#include "Tessary/storyboard/ui/scenecard/SceneCardSidebar.h"
#include "Tessary/storyboard/ui/scenecard/SceneKeyframeToggle.h"
#include "Tessary/ui/PopoverMenu.h"
#include "Tessary/mcp/MCPClient.h"
#include "Tessary/storyboard/ui/production/AssemblyStep.h"
#include "Tessary/storyboard/ui/production/ProductionFailures.h"
#include "Tessary/storyboard/ui/production/ProductionFrames.h"
#include "Tessary/narration/NarrationLane.h"
#include "Tessary/narration/NarrationPanel.h"
#include "Tessary/storyboard/ui/scenereview/SceneActionSheets.h"
#include "Tessary/billing/PaidProductionButton.h"
#include "Tessary/billing/QuoteConfirmation.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/storyboard/ui/production/FilmInspector.h"
#include "Tessary/storyboard/ui/production/SceneInspector.h"
#include "Tessary/storyboard/ui/production/CharacterInspector.h"
#include "Tessary/storyboard/ui/production/ReferenceInspectors.h"
#include "Tessary/storyboard/ui/production/ProductionPieces.h"
#include "Tessary/storyboard/ui/production/ProductionSheets.h"
#include "Tessary/directors/AgentProductionReadiness.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/storyboard/ui/references/ReferenceDrawPanel.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h"
#include "Tessary/ui/ShellRequests.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/app/service/ScenePaidReceipts.h"
#include "tests/app/service/SeededStreet.h"
#include "tests/qaservice/QAService.h"
#include "tests/support/ScriptedFileChooser.h"
#include "tests/support/TestCATrustingNetwork.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QJsonObject>
#include <QLabel>
#include <QAbstractButton>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace tessary;
using namespace tessary::test;

namespace {

// The set_project_settings calls the stand-in received after the first `from`.
std::vector<QJsonObject> settingsWritesFrom(const QAService &qa, std::size_t from)
{
    std::vector<QJsonObject> all = qa.toolArguments(QLatin1String("set_project_settings"));
    return {all.begin() + qsizetype(std::min(from, all.size())), all.end()};
}

QString fieldValue(const StepSummaryBar &bar, const QString &id)
{
    const StepSummaryBarModel::Field *field = bar.model().field(id);
    return field ? field->value : QString();
}

// The program signed in to the seeded stand-in with "Rainy Street" open on the storyboards destination, and that
// film's production as the story chat's stage pane embeds it, on `stage`, in a window of its own.
struct EmbeddedStreet {
    StartedProgramOnStandIn started;
    StoryboardProject street;
    QWidget window;
    StoryboardProductionView *view = nullptr;

    // The story chat's step navigation the embedding pane gives (none: the view moves itself).
    std::function<void(const QString &stage)> onNavigate;
    // Steers the fresh stand-in before the program starts.
    std::function<void(QAService &)> steer;

    void open(const QString &stage)
    {
        ASSERT_NO_FATAL_FAILURE(started.start(steer));
        AppModel &model = started.model();
        StoryboardProductionView *opened = openStreet(started);
        ASSERT_NE(opened, nullptr);
        street = opened->project();
        auto *layout = new QVBoxLayout(&window);
        StoryboardProductionView::Options options;
        options.embeddedStage = stage;
        options.onNavigate = onNavigate;
        view = new StoryboardProductionView(&model, street, options, &window);
        layout->addWidget(view);
        window.resize(1400, 900);
        window.show();
        view->state().editStage([stage](ProductionState::Stage &shown) { shown.activeStage = stage; });
    }

    // Another device changes one of the film's scenes on the service (its clip, cuts, keyframe switch or clip
    // status); `reload` then reads the film again past the shared reads.
    void changeBehind(const char *uid, QJsonObject change)
    {
        change.insert(QStringLiteral("storyboard_id"), street.id);
        change.insert(QStringLiteral("uid"), QString::fromLatin1(uid));
        (void)started.qa.controlRequest("POST", QStringLiteral("/__scene-writes"),
            QJsonDocument(QJsonObject{{QStringLiteral("changeBehind"), change}}).toJson(QJsonDocument::Compact));
    }
    void reload()
    {
        for (const auto &[provider, client] : started.model().clients()) {
            if (client)
                client->forgetSharedReads(QStringLiteral("another device changed the film"));
        }
        run(StoryboardProjects::of(started.model())->refreshStoryboards());
    }

    // Closes the view and the film and lets the stand-in fall quiet.
    ~EmbeddedStreet()
    {
        delete view;
        if (!started.program)
            return;
        started.closeStoryboardAndSettle();
    }
};

} // namespace

TEST(ProductionStepsProgramService, TheVideoBarSwitchesTheFilmsEngineAfterShorteningAndWritesAResolution)
{
    EmbeddedStreet film;
    ASSERT_NO_FATAL_FAILURE(film.open(QStringLiteral("videos")));
    QAService &qa = film.started.qa;
    StoryboardProduction *production = StoryboardProduction::of(film.started.model());
    StoryboardProductionView *view = film.view;
    const StoryboardProject &street = film.street;
    QWidget &window = film.window;
    ASSERT_TRUE(waitUntil([&] { return production->projectVideo().engine == u"cinema_v2"; }, std::chrono::seconds(30)));
    // (The bar comes with the film's scenes.)
    ASSERT_TRUE(waitUntil([&] { return view->summaryBar() != nullptr; }, std::chrono::seconds(30)));
    StepSummaryBar *bar = view->summaryBar();
    ASSERT_TRUE(waitUntil([&] { return fieldValue(*bar, QStringLiteral("engine")) == u"Cinema 2"; },
        std::chrono::seconds(30))) << fieldValue(*bar, QStringLiteral("engine")).toStdString();
    ASSERT_NE(view->filmSettings(), nullptr);
    ASSERT_NE(view->engineDialogs(), nullptr);

    // The resolution chip asks the rates of the offered resolutions when it opens, then writes the one chosen.
    ASSERT_TRUE(waitUntil([&] { return bar->chip(QStringLiteral("resolution")) != nullptr; }, std::chrono::seconds(30)));
    QTest::mouseClick(bar->chip(QStringLiteral("resolution")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        const StepSummaryBarModel::Field *field = bar->model().field(QStringLiteral("resolution"));
        return field && field->choices.size() == 2 && field->choices[0].note && field->choices[1].note;
    }, std::chrono::seconds(30)));
    const StepSummaryBarModel::Field *resolution = bar->model().field(QStringLiteral("resolution"));
    EXPECT_EQ(resolution->choices[0].id, QStringLiteral("720p"));
    EXPECT_TRUE(resolution->choices[0].note->endsWith(QStringLiteral(" credits a second")));
    saveUiScreenshot(window, QStringLiteral("ProductionSteps-resolution"));
    const std::size_t beforeResolution = qa.toolArguments(QLatin1String("set_project_settings")).size();
    ASSERT_TRUE(waitUntil([&] { return bar->choiceRow(QStringLiteral("720p")) != nullptr; }));
    QTest::mouseClick(bar->choiceRow(QStringLiteral("720p")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return fieldValue(*bar, QStringLiteral("resolution")) == u"720p"
        && !view->filmSettings()->writing(); }, std::chrono::seconds(30)));
    const std::vector<QJsonObject> writes = settingsWritesFrom(qa, beforeResolution);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].value(QStringLiteral("video_resolution")).toString(), QStringLiteral("720p"));


    // The engine chip lists both engines; the other one asks first and sends nothing yet.
    const std::size_t start = qa.toolArguments(QLatin1String("set_project_settings")).size();
    if (bar->openField())
        bar->closeChoices();
    QTest::mouseClick(bar->chip(QStringLiteral("engine")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return bar->choiceRow(QStringLiteral("swift-motion")) != nullptr; }));
    ASSERT_NE(bar->choiceRow(QStringLiteral("cinema_v2")), nullptr);
    QTest::mouseClick(bar->choiceRow(QStringLiteral("swift-motion")), Qt::LeftButton);
    QMessageBox *confirmation = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        confirmation = view->engineDialogs()->dialog(EngineSwitchDialogs::Dialog::engineSwitch);
        return confirmation && confirmation->isVisible();
    }));
    EXPECT_EQ(confirmation->text(), QStringLiteral("Shoot this film with another engine?"));
    EXPECT_TRUE(settingsWritesFrom(qa, start).empty());

    // Confirmed: the stand-in refuses two scenes of the wrong length, and the shorten question comes instead of a note.
    confirmation->findChild<QPushButton *>(QStringLiteral("providerBarDialogAccept"))->click();
    QMessageBox *shorten = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        shorten = view->engineDialogs()->dialog(EngineSwitchDialogs::Dialog::shorten);
        return shorten && shorten->isVisible();
    }, std::chrono::seconds(30)));
    EXPECT_EQ(shorten->informativeText(), QString::fromUtf16(u"2 scenes are longer than 5\u00a0s, the limit of Swift Motion. "
                                                         u"Shorten them to fit? The film's running time changes."));
    EXPECT_FALSE(bar->model().note.has_value());

    shorten->findChild<QPushButton *>(QStringLiteral("providerBarDialogAccept"))->click();
    ASSERT_TRUE(waitUntil([&] {
        return production->projectVideo().engine == u"swift-motion" && !view->filmSettings()->engineSwitcher().busy();
    }, std::chrono::seconds(30)));
    const std::vector<QJsonObject> switches = settingsWritesFrom(qa, start);
    ASSERT_EQ(switches.size(), 2u);
    EXPECT_EQ(switches[0], QJsonDocument::fromJson(QStringLiteral(R"({"storyboard_id": "%1", "engine": "swift-motion"})")
        .arg(street.id).toUtf8()).object());
    EXPECT_EQ(switches[1], QJsonDocument::fromJson(QStringLiteral(
        R"({"storyboard_id": "%1", "engine": "swift-motion", "clamp_durations": true})").arg(street.id).toUtf8()).object());
    ASSERT_TRUE(waitUntil([&] { return bar->model().field(QStringLiteral("engine"))->selected == u"swift-motion"; }));
    EXPECT_FALSE(bar->model().note.has_value());

}

// The References step of the embedded view: a proposed slot's "upload" takes a picture the person chooses, sends it
// to the service's media storage first and fills the slot with the address the storage answers (the stand-in refuses
// any other); the film reloads with the slot drawn as a card of its own.
TEST(ProductionStepsProgramService, APictureUploadedForAProposedReferenceFillsItsSlotWithTheStoredAddress)
{
    QTemporaryDir pictures;
    const QString picture = pictures.filePath(QStringLiteral("Tram.png"));
    QImage tram(48, 32, QImage::Format_RGB32);
    tram.fill(QColor(40, 140, 90));
    ASSERT_TRUE(tram.save(picture));
    auto chooser = std::make_shared<ScriptedFileChooser>();
    chooser->answers.push_back(picture);
    EmbeddedStreet film;
    film.started.chooseFilesFrom(chooser);
    ASSERT_NO_FATAL_FAILURE(film.open(QStringLiteral("references")));
    QAService &qa = film.started.qa;
    AppModel &model = film.started.model();
    StoryboardProductionView *view = film.view;
    ReferenceStep *step = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        step = view->referenceStep();
        // (The stand-in fills slots, so the panels offer an upload once its tools are known.)
        return step && step->drawPanels().size() == 2 && step->cardTiles().size() == 2
            && step->drawPanels().front()->uploadButton();
    }, std::chrono::seconds(30)));
    step->drawPanels().front()->uploadButton()->click();
    ASSERT_TRUE(waitUntil([&] { return step->cardTiles().size() == 3 && step->drawPanels().size() == 1; },
        std::chrono::seconds(30))) << model.activityText().toStdString();
    EXPECT_EQ(chooser->count(ScriptedFileChooser::Panel::openFile), 1);
    const std::vector<QJsonObject> fills = qa.toolArguments(QLatin1String("fill_reference_slot"));
    ASSERT_EQ(fills.size(), 1u);
    const QString address = fills[0].value(QStringLiteral("image_url")).toString();
    EXPECT_TRUE(address.startsWith(QStringLiteral("https://media.vemaris.test/"))) << address.toStdString();
    EXPECT_EQ(fills[0].value(QStringLiteral("slot")).toObject().value(QStringLiteral("name")).toString(),
        QStringLiteral("Tram"));
    EXPECT_EQ(StoryboardProjects::of(model)->storyboardReferenceBoard().cards.back().title, QStringLiteral("Tram"));

}

// The Frames step of the embedded view lists every scene of the film as a card; a reload keeps the cards; a card
// opens its scene in the inspector, and its "Draw the frame" asks the project engine's price and starts the frame
// once, after the confirmation. The Video step shows the director's plan over the same cards.
TEST(ProductionStepsProgramService, TheFramesStepDrawsOneSceneFromItsCardAfterThePriceIsConfirmed)
{
    EmbeddedStreet film;
    ASSERT_NO_FATAL_FAILURE(film.open(QStringLiteral("frames")));
    AppModel &model = film.started.model();
    QAService &qa = film.started.qa;
    StoryboardProductionView *view = film.view;
    StoryboardProjects *projects = StoryboardProjects::of(model);
    SceneListWidget *list = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        list = view->sceneList();
        return list && list->isVisible() && list->cards().size() == projects->storyboardScenes().size()
            && !list->cards().empty();
    }, std::chrono::seconds(30)));
    EXPECT_FALSE(view->stagePlaceholder()->isVisible());
    EXPECT_FALSE(view->directorPlan()->isVisible()) << "the plan stands over the Video step only";
    const std::vector<CompactSceneCard *> before = list->cards();

    // A card opens its scene in the inspector.
    ShellRequests::of(model)->setInspectorVisible(false);
    before[1]->openButton()->click();
    EXPECT_EQ(view->state().inspector().inspectedSceneID, before[1]->data().scene.id);
    EXPECT_TRUE(ShellRequests::of(model)->inspectorVisible());
    // The scene inspector: its number on the step, the pager over every scene; a step on keeps the same panel.
    SceneInspector *inspector = view->sceneInspector();
    ASSERT_NE(inspector, nullptr);
    ASSERT_TRUE(waitUntil([&] { return inspector->isVisible(); }));
    EXPECT_EQ(inspector->titleLabel()->text(), QStringLiteral("FRAME 2"));
    EXPECT_EQ(inspector->pagerLabel()->text(), QStringLiteral("2 / 6"));
    inspector->nextButton()->click();
    EXPECT_EQ(view->state().inspector().inspectedSceneID, before[2]->data().scene.id);
    EXPECT_EQ(view->sceneInspector(), inspector);
    EXPECT_EQ(inspector->titleLabel()->text(), QStringLiteral("FRAME 3"));
    saveUiScreenshot(film.window, QStringLiteral("ProductionSteps-sceneInspector"));
    // "Open scene details" opens the scene in place on the step and scrolls there, no sheet.
    view->stageScroll()->verticalScrollBar()->setValue(0);
    inspector->detailsButton()->click();
    EXPECT_EQ(view->state().guards().openVideoScene, before[2]->data().scene.id);
    EXPECT_FALSE(view->state().sheets().presentedScene.has_value());
    ASSERT_TRUE(waitUntil([&] { return before[2]->editor() != nullptr; }));
    EXPECT_TRUE(waitUntil([&] {
        QScrollBar *bar = view->stageScroll()->verticalScrollBar();
        const int top = std::min(before[2]->mapTo(view->stageScroll()->widget(), QPoint(0, 0)).y(), bar->maximum());
        return top > 0 && std::abs(bar->value() - top) <= 60;
    })) << "the step scrolls to the scene (its top in view): " << view->stageScroll()->verticalScrollBar()->value() << " of "
        << view->stageScroll()->verticalScrollBar()->maximum() << ", the card at "
        << before[2]->mapTo(view->stageScroll()->widget(), QPoint(0, 0)).y();
    // The step's actions for the scene stand in the inspector too: the frame button, Prompt (the scene's sheet) and
    // the paid scene storyboard.
    ASSERT_NE(inspector->rowButton(SceneToolButton::Id::frame), nullptr);
    ASSERT_NE(inspector->rowButton(SceneToolButton::Id::prompt), nullptr);
    EXPECT_NE(inspector->storyboardButton(), nullptr);
    inspector->rowButton(SceneToolButton::Id::prompt)->click();
    ASSERT_TRUE(view->state().sheets().presentedScene.has_value());
    EXPECT_EQ(view->state().sheets().presentedScene->id, before[2]->data().scene.id);
    view->state().editSheets([](ProductionState::Sheets &sheets) { sheets.presentedScene.reset(); });

    // A reload of the film keeps every card.
    run(projects->refreshStoryboards());
    EXPECT_EQ(list->cards(), before);
    saveUiScreenshot(film.window, QStringLiteral("ProductionSteps-frames"));

    // An undrawn scene's card: the price is asked first, the frame starts once confirmed.
    const auto undrawn = std::find_if(before.begin(), before.end(),
        [](CompactSceneCard *card) { return !card->data().scene.hasImage; });
    ASSERT_NE(undrawn, before.end());
    CompactSceneCard *card = *undrawn;
    const QString uid = card->data().scene.uid;
    ASSERT_TRUE(waitUntil([&] { return card->generateButton()->isEnabled(); }, std::chrono::seconds(30)));
    const auto confirmed = [&] {
        std::size_t count = 0;
        for (const QJsonObject &arguments : qa.toolArguments(QLatin1String("start_scene_generation")))
            count += arguments.value(QStringLiteral("confirm")).toBool(false) ? 1 : 0;
        return count;
    };
    card->generateButton()->click();
    ASSERT_TRUE(waitUntil([&] { return model.showingQuote(); }, std::chrono::seconds(30)))
        << model.activityText().toStdString();
    EXPECT_EQ(confirmed(), 0u);
    EXPECT_FALSE(card->generateButton()->isEnabled()) << "the card waits while the price is asked";
    GenerationRuns::of(model)->confirmQuote();
    ASSERT_TRUE(waitUntil([&] { return confirmed() == 1; }, std::chrono::seconds(30))) << model.activityText().toStdString();
    // (Price questions of the inspected scenes may come after it.)
    QJsonObject start;
    for (const QJsonObject &arguments : qa.toolArguments(QLatin1String("start_scene_generation"))) {
        if (arguments.value(QStringLiteral("confirm")).toBool(false))
            start = arguments;
    }
    EXPECT_EQ(start.value(QStringLiteral("kind")).toString(), QStringLiteral("image"));
    EXPECT_EQ(start.value(QStringLiteral("scene")).toObject().value(QStringLiteral("uid")).toString(), uid);

    view->state().editStage([](ProductionState::Stage &stage) { stage.activeStage = QStringLiteral("videos"); });
    EXPECT_TRUE(view->directorPlan()->isVisible());
    EXPECT_EQ(list->card(uid), card) << "the same cards on the Video step";
    // Beside the plan, the film's narration card of the catalogue; the draft sheet stays with the Frames step.
    ASSERT_NE(view->narrationCard(), nullptr);
    EXPECT_NE(qobject_cast<NarrationPanel *>(view->narrationCard()), nullptr);
    EXPECT_TRUE(view->narrationCard()->isVisible());
    ASSERT_NE(view->draftSheetCard(), nullptr);
    EXPECT_FALSE(view->draftSheetCard()->isVisible());
    // The board references switch stands once, in the plan.
    EXPECT_EQ(view->boardReferencesToggle(), nullptr);
    EXPECT_NE(view->directorPlan()->findChild<SceneBoardReferencesToggle *>(), nullptr);
    view->stageScroll()->verticalScrollBar()->setValue(0);
    saveUiScreenshot(film.window, QStringLiteral("ProductionSteps-video"));
}

// The Video step's scene cards over the stand-in: once another device gives the second scene a clip and the first
// one cuts, the first card shows its cut strip, its kept windows and the trim layer over its clip; the "⋯" menu's
// "Make scene 2 a continuation of this one" patches the second scene's clip mode on the service (nothing is shot).
// "Open scene" shows the scene in the inspector.
TEST(ProductionStepsProgramService, TheMenuMakesTheNextSceneAContinuationAndTheCardShowsItsCuts)
{
    EmbeddedStreet film;
    ASSERT_NO_FATAL_FAILURE(film.open(QStringLiteral("videos")));
    AppModel &model = film.started.model();
    QAService &qa = film.started.qa;
    StoryboardProductionView *view = film.view;
    ASSERT_TRUE(waitUntil([&] { return view->sceneList() && view->sceneList()->cards().size() == 6; },
        std::chrono::seconds(30)));
    SceneListWidget *list = view->sceneList();
    CompactSceneCard *first = list->card(QStringLiteral("scene-street-1"));
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->isFull()) << "the Video step shows the full card";
    EXPECT_FALSE(first->continuationRow()->isVisible()) << "the menu offers the continuation instead";
    const QString clip = first->data().scene.videoURL->toString();
    film.changeBehind("scene-street-2", {{QStringLiteral("video_url"), clip}});
    film.changeBehind("scene-street-1", {{QStringLiteral("cuts"), QJsonArray{QJsonArray{0, 1}, QJsonArray{1.5, 2.5}}}});
    film.reload();
    ASSERT_TRUE(waitUntil([&] { return first->poster()->marks().keptBar; }, std::chrono::seconds(30)));
    // The clip's cut strip stands on the card (the stand-in's clip needs a trusted media host to be read here).
    EXPECT_NE(first->cutStrip(), nullptr);
    EXPECT_EQ(first->windowsLine()->text(), QStringLiteral("from 0.0 s  ·  to 2.5 s"));
    ASSERT_NE(first->poster()->trimLayer(), nullptr);
    saveUiScreenshot(film.window, QStringLiteral("ProductionSteps-compactCards"));

    const auto continuations = [&] {
        std::vector<QJsonObject> found;
        for (const QJsonObject &arguments : qa.toolArguments(QLatin1String("edit_scene"))) {
            if (arguments.value(QStringLiteral("patch")).toObject().contains(QStringLiteral("video_ref_mode")))
                found.push_back(arguments);
        }
        return found;
    };
    const std::size_t starts = qa.toolArguments(QLatin1String("start_scene_generation")).size();
    PopoverMenu *menu = first->actionRow()->menu();
    menu->setOpen(true);
    PopoverMenuRow *continuation = nullptr;
    for (PopoverMenuRow *row : menu->rows()) {
        if (row->text() == QLatin1String("Make scene 2 a continuation of this one"))
            continuation = row;
    }
    ASSERT_NE(continuation, nullptr);
    ASSERT_TRUE(continuation->isEnabled());
    continuation->click();
    ASSERT_TRUE(waitUntil([&] { return !continuations().empty(); }, std::chrono::seconds(30)))
        << model.activityText().toStdString();
    const std::vector<QJsonObject> sent = continuations();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].value(QStringLiteral("patch")).toObject(),
        (QJsonObject{{QStringLiteral("video_ref_mode"), QStringLiteral("continuation")}}));
    EXPECT_EQ(QJsonDocument(sent[0].value(QStringLiteral("scene")).toObject()).toJson(QJsonDocument::Compact)
                  .contains("scene-street-2"), true);
    EXPECT_EQ(qa.toolArguments(QLatin1String("start_scene_generation")).size(), starts) << "nothing is shot";

    ShellRequests::of(model)->setInspectorVisible(false);
    QAbstractButton *open = first->openButton();
    QTest::mouseClick(open, Qt::LeftButton, {}, QPoint(open->width() / 2, open->height() / 2));
    EXPECT_EQ(view->state().inspector().inspectedSceneID, QStringLiteral("scene-street-1"));
    EXPECT_TRUE(ShellRequests::of(model)->inspectorVisible());
    EXPECT_FALSE(view->state().sheets().presentedScene.has_value()) << "embedded: no sheet";
}

// The Frames step's scene tools over the stand-in: "Upload frame…" in the second scene's operations takes the PNG the
// person chooses, stores it and attaches it as the scene's frame (a cancelled chooser sends nothing); the paid scene storyboard of the
// first scene asks its price when pressed and, once confirmed, sends generate_scene_board with the scene's index as a number and
// is charged once.
TEST(ProductionStepsProgramService, AFrameUploadedFromAFileAndThePaidSceneStoryboard)
{
    QTemporaryDir pictures;
    const QString picture = pictures.filePath(QStringLiteral("Umbrella.png"));
    QImage umbrella(48, 27, QImage::Format_RGB32);
    umbrella.fill(QColor(200, 40, 40));
    ASSERT_TRUE(umbrella.save(picture));
    auto chooser = std::make_shared<ScriptedFileChooser>();
    chooser->answers.push_back(std::nullopt);
    chooser->answers.push_back(picture);
    EmbeddedStreet film;
    film.started.chooseFilesFrom(chooser);
    ASSERT_NO_FATAL_FAILURE(film.open(QStringLiteral("frames")));
    AppModel &model = film.started.model();
    QAService &qa = film.started.qa;
    StoryboardProductionView *view = film.view;
    ASSERT_TRUE(waitUntil([&] { return view->sceneList() && view->sceneList()->cards().size() == 6; },
        std::chrono::seconds(30)));
    CompactSceneCard *second = view->sceneList()->card(QStringLiteral("scene-street-2"));
    ASSERT_NE(second, nullptr);
    const auto uploadFrame = [&] {
        PopoverMenu *menu = second->actionRow()->menu();
        menu->setOpen(true);
        ASSERT_EQ(menu->rows().front()->text(), QStringLiteral("Upload frame…"));
        menu->rows().front()->click();
    };
    uploadFrame();
    ASSERT_TRUE(waitUntil([&] { return chooser->count(ScriptedFileChooser::Panel::openFile) == 1; }));
    QTest::qWait(200);
    EXPECT_EQ(qa.toolCalls(QLatin1String("prepare_media_upload")) + qa.toolCalls(QLatin1String("upload_media")), 0)
        << "cancelled: nothing sent";
    uploadFrame();
    ASSERT_TRUE(waitUntil([&] { return !qa.toolArguments(QLatin1String("attach_scene_media")).empty(); },
        std::chrono::seconds(30))) << model.activityText().toStdString();
    const std::vector<QJsonObject> attached = qa.toolArguments(QLatin1String("attach_scene_media"));
    ASSERT_EQ(attached.size(), 1u);
    EXPECT_EQ(attached[0].value(QStringLiteral("scene")).toObject().value(QStringLiteral("uid")).toString(),
        QStringLiteral("scene-street-2"));
    EXPECT_EQ(attached[0].value(QStringLiteral("media_type")).toString(), QStringLiteral("image"));
    EXPECT_TRUE(attached[0].value(QStringLiteral("source_url")).toString().startsWith(QStringLiteral("https://media.vemaris.test/")))
        << "the stored upload's address";
    EXPECT_EQ(chooser->count(ScriptedFileChooser::Panel::openFile), 2);

    // The first scene's paid storyboard: quoted, confirmed, charged once.
    CompactSceneCard *first = view->sceneList()->card(QStringLiteral("scene-street-1"));
    ASSERT_NE(first, nullptr);
    auto *storyboard = qobject_cast<PaidProductionButton *>(first->toolbox()->storyboardButton());
    ASSERT_NE(storyboard, nullptr);
    const auto ledger = [&] {
        return QJsonDocument::fromJson(qa.controlRequest("GET", QStringLiteral("/__paid-actions"))).object()
            .value(QStringLiteral("ledger")).toObject();
    };
    EXPECT_TRUE(ledger().isEmpty());
    storyboard->button()->click();
    ASSERT_TRUE(waitUntil([&] { return storyboard->confirmationDialog() != nullptr; }, std::chrono::seconds(30)))
        << storyboard->operation().error().value_or(QString()).toStdString();
    EXPECT_TRUE(storyboard->priceCredits().has_value());
    EXPECT_TRUE(ledger().isEmpty()) << "nothing is charged before the confirmation";
    QAbstractButton *confirm = nullptr;
    for (QAbstractButton *each : storyboard->confirmationDialog()->buttons()) {
        if (each->text().startsWith(QStringLiteral("Confirm")))
            confirm = each;
    }
    ASSERT_NE(confirm, nullptr);
    confirm->click();
    ASSERT_TRUE(waitUntil([&] { return ledger().size() == 1; }, std::chrono::seconds(30)));
    const QJsonObject charge = ledger().begin().value().toObject();
    EXPECT_EQ(charge.value(QStringLiteral("action")).toString(), QStringLiteral("generate_scene_board"));
    const QJsonValue index = charge.value(QStringLiteral("parameters")).toObject().value(QStringLiteral("scene_index"));
    EXPECT_TRUE(index.isDouble()) << "the scene's index as a number";
    EXPECT_EQ(index.toDouble(), 0);
    QTest::qWait(300);
    EXPECT_EQ(ledger().size(), 1);
    saveUiScreenshot(film.window, QStringLiteral("ProductionSteps-sceneTools"));
}

// With nothing more specific to show, the inspector of the embedded view is the film's: its runtime and counts as the
// service reports them, and a stage row that goes to that step through the story chat's navigation.
TEST(ProductionStepsProgramService, TheFilmInspectorShowsTheFilmAndGoesToAStep)
{
    EmbeddedStreet film;
    QStringList went;
    film.onNavigate = [&went](const QString &stage) { went << stage; };
    ASSERT_NO_FATAL_FAILURE(film.open(QStringLiteral("export")));
    StoryboardProductionView *view = film.view;
    ShellRequests::of(film.started.model())->setInspectorVisible(true);
    FilmInspector *inspector = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        inspector = view->filmInspector();
        return inspector && inspector->isVisible() && !inspector->inputs().facts.empty();
    }, std::chrono::seconds(30)));
    EXPECT_EQ(inspector->titleLabel()->text(), QStringLiteral("Rainy Street"));
    EXPECT_EQ(inspector->subtitleLabel()->text(), QStringLiteral("6 scenes · 16:9 · 0:30"));
    const std::vector<std::pair<QString, QString>> facts = inspector->shownFacts();
    ASSERT_GE(facts.size(), 3u);
    EXPECT_EQ(facts[1], std::make_pair(QStringLiteral("Runtime"), QStringLiteral("0:30")));
    EXPECT_EQ(inspector->hintLabel()->text(), QStringLiteral("Select a scene to see it here."));
    saveUiScreenshot(film.window, QStringLiteral("ProductionSteps-filmInspector"));
    ASSERT_EQ(inspector->stageButtons().size(), 5u);
    QWidget *frames = inspector->stageButtons()[2];
    QTest::mouseClick(frames, Qt::LeftButton, {}, QPoint(frames->width() / 2, frames->height() / 2));
    EXPECT_EQ(went, QStringList{"frames"});
}

// The Export step of the embedded view: the street film is partly shot, so it offers the partial pair, each priced
// for its own target; "Assemble without narration" asks the price and, once confirmed, the service charges one
// export without the narration track, kept under the partial silent target's receipt.
TEST(ProductionStepsProgramService, TheExportStepAssemblesWhatIsShotWithoutNarrationOnceThePriceIsConfirmed)
{
    EmbeddedStreet film;
    film.steer = [](QAService &service) {
        service.controlRequest("POST", QStringLiteral("/__paid-actions"), R"({"prices": {"export_film": {"credits": 20}}})");
    };
    ASSERT_NO_FATAL_FAILURE(film.open(QStringLiteral("export")));
    AppModel &model = film.started.model();
    QAService &qa = film.started.qa;
    StoryboardProductionView *view = film.view;
    AssemblyStep *step = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        step = view->assemblyStep();
        return step && step->isVisible() && step->assembleButtons().size() == 2;
    }, std::chrono::seconds(30)));
    EXPECT_FALSE(view->stagePlaceholder()->isVisible());
    const std::vector<StoryboardScene> scenes = StoryboardProjects::of(model)->storyboardScenes();
    const qint64 shot = std::count_if(scenes.begin(), scenes.end(), [](const StoryboardScene &scene) { return scene.hasVideo; });
    ASSERT_GT(shot, 0);
    ASSERT_LT(shot, qint64(scenes.size()));
    EXPECT_EQ(step->progressTitle()->text(),
        QStringLiteral("%1 of %2 scenes %3 shot").arg(shot).arg(scenes.size()).arg(shot == 1 ? u"is" : u"are"));
    PaidProductionButton *silent = step->assembleButtons()[1];
    EXPECT_EQ(silent->objectName(), QStringLiteral("assemble.film.partial.silent"));
    ASSERT_TRUE(waitUntil([&] { return silent->priceCredits() == 20.0; }, std::chrono::seconds(30)))
        << silent->label().toStdString();
    saveUiScreenshot(film.window, QStringLiteral("ProductionSteps-assembly"));

    silent->button()->click();
    ASSERT_TRUE(waitUntil([&] { return silent->confirmationDialog() != nullptr; }, std::chrono::seconds(30)));
    QAbstractButton *confirm = silent->dialogButton(QStringLiteral("Confirm · 20 cr"));
    ASSERT_NE(confirm, nullptr);
    confirm->click();
    const auto exports = [&qa] {
        QJsonArray found;
        const QJsonObject ledger = QJsonDocument::fromJson(qa.controlRequest("GET", QStringLiteral("/__paid-actions")))
                                       .object()
                                       .value(QStringLiteral("ledger"))
                                       .toObject();
        for (const QJsonValue &entry : ledger) {
            if (entry.toObject().value(QStringLiteral("action")).toString() == QLatin1String("export_film"))
                found.append(entry);
        }
        return found;
    };
    ASSERT_TRUE(waitUntil([&] { return exports().size() == 1; }, std::chrono::seconds(30)));
    const QJsonObject charge = exports().at(0).toObject();
    EXPECT_EQ(charge.value(QStringLiteral("credits")).toDouble(), 20);
    EXPECT_EQ(charge.value(QStringLiteral("parameters")).toObject().value(QStringLiteral("without_narration")), QJsonValue(true));
    QStringList receipts;
    for (const ConfirmedCallReceipt &receipt : scenePaidReceipts(model))
        receipts << receipt.roadKey.value_or(QString());
    EXPECT_EQ(receipts.filter(QStringLiteral(".film.partial.silent.export_film")).size(), 1) << receipts.join(u' ').toStdString();
    ASSERT_TRUE(waitUntil([&] { return silent->startedNote()->isVisible(); }, std::chrono::seconds(30)));
    QTest::qWait(300);
    EXPECT_EQ(exports().size(), 1) << "one charge";
}

// The settings pills of a scene on the Video step change its clip model and its length, each one edit of that field
// read back after the reload; on the Frames step the keyframe switch turns the frame into a video reference through
// the free action, read back too.
TEST(ProductionStepsProgramService, TheCardsPillsSetTheClipModelAndLengthAndTheKeyframeSwitchFlipsTheReference)
{
    EmbeddedStreet film;
    ASSERT_NO_FATAL_FAILURE(film.open(QStringLiteral("videos")));
    AppModel &model = film.started.model();
    QAService &qa = film.started.qa;
    StoryboardProductionView *view = film.view;
    StoryboardProjects *projects = StoryboardProjects::of(model);
    const auto stored = [&](const char *uid) {
        for (const StoryboardScene &scene : projects->storyboardScenes()) {
            if (scene.uid == QLatin1String(uid))
                return scene;
        }
        return StoryboardScene{};
    };
    CompactSceneCard *card = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        card = view->sceneList() ? view->sceneList()->card(QStringLiteral("scene-street-1")) : nullptr;
        return card && card->controls();
    }, std::chrono::seconds(30)));
    SceneCardControls *controls = card->controls();
    PopoverMenu *clipModel = controls->pillMenu(QStringLiteral("video_provider"));
    ASSERT_NE(clipModel, nullptr);
    ASSERT_TRUE(waitUntil([&] { return clipModel->isEnabled(); }, std::chrono::seconds(30)));
    clipModel->setOpen(true);
    const QList<PopoverMenuRow *> rows = clipModel->rows();
    ASSERT_GE(rows.size(), 2);
    const ScenePill pill = controls->pills()[1];
    ASSERT_EQ(pill.key, QStringLiteral("video_provider"));
    const QString engine = pill.options[1].id;
    rows[1]->click();
    ASSERT_TRUE(waitUntil([&] {
        return sceneCardFieldText(stored("scene-street-1"), QStringLiteral("video_provider")) == engine && !controls->saving();
    }, std::chrono::seconds(30)))
        << model.activityText().toStdString();
    EXPECT_EQ(controls->error(), std::nullopt);

    const qint64 length = stored("scene-street-1").duration;
    ASSERT_TRUE(waitUntil([&] { return controls->longerButton()->isEnabled(); }, std::chrono::seconds(30)));
    controls->longerButton()->click();
    ASSERT_TRUE(waitUntil([&] { return stored("scene-street-1").duration == length + 1 && !controls->saving(); },
        std::chrono::seconds(30)))
        << model.activityText().toStdString();
    std::vector<QJsonObject> patches;
    for (const QJsonObject &arguments : qa.toolArguments(QLatin1String("edit_scene")))
        patches.push_back(arguments.value(QStringLiteral("patch")).toObject());
    ASSERT_GE(patches.size(), 2u);
    EXPECT_EQ(patches[patches.size() - 2], (QJsonObject{{QStringLiteral("video_provider"), engine}}));
    EXPECT_EQ(patches.back(), (QJsonObject{{QStringLiteral("duration"), double(length + 1)}}));

    // The Frames step: the scene says its frame is a preview only; the switch asks for the reference once.
    film.changeBehind("scene-street-1", {{QStringLiteral("keyframe_as_reference"), false}});
    film.reload();
    view->state().editStage([](ProductionState::Stage &stage) { stage.activeStage = QStringLiteral("frames"); });
    SceneKeyframeToggle *keyframe = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        CompactSceneCard *shown = view->sceneList()->card(QStringLiteral("scene-street-1"));
        keyframe = shown ? shown->keyframeToggle() : nullptr;
        return keyframe && !keyframe->isHidden();
    }, std::chrono::seconds(30)));
    EXPECT_EQ(keyframe->text(), QStringLiteral("frame — preview only"));
    const auto keyframeActions = [&] {
        int count = 0;
        for (const QJsonObject &arguments : qa.toolArguments(QLatin1String("storychat_production_action")))
            count += arguments.value(QStringLiteral("action")) == QLatin1String("set_scene_keyframe_ref") ? 1 : 0;
        return count;
    };
    keyframe->click();
    keyframe->click();
    ASSERT_TRUE(waitUntil([&] {
        return sceneKeyframeAsReference(stored("scene-street-1")) == true && keyframe->isEnabled();
    }, std::chrono::seconds(30)))
        << keyframe->toolTip().toStdString();
    EXPECT_EQ(keyframeActions(), 1);
    EXPECT_EQ(keyframe->text(), QStringLiteral("frame as video reference"));
}

// A film of 200 scenes on the embedded Frames step: every scene has its row, the cards near the top are made, the far
// end waits; scrolled to the bottom, the last scene's card is made there.
TEST(ProductionStepsProgramService, ALongFilmsFramesStepMakesTheCardsTheScrollReaches)
{
    EmbeddedStreet film;
    ASSERT_NO_FATAL_FAILURE(film.open(QStringLiteral("frames")));
    // The street film grown to 200 scenes on the service, then read again.
    const QJsonObject grow{{QStringLiteral("filmScenes"), QJsonObject{{film.street.id, 200}}}};
    film.started.qa.controlRequest("POST", QStringLiteral("/__storyboard"), QJsonDocument(grow).toJson());
    run(StoryboardProjects::of(film.started.model())->refreshStoryboards());
    StoryboardProductionView *view = film.view;
    SceneListWidget *list = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        list = view->sceneList();
        return list && list->isVisible() && list->rowCount() == 200 && !list->cards().empty();
    }, std::chrono::seconds(60)));
    const std::size_t first = list->cards().size();
    EXPECT_LT(first, 200u);
    const QString last = list->cards().back()->data().scene.uid;
    QScrollBar *scroll = view->stageScroll()->verticalScrollBar();
    ASSERT_TRUE(waitUntil([&] {
        scroll->setValue(scroll->maximum());
        return list->cards().size() > first && list->cards().back()->data().scene.position == 199;
    }, std::chrono::seconds(30))) << list->cards().size();
    EXPECT_NE(list->cards().back()->data().scene.uid, last);
    EXPECT_LT(list->cards().size(), 200u) << "the middle of the film was never near";
}

// The full sidebar of a scene on the Video step: who is in frame with their roles, a character added from its menu
// and the ASMR switch flipped, each read back after the reload; the scene's references from the film's prefetch, and
// "From library" opening the add-reference sheet.
TEST(ProductionStepsProgramService, TheCardsSidebarAddsACharacterFlipsASoundSwitchAndShowsTheReferences)
{
    EmbeddedStreet film;
    ASSERT_NO_FATAL_FAILURE(film.open(QStringLiteral("videos")));
    AppModel &model = film.started.model();
    QAService &qa = film.started.qa;
    StoryboardProductionView *view = film.view;
    StoryboardProjects *projects = StoryboardProjects::of(model);
    const auto stored = [&] {
        for (const StoryboardScene &scene : projects->storyboardScenes()) {
            if (scene.uid == QLatin1String("scene-street-1"))
                return scene;
        }
        return StoryboardScene{};
    };
    SceneCardSidebar *sidebar = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        CompactSceneCard *card = view->sceneList() ? view->sceneList()->card(QStringLiteral("scene-street-1")) : nullptr;
        sidebar = card ? card->fullSidebar() : nullptr;
        return sidebar && sidebar->values().cached.has_value() && !sidebar->castChips().isEmpty();
    }, std::chrono::seconds(30)));
    QCoreApplication::processEvents();
    saveUiScreenshot(film.window, QStringLiteral("ProductionSteps-cardSidebar"));
    const QStringList before = stored().inFrame;
    EXPECT_EQ(sidebar->castChips().size(), before.size());
    // Mara speaks in this scene.
    auto *open = sidebar->castChips()[0]->findChild<QAbstractButton *>(QStringLiteral("sceneCardSidebar.open"));
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->text().endsWith(QStringLiteral("\nspeaking"))) << open->text().toStdString();
    EXPECT_EQ(sidebar->referenceTiles().size(), qsizetype(sidebar->values().cached->size()));

    ASSERT_TRUE(sidebar->addCharacterMenu()->isEnabled());
    sidebar->addCharacterMenu()->setOpen(true);
    QList<PopoverMenuRow *> rows = sidebar->addCharacterMenu()->rows();
    ASSERT_FALSE(rows.isEmpty());
    const QString added = rows[0]->text();
    rows[0]->click();
    ASSERT_TRUE(waitUntil([&] { return stored().inFrame.contains(added) && !sidebar->busy(); }, std::chrono::seconds(30)))
        << sidebar->error().value_or(QString()).toStdString();
    EXPECT_EQ(sidebar->error(), std::nullopt);
    ASSERT_TRUE(waitUntil([&] {
        CompactSceneCard *card = view->sceneList()->card(QStringLiteral("scene-street-1"));
        sidebar = card ? card->fullSidebar() : nullptr;
        return sidebar && sidebar->castChips().size() == before.size() + 1;
    }, std::chrono::seconds(30)));

    ASSERT_FALSE(stored().asmr);
    ASSERT_TRUE(sidebar->soundSwitch(QStringLiteral("asmr"))->isEnabled());
    sidebar->soundSwitch(QStringLiteral("asmr"))->click();
    ASSERT_TRUE(waitUntil([&] { return stored().asmr && !sidebar->busy(); }, std::chrono::seconds(30)))
        << sidebar->error().value_or(QString()).toStdString();
    QJsonObject last;
    for (const QJsonObject &arguments : qa.toolArguments(QLatin1String("edit_scene")))
        last = arguments.value(QStringLiteral("patch")).toObject();
    EXPECT_EQ(last, (QJsonObject{{QStringLiteral("asmr"), true}}));
    EXPECT_EQ(sidebar->soundSwitch(QStringLiteral("asmr"))->text(), QStringLiteral("ASMR on"));

    // "From library" opens the scene's references; "Generate" the sheet that makes a new one.
    sidebar->actionTile(QStringLiteral("fromLibrary"))->click();
    ASSERT_TRUE(view->state().sheets().cardReferencesScene.has_value());
    EXPECT_EQ(view->state().sheets().cardReferencesScene->uid, QStringLiteral("scene-street-1"));
    view->state().editSheets([](ProductionState::Sheets &sheets) { sheets.cardReferencesScene.reset(); });
    sidebar->actionTile(QStringLiteral("generate"))->click();
    EXPECT_TRUE(view->state().sheets().showingAddReference);
}

// The Cast step's inspector on a character whose look the cast list gives shortened (the stand-in lists a long
// appearance cut short and says so): the inspector reads that character in full once and shows the whole look, and
// redrawing the inspector (another picture chosen) reads nothing more.
TEST(ProductionStepsProgramService, TheCharacterInspectorReadsAShortenedLookInFullOnce)
{
    const QString look = QStringLiteral("A tall woman in a slate-grey raincoat, hood down, hair plastered by rain, ").repeated(3).trimmed();
    EmbeddedStreet film;
    film.steer = [&look](QAService &qa) {
        qa.controlRequest("POST", QStringLiteral("/__storyboard"),
            QJsonDocument(QJsonObject{{QStringLiteral("filmCharacters"),
                              QJsonObject{{QStringLiteral("6789a1c0f1e2d3c4b5a6978c"),
                                  QJsonObject{{QStringLiteral("char-street-mara"),
                                      QJsonObject{{QStringLiteral("appearance_prompt"), look}}}}}}}})
                .toJson(QJsonDocument::Compact));
    };
    ASSERT_NO_FATAL_FAILURE(film.open(QStringLiteral("cast")));
    StoryboardProductionView *view = film.view;
    AppModel &model = film.started.model();
    ShellRequests::of(model)->setInspectorVisible(true);
    ProductionState::Inspector mara = view->state().inspector();
    mara.inspectedCharacterID = QStringLiteral("char-street-mara");
    view->state().setInspector(std::move(mara));
    const auto fullReads = [&film] {
        int reads = 0;
        for (const QJsonObject &each : film.started.qa.toolArguments(QLatin1String("read_characters")))
            reads += each.value(QStringLiteral("detail")).toString() == QLatin1String("full") ? 1 : 0;
        return reads;
    };
    CharacterInspector *inspector = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        inspector = view->characterInspector();
        return inspector && inspector->isVisible() && inspector->titleLabel()->text() == QLatin1String("Mara")
            && inspector->lookLabel()->text() == look;
    }, std::chrono::seconds(30))) << (inspector ? inspector->lookLabel()->text().toStdString() : std::string());
    // (The list gives it cut at 160 characters.)
    ASSERT_GT(look.size(), 160);
    EXPECT_EQ(fullReads(), 1);
    ProductionState::Inspector portrait = view->state().inspector();
    portrait.characterView = 1;
    view->state().setInspector(std::move(portrait));
    QTest::qWait(500);
    EXPECT_EQ(inspector->view(), 1);
    EXPECT_EQ(inspector->lookLabel()->text(), look);
    EXPECT_EQ(fullReads(), 1);
}

// The References step's inspector on a drawn card: its draw panel's upload takes the picture the person chooses,
// stores it on the service's media storage and replaces the card's picture with the stored address; "Remove from
// board" asks first (Cancel sends nothing), Remove takes the card off and the inspector moves to the card that is left.
TEST(ProductionStepsProgramService, TheReferenceInspectorReplacesACardsPictureAndRemovesTheCardAfterAsking)
{
    QTemporaryDir pictures;
    const QString picture = pictures.filePath(QStringLiteral("Bakery.png"));
    QImage bakery(48, 32, QImage::Format_RGB32);
    bakery.fill(QColor(200, 120, 60));
    ASSERT_TRUE(bakery.save(picture));
    auto chooser = std::make_shared<ScriptedFileChooser>();
    chooser->answers.push_back(picture);
    EmbeddedStreet film;
    film.started.chooseFilesFrom(chooser);
    ASSERT_NO_FATAL_FAILURE(film.open(QStringLiteral("references")));
    QAService &qa = film.started.qa;
    AppModel &model = film.started.model();
    StoryboardProductionView *view = film.view;
    ShellRequests::of(model)->setInspectorVisible(true);
    const auto board = [&model] { return StoryboardProjects::of(model)->storyboardReferenceBoard(); };
    ASSERT_TRUE(waitUntil([&] { return board().cards.size() == 2; }, std::chrono::seconds(30)));
    const StoryboardReferenceCard before = board().cards.front();
    ASSERT_EQ(before.id, QStringLiteral("ref-street-bakery"));
    ProductionState::Inspector inspected = view->state().inspector();
    inspected.inspectedReferenceID = before.id;
    view->state().setInspector(std::move(inspected));
    ReferenceCardInspector *inspector = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        inspector = view->referenceInspector();
        return inspector && inspector->isVisible() && inspector->titleLabel()->text() == before.title
            && inspector->drawPanel() && inspector->drawPanel()->uploadButton() && inspector->removeButton()
            && !inspector->removeButton()->isHidden();
    }, std::chrono::seconds(30)));
    saveUiScreenshot(film.window, QStringLiteral("ProductionSteps-referenceInspector"));

    // The upload replaces the picture with the stored address.
    inspector->drawPanel()->uploadButton()->click();
    ASSERT_TRUE(waitUntil([&] { return qa.toolCalls(QLatin1String("update_board_reference")) == 1; },
        std::chrono::seconds(30))) << model.activityText().toStdString();
    EXPECT_EQ(chooser->count(ScriptedFileChooser::Panel::openFile), 1);
    const QJsonObject update = qa.toolArguments(QLatin1String("update_board_reference")).front();
    EXPECT_EQ(update.value(QStringLiteral("image_url")).toString(), before.imageURL->toString());
    const QString stored = update.value(QStringLiteral("new_url")).toString();
    EXPECT_TRUE(stored.startsWith(QStringLiteral("https://media.vemaris.test/"))) << stored.toStdString();
    ASSERT_TRUE(waitUntil([&] { return board().cards.front().imageURL == QUrl(stored); }, std::chrono::seconds(30)));

    // Remove asks; Cancel sends nothing; Remove takes the card off and the next card is inspected.
    const auto question = [view] { return view->findChild<QMessageBox *>(QStringLiteral("referenceRemovalQuestion")); };
    const auto answer = [&](const QString &button) {
        inspector->removeButton()->click();
        QMessageBox *box = nullptr;
        if (!waitUntil([&] { return (box = question()) && box->isVisible(); }, std::chrono::seconds(10)))
            return false;
        for (QAbstractButton *each : box->buttons()) {
            if (each->text() == button) {
                each->click();
                return true;
            }
        }
        return false;
    };
    // Escape, like Cancel, only closes the question and lets the card be.
    inspector->removeButton()->click();
    ASSERT_TRUE(waitUntil([&] { return question() && question()->isVisible(); }, std::chrono::seconds(10)));
    EXPECT_EQ(view->state().batches().removingCard->id, before.id);
    QTest::keyClick(question(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return question() == nullptr; }, std::chrono::seconds(10)));
    EXPECT_FALSE(view->state().batches().removingCard.has_value());
    ASSERT_TRUE(answer(QStringLiteral("Cancel")));
    ASSERT_TRUE(waitUntil([&] { return question() == nullptr; }, std::chrono::seconds(10)));
    EXPECT_FALSE(view->state().batches().removingCard.has_value());
    EXPECT_EQ(qa.toolCalls(QLatin1String("remove_board_reference")), 0);
    ASSERT_TRUE(answer(QStringLiteral("Remove")));
    ASSERT_TRUE(waitUntil([&] { return board().cards.size() == 1; }, std::chrono::seconds(30)))
        << model.activityText().toStdString();
    const std::vector<QJsonObject> removals = qa.toolArguments(QLatin1String("remove_board_reference"));
    ASSERT_EQ(removals.size(), 1u);
    EXPECT_EQ(removals[0].value(QStringLiteral("image_url")).toString(), stored);
    EXPECT_EQ(board().cards.front().id, QStringLiteral("ref-street-umbrella"));
    EXPECT_TRUE(waitUntil([&] { return !view->state().inspector().inspectedReferenceID.has_value(); }));
    // With none inspected the inspector shows the first card that is left.
    EXPECT_TRUE(waitUntil([&] { return inspector->titleLabel()->text() == QLatin1String("Red umbrella"); }));
    EXPECT_EQ(view->inspector()->body(), inspector);
}

// The film inspector beside the Export step of a film the service has assembled: its finished film's block opens
// the film as a video in the asset sheet.
TEST(ProductionStepsProgramService, TheFilmInspectorOpensTheAssembledFilm)
{
    EmbeddedStreet film;
    QUrl finished;
    film.steer = [&finished](QAService &qa) {
        finished = qa.httpsBase().resolved(QUrl(QStringLiteral("/media/scene-4.mp4")));
        qa.controlRequest("POST", QStringLiteral("/__storyboard"),
            QJsonDocument(QJsonObject{{QStringLiteral("filmFinalVideo"),
                              QJsonObject{{QStringLiteral("6789a1c0f1e2d3c4b5a6978c"), finished.toString()}}}})
                .toJson(QJsonDocument::Compact));
    };
    ASSERT_NO_FATAL_FAILURE(film.open(QStringLiteral("export")));
    StoryboardProductionView *view = film.view;
    ShellRequests::of(film.started.model())->setInspectorVisible(true);
    ASSERT_TRUE(waitUntil([&] { return view->finalFilmBlock() && view->finalFilmBlock()->isVisible(); },
        std::chrono::seconds(30)));
    EXPECT_TRUE(view->filmInspector()->isAncestorOf(view->finalFilmBlock()));
    ASSERT_EQ(view->filmInspector()->stageButtons().size(), 5u);
    saveUiScreenshot(film.window, QStringLiteral("ProductionSteps-filmInspectorFinalFilm"));
    view->finalFilmBlock()->openButton()->click();
    ASSERT_TRUE(view->state().sheets().presentedAsset.has_value());
    EXPECT_EQ(view->state().sheets().presentedAsset->kind, MediaKind::video);
    EXPECT_EQ(view->state().sheets().presentedAsset->sourceURL, finished);
    EXPECT_TRUE(waitUntil([&] { return view->sheets().sheet(ProductionSheet::asset) != nullptr; }));
}

// The Video step's full cards over the stand-in open what they offer: Watch plays a cut clip's windows, the clip's
// picture opens the trimmer, Preparation the report, Edit clip and (for a failed shoot) "Shoot anyway…" the shoot
// sheet, "Reference from clip…" the reference sheet, Stop on a scene being shot the take sheet. "Details" opens the
// scene in place under its card; while it has unsaved edits, Details on another card asks first: "Keep editing"
// keeps it, "Discard changes" opens the other scene in its place.
TEST(ProductionStepsProgramService, TheFullCardOpensItsSheetsAndAnOpenScenesEditsAskBeforeTheyGo)
{
    EmbeddedStreet film;
    ASSERT_NO_FATAL_FAILURE(film.open(QStringLiteral("videos")));
    StoryboardProductionView *view = film.view;
    ASSERT_TRUE(waitUntil([&] { return view->sceneList() && view->sceneList()->cards().size() == 6; },
        std::chrono::seconds(30)));
    SceneListWidget *list = view->sceneList();
    CompactSceneCard *first = list->card(QStringLiteral("scene-street-1"));
    CompactSceneCard *second = list->card(QStringLiteral("scene-street-2"));
    CompactSceneCard *third = list->card(QStringLiteral("scene-street-3"));
    ASSERT_TRUE(first && second && third);
    QJsonArray windows;
    windows.append(QJsonArray{0, 1.5});
    film.changeBehind("scene-street-1", {{QStringLiteral("cuts"), windows}});
    film.changeBehind("scene-street-3", {{QStringLiteral("video_status"), QStringLiteral("running")}});
    film.reload();
    ASSERT_TRUE(waitUntil([&] {
        return first->poster()->trimLayer() != nullptr && third->actionRow()->button(SceneCardButton::Id::stop) != nullptr;
    }, std::chrono::seconds(30)));
    const auto sheets = [&] { return view->state().sheets(); };
    const auto clear = [&] { view->state().editSheets([](ProductionState::Sheets &shown) { shown = {}; }); };
    const auto menuRow = [](CompactSceneCard *card, const QString &title) -> PopoverMenuRow * {
        PopoverMenu *menu = card->actionRow()->menu();
        menu->setOpen(true);
        for (PopoverMenuRow *row : menu->rows()) {
            if (row->text() == title)
                return row;
        }
        menu->setOpen(false);
        return nullptr;
    };

    first->watchButton()->click();
    ASSERT_TRUE(sheets().watchingScene.has_value()) << "a clip with saved cuts plays its windows";
    EXPECT_EQ(sheets().watchingScene->uid, QStringLiteral("scene-street-1"));
    clear();
    QTest::mouseClick(first->poster()->trimLayer(), Qt::LeftButton);
    ASSERT_TRUE(sheets().trimmingScene.has_value());
    clear();
    first->actionRow()->button(SceneCardButton::Id::preparation)->click();
    ASSERT_TRUE(sheets().reportScene.has_value());
    EXPECT_EQ(sheets().reportScene->uid, QStringLiteral("scene-street-1"));
    clear();
    ASSERT_NE(first->actionRow()->button(SceneCardButton::Id::editClip), nullptr) << "the shoot tool takes edit";
    first->actionRow()->button(SceneCardButton::Id::editClip)->click();
    ASSERT_TRUE(sheets().shootSheet.has_value());
    EXPECT_EQ(sheets().shootSheet->mode, ShootRequest::Mode::edit);
    clear();
    PopoverMenuRow *reference = menuRow(first, QStringLiteral("Reference from clip…"));
    ASSERT_NE(reference, nullptr);
    reference->click();
    ASSERT_TRUE(waitUntil([&] { return sheets().referenceAction.has_value(); }));
    EXPECT_EQ(sheets().referenceAction->action, QStringLiteral("grab_video_reference"));
    clear();
    third->actionRow()->button(SceneCardButton::Id::stop)->click();
    ASSERT_TRUE(sheets().stoppingScene.has_value());
    EXPECT_EQ(sheets().stoppingScene->uid, QStringLiteral("scene-street-3"));
    clear();
    EXPECT_EQ(menuRow(third, QStringLiteral("Shoot anyway…")), nullptr) << "not failed";
    film.changeBehind("scene-street-3", {{QStringLiteral("video_status"), QStringLiteral("failed")}});
    film.reload();
    ASSERT_TRUE(waitUntil([&] { return third->statusCapsule()->text() == QLatin1String("Failed"); },
        std::chrono::seconds(30)));
    PopoverMenuRow *anyway = menuRow(third, QStringLiteral("Shoot anyway…"));
    ASSERT_NE(anyway, nullptr);
    anyway->click();
    ASSERT_TRUE(waitUntil([&] { return sheets().shootSheet.has_value(); }));
    EXPECT_EQ(sheets().shootSheet->mode, ShootRequest::Mode::force);
    EXPECT_EQ(sheets().shootSheet->scene.uid, QStringLiteral("scene-street-3"));
    clear();

    // The scene in place, and its unsaved edits.
    first->actionRow()->button(SceneCardButton::Id::details)->click();
    ASSERT_TRUE(waitUntil([&] { return first->editor() != nullptr; }));
    EXPECT_EQ(view->state().guards().openVideoScene, QStringLiteral("scene-street-1"));
    EXPECT_EQ(first->editor()->objectName(), QStringLiteral("editor.scene-street-1"));
    view->stageScroll()->verticalScrollBar()->setValue(
        first->actionRow()->mapTo(view->stageScroll()->widget(), QPoint(0, 0)).y() - 420);
    QTest::qWait(100);
    saveUiScreenshot(film.window, QStringLiteral("ProductionSteps-openScene"));
    ProductionState::Guards guards = view->state().guards();
    guards.videoDirty = true;
    view->state().setGuards(guards);
    const auto answer = [&](const QString &button) {
        QMessageBox *question = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            question = view->findChild<QMessageBox *>(QStringLiteral("videoDiscardQuestion"));
            return question && question->isVisible();
        }));
        if (!question)
            return;
        for (QAbstractButton *each : question->buttons()) {
            if (each->text() == button)
                each->click();
        }
        QTest::qWait(50);
    };
    second->actionRow()->button(SceneCardButton::Id::details)->click();
    EXPECT_EQ(view->state().guards().openVideoScene, QStringLiteral("scene-street-1")) << "nothing moves before the answer";
    answer(QStringLiteral("Keep editing"));
    EXPECT_EQ(view->state().guards().openVideoScene, QStringLiteral("scene-street-1"));
    EXPECT_FALSE(view->state().guards().videoSwitch.has_value());
    EXPECT_NE(first->editor(), nullptr);
    second->actionRow()->button(SceneCardButton::Id::details)->click();
    answer(QStringLiteral("Discard changes"));
    EXPECT_EQ(view->state().guards().openVideoScene, QStringLiteral("scene-street-2"));
    EXPECT_FALSE(view->state().guards().videoDirty);
    ASSERT_TRUE(waitUntil([&] { return second->editor() != nullptr && first->editor() == nullptr; }));
}

// The Video step's narration rows over the stand-in: with narration off and no narrator lines no card has one; a
// scene whose take is cut from the film's master narration gets the narration feature's row under its card, and
// the Frames step shows none.
TEST(ProductionStepsProgramService, AMasterSliceSceneGetsItsNarrationRowUnderItsCardOnTheVideoStep)
{
    EmbeddedStreet film;
    ASSERT_NO_FATAL_FAILURE(film.open(QStringLiteral("videos")));
    StoryboardProductionView *view = film.view;
    ASSERT_TRUE(waitUntil([&] { return view->sceneList() && view->sceneList()->cards().size() == 6; },
        std::chrono::seconds(30)));
    for (CompactSceneCard *card : view->sceneList()->cards())
        EXPECT_EQ(card->narrationLane(), nullptr) << card->data().scene.uid.toStdString();
    film.changeBehind("scene-street-2", {{QStringLiteral("narration_source"), QStringLiteral("master_slice")}});
    film.reload();
    CompactSceneCard *second = view->sceneList()->card(QStringLiteral("scene-street-2"));
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(waitUntil([&] { return second->narrationLane() != nullptr; }, std::chrono::seconds(30)));
    auto *lane = qobject_cast<NarrationLane *>(second->narrationLane());
    ASSERT_NE(lane, nullptr) << "the narration feature's row";
    EXPECT_EQ(lane->scene().uid, QStringLiteral("scene-street-2"));
    view->stageScroll()->verticalScrollBar()->setValue(lane->mapTo(view->stageScroll()->widget(), QPoint(0, 0)).y() - 500);
    QTest::qWait(100);
    saveUiScreenshot(film.window, QStringLiteral("ProductionSteps-narrationLane"));
    {
        SceneCardActionRow *row = second->actionRow();
        const QRect menu = row->menu()->geometry();
        const QRect preparation = row->button(SceneCardButton::Id::preparation)->geometry();
        EXPECT_TRUE(row->menu()->isVisible());
        EXPECT_GT(menu.left(), preparation.right()) << menu.left() << ' ' << menu.top() << ' ' << preparation.left()
                                                    << ' ' << preparation.right() << ' ' << row->width();
    }
    EXPECT_EQ(view->sceneList()->card(QStringLiteral("scene-street-1"))->narrationLane(), nullptr);
    view->state().editStage([](ProductionState::Stage &stage) { stage.activeStage = QStringLiteral("frames"); });
    EXPECT_TRUE(waitUntil([&] { return second->narrationLane() == nullptr; }));
}

// The Video step's cards over the stand-in carry the scene's version strips: the tram scene's two kept takes show as
// chips, and choosing the older one puts it into the film for free (the next read says so).
TEST(ProductionStepsProgramService, TheCardsVersionStripPutsAnOlderTakeIntoTheFilm)
{
    EmbeddedStreet film;
    ASSERT_NO_FATAL_FAILURE(film.open(QStringLiteral("videos")));
    StoryboardProductionView *view = film.view;
    QPointer<SceneVersionStrip> strip;
    const auto loaded = [&] {
        CompactSceneCard *tram = view->sceneList() ? view->sceneList()->card(QStringLiteral("scene-street-3")) : nullptr;
        QWidget *strips = tram ? tram->toolbox()->versionStrips() : nullptr;
        strip = strips ? strips->findChild<SceneVersionStrip *>(QStringLiteral("sceneClipVersions")) : nullptr;
        return strip && strip->loaded() && !strip->choosing();
    };
    ASSERT_TRUE(waitUntil(loaded, std::chrono::seconds(30)));
    ASSERT_EQ(strip->versions().size(), 2u);
    EXPECT_TRUE(strip->showsVersions());
    EXPECT_FALSE(strip->versions()[0].current);
    strip->chips()[0]->click();
    // The film's clip changes with the choice, so the card reads its versions afresh.
    ASSERT_TRUE(waitUntil([&] { return loaded() && strip->versions().size() == 2u && strip->versions()[0].current; },
        std::chrono::seconds(30)));
    EXPECT_TRUE(strip->failureLabel()->isHidden()) << strip->failureLabel()->text().toStdString();
    EXPECT_FALSE(strip->versions()[1].current);
}

// The inspected scene's clip on the Video step reads the start tool's own price of the scene, where the film's price
// list (quote_generation) puts it at another figure: the button, the question, the confirmed call's expected cost and
// the charge are all 12.5 credits, for one start. The price is asked once (a reload of the film asks nothing again) and
// the scene's card reads it too.
TEST(ProductionStepsProgramService, TheInspectedScenesClipShowsThePriceItsPressAsksSendsAndIsCharged)
{
    using namespace std::chrono_literals;
    EmbeddedStreet film;
    film.steer = [](QAService &qa) {
        (void)qa.controlRequest("POST", QStringLiteral("/__scene-starts"), R"({"prices": {"video": 12.5}})");
    };
    ASSERT_NO_FATAL_FAILURE(film.open(QStringLiteral("videos")));
    AppModel &model = film.started.model();
    QAService &qa = film.started.qa;
    StoryboardProductionView *view = film.view;
    const StoryboardRendering *rendering = StoryboardRendering::of(model);
    // The third scene: a frame, no clip, nothing under way.
    const QString uid = QStringLiteral("scene-street-3");
    ASSERT_TRUE(waitUntil([&] { return view->sceneList() && view->sceneList()->card(uid); }, 30s));
    // The price list: 3 credits a second at 1080p for the scene's 5 seconds.
    ASSERT_TRUE(waitUntil([&] {
        const auto &pricing = rendering->storyboardPricing();
        return pricing && pricing->kind == StoryboardMediaType::video && pricing->costs.count(uid) > 0;
    }, 30s));
    EXPECT_EQ(rendering->storyboardPricing()->costs.at(uid), 15.0);
    const auto sceneStarts = [&qa](const char *list) {
        return QJsonDocument::fromJson(qa.controlRequest("GET", QStringLiteral("/__scene-starts"))).object()
            .value(QString::fromLatin1(list)).toArray();
    };
    const auto clipQuotes = [&] {
        int count = 0;
        for (const QJsonValue &quote : sceneStarts("quotes")) {
            const QJsonObject entry = quote.toObject();
            count += entry.value(QStringLiteral("scene")).toString() == uid
                && entry.value(QStringLiteral("kind")).toString() == QLatin1String("video");
        }
        return count;
    };
    // (The storyboards destination behind shows the film too, its web-style cards asking their own prices.)
    waitForQuietStandIn(qa);
    const int asked = clipQuotes();

    ShellRequests::of(model)->setInspectorVisible(false);
    view->sceneList()->card(uid)->openButton()->click();
    ASSERT_EQ(view->state().inspector().inspectedSceneID, uid);
    const auto clipText = [&] {
        SceneInspector *inspector = view->sceneInspector();
        TessaryButton *clip = inspector ? inspector->rowButton(SceneToolButton::Id::clip) : nullptr;
        return clip ? clip->text() : QString();
    };
    const QString priced = QString::fromUtf8("Animate · 12.5 cr.");
    ASSERT_TRUE(waitUntil([&] { return clipText() == priced; }, 30s)) << clipText().toStdString();
    EXPECT_EQ(clipQuotes(), asked + 1);
    EXPECT_EQ(view->sceneList()->card(uid)->data().tools.clipPrice, 12.5) << "the scene's card reads the same price";
    film.reload();
    waitForQuietStandIn(qa);
    EXPECT_EQ(clipText(), priced);
    EXPECT_EQ(clipQuotes(), asked + 1) << "the same scene, media and source: nothing asked again";

    // The press asks the start tool itself; its question reads the same price.
    const qsizetype confirmedBefore = [&] {
        qsizetype count = 0;
        for (const QJsonObject &arguments : qa.toolArguments(QLatin1String("start_scene_generation")))
            count += arguments.value(QStringLiteral("confirm")).toBool(false);
        return count;
    }();
    EXPECT_EQ(confirmedBefore, 0);
    view->sceneInspector()->rowButton(SceneToolButton::Id::clip)->click();
    QuoteConfirmationView *question = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QuoteConfirmationView *shown : film.started.window().findChildren<QuoteConfirmationView *>()) {
            if (shown->isVisible() && shown->quotedCredits())
                question = shown;
        }
        return question != nullptr;
    }, 30s)) << model.activityText().toStdString();
    EXPECT_EQ(question->quotedCredits(), 12.5);
    EXPECT_EQ(question->content().costAmount, QStringLiteral("12.5 cr"));
    EXPECT_EQ(clipQuotes(), asked + 2);
    EXPECT_EQ(clipText(), priced);
    question->confirm();

    // One start, sent at the price shown and charged that.
    ASSERT_TRUE(waitUntil([&] { return !sceneStarts("starts").isEmpty(); }, 30s)) << model.activityText().toStdString();
    const QJsonArray starts = sceneStarts("starts");
    ASSERT_EQ(starts.size(), 1);
    EXPECT_EQ(starts[0].toObject().value(QStringLiteral("scene")).toString(), uid);
    EXPECT_EQ(starts[0].toObject().value(QStringLiteral("charged")).toDouble(), 12.5);
    std::vector<QJsonObject> confirmed;
    for (const QJsonObject &arguments : qa.toolArguments(QLatin1String("start_scene_generation"))) {
        if (arguments.value(QStringLiteral("confirm")).toBool(false))
            confirmed.push_back(arguments);
    }
    ASSERT_EQ(confirmed.size(), 1u);
    EXPECT_EQ(confirmed[0].value(QStringLiteral("expected_cost")).toDouble(), 12.5);
    EXPECT_EQ(confirmed[0].value(QStringLiteral("kind")).toString(), QStringLiteral("video"));
    EXPECT_EQ(confirmed[0].value(QStringLiteral("op_id")).toString(), starts[0].toObject().value(QStringLiteral("op_id")).toString());
    EXPECT_TRUE(sceneStarts("violations").isEmpty());
}
