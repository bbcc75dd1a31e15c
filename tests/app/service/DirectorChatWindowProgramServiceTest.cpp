// The director chat window through the program put together as main() puts it together, on the seeded stand-in: the
// shell's chat window for a thread shows that thread's conversation, archiving moves the thread to the archived
// block, and asking for the same thread again brings its window forward instead of making a second.
#include "Tessary/app/AppController.h"
#include "Tessary/app/ChatWindowManager.h"
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/Program.h"
#include "Tessary/app/RootNavigator.h"
#include "Tessary/app/RootView.h"
#include "Tessary/chat/ui/GeneralChatView.h"
#include "Tessary/chat/ui/PendingChatBubble.h"
#include "Tessary/storychat/ideas/SettingCapsule.h"
#include "Tessary/storychat/ideas/StoryChatIdeaControls.h"
#include "Tessary/storychat/ideas/StoryChatIdeaState.h"
#include "Tessary/storychat/StoryChatSession.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceView.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/storyboard/actions/SceneFreeAction.h"
#include "Tessary/storychat/chatwindow/ChatComposer.h"
#include "Tessary/storychat/chatwindow/ChatConversationView.h"
#include "Tessary/storychat/chatwindow/ChatScreen.h"
#include "Tessary/storychat/chatwindow/ChatScreenState.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

namespace {

const QString kThread = QStringLiteral("th-seed-lighthouse");

void steerStandIn(StartedProgramOnStandIn &stand, const char *path, const QJsonObject &body)
{
    stand.qa.steer(path, body);
}

// A plain film thread of the stand-in (no storyboard, one message of the director's, the director's answers appended,
// 150 credits a message) open in its own chat window; `members` adds to the thread. Null, with a failure, when the
// window or its screen is not there. `settle` waits between the steering and the opening.
ChatScreen *openPlainThreadWindow(StartedProgramOnStandIn &stand, const QString &thread, const QJsonObject &members,
    QPointer<ChatWindow> &window, int settle = 0)
{
    steerStandIn(stand, "/__storychat-session", QJsonObject{{"appendAnswers", true}});
    // The empty storyboard_id is what makes the thread plain: its composer shows the ordinary
    // menus, while a film's thread shows the film settings in their place. The single opening
    // message doubles as the sign that the thread has loaded.
    QJsonObject shown{{"thread_id", thread}, {"storyboard_id", ""}, {"title", "Questions for Keeper"}, {"pageSize", 20},
        {"messages", QJsonArray{QJsonObject{{"id", "cp-1"}, {"role", "assistant"}, {"content", "Ask me anything."}}}}};
    // The additions go in after the defaults, and inserting an existing key replaces its value. A
    // caller can therefore override the title or the messages as well as add keys such as
    // context_tokens.
    for (auto member = members.begin(); member != members.end(); ++member)
        shown.insert(member.key(), member.value());
    // The estimate steered here is the figure the tests later read on the send button: 150 becomes
    // "≈ 150 cr".
    steerStandIn(stand, "/__workspace", QJsonObject{{"estimateValue", 150}, {"filmThreads", QJsonArray{shown}}});
    // The program already runs by now and may have read the thread list moments ago. A settle of
    // 3500 ms outlasts the few seconds in which the client reuses that answer; zero skips the
    // wait.
    if (settle > 0)
        QTest::qWait(settle);
    AppController &shell = stand.program->controller();
    shell.openChatWindow(thread);
    // The window goes back through the reference before the screen is looked up. It is held in a
    // QPointer, which turns null if the window is destroyed, so a caller's later use never sees a
    // stale address.
    window = shell.chatWindows().window(thread);
    ChatScreen *screen = window ? window->findChild<ChatScreen *>() : nullptr;
    // ADD_FAILURE records the failure without returning, which a function with a result needs,
    // since the ASSERT macros return nothing. The test goes on running, so callers check the
    // returned pointer with ASSERT_NE before using it.
    if (!screen)
        ADD_FAILURE() << "no chat window for " << thread.toStdString();
    return screen;
}

// The steps build on each other: the window must have loaded its thread before the second opening
// is compared, and the thread must still be listed when its row is looked up for archiving.
TEST(DirectorChatWindowProgramService, AThreadsWindowShowsItsMessagesArchivesItAndIsBroughtBackForTheSameThread)
{
    StartedProgramOnStandIn stand;
    // A fatal assertion inside start() returns from start() alone. The wrapper carries it to the
    // test, which would otherwise go on to use a program that never came up.
    ASSERT_NO_FATAL_FAILURE(stand.start());
    AppController &shell = stand.program->controller();
    shell.openChatWindow(kThread);
    QPointer<ChatWindow> window = shell.chatWindows().window(kThread);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->minimumSize(), QSize(720, 520));
    ChatScreen *screen = window->findChild<ChatScreen *>();
    ASSERT_NE(screen, nullptr);
    // The messages arrive after the window opens, so the count is polled. Reaching four also makes
    // the reads of the selected thread and of the last message below valid.
    ASSERT_TRUE(waitUntil([screen] { return screen->shownMessages().size() == 4; }, std::chrono::seconds(30)));
    EXPECT_EQ(screen->state()->selected()->id, kThread);
    EXPECT_TRUE(screen->shownMessages().back().startsWith(QStringLiteral("Done: scene four")));

