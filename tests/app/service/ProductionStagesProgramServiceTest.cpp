// The production view's stages in the program as main() puts it together, on the seeded stand-in: Rainy Street opens
// on its characters (one has no picture) under the web stepper, with nothing priced; moving to the frames stage prices
// its frames once; a scene's length changing in the model prices them once more; the same scenes read again send
// nothing. The rail form's production dock queues, counts down and cancels its batch; the web-style editor's
// "Run estimate" box shows the price of the rest and, on the clips stage, the director's time to shoot it.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootView.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/media/ImagePipeline.h"
#include "Tessary/storyboard/ui/production/EstimatePanel.h"
#include "Tessary/storyboard/ui/production/ProductionDock.h"
#include "Tessary/storyboard/ui/production/ProductionFrames.h"
#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"
#include "Tessary/storyboard/ui/sheets/SheetBlocks.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/storyboard/ui/production/StoryboardWorkspaceView.h"
#include "Tessary/storyboard/ui/workspace/StoryboardWebStepper.h"
#include "Tessary/ui/ShellRequests.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/app/service/StoryboardFilmOnStandIn.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QLabel>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

namespace {

// The first pages of the film-wide frame prices the stand-in was asked for: one per pricing pass.
int framePricingPasses(const QAService &qa)
{
    int passes = 0;
    for (const QJsonObject &arguments : qa.toolArguments(QLatin1String("quote_generation"))) {
        const bool frames = arguments.value(QStringLiteral("include")).toArray().contains(QStringLiteral("image"));
        if (frames && arguments.value(QStringLiteral("row_offset")).toInt() == 0)
            ++passes;
    }
    return passes;
}

// The director's run status requests the stand-in was asked for.
std::size_t statusRequests(const QAService &qa)
{
    std::size_t count = 0;
    for (const QJsonObject &arguments : qa.toolArguments(QLatin1String("agent_run")))
        count += arguments.value(QStringLiteral("action")).toString() == u"status";
    return count;
}

// Rainy Street open from the storyboards screen once the clip it is making has finished and the stand-in is quiet;
// none when it did not open.
StoryboardProductionView *openQuietRainyStreet(StartedProgramOnStandIn &started)
{
    StoryboardProductionView *production = openSeededStoryboard(started, QStringLiteral("Rainy Street"));
    StoryboardProjects *projects = StoryboardProjects::of(started.model());
    if (!production
        || !waitUntil([&] { return !projects->hasActiveStoryboardWork(); }, std::chrono::seconds(60)))
        return nullptr;
    waitForQuietStandIn(started.qa);
    return production;
}

// Back to the home with the storyboard closed and nothing left running on the stand-in.
void closeToHome(StartedProgramOnStandIn &started)
{
    ShellRequests::of(started.model())->requestTool(AppTool::home);
    StoryboardProjects::of(started.model())->closeStoryboard();
    waitForQuietStandIn(started.qa);
}

} // namespace

TEST(ProductionStagesProgramService, TheFramesStageIsPricedOnceAndAgainOnlyWhenAPriceCanChange)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    QAService &qa = started.qa;
    AppModel &model = started.model();
    StoryboardProjects *projects = StoryboardProjects::of(model);
    // The clip the film is making finishes first, so that no reload moves the prices meanwhile.
    StoryboardProductionView *production = openQuietRainyStreet(started);
    ASSERT_NE(production, nullptr);

    // The characters stage under the web stepper: its first stage in progress, nothing priced by the stage.
    EXPECT_EQ(production->state().stage().activeStage, QStringLiteral("characters"));
    StoryboardWebStepper *stepper = production->webStepper();
    ASSERT_NE(stepper, nullptr);
    EXPECT_TRUE(stepper->isVisible());
    EXPECT_EQ(stepper->current(), 0);
    EXPECT_EQ(framePricingPasses(qa), 0);

    // The frames stage: priced once.
    production->goToStage(QStringLiteral("frames"));
    ASSERT_TRUE(waitUntil([&] { return framePricingPasses(qa) == 1; }, std::chrono::seconds(20)));
    waitForQuietStandIn(qa);
    EXPECT_EQ(framePricingPasses(qa), 1);

    // A scene a second longer: its price can change, so once more.
    std::vector<StoryboardScene> scenes = projects->storyboardScenes();
    ASSERT_FALSE(scenes.empty());
    scenes.front().duration += 1;
    projects->setStoryboardScenes(scenes);
    ASSERT_TRUE(waitUntil([&] { return framePricingPasses(qa) == 2; }, std::chrono::seconds(20)));
    // The same scenes again, and the same stage chosen again: the key stays, nothing is sent.
    projects->setStoryboardScenes(scenes);
    production->goToStage(QStringLiteral("frames"));
    waitForQuietStandIn(qa);
    EXPECT_EQ(framePricingPasses(qa), 2);

    closeToHome(started);
}

