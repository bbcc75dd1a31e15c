// The director chat window's conversation: the pending bubble's source, earlier pages, the rest of long messages,
// and a director's decisions resolved only when their command can go to the director, kept when it cannot.
#include "tests/storychat/chatwindow/ChatScreenFixture.h"

#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/storychat/StoryChatSession.h"
#include "Tessary/storychat/chatwindow/ChatScreenRules.h"

#include <gtest/gtest.h>

namespace tessary::test {
namespace {

// Fills id, role and content and leaves the other fields at their defaults.
StoryChatMessage message(const char *id, const char *role, const char *content)
{
    StoryChatMessage made;
    made.id = QString::fromUtf8(id);
    made.role = QString::fromUtf8(role);
    made.content = QString::fromUtf8(content);
    return made;
}

// The sources have an order: a row drops the source that won the row before, while the last sent
// message is passed in all four. With outgoing and pending both set, "Typed now" wins; without
// outgoing, "Running"; with neither, "Sent before", until the list shows that it was delivered.
TEST(ChatPendingBubble, TheOutgoingMessageThenTheSessionsThenTheLastSentUntilItIsListed)
{
    const QString thread = QStringLiteral("t");
    const PendingChatMessage outgoing = PendingChatMessage::make(QStringLiteral("Typed now"));
    StoryChatIntent pending;
    pending.scope = QStringLiteral("s");
    pending.threadID = thread;
    pending.content = QStringLiteral("Running");
    const LastSentChatMessage sent{thread, PendingChatMessage::make(QStringLiteral("Sent before"))};
    // "Sent before" stands first of six, outside the last four (ids 3 to 6), so this old message
    // with the same text does not count as the delivery of the new one.
    const std::vector<StoryChatMessage> older{message("1", "user", "Sent before"), message("2", "assistant", "a"),
        message("3", "user", "x"), message("4", "user", "y"), message("5", "user", "z"), message("6", "user", "w")};
    // The match is second of three, inside the last four, and has spaces around it: the texts must
    // be compared trimmed for it to count as delivered.
    const std::vector<StoryChatMessage> recent{message("1", "user", "x"), message("2", "user", " Sent before "),
        message("3", "assistant", "Fine.")};

    struct Case {
        const char *name;
        std::optional<PendingChatMessage> outgoing;
        std::optional<StoryChatIntent> pending;
        std::vector<StoryChatMessage> messages;
        std::optional<QString> shown;
    };
    const Case cases[] = {
        {"outgoing set", outgoing, pending, recent, QStringLiteral("Typed now")},
        {"session pending", std::nullopt, pending, recent, QStringLiteral("Running")},
        {"last sent, not among the last four", std::nullopt, std::nullopt, older, QStringLiteral("Sent before")},
        {"last sent delivered", std::nullopt, std::nullopt, recent, std::nullopt},
    };
    for (const Case &item : cases) {
        const std::optional<PendingChatMessage> shown =
            chatPendingMessage(item.outgoing, item.pending, std::nullopt, sent, thread, item.messages);
        EXPECT_EQ(shown ? std::optional<QString>(shown->content) : std::nullopt, item.shown) << item.name;
    }

    // A production command (creation parameters) or another thread's request shows no bubble; the session's error is
    // the bubble's failure.
    StoryChatIntent command = pending;
    command.parameters = JSONValue::Object{{QStringLiteral("aspect_ratio"), JSONValue(QStringLiteral("9:16"))}};
    EXPECT_FALSE(chatPendingMessage(std::nullopt, command, std::nullopt, std::nullopt, thread, recent));
    StoryChatIntent elsewhere = pending;
    elsewhere.threadID = QStringLiteral("other");
    EXPECT_FALSE(chatPendingMessage(std::nullopt, elsewhere, std::nullopt, std::nullopt, thread, recent));
    const auto failed = chatPendingMessage(std::nullopt, pending, QStringLiteral("No credits left."), std::nullopt,
        thread, recent);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->failure, QStringLiteral("No credits left."));
    EXPECT_EQ(failed->id, QUuid::fromString(pending.id));
    // The last message sent to another thread is not this thread's bubble.
    EXPECT_FALSE(chatPendingMessage(std::nullopt, std::nullopt, std::nullopt, sent, QStringLiteral("u"), older));
}

TEST(ChatDecisionLabels, PricesReadAsTheFigureSentAndAnUnreadablePriceSaysSo)
{
    // The third field is the price: 0.0 is free, while nullopt is a price that could not be read
    // and must not pass for free.
    const DirectorDecisions::Option free{QStringLiteral("Keep"), QString(), 0.0, false};
    const DirectorDecisions::Option priced{QStringLiteral("Reshoot"), QString(), 12.6, true};
    const DirectorDecisions::Option unknown{QStringLiteral("Odd"), QString(), std::nullopt, false};
    EXPECT_EQ(decisionConfirmationLabel(free, QStringLiteral("en")), QStringLiteral("Keep"));
    // 12.6 is shown with its fraction, not rounded to 13, so the figure confirmed is the figure
    // sent.
    EXPECT_EQ(decisionConfirmationLabel(priced, QStringLiteral("en")), QStringLiteral("Reshoot \u00b7 12.6 cr"));
    EXPECT_EQ(decisionConfirmationLabel(unknown, QStringLiteral("en")), QStringLiteral("Odd \u00b7 price not given"));
    EXPECT_EQ(decisionOptionPrice(free, QStringLiteral("en")), QString());
    EXPECT_EQ(decisionOptionPrice(priced, QStringLiteral("en")), QStringLiteral("\u00b7 12.6 cr"));
    EXPECT_EQ(decisionOptionPrice(priced, QStringLiteral("en"), true), QStringLiteral("\u00b7 Check again"));
    // A whole number loses its decimals and gets the language's thousands separator: 1234.0 reads
    // "1,234".
    const DirectorDecisions::Option large{QStringLiteral("Film"), QString(), 1234.0, false};
    EXPECT_EQ(decisionOptionPrice(large, QStringLiteral("en")), QStringLiteral("\u00b7 1,234 cr"));
}

// Replaces the base fixture's transcripts with pages written out as JSON, and adds the reads of
// single messages. The base constructor runs first, so the handler set here for
// storychat_read_thread is the one that stays. The handlers read the fields when called, so a test
// can change a page between two reads.
struct ChatConversationTest : ChatScreenFixture, ::testing::Test {
    ChatConversationTest()
    {
        server.handlers[QStringLiteral("storychat_read_thread")] = [this](const StoryboardToolCall &call) {
            const JSONValue arguments(call.arguments);
            const bool earlier = arguments["before_id"].plainText().has_value();
            return textResult(earlier ? earlierPage : firstPage);
        };
        server.handlers[QStringLiteral("storychat_read_message")] = [this](const StoryboardToolCall &call) {
            const JSONValue arguments(call.arguments);
            // A card's presentation is read with the same tool. Answering it apart keeps that read
            // from using up a piece or adding an offset.
            if (arguments["part"].plainText() == QStringLiteral("presentation"))
                return textResult(presentation);
            // -1 records a call whose offset is absent or cannot be read, so it shows up when the
            // offsets are compared.
            offsets.push_back(storyChatOffset(&arguments["offset"]).value_or(-1));
            // Runs before the answer is returned, so what it changes in the screen happens while
            // the read is still waiting.
            if (onPiece)
                onPiece();
            return textResult(pieces.empty() ? QStringLiteral("{}") : pieces.takeFirst());
        };
        addThread("t", "Harbour");
    }

