// The production view's film header and scene deletion in the program as main() puts it together, on the seeded
// stand-in: Rainy Street's header sums up its scenes, length and ratio; a scene's "Delete scene?" question sends
// nothing when cancelled; a deletion the service refuses shows its reason on the header's activity line; the next
// one removes the scene, and the list and the summary follow.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootView.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/production/FilmHeader.h"
#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"
#include "Tessary/storyboard/ui/production/StoryboardWorkspaceView.h"
#include "Tessary/ui/ShellRequests.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/app/service/StoryboardFilmOnStandIn.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

namespace {

// The button of that text in the question.
QAbstractButton *buttonOf(QMessageBox *question, const QString &text)
{
    for (QAbstractButton *button : question->buttons()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

} // namespace

TEST(FilmHeaderProgramService, ADeletionTheServiceRefusesIsSaidInTheHeaderAndTheNextOneRemovesTheScene)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    QAService &qa = started.qa;
    AppModel &model = started.model();
    StoryboardProjects *projects = StoryboardProjects::of(model);
    ShellRequests *requests = ShellRequests::of(model);
    StoryboardProductionView *production = openSeededStoryboard(started, QStringLiteral("Rainy Street"));
    ASSERT_NE(production, nullptr);
    ASSERT_EQ(projects->storyboardScenes().size(), 6u);
    // Six scenes of 30 s in all, in 16:9.
    ASSERT_TRUE(waitUntil([&] { return production->summaryLabel()->text() == QStringLiteral("6 scenes · 0:30 · 16:9"); }))
        << production->summaryLabel()->text().toStdString();
    EXPECT_TRUE(production->statusPill()->isVisible());

    const StoryboardScene doomed = projects->storyboardScenes().at(1);
    const auto ask = [&]() -> QMessageBox * {
        production->state().editBatches([&](ProductionState::Batches &batches) { batches.deletingCardScene = doomed; });
        return production->confirmations().box(ProductionConfirmation::deleteScene);
    };

    // Cancel: nothing sent, the question gone.
    QMessageBox *question = ask();
    ASSERT_NE(question, nullptr);
    QAbstractButton *cancel = buttonOf(question, QStringLiteral("Cancel"));
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    QTest::qWait(300);
    EXPECT_EQ(qa.toolCalls(QLatin1String("delete_scene")), 0);
    EXPECT_FALSE(production->state().batches().deletingCardScene);

    // The service refuses once: its reason on the header's activity line, the scene still there.
    (void)qa.controlRequest("POST", QStringLiteral("/__scene-writes"), R"({"failDeleteOnce": true})");
    model.setActivityText(QString());
    EXPECT_FALSE(production->activityLabel()->isVisible());
    question = ask();
    ASSERT_NE(question, nullptr);
    buttonOf(question, QStringLiteral("Delete scene"))->click();
    EXPECT_FALSE(production->state().batches().deletingCardScene);
    // Another line may show first: the film's generation polling says when its scenes' generations have ended.
    const QString refusal = QStringLiteral("Could not remove the scene: The scene could not be removed right now.");
    ASSERT_TRUE(waitUntil([&] {
        return production->activityLabel()->isVisible() && production->activityLabel()->toolTip() == refusal;
    }, std::chrono::seconds(20))) << production->activityLabel()->toolTip().toStdString();
    EXPECT_EQ(qa.toolCalls(QLatin1String("delete_scene")), 1);
    EXPECT_EQ(projects->storyboardScenes().size(), 6u);

    // Again: the scene goes, and the list and the summary follow.
    question = ask();
    ASSERT_NE(question, nullptr);
    buttonOf(question, QStringLiteral("Delete scene"))->click();
    ASSERT_TRUE(waitUntil([&] { return projects->storyboardScenes().size() == 5; }, std::chrono::seconds(20)));
    EXPECT_EQ(qa.toolCalls(QLatin1String("delete_scene")), 2);
    for (const StoryboardScene &scene : projects->storyboardScenes())
        EXPECT_NE(scene.uid, doomed.uid);
    // The second scene's 4 s went with it.
    EXPECT_EQ(doomed.duration, 4);
    EXPECT_TRUE(waitUntil([&] { return production->summaryLabel()->text() == QStringLiteral("5 scenes · 0:26 · 16:9"); },
        std::chrono::seconds(20)))
        << production->summaryLabel()->text().toStdString();

    requests->requestTool(AppTool::home);
    projects->closeStoryboard();
    waitForQuietStandIn(qa);
}