// The production dock of the rail form: hidden over the scenes' web-style editor; once the film has no scenes the
// rail form shows it on the characters step with the service's picture sources, its batch button queues the one
// missing portrait with the chosen source, and Cancel drops what is still queued.
TEST(ProductionStagesProgramService, TheRailFormsDockQueuesTheMissingPortraitAndCancelDropsIt)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    QAService &qa = started.qa;
    AppModel &model = started.model();
    StoryboardProjects *projects = StoryboardProjects::of(model);
    StoryboardProductionView *production = openQuietRainyStreet(started);
    ASSERT_NE(production, nullptr);
    ProductionDock *dock = production->productionDock();
    ASSERT_NE(dock, nullptr);
    EXPECT_FALSE(production->floatingDock()->isVisible());

    projects->setStoryboardScenes({});
    ASSERT_TRUE(waitUntil([&] { return production->floatingDock()->isVisible(); }, std::chrono::seconds(10)));
    EXPECT_EQ(production->state().stage().activeStage, QStringLiteral("characters"));
    EXPECT_EQ(dock->model().sourceTitle, QStringLiteral("Portraits"));
    ASSERT_FALSE(dock->model().sources.empty());
    EXPECT_FALSE(dock->remainingLabel()->isVisible());
    ASSERT_TRUE(dock->batchButton()->isEnabled());
    EXPECT_EQ(dock->batchButton()->text(), QStringLiteral("Generate characters"));

    const std::size_t drawn = qa.toolArguments(QLatin1String("generate_image")).size();
    dock->batchButton()->click();
    ASSERT_EQ(model.savedWork().storyboardBatchItems().size(), 1u);
    EXPECT_EQ(model.savedWork().storyboardBatchItems().front().targetKind,
        StoryboardBatchTargetKind::characterPortrait);
    // The dock counts what is queued, and the button continues the batch.
    EXPECT_EQ(dock->remainingLabel()->text(), QStringLiteral("1 remaining"));
    EXPECT_TRUE(dock->remainingLabel()->isVisible());
    EXPECT_EQ(dock->batchButton()->text(), QStringLiteral("Continue batch"));
    saveUiScreenshot(*production, QStringLiteral("production-dock-running"));
    // Collapsed, only the header stays; expanded again, the batch is still there.
    dock->toggleButton()->click();
    EXPECT_TRUE(production->state().stage().dockCollapsed);
    ASSERT_TRUE(waitUntil([&] { return !dock->settingsArea()->isVisible(); }, std::chrono::seconds(5)));
    ASSERT_TRUE(waitUntil([&] { return production->floatingDock()->height() < 120; }, std::chrono::seconds(5)));
    saveUiScreenshot(*production, QStringLiteral("production-dock-collapsed"));
    dock->toggleButton()->click();
    EXPECT_TRUE(dock->settingsArea()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return qa.toolArguments(QLatin1String("generate_image")).size() == drawn + 1; },
        std::chrono::seconds(20)));

    // Cancel: nothing more is queued or drawn, and the count goes.
    dock->cancelButton()->click();
    ASSERT_TRUE(waitUntil([&] { return model.savedWork().storyboardBatchItems().empty(); }, std::chrono::seconds(30)));
    ASSERT_TRUE(waitUntil([&] { return !dock->remainingLabel()->isVisible(); }, std::chrono::seconds(5)));
    waitForQuietStandIn(qa);
    EXPECT_EQ(qa.toolArguments(QLatin1String("generate_image")).size(), drawn + 1);

    closeToHome(started);
}

// The "Run estimate" box over the web-style editor: on the frames stage the server's price of the missing frames
// with no status request; on the clips stage their price and the director's time to shoot the rest; its refresh
// prices the stage once more.
TEST(ProductionStagesProgramService, TheRunEstimateBoxPricesTheRestAndTheVideoStepItsShootingTime)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    QAService &qa = started.qa;
    StoryboardProductionView *production = openQuietRainyStreet(started);
    ASSERT_NE(production, nullptr);
    // Not on the characters stage.
    EXPECT_EQ(production->estimatePanel(), nullptr);

    production->goToStage(QStringLiteral("frames"));
    ASSERT_TRUE(waitUntil([&] { return production->estimatePanel() && production->estimatePanel()->isVisible(); },
        std::chrono::seconds(10)));
    EstimatePanel *panel = production->estimatePanel();
    ASSERT_TRUE(waitUntil([&] { return panel->texts().headline.has_value(); }, std::chrono::seconds(20)));
    EXPECT_TRUE(panel->texts().headline->endsWith(u" cr")) << panel->texts().headline->toStdString();
    EXPECT_TRUE(panel->refreshButton()->isEnabled());
    EXPECT_FALSE(panel->shootTimeLabel()->isVisible());
    waitForQuietStandIn(qa);
    EXPECT_EQ(statusRequests(qa), 0u);
    const int passes = framePricingPasses(qa);
    panel->refreshButton()->click();
    ASSERT_TRUE(waitUntil([&] { return framePricingPasses(qa) == passes + 1; }, std::chrono::seconds(20)));
    saveUiScreenshot(*production, QStringLiteral("production-estimate-frames"));

    // The clips stage: the director's estimate of the time left, once asked.
    production->goToStage(QStringLiteral("videos"));
    ASSERT_TRUE(waitUntil([&] { return panel->shootTimeLabel()->isVisible(); }, std::chrono::seconds(20)));
    EXPECT_EQ(panel->shootTimeLabel()->text(), QStringLiteral("Shooting what is left takes about 18 min."));
    EXPECT_EQ(statusRequests(qa), 1u);
    ASSERT_TRUE(waitUntil([&] { return panel->texts().headline || panel->texts().waiting || panel->texts().error; },
        std::chrono::seconds(20)));
    saveUiScreenshot(*production, QStringLiteral("production-estimate-videos"));

    closeToHome(started);
}

