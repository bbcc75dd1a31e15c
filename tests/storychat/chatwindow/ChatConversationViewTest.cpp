// The chat window's conversation offscreen: Stop, the pictures' preview and drag, "Read the rest", the decision card
// with its confirmation, and the decisions' failure under the cards.
#include "tests/storychat/chatwindow/ChatScreenFixture.h"
#include "tests/support/ItemMenus.h"
#include "tests/support/UiScreenshot.h"

#include "Tessary/chat/ui/PendingChatBubble.h"
#include "Tessary/storychat/StoryChatSession.h"
#include "Tessary/storychat/chatwindow/ChatConversationView.h"
#include "Tessary/storychat/chatwindow/ChatScreen.h"
#include "Tessary/ui/TessaryButton.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

namespace tessary::test {
namespace {

// Puts the whole window over the scripted service: a thread read returns page as it is at that
// moment, so a test changes what is listed by setting page and reloading. The picture services
// just record what they were asked for and open nothing.
struct ChatConversationViewTest : ChatScreenFixture, ::testing::Test {
    ChatConversationViewTest()
    {
        server.handlers[QStringLiteral("storychat_read_thread")] = [this](const StoryboardToolCall &) {
            return textResult(page);
        };
        server.handlers[QStringLiteral("storychat_read_message")] = [this](const StoryboardToolCall &call) {
            if (JSONValue(call.arguments)["part"].plainText() == QStringLiteral("presentation"))
                return textResult(presentation);
            // No next_offset in the answer, so one press makes the message whole.
            return textResult(QStringLiteral(R"({"content": " and the rest."})"));
        };
        addThread("t", "Harbour");
        // Gives a path in the temporary folder without creating a file there, so the tests check
        // which path is passed on and not its content. The asset must have a source URL.
        pictures.localFile = [this](GeneratedAsset asset) -> QCoro::Task<QUrl> {
            downloads.push_back(*asset.sourceURL);
            co_return QUrl::fromLocalFile(folder.filePath(QStringLiteral("harbour.png")));
        };
        pictures.preview = [this](const QString &path, QWidget *) { previews << path; };
    }

    // The window takes the state out of the fixture, so screen is null afterwards and tests go
    // through view->state(). The picture services are handed over here too; set them, and page,
    // before calling. The window is really shown because a child widget's isVisible() is false
    // until its window is.
    void showScreen()
    {
        makeScreen();
        view = std::make_unique<ChatScreen>(screen.release(), true, pictures);
        view->resize(980, 760);
        view->show();
        ASSERT_TRUE(waitUntil([this] { return view->state()->selected() && !view->state()->busy(); }));
    }

    [[nodiscard]] ChatConversationView *conversation() const { return view->conversation(); }

    QString page = QStringLiteral(R"({"messages": []})");
    QString presentation = QStringLiteral("{}");
    QTemporaryDir folder;
    ChatPictureServices pictures;
    std::vector<QUrl> downloads;
    QStringList previews;
    // Declared last and so destroyed first, while the folder, the lists and the server its
    // callbacks use still exist.
    std::unique_ptr<ChatScreen> view;
};

TEST_F(ChatConversationViewTest, AMessagesPictureOpensItsPreviewAndDragsItsLocalCopy)
{
    page = QStringLiteral(R"({"messages": [{"id": "m1", "role": "user", "content": "Like this",
        "uploaded_images": [{"url": "https://media.example.com/harbour.png", "name": "harbour.png"},
            {"url": "file:///etc/passwd", "name": "local"}]}]})");
    ASSERT_NO_FATAL_FAILURE(showScreen());
    // Only the picture on the web is shown.
    ASSERT_EQ(conversation()->pictureButtons().size(), 1);
    ChatPictureButton *picture = conversation()->pictureButtons().front();
    // Without a local copy there is nothing to drag; the click below makes the copy, and its path
    // serves both the preview and the drag.
    EXPECT_FALSE(picture->dragFile());
    picture->click();
    ASSERT_TRUE(waitUntil([this] { return !previews.isEmpty(); }));
    EXPECT_EQ(previews, QStringList{folder.filePath(QStringLiteral("harbour.png"))});
    EXPECT_EQ(downloads, std::vector<QUrl>{QUrl(QStringLiteral("https://media.example.com/harbour.png"))});
    // The row may have been built again meanwhile: its picture still knows its local copy, and a drag carries it.
    picture = conversation()->pictureButtons().front();
    ASSERT_TRUE(picture->dragFile());
    EXPECT_TRUE(picture->dragFile()->isLocalFile());
    // The copy is made once.
    picture->click();
    ASSERT_TRUE(waitUntil([this] { return previews.size() == 2; }));
    // Two previews from one download: the second click uses the path already known.
    EXPECT_EQ(downloads.size(), 1u);
}

