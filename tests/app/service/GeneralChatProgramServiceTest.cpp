// The general chat in the program as main() puts it together, against the stand-in: Ctrl+4 shows the chat
// destination, its list pages through 90 chats, a chat opens with its thread, and a turn sent to it streams in over
// the stand-in's chat socket until the thread is read again with the final answer. Time is a manual test clock, so
// the stream's silence watch and pauses never run by themselves.
#include "Tessary/browser/ClientToolRow.h"
#include "Tessary/app/AppController.h"
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootView.h"
#include "Tessary/chat/screen/ChatClientTools.h"
#include "Tessary/chat/screen/ChatSendController.h"
#include "Tessary/chat/screen/GeneralChatController.h"
#include "Tessary/chat/ui/GeneralChatComposer.h"
#include "Tessary/chat/ui/ChatCards.h"
#include "Tessary/chat/ui/ChatSidebar.h"
#include "Tessary/chat/ui/ChatThreadView.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/chat/ui/GeneralChatView.h"
#include "Tessary/library/ui/AssetDetailView.h"
#include "Tessary/library/ui/AssetViewer.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/storychat/ChatServices.h"
#include "Tessary/storychat/ServiceTools.h"
#include "Tessary/app/SettingsWindow.h"
#include "Tessary/tools/connections/ChatToolChoiceView.h"
#include "Tessary/tools/connections/ConnectionsView.h"
#include "Tessary/ui/ShellRequests.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/support/RefusedPictureFiles.h"
#include "tests/support/ScriptedFileChooser.h"
#include "tests/support/UiScreenshot.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QAction>
#include <QJsonArray>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::GeneralChat;
using namespace tessary::test;
using namespace std::chrono_literals;

namespace {

ProgramOnStandIn::Setup manualTime()
{
    ProgramOnStandIn::Setup setup;
    setup.environment = [](AppEnvironment &environment) {
        auto clock = std::make_shared<TestClock>();
        environment.clock = clock;
        environment.bootClock = clock;
        environment.sleeper = std::make_shared<TestSleeper>(*clock, TestSleeper::Mode::Manual);
    };
    return setup;
}

// The menu command that a shortcut triggers.
QAction *shortcutAction(const Program &program, const QKeySequence &keys)
{
    for (QAction *action : program.controller().commands().actions()) {
        if (action->shortcuts().contains(keys))
            return action;
    }
    return nullptr;
}

// Shows the program's window and goes to the chat destination with Ctrl+4; returns once its list and first chat came.
void showChatDestination(const ProgramOnStandIn &standIn, GeneralChatController *&chat)
{
    MainWindow &window = standIn.program->window();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    shortcutAction(*standIn.program, QKeySequence(QStringLiteral("Ctrl+4")))->trigger();
    ASSERT_TRUE(waitUntil([&] { return window.root().detailID() == QStringLiteral("chat"); }, 10s));
    chat = GeneralChatController::of(*standIn.program->model());
    ASSERT_TRUE(waitUntil([&] { return chat->loadedChats() && chat->selected() && !chat->loadingThread(); }, 30s));
}

// Opens a listed chat and returns once its thread of `messages` messages is read.
void openListedChat(GeneralChatController &chat, const QString &id, std::size_t messages)
{
    const auto listed = std::find_if(chat.chats().begin(), chat.chats().end(),
        [&](const Summary &each) { return each.id == id; });
    ASSERT_NE(listed, chat.chats().end());
    chat.requestOpen(*listed);
    ASSERT_TRUE(waitUntil([&] { return !chat.loadingThread() && chat.messages().size() == messages; }, 30s));
}

// The chat_send calls that delivered a message (confirm true), as the stand-in received them.
std::vector<QJsonObject> confirmedSends(const ProgramOnStandIn &standIn)
{
    std::vector<QJsonObject> found;
    for (const QJsonObject &each : standIn.service.toolArguments(QLatin1String("chat_send"))) {
        if (each["confirm"].toBool())
            found.push_back(each);
    }
    return found;
}

// Waits until a message sent from the composer is delivered, answering its price question when it is asked.
bool deliveredAnsweringThePrice(const ProgramOnStandIn &standIn)
{
    MainWindow &window = standIn.program->window();
    return waitUntil([&] {
        if (auto *send = window.findChild<QAbstractButton *>(QStringLiteral("chat.sendQuestion.send")); send && send->isVisible())
            send->click();
        return !confirmedSends(standIn).empty();
    }, 30s);
}

} // namespace