// The dock's running batch to its end: every character of the film without a picture, the batch queues a portrait
// for each, draws them one after another on the service, and the dock's count falls with each one to none.
TEST(ProductionStagesProgramService, TheDocksPortraitBatchCountsDownToItsEnd)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    QAService &qa = started.qa;
    AppModel &model = started.model();
    StoryboardProjects *projects = StoryboardProjects::of(model);
    // The new portraits live on the stand-in itself, so that their pictures end at once here.
    const QString mediaBase = qa.httpBase().toString(QUrl::StripTrailingSlash) + QStringLiteral("/media");
    qa.setScenario(QJsonObject{{QStringLiteral("generatedMediaBase"), mediaBase}});
    StoryboardProductionView *production = openQuietRainyStreet(started);
    ASSERT_NE(production, nullptr);
    std::vector<StoryboardCharacter> characters = projects->storyboardCharacters();
    ASSERT_GE(characters.size(), 2u);
    for (StoryboardCharacter &character : characters) {
        character.imageURL.reset();
        character.portraitURL.reset();
    }
    projects->setStoryboardCharacters(characters);
    // The film stays without scenes here while the finished portraits read it again, so that the rail form and its
    // dock stay in sight to the end.
    projects->setStoryboardScenes({});
    const QMetaObject::Connection withoutScenes
        = QObject::connect(projects, &StoryboardProjects::openStoryboardChanged, production, [projects] {
              if (!projects->storyboardScenes().empty())
                  projects->setStoryboardScenes({});
          });
    ProductionDock *dock = production->productionDock();
    ASSERT_TRUE(waitUntil([&] { return production->floatingDock()->isVisible(); }, std::chrono::seconds(10)));
    ASSERT_TRUE(dock->batchButton()->isEnabled());

    // Each count the dock showed while the batch ran.
    QStringList shown;
    const QMetaObject::Connection follow = QObject::connect(&model.savedWork(), &SavedWork::changed, dock, [&] {
        const QString text = dock->remainingLabel()->isVisible() ? dock->remainingLabel()->text() : QString();
        if (shown.isEmpty() || shown.back() != text)
            shown << text;
    });
    const auto confirmedDraws = [&] {
        std::size_t count = 0;
        for (const QJsonObject &arguments : qa.toolArguments(QLatin1String("generate_image")))
            count += arguments.value(QStringLiteral("confirm")).toBool(false) ? 1 : 0;
        return count;
    };
    const std::size_t drawn = confirmedDraws();
    dock->batchButton()->click();
    const std::size_t queued = model.savedWork().storyboardBatchItems().size();
    EXPECT_EQ(queued, characters.size());
    // Each portrait's price is confirmed as the provider asks; the next one starts after it.
    const auto finished = [&] { return model.savedWork().storyboardBatchItems().empty(); };
    for (std::size_t turn = 0; turn < queued && !finished(); ++turn) {
        ASSERT_TRUE(waitUntil([&] { return model.showingQuote() || finished(); }, std::chrono::seconds(30)))
            << model.activityText().toStdString();
        if (model.showingQuote())
            GenerationRuns::of(model)->confirmQuote();
        ASSERT_TRUE(waitUntil([&] { return !model.showingQuote(); }, std::chrono::seconds(10)));
    }
    ASSERT_TRUE(waitUntil(finished, std::chrono::seconds(60))) << model.activityText().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !dock->remainingLabel()->isVisible(); }, std::chrono::seconds(5)));
    EXPECT_TRUE(production->floatingDock()->isVisible());
    QObject::disconnect(follow);
    waitForQuietStandIn(qa);
    QObject::disconnect(withoutScenes);
    EXPECT_EQ(confirmedDraws(), drawn + queued);
    QStringList expected;
    for (std::size_t left = queued; left > 0; --left)
        expected << QStringLiteral("%1 remaining").arg(left);
    expected << QString();
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(dock->batchButton()->text(), QStringLiteral("Generate characters"));

    closeToHome(started);
    // The new portraits' pictures end before the program goes.
    EXPECT_TRUE(waitUntil([] { return ImagePipeline::shared().inFlightCount() == 0; }, std::chrono::seconds(20)));
}
