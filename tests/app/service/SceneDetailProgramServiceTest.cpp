// The scene sheet in the program as main() puts it together, signed in to the seeded stand-in: with "Rainy Street"
// open on the storyboards destination, its first scene opens in the production view's scene sheet, which shows the
// project engine's prices of its frame and clip, asked without spending; deleting it after the confirmation removes
// it on the service, closes the sheet and drops it from the list.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootView.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"
#include "Tessary/storyboard/ui/production/StoryboardWorkspaceView.h"
#include "Tessary/storyboard/ui/scenedetail/SceneDetailViews.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/ShellRequests.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

using namespace tessary;
using namespace tessary::test;

TEST(SceneDetailProgramService, OpensASceneWithBothPricesAndDeletesItAfterConfirming)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    AppModel &model = started.model();
    RootView &root = started.window().root();
    StoryboardProjects *projects = StoryboardProjects::of(model);
    ShellRequests *requests = ShellRequests::of(model);
    ASSERT_TRUE(projects && requests);

    requests->requestTool(AppTool::storyboards);
    ASSERT_TRUE(waitUntil([&] { return !projects->storyboardProjects(ProjectOrigin::storyboard).empty(); },
        std::chrono::seconds(30)));
    const StoryboardProject street = projects->storyboardProjects(ProjectOrigin::storyboard).front();
    ASSERT_EQ(street.title, QStringLiteral("Rainy Street"));
    requests->setProjectViewRequest(ProjectViewRequest{ProjectView::storyboard, street});
    auto *workspace = qobject_cast<StoryboardWorkspaceView *>(root.detail());
    ASSERT_NE(workspace, nullptr);
    ASSERT_TRUE(waitUntil([&] { return workspace->showsProduction() && projects->storyboardScenes().size() == 6; },
        std::chrono::seconds(30)));
    StoryboardProductionView &production = *workspace->production();

    const StoryboardScene first = projects->storyboardScenes().front();
    production.state().editSheets([&](ProductionState::Sheets &sheets) { sheets.presentedScene = first; });
    SheetDialog *dialog = production.sheets().sheet(ProductionSheet::scene);
    ASSERT_NE(dialog, nullptr);
    auto *sheet = dialog->findChild<SceneDetailDialog *>();
    ASSERT_NE(sheet, nullptr);
    const SceneDetailModel &detail = sheet->model();
    ASSERT_TRUE(waitUntil([&] {
        return detail.detailsLoaded() && !detail.imagePriceLoading() && !detail.videoPriceLoading();
    }, std::chrono::seconds(30)));
    EXPECT_EQ(projects->selectedStoryboardSceneID(), first.id);
    ASSERT_TRUE(detail.imageCost().has_value()) << model.activityText().toStdString();
    ASSERT_TRUE(detail.videoCost().has_value()) << model.activityText().toStdString();
    EXPECT_GT(*detail.imageCost(), 0);
    EXPECT_GT(*detail.videoCost(), 0);
    // Both prices were asked without confirming, and nothing was started.
    const auto starts = started.qa.toolArguments(QLatin1String("start_scene_generation"));
    ASSERT_EQ(starts.size(), 2u);
    for (const auto &arguments : starts)
        EXPECT_NE(arguments.value(QStringLiteral("confirm")).toBool(false), true);

    // Delete, confirmed in the message box.
    QTimer::singleShot(0, [] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        for (QAbstractButton *button : box->buttons()) {
            if (box->buttonRole(button) == QMessageBox::DestructiveRole)
                button->click();
        }
    });
    sheet->body().deleteButton()->click();
    ASSERT_TRUE(waitUntil([&] { return production.sheets().sheet(ProductionSheet::scene) == nullptr; },
        std::chrono::seconds(30))) << model.activityText().toStdString();
    ASSERT_TRUE(waitUntil([&] { return projects->storyboardScenes().size() == 5; }, std::chrono::seconds(30)));
    for (const StoryboardScene &scene : projects->storyboardScenes())
        EXPECT_NE(scene.id, first.id);
    const auto deletes = started.qa.toolArguments(QLatin1String("delete_scene"));
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(deletes[0].value(QStringLiteral("confirm")).toBool(), true);

    requests->requestTool(AppTool::home);
    projects->closeStoryboard();
    for (int turn = 0; turn < 20; ++turn)
        QTest::qWait(50);
}
