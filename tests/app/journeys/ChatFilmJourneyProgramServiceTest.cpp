// A chat that becomes a film, as a person has it in the program's own window on the seeded stand-in: the Chat row, a
// new chat, the free model chosen from the composer's menu, a message that asks for a film typed and sent with Return;
// the answer reads as formatted text with its picture and the "Make it a film" card under it, as the service answers
// such a message (no steering of the stand-in); the card hands the idea to a director, and "Start the film" in the
// film workspace makes the film, which opens there.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootNavigator.h"
#include "Tessary/app/RootView.h"
#include "Tessary/chat/screen/GeneralChatController.h"
#include "Tessary/chat/ui/ChatThreadView.h"
#include "Tessary/chat/ui/GeneralChatComposer.h"
#include "Tessary/chat/ui/GeneralChatView.h"
#include "Tessary/chat/ui/MarkdownView.h"
#include "Tessary/films/FilmHandoffCard.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/storychat/workspace/StoryChatNewFilm.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceView.h"
#include "Tessary/ui/ChipButton.h"
#include "Tessary/ui/PopoverMenu.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/app/journeys/ProgramInRealTime.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

using namespace tessary;
using namespace tessary::test;
using namespace tessary::test::journeys;
using namespace tessary::GeneralChat;
using namespace std::chrono_literals;

namespace chat_film_journey {

// What the person asks for, and the idea the service's answer hands to a director.
const QString kAsked = QStringLiteral("Make a film of a lighthouse keeper who waits in the fog for the last boat.");
const QString kIdea = QStringLiteral("A lighthouse keeper who waits in the fog for the last boat");

QJsonObject shownState(const QAService &qa, const char *path)
{
    return QJsonDocument::fromJson(qa.controlRequest("GET", QString::fromLatin1(path))).object();
}

// Whether any run of the document's text is drawn bold.
bool hasBoldRun(const QTextDocument &document)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            if (fragment.fragment().charFormat().fontWeight() >= QFont::Bold)
                return true;
        }
    }
    return false;
}

template <typename Shown> Shown *visible(const QWidget &within)
{
    for (Shown *each : within.findChildren<Shown *>()) {
        if (each->isVisible())
            return each;
    }
    return nullptr;
}

} // namespace chat_film_journey

using namespace chat_film_journey;