    // firstPage has to be set before this, since the opening read returns it. A failed ASSERT
    // leaves just this function, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void openThread()
    {
        makeScreen();
        screen->start();
        ASSERT_TRUE(waitUntil([this] { return screen->selected() && !screen->busy(); }));
    }

    // Searches from the newest call back and returns an empty object if the tool was not called.
    [[nodiscard]] JSONValue::Object lastCall(const char *tool) const
    {
        for (auto call = server.calls.rbegin(); call != server.calls.rend(); ++call) {
            if (call->name == QLatin1String(tool))
                return call->arguments;
        }
        return {};
    }

    QString firstPage;
    QString earlierPage;
    QString presentation = QStringLiteral("{}");
    QStringList pieces;
    std::vector<qint64> offsets;
    std::function<void()> onPiece;
};

TEST_F(ChatConversationTest, EarlierPagesGoInFrontWithoutRepeatsUntilTheCursorEnds)
{
    firstPage = QStringLiteral(R"({"messages": [{"id": "m3", "role": "user", "content": "three"},
        {"id": "m4", "role": "assistant", "content": "four"}], "before_id": 3})");
    // m3 comes back with other text to show which copy wins: the one already listed. Pages [m3,
    // m4] and [m1, m2, m3] join to one, two, three, four, and the null before_id ends the paging.
    earlierPage = QStringLiteral(R"({"messages": [{"id": "m1", "role": "user", "content": "one"},
        {"id": "m2", "role": "assistant", "content": "two"}, {"id": "m3", "role": "user", "content": "three again"}],
        "before_id": null})");
    ASSERT_NO_FATAL_FAILURE(openThread());
    EXPECT_EQ(screen->beforeID(), QStringLiteral("3"));
    run(screen->loadEarlier());
    QStringList contents;
    for (const StoryChatMessage &shown : screen->messages())
        contents << shown.content;
    EXPECT_EQ(contents, (QStringList{"one", "two", "three", "four"}));
    EXPECT_FALSE(screen->beforeID());
    EXPECT_EQ(JSONValue(server.calls.back().arguments)["before_id"].plainText(), QStringLiteral("3"));
    // Without a cursor a press reads nothing.
    const int reads = sent("storychat_read_thread");
    run(screen->loadEarlier());
    EXPECT_EQ(sent("storychat_read_thread"), reads);
}

