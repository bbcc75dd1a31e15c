// Decision cards: reading them from presentation pages, resolving them once under a receipt, and the price sent.
#include "Tessary/directors/DirectorDecisions.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/storyboard/projects/StoryChatRemoteError.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>

using namespace tessary;
using namespace tessary::test;

namespace {

constexpr char kThread[] = "th/1"; // a "/" must not reshape the receipt key
constexpr char kScope[] = "scope-a";

using DecisionAnswer = std::function<JSONValue::Object(const JSONValue::Object &)>;

// A scripted tool service. A call takes the oldest queued answer for its name, then the standing
// one, and with neither it fails as a lost connection. Calls are recorded before they are
// answered, so a failed send can still be inspected.
struct DecisionTools {
    // The text must parse to a JSON object, because the result is dereferenced unchecked. Several
    // answers for one name are used up in the order they were added.
    void then(const char *name, const char *json)
    {
        const JSONValue::Object answer = *JSONValue::parse(QByteArray(json)).asObject();
        queued[QString::fromLatin1(name)].push_back([answer](const JSONValue::Object &) { return answer; });
    }
    // A second standing answer for the same name replaces the first; tests use this to override
    // the result that the fixture sets up.
    void always(const char *name, const char *json)
    {
        const JSONValue::Object answer = *JSONValue::parse(QByteArray(json)).asObject();
        standing[QString::fromLatin1(name)] = [answer](const JSONValue::Object &) { return answer; };
    }

    // A static coroutine with its arguments by value keeps them in its own frame. A coroutine
    // lambda with captures would lose them once the lambda object is gone.
    static QCoro::Task<JSONValue::Object> answerLater(DecisionTools *tools, QString name, JSONValue::Object arguments)
    {
        tools->calls.emplace_back(name, arguments);
        auto &queue = tools->queued[name];
        if (!queue.empty()) {
            // The answer leaves the queue before it runs, so one that throws is still used up and
            // one that calls the tools again does not meet itself.
            DecisionAnswer next = std::move(queue.front());
            queue.pop_front();
            co_return next(arguments);
        }
        const auto found = tools->standing.find(name);
        if (found == tools->standing.end())
            throw MCPClientError::connectionLost(QStringLiteral("unscripted"));
        co_return found->second(arguments);
    }

    WorkspaceToolCaller caller()
    {
        // The caller holds a plain pointer to these tools, so they must outlive each call made
        // through it.
        return [this](QString name, JSONValue::Object arguments) { return answerLater(this, name, arguments); };
    }

    [[nodiscard]] int count(const char *name) const
    {
        // Counts attempts, including those that ended in an exception.
        return int(std::count_if(calls.begin(), calls.end(), [&](const auto &call) { return call.first == QLatin1String(name); }));
    }
    [[nodiscard]] const JSONValue::Object &last(const char *name) const
    {
        // Searches from the back to find the newest call. The reference points into the call list
        // and may dangle once another call is recorded, so read it before resolving again.
        for (auto call = calls.rbegin(); call != calls.rend(); ++call) {
            if (call->first == QLatin1String(name))
                return call->second;
        }
        throw std::logic_error("no such call");
    }

    std::map<QString, std::deque<DecisionAnswer>> queued;
    std::map<QString, DecisionAnswer> standing;
    std::vector<std::pair<QString, JSONValue::Object>> calls;
};

struct DecisionsFixture {
    DecisionsFixture()
        : sleeper(clock)
        , decisions(defaults, sleeper)
    {
        // By default a finished turn succeeds and names no command, so a resolution falls back to
        // the command of the chosen option. The content is JSON held as text inside JSON, hence
        // the escaped quotes.
        tools.always("storychat_action_result", R"({"available": true, "content": "{\"success\": true}"})");
    }

    // An empty option stands for dismissing the card.
    std::optional<QString> resolve(const DirectorDecisions::Card &card, std::optional<int> option)
    {
        return run(decisions.resolve(card, option, QString::fromLatin1(kThread), QString::fromLatin1(kScope), tools.caller()));
    }
    // Uses the same scope and thread as resolve(), so a test can compare a receipt's key or plant
    // a receipt where the next resolution will look.
    [[nodiscard]] QString key(const DirectorDecisions::Card &card) const
    {
        return DirectorDecisions::receiptKey(QString::fromLatin1(kScope), QString::fromLatin1(kThread), card.id);
    }

