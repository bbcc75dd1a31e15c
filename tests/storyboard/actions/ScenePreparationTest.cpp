// Scene preparation against scripted prepare_scene answers: availability, the quote's validation and breakdown
// lines, the token that drops superseded quote replies, the start (only at the quoted price, never dropped by a
// reset) and its two code messages.
#include "Tessary/config/AppLanguage.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/storyboard/actions/ScenePreparation.h"

#include "Tessary/model/PaidAnswers.h"
#include "Tessary/storyboard/projects/StoryChatRemoteError.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QUuid>

#include <functional>
#include <limits>

using namespace tessary;
using namespace tessary::test;

namespace {

// Every tool built here carries the name prepare_scene, so tests vary only the input schema, which
// is the part that decides whether a price can be asked.
MCPTool preparationTool(const char *schema)
{
    return MCPTool{QStringLiteral("prepare_scene"), std::nullopt, JSONValue::parse(schema)};
}

// The one list whose schema declares estimate_only under properties. Tests that expect a quote to
// go out pass this list; a quote given any other list should send nothing.
const std::vector<MCPTool> kPricedTools{preparationTool(R"({"type":"object","properties":{"estimate_only":{"type":"boolean"}}})")};

// Plays the server for one ScenePreparation. The language is pinned to English because tests
// compare messages and number formats literally, and the destructor clears the choice, so a test
// that switches language does not affect the next one.
struct PreparationFixture {
    PreparationFixture() { AppLanguage::setChosen(QStringLiteral("en")); }
    ~PreparationFixture() { AppLanguage::setChosen(std::nullopt); }

    // The returned function captures this, so the fixture must outlive every task started with it.
    // A call is logged before it waits, which lets log.size() count calls sent even while they are
    // unanswered. The reply and thrown fields are read only after the wait, so an answer is
    // whatever they hold once the gate opens, not what they held when the call was made.
    WorkspaceToolCaller caller()
    {
        return [this](QString name, JSONValue::Object arguments) -> QCoro::Task<JSONValue::Object> {
            log.append(name + u' ' + QString::fromUtf8(JSONValue(arguments).serialized()));
            if (gate) {
                // Held until the test opens the gate, so replies can arrive in any order.
                const std::shared_ptr<Completion<>> held = gate;
                // The local copy keeps this call tied to the gate it met on entry. A test can then
                // replace or clear the gate member for later calls while this one still waits on
                // the old one.
                co_await held->wait();
            }
            // An exception takes precedence over the reply, so cases that throw may leave reply
            // empty: it is never parsed. Rethrowing does not use the pointer up, and each later
            // call throws too until the test clears it.
            if (thrown)
                std::rethrow_exception(thrown);
            co_return *JSONValue::parse(reply).asObject();
        };
    }

    // The ids and tools are fixed, so two quotes from one fixture always concern the same scene.
    // The same ids are used by start below.
    void quote() { run(preparation.quote(QStringLiteral("sb-1"), QStringLiteral("7"), kPricedTools, caller())); }
    void start(double cost) { run(preparation.start(QStringLiteral("sb-1"), QStringLiteral("7"), cost, caller())); }

    QStringList log;
    // By default a quote succeeds at 30 credits, which is why most starts in these tests pass 30.
    QByteArray reply = R"({"estimate_only": true, "estimate_credits": 30})";
    std::exception_ptr thrown;
    // Null means calls are answered without waiting.
    std::shared_ptr<Completion<>> gate;
    ScenePreparation preparation;
};

} // namespace