// The picture's menu goes with its row when the director's reply lands and the rows are made again; the new row's
// menu saves that picture.
TEST_F(ChatConversationViewTest, APicturesMenuGoesWithItsRowAndSavesItsOwnPicture)
{
    std::vector<QUrl> saved;
    // Has to be set before showScreen() hands the services over. An asset without a source URL is
    // noted as an empty URL, which the final comparison would catch.
    pictures.save = [&saved](const GeneratedAsset &asset) { saved.push_back(asset.sourceURL.value_or(QUrl())); };
    page = QStringLiteral(R"({"messages": [{"id": "m1", "role": "user", "content": "Like this",
        "uploaded_images": [{"url": "https://media.example.com/harbour.png", "name": "harbour.png"}]}]})");
    ASSERT_NO_FATAL_FAILURE(showScreen());
    ASSERT_EQ(conversation()->pictureButtons().size(), 1);
    // A QPointer turns null when its widget is deleted, so the test can see the row and its menu
    // go without touching freed memory.
    QPointer<ChatPictureButton> picture = conversation()->pictureButtons().front();
    QPointer<QMenu> menu = openContextMenuOn(picture, QStringLiteral("chatScreen.picture.menu"));
    ASSERT_TRUE(menu);
    page = QStringLiteral(R"({"messages": [{"id": "m1", "role": "user", "content": "Like this",
        "uploaded_images": [{"url": "https://media.example.com/harbour.png", "name": "harbour.png"}]},
        {"id": "m2", "role": "assistant", "content": "A harbour at dawn, then."}]})");
    // The reload is started and not waited for, as when a reply lands while the menu is open. Its
    // effect is seen through the picture's pointer below.
    changeFromAnEvent([&] { QCoro::connect(view->state()->reloadSelected(), view.get(), [] {}); });
    ASSERT_TRUE(waitUntil([&] { return !picture; })) << "the rows were made again";
    EXPECT_FALSE(menu) << "gone with its row";
    // The menu went without an action being chosen, so nothing is saved yet; a later entry must
    // come from the new menu.
    EXPECT_TRUE(saved.empty());

    menu = openContextMenuOn(conversation()->pictureButtons().front(), QStringLiteral("chatScreen.picture.menu"));
    ASSERT_TRUE(menu);
    QAction *save = menuActionNamed(*menu, QStringLiteral("Save a Copy\u2026"));
    ASSERT_NE(save, nullptr);
    chooseFromKeyboard(*menu, *save);
    ASSERT_TRUE(waitUntil([&] { return !saved.empty(); }));
    EXPECT_EQ(saved, std::vector<QUrl>{QUrl(QStringLiteral("https://media.example.com/harbour.png"))});
}

TEST_F(ChatConversationViewTest, ReadTheRestAppendsThePieceAndLeavesWhenTheMessageIsWhole)
{
    page = QStringLiteral(R"({"messages": [{"id": "m1", "role": "assistant", "content": "The start", "next_offset": 9}],
        "before_id": "m0"})");
    ASSERT_NO_FATAL_FAILURE(showScreen());
    EXPECT_TRUE(conversation()->earlierButton()->isVisible());
    ASSERT_EQ(conversation()->readRestButtons().size(), 1);
    conversation()->readRestButtons().front()->click();
    ASSERT_TRUE(waitUntil([this] { return conversation()->readRestButtons().isEmpty(); }));
    EXPECT_EQ(conversation()->shownMessages(), QStringList{QStringLiteral("The start and the rest.")});
}