TEST_F(ChatConversationTest, TheRestOfAMessageIsAppendedInOrderAndAPieceForAMessageGoneIsDropped)
{
    firstPage = QStringLiteral(R"({"messages": [{"id": "m1", "role": "assistant", "content": "Once ", "next_offset": 5}]})");
    // An offset may come as text with a fraction: "10.9" is taken as 10, and the second read
    // starts there.
    pieces = {QStringLiteral(R"({"content": "upon ", "next_offset": "10.9"})"),
        QStringLiteral(R"({"content": "a time.", "next_offset": 10})")};
    ASSERT_NO_FATAL_FAILURE(openThread());
    run(screen->readRest(QStringLiteral("m1")));
    ASSERT_EQ(screen->messages().size(), 1u);
    EXPECT_EQ(screen->messages()[0].content, QStringLiteral("Once upon "));
    EXPECT_EQ(screen->messages()[0].nextOffset, 10);
    // A service that names the offset just read again ends the message instead of reading it forever.
    run(screen->readRest(QStringLiteral("m1")));
    EXPECT_EQ(screen->messages()[0].content, QStringLiteral("Once upon a time."));
    EXPECT_FALSE(screen->messages()[0].nextOffset);
    EXPECT_EQ(offsets, (std::vector<qint64>{5, 10}));

    // The thread is read again while a piece is on its way: the piece is dropped.
    firstPage = QStringLiteral(R"({"messages": [{"id": "m9", "role": "assistant", "content": "New", "next_offset": 3}]})");
    // The reload puts m9 in place of m1 with an open offset, so the next readRest() has something
    // to ask for.
    run(screen->reloadSelected());
    firstPage = QStringLiteral(R"({"messages": []})");
    pieces = {QStringLiteral(R"({"content": " tail", "next_offset": 8})")};
    // The list is emptied from inside the service's answer, after the request for m9 left and
    // before its piece is handled. Adding " tail" then must neither fail nor bring a message back.
    onPiece = [this] { screen->setMessages({}); };
    run(screen->readRest(QStringLiteral("m9")));
    EXPECT_TRUE(screen->messages().empty());
}