    // The same thread again: its window, in front; no second one.
    shell.openChatWindow(kThread);
    // The same address shows that the first window was reused, and the count of one on the next
    // line rules out a second window kept beside it.
    EXPECT_EQ(shell.chatWindows().window(kThread), window.data());
    EXPECT_EQ(shell.chatWindows().windows().size(), 1);

    // Archive from the row's menu: the thread leaves the list for the archived block.
    ChatThreadRow *row = nullptr;
    // The rows are searched by thread id, so the test does not depend on how the list is sorted.
    // The pointer stays null if the thread has no row, which the assertion after the loop catches.
    for (ChatThreadRow *each : screen->rows()) {
        if (each->thread().id == kThread)
            row = each;
    }
    ASSERT_NE(row, nullptr);
    // Copied before archiving, because the row stands for a listed thread and is not to be relied
    // on once the thread leaves the list. The title is what the archived block is searched for.
    const QString title = row->thread().displayTitle();
    QMenu menu;
    screen->fillMenu(menu, row->thread());
    // The menu is filled without being shown, and its last action is triggered. The test thus
    // relies on Archive being the final entry; an action added after it would be triggered
    // instead.
    menu.actions().back()->trigger();
    // The wait reads the model's own thread list, not the widgets. Leaving that list is half of
    // the move; the archived titles checked below are the other half.
    StoryChatLists *lists = StoryChatLists::of(stand.model());
    ASSERT_TRUE(waitUntil([lists] {
        return std::none_of(lists->chatThreads().begin(), lists->chatThreads().end(),
            [](const ChatThread &thread) { return thread.id == kThread; });
    }, std::chrono::seconds(20)));
    // The archived block is opened first and its titles are then polled, as they need not be there
    // at the moment of the click.
    screen->archivedToggle()->click();
    ASSERT_TRUE(waitUntil([screen, title] { return screen->archivedTitles().contains(title); }, std::chrono::seconds(20)));
    EXPECT_FALSE(screen->state()->error());
    window->close();
}

// A thread of the seeded account with a long director message served in three pieces and a priced decision.
void addLongThreadWithADecision(QAService &qa)
{
    // The content of cl-2 is the first piece and "pieces" holds the remaining two, so reading it
    // whole takes two presses. The cl-stop message has no text of its own: its id ties it to the
    // decision card posted below.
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
    // The label and cost_credits form the confirmation's button text, and result_command is the
    // text that must reach the director. The card is filed under the id cl-stop, so changing that
    // id in one place alone would part the card from its message.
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
    // One button means that one message, cl-2, still has text to fetch. It also serves as the sign
    // that the conversation has loaded.
    ASSERT_TRUE(waitUntil([conversation] { return conversation->readRestButtons().size() == 1; }, std::chrono::seconds(30)));
    EXPECT_EQ(screen->state()->selected()->id, QStringLiteral("th-chat-long"));

    // "Read the rest" until the message is whole: one piece per press.
    for (int press = 0; press < 2; ++press) {
        // The button is looked up afresh on each poll and each press, since the conversation may
        // rebuild it when a piece arrives. It must also be enabled, or the click would do nothing.
        ASSERT_TRUE(waitUntil([conversation] {
            return !conversation->readRestButtons().isEmpty() && conversation->readRestButtons().front()->isEnabled();
        }, std::chrono::seconds(20)));
        conversation->readRestButtons().front()->click();
        // Each fetched piece adds one "Then" and the first piece has none: after press 0 the count
        // is 1, after press 1 it is 2. The size check comes first so that index 1 is not read from
        // a shorter list.
        ASSERT_TRUE(waitUntil([screen, press] {
            return screen->state()->messages().size() > 1
                && screen->state()->messages()[1].content.count(QStringLiteral("Then")) == press + 1;
        }, std::chrono::seconds(20)));
    }
    // With both pieces in, nothing is left to read, so the button must be gone and the three
    // pieces must stand joined as one message.
    EXPECT_TRUE(conversation->readRestButtons().isEmpty());
    EXPECT_TRUE(conversation->shownMessages().contains(
        QStringLiteral("First the harbour. Then the lamp. Then the boat home.")));

    // The priced decision: asked, confirmed, charged once, and its command goes to the director as one request.
    ASSERT_TRUE(waitUntil([conversation] { return conversation->decisionCards().size() == 1; }, std::chrono::seconds(30)));
    // The card has a single option, so the first button found under this name is "Reshoot".
    // Clicking it brings up the confirmation; the charge waits for the button inside that.
    conversation->decisionCards().front()->findChild<QPushButton *>(QStringLiteral("chatScreen.decisionOption"))->click();
    ASSERT_TRUE(waitUntil([conversation] { return conversation->confirmation() != nullptr; }));
    auto *choose =
        conversation->confirmation()->findChild<QPushButton *>(QStringLiteral("chatScreen.confirmDecision.choose"));
    ASSERT_NE(choose, nullptr);
    // Built from the option's label and its cost of 6. The price is fixed, so there is no "≈" as
    // there is on an estimated message.
    EXPECT_EQ(choose->text(), QStringLiteral("Reshoot \u00b7 6 cr"));
    choose->click();
    const auto shown = [&stand](const char *path) {
        return QJsonDocument::fromJson(stand.qa.controlRequest("GET", QString::fromLatin1(path))).object();
    };
    ASSERT_TRUE(waitUntil([&] { return !shown("/__storychat-session")["messages"].toObject().isEmpty(); },
        std::chrono::seconds(30)));
    // The wait above ends as soon as the first request is recorded. The pause gives a second
    // charge or a second request time to turn up, so that the counts of one below mean something.
    QTest::qWait(300);
    EXPECT_EQ(shown("/__directors")["charges"].toArray().size(), 1);
    const QJsonObject messages = shown("/__storychat-session")["messages"].toObject();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.begin()->toObject()["content"].toString(), QStringLiteral("Reshoot the storm scene"));
    // The command is held while the decision is being paid for and passed on; once delivered it
    // must be let go, or it would still be waiting to be sent.
    EXPECT_FALSE(screen->state()->heldCommand());
    window->close();
}