TEST(ScenePreparation, AvailabilityAsksTheFirstPrepareSceneToolForEstimateOnly)
{
    EXPECT_TRUE(ScenePreparation::availability(kPricedTools));
    EXPECT_FALSE(ScenePreparation::availability({}));
    // The key has to sit inside properties; at the top level of the schema it does not count. In
    // the next line properties is an array, which counts as having no such key.
    EXPECT_FALSE(ScenePreparation::availability({preparationTool(R"({"type":"object","estimate_only":{}})")}));
    EXPECT_FALSE(ScenePreparation::availability({preparationTool(R"({"properties":[]})")}));
    // Only the presence of the key matters, not its value: null is enough.
    EXPECT_TRUE(ScenePreparation::availability({preparationTool(R"({"properties":{"estimate_only":null}})")}));
    // The first tool named prepare_scene decides. The second one here does support estimates, and
    // the answer is still no.
    EXPECT_FALSE(ScenePreparation::availability({preparationTool(R"({"properties":{}})"), kPricedTools.front()}));

    PreparationFixture fixture;
    // Without estimate support the quote ends before any call is made, so the log stays empty and
    // loading is not left on.
    run(fixture.preparation.quote(QStringLiteral("sb-1"), QStringLiteral("7"), {preparationTool("{}")}, fixture.caller()));
    EXPECT_EQ(fixture.preparation.availability(), ScenePreparation::Availability::unsupported);
    EXPECT_TRUE(fixture.log.isEmpty());
    EXPECT_FALSE(fixture.preparation.loading());
}

TEST(ScenePreparation, QuoteValidatesTheReply)
{
    const QString noPrice = QStringLiteral("The server did not return a price");
    struct Case {
        const char *reply;
        std::optional<ScenePreparation::Quote> quote;
    };
    using Quote = ScenePreparation::Quote;
    // A price may be a number or numeric text, so "12.5" gives 12.5, but " 5" with its leading
    // space is refused. estimate_only must be the boolean true, and a reply that also says started
    // is no estimate. The optional fields are lenient: an unreadable share, budget or breakdown is
    // dropped while the price of 30 stands. The upper limit is inclusive: 1e9 passes and
    // 1000000001 does not.
    const std::vector<Case> cases{
        {R"({"estimate_only": true, "estimate_credits": "12.5"})", Quote{12.5, {}, std::nullopt, std::nullopt}},
        {R"({"estimate_only": true, "estimate_credits": 0})", Quote{0, {}, std::nullopt, std::nullopt}},
        {R"({"estimate_only": true, "estimate_credits": 30, "share_of_balance_pct": "7.5", "budget_remaining": 200})",
            Quote{30, {}, 7.5, 200}},
        {R"({"estimate_only": true, "estimate_credits": 30, "share_of_balance_pct": "lots", "budget_remaining": true})",
            Quote{30, {}, std::nullopt, std::nullopt}},
        {R"({"estimate_only": true, "estimate_credits": 30, "breakdown": "none"})", Quote{30, {}, std::nullopt, std::nullopt}},
        {R"({"estimate_only": true, "estimate_credits": -1})", std::nullopt},
        {R"({"estimate_only": true, "estimate_credits": "abc"})", std::nullopt},
        {R"({"estimate_only": true, "estimate_credits": " 5"})", std::nullopt},
        {R"({"estimate_only": true, "estimate_credits": true})", std::nullopt},
        {R"({"estimate_only": true, "estimate_credits": "inf"})", std::nullopt},
        {R"({"estimate_only": true})", std::nullopt},
        {R"({"estimate_credits": 5})", std::nullopt},
        {R"({"estimate_only": false, "estimate_credits": 5})", std::nullopt},
        {R"({"estimate_only": "true", "estimate_credits": 5})", std::nullopt},
        {R"({"estimate_only": true, "started": true, "estimate_credits": 5})", std::nullopt},
        // Above the largest price there is no price: near the 64-bit edge it would wrap where it becomes whole.
        {R"({"estimate_only": true, "estimate_credits": 1e19})", std::nullopt},
        {R"({"estimate_only": true, "estimate_credits": 1000000001})", std::nullopt},
        {R"({"estimate_only": true, "estimate_credits": 1e9})", Quote{1e9, {}, std::nullopt, std::nullopt}},
        {R"({"estimate_only": true, "estimate_credits": -0})", Quote{0, {}, std::nullopt, std::nullopt}},
        {R"({"estimate_only": true, "estimate_credits": "NaN"})", std::nullopt},
    };
    // A fresh fixture for each row keeps a quote or error from one reply out of the next check.
    for (const Case &row : cases) {
        PreparationFixture fixture;
        fixture.reply = row.reply;
        fixture.quote();
        EXPECT_EQ(fixture.preparation.quote(), row.quote) << row.reply;
        // Quote and error exclude each other: a reply gives either a price or the message, never
        // both.
        EXPECT_EQ(fixture.preparation.error(), row.quote ? std::nullopt : std::optional<QString>(noPrice)) << row.reply;
        EXPECT_FALSE(fixture.preparation.loading());
        // Availability describes the tool, not the answer, so it is ready even when the price was
        // refused.
        EXPECT_EQ(fixture.preparation.availability(), ScenePreparation::Availability::ready);
    }

    PreparationFixture fixture;
    fixture.quote();
    // The whole request is compared, so an extra argument would fail here. An estimate carries
    // neither confirm nor op_id; those belong to the start.
    EXPECT_EQ(fixture.log, QStringList{QStringLiteral(
        R"(prepare_scene {"estimate_only":true,"scene":{"uid":"7"},"storyboard_id":"sb-1"})")});
}