    // Members are built in this order: the sleeper needs the clock, and the decisions need the
    // defaults and the sleeper.
    TestClock clock;
    TestSleeper sleeper;
    MemoryDefaults defaults;
    DirectorDecisions decisions;
    DecisionTools tools;
};

// One option for each kind of price: 12.5 is known, 0.0 is free and an empty one is unknown. Only
// the first carries a command, so the other two show what is returned when there is none.
DirectorDecisions::Card pricedCard()
{
    DirectorDecisions::Card card;
    card.id = QStringLiteral("m-1");
    card.options = {{QStringLiteral("Reshoot"), QStringLiteral("Reshoot scene 2"), 12.5, true},
        {QStringLiteral("Keep"), QString(), 0.0, false}, {QStringLiteral("Odd"), QString(), std::nullopt, false}};
    return card;
}

// The card's id comes from the argument, not from the JSON.
std::optional<DirectorDecisions::Card> cardOf(const char *json)
{
    return DirectorDecisions::Card::fromJSON(JSONValue::parse(QByteArray(json)), QStringLiteral("m-1"));
}

} // namespace

TEST(DirectorDecisionCards, ReadsCardsAndOptions)
{
    const auto bare = cardOf(R"({"card_type": "agent_stop"})");
    ASSERT_TRUE(bare);
    // A card without metadata is still valid: it is open, with no title, scene, reasons or
    // options.
    EXPECT_EQ(*bare, (DirectorDecisions::Card{QStringLiteral("m-1"), {}, {}, std::nullopt, {}, {}}));
    EXPECT_FALSE(cardOf(R"({"card_type": "agent_stop", "metadata": {"status": "resolved"}})"));
    // A status that is not text closes the card too; it is not treated as missing.
    EXPECT_FALSE(cardOf(R"({"card_type": "agent_stop", "metadata": {"status": 1}})"));
    EXPECT_FALSE(cardOf(R"({"card_type": "message"})"));

    // One card with many loose values: the scene 4.9 is cut to 4, the number 3 among the reasons
    // becomes text while the empty object is dropped, and the option without a label disappears.
    // Six options become five, so "A" sits at index 0.
    const auto card = cardOf(R"({"card_type": "agent_stop", "metadata": {"title": "Scene 2", "scene_number": 4.9,
        "why": ["too dark", 3, {}], "options": [{"label": ""}, {"label": "A", "cost_credits": "12.5", "primary": "true"},
        {"label": "B", "cost_credits": -3}, {"label": "C", "cost_credits": "abc"}, {"label": "D", "command": "Go",
        "primary": true}, {"label": "E", "cost_credits": 0}]}})");
    ASSERT_TRUE(card);
    EXPECT_EQ(card->scene, 4);
    EXPECT_EQ(card->why, (QStringList{QStringLiteral("too dark"), QStringLiteral("3")}));
    ASSERT_EQ(card->options.size(), 5u);
    // A price given as text is read as a number, but "true" as text does not make an option
    // primary.
    EXPECT_EQ(card->options[0], (DirectorDecisions::Option{QStringLiteral("A"), QString(), 12.5, false}));
    EXPECT_EQ(card->options[1].credits, std::nullopt); // a price that cannot be read is unknown, not free
    EXPECT_EQ(card->options[2].credits, std::nullopt);
    // No price at all means free (0.0), unlike the negative and unreadable prices of "B" and "C".
    EXPECT_EQ(card->options[3], (DirectorDecisions::Option{QStringLiteral("D"), QStringLiteral("Go"), 0.0, true}));
    EXPECT_EQ(card->options[4].credits, 0.0);
    // A known price and an unknown one both need confirmation; a free option does not.
    EXPECT_TRUE(card->options[0].needsConfirmation());
    EXPECT_TRUE(card->options[1].needsConfirmation());
    EXPECT_FALSE(card->options[3].needsConfirmation());

    EXPECT_EQ(cardOf(R"({"card_type": "agent_stop", "metadata": {"scene_number": "7"}})")->scene, 7);
    EXPECT_FALSE(cardOf(R"({"card_type": "agent_stop", "metadata": {"scene_number": "seven"}})")->scene);
}

