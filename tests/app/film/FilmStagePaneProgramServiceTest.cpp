// The middle of the film screen in the program as main() puts it together, on the seeded stand-in: the lighthouse film
// opens on its Idea stage (the bar counts its four scenes over the conversation); the Frames row of the rail shows the
// embedded production view on its "frames" step under that step's summary bar; "Open scenes →" opens the script step
// in the same view; the Video step's bar leads with the workspace's Shoot all; the board row shows the film's world
// board; the Assembly stage shows the production view's export step.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootNavigator.h"
#include "Tessary/app/RootView.h"
#include "Tessary/films/FilmBoardView.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h"
#include "Tessary/storychat/workspace/StoryChatStagePane.h"
#include "Tessary/storychat/workspace/StoryChatStageRail.h"
#include "Tessary/storychat/workspace/StoryChatTranscript.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceView.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QScrollArea>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

TEST(FilmStagePaneProgramService, TheRailsStagesShowTheIdeaBarTheEmbeddedProductionStepsAndTheBoard)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    if (auto *consent = started.window().findChild<QMessageBox *>(QStringLiteral("usageConsent")))
        QTest::mouseClick(consent->escapeButton(), Qt::LeftButton);
    RootView &root = started.window().root();
    root.openFilm(QStringLiteral("th-seed-lighthouse"));
    ASSERT_TRUE(waitUntil([&] { return root.navigator().screen() == RootScreen::film(); }, std::chrono::seconds(30)));
    auto *workspace = root.findChild<StoryChatWorkspaceView *>();
    ASSERT_NE(workspace, nullptr);
    StoryChatWorkspaceState &state = workspace->state();
    StoryChatStagePane *pane = workspace->stagePane();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !state.messages().empty() && !state.busy(); }, std::chrono::seconds(30)));
    const auto rowOf = [&](StoryChatStage stage) -> StoryChatStageRow * {
        for (StoryChatStageRow *row : workspace->stageRail()->rows()) {
            if (row->stage() == stage)
                return row;
        }
        return nullptr;
    };

    // The Idea stage: the bar over the conversation, with the four scenes once the storyboard is in.
    QTest::mouseClick(rowOf(StoryChatStage::idea), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        return pane->content() == StoryChatPaneContent::idea && pane->ideaBar()->isVisible()
            && pane->ideaBar()->model().fields.front().value == u"4";
    }, std::chrono::seconds(30)));
    EXPECT_EQ(pane->ideaBar()->model().title, u"Idea");
    EXPECT_TRUE(workspace->transcript()->isVisible());

    // Frames: the embedded production view on its step, headed by the step's summary bar.
    QTest::mouseClick(rowOf(StoryChatStage::frames), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        return pane->content() == StoryChatPaneContent::production && pane->productionView()
            && pane->productionView()->isVisible();
    }, std::chrono::seconds(30)));
    StoryboardProductionView *production = pane->productionView();
    EXPECT_EQ(production->options().embeddedStage, u"frames");
    EXPECT_FALSE(production->headerBar());
    ASSERT_TRUE(waitUntil([&] { return production->summaryBar() && production->summaryBar()->isVisible(); },
        std::chrono::seconds(30)));
    EXPECT_EQ(production->summaryBar()->model().title, u"Frames");
    EXPECT_FALSE(workspace->transcript()->isVisible());
    EXPECT_FALSE(pane->ideaBar()->isVisible());

    // Video: the step bar's main action is the workspace's Shoot all.
    QTest::mouseClick(rowOf(StoryChatStage::video), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        return production->options().embeddedStage == u"videos" && production->summaryBar()
            && production->summaryBar()->isVisible() && production->summaryBar()->model().primary
            && production->summaryBar()->model().primary->id == u"shoot.all";
    }, std::chrono::seconds(30)));
    EXPECT_EQ(production->summaryBar()->model().primary->label, u"Shoot all");
    EXPECT_FALSE(production->summaryBar()->model().primary->hint.isEmpty());

    // "Open scenes →" from the Idea stage: the script step of the same production view.
    QTest::mouseClick(rowOf(StoryChatStage::idea), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return pane->content() == StoryChatPaneContent::idea && pane->ideaBar()->isVisible(); }));
    ASSERT_TRUE(pane->ideaBar()->model().primary);
    ASSERT_FALSE(pane->ideaBar()->model().primary->disabled);
    pane->ideaBar()->model().primary->run();
    ASSERT_TRUE(waitUntil([&] { return pane->content() == StoryChatPaneContent::production; }));
    EXPECT_EQ(state.navigationState()->stage(), StoryChatStage::scenes);
    EXPECT_EQ(pane->productionView(), production) << "the same film keeps its production view";
    EXPECT_EQ(production->options().embeddedStage, u"script");

    // The board: the film's world board.
    QTest::mouseClick(rowOf(StoryChatStage::filmBoard), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return pane->content() == StoryChatPaneContent::filmBoard && pane->board(); }));
    EXPECT_TRUE(qobject_cast<FilmBoardView *>(pane->board()));
    EXPECT_TRUE(pane->board()->isVisible());
    EXPECT_FALSE(production->isVisible());

    // Assembly (its row opens once every scene is shot): the production view's export step.
    state.saveStage(StoryChatStage::assembly);
    ASSERT_TRUE(waitUntil([&] {
        return pane->content() == StoryChatPaneContent::production && production->isVisible()
            && production->options().embeddedStage == u"export";
    }, std::chrono::seconds(30)));
    EXPECT_FALSE(pane->board()->isVisible());
    (void)saveUiScreenshot(started.window(), QStringLiteral("test-filmAssemblyStage"));
    EXPECT_TRUE(waitUntil([&] { return !root.accountWorkRunning(); }, std::chrono::seconds(30)));
}