// The compaction at the end depends on the message before it: the exchange must be complete for
// the thread to hold the three messages that the note's numbers come from.
TEST(DirectorChatWindowProgramService, APricedMessageIsConfirmedDeliveredOnceAndAnsweredAndCompactionSaysWhatItFolded)
{
    StartedProgramOnStandIn stand;
    ASSERT_NO_FATAL_FAILURE(stand.start());
    QPointer<ChatWindow> window;
    // The 12400 tokens steered here are shown in thousands with one decimal, hence "12.4K" below.
    ChatScreen *screen = openPlainThreadWindow(stand, QStringLiteral("th-chat-plain"),
        QJsonObject{{"context_tokens", 12400}, {"context_heavy", true}}, window, 3500);
    ASSERT_NE(screen, nullptr);
    ChatComposer *composer = screen->composerPanel();
    // The meter becoming visible shows that the thread's own data has reached the composer, so the
    // checks after it can read the widgets at once without polling.
    ASSERT_TRUE(waitUntil([composer] { return composer->contextMeter()->isVisible(); }, std::chrono::seconds(30)));
    EXPECT_EQ(composer->contextMeter()->text(), QStringLiteral("Context 12.4K tokens"));
    EXPECT_TRUE(composer->menus()->isVisible());

    // Priced at 150 with no rule: asked, then sent once under the op_id it was priced with.
    composer->field()->setPlainText(QStringLiteral("Make the storm louder."));
    ASSERT_TRUE(composer->sendButton()->isEnabled());
    // For a priced message, this click leads to the question about the price. The message itself
    // goes out with the confirmation's own button.
    composer->sendButton()->click();
    ASSERT_TRUE(waitUntil([composer] { return composer->confirmation() != nullptr; }, std::chrono::seconds(20)));
    auto *send = composer->confirmation()->findChild<QPushButton *>(QStringLiteral("chatScreen.confirmSend.send"));
    ASSERT_NE(send, nullptr);
    EXPECT_EQ(send->text(), QStringLiteral("Send \u00b7 \u2248 150 cr"));
    send->click();
    // The match is against a whole entry of the list, so the text must be exact, including the two
    // spaces before the line break.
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
    // The thread now holds the opening message, the user's message and the answer: 3 less the 2
    // kept leaves 1 folded. If the note does not show, both the screen's error and the
    // compaction's own are printed, as either may hold the reason.
    ASSERT_TRUE(waitUntil([composer] { return composer->compactNote()->isVisible(); }, std::chrono::seconds(30)))
        << screen->state()->error().value_or(QStringLiteral("no error")).toStdString() << " / "
        << screen->state()->compacting()->error().value_or(QStringLiteral("no runner error")).toStdString();
    // The thread held three messages then: the stand-in folds all but the last two.
    EXPECT_EQ(composer->compactNote()->text(), QStringLiteral("1 folded, 2 kept word for word"));
    EXPECT_FALSE(screen->state()->error());
    window->close();
}