// Scripts a decision from card to command: the action returns turn-1, the turn's status is
// completed, and the action's result names the command that then goes to the director. A test can
// hold one answer to stop the chain at that step.
struct ChatDecisionTest : ChatConversationTest {
    ChatDecisionTest()
    {
        firstPage = QStringLiteral(R"({"messages": [{"id": "stop-1", "role": "assistant", "content": "", "card_type": "agent_stop"}]})");
        // The card is JSON text inside the content field, hence the doubled escapes. Its one
        // option, index 0, costs 12 credits and carries "Reshoot scene 2", the text the tests look
        // for in the session.
        presentation = QStringLiteral(R"({"content": "{\"card_type\": \"agent_stop\", \"metadata\": {\"title\": \"Reshoot?\", \"options\": [{\"label\": \"Reshoot\", \"cost_credits\": 12, \"result_command\": \"Reshoot scene 2\"}]}}"})");
        reply("storychat_production_action", QStringLiteral(R"({"turn_id": "turn-1"})"));
        reply("storychat_turn_status", QStringLiteral(R"({"status": "completed"})"));
        reply("storychat_action_result", QStringLiteral(R"({"available": true, "content": "{\"success\": true, \"command\": \"Reshoot scene 2\"}"})"));
        // The command's delivery to the director is answered without a turn (no answer it can take in), so the request
        // stays with the session (a refused delivery would give it back to be priced anew).
        reply("storychat_send_message", QStringLiteral(R"({"accepted": true})"));
    }

    // The thread open with its one decision card loaded.
    void openCard()
    {
        ASSERT_NO_FATAL_FAILURE(openThread());
        // The card needs a read of its own after the thread's, so an idle screen does not yet mean
        // that it is listed.
        ASSERT_TRUE(waitUntil([this] { return screen->decisions()->open().size() == 1; }));
        card = screen->decisions()->open().front();
    }

    // A plain request for the same thread and account. Submitted and not run, it stays pending and
    // keeps the session busy.
    StoryChatIntent otherRequest() const
    {
        StoryChatIntent intent;
        intent.scope = *scope();
        intent.threadID = QStringLiteral("t");
        intent.content = QStringLiteral("Something else");
        return intent;
    }

    DirectorDecisions::Card card;
};

TEST_F(ChatDecisionTest, AConfirmedOptionIsResolvedOnceAndItsCommandGoesToTheDirector)
{
    ASSERT_NO_FATAL_FAILURE(openCard());
    screen->pickDecisionOption(card, 0);
    ASSERT_TRUE(screen->pendingDecision());
    EXPECT_EQ(sent("storychat_production_action"), 0);
    run(screen->confirmDecision());
    EXPECT_FALSE(screen->pendingDecision());
    EXPECT_EQ(sent("storychat_production_action"), 1);
    ASSERT_TRUE(screen->session()->pending());
    EXPECT_EQ(screen->session()->pending()->content, QStringLiteral("Reshoot scene 2"));
    EXPECT_EQ(screen->session()->pending()->threadID, QStringLiteral("t"));
    // Empty because the session took the command; a refused one would be kept here.
    EXPECT_FALSE(screen->heldCommand());
}

TEST_F(ChatDecisionTest, WhileTheSessionIsBusyNothingIsResolved)
{
    ASSERT_NO_FATAL_FAILURE(openCard());
    screen->session()->submit(otherRequest());
    screen->pickDecisionOption(card, 0);
    run(screen->confirmDecision());
    // The busy check has to come before the resolution: once resolved, the choice is recorded and
    // its command would have nowhere to go. The card stays open for a later try.
    EXPECT_EQ(sent("storychat_production_action"), 0);
    ASSERT_TRUE(screen->error());
    EXPECT_TRUE(screen->error()->contains(QStringLiteral("busy")));
    EXPECT_EQ(screen->decisions()->open().size(), 1u);
}

TEST_F(ChatDecisionTest, ACommandTheSessionRefusesIsKeptAndItsRetrySendsTheSameRequest)
{
    ASSERT_NO_FATAL_FAILURE(openCard());
    // The session turns to another account while the choice is recorded, so it refuses the command.
    const auto gate = hold("storychat_turn_status");
    screen->pickDecisionOption(card, 0);
    auto confirming = screen->confirmDecision();
    ASSERT_TRUE(waitUntil([this] { return screen->decisions()->busyCard().has_value(); }));
    screen->session()->setScope(QStringLiteral("elsewhere"));
    gates.clear();
    gate->complete();
    run(std::move(confirming));
    ASSERT_TRUE(screen->heldCommand());
    EXPECT_EQ(screen->heldCommand()->content, QStringLiteral("Reshoot scene 2"));
    EXPECT_TRUE(screen->error());
    EXPECT_FALSE(screen->session()->pending());
    // While it still refuses, the command stays; no second resolution can start meanwhile.
    const QString keptID = screen->heldCommand()->id;
    run(screen->retryHeldCommand());
    ASSERT_TRUE(screen->heldCommand());
    EXPECT_EQ(screen->heldCommand()->id, keptID);

    // The retry sends the kept request under its own id (its op_id); the card is not resolved again.
    screen->session()->setScope(*scope());
    run(screen->retryHeldCommand());
    EXPECT_FALSE(screen->heldCommand());
    EXPECT_FALSE(screen->error());
    ASSERT_TRUE(screen->session()->pending());
    EXPECT_EQ(screen->session()->pending()->id, keptID);
    // One action for a confirmation and two retries: a retry resubmits the command and leaves the
    // card alone.
    EXPECT_EQ(sent("storychat_production_action"), 1);
}

TEST_F(ChatDecisionTest, DoNothingResolvesAtOnceAndSendsNothingToTheDirector)
{
    ASSERT_NO_FATAL_FAILURE(openCard());
    // The session is as busy as in the test where confirming is refused. Doing nothing yields no
    // command, so it needs no free session and goes through.
    screen->session()->submit(otherRequest());
    run(screen->dismissDecision(card));
    EXPECT_EQ(sent("storychat_production_action"), 1);
    EXPECT_EQ(JSONValue(lastCall("storychat_production_action"))["confirm"].asBool(), false);
    EXPECT_EQ(screen->session()->pending()->content, QStringLiteral("Something else"));
    EXPECT_FALSE(screen->heldCommand());
}

} // namespace
} // namespace tessary::test