TEST(ChatFilmJourney, AFreeMessageIsAnsweredWithAPictureAndAFilmCardThatMakesTheFilmInTheWorkspace)
{
    RealTimeProgram started;
    ASSERT_NO_FATAL_FAILURE(startInRealTime(started));
    MainWindow &window = started.window();
    RootView &root = window.root();
    AppModel &model = started.model();

    // The Chat row shows the chat; its New chat starts an empty one.
    auto *chatRow = window.findChild<QAbstractButton *>(QStringLiteral("sidePanelRow.chat"));
    ASSERT_NE(chatRow, nullptr);
    QTest::mouseClick(chatRow, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return root.detailID() == u"chat"; }, 10s));
    GeneralChat::GeneralChatController *chat = GeneralChat::GeneralChatController::of(model);
    ASSERT_NE(chat, nullptr);
    ASSERT_TRUE(waitUntil([&] { return chat->loadedChats() && !chat->models().empty() && !chat->loadingThread(); }, 30s));
    GeneralChatView *view = visible<GeneralChatView>(*root.detail());
    ASSERT_NE(view, nullptr);
    auto *newChat = view->findChild<QAbstractButton *>(QStringLiteral("generalChat.newChat"));
    ASSERT_NE(newChat, nullptr);
    QTest::mouseClick(newChat, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return chat->isDraft() && !chat->selected(); }, 10s));

    // The free model, chosen from the composer's menu.
    GeneralChatComposer *composer = view->composer();
    ASSERT_NO_FATAL_FAILURE(chooseFromChipMenu(*composer->modelMenu(), QStringLiteral("Open ")));
    ASSERT_TRUE(waitUntil([&] { return chat->modelID() == QStringLiteral("open"); }, 5s));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // Typed and sent with Return: free, so nothing is asked and nothing is charged.
    QPlainTextEdit *field = composer->field();
    QTest::mouseClick(field->viewport(), Qt::LeftButton);
    QTest::keyClicks(field, kAsked);
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !shownState(started.qa, "/__generalchat").value("sends").toArray().isEmpty(); }, 30s));
    const QJsonArray sends = shownState(started.qa, "/__generalchat").value("sends").toArray();
    ASSERT_EQ(sends.size(), 1);
    const QJsonObject sent = sends[0].toObject();
    EXPECT_EQ(sent.value("content").toString(), kAsked);
    EXPECT_EQ(sent.value("model").toString(), QStringLiteral("open"));
    EXPECT_EQ(sent.value("expected_cost").toDouble(0), 0.0) << "a free message is sent at no price";
    const auto *asked = window.findChild<QAbstractButton *>(QStringLiteral("chat.sendQuestion.send"));
    EXPECT_TRUE(!asked || !asked->isVisible()) << "a free message is never asked about";

    // The answer comes in formatted, with its picture and the film card under it.
    ChatThreadView *thread = view->threadView();
    QString answerID;
    ASSERT_TRUE(waitUntil([&] {
        if (chat->messages().empty() || chat->messages().back().role != u"assistant"
            || !chat->messages().back().filmHandoff)
            return false;
        answerID = chat->messages().back().id;
        return thread->row(answerID) != nullptr;
    }, 30s));
    QWidget *answer = thread->row(answerID);
    auto *markdown = answer->findChild<MarkdownView *>();
    ASSERT_NE(markdown, nullptr);
    const std::vector<MarkdownDocument *> documents = markdown->documents();
    ASSERT_FALSE(documents.empty());
    QString shownText;
    bool bold = false;
    for (const MarkdownDocument *document : documents) {
        shownText += document->document()->toPlainText() + QLatin1Char('\n');
        bold = bold || hasBoldRun(*document->document());
    }
    EXPECT_TRUE(shownText.contains(QStringLiteral("one breath"))) << shownText.toStdString();
    EXPECT_TRUE(shownText.contains(QStringLiteral("waits in the fog for the last boat"))) << shownText.toStdString();
    EXPECT_FALSE(shownText.contains(QStringLiteral("**"))) << shownText.toStdString();
    EXPECT_TRUE(bold);
    auto *picture = answer->findChild<ChatPictureCard *>();
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->url().path().endsWith(QStringLiteral("/media/seed/scene-1.png"))) << picture->url().toString().toStdString();
    EXPECT_TRUE(waitUntil([&] { return picture->hasPicture(); }, 30s)) << [&] {
        // What the stand-in saw of the picture, for a run that never got it.
        std::string seen = picture->isVisible() ? "shown; " : "not shown; ";
        for (const QAServiceLogEntry &entry : started.qa.log()) {
            if (entry.path.contains(QStringLiteral("scene-1")))
                seen += QStringLiteral("%1 %2 %3%4; ").arg(entry.method, entry.path).arg(entry.status)
                            .arg(entry.closedEarly ? QStringLiteral(" closed early") : QString()).toStdString();
        }
        return seen;
    }();
    FilmHandoffCard *card = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (card = answer->findChild<FilmHandoffCard *>()) != nullptr && card->isVisible(); }, 10s));
    EXPECT_EQ(card->titleLabel()->text(), QStringLiteral("A lighthouse keeper who"));
    EXPECT_EQ(card->summaryLabel()->text(), QStringLiteral("30 s · 16:9"));
    // The card lies under the picture, in the answer's own row.
    EXPECT_GT(card->mapTo(answer, QPoint()).y(), picture->mapTo(answer, QPoint()).y());
    EXPECT_EQ(shownState(started.qa, "/__generation").value("totalCharges").toInt(-1), 0);

    // With a director: the film workspace opens with the idea; "Start the film" asks its price, Send makes it.
    // The card names its director once the account's directors are read.
    ASSERT_TRUE(waitUntil([&] { return card->state().director().has_value() && card->mainButton()->isEnabled(); }, 20s));
    QTest::mouseClick(card->mainButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return root.navigator().screen() == RootScreen::film(); }, 20s));
    StoryChatWorkspaceView *workspace = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (workspace = visible<StoryChatWorkspaceView>(root)) != nullptr; }, 20s));
    StoryChatWorkspaceState &state = workspace->state();
    ASSERT_TRUE(waitUntil([&] { return state.makingNewFilm() && state.agent().has_value() && !state.agentLoading(); }, 30s))
        << "making a new film " << state.makingNewFilm() << ", director " << state.agent().has_value() << ", loading "
        << state.agentLoading() << ", open film " << state.selected().has_value() << ", the workspace says "
        << failures(*workspace).join(QStringLiteral(" | ")).toStdString();
    ASSERT_TRUE(state.draft().has_value());
    EXPECT_EQ(state.draft()->idea, kIdea);
    StoryChatNewFilmBar *bar = workspace->newFilmBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(waitUntil([&] { return bar->isVisible() && bar->startButton()->isEnabled(); }, 20s));
    const std::vector<StoryChatConversation> filmsBefore = StoryChatLists::of(model)->storyChatFilms();
    QTest::mouseClick(bar->startButton(), Qt::LeftButton);
    QMessageBox *question = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        question = window.findChild<QMessageBox *>(QStringLiteral("storyChatWorkspace.paidSend"));
        return question && question->isVisible();
    }, 30s));
    QAbstractButton *send = nullptr;
    for (QAbstractButton *button : question->buttons()) {
        if (question->buttonRole(button) == QMessageBox::AcceptRole)
            send = button;
    }
    ASSERT_NE(send, nullptr);
    // The price the stand-in quoted for the director's reply.
    EXPECT_EQ(send->text(), QStringLiteral("Send · ≈ 4 cr"));
    QTest::mouseClick(send, Qt::LeftButton);
    window.activateWindow();

    // The new film opens in the workspace, from the chat's idea.
    ASSERT_TRUE(waitUntil([&] { return state.selected().has_value(); }, 45s))
        << "the workspace says " << failures(*workspace).join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(root.navigator().screen(), RootScreen::film());
    EXPECT_EQ(visible<StoryChatWorkspaceView>(root), workspace);
    EXPECT_EQ(state.selected()->project.title, QStringLiteral("A lighthouse keeper who"));
    EXPECT_TRUE(std::none_of(filmsBefore.begin(), filmsBefore.end(),
        [&](const StoryChatConversation &film) { return film.project.id == state.selected()->project.id; }));
    // One film made and one message to its director delivered, after the price was asked once.
    int creations = 0;
    for (const QJsonObject &action : started.qa.toolArguments(QLatin1String("storychat_production_action"))) {
        if (action.value("action").toString() == u"create_storychat_project" && action.value("confirm").toBool()) {
            ++creations;
            const QJsonObject parameters = action.value("parameters").toObject();
            EXPECT_EQ(parameters.value("topic").toString(), kIdea);
            EXPECT_EQ(parameters.value("target_duration").toInt(), 30);
            EXPECT_EQ(parameters.value("aspect_ratio").toString(), QStringLiteral("16:9"));
        }
    }
    EXPECT_EQ(creations, 1);
    int priced = 0;
    int delivered = 0;
    for (const QJsonObject &message : started.qa.toolArguments(QLatin1String("storychat_send_message")))
        ++(message.value("confirm").toBool() ? delivered : priced);
    EXPECT_EQ(priced, 1);
    EXPECT_EQ(delivered, 1);
    // Still nothing charged for the chat message itself.
    EXPECT_EQ(shownState(started.qa, "/__generalchat").value("sends").toArray().size(), 1);
}
