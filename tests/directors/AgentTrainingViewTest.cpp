// The "Teach agent" sheet offscreen: Return in the composer and an input method, the priced confirmation, the
// transcript cards and "Read more".
#include "Tessary/directors/AgentTrainingConversation.h"
#include "Tessary/directors/AgentTrainingView.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/storychat/StoryChatSession.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QInputMethodEvent>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <deque>
#include <map>

using namespace tessary;
using namespace tessary::test;

namespace {

// Puts the real view over a scripted conversation. The view opens the training thread by itself,
// so the tests wait for the thread id or the rows instead of opening it.
struct TrainingViewFixture {
    TrainingViewFixture()
        : sleeper(clock)
    {
        answers[QStringLiteral("storychat_agent_training_thread")] = {R"({"agent_id": "agent-1", "kind": "agent_training", "thread_id": "t-1"})"};
        // The next_offset on m2 is what gives the second card its "Read more". The scripted
        // continuation carries no next_offset, so one click reaches the end of the message.
        answers[QStringLiteral("storychat_read_thread")] = {
            R"({"messages": [{"id": "m1", "role": "user", "content": "Darker, please."}, {"id": "m2", "role": "assistant", "content": "Noted, and", "next_offset": 10}]})"};
        answers[QStringLiteral("storychat_read_message")] = {R"({"id": "m2", "content": " I will."})"};
        answers[QStringLiteral("storychat_send_message")] = {R"({"turn_id": "turn-1"})"};
        answers[QStringLiteral("storychat_turn_status")] = {R"({"status": "completed"})"};
        auto *conversation = new AgentTrainingConversation(QStringLiteral("agent-1"), QStringLiteral("Noir"), defaults, sleeper,
            [] { return std::optional<QString>(QStringLiteral("scope-a")); },
            [this](QString name, JSONValue::Object arguments, QString) { return reply(this, name, arguments); },
            [](QString, QString, QString) -> QCoro::Task<MessageEstimate> { co_return MessageEstimate{4.0}; });
        view = std::make_unique<AgentTrainingView>(conversation);
        view->show();
    }

    // Nothing is popped here: a tool gives the same answer however often it is called. A name
    // without an answer fails as a lost connection.
    static QCoro::Task<JSONValue::Object> reply(TrainingViewFixture *fixture, QString name, JSONValue::Object)
    {
        fixture->calls.push_back(name);
        const auto &queue = fixture->answers[name];
        if (queue.empty())
            throw MCPClientError::connectionLost(QStringLiteral("gone"));
        co_return *JSONValue::parse(queue.back()).asObject();
    }

    // Plays one step of an input method. A preedit alone leaves the composition open; a commit
    // string with an empty preedit inserts the text and closes it. sendEvent() delivers at once,
    // so the composer has handled the step when this returns.
    void compose(const QString &preedit, const QString &commit = {})
    {
        QInputMethodEvent event(preedit, {});
        if (!commit.isEmpty())
            event.setCommitString(commit);
        QCoreApplication::sendEvent(view->composer(), &event);
    }

    TestClock clock;
    TestSleeper sleeper;
    MemoryDefaults defaults;
    std::map<QString, std::deque<QByteArray>> answers;
    std::vector<QString> calls;
    // Declared last, so it is destroyed first, while the answers and calls that the conversation's
    // callbacks use still exist.
    std::unique_ptr<AgentTrainingView> view;
};

} // namespace