TEST_F(ChatConversationViewTest, StopAsksTheServiceToStopTheRunningTurn)
{
    ASSERT_NO_FATAL_FAILURE(showScreen());
    EXPECT_TRUE(conversation()->emptyLine()->isVisible());
    reply("storychat_cancel_turn", QStringLiteral(R"({"ok": true})"));
    const auto status = hold("storychat_turn_status");
    StoryChatIntent intent;
    intent.scope = *scope();
    intent.threadID = QStringLiteral("t");
    intent.content = QStringLiteral("Make it rain");
    // The turn is known from the start, so Stop has an id to send: the same turn-42 checked below.
    intent.messageTurnID = QStringLiteral("turn-42");
    view->state()->session()->submit(intent);
    // Kept rather than run to the end here, since the session cannot finish while the status is
    // held.
    auto running = view->state()->runSession(*scope());
    ASSERT_TRUE(waitUntil([this] { return conversation()->stopButton() != nullptr; }));
    EXPECT_EQ(conversation()->statusLine()->text(), QStringLiteral("Thinking\u2026"));
    ASSERT_NE(conversation()->pendingBubble(), nullptr);
    EXPECT_EQ(conversation()->pendingBubble()->message().content, QStringLiteral("Make it rain"));
    // Lets the event loop lay out and paint the window before the screenshot is taken.
    QTest::qWait(50);
    saveUiScreenshot(*view, QStringLiteral("chatWindow-directorAtWork.dark"));
    conversation()->stopButton()->click();
    ASSERT_TRUE(waitUntil([this] { return sent("storychat_cancel_turn") == 1; }));
    const auto call = std::find_if(server.calls.begin(), server.calls.end(),
        [](const StoryboardToolCall &made) { return made.name == QLatin1String("storychat_cancel_turn"); });
    EXPECT_EQ(JSONValue(call->arguments)["turn_id"].plainText(), QStringLiteral("turn-42"));
    ASSERT_TRUE(waitUntil([this] {
        return conversation()->statusLine() && conversation()->statusLine()->text().contains(QStringLiteral("charged"));
    }));
    // Set before the gate opens so that the status can end the turn. The task is then run to its
    // end, so no session is left running when the window is destroyed.
    reply("storychat_turn_status", QStringLiteral(R"({"status": "cancelled"})"));
    gates.clear();
    status->complete();
    run(std::move(running));
}

TEST_F(ChatConversationViewTest, ADecisionCardAsksBeforeItsOptionAndShowsTheDecisionsFailure)
{
    page = QStringLiteral(R"({"messages": [{"id": "stop-1", "role": "assistant", "content": "hidden",
        "card_type": "agent_stop"}]})");
    // The card has no title, so the window's own wording is used. "Keep" has no cost, which counts
    // as free and not as an unreadable price: its confirmation reads just "Keep".
    presentation = QStringLiteral(R"({"content": "{\"card_type\": \"agent_stop\", \"metadata\": {\"options\": [{\"label\": \"Reshoot\", \"cost_credits\": 12.6, \"primary\": true}, {\"label\": \"Keep\"}]}}"})");
    reply("storychat_production_action", QStringLiteral(R"({"error": "REFUSED", "detail": "The director moved on."})"));
    ASSERT_NO_FATAL_FAILURE(showScreen());
    ASSERT_TRUE(waitUntil([this] { return conversation()->decisionCards().size() == 1; }));
    // The card stands in for the message: its text is not shown.
    EXPECT_TRUE(conversation()->shownMessages().isEmpty());
    QWidget *card = conversation()->decisionCards().front();
    const auto options = card->findChildren<QPushButton *>(QStringLiteral("chatScreen.decisionOption"));
    ASSERT_EQ(options.size(), 2);
    EXPECT_EQ(options[0]->text(), QStringLiteral("Reshoot \u00b7 12.6 cr"));
    EXPECT_NE(card->findChild<QPushButton *>(QStringLiteral("chatScreen.doNothing")), nullptr);
    QLabel *title = card->findChild<QLabel *>(QStringLiteral("chatScreen.decisionTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("The director is waiting for your decision"));

    // A free option asks too; Cancel sends nothing.
    options[1]->click();
    ASSERT_TRUE(waitUntil([this] { return conversation()->confirmation() != nullptr; }));
    auto *choose = conversation()->confirmation()->findChild<QPushButton *>(QStringLiteral("chatScreen.confirmDecision.choose"));
    ASSERT_NE(choose, nullptr);
    EXPECT_EQ(choose->text(), QStringLiteral("Keep"));
    conversation()->confirmation()->findChild<QPushButton *>(QStringLiteral("chatScreen.confirmDecision.cancel"))->click();
    ASSERT_TRUE(waitUntil([this] { return !view->state()->pendingDecision(); }));
    EXPECT_EQ(sent("storychat_production_action"), 0);

    // Confirmed, the service refuses: the decisions' failure shows under the cards.
    conversation()->decisionCards().front()->findChildren<QPushButton *>(QStringLiteral("chatScreen.decisionOption"))[0]->click();
    ASSERT_TRUE(waitUntil([this] { return conversation()->confirmation() != nullptr; }));
    conversation()->confirmation()->findChild<QPushButton *>(QStringLiteral("chatScreen.confirmDecision.choose"))->click();
    ASSERT_TRUE(waitUntil([this] { return conversation()->decisionsError()->isVisible(); }));
    EXPECT_FALSE(conversation()->decisionsError()->text().isEmpty());
    // One call in all, from the confirmed choice and none from the cancelled one. A refused
    // decision is not settled, so its card stays.
    EXPECT_EQ(sent("storychat_production_action"), 1);
    EXPECT_EQ(conversation()->decisionCards().size(), 1);
}

} // namespace
} // namespace tessary::test