// Both requests must be under way on the service before the program is ended, and their op_ids
// noted, so that the second run can be matched against the first.
TEST(DirectorChatWindowProgramService, AfterARestartTheFilmScreenAndAChatWindowEachResumeOnlyTheirOwnRequest)
{
    StartedProgramOnStandIn stand;
    ASSERT_NO_FATAL_FAILURE(stand.start());
    const auto steer = [&stand](const char *path, const QJsonObject &body) {
        stand.qa.steer(path, body);
    };
    // A fresh read each time, keyed by op_id, so the same lambda serves for polling and for the
    // final check after the restart.
    const auto delivered = [&stand] {
        return QJsonDocument::fromJson(stand.qa.controlRequest("GET", QStringLiteral("/__storychat-session")))
            .object()["messages"].toObject();
    };
    const QString plain = QStringLiteral("th-chat-plain");
    // The director's turns keep running: the program ends while both requests run.
    steer("/__storychat-session", QJsonObject{{"messageScript", QJsonArray{QJsonObject{{"status", "running"}, {"kind", "message"}}}}});
    // The thread is steered by hand here because openPlainThreadWindow would open its window at
    // once, and the film screen's request has to be running first.
    steer("/__workspace", QJsonObject{{"filmThreads", QJsonArray{QJsonObject{{"thread_id", plain}, {"storyboard_id", ""},
        {"title", "Questions for Keeper"}, {"pageSize", 20},
        {"messages", QJsonArray{QJsonObject{{"id", "cp-1"}, {"role", "assistant"}, {"content", "Ask me anything."}}}}}}}});
    QTest::qWait(3500);
    // The consent question may or may not be up. Its escape button is pressed when it is, so that
    // the box does not stand in the way of the clicks that follow.
    if (auto *consent = stand.window().findChild<QMessageBox *>(QStringLiteral("usageConsent")))
        QTest::mouseClick(consent->escapeButton(), Qt::LeftButton);

    // The film screen's request, asked about and handed over.
    RootView &root = stand.window().root();
    root.openFilm(kThread);
    ASSERT_TRUE(waitUntil([&] { return root.navigator().screen() == RootScreen::film(); }, std::chrono::seconds(30)));
    auto *workspace = root.findChild<StoryChatWorkspaceView *>();
    ASSERT_NE(workspace, nullptr);
    StoryChatWorkspaceState &film = workspace->state();
    // All three conditions matter: the thread's messages are loaded, nothing else is in progress,
    // and the state accepts a send. Sending earlier could be turned down.
    ASSERT_TRUE(waitUntil([&] { return !film.messages().empty() && !film.busy() && film.canSend(); }, std::chrono::seconds(30)));
    // A true result means the text was accepted, not delivered. The price question comes next, and
    // the request goes out when that is answered.
    ASSERT_TRUE(film.send(QStringLiteral("Hold the last shot a beat longer")));
    ASSERT_TRUE(waitUntil([&] { return workspace->paidSendQuestion() != nullptr; }, std::chrono::seconds(30)));
    QAbstractButton *sendFilm = nullptr;
    // The button is recognised by the start of its text, since the price after the dot may vary.
    // It stays null if no button matches.
    for (QAbstractButton *button : workspace->paidSendQuestion()->buttons()) {
        if (button->text().startsWith(u"Send \u00b7"))
            sendFilm = button;
    }
    ASSERT_NE(sendFilm, nullptr);
    QTest::mouseClick(sendFilm, Qt::LeftButton);
    // Delivered and still running are both required: the first gives the op_id to remember, the
    // second makes sure the program will end in the middle of the turn.
    ASSERT_TRUE(waitUntil([&] { return delivered().size() == 1 && film.session()->running(); }, std::chrono::seconds(30)));
    // Taken while the map has a single entry, so the first key can be no other request's. Once the
    // chat window has sent as well, the order of the keys would not tell the two apart.
    const QString filmOp = delivered().keys().front();

    // A chat window's request on a plain thread, sent while the film screen's runs.
    AppController &shell = stand.program->controller();
    shell.openChatWindow(plain);
    QPointer<ChatWindow> window = shell.chatWindows().window(plain);
    ASSERT_TRUE(window);
    ChatScreen *screen = window->findChild<ChatScreen *>();
    ASSERT_NE(screen, nullptr);
    ChatComposer *composer = screen->composerPanel();
    // The composer is used after the thread is selected and loaded, so that the text goes to this
    // thread.
    ASSERT_TRUE(waitUntil([&] { return screen->state()->selected() && !screen->state()->busy() && composer->isVisible(); },
        std::chrono::seconds(30)));
    composer->field()->setPlainText(QStringLiteral("Make the storm louder."));
    ASSERT_TRUE(waitUntil([&] { return composer->sendButton()->isEnabled(); }, std::chrono::seconds(20)));
    composer->sendButton()->click();
    ASSERT_TRUE(waitUntil([composer] { return composer->confirmation() != nullptr; }, std::chrono::seconds(20)));
    composer->confirmation()->findChild<QPushButton *>(QStringLiteral("chatScreen.confirmSend.send"))->click();
    // The film screen and the chat window each have a session of their own, so the second request
    // can run while the first one does.
    ASSERT_TRUE(waitUntil([&] { return delivered().size() == 2 && screen->state()->session()->running(); },
        std::chrono::seconds(30)));
    QString chatOp;
    // Found by elimination: of the two op_ids, the one that is not the film's belongs to the chat
    // window. The content check after the loop confirms it.
    for (const QString &op : delivered().keys()) {
        if (op != filmOp)
            chatOp = op;
    }
    EXPECT_EQ(delivered()[chatOp].toObject()["content"].toString(), u"Make the storm louder.");

    // The program ends with both running and starts again over the same store; the turns have finished meanwhile.
    window->close();
    // This destroys the first program along with its controller, views and states. The references
    // taken above must not be used from here on, which is why the root, film state and shell are
    // fetched again under new names.
    stand.program.reset();
    // The script changes after the first program is gone and before the second starts, so the
    // resumed requests find their turns completed.
    steer("/__storychat-session", QJsonObject{{"messageScript", QJsonArray{QJsonObject{{"status", "completed"},
        {"kind", "message"}, {"partial_text", "Done."}}}}});
    // Passing false keeps the store of the first run, where the pending requests are recorded. A
    // fresh store would leave the second run nothing to resume.
    ASSERT_NO_FATAL_FAILURE(stand.start({}, false));
    if (auto *consent = stand.window().findChild<QMessageBox *>(QStringLiteral("usageConsent")))
        QTest::mouseClick(consent->escapeButton(), Qt::LeftButton);

    // The film screen carries on its own request only.
    RootView &rootAgain = stand.window().root();
    rootAgain.openFilm(kThread);
    ASSERT_TRUE(waitUntil([&] { return rootAgain.navigator().screen() == RootScreen::film(); }, std::chrono::seconds(30)));
    workspace = rootAgain.findChild<StoryChatWorkspaceView *>();
    ASSERT_NE(workspace, nullptr);
    StoryChatWorkspaceState &filmAgain = workspace->state();
    // Opening the film is enough here: its request is carried on without a press. The completed
    // thread must be the film's own, and nothing may remain pending in its session.
    ASSERT_TRUE(waitUntil([&] { return filmAgain.session()->completedThreadID() == kThread && !filmAgain.session()->pending(); },
        std::chrono::seconds(60)));

    // The chat window on the plain thread shows its own request, waiting, and carries it on with Retry.
    AppController &shellAgain = stand.program->controller();
    shellAgain.openChatWindow(plain);
    window = shellAgain.chatWindows().window(plain);
    ASSERT_TRUE(window);
    screen = window->findChild<ChatScreen *>();
    ASSERT_NE(screen, nullptr);
    // The plain thread's request still being pending, after the film screen has finished its own,
    // shows that the film screen did not take it over.
    ASSERT_TRUE(waitUntil([&] { return screen->state()->selected() && screen->state()->session()->pending(); },
        std::chrono::seconds(30)));
    // The op_id of a sent message is the pending request's id with ".message" added, so a pending
    // id of "abc" would match a delivery filed under "abc.message".
    EXPECT_EQ(screen->state()->session()->pending()->id + u".message", chatOp);
    EXPECT_EQ(screen->state()->session()->pending()->threadID, plain);
    QPushButton *retry = nullptr;
    // The bubble may appear a little after the pending request does, so both it and its button are
    // looked up again on each poll.
    ASSERT_TRUE(waitUntil([&] {
        PendingChatBubble *bubble = screen->conversation()->pendingBubble();
        retry = bubble ? bubble->findChild<QPushButton *>(QStringLiteral("retry")) : nullptr;
        return retry != nullptr;
    }, std::chrono::seconds(20)));
    retry->click();
    ASSERT_TRUE(waitUntil([&] { return screen->state()->session()->completedThreadID() == plain
                                    && !screen->state()->session()->pending(); },
        std::chrono::seconds(60)));

    // Each request was delivered once under the operation it was priced with.
    const QJsonObject messages = delivered();
    // Still two entries with one call each: resuming picked up the running turns by their op_ids
    // and sent neither message a second time.
    EXPECT_EQ(messages.size(), 2);
    for (const QString &op : {filmOp, chatOp})
        EXPECT_EQ(messages[op].toObject()["calls"].toInt(), 1) << op.toStdString();
    EXPECT_TRUE(QJsonDocument::fromJson(stand.qa.controlRequest("GET", QStringLiteral("/__workspace")))
                    .object().value(QStringLiteral("unpricedDeliveries")).toArray().isEmpty());
    window->close();
}

