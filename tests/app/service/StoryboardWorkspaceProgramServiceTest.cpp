// The storyboard workspace in the program as main() puts it together, signed in to the seeded stand-in by the QA
// variables: Ctrl+3 shows the storyboard home and reads the project list; the palette's storyboard row "Rainy Street"
// (Ctrl+K) opens its production view on the storyboards destination; the clip the film is making finishes on the
// stand-in and reaches the view while it stays on screen, without a reload asked by hand. The seeded music clip, which
// the list offers as a storyboard, opens from the palette as the unsupported-project state, whose "Back to projects"
// closes it. The same palette road by the keys alone, Escape closing the palette with nothing opened.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/Program.h"
#include "Tessary/app/RootNavigator.h"
#include "Tessary/app/RootView.h"
#include "Tessary/films/FilmListSection.h"
#include "Tessary/films/FilmRows.h"
#include "Tessary/films/StartSidePanel.h"
#include "Tessary/app/CommandPaletteView.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"
#include "Tessary/storyboard/ui/production/StoryboardWorkspaceView.h"
#include "Tessary/storyboard/ui/creation/StoryboardRecentStrip.h"
#include "Tessary/storyboard/ui/production/UnsupportedProjectView.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/PalettePanel.h"
#include "Tessary/ui/ShellRequests.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/qaservice/QAService.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

namespace {

const StoryboardScene *sceneOf(const StoryboardProjects &projects, const char *uid)
{
    for (const StoryboardScene &scene : projects.storyboardScenes()) {
        if (scene.uid == QLatin1String(uid))
            return &scene;
    }
    return nullptr;
}

} // namespace

TEST(StoryboardWorkspaceProgramService, ThePalettesStoryboardRowOpensItsProductionViewAndTheRunningClipFinishesThere)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    QAService &qa = started.qa;
    AppModel &model = started.model();
    MainWindow &window = started.window();
    RootView &root = window.root();
    StoryboardProjects *projects = StoryboardProjects::of(model);
    ASSERT_NE(projects, nullptr);

    // Ctrl+3: the storyboards destination, nothing open yet: the home, and the list is read once.
    ShellRequests *requests = ShellRequests::of(model);
    ASSERT_NE(requests, nullptr);
    requests->requestTool(AppTool::storyboards);
    ASSERT_EQ(root.detailID(), QStringLiteral("storyboards"));
    auto *workspace = qobject_cast<StoryboardWorkspaceView *>(root.detail());
    ASSERT_NE(workspace, nullptr);
    EXPECT_FALSE(workspace->showsProduction());
    ASSERT_TRUE(waitUntil([&] { return !projects->storyboardProjects(ProjectOrigin::storyboard).empty(); },
        std::chrono::seconds(30)));
    EXPECT_EQ(qa.toolCalls(QLatin1String("list_films")), 1);
    requests->requestTool(AppTool::home);
    ASSERT_EQ(root.detailID(), QStringLiteral("home"));

    // Ctrl+K, "Rainy": the storyboard row, chosen with Return.
    requests->post(AppCommand::commandPalette);
    ASSERT_TRUE(root.palettePanel().isShown());
    auto *palette = qobject_cast<CommandPaletteView *>(root.palettePanel().palette());
    ASSERT_NE(palette, nullptr);
    QTest::keyClicks(palette->searchField(), QStringLiteral("Rainy"));
    ASSERT_FALSE(palette->rows().empty());
    const PaletteRow &row = palette->rows().front();
    EXPECT_EQ(row.kind, PaletteRow::Kind::storyboard);
    EXPECT_EQ(row.title, QStringLiteral("Rainy Street"));
    QTest::keyClick(palette->searchField(), Qt::Key_Return);

    ASSERT_TRUE(waitUntil([&] { return root.detailID() == QLatin1String("storyboards"); }, std::chrono::seconds(30)));
    workspace = qobject_cast<StoryboardWorkspaceView *>(root.detail());
    ASSERT_NE(workspace, nullptr);
    ASSERT_TRUE(waitUntil([&] { return workspace->showsProduction(); }, std::chrono::seconds(30)));
    StoryboardProductionView *production = workspace->production();
    EXPECT_EQ(production->project().title, QStringLiteral("Rainy Street"));
    EXPECT_EQ(production->titleLabel()->text(), QStringLiteral("Rainy Street"));
    ASSERT_TRUE(waitUntil([&] { return production->isVisible(); }));
    EXPECT_TRUE(production->controller().isShown());
    EXPECT_TRUE(production->controller().isRefreshLoopRunning());
    // The stand-alone form opens on the first stage with work: one character has no picture yet.
    ASSERT_TRUE(waitUntil([&] { return production->state().stage().didResolveInitialStage; }, std::chrono::seconds(30)));
    EXPECT_EQ(production->state().stage().activeStage, QStringLiteral("characters"));
    EXPECT_EQ(production->controller().settingsKey()->section(u'/', 1, 1), QStringLiteral("6789a1c0f1e2d3c4b5a6978c"));

    // The clip under way finishes on the stand-in after a few status polls; the open view gets it by itself.
    ASSERT_TRUE(waitUntil([&] { return sceneOf(*projects, "scene-street-2") != nullptr; }, std::chrono::seconds(30)));
    ASSERT_TRUE(waitUntil(
        [&] {
            const StoryboardScene *scene = sceneOf(*projects, "scene-street-2");
            return scene && scene->videoStatus == QLatin1String("ready") && !projects->hasActiveStoryboardWork();
        },
        std::chrono::seconds(60)));
    EXPECT_TRUE(sceneOf(*projects, "scene-street-2")->videoURL.has_value());
    EXPECT_GE(qa.toolCalls(QLatin1String("generation_status")), 3);
    ASSERT_TRUE(waitUntil([&] {
        return production->controller().pricingKey()
            && production->controller().pricingKey()->contains(QStringLiteral("scene-street-2:4:ready:ready"));
    }));
    EXPECT_EQ(workspace->production(), production);
    EXPECT_EQ(root.detailID(), QStringLiteral("storyboards"));
    saveUiScreenshot(window, QStringLiteral("StoryboardProduction-RainyStreet"));

    // Leaving the destination ends the view's work; the storyboard closed, the program's own reads of it run out
    // before the program goes (the stand-in hears nothing new for a while).
    requests->requestTool(AppTool::home);
    projects->closeStoryboard();
    qsizetype heard = -1;
    for (int round = 0; round < 40 && heard != qa.log().size(); ++round) {
        heard = qa.log().size();
        QTest::qWait(250);
    }
}

