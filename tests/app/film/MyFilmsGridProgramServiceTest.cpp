// The Create screen's films page in the program as main() puts it together, on the seeded stand-in: its grid lists
// the account's films under the directors home, and Return on the lighthouse film's card opens that film's screen.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootNavigator.h"
#include "Tessary/app/RootView.h"
#include "Tessary/create/screen/CreateHomeView.h"
#include "Tessary/directors/DirectorShowcaseView.h"
#include "Tessary/directors/DirectorsHomeView.h"
#include "Tessary/films/MyFilmsGrid.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceView.h"
#include "Tessary/ui/ItemGrid.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

TEST(MyFilmsGridProgramService, TheFilmsPageListsTheSeededFilmsAndReturnOpensOne)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    if (auto *consent = started.window().findChild<QMessageBox *>(QStringLiteral("usageConsent")))
        QTest::mouseClick(consent->escapeButton(), Qt::LeftButton);
    RootView &root = started.window().root();
    root.navigator().open(AppTool::films);
    auto *films = qobject_cast<CreateHomeView *>(root.detail());
    ASSERT_NE(films, nullptr);
    ASSERT_TRUE(films->mode().isFilm());
    auto *grid = films->currentPage()->findChild<MyFilmsGrid *>();
    ASSERT_NE(grid, nullptr);
    // Shown and laid out in the detail area, under the directors home.
    ASSERT_TRUE(waitUntil([&] {
        return grid->isVisible() && grid->width() > 400 && grid->cards().size() == 4
            && !grid->cards().back()->geometry().isEmpty();
    }));
    // Under the directors home, in the same column.
    auto *directors = films->currentPage()->findChild<DirectorsHomeView *>();
    ASSERT_NE(directors, nullptr);
    EXPECT_GE(grid->mapTo(films, QPoint(0, 0)).y(), directors->mapTo(films, QPoint(0, directors->height())).y());
    const MyFilmCard *lighthouse = nullptr;
    for (const MyFilmCard *card : grid->cards()) {
        if (card->film().project.title == u"The Lighthouse Keeper")
            lighthouse = card;
    }
    ASSERT_NE(lighthouse, nullptr);
    EXPECT_NE(lighthouse->poster(), nullptr) << "its cover";
    EXPECT_EQ(lighthouse->details(), QStringLiteral("0:18 · 16:9"));
    saveUiScreenshot(started.window(), QStringLiteral("my-films-seeded"));

    // The keyboard: the grid's one stop, Home, then Right to the lighthouse film, and Return.
    TileGrid *list = grid->grid();
    QApplication::setActiveWindow(&started.window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&started.window()));
    list->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return list->hasFocus(); }));
    QTest::keyClick(list, Qt::Key_Home);
    for (int step = 0; step < 4 && list->itemName(list->currentItem()) != u"The Lighthouse Keeper"; ++step)
        QTest::keyClick(list, Qt::Key_Right);
    ASSERT_EQ(list->itemName(list->currentItem()), QStringLiteral("The Lighthouse Keeper"));
    QTest::keyClick(list, Qt::Key_Return);

    StoryChatWorkspaceView *workspace = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        workspace = root.navigator().screen() == RootScreen::film() ? root.findChild<StoryChatWorkspaceView *>() : nullptr;
        return workspace && workspace->state().selected();
    }));
    EXPECT_EQ(workspace->state().selected()->project.title, QStringLiteral("The Lighthouse Keeper"));
}

// The films page made again once the directors are known (from Home, as a person comes back to it): the directors
// home is laid out at its full height, its showcase, avatars and idea field one under the other, the grid below.
TEST(MyFilmsGridProgramService, TheDirectorsHomeIsNeverDrawnOverWhenThePageIsMadeAgain)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    RootView &root = started.window().root();
    const auto showcaseOf = [&]() -> DirectorShowcaseView * {
        auto *films = qobject_cast<CreateHomeView *>(root.detail());
        auto *home = films && films->currentPage() ? films->currentPage()->findChild<DirectorsHomeView *>() : nullptr;
        return home ? home->showcase() : nullptr;
    };
    root.navigator().open(AppTool::films);
    ASSERT_TRUE(waitUntil([&] { return showcaseOf() && showcaseOf()->isVisible(); }));
    root.navigator().open(AppTool::home);
    root.navigator().open(AppTool::films);
    auto *films = qobject_cast<CreateHomeView *>(root.detail());
    ASSERT_NE(films, nullptr);
    auto *grid = films->currentPage()->findChild<MyFilmsGrid *>();
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(waitUntil([&] {
        return showcaseOf() && showcaseOf()->isVisible() && grid->isVisible() && grid->cards().size() == 4;
    }));
    DirectorShowcaseView *showcase = showcaseOf();
    // Every posted layout pass run, as the event loop would before the next frame.
    for (int pass = 0; pass < 8; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_GE(showcase->height(), showcase->minimumSizeHint().height());
    const auto top = [films](QWidget *widget) { return widget->mapTo(films, QPoint(0, 0)).y(); };
    const auto bottom = [films](QWidget *widget) { return widget->mapTo(films, QPoint(0, widget->height())).y(); };
    ASSERT_FALSE(showcase->stripChips().empty());
    EXPECT_GE(top(showcase->stripChips().front()), bottom(showcase->card())) << "the avatars under the card";
    EXPECT_GE(top(grid), bottom(showcase));
}