TEST(DirectorDecisionCards, LoadsPresentationPagesWithinTheLimit)
{
    DecisionsFixture fixture;
    // The three queued pages cut one card's JSON in the middle of a string, so it parses only once
    // they are joined. The next offset may be a number or text, and a page without one is the
    // last.
    fixture.tools.then("storychat_read_message", R"({"content": "{\"card_type\": \"age", "next_offset": 10, "version": 3})");
    fixture.tools.then("storychat_read_message", R"({"content": "nt_stop\", \"metadata\"", "next_offset": "20"})");
    fixture.tools.then("storychat_read_message", R"({"content": ": {\"title\": \"T\"}}"})");
    // The second message names a further page on every one of its pages.
    fixture.tools.always("storychat_read_message", R"({"content": " ", "next_offset": 1})");
    run(fixture.decisions.load(QString::fromLatin1(kThread), {QStringLiteral("m-1"), QStringLiteral("m-2")}, fixture.tools.caller()));
    ASSERT_EQ(fixture.decisions.open().size(), 1u);
    EXPECT_EQ(fixture.decisions.open()[0].title, QStringLiteral("T"));
    EXPECT_EQ(fixture.tools.calls[1].second.at(QStringLiteral("offset")), JSONValue(10));
    // The version arrives as the number 3 and goes back as text.
    EXPECT_EQ(fixture.tools.calls[1].second.at(QStringLiteral("version")), JSONValue("3"));
    EXPECT_EQ(fixture.tools.calls[2].second.at(QStringLiteral("offset")), JSONValue(20));
    // The second page named no version, so the third request has none: it is taken from the page
    // just read, not remembered from earlier ones.
    EXPECT_EQ(fixture.tools.calls[2].second.count(QStringLiteral("version")), 0u);
    EXPECT_EQ(fixture.tools.calls[0].second.at(QStringLiteral("part")), JSONValue("presentation"));
    // Three pages for the first message, then 32 for the second, where reading stops. Running into
    // the limit leaves that card out but sets no error.
    EXPECT_EQ(fixture.tools.count("storychat_read_message"), 3 + 32);
    EXPECT_FALSE(fixture.decisions.error());

    // Loading an empty list clears the cards of the previous load.
    run(fixture.decisions.load(QString::fromLatin1(kThread), {}, fixture.tools.caller()));
    EXPECT_TRUE(fixture.decisions.open().empty());
}

TEST(DirectorDecisionCards, AResetDuringALoadPublishesNothing)
{
    DecisionsFixture fixture;
    // The reset happens while the load is waiting for this page. The page itself holds a valid
    // open card, so an empty list afterwards can only come from the reset.
    fixture.tools.queued[QStringLiteral("storychat_read_message")].push_back([&](const JSONValue::Object &) {
        fixture.decisions.reset();
        return *JSONValue::parse(R"({"content": "{\"card_type\": \"agent_stop\"}"})").asObject();
    });
    run(fixture.decisions.load(QString::fromLatin1(kThread), {QStringLiteral("m-1")}, fixture.tools.caller()));
    EXPECT_TRUE(fixture.decisions.open().empty());
}