TEST(GeneralChatProgramService, TheChatDestinationPagesOpensAndFollowsATurnToItsAnswer)
{
    ProgramOnStandIn standIn(manualTime());
    // 3 seeded chats and 87 older ones.
    standIn.steer("/__generalchat", QJsonObject{{"extraChats", 87}});
    MainWindow &window = standIn.program->window();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QAction *goChat = shortcutAction(*standIn.program, QKeySequence(QStringLiteral("Ctrl+4")));
    ASSERT_NE(goChat, nullptr);
    QAction *goHome = shortcutAction(*standIn.program, QKeySequence(QStringLiteral("Ctrl+1")));
    ASSERT_NE(goHome, nullptr);
    goChat->trigger();
    RootView &root = window.root();
    ASSERT_TRUE(waitUntil([&] { return root.detailID() == QStringLiteral("chat"); }, 10s));
    auto *home = qobject_cast<ChatHome *>(root.detail());
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->showing(), ChatHome::Showing::general);

    GeneralChatController *chat = GeneralChatController::of(*standIn.program->model());
    ASSERT_NE(chat, nullptr);
    ASSERT_TRUE(waitUntil([&] { return chat->loadedChats() && chat->selected() && !chat->loadingThread(); }, 30s));
    // The pinned chat leads and opens with its newest messages.
    EXPECT_EQ(chat->selected()->id, QStringLiteral("chat-1"));
    EXPECT_EQ(chat->messages().size(), 6u);
    EXPECT_EQ(chat->chats().size(), 40u);
    EXPECT_EQ(chat->modelID(), QStringLiteral("deep"));

    for (const std::size_t expected : {80u, 90u}) {
        chat->requestMoreChats();
        ASSERT_TRUE(waitUntil([&] { return chat->chats().size() == expected; }, 30s)) << chat->chats().size();
    }
    EXPECT_FALSE(chat->nextOffset());
    EXPECT_EQ(chat->chats().back().id, QStringLiteral("chat-older-87"));

    const auto second = std::find_if(chat->chats().begin(), chat->chats().end(),
        [](const Summary &each) { return each.id == QStringLiteral("chat-2"); });
    ASSERT_NE(second, chat->chats().end());
    chat->requestOpen(*second);
    ASSERT_TRUE(waitUntil([&] { return !chat->loadingThread() && chat->messages().size() == 3; }, 30s));
    ASSERT_TRUE(waitUntil([&] { return chat->stream().state() == ChatStreamClient::State::Live; }, 30s));
    EXPECT_EQ(chat->stream().chatID(), QStringLiteral("chat-2"));

    // A message sent to the chat: its turn streams in, and the end of the stream reads the thread with the answer.
    ChatServices *services = ChatServices::of(*standIn.program->model());
    (void)run(services->callChatTool(QStringLiteral("chat_send"),
        JSONValue::Object{{QStringLiteral("chat_id"), JSONValue(QStringLiteral("chat-2"))},
            {QStringLiteral("content"), JSONValue(QStringLiteral("Hi"))}, {QStringLiteral("confirm"), JSONValue(true)}},
        ChatToolTimeouts::confirmed));
    const QString answer = QStringLiteral("About \"Hi\": here is a thought.");
    ASSERT_TRUE(waitUntil([&] { return !chat->messages().empty() && chat->messages().back().content == answer; }, 30s));
    ASSERT_TRUE(waitUntil([&] { return chat->stream().draft().held.isEmpty(); }, 10s));
    ASSERT_TRUE(chat->turn());
    EXPECT_EQ(chat->turn()->status, QStringLiteral("complete"));
    // The open chat is kept for the next time the destination appears.
    ASSERT_TRUE(chat->openCache());
    EXPECT_EQ(chat->openCache()->chat.id, QStringLiteral("chat-2"));

    // The menu's Find and New chat act on this screen and are consumed.
    ShellRequests *requests = ShellRequests::of(*standIn.program->model());
    auto *view = root.detail()->findChild<GeneralChatView *>();
    ASSERT_NE(view, nullptr);
    requests->post(AppCommand::find);
    EXPECT_FALSE(requests->menuCommand());
    EXPECT_TRUE(waitUntil([&] { return view->searchField()->hasFocus(); }, 10s));
    requests->post(AppCommand::newChat);
    EXPECT_FALSE(requests->menuCommand());
    EXPECT_TRUE(chat->isDraft());
    EXPECT_FALSE(chat->selected());
    EXPECT_EQ(view->paneIndex(), 0);

    // Leaving the destination stops the stream; its loop ends on the next turns of the event loop.
    goHome->trigger();
    ASSERT_TRUE(waitUntil([&] { return !chat->isShown(); }, 10s));
    EXPECT_EQ(chat->stream().state(), ChatStreamClient::State::Idle);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