TEST(ScenePreparation, BreakdownLines)
{
    PreparationFixture fixture;
    // Ten entries give six lines, in their original order. Text and numbers stand alone, and an
    // object needs a usable item, with credits added after a colon when present. The entry with
    // only credits, the null, the empty array and the entry whose item is an object are skipped.
    // The listed credits add up to 64.6 rather than 50, and the quote is still accepted: the
    // breakdown is not checked against the price.
    fixture.reply = R"({"estimate_only": true, "estimate_credits": 50, "breakdown": ["Director review", 3,
        {"item": "Shot plan", "credits": 40}, {"item": "Continuity"}, {"credits": 10}, null, [],
        {"item": "With a fraction", "credits": "12.6"}, {"item": {"x": 1}, "credits": 2}, {"item": 1250.5}]})";
    fixture.quote();
    ASSERT_TRUE(fixture.preparation.quote());
    EXPECT_EQ(fixture.preparation.quote()->lines,
        (QStringList{QStringLiteral("Director review"), QStringLiteral("3"), QStringLiteral("Shot plan: 40"),
            QStringLiteral("Continuity"), QStringLiteral("With a fraction: 12.6"), QStringLiteral("1,250.5")}));

    // Numbers are formatted in the language chosen when the line is built: 1500 becomes 1.500 and
    // 2.5 becomes 2,5 in German. A boolean item is shown as its text.
    AppLanguage::setChosen(QStringLiteral("de"));
    EXPECT_EQ(ScenePreparation::breakdownLine(JSONValue::parse(R"({"item": true, "credits": 1500})")),
        QStringLiteral("true: 1.500"));
    EXPECT_EQ(ScenePreparation::breakdownLine(JSONValue(2.5)), QStringLiteral("2,5"));
}

