// The shell's windows and the catalogue of places, offscreen: main windows with states of their own, one chat
// window per thread, the settings window following the model's tab both ways.
#include "Tessary/editstudio/studio/EditLabView.h"
#include "Tessary/app/AppController.h"
#include "Tessary/app/ChatWindowManager.h"
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/PlaceUnavailableView.h"
#include "Tessary/chat/ui/GeneralChatView.h"
#include "Tessary/app/SettingsWindow.h"
#include "Tessary/app/ViewCatalog.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/ui/production/StoryboardWorkspaceView.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QScreen>
#include <QTabWidget>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

namespace {

struct ShellWindowsFixture {
    ShellWindowsFixture()
        : model(fixture.makeModel())
        , controller(model.get(), ShellServices{fixture.environment.sleeper, {}, {}, [this] { ++quits; }})
    {
    }
    ModelFixture fixture;
    std::unique_ptr<AppModel> model;
    int quits = 0;
    AppController controller;
};

} // namespace

TEST(ViewCatalog, WithoutAModelEachPlaceSaysItCannotOpenOrShowsNothing)
{
    WindowMetrics metrics;
    const RootActions actions;
    ViewContext context{nullptr, actions, metrics, {}};
    // Each destination of the main window has one place; without a model it names itself and says it cannot open.
    const QStringList screens{QStringLiteral("home"), QStringLiteral("films"), QStringLiteral("storyboards"),
        QStringLiteral("chat"), QStringLiteral("image"), QStringLiteral("video"), QStringLiteral("music"),
        QStringLiteral("speech"), QStringLiteral("library"), QStringLiteral("tools"), QStringLiteral("activity")};
    QStringList ids;
    for (const ViewSlot *slot : viewSlots(ViewKind::screen))
        ids.append(slot->id);
    EXPECT_EQ(ids, screens);
    for (const ViewSlot &slot : viewCatalog()) {
        SCOPED_TRACE(slot.id.toStdString());
        // The command palette, the sidebar (the start side panel), the film picker, the storyboard workspace, the
        // directors home, the first-film introduction, the Studio, All tools and the chat destination have landed.
        if (slot.kind == ViewKind::palette || slot.kind == ViewKind::sidebar || slot.kind == ViewKind::firstFilmIntro
            || slot.kind == ViewKind::studio
            || (slot.kind == ViewKind::topBarItem && (slot.id == u"filmPicker" || slot.id == u"account"))
            || (slot.kind == ViewKind::screen
                && (slot.id == u"storyboards" || slot.id == u"films" || slot.id == u"tools" || slot.id == u"chat")))
            continue;
        std::unique_ptr<QWidget> view(makeView(slot.kind, slot.id, context, nullptr));
        // A card, panel, banner or item of the top bar has nothing to show without a model.
        if (slot.kind == ViewKind::chatCard || slot.kind == ViewKind::filmCard || slot.kind == ViewKind::panel
            || slot.kind == ViewKind::banner || slot.kind == ViewKind::topBarItem) {
            EXPECT_EQ(view, nullptr);
            continue;
        }
        auto *unavailable = qobject_cast<PlaceUnavailableView *>(view.get());
        ASSERT_NE(unavailable, nullptr);
        EXPECT_EQ(unavailable->symbol(), slot.symbol);
        EXPECT_EQ(unavailable->title(), slot.title);
        EXPECT_EQ(unavailable->reason(), PlaceUnavailableView::Reason::settingsUnreadable);
        EXPECT_TRUE(unavailable->detail().contains(QStringLiteral("could not read its settings")));
    }
    // Without a model the Studio shows its start screen.
    std::unique_ptr<QWidget> studio(makeView(ViewKind::studio, QStringLiteral("studio"), context, nullptr));
    auto *entry = qobject_cast<editstudio::EditLabView *>(studio.get());
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->showsStartScreen());
    // Without a model the chat destination shows the notice that offers the director chats.
    std::unique_ptr<QWidget> chat(makeView(ViewKind::screen, QStringLiteral("chat"), context, nullptr));
    auto *home = qobject_cast<GeneralChat::ChatHome *>(chat.get());
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->showing(), GeneralChat::ChatHome::Showing::notice);
    home->chooseDirectorChats();
    EXPECT_EQ(home->showing(), GeneralChat::ChatHome::Showing::directors);
    // Without a model the storyboard workspace shows its home.
    std::unique_ptr<QWidget> storyboards(makeView(ViewKind::screen, QStringLiteral("storyboards"), context, nullptr));
    auto *workspace = qobject_cast<StoryboardWorkspaceView *>(storyboards.get());
    ASSERT_NE(workspace, nullptr);
    EXPECT_FALSE(workspace->showsProduction());
    const ViewSlot *voice = findViewSlot(ViewKind::screen, QStringLiteral("speech"));
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->title, QStringLiteral("Voice"));
    EXPECT_EQ(voice->subtitle, QStringLiteral("Words in a voice"));
    EXPECT_EQ(makeView(ViewKind::screen, QStringLiteral("nowhere"), context, nullptr), nullptr);
}