TEST(StoryboardWorkspaceProgramService, AFilmOfAnotherWorkflowOpensAsItsNoticeAndBackToProjectsClosesIt)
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

    // Ctrl+K, "Harbour Song": its storyboard row.
    requests->post(AppCommand::commandPalette);
    ASSERT_TRUE(root.palettePanel().isShown());
    auto *palette = qobject_cast<CommandPaletteView *>(root.palettePanel().palette());
    ASSERT_NE(palette, nullptr);
    QTest::keyClicks(palette->searchField(), QStringLiteral("Harbour Song"));
    const auto &rows = palette->rows();
    const auto row = std::find_if(rows.begin(), rows.end(), [](const PaletteRow &each) {
        return each.kind == PaletteRow::Kind::storyboard && each.title == QLatin1String("Harbour Song");
    });
    ASSERT_NE(row, rows.end());
    palette->open(*row);

    // The storyboards destination: the service refuses the film's scenes, the view shows the state of its workflow.
    ASSERT_TRUE(waitUntil([&] { return root.detailID() == QLatin1String("storyboards"); }, std::chrono::seconds(30)));
    auto *workspace = qobject_cast<StoryboardWorkspaceView *>(root.detail());
    ASSERT_NE(workspace, nullptr);
    ASSERT_TRUE(waitUntil([&] { return workspace->showsProduction() && workspace->production()->unsupportedView(); },
        std::chrono::seconds(30)));
    StoryboardProductionView *production = workspace->production();
    EXPECT_EQ(production->project().title, QStringLiteral("Harbour Song"));
    EXPECT_EQ(projects->storyboardState(), StoryboardWorkspaceState::unsupportedMode(QStringLiteral("music_clip")));
    UnsupportedProjectView *notice = production->unsupportedView();
    ASSERT_TRUE(waitUntil([&] { return notice->isVisible(); }));
    EXPECT_EQ(notice->titleLabel()->text(), QStringLiteral("Continue this Music Clip on the web"));
    EXPECT_FALSE(production->stagePlaceholder()->isVisible());
    // The configuration names the project's page: both ways out.
    ASSERT_NE(notice->openButton(), nullptr);
    EXPECT_EQ(notice->webProjectURL(), projects->webProjectURL(production->project()));
    ASSERT_TRUE(notice->webProjectURL().has_value());
    EXPECT_EQ(notice->webProjectURL()->scheme(), QStringLiteral("https"));
    saveUiScreenshot(started.window(), QStringLiteral("StoryboardProduction-UnsupportedProject"));

    // Back to projects: the storyboard closes and the storyboards destination shows its home.
    notice->backButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !workspace->showsProduction(); }, std::chrono::seconds(10)));
    EXPECT_EQ(projects->selectedStoryboardID(), std::nullopt);
    EXPECT_EQ(root.detailID(), QStringLiteral("storyboards"));
    EXPECT_TRUE(workspace->home()->isVisible());
}