TEST(ScenePreparation, ARepliesAfterResetOrANewerQuoteChangeNothing)
{
    PreparationFixture fixture;
    fixture.gate = std::make_shared<Completion<>>();
    // The task runs up to the closed gate before it is returned, so loading is already true on the
    // next line although nothing has awaited it.
    auto first = fixture.preparation.quote(QStringLiteral("sb-1"), QStringLiteral("7"), kPricedTools, fixture.caller());
    EXPECT_TRUE(fixture.preparation.loading());
    // The reset turns loading off at once instead of waiting for the reply it has made obsolete.
    fixture.preparation.reset();
    EXPECT_FALSE(fixture.preparation.loading());
    fixture.gate->complete();
    run(std::move(first));
    // The late reply was a valid price of 30, so an empty quote shows that it was dropped, not
    // that it failed validation. Availability stays unknown for the same reason.
    EXPECT_FALSE(fixture.preparation.quote());
    EXPECT_FALSE(fixture.preparation.loading());
    EXPECT_EQ(fixture.preparation.availability(), ScenePreparation::Availability::unknown);

    // Two quotes: the older answer arrives last and is dropped; only the newer one clears loading.
    PreparationFixture twice;
    twice.gate = std::make_shared<Completion<>>();
    auto older = twice.preparation.quote(QStringLiteral("sb-1"), QStringLiteral("7"), kPricedTools, twice.caller());
    // Keeping the first gate aside and installing a second lets the test release the two calls
    // separately, newer one first.
    const auto olderGate = twice.gate;
    twice.gate = std::make_shared<Completion<>>();
    twice.reply = R"({"estimate_only": true, "estimate_credits": 31})";
    auto newer = twice.preparation.quote(QStringLiteral("sb-1"), QStringLiteral("7"), kPricedTools, twice.caller());
    // Replies are read when a gate opens, so the 31 set above is never delivered: the newer quote
    // receives 99, and the older one later receives 1.
    twice.reply = R"({"estimate_only": true, "estimate_credits": 99})";
    twice.gate->complete();
    run(std::move(newer));
    EXPECT_EQ(twice.preparation.quote()->credits, 99);
    twice.reply = R"({"estimate_only": true, "estimate_credits": 1})";
    olderGate->complete();
    run(std::move(older));
    EXPECT_EQ(twice.preparation.quote()->credits, 99);
    EXPECT_FALSE(twice.preparation.loading());
}

