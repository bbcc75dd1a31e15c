// The training conversation: the thread check, paging, long messages, and paid sends through the session.
#include "Tessary/directors/AgentTrainingConversation.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/storychat/StoryChatSession.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>

using namespace tessary;
using namespace tessary::test;

namespace {

// Plays the service behind a conversation. answers holds a queue of JSON replies for each tool
// name, calls records what went out, and estimateOps records the op id of each pricing. Pricing
// has its own callback and does not appear in calls. The callbacks from make() point back to this
// object, so the fixture has to outlive the conversations it makes.
struct TrainingFixture {
    TrainingFixture()
        : sleeper(clock)
    {
        answers[QStringLiteral("storychat_agent_training_thread")].push_back(
            R"({"agent_id": "agent-1", "kind": "agent_training", "thread_id": 77})");
        // By default a followed turn completes at the first check. A test that needs a lost or
        // interrupted turn assigns its own queue, which replaces this one whole.
        answers[QStringLiteral("storychat_turn_status")].push_back(R"({"status": "completed", "kind": "message", "partial_text": "Noted."})");
    }

    // A static coroutine that takes its arguments by value: they live in the coroutine frame, so
    // nothing depends on the lambda that forwarded them. An exception thrown inside is held by the
    // task and surfaces where the task is awaited.
    static QCoro::Task<JSONValue::Object> reply(TrainingFixture *fixture, QString name, JSONValue::Object arguments, QString scope)
    {
        // Recorded before the throws below, so a lost or unscripted call still shows up in
        // count().
        fixture->calls.push_back({name, arguments, scope});
        // operator[] creates an empty queue for a name that was not scripted, and the check that
        // follows turns it into a connection failure.
        auto &queue = fixture->answers[name];
        if (queue.empty())
            throw MCPClientError::connectionLost(QStringLiteral("unscripted ") + name);
        // With two answers A and B, the first call gets A and drops it, and later calls get B. The
        // copy is taken before pop_front() removes the element it came from.
        const QByteArray json = queue.size() > 1 ? queue.front() : queue.back(); // the last answer stands
        if (queue.size() > 1)
            queue.pop_front();
        // The bare word is a marker, not JSON: it plays a reply that never arrives. Followed by
        // another answer it is popped first, so the next call gets that answer.
        if (json == "lost")
            throw MCPClientError::connectionLost(QStringLiteral("gone"));
        co_return *JSONValue::parse(json).asObject();
    }

    // The estimate as the service's reply reads.
    static QCoro::Task<MessageEstimate> price(TrainingFixture *fixture, QString /*threadID*/, QString /*content*/, QString opID)
    {
        fixture->estimateOps.push_back(opID);
        // The scripted text goes through messageEstimate(), so the tests also cover how a reply is
        // read, including one that says the message has already started.
        co_return messageEstimate(*JSONValue::parse(fixture->estimateReply).asObject());
    }

    // Each call builds a new conversation over the same defaults, which is how a restart is
    // played: what an earlier one saved is there for the next. The scope callback returns the
    // member's value at the time it is called, not at the time of make().
    std::unique_ptr<AgentTrainingConversation> make()
    {
        return std::make_unique<AgentTrainingConversation>(QStringLiteral("agent-1"), QStringLiteral("Noir"), defaults,
            sleeper, [this] { return scope; },
            [this](QString name, JSONValue::Object arguments, QString callScope) {
                return reply(this, std::move(name), std::move(arguments), std::move(callScope));
            },
            [this](QString threadID, QString content, QString opID) { return price(this, threadID, content, opID); });
    }

    [[nodiscard]] int count(const char *name) const
    {
        return int(std::count_if(calls.begin(), calls.end(), [&](const auto &call) { return call.name == QLatin1String(name); }));
    }