// The test reaches the chat window by the long way, through the side panel, the notice and a row's
// menu, because that path is what replaces the general chat when it is not offered.
TEST(DirectorChatWindowProgramService, WithoutTheGeneralChatAFilmThreadOpensInItsWindowWithItsCompactFilmSettings)
{
    StartedProgramOnStandIn stand;
    // The service offers no general chat: the "Chat" destination offers the director chats instead.
    ASSERT_NO_FATAL_FAILURE(stand.start([](QAService &qa) {
        (void)qa.controlRequest("POST", QStringLiteral("/__generalchat"), QByteArray(R"({"offered": false})"));
    }));
    MainWindow &main = stand.window();
    if (auto *consent = main.findChild<QMessageBox *>(QStringLiteral("usageConsent")))
        QTest::mouseClick(consent->escapeButton(), Qt::LeftButton);
    auto *chatRow = main.findChild<QAbstractButton *>(QStringLiteral("sidePanelRow.chat"));
    ASSERT_NE(chatRow, nullptr);
    QTest::mouseClick(chatRow, Qt::LeftButton);
    RootView &root = main.root();
    ASSERT_TRUE(waitUntil([&] { return root.detailID() == QStringLiteral("chat"); }, std::chrono::seconds(10)));
    auto *home = qobject_cast<GeneralChat::ChatHome *>(root.detail());
    ASSERT_NE(home, nullptr);
    // The notice appears once the program knows that the general chat is not offered, so it is
    // waited for before its button is looked up.
    ASSERT_TRUE(waitUntil([&] { return home->showing() == GeneralChat::ChatHome::Showing::notice; }, std::chrono::seconds(20)));
    auto *directorChats = home->findChild<QPushButton *>(QStringLiteral("chatHome.directorChats"));
    ASSERT_NE(directorChats, nullptr);
    QTest::mouseClick(directorChats, Qt::LeftButton);
    ChatScreen *chats = nullptr;
    // The screen is looked up within the wait because it need not exist until the button has been
    // pressed. The assignment in the condition keeps the pointer for later use.
    ASSERT_TRUE(waitUntil([&] { return (chats = home->findChild<ChatScreen *>()) != nullptr && chats->isVisible(); },
        std::chrono::seconds(20)));

    // The orchard's row menu: "Open in New Window".
    const QString orchard = QStringLiteral("th-seed-orchard");
    ChatThreadRow *row = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (ChatThreadRow *each : chats->rows()) {
            if (each->thread().id == orchard)
                row = each;
        }
        return row != nullptr;
    }, std::chrono::seconds(30)));
    QMenu menu;
    chats->fillMenu(menu, row->thread());
    // Looked up by its object name, so its place in the menu does not matter. It is triggered
    // without showing the menu, which would need user input to close.
    QAction *inWindow = menu.findChild<QAction *>(QStringLiteral("chatScreen.menu.window"));
    ASSERT_NE(inWindow, nullptr);
    EXPECT_EQ(inWindow->text(), u"Open in New Window");
    inWindow->trigger();
    AppController &shell = stand.program->controller();
    QPointer<ChatWindow> window;
    ASSERT_TRUE(waitUntil([&] { return (window = shell.chatWindows().window(orchard)) != nullptr; }));
    ChatScreen *screen = window->findChild<ChatScreen *>();
    ASSERT_NE(screen, nullptr);
    // Both references belong to the chat window's screen, so they may be used until the window is
    // closed at the end of the test.
    ChatScreenState &state = *screen->state();
    StoryChatIdeaState &idea = *state.idea();
    ChatComposer *composer = screen->composerPanel();
    // The settings depend on the film's project as well as on the thread. Without waiting for
    // both, the capsules could be checked before they have their values.
    ASSERT_TRUE(waitUntil([&] { return state.selected() && state.selected()->id == orchard && !state.busy()
                                    && !idea.project().empty() && !idea.loading() && composer->isVisible(); },
        std::chrono::seconds(30)));

    // Its film's settings in their compact form; Format 9:16 saved through the row's own Save.
    StoryChatIdeaControls *controls = composer->filmSettings();
    ASSERT_TRUE(controls->isVisible());
    EXPECT_FALSE(composer->menus()->isVisible());
    QStringList shown;
    // Keeps what follows the last dot of each object name, so a name ending in ".Format" gives
    // "Format". The list is compared as a whole, which fixes the order of the capsules too.
    for (SettingCapsule *capsule : controls->shownCapsules())
        shown << capsule->objectName().section(u'.', -1);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Model"), QStringLiteral("Depth"), QStringLiteral("Format"),
        QStringLiteral("Language"), QStringLiteral("Creativity")}));
    // The status row, with its Save button, follows the unsaved changes: hidden at first, shown
    // once 9:16 is chosen, and hidden again after the save.
    EXPECT_FALSE(controls->statusRow()->isVisible());
    SettingCapsule *format = controls->capsule(QStringLiteral("Format"));
    ASSERT_TRUE(format->isEnabled());
    QTest::mouseClick(format, Qt::LeftButton);
    format->choose(QStringLiteral("9:16"));
    ASSERT_TRUE(controls->statusRow()->isVisible());
    EXPECT_EQ(controls->saveButton()->text(), u"Save settings");
    QTest::mouseClick(controls->saveButton(), Qt::LeftButton);
    // Not saving would also hold if the save had never begun. The unsaved changes being gone is
    // what shows that it was carried through.
    ASSERT_TRUE(waitUntil([&] { return !idea.saving() && !idea.hasUnsavedChanges(); }, std::chrono::seconds(30)));
    EXPECT_FALSE(idea.error()) << idea.error().value_or(QString()).toStdString();
    // Read back from the stand-in's film.
    EXPECT_EQ(idea.saved().aspect, u"9:16");
    const std::vector<QJsonObject> actions = stand.qa.toolArguments(QLatin1String("storychat_production_action"));
    // Asserted before back() is used, which needs at least one element. The last production action
    // must be the save, carrying the chosen format as aspect_ratio.
    ASSERT_FALSE(actions.empty());
    EXPECT_EQ(actions.back()["parameters"].toObject()["aspect_ratio"].toString(), u"9:16");
    EXPECT_FALSE(controls->statusRow()->isVisible());

    // A priced message, confirmed: delivered once under the op_id it was priced with.
    composer->field()->setPlainText(QStringLiteral("Make the snow heavier."));
    ASSERT_TRUE(waitUntil([&] { return composer->sendButton()->isEnabled(); }, std::chrono::seconds(20)));
    composer->sendButton()->click();
    ASSERT_TRUE(waitUntil([composer] { return composer->confirmation() != nullptr; }, std::chrono::seconds(20)));
    composer->confirmation()->findChild<QPushButton *>(QStringLiteral("chatScreen.confirmSend.send"))->click();
    const auto delivered = [&stand] {
        return QJsonDocument::fromJson(stand.qa.controlRequest("GET", QStringLiteral("/__storychat-session")))
            .object()["messages"].toObject();
    };
    ASSERT_TRUE(waitUntil([&] { return delivered().size() == 1 && !state.session()->pending(); }, std::chrono::seconds(60)));
    const QString op = delivered().keys().front();
    EXPECT_EQ(delivered()[op].toObject()["calls"].toInt(), 1);
    int priced = 0;
    // Unconfirmed calls ask for a price and confirmed ones deliver. Counting the unconfirmed calls
    // under the delivered op_id gives 1 when the message was priced once and then sent under that
    // same id.
    for (const QJsonObject &each : stand.qa.toolArguments(QLatin1String("storychat_send_message"))) {
        if (!each.value(QStringLiteral("confirm")).toBool() && each.value(QStringLiteral("op_id")).toString() == op)
            ++priced;
    }
    EXPECT_EQ(priced, 1);
    window->close();
}

} // namespace