TEST(MainWindow, OpensAtItsSizeAndTwoWindowsKeepSeparateState)
{
    ShellWindowsFixture shell;
    MainWindow &first = shell.controller.primaryWindow();
    shell.controller.start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
    EXPECT_EQ(first.minimumSize(), QSize(680, 600));
    // 1440 × 900 where the screen has the room, else the screen's free area, frame included (offscreen's screen is
    // smaller than that).
    const QRect space = first.QWidget::screen()->availableGeometry();
    if (space.width() > MainWindow::kDefaultSize.width() + 40 && space.height() > MainWindow::kDefaultSize.height() + 80)
        EXPECT_EQ(first.size(), MainWindow::kDefaultSize);
    else
        EXPECT_TRUE(space.contains(first.frameGeometry()));
    const QSize opening = first.size();
    EXPECT_EQ(first.metrics().size(), opening);
    EXPECT_EQ(first.screen(), QStringLiteral("home"));

    MainWindow *second = shell.controller.newMainWindow();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(shell.controller.mainWindows().size(), 2);
    second->showScreen(QStringLiteral("library"));
    second->resize(900, 700);
    EXPECT_EQ(second->screen(), QStringLiteral("library"));
    EXPECT_EQ(second->metrics().size(), QSize(900, 700));
    EXPECT_EQ(first.screen(), QStringLiteral("home"));
    EXPECT_EQ(first.metrics().size(), opening);
    EXPECT_NE(first.content(), second->content());
    // An unknown destination leaves the screen as it is.
    second->showScreen(QStringLiteral("nowhere"));
    EXPECT_EQ(second->screen(), QStringLiteral("library"));

    // Ctrl+Q asks the shell to quit; nothing is pending, so it quits at once, and only once.
    auto *quit = first.findChild<QAction *>(QStringLiteral("quitAction"));
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->trigger();
    quit->trigger();
    EXPECT_EQ(shell.quits, 1);
}

TEST(ChatWindowManager, OneWindowPerThread)
{
    ShellWindowsFixture shell;
    ChatWindowManager &chats = shell.controller.chatWindows();
    ChatWindow *first = chats.open(QStringLiteral("thread-1"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(first));
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Chat"));
    EXPECT_EQ(first->size(), QSize(980, 760));
    EXPECT_EQ(first->minimumSize(), QSize(720, 520));
    EXPECT_EQ(first->threadID(), QStringLiteral("thread-1"));
    EXPECT_EQ(chats.open(QStringLiteral("thread-1")), first);
    ChatWindow *other = chats.open(QStringLiteral("thread-2"));
    EXPECT_NE(other, first);
    EXPECT_EQ(chats.windows().size(), 2);

    // A closed window is gone; the thread opens in a new one.
    QPointer<ChatWindow> closed(first);
    first->close();
    EXPECT_TRUE(waitUntil([&] { return closed.isNull(); }));
    EXPECT_EQ(chats.window(QStringLiteral("thread-1")), nullptr);
    ChatWindow *again = chats.open(QStringLiteral("thread-1"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(chats.windows().size(), 2);
}

TEST(SettingsWindow, FollowsTheModelsTabBothWaysAndMakesTabsAfreshWhenReopened)
{
    ShellWindowsFixture shell;
    AppModel &model = *shell.model;
    EXPECT_EQ(model.settingsTab(), QStringLiteral("general"));
    EXPECT_EQ(shell.controller.settingsWindow(), nullptr);

    // Any part of the program may ask for the settings on a tab.
    model.openSettingsWindow(QStringLiteral("connections"));
    SettingsWindow *window = shell.controller.settingsWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->size(), QSize(660, 560));
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    QTabWidget &tabs = window->tabs();
    QStringList labels;
    for (int index = 0; index < tabs.count(); ++index) {
        labels.append(tabs.tabText(index));
        EXPECT_FALSE(tabs.tabIcon(index).isNull());
    }
    EXPECT_EQ(labels, (QStringList{QStringLiteral("General"), QStringLiteral("Account"), QStringLiteral("Spending"),
                          QStringLiteral("Notifications"), QStringLiteral("Defaults"), QStringLiteral("Connections")}));
    EXPECT_EQ(window->currentTag(), QStringLiteral("connections"));

    // Set while the window is open: that tab shows. A tag that names no tab changes nothing.
    model.setSettingsTab(QStringLiteral("spending"));
    EXPECT_EQ(tabs.currentIndex(), 2);
    model.setSettingsTab(QStringLiteral("nowhere"));
    EXPECT_EQ(window->currentTag(), QStringLiteral("spending"));
    // Choosing a tab writes it.
    tabs.setCurrentIndex(4);
    EXPECT_EQ(model.settingsTab(), QStringLiteral("defaults"));

    // Opened again while open: the same tabs. Closed and opened: every tab made anew, the selection kept.
    QPointer<QWidget> general(tabs.widget(0));
    shell.controller.openSettingsWindow();
    EXPECT_EQ(tabs.widget(0), general.data());
    window->close();
    shell.controller.openSettingsWindow(QStringLiteral("account"));
    EXPECT_EQ(shell.controller.settingsWindow(), window);
    EXPECT_TRUE(general.isNull());
    EXPECT_EQ(tabs.count(), 6);
    EXPECT_EQ(window->currentTag(), QStringLiteral("account"));
    EXPECT_EQ(model.settingsTab(), QStringLiteral("account"));

    // Closed from the keyboard by Escape.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}