namespace {

// The sidebar's first film clicked, once the films are listed.
void openFirstFilmFromSidebar(RootView &root)
{
    auto *panel = qobject_cast<StartSidePanel *>(root.sidebar());
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !panel->filmsSection()->rows().empty(); }, std::chrono::seconds(10)));
    panel->filmsSection()->rows().front()->click();
}

} // namespace

// A film opened from the sidebar before the storyboards were ever shown is the only project the program knows of:
// the storyboards destination opened next reads the service's list all the same, and its recent strip shows the
// seeded storyboard at once instead of its empty text until some later read.
TEST(StoryboardWorkspaceProgramService, StoryboardsOpenedAfterAFilmReadTheirListAndShowTheirCards)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    RootView &root = started.window().root();
    StoryboardProjects *projects = StoryboardProjects::of(started.model());
    ASSERT_NE(projects, nullptr);
    ASSERT_NO_FATAL_FAILURE(openFirstFilmFromSidebar(root));
    ASSERT_EQ(root.navigator().screen(), RootScreen::film());
    ASSERT_TRUE(waitUntil([&] { return projects->selectedStoryboardID().has_value(); }, std::chrono::seconds(20)));
    const qsizetype listsBefore = started.qa.toolCalls(QLatin1String("list_films"));

    ShellRequests::of(started.model())->requestTool(AppTool::storyboards);
    ASSERT_TRUE(waitUntil([&] { return root.detailID() == QLatin1String("storyboards"); }, std::chrono::seconds(10)));
    auto *workspace = qobject_cast<StoryboardWorkspaceView *>(root.detail());
    ASSERT_NE(workspace, nullptr);
    ASSERT_NE(workspace->home(), nullptr);
    EXPECT_TRUE(waitUntil([&] {
        for (StoryboardRecentCard *card : workspace->home()->cards()) {
            if (card->project().title == u"Rainy Street" && card->isVisible())
                return true;
        }
        return false;
    }, std::chrono::seconds(10))) << "listed: " << projects->storyboardProjects().size();
    EXPECT_GT(started.qa.toolCalls(QLatin1String("list_films")), listsBefore) << "the strip read the list";
    projects->closeStoryboard();
}

// The same film first, then Find Anything: its storyboard rows are there without the storyboards ever shown.
TEST(StoryboardWorkspaceProgramService, ThePaletteAfterAFilmFindsTheStoryboards)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    RootView &root = started.window().root();
    StoryboardProjects *projects = StoryboardProjects::of(started.model());
    ASSERT_NE(projects, nullptr);
    ASSERT_NO_FATAL_FAILURE(openFirstFilmFromSidebar(root));
    ASSERT_TRUE(waitUntil([&] { return projects->selectedStoryboardID().has_value(); }, std::chrono::seconds(20)));

    ShellRequests::of(started.model())->post(AppCommand::commandPalette);
    ASSERT_TRUE(root.palettePanel().isShown());
    auto *palette = qobject_cast<CommandPaletteView *>(root.palettePanel().palette());
    ASSERT_NE(palette, nullptr);
    QTest::keyClicks(palette->searchField(), QStringLiteral("Rainy"));
    EXPECT_TRUE(waitUntil([&] {
        const auto &rows = palette->rows();
        return std::any_of(rows.begin(), rows.end(), [](const PaletteRow &each) {
            return each.kind == PaletteRow::Kind::storyboard && each.title == QLatin1String("Rainy Street");
        });
    }, std::chrono::seconds(10)));
    projects->closeStoryboard();
}