TEST(DirectorDecisionResolve, APricedOptionSendsThePriceShownOnlyWhenTheServiceTakesIt)
{
    for (const bool accepted : {true, false}) {
        DecisionsFixture fixture;
        fixture.decisions.acceptsExpectedCost = [accepted] { return accepted; };
        fixture.tools.always("storychat_production_action", R"({"turn_id": 7})");
        fixture.tools.always("storychat_turn_status", R"({"status": "completed"})");
        EXPECT_EQ(fixture.resolve(pricedCard(), 0), QStringLiteral("Reshoot scene 2"));
        const auto &sent = fixture.tools.last("storychat_production_action");
        // Choosing an option sends a true confirmation; dismissing sends false.
        EXPECT_EQ(sent.at(QStringLiteral("confirm")), JSONValue(true));
        EXPECT_EQ(sent.at(QStringLiteral("action")), JSONValue("agent_stop_resolve"));
        EXPECT_EQ(sent.at(QStringLiteral("parameters")), JSONValue::object({{"message_id", "m-1"}, {"option_index", 0}}));
        if (accepted)
            EXPECT_EQ(sent.at(QStringLiteral("expected_cost")), JSONValue(12.5));
        else
            EXPECT_EQ(sent.count(QStringLiteral("expected_cost")), 0u);
        // The turn id came back as the number 7 and is followed as text.
        EXPECT_EQ(fixture.tools.last("storychat_turn_status").at(QStringLiteral("turn_id")), JSONValue("7"));
        // A completed turn releases both the receipt and the busy mark.
        EXPECT_FALSE(fixture.decisions.heldResolution());
        EXPECT_FALSE(fixture.decisions.busyCard());
    }

    // A free option and one of unknown price send no expected_cost.
    for (const int option : {1, 2}) {
        // A fresh fixture for each option keeps receipts and recorded calls from one pass out of
        // the next.
        DecisionsFixture fixture;
        fixture.decisions.acceptsExpectedCost = [] { return true; };
        fixture.tools.always("storychat_production_action", R"({"turn_id": "t"})");
        fixture.tools.always("storychat_turn_status", R"({"status": "completed"})");
        EXPECT_EQ(fixture.resolve(pricedCard(), option), std::nullopt); // no command anywhere
        EXPECT_EQ(fixture.tools.last("storychat_production_action").count(QStringLiteral("expected_cost")), 0u);
    }
}

TEST(DirectorDecisionResolve, DismissingSendsNoConfirmationAndReturnsNoCommand)
{
    DecisionsFixture fixture;
    fixture.tools.always("storychat_production_action", R"({"turn_id": "t"})");
    fixture.tools.always("storychat_turn_status", R"({"status": "completed"})");
    // The result names a command on purpose: a dismissal must ignore it.
    fixture.tools.always("storychat_action_result", R"({"available": true, "content": "{\"command\": \"Go\"}"})");
    // Loads a card with the same id as pricedCard(), so that there is an open card for the
    // dismissal to remove.
    fixture.tools.then("storychat_read_message", R"({"content": "{\"card_type\": \"agent_stop\"}"})");
    run(fixture.decisions.load(QString::fromLatin1(kThread), {QStringLiteral("m-1")}, fixture.tools.caller()));
    ASSERT_EQ(fixture.decisions.open().size(), 1u);
    EXPECT_EQ(fixture.resolve(pricedCard(), std::nullopt), std::nullopt);
    const auto &sent = fixture.tools.last("storychat_production_action");
    EXPECT_EQ(sent.at(QStringLiteral("confirm")), JSONValue(false));
    // The whole object is compared, so a stray option index would fail here.
    EXPECT_EQ(sent.at(QStringLiteral("parameters")), JSONValue::object({{"message_id", "m-1"}}));
    EXPECT_TRUE(fixture.decisions.open().empty());
}

TEST(DirectorDecisionResolve, ReceiptsKeepOneRequestPerChoice)
{
    DecisionsFixture fixture;
    const DirectorDecisions::Card card = pricedCard();
    EXPECT_EQ(fixture.key(card).count(QLatin1Char('/')), 0);

    // An unknown status is a protocol fault: the receipt and its turn stay.
    fixture.tools.always("storychat_production_action", R"({"turn_id": "t-1"})");
    // Queued rather than standing, so that only the first attempt sees it.
    fixture.tools.then("storychat_turn_status", R"({"status": "paused"})");
    EXPECT_EQ(fixture.resolve(card, 0), std::nullopt);
    EXPECT_EQ(fixture.decisions.error(), MCPClientError::invalidResponse().message());
    // A copy, because the resolutions below change what is held.
    const std::optional<ConfirmedCallReceipt> kept = fixture.decisions.heldResolution();
    ASSERT_TRUE(kept && kept->operationID);
    EXPECT_EQ(kept->roadKey, fixture.key(card));
    const QString opID = *kept->operationID;

    // The same choice again only follows the saved turn.
    fixture.tools.then("storychat_turn_status", R"({"status": "running"})");
    fixture.tools.then("storychat_turn_status", R"({"status": "completed"})");
    EXPECT_EQ(fixture.resolve(card, 0), QStringLiteral("Reshoot scene 2"));
    // Still the one send from the first attempt.
    EXPECT_EQ(fixture.tools.count("storychat_production_action"), 1);
    // One wait, between the "running" answer and the "completed" one.
    EXPECT_EQ(fixture.sleeper.sleepCount(), 1);
    EXPECT_FALSE(fixture.decisions.error());

    // A send whose answer was lost keeps the receipt without a turn; the retry reuses its op id; another option gets
    // a new one.
    fixture.tools.standing.erase(QStringLiteral("storychat_production_action"));
    // With no script left for the send it fails as a lost connection, but only after it was
    // recorded, so its op id can be read below.
    EXPECT_EQ(fixture.resolve(card, 1), std::nullopt);
    const QString first = fixture.tools.last("storychat_production_action").at(QStringLiteral("op_id")).asString().value();
    EXPECT_NE(first, opID);
    EXPECT_EQ(fixture.resolve(card, 1), std::nullopt);
    EXPECT_EQ(fixture.tools.last("storychat_production_action").at(QStringLiteral("op_id")), JSONValue(first));
    // Going back to the first option does not reuse the op id held for the second one.
    EXPECT_EQ(fixture.resolve(card, 0), std::nullopt);
    EXPECT_NE(fixture.tools.last("storychat_production_action").at(QStringLiteral("op_id")), JSONValue(first));
}