// The sidebar in the program: the pinned chat leads its sections, "Show more" ends the list while the service has
// more, and a chat deleted from its row menu is offered in the window's Edit menu for its 6 s, then deleted on the
// stand-in once.
TEST(GeneralChatProgramService, TheSidebarDeletesAChatAfterItsUndoInTheEditMenu)
{
    ProgramOnStandIn standIn(manualTime());
    standIn.steer("/__generalchat", QJsonObject{{"extraChats", 50}});
    // Chats dated from the program's clock: today, a pinned one yesterday, three and eight days ago.
    const QDateTime now = standIn.program->model()->environment().clock->currentDateTime();
    standIn.steer("/__generalchat", QJsonObject{{"datedChats", QJsonObject{{"now", now.toString(Qt::ISODateWithMs)}}}});
    MainWindow &window = standIn.program->window();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    shortcutAction(*standIn.program, QKeySequence(QStringLiteral("Ctrl+4")))->trigger();
    RootView &root = window.root();
    ASSERT_TRUE(waitUntil([&] { return root.detailID() == QStringLiteral("chat"); }, 10s));
    GeneralChatController *chat = GeneralChatController::of(*standIn.program->model());
    ASSERT_TRUE(waitUntil([&] { return chat->loadedChats() && chat->selected() && !chat->loadingThread(); }, 30s));
    auto *view = root.detail()->findChild<GeneralChatView *>();
    ASSERT_NE(view, nullptr);
    ChatSidebar *sidebar = view->sidebar();
    ASSERT_TRUE(waitUntil([&] { return !sidebar->rows().isEmpty(); }, 10s));
    EXPECT_EQ(sidebar->sectionTitles(), (QStringList{"Pinned", "Today", "Previous 7 days", "Older"}));
    QStringList pinned;
    for (const ChatSidebarRow *row : sidebar->rows()) {
        if (row->chat().pinned)
            pinned << row->chat().id;
    }
    EXPECT_EQ(pinned, (QStringList{"chat-dated-yesterday", "chat-1"}));
    EXPECT_TRUE(sidebar->rows().front()->chat().pinned);
    const auto shownMore = [&] {
        for (const QWidget *more : sidebar->findChildren<QWidget *>(QStringLiteral("chat.sidebar.showMore"))) {
            if (!more->isHidden())
                return true;
        }
        return false;
    };
    EXPECT_TRUE(shownMore());
    // The open chat's menu over the thread.
    QMenu threadMenu;
    view->fillThreadMenu(threadMenu);
    QStringList threadItems;
    for (const QAction *action : threadMenu.actions())
        threadItems << (action->isSeparator() ? QStringLiteral("—") : action->text());
    EXPECT_EQ(threadItems, (QStringList{"Rename…", "Unpin", "Export…", "—", "Delete"}));

    QAction *undo = nullptr;
    for (QAction *action : window.menuBar()->findChildren<QAction *>(QStringLiteral("edit.undo")))
        undo = action;
    ASSERT_NE(undo, nullptr);
    EXPECT_FALSE(undo->isEnabled());
    const int deletesBefore = standIn.service.toolCalls(QLatin1String("chat_delete"));
    Summary second;
    for (const ChatSidebarRow *row : sidebar->rows()) {
        if (row->chat().id == QStringLiteral("chat-2"))
            second = row->chat();
    }
    ASSERT_EQ(second.id, QStringLiteral("chat-2"));
    QMenu menu;
    sidebar->fillMenu(menu, second);
    for (QAction *action : menu.actions()) {
        if (action->objectName() == QLatin1String("chat.menu.delete"))
            action->trigger();
    }
    ASSERT_TRUE(waitUntil([&] { return chat->pendingDelete().has_value(); }, 10s));
    EXPECT_EQ(standIn.program->model()->pendingChatDeleteID(), QStringLiteral("chat-2"));
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_EQ(undo->text(), QStringLiteral("Undo Delete Chat"));

    auto sleeper = std::static_pointer_cast<TestSleeper>(standIn.program->model()->environment().sleeper);
    sleeper->advance(6s);
    ASSERT_TRUE(waitUntil([&] { return standIn.service.toolCalls(QLatin1String("chat_delete")) == deletesBefore + 1; }, 30s));
    EXPECT_FALSE(undo->isEnabled()) << "nothing to undo once the deletion was sent";
    EXPECT_FALSE(chat->pendingDelete());
    ASSERT_TRUE(waitUntil([&] {
        return std::none_of(chat->chats().begin(), chat->chats().end(),
            [](const Summary &each) { return each.id == QStringLiteral("chat-2"); });
    }, 30s));
    EXPECT_EQ(standIn.service.toolCalls(QLatin1String("chat_delete")), deletesBefore + 1);

    // Leaving the destination stops the open chat's stream before the program goes.
    shortcutAction(*standIn.program, QKeySequence(QStringLiteral("Ctrl+1")))->trigger();
    ASSERT_TRUE(waitUntil([&] { return !chat->isShown(); }, 10s));
    ASSERT_TRUE(waitUntil([&] { return chat->stream().state() == ChatStreamClient::State::Idle; }, 10s));
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

// The thread of every kind in the program: the stand-in's media chat opens with its rows, its pictures load through
// the program's pipeline, the film hand-off is the catalogue's card, and a click on a generated picture opens the
// viewer over the chat screen on the chat's own pieces, which closes with Escape or when another chat is chosen.
TEST(GeneralChatProgramService, TheMediaChatShowsEveryKindAndAPictureOpensInTheChatsViewer)
{
    ProgramOnStandIn standIn(manualTime());
    standIn.steer("/__generalchat", QJsonObject{{"mediaChat", true}});
    GeneralChatController *chat = nullptr;
    ASSERT_NO_FATAL_FAILURE(showChatDestination(standIn, chat));
    MainWindow &window = standIn.program->window();
    RootView &root = window.root();
    ASSERT_NO_FATAL_FAILURE(openListedChat(*chat, QStringLiteral("chat-media"), 8));

    auto *view = root.detail()->findChild<GeneralChatView *>();
    ASSERT_NE(view, nullptr);
    ChatThreadView *thread = view->threadView();
    ASSERT_TRUE(waitUntil([&] { return thread->rowIDs().size() == 8; }, 10s));
    const auto part = [&](const char *row, const char *name) -> QWidget * {
        QWidget *widget = thread->row(QString::fromLatin1(row));
        return widget ? widget->findChild<QWidget *>(QString::fromLatin1(name)) : nullptr;
    };
    EXPECT_TRUE(part("cm-m1", "chat.thread.picture"));
    EXPECT_TRUE(part("cm-m2", "chat.thread.markdown"));
    EXPECT_TRUE(part("cm-m2", "chat.thread.video"));
    EXPECT_TRUE(part("cm-m2", "chat.thread.sound"));
    EXPECT_TRUE(part("cm-m4", "chat.thread.proposal"));
    EXPECT_TRUE(part("cm-m5", "chat.thread.frame"));
    EXPECT_TRUE(part("cm-m7", "chat.thread.script"));
    QWidget *handoff = part("cm-m8", "chat.thread.filmHandoff");
    ASSERT_TRUE(handoff);
    EXPECT_STRNE(handoff->metaObject()->className(), "tessary::PlaceUnavailableView");
    // The answer that cost something says so.
    auto *price = qobject_cast<QLabel *>(part("cm-m8", "chat.answer.price"));
    ASSERT_TRUE(price);
    EXPECT_EQ(price->text(), QStringLiteral("2 cr"));

    auto *card = qobject_cast<ChatPictureCard *>(part("cm-m2", "chat.thread.picture"));
    ASSERT_TRUE(card);
    EXPECT_TRUE(waitUntil([&] { return card->hasPicture(); }, 30s));
    card->click();
    // It opens in the viewer over the chat screen, on the chat's own pieces, not in the window's piece sheet.
    AssetViewer *viewer = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        viewer = qobject_cast<AssetViewer *>(view->viewer());
        return viewer && viewer->isVisible();
    }, 10s));
    EXPECT_FALSE(root.notifiedAsset().has_value());
    EXPECT_EQ(viewer->geometry(), view->rect());
    ASSERT_TRUE(viewer->current());
    EXPECT_EQ(viewer->current()->sourceURL, card->url());
    EXPECT_EQ(viewer->current()->remoteID, QStringLiteral("gen-seed-1"));
    EXPECT_EQ(viewer->current()->kind, MediaKind::image);
    const std::vector<GeneratedAsset> pieces = threadAssets(chat->messages(), QDateTime::currentDateTimeUtc());
    ASSERT_GE(pieces.size(), 2u);
    ASSERT_EQ(viewer->state().assets().size(), pieces.size());
    const std::optional<int> shown = viewer->state().currentIndex();
    ASSERT_TRUE(shown);
    EXPECT_EQ(viewer->counterLabel()->text(), QStringLiteral("%1 / %2").arg(*shown + 1).arg(pieces.size()));
    auto *back = viewer->findChild<QAbstractButton *>(QStringLiteral("asset.viewer.back"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->text(), QStringLiteral("Chat"));
    if (auto *preview = viewer->findChild<AssetDetailPreview *>(QStringLiteral("asset.viewer.preview")))
        EXPECT_TRUE(waitUntil([&] { return preview->showsFullPicture(); }, 30s));
    saveUiScreenshot(*view, QStringLiteral("GeneralChat-viewer"));
    // Stepping pages through the thread's pieces in its order.
    const int step = *shown + 1 < int(pieces.size()) ? 1 : -1;
    viewer->step(step);
    EXPECT_EQ(viewer->current()->id, pieces[std::size_t(*shown + step)].id);

    // Escape closes it; the thread is back and nothing was sent.
    viewer->setFocus();
    QTest::keyClick(viewer, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !view->viewer(); }, 10s));
    EXPECT_FALSE(root.notifiedAsset().has_value());

    // Opened again, it closes when another chat is chosen.
    card->click();
    ASSERT_TRUE(waitUntil([&] { return view->viewer() && view->viewer()->isVisible(); }, 10s));
    const auto other = std::find_if(chat->chats().begin(), chat->chats().end(),
        [](const Summary &each) { return each.id != QStringLiteral("chat-media"); });
    ASSERT_NE(other, chat->chats().end());
    chat->requestOpen(*other);
    ASSERT_TRUE(waitUntil([&] { return !view->viewer(); }, 30s));
    EXPECT_EQ(standIn.service.toolCalls(QLatin1String("chat_send")), 0);
}