    struct Call {
        QString name;
        JSONValue::Object arguments;
        QString scope;
    };
    // Declared before sleeper because sleeper is constructed from it, and members are built in the
    // order of their declaration.
    TestClock clock;
    TestSleeper sleeper;
    MemoryDefaults defaults;
    std::optional<QString> scope = QStringLiteral("scope-a");
    std::map<QString, std::deque<QByteArray>> answers;
    std::vector<Call> calls;
    std::vector<QString> estimateOps;
    QByteArray estimateReply = R"({"estimated_credits": 4.4})";
};

// Reduces the transcript to its ids in order, so one comparison checks both which messages were
// kept and where they stand.
QStringList idsOf(const AgentTrainingConversation &conversation)
{
    QStringList ids;
    for (const StoryChatMessage &message : conversation.messages())
        ids << message.id;
    return ids;
}

} // namespace

TEST(AgentTrainingConversation, OnlyTheDirectorsTrainingThreadIsAccepted)
{
    // The refused rows are wrong in one field each: another director, another kind, a kind that is
    // a number, no thread id. The last row has none of the fields.
    const struct {
        const char *answer;
        bool accepted;
    } cases[] = {
        {R"({"agent_id": "agent-1", "kind": "agent_training", "thread_id": 77})", true},
        {R"({"agent_id": "agent-2", "kind": "agent_training", "thread_id": "t"})", false},
        {R"({"agent_id": "agent-1", "kind": "film", "thread_id": "t"})", false},
        {R"({"agent_id": "agent-1", "kind": 1, "thread_id": "t"})", false},
        {R"({"agent_id": "agent-1", "kind": "agent_training"})", false},
        {R"({})", false},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.answer);
        TrainingFixture fixture;
        // Assignment replaces the answer queued by the constructor. A push_back would leave the
        // good answer in front, and the row's own answer would not be the one read.
        fixture.answers[QStringLiteral("storychat_agent_training_thread")] = {entry.answer};
        fixture.answers[QStringLiteral("storychat_read_thread")] = {R"({})"};
        auto conversation = fixture.make();
        run(conversation->openTrainingThread());
        EXPECT_EQ(conversation->threadID().has_value(), entry.accepted);
        EXPECT_EQ(conversation->failure().has_value(), !entry.accepted);
        if (!entry.accepted) {
            EXPECT_EQ(conversation->failure(), MCPClientError::invalidResponse().message());
        }
        // The busy mark has to be released on the refused path too, not just after a successful
        // open.
        EXPECT_FALSE(conversation->busy());
        // The session's scope joins the account scope, ".training." and the agent id, which gives
        // each director's saved request its own place. It is the same whether the thread was
        // accepted or refused.
        EXPECT_EQ(conversation->session().scope(), QStringLiteral("scope-a.training.agent-1"));
    }
    TrainingFixture fixture;
    fixture.answers[QStringLiteral("storychat_read_thread")] = {R"({})"};
    auto conversation = fixture.make();
    run(conversation->openTrainingThread());
    // The service sent the number 77; the conversation keeps thread ids as text.
    EXPECT_EQ(conversation->threadID(), QStringLiteral("77"));

    TrainingFixture signedOut;
    // Without an account scope, opening ends before the first request, so not even the thread
    // lookup goes out.
    signedOut.scope.reset();
    auto idle = signedOut.make();
    run(idle->openTrainingThread());
    EXPECT_TRUE(signedOut.calls.empty());
}

