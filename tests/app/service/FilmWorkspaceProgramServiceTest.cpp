// The film screen in the program as main() puts it together, signed in to the seeded stand-in: the palette's film row
// (Ctrl+K) opens the film screen, which shows the workspace frame with its regions and no status line; opened again
// once the stand-in stops answering, its film list read puts up the outage banner, which the automatic Retry waits 30 seconds to try, and a Retry once it
// answers again takes it down.
#include "Tessary/app/CommandPaletteView.h"
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootNavigator.h"
#include "Tessary/app/RootView.h"
#include "Tessary/mcp/MCPClient.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/storychat/workspace/StoryChatChangeHandlers.h"
#include "Tessary/storychat/workspace/StoryChatFilmList.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceView.h"
#include "Tessary/ui/PalettePanel.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QLineEdit>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

namespace {

// Time as the test steers it: a wait shorter than the film screen's outage interval passes as the test environment's
// sleeper lets it (at once); the outage's waits of 30 seconds hold until the test moves their own clock.
class HeldOutageWaits final : public Sleeper {
public:
    explicit HeldOutageWaits(std::shared_ptr<Sleeper> quick) : m_quick(std::move(quick)) {}

    [[nodiscard]] TestSleeper &held() { return m_held; }

protected:
    QCoro::Task<> doSleep(std::chrono::milliseconds duration, CancellationToken token) override
    {
        if (duration >= StoryChatChangeHandlers::kOutageRetryInterval)
            co_await m_held.sleepFor(duration, std::move(token));
        else
            co_await m_quick->sleepFor(duration, std::move(token));
    }

private:
    std::shared_ptr<Sleeper> m_quick;
    TestClock m_clock;
    TestSleeper m_held{m_clock, TestSleeper::Mode::Manual};
};

} // namespace

TEST(FilmWorkspaceProgramService, ThePalettesFilmShowsTheFrameAndAStoppedStandInTheBannerUntilARetry)
{
    StartedProgramOnStandIn started;
    auto waits = std::make_shared<std::shared_ptr<HeldOutageWaits>>();
    started.prepare = [waits](AppEnvironment &environment) {
        *waits = std::make_shared<HeldOutageWaits>(environment.sleeper);
        environment.sleeper = *waits;
    };
    ASSERT_NO_FATAL_FAILURE(started.start());
    TestSleeper &outageWaits = (*waits)->held();
    AppModel &model = started.model();
    RootView &root = started.window().root();

    // The usage question over the window is answered first, so that the keys reach the window.
    if (auto *consent = started.window().findChild<QMessageBox *>(QStringLiteral("usageConsent")))
        QTest::mouseClick(consent->escapeButton(), Qt::LeftButton);
    QApplication::setActiveWindow(&started.window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&started.window()));
    // The film row of the palette (Ctrl+K) opens the film screen with a workspace of its own.
    const auto openFromPalette = [&]() -> StoryChatWorkspaceView * {
        QTest::keyClick(started.window().windowHandle(), Qt::Key_K, Qt::ControlModifier);
        EXPECT_TRUE(root.palettePanel().isShown());
        auto *palette = qobject_cast<CommandPaletteView *>(root.palettePanel().palette());
        if (!palette)
            return nullptr;
        palette->searchField()->clear();
        QTest::keyClicks(palette->searchField(), QStringLiteral("Lighthouse"));
        if (palette->rows().empty()) {
            ADD_FAILURE() << "no palette rows";
            return nullptr;
        }
        EXPECT_EQ(palette->rows().front().kind, PaletteRow::Kind::film);
        EXPECT_EQ(palette->rows().front().title, QStringLiteral("The Lighthouse Keeper"));
        QTest::keyClick(palette->searchField(), Qt::Key_Return);
        if (!waitUntil([&] { return root.navigator().screen() == RootScreen::film(); }, std::chrono::seconds(30))) {
            ADD_FAILURE() << "no film screen";
            return nullptr;
        }
        auto *view = root.findChild<StoryChatWorkspaceView *>();
        if (!view || !waitUntil([&] { return view->isVisible(); }))
            return nullptr;
        return view;
    };
    StoryChatWorkspaceView *workspace = openFromPalette();
    ASSERT_NE(workspace, nullptr);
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
    EXPECT_TRUE(workspace->state().steps().reconnectWorkspace);

    // The person goes back, the stand-in stops answering (its gateway fails), and the film is opened again: the new
    // screen's hand-over reads the film list, and after its quiet reconnects the outage banner shows, not an error.
    root.navigator().goBack();
    ASSERT_TRUE(waitUntil([&] { return root.navigator().screen() != RootScreen::film(); }));
    ASSERT_TRUE(waitUntil([&] { return root.findChild<StoryChatWorkspaceView *>() == nullptr; }));
    // The client shares a read's answer for a few seconds, and joins a read still on its way: after each change of
    // the stand-in the reads must come from the stand-in as it is now.
    const auto answerWith = [&](int status) {
        started.qa.setScenario({{QStringLiteral("mcpStatus"), status}});
        for (const auto &[id, client] : model.clients())
            client->forgetSharedReads(QStringLiteral("the stand-in changed"));
    };
    answerWith(502);
    const int listCallsBefore = started.qa.toolCalls(QLatin1String("storychat_list_threads"));
    workspace = openFromPalette();
    ASSERT_NE(workspace, nullptr);
    StoryChatWorkspaceState &state = workspace->state();
    StoryChatFilmList *filmList = StoryChatFilmList::of(state);
    ASSERT_NE(filmList, nullptr);
    ASSERT_TRUE(waitUntil([&] { return state.outage() && !filmList->listLoading(); }, std::chrono::seconds(30)));
    EXPECT_TRUE(state.outage());
    EXPECT_FALSE(state.error());
    EXPECT_FALSE(filmList->listLoading());
    EXPECT_TRUE(workspace->outageBanner()->isVisible());
    EXPECT_FALSE(workspace->errorLine()->isVisible());
    // Four reads (the first and three after reconnecting), each sent once more by the client itself when its
    // answer was lost; the films read before stay.
    EXPECT_EQ(started.qa.toolCalls(QLatin1String("storychat_list_threads")), listCallsBefore + 8);
    EXPECT_EQ(StoryChatLists::of(model)->storyChatFilms().size(), 4u);
    // The automatic Retry waits its 30 seconds.
    ASSERT_TRUE(waitUntil([&] { return outageWaits.pendingCount() == 1; }));
    EXPECT_EQ(outageWaits.requested().back(), std::chrono::seconds(30));

    // The stand-in answers again and Retry is pressed: the banner goes, and so does the automatic Retry's wait.
    answerWith(0);
    QTest::mouseClick(workspace->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !state.outage() && !state.recovering(); }, std::chrono::seconds(30)));
    EXPECT_FALSE(workspace->outageBanner()->isVisible());
    EXPECT_FALSE(workspace->errorLine()->isVisible());
    EXPECT_TRUE(waitUntil([&] { return outageWaits.pendingCount() == 0; }));
    // The root's account work (the film list it reads on its own) ends before the program does.
    EXPECT_TRUE(waitUntil([&] { return !root.accountWorkRunning(); }, std::chrono::seconds(30)));
}