TEST(ScenePreparation, StartOutcomes)
{
    PreparationFixture fixture;
    fixture.quote();
    // Drops the quote's entry so that the log holds the start alone.
    fixture.log.clear();
    fixture.reply = R"({"started": true})";
    fixture.start(30);
    EXPECT_TRUE(fixture.preparation.started());
    EXPECT_FALSE(fixture.preparation.starting());
    // The start carries the operation id its quote named, in upper-case UUID text.
    const QString operation = fixture.preparation.operationID();
    // QUuid::fromString returns a null id for malformed text, so this checks the format, and the
    // next line checks the letter case.
    EXPECT_FALSE(QUuid::fromString(operation).isNull());
    EXPECT_EQ(operation, operation.toUpper());
    EXPECT_EQ(fixture.log, QStringList{QStringLiteral(
        R"(prepare_scene {"confirm":true,"expected_cost":30,"op_id":"%1","scene":{"uid":"7"},"storyboard_id":"sb-1"})")
            .arg(operation)});
    // Started: a second start sends nothing until the next quote.
    fixture.start(30);
    EXPECT_EQ(fixture.log.size(), 1);

    const QString notStarted = QStringLiteral("Vemaris did not start it; nothing was charged.");
    const QString noBudget = QStringLiteral("This key has no spending budget. The owner sets it in the key's access settings.");
    const QString running = QStringLiteral("This scene is already being prepared or shot.");
    struct Case {
        const char *name;
        QByteArray reply;
        std::exception_ptr thrown;
        QString error;
        // Named no start and said nothing of one: it may have been charged, and is held under its op_id.
        bool held = false;
    };
    // The rows divide by what the answer proves. An explicit refusal, a failed status, a moved
    // price or one of these errors means the start is over. A reply that neither confirms nor
    // refuses leaves the outcome open and is held, including "started" given as text instead of a
    // boolean. In the row with both codes NO_BUDGET wins although it comes second in the message,
    // so the order of checking decides, not the position in the text.
    const std::vector<Case> cases{
        {"not started", R"({"estimate_only": false, "started": false, "estimate_credits": 35})", nullptr, notStarted},
        {"not accepted", R"({"accepted": false})", nullptr, notStarted},
        {"failed", R"({"status": "failed", "error": "the director is away"})", nullptr,
            QStringLiteral("It did not go through: the director is away.")},
        {"moved price", R"({"price_changed": true, "estimated_credits": 35})", nullptr,
            QStringLiteral("Vemaris did not start it; nothing was charged. Its price is now 35 cr: its button asks for it "
                           "before anything is charged.")},
        {"empty", R"({})", nullptr, paidAnswerNamesNothingText(), true},
        {"a status alone", R"({"status": "queued"})", nullptr, paidAnswerNamesNothingText(), true},
        {"text true", R"({"started": "true"})", nullptr, paidAnswerNamesNothingText(), true},
        {"an estimate again", R"({"estimate_only": true, "estimate_credits": 35})", nullptr, paidAnswerNamesNothingText(), true},
        {"no budget", {}, std::make_exception_ptr(StoryChatRemoteError(QStringLiteral("NO_BUDGET"), QStringLiteral("none"), std::nullopt)), noBudget},
        {"both codes", {}, std::make_exception_ptr(MCPClientError::transport(0, QStringLiteral("ALREADY_RUNNING then NO_BUDGET"))), noBudget},
        {"already running", {}, std::make_exception_ptr(StoryChatRemoteError(QStringLiteral("ALREADY_RUNNING"), {}, std::nullopt)), running},
        {"other", {}, std::make_exception_ptr(MCPClientError::transport(0, QStringLiteral("Offline."))), QStringLiteral("Offline.")},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        PreparationFixture failing;
        failing.quote();
        // Remembered before the start, so the held rows can show that the repeated call still
        // carries the id belonging to this quote.
        const QString operation = failing.preparation.operationID();
        failing.reply = row.reply;
        failing.thrown = row.thrown;
        failing.start(30);
        // In the refused rows the new price request gets the same scripted answer or exception,
        // which yields no price either. The start's own message must survive that second failure,
        // or the user would not learn why the start was refused.
        EXPECT_EQ(failing.preparation.error(), row.error);
        EXPECT_FALSE(failing.preparation.started());
        EXPECT_FALSE(failing.preparation.starting());
        EXPECT_EQ(failing.preparation.held(), row.held);
        if (!row.held) {
            // Refused for sure: its operation id is spent, and the price is asked again at once.
            ASSERT_EQ(failing.log.size(), 3);
            EXPECT_TRUE(failing.log[2].contains(QStringLiteral(R"("estimate_only":true)")));
            continue;
        }
        // Held: nothing priced anew; the next press asks for the same start under its op_id, and its answer counts.
        ASSERT_EQ(failing.log.size(), 2);
        // The held rows throw nothing, so this reply answers the repeat. The duplicate flag beside
        // started does not keep it from counting as a success.
        failing.reply = R"({"started": true, "duplicate": true})";
        failing.start(30);
        ASSERT_EQ(failing.log.size(), 3);
        EXPECT_EQ(failing.log[2], failing.log[1]) << "the held start, as it went";
        EXPECT_TRUE(failing.log[2].contains(operation));
        EXPECT_TRUE(failing.preparation.started());
        EXPECT_FALSE(failing.preparation.held());
    }
}

TEST(ScenePreparation, AQuoteWaitsOutAStartSoItsChargedReplyIsKept)
{
    PreparationFixture fixture;
    fixture.quote();
    // The gate is set after the quote has been answered, so only the start waits on it.
    fixture.gate = std::make_shared<Completion<>>();
    fixture.reply = R"({"started": true})";
    auto starting = fixture.preparation.start(QStringLiteral("sb-1"), QStringLiteral("7"), 30, fixture.caller());
    EXPECT_TRUE(fixture.preparation.starting());
    // A second start and a new quote while the start waits send nothing.
    run(fixture.preparation.start(QStringLiteral("sb-1"), QStringLiteral("7"), 30, fixture.caller()));
    // Both calls return although the gate is still closed, because neither reaches the caller. The
    // log stays at the quote and the first start.
    run(fixture.preparation.quote(QStringLiteral("sb-1"), QStringLiteral("7"), kPricedTools, fixture.caller()));
    EXPECT_EQ(fixture.log.size(), 2);
    fixture.gate->complete();
    run(std::move(starting));
    EXPECT_TRUE(fixture.preparation.started());
    EXPECT_FALSE(fixture.preparation.starting());
    // The quote asked for during the start left the earlier price of 30 in place.
    EXPECT_EQ(fixture.preparation.quote()->credits, 30);

}

