// The director chat window through the program put together as main() puts it together, on the seeded stand-in: the
// shell's chat window for a thread shows that thread's conversation, archiving moves the thread to the archived
// block, and asking for the same thread again brings its window forward instead of making a second.
#include "Tessary/app/AppController.h"
#include "Tessary/app/ChatWindowManager.h"
#include "Tessary/app/Program.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/storychat/chatwindow/ChatConversationView.h"
#include "Tessary/storychat/chatwindow/ChatScreen.h"
#include "Tessary/storychat/chatwindow/ChatScreenState.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

namespace {

const QString kThread = QStringLiteral("th-seed-lighthouse");

TEST(DirectorChatWindowProgramService, AThreadsWindowShowsItsMessagesArchivesItAndIsBroughtBackForTheSameThread)
{
    StartedProgramOnStandIn stand;
    ASSERT_NO_FATAL_FAILURE(stand.start());
    AppController &shell = stand.program->controller();
    shell.openChatWindow(kThread);
    QPointer<ChatWindow> window = shell.chatWindows().window(kThread);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->minimumSize(), QSize(720, 520));
    ChatScreen *screen = window->findChild<ChatScreen *>();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(waitUntil([screen] { return screen->shownMessages().size() == 4; }, std::chrono::seconds(30)));
    EXPECT_EQ(screen->state()->selected()->id, kThread);
    EXPECT_TRUE(screen->shownMessages().back().startsWith(QStringLiteral("Done: scene four")));

    // The same thread again: its window, in front; no second one.
    shell.openChatWindow(kThread);
    EXPECT_EQ(shell.chatWindows().window(kThread), window.data());
    EXPECT_EQ(shell.chatWindows().windows().size(), 1);

    // Archive from the row's menu: the thread leaves the list for the archived block.
    ChatThreadRow *row = nullptr;
    for (ChatThreadRow *each : screen->rows()) {
        if (each->thread().id == kThread)
            row = each;
    }
    ASSERT_NE(row, nullptr);
    const QString title = row->thread().displayTitle();
    QMenu menu;
    screen->fillMenu(menu, row->thread());
    menu.actions().back()->trigger();
    StoryChatLists *lists = StoryChatLists::of(stand.model());
    ASSERT_TRUE(waitUntil([lists] {
        return std::none_of(lists->chatThreads().begin(), lists->chatThreads().end(),
            [](const ChatThread &thread) { return thread.id == kThread; });
    }, std::chrono::seconds(20)));
    screen->archivedToggle()->click();
    ASSERT_TRUE(waitUntil([screen, title] { return screen->archivedTitles().contains(title); }, std::chrono::seconds(20)));
    EXPECT_FALSE(screen->state()->error());
    window->close();
}

} // namespace