// The same road by the keys alone, sent to the window as a person types them: Ctrl+3 shows the storyboards, Ctrl+K
// with "Rainy" and Escape closes the palette without opening anything, and again with Return opens Rainy Street's
// production view.
TEST(StoryboardWorkspaceProgramService, TheKeysAloneOpenAStoryboardFromThePalette)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    MainWindow &window = started.window();
    RootView &root = window.root();
    StoryboardProjects *projects = StoryboardProjects::of(started.model());
    ASSERT_NE(projects, nullptr);
    // The usage question over the window is answered first, so that the keys reach the window.
    if (auto *consent = window.findChild<QMessageBox *>(QStringLiteral("usageConsent")))
        QTest::mouseClick(consent->escapeButton(), Qt::LeftButton);
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    QTest::keyClick(window.windowHandle(), Qt::Key_3, Qt::ControlModifier);
    ASSERT_EQ(root.detailID(), QStringLiteral("storyboards"));
    auto *workspace = qobject_cast<StoryboardWorkspaceView *>(root.detail());
    ASSERT_NE(workspace, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !projects->storyboardProjects(ProjectOrigin::storyboard).empty(); },
        std::chrono::seconds(30)));

    const auto typeInPalette = [&](const QString &typed) -> CommandPaletteView * {
        QTest::keyClick(window.windowHandle(), Qt::Key_K, Qt::ControlModifier);
        EXPECT_TRUE(root.palettePanel().isShown());
        auto *palette = qobject_cast<CommandPaletteView *>(root.palettePanel().palette());
        if (!palette || QApplication::focusWidget() != palette->searchField()) {
            ADD_FAILURE() << "the palette's field does not have the keys";
            return nullptr;
        }
        palette->searchField()->clear();
        QTest::keyClicks(QApplication::focusWidget(), typed);
        return palette;
    };

    // Escape: the palette closes and nothing opens.
    CommandPaletteView *palette = typeInPalette(QStringLiteral("Rainy"));
    ASSERT_NE(palette, nullptr);
    ASSERT_FALSE(palette->rows().empty());
    EXPECT_EQ(palette->rows().front().title, QStringLiteral("Rainy Street"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !root.palettePanel().isShown(); }));
    QTest::qWait(200);
    EXPECT_EQ(projects->selectedStoryboardID(), std::nullopt);
    EXPECT_FALSE(workspace->showsProduction());
    EXPECT_EQ(root.detailID(), QStringLiteral("storyboards"));

    // Return: the row chosen, its production view on the storyboards screen.
    palette = typeInPalette(QStringLiteral("Rainy"));
    ASSERT_NE(palette, nullptr);
    ASSERT_FALSE(palette->rows().empty());
    EXPECT_EQ(palette->rows().front().kind, PaletteRow::Kind::storyboard);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] {
        auto *shown = qobject_cast<StoryboardWorkspaceView *>(root.detail());
        return shown && shown->showsProduction();
    }, std::chrono::seconds(30)));
    EXPECT_FALSE(root.palettePanel().isShown());
    workspace = qobject_cast<StoryboardWorkspaceView *>(root.detail());
    EXPECT_EQ(workspace->production()->project().title, QStringLiteral("Rainy Street"));
    ASSERT_TRUE(waitUntil([&] { return workspace->production()->isVisible(); }));

    // Left, as above: the view's reads of the storyboard run out before the program goes.
    ShellRequests::of(started.model())->requestTool(AppTool::home);
    projects->closeStoryboard();
    qsizetype heard = -1;
    for (int round = 0; round < 40 && heard != started.qa.log().size(); ++round) {
        heard = started.qa.log().size();
        QTest::qWait(250);
    }
}
