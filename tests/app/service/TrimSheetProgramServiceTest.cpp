// The clip cutter in the program as main() puts it together, signed in to the seeded stand-in (its media on the plain
// http listener): with "Rainy Street" open on the storyboards destination, the first scene's sheet opens the cutter
// from its Trim clip button; the clip is read (its length and pictures), the window's Clip menu is enabled while the
// cutter is on screen and its Split and Remove piece act on it; the saved trim is what the service holds and what
// the cutter opens on next time. A clip changed on the service behind the program refuses the save with nothing sent.
#include "Tessary/app/AppController.h"
#include "Tessary/app/CommandRegistry.h"
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootView.h"
#include "Tessary/mcp/MCPClient.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"
#include "Tessary/storyboard/ui/production/StoryboardWorkspaceView.h"
#include "Tessary/storyboard/ui/scenedetail/SceneDetailSections.h"
#include "Tessary/storyboard/ui/scenedetail/SceneDetailViews.h"
#include "Tessary/storyboard/ui/scenedetail/StoryboardTrimSheet.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/ShellRequests.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/app/service/StoryboardFilmOnStandIn.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

namespace {

const QString kStreet = QStringLiteral("scene-street-1");

struct StreetOpen {
    StreetOpen()
    {
        started.start([](QAService &qa) {
            (void)qa.controlRequest("POST", QStringLiteral("/__seed"),
                QJsonDocument(QJsonObject{{QStringLiteral("mediaBase"), qa.httpBase().toString()}}).toJson());
        });
        if (::testing::Test::HasFatalFailure())
            return;
        projects = StoryboardProjects::of(started.model());
        requests = ShellRequests::of(started.model());
        production = openStreet(started, [&](StoryboardProductionView &) { return !projects->storyboardScenes().empty(); });
    }

    [[nodiscard]] StoryboardScene scene() const
    {
        for (const StoryboardScene &each : projects->storyboardScenes()) {
            if (each.uid == kStreet)
                return each;
        }
        return {};
    }

    // The first scene's sheet, then its Trim clip button: the cutter over it, once its clip is read.
    StoryboardTrimSheet *openCutter()
    {
        const StoryboardScene first = scene();
        production->state().editSheets([&](ProductionState::Sheets &sheets) { sheets.presentedScene = first; });
        SheetDialog *dialog = production->sheets().sheet(ProductionSheet::scene);
        auto *detail = dialog ? dialog->findChild<SceneDetailDialog *>() : nullptr;
        if (!detail)
            return nullptr;
        detail->model().setSelectedTab(SceneInspectorTab::media);
        TessaryButton *trim = detail->body().mediaPage()->trimButton();
        if (!trim || trim->isHidden())
            return nullptr;
        trim->click();
        StoryboardTrimSheet *cutter = nullptr;
        waitUntil([&] {
            auto *over = dialog->findChild<SheetDialog *>(QStringLiteral("trimSheetOverScene"));
            cutter = over ? over->findChild<StoryboardTrimSheet *>() : nullptr;
            return cutter && cutter->isVisible() && cutter->model().editor().has_value();
        }, std::chrono::seconds(30));
        return cutter;
    }

    void closeSceneSheet()
    {
        production->state().editSheets([](ProductionState::Sheets &sheets) { sheets.presentedScene.reset(); });
        waitUntil([&] { return production->sheets().sheet(ProductionSheet::scene) == nullptr; });
    }

    [[nodiscard]] QAction *menu(const char *name) const
    {
        return started.program->controller().commands().action(QString::fromLatin1(name));
    }

    StartedProgramOnStandIn started;
    StoryboardProjects *projects = nullptr;
    ShellRequests *requests = nullptr;
    StoryboardProductionView *production = nullptr;
};

} // namespace