TEST(ScenePreparation, AResetDuringAStartWaitsForItsAnswerSoNothingIsPaidTwice)
{
    const QString changed = QStringLiteral("Vemaris did not start it; nothing was charged.");
    for (const bool startedByService : {true, false}) {
        SCOPED_TRACE(startedByService ? "started" : "refused");
        PreparationFixture fixture;
        fixture.quote();
        const auto held = std::make_shared<Completion<>>();
        fixture.gate = held;
        auto first = fixture.preparation.start(QStringLiteral("sb-1"), QStringLiteral("7"), 30, fixture.caller());
        // Only the first start waits. Later calls would be answered at once if they were sent, so
        // the unchanged log below shows that they were held back by the preparation and not by the
        // gate.
        fixture.gate.reset();
        fixture.preparation.reset();
        // A reset clears the quote and the availability but not the start in flight. If starting
        // were cleared too, a second paid call could go out before the first had answered.
        EXPECT_TRUE(fixture.preparation.starting());
        EXPECT_FALSE(fixture.preparation.quote());
        EXPECT_EQ(fixture.preparation.availability(), ScenePreparation::Availability::unknown);

        // A new quote and start while the first start waits send nothing: the first may be charged already.
        fixture.quote();
        fixture.start(30);
        EXPECT_EQ(fixture.log.size(), 2);

        // The first start's answer counts, reset or not.
        fixture.reply = startedByService ? QByteArray(R"({"started": true})") : QByteArray(R"({"started": false})");
        held->complete();
        run(std::move(first));
        EXPECT_FALSE(fixture.preparation.starting());
        EXPECT_EQ(fixture.preparation.started(), startedByService);
        EXPECT_EQ(fixture.preparation.error(), startedByService ? std::nullopt : std::optional<QString>(changed));

        // Once it has answered, a new quote and start go out as usual.
        fixture.reply = R"({"estimate_only": true, "estimate_credits": 30})";
        // The quote must come first: the reset removed the old price, and in the started case a
        // further start is blocked until a new quote.
        fixture.quote();
        fixture.reply = R"({"started": true})";
        fixture.start(30);
        // Counting only confirmed calls leaves the estimates out: one is the first start, the
        // other the start after the new quote.
        EXPECT_EQ(fixture.log.filter(QStringLiteral("\"confirm\":true")).size(), 2);
        EXPECT_TRUE(fixture.preparation.started());
    }
}

