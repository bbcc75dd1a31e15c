// The film screen in the program as main() puts it together, signed in to the seeded stand-in: the palette's film row
// (Ctrl+K) opens the film screen, which shows the workspace frame with its regions and no status line.
#include "Tessary/app/CommandPaletteView.h"
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootNavigator.h"
#include "Tessary/app/RootView.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceView.h"
#include "Tessary/ui/PalettePanel.h"
#include "Tessary/ui/ShellRequests.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

TEST(FilmWorkspaceProgramService, ThePalettesFilmRowOpensTheFilmScreenWithTheWorkspaceFrame)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    AppModel &model = started.model();
    RootView &root = started.window().root();
    ShellRequests *requests = ShellRequests::of(model);
    ASSERT_NE(requests, nullptr);

    requests->post(AppCommand::commandPalette);
    ASSERT_TRUE(root.palettePanel().isShown());
    auto *palette = qobject_cast<CommandPaletteView *>(root.palettePanel().palette());
    ASSERT_NE(palette, nullptr);
    QTest::keyClicks(palette->searchField(), QStringLiteral("Lighthouse"));
    ASSERT_FALSE(palette->rows().empty());
    EXPECT_EQ(palette->rows().front().kind, PaletteRow::Kind::film);
    EXPECT_EQ(palette->rows().front().title, QStringLiteral("The Lighthouse Keeper"));
    QTest::keyClick(palette->searchField(), Qt::Key_Return);

    ASSERT_TRUE(waitUntil([&] { return root.navigator().screen() == RootScreen::film(); }, std::chrono::seconds(30)));
    auto *workspace = root.findChild<StoryChatWorkspaceView *>();
    ASSERT_NE(workspace, nullptr);
    ASSERT_TRUE(waitUntil([&] { return workspace->isVisible(); }));
    EXPECT_TRUE(workspace->railSlot()->isVisible());
    EXPECT_TRUE(workspace->stageSlot()->isVisible());
    EXPECT_TRUE(workspace->requestSlot()->isVisible());
    EXPECT_FALSE(workspace->outageBanner()->isVisible());
    EXPECT_FALSE(workspace->errorLine()->isVisible());
    // The regions line up: the rail at the left edge, the stage pane and the request bar beside it, the bar below.
    const QRect rail = workspace->railSlot()->geometry();
    const QRect stage = workspace->stageSlot()->geometry();
    EXPECT_EQ(rail.left(), 0);
    EXPECT_EQ(rail.height(), workspace->height());
    EXPECT_GT(stage.left(), rail.right());
    EXPECT_GT(stage.height(), workspace->height() / 2);
    // Its state objects exist once, with the workspace.
    EXPECT_NE(workspace->state().idea(), nullptr);
    EXPECT_NE(workspace->state().session(), nullptr);
    EXPECT_NE(workspace->state().decisions(), nullptr);
    // Its Retry reconnects the workspace provider through the model, and a Retry that loses nothing clears the
    // banner.
    EXPECT_TRUE(workspace->state().steps().reconnectWorkspace);
    workspace->state().setOutage(true);
    EXPECT_TRUE(workspace->outageBanner()->isVisible());
    QTest::mouseClick(workspace->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !workspace->state().recovering(); }, std::chrono::seconds(30)));
    EXPECT_FALSE(workspace->outageBanner()->isVisible());
    // The root's account work (the film list it reads on its own) ends before the program does.
    EXPECT_TRUE(waitUntil([&] { return !root.accountWorkRunning(); }, std::chrono::seconds(30)));
}