TEST(AgentTrainingConversation, PagesAddOnlyNewMessagesInFrontAndReadMoreAppends)
{
    TrainingFixture fixture;
    // Three pages from newest to oldest, one taken per load. The first has four entries, but only
    // m3 and m4 are kept: the third has an empty id and the fourth has the role system.
    fixture.answers[QStringLiteral("storychat_read_thread")] = {
        R"({"messages": [{"id": "m3", "role": "user", "content": "c"}, {"id": "m4", "role": "assistant", "content": "Use", "next_offset": 3}, {"id": "", "role": "user"}, {"id": "x", "role": "system"}], "before_id": "m3"})",
        R"({"messages": [{"id": "m2", "role": "assistant", "content": "b"}, {"id": "m3", "role": "user", "content": "changed"}], "before_id": 2})",
        R"({"messages": [{"id": "m1", "role": "user", "content": "a"}]})"};
    fixture.answers[QStringLiteral("storychat_read_message")] = {R"({"id": "m4", "content": " colder light", "next_offset": "15.9"})",
        R"({"id": "m4"})"};
    auto conversation = fixture.make();
    run(conversation->openTrainingThread());
    EXPECT_EQ(idsOf(*conversation), (QStringList{QStringLiteral("m3"), QStringLiteral("m4")}));
    EXPECT_EQ(conversation->beforeID(), QStringLiteral("m3"));

    // Passing true asks for the page before the current cursor, which is m3 at this point.
    run(conversation->loadThread(true));
    EXPECT_EQ(fixture.calls.back().arguments.at(QStringLiteral("before_id")), JSONValue("m3"));
    // The second page brings m2 and m3. m3 is already held, so only m2 goes in front.
    EXPECT_EQ(idsOf(*conversation), (QStringList{QStringLiteral("m2"), QStringLiteral("m3"), QStringLiteral("m4")}));
    EXPECT_EQ(conversation->messages()[1].content, QStringLiteral("c")); // a known id is not replaced
    // This cursor arrived as the number 2 and is kept as text, as a thread id is.
    EXPECT_EQ(conversation->beforeID(), QStringLiteral("2"));
    run(conversation->loadThread(true));
    // m1 goes in front of the other three. Its page has no before_id, and that clears the cursor:
    // there is nothing older to ask for.
    EXPECT_EQ(conversation->messages().size(), 4u);
    EXPECT_FALSE(conversation->beforeID());

    run(conversation->readMore(QStringLiteral("m4")));
    // The offset sent is the next_offset that came with m4 in the first page.
    EXPECT_EQ(fixture.calls.back().arguments.at(QStringLiteral("offset")), JSONValue(3));
    // m4 is now at index 3, after two older pages went in front. "Use" and " colder light" are
    // joined as they are; the space between them comes from the reply.
    EXPECT_EQ(conversation->messages()[3].content, QStringLiteral("Use colder light"));
    // The offset came as the text "15.9" and is cut to 15, not rounded to 16.
    EXPECT_EQ(conversation->messages()[3].nextOffset, 15);
    run(conversation->readMore(QStringLiteral("m4")));
    // A reply with neither content nor next_offset ends the message: the offset is cleared, and
    // this does not count as a failure.
    EXPECT_FALSE(conversation->messages()[3].nextOffset);
    EXPECT_FALSE(conversation->failure());

    // A message that a refresh replaced meanwhile is not written into.
    fixture.answers[QStringLiteral("storychat_read_message")] = {R"({"id": "m9", "content": "x"})"};
    // The queues are read when a call is made, so answers assigned after make() still apply to
    // this conversation.
    auto other = fixture.make();
    fixture.answers[QStringLiteral("storychat_read_thread")] = {R"({"messages": [{"id": "m9", "role": "assistant", "content": "a", "next_offset": 1}]})"};
    run(other->openTrainingThread());
    // The reply names m8 although m9 was asked for. It is refused as an invalid response, and m9
    // keeps its text "a".
    fixture.answers[QStringLiteral("storychat_read_message")] = {R"({"id": "m8", "content": "x"})"};
    run(other->readMore(QStringLiteral("m9")));
    EXPECT_EQ(other->failure(), MCPClientError::invalidResponse().message());
    EXPECT_EQ(other->messages()[0].content, QStringLiteral("a"));
}