// A paid message whose answer is lost on the way: the window's bubble says so and its Retry reads Check again, which
// asks for the same message (the same op_id and cost) and is charged once.
TEST(DirectorChatWindowProgramService, ALostPaidMessageIsCheckedAgainUnderItsOwnOpIDAndChargedOnce)
{
    StartedProgramOnStandIn stand;
    ASSERT_NO_FATAL_FAILURE(stand.start());
    QPointer<ChatWindow> window;
    ChatScreen *screen = openPlainThreadWindow(stand, QStringLiteral("th-chat-lost"), {}, window);
    ASSERT_NE(screen, nullptr);
    ChatComposer *composer = screen->composerPanel();
    // The opening message shows that the thread is loaded. The scenario below is set after this,
    // so that it meets the paid message and not the window's first reads.
    ASSERT_TRUE(waitUntil([&] { return screen->shownMessages().contains(QStringLiteral("Ask me anything.")); },
        std::chrono::seconds(30)));

    // One reply is dropped, that of the first confirmed call. Asking for the price is not
    // affected, and the later check gets its answer.
    stand.qa.setScenario(QJsonObject{{"dropConfirmedReplies", 1}});
    composer->field()->setPlainText(QStringLiteral("Make the storm louder."));
    ASSERT_TRUE(waitUntil([composer] { return composer->sendButton()->isEnabled(); }, std::chrono::seconds(20)));
    composer->sendButton()->click();
    ASSERT_TRUE(waitUntil([composer] { return composer->confirmation() != nullptr; }, std::chrono::seconds(20)));
    auto *send = composer->confirmation()->findChild<QPushButton *>(QStringLiteral("chatScreen.confirmSend.send"));
    ASSERT_NE(send, nullptr);
    send->click();

    // Lost: the bubble's button is Check again, and nothing else goes out meanwhile.
    QAbstractButton *checkAgain = nullptr;
    // The pointer is cleared on each pass so that a button from an earlier poll is not kept.
    // Buttons of this name that are not visible are passed over.
    ASSERT_TRUE(waitUntil([&] {
        checkAgain = nullptr;
        for (QAbstractButton *button : window->findChildren<QAbstractButton *>(QStringLiteral("retry")))
            checkAgain = button->isVisible() ? button : checkAgain;
        return checkAgain != nullptr;
    }, std::chrono::seconds(30))) << screen->state()->error().value_or(QStringLiteral("no error")).toStdString();
    EXPECT_EQ(checkAgain->text(), QStringLiteral("Check again"));
    const auto messages = [&stand] {
        return QJsonDocument::fromJson(stand.qa.controlRequest("GET", QStringLiteral("/__storychat-session")))
            .object()["messages"].toObject();
    };
    // The message did reach the service, and only its answer was lost: one entry, called once. The
    // op_id is copied now for comparison after the check.
    ASSERT_EQ(messages().size(), 1);
    const QString opID = messages().begin().key();
    EXPECT_EQ(messages().begin()->toObject()["calls"].toInt(), 1);

    checkAgain->click();
    ASSERT_TRUE(waitUntil([screen] {
        return screen->shownMessages().contains(QStringLiteral("Here is the plan.  \nScene one opens on rain."));
    }, std::chrono::seconds(40)));
    const QJsonObject after = messages();
    // The check reuses the op_id, so the entry is the same one with its calls up from 1 to 2,
    // while the charges stay at 1 and the credits at 150. A new op_id would have shown up here as
    // a second entry.
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(after.begin().key(), opID);
    EXPECT_EQ(after.begin()->toObject()["calls"].toInt(), 2);
    EXPECT_EQ(after.begin()->toObject()["charges"].toInt(), 1);
    EXPECT_EQ(after.begin()->toObject()["credits"].toDouble(), 150);
    window->close();
}