// A message in a new chat through the program: the chat is made, a price of 250 asks "Send this message?" over the
// window, Send delivers it once with the price and the estimate's op_id, the answer streams in and the thread is read
// again with the turn complete. A second message whose delivery answer is lost is sent again under the same op_id:
// the stand-in admits it once.
TEST(GeneralChatProgramService, AMessageInANewChatIsConfirmedDeliveredOnceAndAnswered)
{
    ProgramOnStandIn standIn(manualTime());
    standIn.steer("/__generalchat", QJsonObject{{"chatEstimate", QJsonObject{{"cost_credits", 250}}}});
    MainWindow &window = standIn.program->window();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    shortcutAction(*standIn.program, QKeySequence(QStringLiteral("Ctrl+4")))->trigger();
    RootView &root = window.root();
    ASSERT_TRUE(waitUntil([&] { return root.detailID() == QStringLiteral("chat"); }, 10s));
    GeneralChatController *chat = GeneralChatController::of(*standIn.program->model());
    ASSERT_TRUE(waitUntil([&] { return chat->loadedChats() && chat->selected() && !chat->loadingThread(); }, 30s));
    ASSERT_NE(chat->sending(), nullptr);
    // The follow-up's pauses pass as the test waits.
    auto sleeper = std::static_pointer_cast<TestSleeper>(standIn.program->model()->environment().sleeper);
    const auto passing = [&](const std::function<bool()> &condition) {
        return [&, condition] {
            sleeper->advance(1s);
            return condition();
        };
    };

    // Written in the composer of a new chat and sent with Return.
    chat->startNewChat();
    auto *view = root.detail()->findChild<GeneralChatView *>();
    ASSERT_NE(view, nullptr);
    QPlainTextEdit *field = view->composer()->field();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("A film about the tide"));
    QTest::keyClick(field, Qt::Key_Return);
    QAbstractButton *send = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        send = window.findChild<QAbstractButton *>(QStringLiteral("chat.sendQuestion.send"));
        return send && send->isVisible();
    }, 30s));
    EXPECT_EQ(send->text(), QStringLiteral("Send · from 250 cr"));
    EXPECT_EQ(standIn.service.toolCalls(QLatin1String("chat_create")), 1);
    ASSERT_TRUE(chat->selected());
    const QString created = chat->selected()->id;
    EXPECT_EQ(standIn.service.toolArguments(QLatin1String("chat_send")).size(), 1u); // the estimate only
    send->click();

    const QString answer = QStringLiteral("About \"A film about the tide\": here is a thought.");
    ASSERT_TRUE(waitUntil([&] { return !chat->messages().empty() && chat->messages().back().content == answer; }, 30s));
    ASSERT_TRUE(waitUntil(passing([&] { return chat->drafts().pending().empty(); }), 30s));
    ASSERT_TRUE(chat->turn());
    EXPECT_EQ(chat->turn()->status, QStringLiteral("complete"));
    const std::vector<QJsonObject> sends = standIn.service.toolArguments(QLatin1String("chat_send"));
    ASSERT_EQ(sends.size(), 2u);
    EXPECT_EQ(sends[1]["chat_id"].toString(), created);
    EXPECT_EQ(sends[1]["confirm"].toBool(), true);
    EXPECT_EQ(sends[1]["expected_cost"].toDouble(), 250);
    EXPECT_TRUE(sends[1]["op_id"].toString().startsWith(QStringLiteral("send-op")));
    EXPECT_EQ(chat->lastCost(), 250);

    // A message whose delivery answer is lost: Retry sends it again under the same op_id, admitted once.
    standIn.steer("/__generalchat", QJsonObject{{"chatEstimate", QJsonObject{{"cost_credits", 300}, {"op_id", "kept"}}}});
    chat->setDraftText(QStringLiteral("And the moon?"));
    (void)run(chat->send(*chat));
    ASSERT_TRUE(waitUntil([&] {
        send = window.findChild<QAbstractButton *>(QStringLiteral("chat.sendQuestion.send"));
        return send && send->isVisible();
    }, 30s));
    standIn.steer("/__generalchat", QJsonObject{{"dropWrites", 1}});
    send->click();
    ASSERT_TRUE(waitUntil([&] {
        return !chat->drafts().pending().empty() && chat->drafts().pending().front().failure.has_value();
    }, 60s));
    chat->sending()->retryPending(chat->drafts().pending().front().id);
    ASSERT_TRUE(waitUntil(passing([&] { return chat->drafts().pending().empty(); }), 60s));
    const QJsonObject state = standIn.shown("/__generalchat");
    int admitted = 0;
    for (const QJsonValue &each : state["sends"].toArray()) {
        if (each.toObject()["content"].toString() == QStringLiteral("And the moon?"))
            ++admitted;
    }
    EXPECT_EQ(admitted, 1);
    std::vector<QString> opIDs;
    for (const QJsonObject &each : standIn.service.toolArguments(QLatin1String("chat_send"))) {
        if (each["content"].toString() == QStringLiteral("And the moon?") && each["confirm"].toBool())
            opIDs.push_back(each["op_id"].toString());
    }
    EXPECT_EQ(opIDs, (std::vector<QString>{QStringLiteral("kept"), QStringLiteral("kept")}));
}

