// The director chat window through the program put together as main() puts it together, on the seeded stand-in: the
// shell's chat window for a thread shows that thread's conversation, archiving moves the thread to the archived
// block, and asking for the same thread again brings its window forward instead of making a second.
#include "Tessary/app/AppController.h"
#include "Tessary/app/ChatWindowManager.h"
#include "Tessary/app/Program.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/storyboard/actions/SceneFreeAction.h"
#include "Tessary/storychat/chatwindow/ChatComposer.h"
#include "Tessary/storychat/chatwindow/ChatConversationView.h"
#include "Tessary/storychat/chatwindow/ChatScreen.h"
#include "Tessary/storychat/chatwindow/ChatScreenState.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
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

// A thread of the seeded account with a long director message served in three pieces and a priced decision.
void addLongThreadWithADecision(QAService &qa)
{
    const QJsonObject thread{{"thread_id", "th-chat-long"}, {"storyboard_id", "6789a1c0f1e2d3c4b5a697ff"},
        {"title", "Harbour questions"}, {"pageSize", 20},
        {"messages", QJsonArray{
            QJsonObject{{"id", "cl-1"}, {"role", "user"}, {"content", "Tell me the whole plan."}},
            QJsonObject{{"id", "cl-2"}, {"role", "assistant"}, {"content", "First the harbour. "},
                {"pieces", QJsonArray{"Then the lamp. ", "Then the boat home."}}},
            QJsonObject{{"id", "cl-stop"}, {"role", "assistant"}, {"content", ""}, {"card_type", "agent_stop"}},
        }}};
    (void)qa.controlRequest("POST", QStringLiteral("/__workspace"),
        QJsonDocument(QJsonObject{{"filmThreads", QJsonArray{thread}}}).toJson(QJsonDocument::Compact));
    const QJsonObject card{{"card_type", "agent_stop"},
        {"metadata", QJsonObject{{"title", "Reshoot the storm?"},
            {"options", QJsonArray{QJsonObject{{"label", "Reshoot"}, {"cost_credits", 6}, {"primary", true},
                {"result_command", "Reshoot the storm scene"}}}}}}};
    (void)qa.controlRequest("POST", QStringLiteral("/__directors"),
        QJsonDocument(QJsonObject{{"cards", QJsonObject{{"cl-stop", card}}}}).toJson(QJsonDocument::Compact));
}

TEST(DirectorChatWindowProgramService, ALongMessageIsReadToItsEndAndAPricedDecisionChargesOnceAndAsksTheDirectorOnce)
{
    StartedProgramOnStandIn stand;
    ASSERT_NO_FATAL_FAILURE(stand.start());
    // Added once the program runs; the window reads the thread list again when it opens, after the client's few
    // seconds of reusing the answer of the same read.
    addLongThreadWithADecision(stand.qa);
    QTest::qWait(3500);
    AppController &shell = stand.program->controller();
    shell.openChatWindow(QStringLiteral("th-chat-long"));
    QPointer<ChatWindow> window = shell.chatWindows().window(QStringLiteral("th-chat-long"));
    ASSERT_TRUE(window);
    ChatScreen *screen = window->findChild<ChatScreen *>();
    ASSERT_NE(screen, nullptr);
    ChatConversationView *conversation = screen->conversation();
    ASSERT_TRUE(waitUntil([conversation] { return conversation->readRestButtons().size() == 1; }, std::chrono::seconds(30)));
    EXPECT_EQ(screen->state()->selected()->id, QStringLiteral("th-chat-long"));

    // "Read the rest" until the message is whole: one piece per press.
    for (int press = 0; press < 2; ++press) {
        ASSERT_TRUE(waitUntil([conversation] {
            return !conversation->readRestButtons().isEmpty() && conversation->readRestButtons().front()->isEnabled();
        }, std::chrono::seconds(20)));
        conversation->readRestButtons().front()->click();
        ASSERT_TRUE(waitUntil([screen, press] {
            return screen->state()->messages().size() > 1
                && screen->state()->messages()[1].content.count(QStringLiteral("Then")) == press + 1;
        }, std::chrono::seconds(20)));
    }
    EXPECT_TRUE(conversation->readRestButtons().isEmpty());
    EXPECT_TRUE(conversation->shownMessages().contains(
        QStringLiteral("First the harbour. Then the lamp. Then the boat home.")));

    // The priced decision: asked, confirmed, charged once, and its command goes to the director as one request.
    ASSERT_TRUE(waitUntil([conversation] { return conversation->decisionCards().size() == 1; }, std::chrono::seconds(30)));
    conversation->decisionCards().front()->findChild<QPushButton *>(QStringLiteral("chatScreen.decisionOption"))->click();
    ASSERT_TRUE(waitUntil([conversation] { return conversation->confirmation() != nullptr; }));
    auto *choose =
        conversation->confirmation()->findChild<QPushButton *>(QStringLiteral("chatScreen.confirmDecision.choose"));
    ASSERT_NE(choose, nullptr);
    EXPECT_EQ(choose->text(), QStringLiteral("Reshoot \u00b7 6 cr"));
    choose->click();
    const auto shown = [&stand](const char *path) {
        return QJsonDocument::fromJson(stand.qa.controlRequest("GET", QString::fromLatin1(path))).object();
    };
    ASSERT_TRUE(waitUntil([&] { return !shown("/__storychat-session")["messages"].toObject().isEmpty(); },
        std::chrono::seconds(30)));
    QTest::qWait(300);
    EXPECT_EQ(shown("/__directors")["charges"].toArray().size(), 1);
    const QJsonObject messages = shown("/__storychat-session")["messages"].toObject();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.begin()->toObject()["content"].toString(), QStringLiteral("Reshoot the storm scene"));
    EXPECT_FALSE(screen->state()->heldCommand());
    window->close();
}