TEST(AgentTrainingView, ReturnWhileAnInputMethodComposesDoesNotSend)
{
    TrainingViewFixture fixture;
    // Sending needs the thread, and the view opens it asynchronously. Without this wait, the
    // disabled button below could be due to the missing thread instead of the empty text.
    ASSERT_TRUE(waitUntil([&] { return fixture.view->conversation().threadID().has_value(); }));
    AgentTrainingConversation &conversation = fixture.view->conversation();
    EXPECT_FALSE(fixture.view->sendButton()->isEnabled());
    EXPECT_EQ(fixture.view->composer()->accessibleName(), QStringLiteral("Message to the director"));

    fixture.view->composer()->setPlainText(QStringLiteral("Use colder light"));
    ASSERT_TRUE(fixture.view->sendButton()->isEnabled());
    // Opens a composition on top of text that could already be sent, so only the composition can
    // hold back the Return that follows.
    fixture.compose(QStringLiteral("ni"));
    QTest::keyClick(fixture.view->composer(), Qt::Key_Return);
    EXPECT_FALSE(conversation.confirming());

    // Commits the character and ends the composition, after which Return belongs to the composer
    // again.
    fixture.compose(QString(), QStringLiteral("你"));
    // Taken after the commit, so the comparison below sees only what Shift+Return adds: exactly
    // one line break and no confirmation.
    const QString before = fixture.view->composer()->toPlainText();
    QTest::keyClick(fixture.view->composer(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_FALSE(conversation.confirming());
    EXPECT_EQ(fixture.view->composer()->toPlainText().count(u'\n'), before.count(u'\n') + 1);

    // Plain Return asks for the price, as requestSend() does, and opens the confirmation without
    // sending.
    QTest::keyClick(fixture.view->composer(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return conversation.confirming(); }));
    EXPECT_TRUE(fixture.view->sendConfirmation()->isVisible());
    // The estimate of 4.0 is shown as "4", without a decimal, whereas 4.4 would keep its digit.
    EXPECT_TRUE(fixture.view->sendConfirmationText()->text().startsWith(QStringLiteral("≈ 4 cr")));
    EXPECT_EQ(std::count(fixture.calls.begin(), fixture.calls.end(), QStringLiteral("storychat_send_message")), 0);

    fixture.view->confirmSendButton()->click();
    // Both conditions matter: a request can stop running and still be pending, as it does when its
    // status check is lost.
    ASSERT_TRUE(waitUntil([&] { return !conversation.session().running() && !conversation.session().pending(); }));
    EXPECT_EQ(std::count(fixture.calls.begin(), fixture.calls.end(), QStringLiteral("storychat_send_message")), 1);
    EXPECT_TRUE(fixture.view->composer()->toPlainText().isEmpty());
    EXPECT_FALSE(fixture.view->sendConfirmation()->isVisible());
}

TEST(AgentTrainingView, CardsShowTheTranscriptAndReadMoreAppends)
{
    TrainingViewFixture fixture;
    // The rows appear only after the thread has been read, and the indexes used below need both of
    // them.
    ASSERT_TRUE(waitUntil([&] { return fixture.view->transcriptModel()->rowCount() == 2; }));
    TrainingTranscriptModel &model = *fixture.view->transcriptModel();
    EXPECT_EQ(model.index(0).data(TrainingTranscriptModel::captionRole).toString(), QStringLiteral("You"));
    EXPECT_EQ(model.index(1).data(TrainingTranscriptModel::captionRole).toString(), QStringLiteral("Director"));
    ASSERT_TRUE(model.index(1).data(TrainingTranscriptModel::hasMoreRole).toBool());

    QListView *list = fixture.view->transcript();
    // visualRect() gives the whole row in viewport coordinates, which is why the click goes to the
    // viewport and not to the list itself.
    const QRect card = list->visualRect(model.index(1));
    // The target comes from the delegate's own geometry, so the click follows the layout. The
    // rectangle passed in must be the card, which ends 16 pixels above the bottom of its row.
    const QPoint readMore = TrainingCardDelegate::readMoreRect(card.adjusted(0, 0, 0, -16)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, readMore);
    // The mark goes away when the continuation arrives without a next_offset, so this also waits
    // for the text checked next.
    ASSERT_TRUE(waitUntil([&] { return !model.index(1).data(TrainingTranscriptModel::hasMoreRole).toBool(); }));
    EXPECT_EQ(model.index(1).data(TrainingTranscriptModel::contentRole).toString(), QStringLiteral("Noted, and I will."));
}