TEST(DirectorDecisionResolve, HowATurnEndsDecidesWhetherTheReceiptStays)
{
    // One row per ending: the status answer, the message shown and whether the receipt stays. A
    // turn that failed or was cancelled is over, so its receipt goes. An answer without a status,
    // or a turn still running, settles nothing, so the receipt stays.
    struct Case {
        const char *status;
        QString error;
        bool receiptKept;
    };
    const Case cases[] = {
        {R"({"status": "failed", "error": "Out of credits."})", QStringLiteral("Out of credits."), false},
        {R"({"status": "cancelled"})", QStringLiteral("The decision stopped. Reload the chat."), false},
        // A bare code is never shown as it is: the program's words.
        {R"({"status": "failed", "error": "DECISION_EXPIRED"})", QStringLiteral("The decision stopped. Reload the chat."), false},
        {R"({"status": "failed", "error": "insufficient_credits"})", QStringLiteral("Not enough credits for this action."), false},
        {R"({})", MCPClientError::invalidResponse().message(), true},
        {R"({"status": "running"})", QStringLiteral("Still processing. Resume checking to use the same request."), true},
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.status);
        DecisionsFixture fixture;
        fixture.tools.always("storychat_production_action", R"({"turn_id": "t"})");
        // A standing answer, so each check of the turn gets the same status and "running" never
        // ends by itself.
        fixture.tools.always("storychat_turn_status", entry.status);
        EXPECT_EQ(fixture.resolve(pricedCard(), 0), std::nullopt);
        EXPECT_EQ(fixture.decisions.error(), entry.error);
        EXPECT_EQ(fixture.decisions.heldResolution().has_value(), entry.receiptKept);
        if (QByteArray(entry.status).contains("running")) {
            // The wait gives up after 60 checks. The test sleeper stands in for the pauses between
            // them.
            EXPECT_EQ(fixture.tools.count("storychat_turn_status"), 60);
        }
    }

    // No turn id, and a result that reports failure.
    DecisionsFixture noTurn;
    // An answer without a turn id leaves nothing to follow, even with "ok" set. It is an error,
    // but the receipt is kept.
    noTurn.tools.always("storychat_production_action", R"({"ok": true})");
    EXPECT_EQ(noTurn.resolve(pricedCard(), 0), std::nullopt);
    EXPECT_EQ(noTurn.decisions.error(), QStringLiteral("The server did not accept the decision. Reload the chat and try again."));
    EXPECT_TRUE(noTurn.decisions.heldResolution().has_value());

    DecisionsFixture refused;
    refused.tools.always("storychat_production_action", R"({"turn_id": "t"})");
    refused.tools.always("storychat_turn_status", R"({"status": "completed"})");
    // The turn completes, yet its result reports failure. With an empty error list the general
    // message is shown, and the receipt goes because the turn is over.
    refused.tools.always("storychat_action_result", R"({"available": true, "content": "{\"success\": false, \"errors\": []}"})");
    EXPECT_EQ(refused.resolve(pricedCard(), 0), std::nullopt);
    EXPECT_EQ(refused.decisions.error(), QStringLiteral("The decision was not recorded. Reload the chat."));
    EXPECT_FALSE(refused.decisions.heldResolution().has_value());
}