// The storyboard left open at the last launch is selected again at this one, before anything of it is read: opening
// its film then reads its scenes (the Script step listed none, and the rail said "script not written yet").
TEST(FilmStagePaneProgramService, AFilmLeftOpenAtTheLastLaunchReadsItsScenesWhenOpened)
{
    StartedProgramOnStandIn started;
    started.prepare = [](AppEnvironment &environment) {
        environment.defaults->setValue(QStringLiteral("tessary.selectedStoryboard"),
            QStringLiteral("6789a1c0f1e2d3c4b5a69788"));
    };
    ASSERT_NO_FATAL_FAILURE(started.start());
    if (auto *consent = started.window().findChild<QMessageBox *>(QStringLiteral("usageConsent")))
        QTest::mouseClick(consent->escapeButton(), Qt::LeftButton);
    StoryboardProjects *projects = StoryboardProjects::of(started.model());
    ASSERT_NE(projects, nullptr);
    ASSERT_EQ(projects->selectedStoryboardID(), QStringLiteral("6789a1c0f1e2d3c4b5a69788"));

    RootView &root = started.window().root();
    root.openFilm(QStringLiteral("th-seed-lighthouse"));
    ASSERT_TRUE(waitUntil([&] { return root.navigator().screen() == RootScreen::film(); }, std::chrono::seconds(30)));
    EXPECT_TRUE(waitUntil([&] { return projects->storyboardScenes().size() == 4; }, std::chrono::seconds(30)));
    auto *workspace = root.findChild<StoryChatWorkspaceView *>();
    ASSERT_NE(workspace, nullptr);
    // The thread read done, as a person sees the conversation before choosing a step.
    ASSERT_TRUE(waitUntil([&] { return !workspace->state().messages().empty() && !workspace->state().busy(); },
        std::chrono::seconds(30)));
    StoryChatStageRow *script = nullptr;
    for (StoryChatStageRow *row : workspace->stageRail()->rows()) {
        if (row->stage() == StoryChatStage::scenes)
            script = row;
    }
    ASSERT_NE(script, nullptr);
    QTest::mouseClick(script, Qt::LeftButton);
    StoryChatStagePane *pane = workspace->stagePane();
    EXPECT_TRUE(waitUntil([&] {
        return pane->content() == StoryChatPaneContent::production && pane->productionView()
            && pane->productionView()->isVisible() && pane->productionView()->summaryBar()
            && pane->productionView()->summaryBar()->model().fields.front().value == u"4";
    }, std::chrono::seconds(30)));
}