TEST(TrimSheetProgramService, TheClipMenuSplitsAndRemovesAPieceAndTheSavedTrimIsReadBack)
{
    StreetOpen street;
    ASSERT_NE(street.production, nullptr);
    ASSERT_TRUE(street.scene().cuts.empty());
    QAction *split = street.menu("clip.split");
    QAction *remove = street.menu("clip.removePiece");
    ASSERT_TRUE(split && remove);
    EXPECT_FALSE(split->isEnabled());

    StoryboardTrimSheet *cutter = street.openCutter();
    ASSERT_NE(cutter, nullptr);
    TrimSheetModel &model = cutter->model();
    // The seeded clip is 3 s long; its pictures come from the stand-in's file.
    EXPECT_NEAR(model.editor()->duration(), 3, 0.1);
    EXPECT_FALSE(model.thumbnails().isEmpty());
    EXPECT_TRUE(street.requests->clipEditing());
    EXPECT_TRUE(split->isEnabled());
    EXPECT_TRUE(remove->isEnabled());

    model.seek(1.5);
    split->trigger();
    ASSERT_EQ(model.editor()->windows().size(), 2u);
    // A press on the second piece picks it; the menu takes it out.
    const int width = cutter->strip()->width();
    QTest::mouseClick(cutter->strip(), Qt::LeftButton, {}, QPoint(int(width * 0.75), 40));
    ASSERT_EQ(model.selectedPiece(), 1);
    remove->trigger();
    EXPECT_EQ(model.editor()->windows(), (std::vector<StoryboardCut>{{0, 1.5}}));
    EXPECT_EQ(street.requests->menuCommand(), std::nullopt);

    cutter->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return street.started.qa.toolCalls(QLatin1String("edit_scene")) == 1; },
        std::chrono::seconds(30)));
    ASSERT_TRUE(waitUntil([&] { return street.scene().cuts == std::vector<StoryboardCut>{{0, 1.5}}; },
        std::chrono::seconds(30)));
    // Saved, the cutter closes and the Clip menu goes quiet.
    EXPECT_TRUE(waitUntil([&] { return !street.requests->clipEditing(); }));
    EXPECT_FALSE(split->isEnabled());
    const auto edits = street.started.qa.toolArguments(QLatin1String("edit_scene"));
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0][QStringLiteral("patch")].toObject()[QStringLiteral("cuts")].toArray(),
        (QJsonArray{QJsonValue(QJsonArray{0, 1.5})}));

    // Opened again, the cutter starts from the stored trim.
    street.closeSceneSheet();
    StoryboardTrimSheet *again = street.openCutter();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->model().editor()->windows(), (std::vector<StoryboardCut>{{0, 1.5}}));
    EXPECT_FALSE(again->model().hasUnsavedChanges());
}

TEST(TrimSheetProgramService, AClipChangedOnTheServiceRefusesTheSaveAndSendsNothing)
{
    StreetOpen street;
    ASSERT_NE(street.production, nullptr);
    StoryboardTrimSheet *cutter = street.openCutter();
    ASSERT_NE(cutter, nullptr);
    cutter->model().seek(1);
    cutter->model().markIn();
    cutter->model().seek(2);
    cutter->model().markOut();
    cutter->model().removePicked();
    ASSERT_TRUE(cutter->saveButton()->isEnabled());

    QJsonObject change{{QStringLiteral("storyboard_id"), street.production->project().id},
        {QStringLiteral("uid"), kStreet},
        {QStringLiteral("video_url"), QStringLiteral("https://media.vemaris.com/another-take.mp4")}};
    (void)street.started.qa.controlRequest("POST", QStringLiteral("/__scene-writes"),
        QJsonDocument(QJsonObject{{QStringLiteral("changeBehind"), change}}).toJson());
    for (const auto &[provider, client] : street.started.model().clients()) {
        if (client)
            client->forgetSharedReads(QStringLiteral("another device changed the film"));
    }
    run(street.projects->refreshStoryboards());
    ASSERT_NE(street.scene().videoURL, cutter->model().scene().videoURL);

    cutter->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !cutter->model().saving() && cutter->model().error(); }, std::chrono::seconds(30)));
    EXPECT_EQ(cutter->errorText(), QStringLiteral("The clip changed. Reopen the scene before saving cuts."));
    EXPECT_EQ(street.started.qa.toolCalls(QLatin1String("edit_scene")), 0);
    EXPECT_TRUE(cutter->isVisible());
    EXPECT_EQ(cutter->model().editor()->windows(), (std::vector<StoryboardCut>{{0, 1}, {2, 3}}));
}