// A paid message the service refused for sure: the window's bubble gives it back with Retry, which prices it and
// asks again; confirmed, it goes under a new op_id (the refused one is never sent again) and is charged once.
TEST(DirectorChatWindowProgramService, ARefusedPaidMessageIsAskedAgainAndSentUnderANewOpID)
{
    StartedProgramOnStandIn stand;
    ASSERT_NO_FATAL_FAILURE(stand.start());
    QPointer<ChatWindow> window;
    ChatScreen *screen = openPlainThreadWindow(stand, QStringLiteral("th-chat-refused"), {}, window);
    ASSERT_NE(screen, nullptr);
    ChatComposer *composer = screen->composerPanel();
    ASSERT_TRUE(waitUntil([&] { return screen->shownMessages().contains(QStringLiteral("Ask me anything.")); },
        std::chrono::seconds(30)));
    // Used for the first send and again after Retry, as both must ask the price. An ASSERT in a
    // lambda leaves the lambda alone, so callers wrap it in ASSERT_NO_FATAL_FAILURE; the null
    // check lets an absent confirmation end in that assertion.
    const auto confirmSend = [composer] {
        EXPECT_TRUE(waitUntil([composer] { return composer->confirmation() != nullptr; }, std::chrono::seconds(20)));
        auto *send = composer->confirmation()
            ? composer->confirmation()->findChild<QPushButton *>(QStringLiteral("chatScreen.confirmSend.send"))
            : nullptr;
        ASSERT_NE(send, nullptr);
        EXPECT_EQ(send->text(), QStringLiteral("Send \u00b7 \u2248 150 cr"));
        send->click();
    };

    // One confirmed call is refused, so the first send fails and the second goes through.
    stand.qa.setScenario(QJsonObject{{"refuseConfirmedCalls", 1}});
    composer->field()->setPlainText(QStringLiteral("Make the storm louder."));
    ASSERT_TRUE(waitUntil([composer] { return composer->sendButton()->isEnabled(); }, std::chrono::seconds(20)));
    composer->sendButton()->click();
    ASSERT_NO_FATAL_FAILURE(confirmSend());

    // Refused: the bubble offers Retry, which asks the price again before anything goes.
    QAbstractButton *retry = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        retry = nullptr;
        for (QAbstractButton *button : window->findChildren<QAbstractButton *>(QStringLiteral("retry")))
            retry = button->isVisible() ? button : retry;
        return retry != nullptr;
    }, std::chrono::seconds(30))) << screen->state()->error().value_or(QStringLiteral("no error")).toStdString();
    // A refusal is a certain outcome, so the button offers a new try. After a lost answer the
    // outcome is unknown and the same button reads "Check again".
    EXPECT_EQ(retry->text(), QStringLiteral("Retry"));
    // Collects the op_ids of the confirmed calls in the order they were made, the refused one
    // included, and leaves out the calls that asked for a price.
    const auto confirmed = [&stand] {
        QStringList opIDs;
        for (const QJsonObject &arguments : stand.qa.toolArguments(QLatin1String("storychat_send_message"))) {
            if (arguments.value(QStringLiteral("confirm")).toBool())
                opIDs << arguments.value(QStringLiteral("op_id")).toString();
        }
        return opIDs;
    };
    ASSERT_EQ(confirmed().size(), 1);
    retry->click();
    // The confirmation has to come up a second time: Retry does not send on the strength of the
    // first consent.
    ASSERT_NO_FATAL_FAILURE(confirmSend());
    ASSERT_TRUE(waitUntil([screen] {
        return screen->shownMessages().contains(QStringLiteral("Here is the plan.  \nScene one opens on rain."));
    }, std::chrono::seconds(40)));

    const QStringList sent = confirmed();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_NE(sent[0], sent[1]) << "the refused op_id was sent again";
    const QJsonObject delivered = QJsonDocument::fromJson(
        stand.qa.controlRequest("GET", QStringLiteral("/__storychat-session"))).object()["messages"].toObject();
    // The refused call left no message behind, so the single entry must be filed under the second
    // op_id, with one charge of 150 credits.
    ASSERT_EQ(delivered.size(), 1);
    EXPECT_EQ(delivered.begin().key(), sent[1]);
    EXPECT_EQ(delivered.begin()->toObject()["charges"].toInt(), 1);
    EXPECT_EQ(delivered.begin()->toObject()["credits"].toDouble(), 150);
    window->close();
}