TEST(AgentTrainingConversation, ASendIsPricedConfirmedAndCarriedByTheSession)
{
    TrainingFixture fixture;
    fixture.answers[QStringLiteral("storychat_read_thread")] = {R"({})"};
    fixture.answers[QStringLiteral("storychat_send_message")] = {R"({"turn_id": "turn-1"})"};
    auto conversation = fixture.make();
    run(conversation->openTrainingThread());
    EXPECT_FALSE(conversation->canSend());
    // Text of spaces and line breaks alone counts as empty, while spaces around real words do not
    // prevent a send.
    conversation->setText(QStringLiteral(" \n "));
    EXPECT_FALSE(conversation->canSend());
    conversation->setText(QStringLiteral(" Use colder light. "));
    ASSERT_TRUE(conversation->canSend());

    // Fetches the price and stops at the confirmation; the paid request is left to send().
    run(conversation->requestSend());
    EXPECT_TRUE(conversation->confirming());
    EXPECT_EQ(conversation->estimate(), 4.4);
    ASSERT_EQ(fixture.estimateOps.size(), 1u);
    EXPECT_EQ(trainingSendConfirmationText(conversation->estimate()),
        QStringLiteral("≈ 4.4 cr\nTraining replies spend credits. The final token-based cost is determined by the server, "
                       "not a fixed price."));
    // With no estimate there is no credits line above the explanation.
    EXPECT_FALSE(trainingSendConfirmationText(std::nullopt).contains(QStringLiteral("cr\n")));
    EXPECT_EQ(fixture.count("storychat_send_message"), 0); // nothing is sent before the confirmation

    run(conversation->send());
    EXPECT_FALSE(conversation->confirming());
    EXPECT_TRUE(conversation->text().isEmpty());
    // Asserted rather than expected, because the iterator found next is dereferenced without a
    // further check.
    ASSERT_EQ(fixture.count("storychat_send_message"), 1);
    const auto send = std::find_if(fixture.calls.begin(), fixture.calls.end(),
        [](const auto &call) { return call.name == QLatin1String("storychat_send_message"); });
    // The test for blank text does not change the content, which goes out with its outer spaces.
    EXPECT_EQ(send->arguments.at(QStringLiteral("content")), JSONValue(" Use colder light. "));
    EXPECT_EQ(send->arguments.at(QStringLiteral("thread_id")), JSONValue("77"));
    EXPECT_TRUE(send->arguments.at(QStringLiteral("op_id")).asString()->endsWith(QStringLiteral(".message")));
    // The part before the first dot is compared with the op id used for pricing: the two requests
    // must not share one.
    EXPECT_NE(send->arguments.at(QStringLiteral("op_id")).asString()->section(u'.', 0, 0), fixture.estimateOps[0]);
    EXPECT_EQ(send->scope, QStringLiteral("scope-a")); // calls go out under the account scope
    // The default turn status is completed, so the saved request is already gone when send() has
    // finished.
    EXPECT_FALSE(conversation->session().pending());
    EXPECT_EQ(fixture.calls.back().name, QStringLiteral("storychat_read_thread")); // the reply is read in
}

TEST(AgentTrainingConversation, AnInterruptedSendIsResumedAfterARestartWithoutSendingTwice)
{
    TrainingFixture fixture;
    fixture.answers[QStringLiteral("storychat_read_thread")] = {R"({})"};
    fixture.answers[QStringLiteral("storychat_send_message")] = {R"({"turn_id": "turn-1"})"};
    // The first status check is lost; later ones report the turn as completed.
    fixture.answers[QStringLiteral("storychat_turn_status")] = {"lost", R"({"status": "completed"})"};
    {
        // The inner block ends this conversation while its request is still open, so only what was
        // written to the defaults reaches the next one.
        auto conversation = fixture.make();
        run(conversation->openTrainingThread());
        conversation->setText(QStringLiteral("Teach"));
        run(conversation->requestSend());
        run(conversation->send());
        // The message was accepted as turn-1, but its outcome is unknown. The request therefore
        // stays pending next to the error instead of being dropped.
        EXPECT_TRUE(conversation->session().pending());
        EXPECT_TRUE(conversation->session().error());
        EXPECT_FALSE(conversation->canSend());
    }
    auto restarted = fixture.make();
    // Opening finds the saved request but does not check its turn. Had it asked, the completed
    // status would have ended the request before the next assertion.
    run(restarted->openTrainingThread());
    ASSERT_TRUE(restarted->session().pending());
    EXPECT_EQ(restarted->session().status(), QStringLiteral("Request saved. Resume checking its status."));
    run(restarted->resume());
    EXPECT_FALSE(restarted->session().pending());
    // Resuming asks for the turn's status and does not repeat the message, so the count is still
    // the one send made before the restart.
    EXPECT_EQ(fixture.count("storychat_send_message"), 1);

    // A failed request of another director's training or of the films is not this one's.
    EXPECT_FALSE(fixture.defaults.contains(StoryChatSession::storageKey(QStringLiteral("scope-a"))));
}