TEST(DirectorDecisionResolve, AnErrorAnswerIsARefusalAndTheNextPressSendsANewRequest)
{
    DecisionsFixture fixture;
    int sends = 0;
    std::vector<JSONValue> opIDs;
    fixture.tools.standing[QStringLiteral("storychat_production_action")] = [&](const JSONValue::Object &arguments) {
        // Recorded before the throw, so the refused request's op id can be compared with the next
        // one.
        opIDs.push_back(arguments.at(QStringLiteral("op_id")));
        if (++sends == 1)
            throw StoryChatRemoteError(QStringLiteral("INSUFFICIENT_CREDITS"), QStringLiteral("Not enough credits."), std::nullopt);
        return *JSONValue::parse(R"({"turn_id": "t"})").asObject();
    };
    fixture.tools.always("storychat_turn_status", R"({"status": "completed"})");
    EXPECT_EQ(fixture.resolve(pricedCard(), 0), std::nullopt);
    EXPECT_TRUE(fixture.decisions.error());
    // Unlike a lost connection, a remote error is a definite answer, so the receipt is dropped and
    // the next press starts afresh.
    EXPECT_FALSE(fixture.decisions.heldResolution());
    EXPECT_EQ(fixture.resolve(pricedCard(), 0), QStringLiteral("Reshoot scene 2"));
    ASSERT_EQ(opIDs.size(), 2u);
    EXPECT_NE(opIDs[0], opIDs[1]);
}

TEST(DirectorDecisionResolve, AResolutionKeptInTheSettingsByAnEarlierVersionGoesOnUnderItsOpID)
{
    DecisionsFixture fixture;
    const QString key = fixture.key(pricedCard());
    // The planted option matches the one pressed below, and the saved turn lets the resolution go
    // straight to checking its status.
    fixture.defaults.setValue(key, QByteArray(R"({"id": "OP-EARLIER", "option": 0, "turn": "t-9"})"));
    fixture.tools.always("storychat_turn_status", R"({"status": "completed"})");
    EXPECT_EQ(fixture.resolve(pricedCard(), 0), QStringLiteral("Reshoot scene 2"));
    // Its turn is followed: nothing is sent again.
    EXPECT_EQ(fixture.tools.count("storychat_production_action"), 0);
    EXPECT_EQ(fixture.tools.last("storychat_turn_status").at(QStringLiteral("turn_id")), JSONValue("t-9"));
    // Once the turn completes, the entry is removed from the settings too.
    EXPECT_FALSE(fixture.defaults.contains(key));
}

TEST(DirectorDecisionResolve, OneResolutionAtATime)
{
    DecisionsFixture fixture;
    fixture.tools.always("storychat_production_action", R"({"turn_id": "t"})");
    fixture.tools.always("storychat_turn_status", R"({"status": "failed"})");
    (void)fixture.resolve(pricedCard(), 0);
    // The failed turn leaves an error but no receipt, so the next resolution sends again.
    ASSERT_TRUE(fixture.decisions.error());
    // A marker value: only a nested call that really ran and returned nothing can turn it into an
    // empty one.
    std::optional<QString> nested = QStringLiteral("unset");
    fixture.tools.standing[QStringLiteral("storychat_production_action")] = [&](const JSONValue::Object &) {
        // Starts a second resolution from inside the first one's send, while the first is still
        // waiting for its answer.
        nested = run(fixture.decisions.resolve(pricedCard(), 1, QString::fromLatin1(kThread), QString::fromLatin1(kScope),
            fixture.tools.caller()));
        // Turning the nested call away must not clear the busy mark of the outer one.
        EXPECT_TRUE(fixture.decisions.busyCard());
        return *JSONValue::parse(R"({"turn_id": "t"})").asObject();
    };
    (void)fixture.resolve(pricedCard(), 0);
    EXPECT_EQ(nested, std::nullopt);
    // One send for each of the two outer resolutions and none for the nested one.
    EXPECT_EQ(fixture.tools.count("storychat_production_action"), 2);
}