// The chat model asks for a file outside every folder it was given: the program's own file tools refuse it without a
// question, the refusal goes back once with chat_tool_result, and the turn answers.
TEST(GeneralChatProgramService, AToolCallForAFileOutsideTheFoldersIsRefusedOnceWithoutAQuestion)
{
    ProgramOnStandIn standIn(manualTime());
    standIn.steer("/__generalchat", QJsonObject{{"clientToolWait",
        QJsonObject{{"chat_id", "chat-1"}, {"name", "local_files_read"}, {"arguments", QJsonObject{{"path", "../etc/passwd"}}}}}});
    MainWindow &window = standIn.program->window();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    shortcutAction(*standIn.program, QKeySequence(QStringLiteral("Ctrl+4")))->trigger();
    RootView &root = window.root();
    ASSERT_TRUE(waitUntil([&] { return root.detailID() == QStringLiteral("chat"); }, 10s));
    GeneralChatController *chat = GeneralChatController::of(*standIn.program->model());
    ASSERT_TRUE(waitUntil([&] { return chat->loadedChats() && chat->selected() && !chat->loadingThread(); }, 30s));
    ASSERT_NE(chat->clientTools(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return standIn.service.toolCalls(QLatin1String("chat_tool_result")) == 1; }, 30s));
    const std::vector<QJsonObject> results = standIn.service.toolArguments(QLatin1String("chat_tool_result"));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]["chat_id"].toString(), QStringLiteral("chat-1"));
    EXPECT_EQ(results[0]["is_error"].toBool(), true);
    EXPECT_FALSE(results[0]["result"].toObject()["text"].toString().isEmpty());
    EXPECT_FALSE(results[0]["result"].toObject()["text"].toString().contains(QStringLiteral("root:")));
    EXPECT_EQ(chat->clientTools()->failedCalls().size(), 1u);
    // The thread shows the call in its row: the read's title with the refusal as its tooltip.
    ClientToolRow *row = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        row = window.findChild<ClientToolRow *>();
        return row && row->phase() == ClientToolPhase::failed;
    }, 30s));
    auto *title = row->findChild<QLabel *>(QStringLiteral("clientToolRow.text"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Read passwd"));
    EXPECT_FALSE(title->toolTip().isEmpty());
    // No question was asked of the person.
    const QWidget *ask = window.findChild<QWidget *>(QStringLiteral("fileConsent.always"));
    EXPECT_TRUE(!ask || !ask->isVisible());
    ASSERT_TRUE(waitUntil([&] {
        return !chat->messages().empty() && chat->messages().back().content == QStringLiteral("Thanks, I have what I needed.");
    }, 30s));
    // Later reads take nothing up again.
    chat->windowActivated();
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(standIn.service.toolCalls(QLatin1String("chat_tool_result")), 1);
}

TEST(GeneralChatProgramService, AProposalCardRunsOnceThroughALostAnswerAndAScriptOpensItsFilm)
{
    ProgramOnStandIn standIn(manualTime());
    // The seeded account: its film is the one the stand-in makes of a chat's script.
    standIn.service.seed();
    standIn.steer("/__generalchat", QJsonObject{{"proposalChat", true}});
    GeneralChatController *chat = nullptr;
    ASSERT_NO_FATAL_FAILURE(showChatDestination(standIn, chat));
    MainWindow &window = standIn.program->window();
    RootView &root = window.root();
    ASSERT_NO_FATAL_FAILURE(openListedChat(*chat, QStringLiteral("chat-proposal"), 4));
    auto *view = root.detail()->findChild<GeneralChatView *>();
    ASSERT_NE(view, nullptr);
    ChatThreadView *thread = view->threadView();
    const auto card = [&] {
        QWidget *row = thread->row(QStringLiteral("cp-m2"));
        return row ? row->findChild<ProposalCard *>() : nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return card() != nullptr; }, 10s));
    // The recommended engine at its recommended shape and first resolution: 8 credits.
    EXPECT_EQ(card()->createButton()->text(), QStringLiteral("Create · 8 cr"));

    // The confirmed call's answer is lost on the way; Create asks for the same call again, under the same op_id.
    standIn.service.setScenario(QJsonObject{{QStringLiteral("dropConfirmedReplies"), 1}});
    const auto create = [&] {
        card()->createButton()->click();
        // Without a balance that makes 8 credits small, the price question asks first.
        if (waitUntil([&] { return chat->askingProposal().has_value() || chat->runningProposal(QStringLiteral("cp-m2")); }, 10s)
            && chat->askingProposal()) {
            auto *confirm = window.findChild<QAbstractButton *>(QStringLiteral("chat.proposalQuestion.create"));
            ASSERT_TRUE(waitUntil([&] {
                confirm = window.findChild<QAbstractButton *>(QStringLiteral("chat.proposalQuestion.create"));
                return confirm && confirm->isVisible();
            }, 10s));
            EXPECT_EQ(window.findChild<QLabel *>(QStringLiteral("chat.proposalQuestion.title"))->text(),
                QStringLiteral("Create for 8 cr?"));
            confirm->click();
        }
    };
    create();
    ASSERT_TRUE(waitUntil([&] { return chat->hasUnansweredRun(QStringLiteral("cp-m2")); }, 30s));
    ASSERT_TRUE(waitUntil([&] { return card() && card()->failureLabel()->isVisible(); }, 10s));
    EXPECT_EQ(standIn.shown("/__generalchat").value("runs").toArray().size(), 1);
    create();
    ASSERT_TRUE(waitUntil([&] {
        const auto found = std::find_if(chat->messages().begin(), chat->messages().end(),
            [](const Message &each) { return each.id == QStringLiteral("cp-m2"); });
        return found != chat->messages().end() && found->proposal && found->proposal->isSettled()
            && chat->messages().size() == 5;
    }, 30s));
    const QJsonArray runs = standIn.shown("/__generalchat").value("runs").toArray();
    ASSERT_EQ(runs.size(), 1) << "the lost answer's call was asked for again, not run twice";
    EXPECT_EQ(runs[0].toObject().value("expected_cost").toDouble(), 8.0);
    int confirmedCalls = 0;
    QStringList opIDs;
    for (const QJsonObject &entry : standIn.service.toolArguments(QLatin1String("chat_run_proposal"))) {
        if (entry.value("confirm").toBool()) {
            ++confirmedCalls;
            opIDs << entry.value("op_id").toString();
        }
    }
    EXPECT_EQ(confirmedCalls, 2);
    ASSERT_EQ(opIDs.size(), 2);
    EXPECT_EQ(opIDs[0], opIDs[1]);
    // The settled card is one line; the finished picture follows in its frame.
    ASSERT_TRUE(waitUntil([&] { return card() && card()->summaryLabel(); }, 10s));
    EXPECT_TRUE(card()->summaryLabel()->text().startsWith(QStringLiteral("Image · North Star Pro · 16:9 · 1k")));

    // The script makes its film (the seeded one) and the film opens.
    const auto scriptCard = [&] {
        QWidget *row = thread->row(QStringLiteral("cp-m4"));
        return row ? row->findChild<ScriptCard *>() : nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return scriptCard() != nullptr; }, 10s));
    EXPECT_EQ(scriptCard()->filmButton()->text(), QStringLiteral("Make a film"));
    scriptCard()->filmButton()->click();
    ShellRequests *requests = ShellRequests::of(*standIn.program->model());
    ASSERT_TRUE(waitUntil([&] { return requests->currentFilmID().has_value(); }, 30s));
    EXPECT_EQ(root.detailID(), QStringLiteral("film"));
    EXPECT_EQ(standIn.shown("/__generalchat").value("links").toArray().size(), 1);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

