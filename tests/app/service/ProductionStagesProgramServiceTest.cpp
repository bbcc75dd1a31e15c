// The production view's stages in the program as main() puts it together, on the seeded stand-in: Rainy Street opens
// on its characters (one has no picture) under the web stepper, with nothing priced; moving to the frames stage prices
// its frames once; a scene's length changing in the model prices them once more; the same scenes read again send
// nothing.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootView.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/model/SavedWork.h"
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

} // namespace

TEST(ProductionStagesProgramService, TheFramesStageIsPricedOnceAndAgainOnlyWhenAPriceCanChange)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    QAService &qa = started.qa;
    AppModel &model = started.model();
    StoryboardProjects *projects = StoryboardProjects::of(model);
    ShellRequests *requests = ShellRequests::of(model);
    StoryboardProductionView *production = openSeededStoryboard(started, QStringLiteral("Rainy Street"));
    ASSERT_NE(production, nullptr);
    // The clip the film is making finishes first, so that no reload moves the prices meanwhile.
    ASSERT_TRUE(waitUntil([&] { return !projects->hasActiveStoryboardWork(); }, std::chrono::seconds(60)));
    waitForQuietStandIn(qa);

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

    requests->requestTool(AppTool::home);
    projects->closeStoryboard();
    waitForQuietStandIn(qa);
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
    ShellRequests *requests = ShellRequests::of(model);
    StoryboardProductionView *production = openSeededStoryboard(started, QStringLiteral("Rainy Street"));
    ASSERT_NE(production, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !projects->hasActiveStoryboardWork(); }, std::chrono::seconds(60)));
    waitForQuietStandIn(qa);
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
    EXPECT_FALSE(dock->settingsArea()->isVisible());
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    EXPECT_LT(production->floatingDock()->height(), 120);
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

    requests->requestTool(AppTool::home);
    projects->closeStoryboard();
    waitForQuietStandIn(qa);
}
