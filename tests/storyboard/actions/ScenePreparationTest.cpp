// Scene preparation against scripted prepare_scene answers: availability, the quote's validation and breakdown
// lines, the token that drops superseded replies, the start and its two code messages.
#include "Tessary/config/AppLanguage.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/storyboard/actions/ScenePreparation.h"
#include "Tessary/storyboard/projects/StoryChatRemoteError.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tessary;
using namespace tessary::test;

namespace {

MCPTool preparationTool(const char *schema)
{
    return MCPTool{QStringLiteral("prepare_scene"), std::nullopt, JSONValue::parse(schema)};
}

const std::vector<MCPTool> kPricedTools{preparationTool(R"({"type":"object","properties":{"estimate_only":{"type":"boolean"}}})")};

struct PreparationFixture {
    PreparationFixture() { AppLanguage::setChosen(QStringLiteral("en")); }
    ~PreparationFixture() { AppLanguage::setChosen(std::nullopt); }

    WorkspaceToolCaller caller()
    {
        return [this](QString name, JSONValue::Object arguments) -> QCoro::Task<JSONValue::Object> {
            log.append(name + u' ' + QString::fromUtf8(JSONValue(arguments).serialized()));
            if (gate) {
                // Held until the test opens the gate, so replies can arrive in any order.
                const std::shared_ptr<Completion<>> held = gate;
                co_await held->wait();
            }
            if (thrown)
                std::rethrow_exception(thrown);
            co_return *JSONValue::parse(reply).asObject();
        };
    }

    void quote() { run(preparation.quote(QStringLiteral("sb-1"), QStringLiteral("7"), kPricedTools, caller())); }
    void start(double cost) { run(preparation.start(QStringLiteral("sb-1"), QStringLiteral("7"), cost, caller())); }

    QStringList log;
    QByteArray reply = R"({"estimate_only": true, "estimate_credits": 30})";
    std::exception_ptr thrown;
    std::shared_ptr<Completion<>> gate;
    ScenePreparation preparation;
};

} // namespace

TEST(ScenePreparation, AvailabilityAsksTheFirstPrepareSceneToolForEstimateOnly)
{
    EXPECT_TRUE(ScenePreparation::availability(kPricedTools));
    EXPECT_FALSE(ScenePreparation::availability({}));
    EXPECT_FALSE(ScenePreparation::availability({preparationTool(R"({"type":"object","estimate_only":{}})")}));
    EXPECT_FALSE(ScenePreparation::availability({preparationTool(R"({"properties":[]})")}));
    EXPECT_TRUE(ScenePreparation::availability({preparationTool(R"({"properties":{"estimate_only":null}})")}));
    EXPECT_FALSE(ScenePreparation::availability({preparationTool(R"({"properties":{}})"), kPricedTools.front()}));

    PreparationFixture fixture;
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
    };
    for (const Case &row : cases) {
        PreparationFixture fixture;
        fixture.reply = row.reply;
        fixture.quote();
        EXPECT_EQ(fixture.preparation.quote(), row.quote) << row.reply;
        EXPECT_EQ(fixture.preparation.error(), row.quote ? std::nullopt : std::optional<QString>(noPrice)) << row.reply;
        EXPECT_FALSE(fixture.preparation.loading());
        EXPECT_EQ(fixture.preparation.availability(), ScenePreparation::Availability::ready);
    }

    PreparationFixture fixture;
    fixture.quote();
    EXPECT_EQ(fixture.log, QStringList{QStringLiteral(
        R"(prepare_scene {"estimate_only":true,"scene":{"uid":"7"},"storyboard_id":"sb-1"})")});
}

TEST(ScenePreparation, BreakdownLines)
{
    PreparationFixture fixture;
    fixture.reply = R"({"estimate_only": true, "estimate_credits": 50, "breakdown": ["Director review", 3,
        {"item": "Shot plan", "credits": 40}, {"item": "Continuity"}, {"credits": 10}, null, [],
        {"item": "Rounded", "credits": "12.6"}, {"item": {"x": 1}, "credits": 2}, {"item": 1250.5}]})";
    fixture.quote();
    ASSERT_TRUE(fixture.preparation.quote());
    EXPECT_EQ(fixture.preparation.quote()->lines,
        (QStringList{QStringLiteral("Director review"), QStringLiteral("3"), QStringLiteral("Shot plan: 40"),
            QStringLiteral("Continuity"), QStringLiteral("Rounded: 13"), QStringLiteral("1,250.5")}));

    AppLanguage::setChosen(QStringLiteral("de"));
    EXPECT_EQ(ScenePreparation::breakdownLine(JSONValue::parse(R"({"item": true, "credits": 1500})")),
        QStringLiteral("true: 1.500"));
    EXPECT_EQ(ScenePreparation::breakdownLine(JSONValue(2.5)), QStringLiteral("2,5"));
}