// Pictures for a message: files that are no picture, or too large to use, are refused by name before any traffic;
// a picture picked and removed again never leaves; the picked picture goes up to the stand-in only with Send, once,
// and the message carries the uploaded address.
TEST(GeneralChatProgramService, APickedPictureIsUploadedOnSendAndFalseOnesNeverLeave)
{
    auto chooser = std::make_shared<test::ScriptedFileChooser>();
    ProgramOnStandIn::Setup setup = manualTime();
    setup.environment = [chooser, time = setup.environment](AppEnvironment &environment) {
        time(environment);
        environment.fileChooser = chooser;
    };
    ProgramOnStandIn standIn(std::move(setup));
    QTemporaryDir folder;
    const auto write = [&](const char *name, const QByteArray &bytes) {
        QFile file(QDir(folder.path()).filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    // A whole PNG of one pixel (its chunks run to their end, as the gate asks).
    const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c4890000000d4944415478da6364f8cf500f00"
                                               "038601805a347d6b0000000049454e44ae426082");
    const QString picture = write("pier.png", png);
    const QString other = write("gull.png", png);
    const QString paper = write("paper.png", QByteArrayLiteral("%PDF-1.4\n1 0 obj\n<<>>\nendobj\n"));
    GeneralChatController *chat = nullptr;
    ASSERT_NO_FATAL_FAILURE(showChatDestination(standIn, chat));
    MainWindow &window = standIn.program->window();
    auto *view = window.root().detail()->findChild<GeneralChatView *>();
    ASSERT_NE(view, nullptr);
    GeneralChatComposer *composer = view->composer();

    // Dropped: a PDF named like a picture, a text, headers too large to decode; each refused with its sentence,
    // beside the composer (not in the window's error banner).
    const auto judged = [&] { return waitUntil([&] { return !chat->judgingPictures(); }, 30s); };
    view->dropFiles({QUrl::fromLocalFile(paper)});
    ASSERT_TRUE(judged());
    EXPECT_EQ(chat->attachProblem(), QStringLiteral("paper.png is not a picture."));
    EXPECT_FALSE(chat->error());
    EXPECT_TRUE(composer->attachProblemLine()->isVisibleTo(composer));
    EXPECT_EQ(composer->attachProblemLine()->text(), QStringLiteral("paper.png is not a picture."));
    for (const test::RefusedPictureFile &file : test::writeRefusedPictureFiles(folder.path())) {
        SCOPED_TRACE(file.name.toStdString());
        view->dropFiles({QUrl::fromLocalFile(file.path)});
        ASSERT_TRUE(judged());
        EXPECT_EQ(chat->attachProblem(), file.sentence + u'.');
    }
    EXPECT_TRUE(chat->draftAttachments().empty());
    // Picked: a chip each, nothing uploaded; the refusal no longer holds and goes; one removed again. The panel
    // offers the picture reader's kinds, HEIC among them (a .heic typed in is kept by the panel).
    chooser->fileListAnswers.push_back(QStringList{picture, other});
    ASSERT_TRUE(composer->attachButton()->isEnabled());
    composer->attachButton()->click();
    ASSERT_TRUE(waitUntil([&] { return chat->draftAttachments().size() == 2; }, 30s));
    ASSERT_FALSE(chooser->requests.empty());
    EXPECT_TRUE(chooser->requests.back().fileTypes.contains(QStringLiteral("heic")));
    EXPECT_TRUE(fileChooserAccepts(chooser->requests.back().fileTypes, QStringLiteral("/home/me/IMG_0042.HEIC")));
    EXPECT_FALSE(chat->attachProblem());
    EXPECT_FALSE(composer->attachProblemLine()->isVisibleTo(composer));
    chat->removeAttachment(1);
    ASSERT_EQ(chat->draftAttachments().size(), 1u);
    EXPECT_EQ(standIn.service.toolCalls(QLatin1String("upload_media")), 0);

    QPlainTextEdit *field = composer->field();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("Like this pier"));
    QTest::keyClick(field, Qt::Key_Return);
    const auto confirmed = [&] { return confirmedSends(standIn); };
    ASSERT_TRUE(deliveredAnsweringThePrice(standIn));
    EXPECT_EQ(standIn.service.toolCalls(QLatin1String("upload_media")), 1) << "the picture that was sent, once";
    ASSERT_EQ(confirmed().size(), 1u) << "one message paid for";
    EXPECT_EQ(confirmed().front()["content"].toString(), QStringLiteral("Like this pier"));
    const QJsonArray sent = confirmed().front()["image_urls"].toArray();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent.first().toString().startsWith(QStringLiteral("https://")));
    EXPECT_TRUE(chat->draftAttachments().empty()) << "sent with the message";
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