TEST(DirectorChatWindowProgramService, APricedMessageIsConfirmedDeliveredOnceAndAnsweredAndCompactionSaysWhatItFolded)
{
    StartedProgramOnStandIn stand;
    ASSERT_NO_FATAL_FAILURE(stand.start());
    const auto steer = [&stand](const char *path, const QJsonObject &body) {
        (void)stand.qa.controlRequest("POST", QString::fromLatin1(path), QJsonDocument(body).toJson(QJsonDocument::Compact));
    };
    steer("/__storychat-session", QJsonObject{{"appendAnswers", true}});
    steer("/__workspace", QJsonObject{{"estimateValue", 150},
        {"filmThreads", QJsonArray{QJsonObject{{"thread_id", "th-chat-plain"}, {"storyboard_id", ""},
            {"title", "Questions for Keeper"}, {"pageSize", 20}, {"context_tokens", 12400}, {"context_heavy", true},
            {"messages", QJsonArray{QJsonObject{{"id", "cp-1"}, {"role", "assistant"}, {"content", "Ask me anything."}}}}}}}});
    QTest::qWait(3500);
    AppController &shell = stand.program->controller();
    shell.openChatWindow(QStringLiteral("th-chat-plain"));
    QPointer<ChatWindow> window = shell.chatWindows().window(QStringLiteral("th-chat-plain"));
    ASSERT_TRUE(window);
    ChatScreen *screen = window->findChild<ChatScreen *>();
    ASSERT_NE(screen, nullptr);
    ChatComposer *composer = screen->composerPanel();
    ASSERT_TRUE(waitUntil([composer] { return composer->contextMeter()->isVisible(); }, std::chrono::seconds(30)));
    EXPECT_EQ(composer->contextMeter()->text(), QStringLiteral("Context 12.4K tokens"));
    EXPECT_TRUE(composer->menus()->isVisible());

    // Priced at 150 with no rule: asked, then sent once under the op_id it was priced with.
    composer->field()->setPlainText(QStringLiteral("Make the storm louder."));
    ASSERT_TRUE(composer->sendButton()->isEnabled());
    composer->sendButton()->click();
    ASSERT_TRUE(waitUntil([composer] { return composer->confirmation() != nullptr; }, std::chrono::seconds(20)));
    auto *send = composer->confirmation()->findChild<QPushButton *>(QStringLiteral("chatScreen.confirmSend.send"));
    ASSERT_NE(send, nullptr);
    EXPECT_EQ(send->text(), QStringLiteral("Send \u00b7 \u2248 150 cr"));
    send->click();
    ASSERT_TRUE(waitUntil([screen] {
        return screen->shownMessages().contains(QStringLiteral("Here is the plan.  \nScene one opens on rain."));
    }, std::chrono::seconds(40)));
    EXPECT_TRUE(screen->shownMessages().contains(QStringLiteral("Make the storm louder.")));
    const QJsonObject delivered = QJsonDocument::fromJson(
        stand.qa.controlRequest("GET", QStringLiteral("/__storychat-session"))).object()["messages"].toObject();
    ASSERT_EQ(delivered.size(), 1);
    EXPECT_EQ(delivered.begin()->toObject()["calls"].toInt(), 1);
    EXPECT_EQ(delivered.begin()->toObject()["content"].toString(), QStringLiteral("Make the storm louder."));

    // The free compaction: the note says what it folded.
    ASSERT_TRUE(waitUntil([composer] { return composer->compactButton()->isVisible(); }, std::chrono::seconds(20)));
    composer->compactButton()->click();
    ASSERT_TRUE(waitUntil([composer] { return composer->compactNote()->isVisible(); }, std::chrono::seconds(30)))
        << screen->state()->error().value_or(QStringLiteral("no error")).toStdString() << " / "
        << screen->state()->compacting()->error().value_or(QStringLiteral("no runner error")).toStdString();
    // The thread held three messages then: the stand-in folds all but the last two.
    EXPECT_EQ(composer->compactNote()->text(), QStringLiteral("1 folded, 2 kept word for word"));
    EXPECT_FALSE(screen->state()->error());
    window->close();
}

} // namespace