TEST(ScenePreparation, ARepliesAfterResetOrANewerQuoteChangeNothing)
{
    PreparationFixture fixture;
    fixture.gate = std::make_shared<Completion<>>();
    auto first = fixture.preparation.quote(QStringLiteral("sb-1"), QStringLiteral("7"), kPricedTools, fixture.caller());
    EXPECT_TRUE(fixture.preparation.loading());
    fixture.preparation.reset();
    EXPECT_FALSE(fixture.preparation.loading());
    fixture.gate->complete();
    run(std::move(first));
    EXPECT_FALSE(fixture.preparation.quote());
    EXPECT_FALSE(fixture.preparation.loading());
    EXPECT_EQ(fixture.preparation.availability(), ScenePreparation::Availability::unknown);

    // Two quotes: the older answer arrives last and is dropped; only the newer one clears loading.
    PreparationFixture twice;
    twice.gate = std::make_shared<Completion<>>();
    auto older = twice.preparation.quote(QStringLiteral("sb-1"), QStringLiteral("7"), kPricedTools, twice.caller());
    const auto olderGate = twice.gate;
    twice.gate = std::make_shared<Completion<>>();
    twice.reply = R"({"estimate_only": true, "estimate_credits": 31})";
    auto newer = twice.preparation.quote(QStringLiteral("sb-1"), QStringLiteral("7"), kPricedTools, twice.caller());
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
    fixture.log.clear();
    fixture.reply = R"({"started": true})";
    fixture.start(30);
    EXPECT_TRUE(fixture.preparation.started());
    EXPECT_FALSE(fixture.preparation.starting());
    EXPECT_EQ(fixture.log, QStringList{QStringLiteral(
        R"(prepare_scene {"confirm":true,"expected_cost":30,"scene":{"uid":"7"},"storyboard_id":"sb-1"})")});
    // Started: a second start sends nothing until the next quote.
    fixture.start(30);
    EXPECT_EQ(fixture.log.size(), 1);

    const QString changed = QStringLiteral("The price changed and nothing was started. Check the new price.");
    const QString noBudget = QStringLiteral("This key has no spending budget. The owner sets it in the MCP access settings.");
    const QString running = QStringLiteral("This scene is already being prepared or shot.");
    struct Case {
        const char *name;
        QByteArray reply;
        std::exception_ptr thrown;
        QString error;
    };
    const std::vector<Case> cases{
        {"text true", R"({"started": "true"})", nullptr, changed},
        {"new price", R"({"estimate_only": true, "estimate_credits": 35})", nullptr, changed},
        {"no budget", {}, std::make_exception_ptr(StoryChatRemoteError(QStringLiteral("NO_BUDGET"), QStringLiteral("none"), std::nullopt)), noBudget},
        {"both codes", {}, std::make_exception_ptr(MCPClientError::transport(0, QStringLiteral("ALREADY_RUNNING then NO_BUDGET"))), noBudget},
        {"already running", {}, std::make_exception_ptr(StoryChatRemoteError(QStringLiteral("ALREADY_RUNNING"), {}, std::nullopt)), running},
        {"other", {}, std::make_exception_ptr(MCPClientError::transport(0, QStringLiteral("Offline."))), QStringLiteral("Offline.")},
    };
    for (const Case &row : cases) {
        PreparationFixture failing;
        failing.quote();
        const auto quoted = failing.preparation.quote();
        failing.reply = row.reply;
        failing.thrown = row.thrown;
        failing.start(30);
        EXPECT_EQ(failing.preparation.error(), row.error) << row.name;
        EXPECT_FALSE(failing.preparation.started()) << row.name;
        EXPECT_FALSE(failing.preparation.starting()) << row.name;
        EXPECT_EQ(failing.preparation.quote(), quoted) << row.name;
    }
}

TEST(ScenePreparation, AQuoteWaitsOutAStartSoItsChargedReplyIsKept)
{
    PreparationFixture fixture;
    fixture.quote();
    fixture.gate = std::make_shared<Completion<>>();
    fixture.reply = R"({"started": true})";
    auto starting = fixture.preparation.start(QStringLiteral("sb-1"), QStringLiteral("7"), 30, fixture.caller());
    EXPECT_TRUE(fixture.preparation.starting());
    // A second start and a new quote while the start waits send nothing.
    run(fixture.preparation.start(QStringLiteral("sb-1"), QStringLiteral("7"), 30, fixture.caller()));
    run(fixture.preparation.quote(QStringLiteral("sb-1"), QStringLiteral("7"), kPricedTools, fixture.caller()));
    EXPECT_EQ(fixture.log.size(), 2);
    fixture.gate->complete();
    run(std::move(starting));
    EXPECT_TRUE(fixture.preparation.started());
    EXPECT_FALSE(fixture.preparation.starting());
    EXPECT_EQ(fixture.preparation.quote()->credits, 30);

    // A reset still drops a start's reply.
    PreparationFixture reset;
    reset.quote();
    reset.gate = std::make_shared<Completion<>>();
    reset.reply = R"({"started": true})";
    auto dropped = reset.preparation.start(QStringLiteral("sb-1"), QStringLiteral("7"), 30, reset.caller());
    reset.preparation.reset();
    reset.gate->complete();
    run(std::move(dropped));
    EXPECT_FALSE(reset.preparation.started());
    EXPECT_FALSE(reset.preparation.starting());
}