// A megabyte pasted into the general chat, as a person pastes it: the field takes twice the limit of it (the rest
// would take the window for its layout), the composer says the paste was cut and that it is too long, Send is off, and Return
// prices and sends nothing. Cut to a message within the limit, one Return is one message:
// one chat_send priced, one delivered (confirmed) and one admitted by the service.
TEST(GeneralChatProgramService, APastedMegabyteIsHeldBackAndOneSendIsOneMessage)
{
    ProgramOnStandIn standIn(manualTime());
    GeneralChatController *chat = nullptr;
    ASSERT_NO_FATAL_FAILURE(showChatDestination(standIn, chat));
    MainWindow &window = standIn.program->window();
    auto *view = window.root().detail()->findChild<GeneralChatView *>();
    ASSERT_NE(view, nullptr);
    GeneralChatComposer *composer = view->composer();
    QPlainTextEdit *field = composer->field();
    field->setFocus();
    QString megabyte(1'048'576, u'x');
    for (qsizetype at = 4; at < megabyte.size(); at += 10)
        megabyte[at] = u' ';
    QApplication::clipboard()->setText(megabyte);
    QTest::keySequence(field, QKeySequence::Paste);
    ASSERT_EQ(chat->draftText(), megabyte.left(20'000));
    EXPECT_EQ(composer->countLine()->text(),
        QStringLiteral("Only the first 20,000 of 1,048,576 characters were pasted. The message is too long: 20,000 of 10,000 "
                       "characters."));
    EXPECT_TRUE(composer->countLine()->isVisible());
    EXPECT_FALSE(composer->sendButton()->isEnabled());
    QTest::keyClick(field, Qt::Key_Return);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(standIn.service.toolCalls(QLatin1String("chat_send")), 0);
    EXPECT_EQ(chat->draftText().size(), 20'000) << "what was taken stays";

    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("Only the harbour at dusk"));
    EXPECT_FALSE(composer->countLine()->isVisible());
    QTest::keyClick(field, Qt::Key_Return);
    const auto confirmed = [&] { return confirmedSends(standIn); };
    ASSERT_TRUE(deliveredAnsweringThePrice(standIn));
    const auto admitted = [&] {
        int count = 0;
        for (const QJsonValue &each : standIn.shown("/__generalchat")["sends"].toArray()) {
            if (each.toObject()["content"].toString() == QStringLiteral("Only the harbour at dusk"))
                ++count;
        }
        return count;
    };
    ASSERT_TRUE(waitUntil([&] { return chat->drafts().pending().empty() || admitted() > 0; }, 30s));
    const std::vector<QJsonObject> sends = standIn.service.toolArguments(QLatin1String("chat_send"));
    ASSERT_EQ(sends.size(), 2u) << "the price asked, then the message delivered";
    EXPECT_FALSE(sends[0]["confirm"].toBool());
    ASSERT_EQ(confirmed().size(), 1u);
    EXPECT_EQ(confirmed().front()["content"].toString(), QStringLiteral("Only the harbour at dusk"));
    EXPECT_EQ(admitted(), 1);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

// Four services connected, more tools than a message may offer: the composer's note and Settings › Connections name
// the services' tools the chat does not get, and why; the person leaves one out in Connections' sheet, and the next
// message offers the next tool in its place, never more than 40; a call of a tool the message did not offer is
// answered with the program's sentence naming it, and its row names the service and the tool.
TEST(GeneralChatProgramService, ToolsThatDoNotFitTheChatAreNamedAndThePersonChoosesThem)
{
    ProgramOnStandIn standIn(manualTime());
    AppModel &model = *standIn.program->model();
    standIn.connectService(QStringLiteral("Notes"), "/notes-mcp");
    standIn.connectService(QStringLiteral("Postcards"), "/postcards-mcp");
    const MCPProvider workbench = standIn.connectService(QStringLiteral("Workbench"), "/mcp");
    GeneralChatController *chat = nullptr;
    showChatDestination(standIn, chat);
    ASSERT_NE(chat, nullptr);
    ServiceTools *tools = ServiceTools::of(model);
    ASSERT_NE(tools, nullptr);
    std::size_t serviceToolCount = 0;
    for (const ServiceToolCandidate &candidate : tools->serviceToolCandidates())
        serviceToolCount += candidate.tools.size();
    ASSERT_GT(serviceToolCount, 40u);
    const std::size_t ownTools = localClientTools(model, chat).size();
    ASSERT_GT(ownTools, 0u);
    const ServiceToolDefinitions next = tools->nextServiceToolOffer();
    EXPECT_EQ(next.definitions.size(), 40 - ownTools);
    const std::size_t leftOutCount = next.leftOut.size();
    EXPECT_EQ(leftOutCount, serviceToolCount - next.definitions.size());
    const ServiceToolLeftOut firstLeftOut = next.leftOut.front();
    ASSERT_EQ(firstLeftOut.reason, ServiceToolLeftOut::Reason::noRoom);

    // Beside the composer: how many are not offered, named in its tooltip.
    MainWindow &window = standIn.program->window();
    auto *view = window.root().detail()->findChild<GeneralChatView *>();
    ASSERT_NE(view, nullptr);
    auto *note = qobject_cast<QAbstractButton *>(view->composer()->serviceToolsNote());
    ASSERT_NE(note, nullptr);
    ASSERT_TRUE(waitUntil([&] { return note->isVisible(); }, 10s));
    EXPECT_EQ(note->text(), QStringLiteral("%1 service tools not offered").arg(leftOutCount));
    EXPECT_TRUE(note->toolTip().contains(QStringLiteral("No room among the 40 tools a message may offer")));
    EXPECT_TRUE(note->toolTip().contains(firstLeftOut.route.service + QStringLiteral(" · ") + firstLeftOut.route.tool));

    // Pressed, it opens Settings › Connections, which says the same.
    note->click();
    SettingsWindow *settings = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (settings = standIn.program->controller().settingsWindow()) != nullptr; }, 10s));
    EXPECT_EQ(settings->currentTag(), QStringLiteral("connections"));
    auto *connections = settings->findChild<ConnectionsView *>();
    ASSERT_NE(connections, nullptr);
    ASSERT_TRUE(waitUntil([&] { return connections->leftOutLine()->isVisible(); }, 10s));
    EXPECT_TRUE(connections->leftOutLine()->text().startsWith(
        QStringLiteral("The chat does not get %1 tools of your services:").arg(leftOutCount)));

    // A message offers 40 tools, the services' first ones.
    const auto passing = [&](const std::function<bool()> &condition) {
        auto sleeper = std::static_pointer_cast<TestSleeper>(model.environment().sleeper);
        return [sleeper, condition] {
            sleeper->advance(1s);
            return condition();
        };
    };
    // Sent from the composer's road; a price question, when the service asks one, is answered with Send.
    const auto sendMessage = [&](const QString &content) -> QJsonArray {
        const auto confirmed = [&]() -> std::optional<QJsonArray> {
            for (const QJsonObject &each : standIn.service.toolArguments(QLatin1String("chat_send"))) {
                if (each["content"].toString() == content && each["confirm"].toBool())
                    return each["client_tools"].toArray();
            }
            return std::nullopt;
        };
        chat->setDraftText(content);
        (void)run(chat->send(*chat));
        (void)waitUntil(passing([&] {
            auto *send = window.findChild<QAbstractButton *>(QStringLiteral("chat.sendQuestion.send"));
            if (send && send->isVisible())
                send->click();
            return confirmed().has_value() && chat->drafts().pending().empty();
        }), 30s);
        return confirmed().value_or(QJsonArray());
    };
    const auto names = [](const QJsonArray &definitions) {
        QSet<QString> found;
        for (const QJsonValue &each : definitions)
            found.insert(each.toObject()["name"].toString());
        return found;
    };
    const QJsonArray first = sendMessage(QStringLiteral("What can you reach?"));
    ASSERT_EQ(first.size(), 40);
    EXPECT_FALSE(names(first).contains(firstLeftOut.localName));

    // The person leaves out the first service tool offered: the next message offers the first one left out instead.
    QString givenName;
    for (const QJsonValue &each : first) {
        givenName = each.toObject()["name"].toString();
        if (tools->serviceToolRoutes().contains(givenName))
            break;
    }
    ASSERT_TRUE(tools->serviceToolRoutes().contains(givenName));
    const ServiceToolRoute given = tools->serviceToolRoutes().at(givenName);
    connections->chooseToolsLink()->click();
    ChatToolChoiceView *choice = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (choice = settings->findChild<ChatToolChoiceView *>()) != nullptr; }, 10s));
    QCheckBox *box = choice->toolBox(given.providerID, given.tool);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isChecked());
    box->click();
    EXPECT_TRUE(connections->leftOutLine()->text().contains(
        QStringLiteral("Left out by you: ") + given.service + QStringLiteral(" · ") + given.tool));
    const QJsonArray second = sendMessage(QStringLiteral("And now?"));
    ASSERT_EQ(second.size(), 40);
    EXPECT_FALSE(names(second).contains(givenName));
    EXPECT_TRUE(names(second).contains(firstLeftOut.localName));

    // The chat model calls a tool the message did not offer: the program's sentence goes back, naming it.
    const ServiceToolLeftOut notOffered = tools->serviceToolsLeftOut().back();
    ASSERT_EQ(notOffered.reason, ServiceToolLeftOut::Reason::noRoom);
    EXPECT_EQ(notOffered.route.providerID, workbench.id) << "the services listed first go first";
    const int resultsBefore = standIn.service.toolCalls(QLatin1String("chat_tool_result"));
    standIn.steer("/__generalchat", QJsonObject{{"clientToolWait",
        QJsonObject{{"chat_id", chat->selected()->id}, {"name", notOffered.localName}, {"arguments", QJsonObject{}}}}});
    chat->windowActivated();
    ASSERT_TRUE(waitUntil(passing([&] {
        return standIn.service.toolCalls(QLatin1String("chat_tool_result")) == resultsBefore + 1;
    }), 30s));
    const QJsonObject result = standIn.service.toolArguments(QLatin1String("chat_tool_result")).back();
    EXPECT_EQ(result["is_error"].toBool(), true);
    EXPECT_EQ(result["result"].toObject()["text"].toString(), serviceToolNotOfferedText(notOffered, 40));
    EXPECT_FALSE(result["result"].toObject()["text"].toString().contains(notOffered.localName));
    ClientToolRow *row = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (ClientToolRow *each : window.findChildren<ClientToolRow *>()) {
            if (each->inputs().call.name == notOffered.localName && each->phase() == ClientToolPhase::failed)
                row = each;
        }
        return row != nullptr;
    }, 30s));
    EXPECT_TRUE(row->findChild<QLabel *>(QStringLiteral("clientToolRow.text"))
                    ->text()
                    .startsWith(QStringLiteral("Could not use Workbench · ") + notOffered.route.tool
                        + QStringLiteral(": it is not offered to the chat now")));
}