TEST(AgentTrainingConversation, ATerminalFailureIsClosedOnlyAfterReview)
{
    TrainingFixture fixture;
    fixture.answers[QStringLiteral("storychat_read_thread")] = {R"({})"};
    fixture.answers[QStringLiteral("storychat_send_message")] = {R"({"turn_id": "turn-1"})"};
    fixture.answers[QStringLiteral("storychat_turn_status")] = {R"({"status": "interrupted"})"};
    auto conversation = fixture.make();
    run(conversation->openTrainingThread());
    conversation->setText(QStringLiteral("Teach"));
    // send() goes out here without requestSend() before it: pricing is a separate step, not a
    // condition of sending.
    run(conversation->send());
    // An interrupted turn is final, yet its request remains stored until closeReviewedRequest()
    // removes it.
    ASSERT_TRUE(conversation->session().terminalFailure());
    ASSERT_TRUE(conversation->session().requiresReview());
    conversation->closeReviewedRequest();
    EXPECT_FALSE(conversation->session().pending());
    EXPECT_FALSE(fixture.defaults.contains(StoryChatSession::storageKey(QStringLiteral("scope-a.training.agent-1"))));
}

TEST(AgentTrainingConversation, AnEstimateThatStartedTheMessageIsFollowedNeverSentAgain)
{
    struct Case {
        const char *name;
        const char *estimateReply;
        std::optional<const char *> followedTurn; // none: the reply names no turn to follow
    };
    // A turn id or a started mark is enough, even the text "true". The credits given in two of the
    // rows do not bring up a confirmation, because the message is already on its way.
    const Case cases[] = {
        {"a turn id", R"({"turn_id": "turn-9", "estimated_credits": 4})", "turn-9"},
        {"a numeric turn id with started", R"({"started": true, "turn_id": 41})", "41"},
        {"started without a turn", R"({"started": true, "estimated_credits": 4})", std::nullopt},
        {"started as text", R"({"started": "true"})", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TrainingFixture fixture;
        fixture.estimateReply = c.estimateReply;
        fixture.answers[QStringLiteral("storychat_read_thread")] = {R"({})"};
        fixture.answers[QStringLiteral("storychat_send_message")] = {R"({"turn_id": "turn-other"})"};
        auto conversation = fixture.make();
        run(conversation->openTrainingThread());
        conversation->setText(QStringLiteral("Teach"));
        // Opening has already read the thread once, so the later check counts from here.
        const int reads = fixture.count("storychat_read_thread");

        run(conversation->requestSend());
        EXPECT_EQ(fixture.estimateOps.size(), 1u);
        EXPECT_FALSE(conversation->confirming());
        // The text is cleared as after a normal send; left in place, it could be sent again.
        EXPECT_TRUE(conversation->text().isEmpty());
        // Under no op id is the message sent a second time.
        EXPECT_EQ(fixture.count("storychat_send_message"), 0);
        if (c.followedTurn) {
            ASSERT_EQ(fixture.count("storychat_turn_status"), 1);
            const auto status = std::find_if(fixture.calls.begin(), fixture.calls.end(),
                [](const auto &call) { return call.name == QLatin1String("storychat_turn_status"); });
            // The turn id goes out as text even where the reply gave a number, so 41 is compared
            // as "41".
            EXPECT_EQ(status->arguments.at(QStringLiteral("turn_id")), JSONValue(QString::fromLatin1(*c.followedTurn)));
        } else {
            EXPECT_EQ(fixture.count("storychat_turn_status"), 0);
        }
        // Either way the thread is read again and shows the message.
        EXPECT_EQ(fixture.count("storychat_read_thread"), reads + 1);
        EXPECT_FALSE(conversation->session().pending());
        EXPECT_FALSE(conversation->failure());
    }
}
