/*
 * Drives the chat window as a real widget through key presses, posted commands, clicks and menu
 * actions. The fixture makes the state, the view takes it over, and from then on tests reach it
 * through view->state(). What happens is read back from the rows, the focus, the labels and the
 * calls sent. Much of it arrives through the event loop, so a test waits for a visible result
 * before it checks further.
 */
#include "tests/storychat/chatwindow/ChatScreenFixture.h"

#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/storychat/chatwindow/ChatConversationView.h"
#include "Tessary/storychat/chatwindow/ChatScreen.h"
#include "Tessary/ui/ShellRequests.h"
#include "Tessary/ui/TessaryButton.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>

namespace tessary::test {
namespace {

// The view is declared in this derived struct, so it is destroyed before the fixture members it
// works with.
struct ChatScreenViewTest : ChatScreenFixture, ::testing::Test {
    // The screen in a window of its own, shown and in front, once its first thread is open.
    void showScreen(ChatScreenState::Actions actions = {})
    {
        makeScreen(std::nullopt, std::move(actions));
        // Ownership passes to the view, and the fixture's own screen pointer is null from here on.
        // Nothing calls start() here as the state tests do; the shown view gets its first thread
        // by itself.
        view = std::make_unique<ChatScreen>(screen.release(), true);
        view->resize(980, 760);
        view->show();
        view->activateWindow();
        // Keyboard focus needs an active window, and so does Find, which is taken by the screen in
        // the active one.
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        ASSERT_TRUE(waitUntil([this] { return view->state()->selected() && !view->state()->busy(); }));
    }

    std::unique_ptr<ChatScreen> view;
};

TEST_F(ChatScreenViewTest, FindFocusesTheSearchAndNewChatOpensAThreadForTheComposer)
{
    addThread("a", "Harbour");
    transcripts["a"] = {QStringLiteral("Start at the pier.")};
    // An ASSERT inside a helper leaves just the helper, so the caller has to check for a fatal
    // failure itself before it uses the view.
    ASSERT_NO_FATAL_FAILURE(showScreen());
    EXPECT_EQ(view->shownMessages(), QStringList{QStringLiteral("Start at the pier.")});
    ASSERT_EQ(view->rows().size(), 1);
    EXPECT_TRUE(view->rows()[0]->isOpen());

    // The window's own Ctrl+F posts Find; the screen in the active window takes it.
    QTest::keyClick(view.get(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([this] { return view->searchField()->hasFocus(); }));
    // Taking a command also clears it; one left standing could be acted on again.
    EXPECT_FALSE(requests->menuCommand());

    requests->post(AppCommand::newChat);
    ASSERT_TRUE(waitUntil([this] { return view->composer()->hasFocus(); }));
    EXPECT_FALSE(requests->menuCommand());
    EXPECT_EQ(view->state()->selected()->id, QStringLiteral("new-1"));
    ASSERT_EQ(view->rows().size(), 2);
    // The new thread (no date yet, so under Earlier) is the open row.
    EXPECT_EQ(view->rows()[1]->thread().id, QStringLiteral("new-1"));
    EXPECT_TRUE(view->rows()[1]->isOpen());
    EXPECT_FALSE(view->rows()[0]->isOpen());
    EXPECT_EQ(sent("storychat_create_thread"), 1);

    // A command for another screen is left alone.
    requests->post(AppCommand::openFilm);
    // Gives the screen time to take the command by mistake before the check that it is still
    // there.
    QTest::qWait(20);
    EXPECT_EQ(requests->menuCommand(), AppCommand::openFilm);
}

TEST_F(ChatScreenViewTest, TheThreadMenuOffersTheFilmOnlyForAFilmsThreadAndArchivingShowsTheFailure)
{
    addThread("a", "Harbour", "sb-1");
    addThread("b", "Questions");
    std::vector<QString> filmsOpened;
    std::vector<QString> windows;
    ChatScreenState::Actions actions;
    // Reading filmID without a check relies on the menu offering this choice just for a thread
    // that has a film.
    actions.openFilm = [&filmsOpened](const ChatThread &thread) { filmsOpened.push_back(*thread.filmID); };
    actions.openWindow = [&windows](const QString &id) { windows.push_back(id); };
    ASSERT_NO_FATAL_FAILURE(showScreen(actions));
    ASSERT_EQ(view->rows().size(), 2);

    // Separators become "-", so the comparison covers their place as well as the texts.
    const auto names = [](QMenu &menu) {
        QStringList shown;
        for (QAction *action : menu.actions())
            shown << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return shown;
    };
    QMenu filmMenu;
    view->fillMenu(filmMenu, view->rows()[0]->thread());
    EXPECT_EQ(names(filmMenu), (QStringList{"Open in New Window", "Pin", "Rename\u2026", "Open the film", "-", "Archive"}));
    QMenu plainMenu;
    view->fillMenu(plainMenu, view->rows()[1]->thread());
    EXPECT_EQ(names(plainMenu), (QStringList{"Open in New Window", "Pin", "Rename\u2026", "-", "Archive"}));

    // The indexes follow the list checked above: 3 opens the film and 0 opens a new window.
    filmMenu.actions()[3]->trigger();
    filmMenu.actions()[0]->trigger();
    // Each choice runs once the menu's event is over.
    ASSERT_TRUE(waitUntil([&] { return !windows.empty(); }));
    // The film's choice was triggered before the window's, so once the window has been recorded
    // the film must be there too.
    EXPECT_EQ(filmsOpened, std::vector<QString>{QStringLiteral("sb-1")});
    EXPECT_EQ(windows, std::vector<QString>{QStringLiteral("a")});

    // Pinning puts the row under Pinned with its mark.
    filmMenu.actions()[1]->trigger();
    // The rows may be rebuilt while this waits, so the emptiness test guards the index.
    ASSERT_TRUE(waitUntil([this] { return !view->rows().isEmpty() && view->rows()[0]->isPinned(); }));
    EXPECT_EQ(view->sectionTitles().front(), QStringLiteral("Pinned"));

    // The archived block: always its header; expanded and empty it says so.
    view->archivedToggle()->click();
    ASSERT_TRUE(waitUntil([this] { return view->findChild<QLabel *>(QStringLiteral("chatScreen.nothingArchived")); }));

    server.handlers[QStringLiteral("storychat_archive_thread")] = [](const StoryboardToolCall &) {
        return textResult(QStringLiteral("The archive is closed."), true);
    };
    QMenu again;
    // Row 1 is now the thread that is not pinned, and Archive is the last entry of its menu.
    view->fillMenu(again, view->rows()[1]->thread());
    again.actions().back()->trigger();
    ASSERT_TRUE(waitUntil([this] { return view->errorLine()->isVisible(); }));
    EXPECT_TRUE(view->errorLine()->text().contains(QStringLiteral("closed")));
}

TEST_F(ChatScreenViewTest, WithoutAThreadTheWholeAreaIsTheEmptyState)
{
    makeScreen();
    // showScreen() is no use here, because it waits for a selected thread and this account has
    // none.
    view = std::make_unique<ChatScreen>(screen.release(), false);
    view->resize(980, 760);
    view->show();
    ASSERT_TRUE(waitUntil([this] { return sent("storychat_list_threads") == 1 && !lists->chatThreadsLoading(); }));
    EXPECT_TRUE(view->emptyState()->isVisible());
    EXPECT_FALSE(view->conversation()->isVisible());
    // The archived block has its header even when there is no thread at all.
    EXPECT_NE(view->archivedToggle(), nullptr);
}

} // namespace
} // namespace tessary::test