TEST(ScenePreparation, AStartSendsOnlyTheQuotedPrice)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    // Without a quote, after a refused quote, or with another cost than the quote's: nothing goes out.
    PreparationFixture unquoted;
    unquoted.reply = R"({"started": true})";
    unquoted.start(30);
    EXPECT_TRUE(unquoted.log.isEmpty());
    EXPECT_FALSE(unquoted.preparation.starting());
    EXPECT_FALSE(unquoted.preparation.started());

    PreparationFixture refused;
    refused.reply = R"({"estimate_only": true, "estimate_credits": -5})";
    refused.quote();
    // The cost equals the refused price, yet nothing is sent: a refused reply leaves no quote to
    // match. The single log entry is the quote itself.
    refused.start(-5);
    EXPECT_EQ(refused.log.size(), 1);

    // The quote is 30 in each round, and the match is exact: 29.99 is refused like 31. NaN equals
    // nothing, itself included, and so can never match.
    for (const double cost : {-5.0, 31.0, 29.99, nan, inf}) {
        SCOPED_TRACE(cost);
        PreparationFixture other;
        other.quote();
        other.reply = R"({"started": true})";
        other.start(cost);
        EXPECT_EQ(other.log.size(), 1);
        EXPECT_FALSE(other.preparation.started());
    }

    // A quote of negative zero is a price of 0, sent as 0.
    PreparationFixture zero;
    zero.reply = R"({"estimate_only": true, "estimate_credits": -0})";
    zero.quote();
    zero.reply = R"({"started": true})";
    // Negative zero compares equal to zero, so the start is allowed. The comma in the text
    // searched for below makes sure the value is exactly 0, neither -0 nor the beginning of a
    // fraction such as 0.5.
    zero.start(-0.0);
    ASSERT_EQ(zero.log.size(), 2);
    EXPECT_TRUE(zero.log[1].contains(QStringLiteral(R"("expected_cost":0,)"))) << zero.log[1].toStdString();
}

TEST(ScenePreparation, ALostStartIsHeldAndCheckedAgainUnderItsOperationAndANewQuoteAfterItNamesAnother)
{
    // Check again answered as started, or with the service's DUPLICATE for the operation id it took before: either
    // way the preparation went through, and nothing is priced anew for it.
    struct Case {
        const char *name;
        QByteArray reply;
        std::exception_ptr thrown;
    };
    const std::vector<Case> cases{
        {"started", R"({"started": true})", nullptr},
        {"duplicate", {}, std::make_exception_ptr(StoryChatRemoteError(QStringLiteral("DUPLICATE"),
                              QStringLiteral("This op_id was already accepted."), std::nullopt))},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        PreparationFixture fixture;
        fixture.quote();
        const QString first = fixture.preparation.operationID();
        // A lost connection leaves it unknown whether the start arrived, so it is held. The plain
        // transport error in StartOutcomes, by contrast, ends the start.
        fixture.thrown = std::make_exception_ptr(MCPClientError::connectionLost(QStringLiteral("reset")));
        fixture.start(30);
        EXPECT_TRUE(fixture.preparation.held());
        EXPECT_EQ(fixture.preparation.error(), paidCallLostText());
        // Quoted again while held (the scene shown anew): nothing is asked, the held start stays at its price.
        fixture.quote();
        EXPECT_TRUE(fixture.preparation.held());
        EXPECT_EQ(fixture.preparation.quote()->credits, 30);
        // Keeping the id matters as much as keeping the price: with a new one the check would
        // count as a second order instead of a question about the first.
        EXPECT_EQ(fixture.preparation.operationID(), first);
        // Replaces the lost connection with this row's answer; for the started row it is null, so
        // the reply is used.
        fixture.thrown = row.thrown;
        fixture.reply = row.reply;
        fixture.start(30);
        EXPECT_TRUE(fixture.preparation.started());
        EXPECT_FALSE(fixture.preparation.held());
        EXPECT_EQ(fixture.preparation.error(), std::nullopt);
        // The three calls are the quote, the lost start and the check.
        ASSERT_EQ(fixture.log.size(), 3) << "nothing priced after the check";
        const QString sent = QStringLiteral(R"("op_id":"%1")").arg(first);
        EXPECT_TRUE(fixture.log[1].contains(sent)) << fixture.log[1].toStdString();
        EXPECT_EQ(fixture.log[2], fixture.log[1]) << "Check again sends the call exactly as it went";

        // In the duplicate row the exception is still set and would make the new quote fail.
        fixture.thrown = nullptr;
        fixture.reply = R"({"estimate_only": true, "estimate_credits": 30})";
        fixture.quote();
        // The finished start has used its id, so the next purchase needs a different one to avoid
        // being taken for a repeat of it.
        EXPECT_NE(fixture.preparation.operationID(), first);
    }
}
