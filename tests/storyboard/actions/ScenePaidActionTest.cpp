// The paid action against scripted tool answers: the quote's price forms and refusals, a receipt of an earlier
// version taken up, the confirmed run with its receipt kept before sending, expected_cost, a changed price, the
// 60-poll limit, what each way of ending does to the kept receipt (answered, refused and priced anew, lost and
// checked again), Make another, and a request on its way elsewhere.
#include "Tessary/config/AppLanguage.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/PaidAnswers.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/storyboard/actions/ScenePaidAction.h"
#include "Tessary/storyboard/projects/StoryChatRemoteError.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/storyboard/actions/ScriptedActionTools.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QDir>
#include <QRegularExpression>

#include <cmath>
#include <functional>
#include <map>

using namespace tessary;
using namespace tessary::test;

namespace {

using Kind = ScenePaidAction::Price::Kind;

// These three and the action make up the receipt key, joined by dots in the order scope, thread,
// key, action: "scene.paid.scope.th-7.film.translate_project". Changing one of them in a call
// addresses a different request.
const QString kPaidThread = QStringLiteral("th-7");
const QString kPaidScope = QStringLiteral("scope");
const QString kPaidKey = QStringLiteral("film");
const QString kPaidAction = QStringLiteral("translate_project");

// Turns a JSON literal into a tool answer. The result of asObject is dereferenced unchecked, so
// the text must be a JSON object; arrays and plain values do not belong here.
JSONValue::Object paidObject(const char *json)
{
    return *JSONValue::parse(json).asObject();
}

// The turn a kept receipt was answered with.
std::optional<QString> contextTurn(const ConfirmedCallReceipt &receipt)
{
    // A receipt is kept before its request is sent, so it has no context until an answer came. No
    // context and a context without a turn both mean that there is no turn to follow.
    if (!receipt.context)
        return std::nullopt;
    const auto turn = receipt.context->find(QStringLiteral("turn"));
    return turn == receipt.context->end() ? std::nullopt : turn->second.plainText();
}

// Puts tool calls, changes of the kept receipts and writes to the settings into one log, so a test
// can check their order against each other and not just that they happened. The scripted answers,
// failures and the log itself come from ScriptedActionTools.
struct PaidActionFixture : ScriptedActionTools {
    PaidActionFixture()
    {
        answerDefaults();
        // Reads the flag each time it is asked, so a test may change acceptsExpectedCost after the
        // fixture was built.
        ScenePaidAction::setAcceptsExpectedCost([this] { return acceptsExpectedCost; });
        // Fixes the language, as the tests compare whole sentences and the grouping of numbers,
        // such as "1,250", follows the chosen language.
        AppLanguage::setChosen(QStringLiteral("en"));
        // Every change of the kept receipts goes into the call log: "receipts [<op_id>[:<turn>] ...]".
        QObject::connect(&savedWork(), &SavedWork::changed, [this] {
            QStringList kept;
            // Writes a receipt as its op_id, followed by its turn once there is one: "receipts
            // [OP]" after keeping it, "receipts [OP:5]" when it has turn 5, "receipts []" after it
            // was let go.
            for (const ConfirmedCallReceipt &receipt : savedWork().confirmedCallReceipts()) {
                const std::optional<QString> turn = contextTurn(receipt);
                kept << receipt.operationID.value_or(QString()) + (turn ? u':' + *turn : QString());
            }
            const QString line = QStringLiteral("receipts [") + kept.join(u' ') + u']';
            // SavedWork may announce a change that leaves these receipts as they were. Logging
            // just the lines that differ keeps the exact log comparisons free of repeats.
            if (line != m_lastReceipts)
                log.append(line);
            m_lastReceipts = line;
        });
    }
    // Both settings are static. The predicate captured this fixture, so leaving it installed would
    // let a later test call into a destroyed object.
    ~PaidActionFixture()
    {
        ScenePaidAction::setAcceptsExpectedCost({});
        AppLanguage::setChosen(std::nullopt);
    }

    // A matching schema, a fixed price of 25 when asked without confirm, turn 42 when confirmed, completed at
    // once, a one-page result that succeeded.
    void answerDefaults()
    {
        answers[QStringLiteral("storychat_action_schema")] = [](const JSONValue::Object &) {
            return paidObject(R"({"available": true, "input_schema": {"type": "object",
                "properties": {"language": {"type": "string"}}, "required": ["language"]}})");
        };
        // Question and payment share this tool, and "confirm" tells them apart. A request without
        // that member throws in at(), so a test cannot pass with it left out. The price is taken
        // from quoteReply at the time of the call, which lets a test change it between two quotes.
        answers[QStringLiteral("storychat_production_action")] = [this](const JSONValue::Object &arguments) {
            if (arguments.at(QStringLiteral("confirm")).asBool() == true)
                return paidObject(R"({"turn_id": 42})");
            return paidObject(quoteReply);
        };
        answers[QStringLiteral("storychat_turn_status")] = [](const JSONValue::Object &) {
            return paidObject(R"({"status": "completed"})");
        };
        // The result travels as text inside the page's "content", not as nested JSON. A test can
        // therefore put in text that is no JSON at all to make reading the result fail.
        answers[QStringLiteral("storychat_action_result")] = [this](const JSONValue::Object &) {
            JSONValue::Object page = paidObject(R"({"available": true})");
            page.emplace(QStringLiteral("content"), JSONValue(result));
            return page;
        };
    }

    // Runs the quote to its end with the fixture's fixed parameters. Tests that need a quote still
    // under way, other parameters or a second object call quote on the action itself.
    void quote(const QString &action = kPaidAction)
    {
        run(paid.quote(action, language(), kPaidThread, kPaidScope, kPaidKey, caller()));
    }
    // The credits are the figure the person agreed to. It must be the one on the receipt: after a
    // quote of 12, a confirmation of 12.5 sends nothing.
    void confirm(double credits, const QString &action = kPaidAction)
    {
        run(paid.run(action, credits, kPaidThread, kPaidScope, kPaidKey, caller()));
    }

    // The same key names the receipt an earlier version left in the settings and the one kept in
    // SavedWork, so the move from one to the other can be followed with it.
    [[nodiscard]] static QString storedKey(const QString &action = kPaidAction)
    {
        return ScenePaidAction::receiptKey(action, kPaidThread, kPaidScope, kPaidKey);
    }
    [[nodiscard]] SavedWork &savedWork() const { return model->savedWork(); }
    // The kept receipt of the action's request, if any.
    [[nodiscard]] std::optional<ConfirmedCallReceipt> kept(const QString &action = kPaidAction) const
    {
        // Finds the receipt this action currently holds. One set aside by Make another is still
        // listed in SavedWork but is no longer found here.
        return savedWork().keptReceipt(QStringLiteral("scene.paid"), storedKey(action));
    }
    // The turn the kept receipt was answered with.
    [[nodiscard]] std::optional<QString> keptTurn() const
    {
        const std::optional<ConfirmedCallReceipt> receipt = kept();
        return receipt ? contextTurn(*receipt) : std::nullopt;
    }
    // The receipts file's place taken by a folder: it cannot be written.
    void blockReceiptsFile() const
    {
        // An ASSERT in a helper leaves the helper and not the test, so callers wrap this in
        // ASSERT_NO_FATAL_FAILURE. Were the folder not made, the receipts could still be written
        // and the tests would check nothing.
        ASSERT_TRUE(QDir().mkpath(model->folders().accountFolder() + u'/' + QString::fromLatin1(kConfirmedCallReceiptsFileName)));
    }

    static JSONValue::Object language() { return {{QStringLiteral("language"), JSONValue("de")}}; }

    // The order of these members is needed: the model is made from models, the sleeper uses the
    // clock, and paid is given the defaults, the sleeper and the model's SavedWork. Members are
    // destroyed in reverse, so the action goes before what it refers to.
    ModelFixture models;
    std::unique_ptr<AppModel> model = models.makeModel();
    LoggedDefaults defaults{log};
    TestClock clock;
    TestSleeper sleeper{clock};
    ScenePaidAction paid{defaults, sleeper, &model->savedWork()};
    bool acceptsExpectedCost = true;
    // A plain pointer, so give it string literals or text that outlives the fixture. Neither this
    // nor result is put back by answerDefaults; a test that changed them resets them itself.
    const char *quoteReply = R"({"confirm_required": true, "variable_cost": false, "estimated_credits": 25})";
    QString result = QStringLiteral(R"({"success": true})");

private:
    // Starts as the line for no receipts, so a change that keeps nothing adds no entry before the
    // first request.
    QString m_lastReceipts = QStringLiteral("receipts []");
};

} // namespace

// Runs each reply on top of an earlier successful quote, which shows what a reply replaces as well
// as what it yields. A receipt is replaced only by a reply that gives a price to confirm, or by an
// unpriced one where the action allows it.
TEST(ScenePaidAction, QuoteReadsEachPriceForm)
{
    struct Case {
        const char *action;
        const char *reply;
        ScenePaidAction::Price price;
        // The receipt's credits, estimate and unpriced flags; none when the earlier receipt is kept.
        std::optional<std::tuple<double, std::optional<bool>, std::optional<bool>>> receipt;
        // A reply that is no price question at all (a "turn_id" present even as null,
        // "confirm_required" as text, an empty object) leaves the earlier 99 in place. A price
        // question replaces it, with nothing when it names no typical high.
        std::optional<double> usuallyUpTo;
    };
    using Price = ScenePaidAction::Price;
    const QString unreadable = MCPClientError::invalidResponse().message();
    // With "variable_cost" true the price is read from "estimated_admission_credits", with false
    // from "estimated_credits"; the other field does not count. So a variable cost with
    // "estimated_credits" 9 names no price. Numbers may come as text: "25" and "1e3" (1000) are
    // read, " 5", "nan" and -3 are not. Zero is a price. Without a price export_film goes on as
    // unpriced, while the other actions here report that none was named.
    const std::vector<Case> cases{
        {"generate_all", R"({"confirm_required": true, "variable_cost": true, "estimated_admission_credits": 40, "typical_high_credits": "120"})",
            Price::estimated(40), {{40, true, std::nullopt}}, 120},
        {"translate_project", R"({"confirm_required": true, "variable_cost": false, "estimated_credits": "25"})",
            Price::exactly(25), {{25, std::nullopt, std::nullopt}}, std::nullopt},
        {"export_film", R"({"confirm_required": true, "variable_cost": true, "estimated_credits": 25})",
            Price::of(Kind::unpriced), {{0, std::nullopt, true}}, std::nullopt},
        {"export_film", R"({"confirm_required": true, "variable_cost": false, "estimated_credits": 30})",
            Price::exactly(30), {{30, std::nullopt, std::nullopt}}, std::nullopt},
        // A price the service named but that cannot be read never lets the unpriced action go out as free.
        {"export_film", R"({"confirm_required": true, "variable_cost": false, "estimated_credits": -3})",
            Price::unavailableBecause(unreadable), std::nullopt, std::nullopt},
        {"export_film", R"({"confirm_required": true, "variable_cost": true, "estimated_admission_credits": "lots"})",
            Price::unavailableBecause(unreadable), std::nullopt, std::nullopt},
        {"export_film", R"({"confirm_required": true, "estimated_credits": null})",
            Price::of(Kind::unpriced), {{0, std::nullopt, true}}, std::nullopt},
        {"generate_all", R"({"confirm_required": true, "estimated_credits": 25})", Price::of(Kind::notNamed), std::nullopt, std::nullopt},
        {"narration", R"({"confirm_required": true, "variable_cost": false, "estimated_credits": -3})", Price::of(Kind::notNamed), std::nullopt, std::nullopt},
        {"narration", R"({"confirm_required": true, "variable_cost": "false", "estimated_credits": 3, "typical_high_credits": 7})",
            Price::of(Kind::notNamed), std::nullopt, 7},
        {"generate_all", R"({"confirm_required": true, "variable_cost": true, "estimated_admission_credits": 0})",
            Price::estimated(0), {{0, true, std::nullopt}}, std::nullopt},
        {"translate_project", R"({"confirm_required": true, "variable_cost": false, "estimated_credits": "1e3"})",
            Price::exactly(1000), {{1000, std::nullopt, std::nullopt}}, std::nullopt},
        {"translate_project", R"({"confirm_required": true, "variable_cost": false, "estimated_credits": " 5"})",
            Price::of(Kind::notNamed), std::nullopt, std::nullopt},
        {"translate_project", R"({"confirm_required": true, "variable_cost": false, "estimated_credits": "nan"})",
            Price::of(Kind::notNamed), std::nullopt, std::nullopt},
        {"generate_all", R"({"confirm_required": true, "variable_cost": true, "estimated_credits": 9})",
            Price::of(Kind::notNamed), std::nullopt, std::nullopt},
        {"translate_project", R"({"confirm_required": true, "turn_id": null, "variable_cost": false, "estimated_credits": 5})",
            Price::unavailableBecause(unreadable), std::nullopt, 99},
        {"translate_project", R"({"confirm_required": "true", "variable_cost": false, "estimated_credits": 5})",
            Price::unavailableBecause(unreadable), std::nullopt, 99},
        {"translate_project", R"({})", Price::unavailableBecause(unreadable), std::nullopt, 99},
    };
    for (const Case &row : cases) {
        PaidActionFixture fixture;
        const QString action = QString::fromLatin1(row.action);
        // An earlier quote left a receipt and a typical high of 99.
        fixture.quoteReply = R"({"confirm_required": true, "variable_cost": false, "estimated_credits": 7, "typical_high_credits": 99})";
        // No row names a typical high of 99, so finding 99 afterwards means the old value was kept
        // and not read again.
        fixture.quote(action);
        const ScenePaidAction::Receipt earlier = *fixture.paid.receipt();
        fixture.quoteReply = row.reply;
        fixture.quote(action);

        const QString context = action + u' ' + QString::fromLatin1(row.reply);
        EXPECT_EQ(fixture.paid.price(), row.price) << qPrintable(context);
        EXPECT_EQ(fixture.paid.usuallyUpTo(), row.usuallyUpTo) << qPrintable(context);
        ASSERT_TRUE(fixture.paid.receipt()) << qPrintable(context);
        const ScenePaidAction::Receipt &receipt = *fixture.paid.receipt();
        if (!row.receipt) {
            // The whole earlier receipt is compared, not just its id: a failed reading must leave
            // no half-changed receipt whose op_id and credits come from different quotes.
            EXPECT_EQ(receipt, earlier) << qPrintable(context);
        } else {
            // The id is the op_id the price question was asked under. The confirmed request uses
            // it again, so price and payment are one operation for the service.
            EXPECT_EQ(receipt.id, fixture.lastArguments(QStringLiteral("storychat_production_action"))["op_id"].asString())
                << qPrintable(context);
            EXPECT_NE(receipt.id, earlier.id);
            EXPECT_EQ(receipt.parameters, PaidActionFixture::language());
            EXPECT_EQ(receipt.credits, std::get<0>(*row.receipt)) << qPrintable(context);
            // The flags are set to true or left out, not set to false: 40 as an admission gives
            // estimate true, 25 as a fixed price gives neither. Receipts are compared and encoded
            // with that difference.
            EXPECT_EQ(receipt.estimate, std::get<1>(*row.receipt)) << qPrintable(context);
            EXPECT_EQ(receipt.unpriced, std::get<2>(*row.receipt)) << qPrintable(context);
            EXPECT_FALSE(receipt.confirmed);
            EXPECT_FALSE(receipt.turn);
        }
        // The quote writes nothing to the defaults or the kept receipts, ever.
        EXPECT_FALSE(fixture.log.contains(QStringLiteral("sync"))) << qPrintable(context);
        EXPECT_TRUE(fixture.savedWork().confirmedCallReceipts().empty()) << qPrintable(context);
        EXPECT_FALSE(fixture.paid.pending());
    }
}

// The first half pins the two requests of a quote and their order. The second goes through the
// ways a quote can fail, which end in a price that is unavailable for a stated reason, without a
// receipt.
TEST(ScenePaidAction, QuoteSendsThePriceRequestAndRefusesAsUnavailable)
{
    PaidActionFixture fixture;
    fixture.quote();
    ASSERT_TRUE(fixture.paid.receipt());
    const QString op = fixture.paid.receipt()->id;
    // The op_id is a UUID in upper-case hexadecimal without braces: groups of 8, 4, 4, 4 and 12
    // digits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")).match(op).hasMatch());
    // The schema is asked for first, then the price with "confirm" false. The price question
    // carries no expected cost, since there is no figure to agree on yet. The members appear in
    // alphabetical order, so the text can be compared as it is.
    EXPECT_EQ(fixture.log,
        (QStringList{QStringLiteral(R"(storychat_action_schema {"action":"translate_project"})"),
            QStringLiteral(R"(storychat_production_action {"action":"translate_project","confirm":false,"op_id":"%1","parameters":{"language":"de"},"thread_id":"th-7"})")
                .arg(op)}));

    struct Case {
        const char *tool;
        std::function<void(PaidActionFixture &)> arrange;
        QString reason;
        int productions;
    };
    const StoryChatRemoteError remote(QStringLiteral("PRICING_UNAVAILABLE"), QStringLiteral("later"), std::nullopt);
    // The first three stop at the schema: an empty one, an action marked unavailable, and one
    // without the "language" the quote sends. No price question goes out then, hence 0
    // productions. In the last two the schema fits and the price question itself fails, hence 1.
    const std::vector<Case> cases{
        {"empty schema", [](PaidActionFixture &f) { f.answers[QStringLiteral("storychat_action_schema")] = [](const JSONValue::Object &) { return JSONValue::Object{}; }; },
            actiontext::unsupported(), 0},
        {"unavailable", [](PaidActionFixture &f) { f.answers[QStringLiteral("storychat_action_schema")] = [](const JSONValue::Object &) { return paidObject(R"({"available": false, "input_schema": {"type": "object"}})"); }; },
            actiontext::unsupported(), 0},
        {"mismatch", [](PaidActionFixture &f) { f.answers[QStringLiteral("storychat_action_schema")] = [](const JSONValue::Object &) { return paidObject(R"({"input_schema": {"type": "object", "properties": {}}})"); }; },
            actiontext::unsupported(), 0},
        {"schema call fails", [](PaidActionFixture &f) { f.thrown[QStringLiteral("storychat_action_schema")] = std::make_exception_ptr(MCPClientError::invalidResponse()); },
            MCPClientError::invalidResponse().message(), 0},
        {"price call fails", [remote](PaidActionFixture &f) { f.thrown[QStringLiteral("storychat_production_action")] = std::make_exception_ptr(remote); },
            remote.message(), 1},
        {"cancelled", [](PaidActionFixture &f) { f.thrown[QStringLiteral("storychat_production_action")] = std::make_exception_ptr(CancellationError()); },
            QString::fromUtf8(CancellationError().what()), 1},
    };
    for (const Case &row : cases) {
        PaidActionFixture failing;
        row.arrange(failing);
        failing.quote();
        EXPECT_EQ(failing.paid.price(), ScenePaidAction::Price::unavailableBecause(row.reason)) << row.tool;
        EXPECT_EQ(failing.calls(QStringLiteral("storychat_production_action")), row.productions) << row.tool;
        EXPECT_FALSE(failing.paid.receipt()) << row.tool;
        // The reason is part of the price, and error() is left for runs. Without a receipt a run
        // after such a quote has nothing to send.
        EXPECT_FALSE(failing.paid.error()) << row.tool;
    }
}

TEST(ScenePaidAction, AReceiptAnEarlierVersionKeptInTheSettingsIsTakenUpOnceAndResumedWithoutAsking)
{
    struct Case {
        const char *stored;
        ScenePaidAction::Price price;
        // The expected cost its confirmed request sends, and the turn it was answered with.
        std::optional<double> expectedCost;
        std::optional<QString> turn;
    };
    // Shows how the stored flags become a price and an expected cost. Unpriced sends no cost, and
    // neither does an estimate taken over from the settings, although a freshly quoted admission
    // price does send one. An exact 25 is sent as 25.
    const std::vector<Case> cases{
        {R"({"id":"OP","parameters":{},"credits":0,"unpriced":true,"confirmed":true})", ScenePaidAction::Price::of(Kind::unpriced),
            std::nullopt, std::nullopt},
        {R"({"id":"OP","parameters":{},"credits":40,"estimate":true,"confirmed":true,"turn":"5"})", ScenePaidAction::Price::estimated(40),
            std::nullopt, QStringLiteral("5")},
        {R"({"id":"OP","parameters":{},"credits":25,"confirmed":true})", ScenePaidAction::Price::exactly(25), 25, std::nullopt},
    };
    for (const Case &row : cases) {
        PaidActionFixture fixture;
        fixture.defaults.setValue(PaidActionFixture::storedKey(), QByteArray(row.stored));
        // Filling the settings is part of the setup, so its trace is cleared before the quote is
        // watched.
        fixture.log.clear();
        fixture.quote();
        // The receipt is written to its new place before it leaves the settings. If the program
        // stopped between the two steps, it would still be in at least one of them; the other way
        // round the op_id of a paid request could be lost.
        EXPECT_EQ(fixture.log, (QStringList{QStringLiteral("receipts [OP") + (row.turn ? u':' + *row.turn : QString()) + u']',
                                   QStringLiteral("sync")}))
            << "nothing asked: " << row.stored;
        EXPECT_EQ(fixture.paid.price(), row.price) << row.stored;
        EXPECT_TRUE(fixture.paid.pending());
        EXPECT_TRUE(fixture.paid.lost()) << "held as a request whose answer was not read";
        EXPECT_EQ(fixture.paid.error(), paidCallLostText());
        EXPECT_EQ(fixture.paid.receipt()->id, QStringLiteral("OP"));
        EXPECT_EQ(fixture.paid.usuallyUpTo(), std::nullopt);
        // Moved: in the kept receipts (Activity lists it), out of the settings.
        EXPECT_FALSE(fixture.defaults.contains(PaidActionFixture::storedKey())) << row.stored;
        const std::optional<ConfirmedCallReceipt> kept = fixture.kept();
        ASSERT_TRUE(kept) << row.stored;
        EXPECT_EQ(kept->operationID, QStringLiteral("OP"));
        EXPECT_EQ(kept->expectedCost, row.expectedCost) << row.stored;
        EXPECT_EQ(contextTurn(*kept), row.turn) << row.stored;
        // Rebuilds the request as it would be repeated. The parameters are the stored empty
        // object, not the "de" that this quote passes in: a repeat under the same op_id has to be
        // the request that was confirmed.
        JSONValue::Object sent{{QStringLiteral("thread_id"), JSONValue(kPaidThread)},
            {QStringLiteral("action"), JSONValue(kPaidAction)}, {QStringLiteral("parameters"), JSONValue(JSONValue::Object{})},
            {QStringLiteral("confirm"), JSONValue(true)}, {QStringLiteral("op_id"), JSONValue("OP")}};
        if (row.expectedCost)
            sent.emplace(QStringLiteral("expected_cost"), JSONValue(*row.expectedCost));
        EXPECT_EQ(kept->arguments, sent) << row.stored;
        // A second object finds it among the kept receipts, once.
        ScenePaidAction again(fixture.defaults, fixture.sleeper, &fixture.savedWork());
        run(again.quote(kPaidAction, PaidActionFixture::language(), kPaidThread, kPaidScope, kPaidKey, fixture.caller()));
        EXPECT_EQ(again.price(), row.price) << row.stored;
        EXPECT_EQ(fixture.savedWork().confirmedCallReceipts().size(), 1u) << row.stored;
    }

    // Unconfirmed or unreadable data is ignored and left where it is; so is a confirmed receipt whose credits are no
    // price (an edited store), which would otherwise be resumed and sent as the expected cost.
    for (const char *data : {R"({"id":"OP","parameters":{},"credits":25,"confirmed":false})",
             R"({"id":"OP","parameters":{},"confirmed":true})", "",
             R"({"id":"OP","parameters":{},"credits":-5,"confirmed":true})",
             R"({"id":"OP","parameters":{},"credits":1e19,"confirmed":true})",
             R"({"id":"OP","parameters":{},"credits":1e999,"confirmed":true})"}) {
        // These values must not count as a paid request. The quote goes on as if nothing were
        // stored and asks for a price once, and the data stays byte for byte, as it is not this
        // quote's to delete.
        PaidActionFixture fixture;
        fixture.defaults.setValue(PaidActionFixture::storedKey(), QByteArray(data));
        fixture.quote();
        EXPECT_EQ(fixture.calls(QStringLiteral("storychat_production_action")), 1) << data;
        EXPECT_EQ(fixture.paid.price(), ScenePaidAction::Price::exactly(25)) << data;
        EXPECT_EQ(fixture.defaults.data(PaidActionFixture::storedKey()), QByteArray(data)) << data;
        EXPECT_FALSE(fixture.paid.pending());
        EXPECT_TRUE(fixture.savedWork().confirmedCallReceipts().empty()) << data;
    }

    // When the kept receipts cannot be written it stays in the settings and nothing can be sent: no new price
    // under another op_id.
    PaidActionFixture blocked;
    const QByteArray stored(R"({"id":"OP","parameters":{},"credits":25,"confirmed":true})");
    blocked.defaults.setValue(PaidActionFixture::storedKey(), stored);
    // Done after the receipt was stored in the settings, so the failure hits the move itself and
    // not the preparation.
    ASSERT_NO_FATAL_FAILURE(blocked.blockReceiptsFile());
    blocked.quote();
    // Asking for a price here would give the action a new op_id while the confirmed one is still
    // unsettled, and a run could then pay twice. The quote refuses instead and leaves the stored
    // receipt for a later try.
    EXPECT_EQ(blocked.paid.price(), ScenePaidAction::Price::unavailableBecause(actiontext::notSaved()));
    EXPECT_EQ(blocked.calls(QStringLiteral("storychat_production_action")), 0);
    EXPECT_EQ(blocked.defaults.data(PaidActionFixture::storedKey()), stored);
}

// Two quotes overlap and the older one is answered last. The newest question has to win whether
// the late reply brings a price or an error; otherwise the person would see one price and send
// another request.
TEST(ScenePaidAction, ALateQuoteReplyChangesNothingSoTheRunSendsTheNewestQuote)
{
    for (const bool heldFails : {false, true}) {
        SCOPED_TRACE(heldFails ? "the held reply fails" : "the held reply names a price");
        PaidActionFixture fixture;
        // Tells the two questions apart by their parameters: German costs 25 with a typical high
        // of 30, French 40 without one. A leak from the late reply would show in the price, the
        // receipt or the typical high.
        fixture.answers[QStringLiteral("storychat_production_action")] = [](const JSONValue::Object &arguments) {
            if (arguments.at(QStringLiteral("confirm")).asBool() == true)
                return paidObject(R"({"turn_id": 42})");
            const bool german = arguments.at(QStringLiteral("parameters"))[QStringLiteral("language")] == JSONValue("de");
            return paidObject(german ? R"({"confirm_required": true, "variable_cost": false, "estimated_credits": 25, "typical_high_credits": 30})"
                                     : R"({"confirm_required": true, "variable_cost": false, "estimated_credits": 40})");
        };
        // The price question for German waits (after it was sent) until the test lets its answer through.
        const auto held = std::make_shared<Completion<>>();
        const WorkspaceToolCaller direct = fixture.caller();
        const WorkspaceToolCaller holding = [direct, held, heldFails](QString name,
                                                JSONValue::Object arguments) -> QCoro::Task<JSONValue::Object> {
            // Worked out before the name and arguments are moved into the call. Only the German
            // question matches, so the French quote and its confirmed request pass through the
            // same caller without waiting.
            const bool hold = name == QLatin1String("storychat_production_action")
                && arguments[QStringLiteral("parameters")][QStringLiteral("language")] == JSONValue("de");
            auto asking = direct(std::move(name), std::move(arguments));
            JSONValue::Object answer = co_await asking;
            if (hold) {
                co_await held->wait();
                if (heldFails)
                    throw MCPClientError::transport(0, QStringLiteral("Offline."));
            }
            co_return answer;
        };
        const JSONValue::Object german{{QStringLiteral("language"), JSONValue("de")}};
        const JSONValue::Object french{{QStringLiteral("language"), JSONValue("fr")}};
        // Not awaited yet. The quote starts at once and stops at the held reply, so the price
        // already reads as loading when the French one begins.
        auto older = fixture.paid.quote(kPaidAction, german, kPaidThread, kPaidScope, kPaidKey, holding);
        EXPECT_EQ(fixture.paid.price(), ScenePaidAction::Price::of(Kind::loading));
        run(fixture.paid.quote(kPaidAction, french, kPaidThread, kPaidScope, kPaidKey, holding));
        ASSERT_TRUE(fixture.paid.receipt());
        const ScenePaidAction::Receipt newest = *fixture.paid.receipt();
        EXPECT_EQ(newest.parameters, french);

        // Lets the late reply through and runs the older quote to its end before anything is
        // checked, so that it had every chance to overwrite the newer one.
        held->complete();
        run(std::move(older));
        EXPECT_EQ(fixture.paid.price(), ScenePaidAction::Price::exactly(40));
        EXPECT_EQ(fixture.paid.receipt(), newest);
        EXPECT_EQ(fixture.paid.usuallyUpTo(), std::nullopt);

        // The confirmed request is the French one at its price, sent once.
        run(fixture.paid.run(kPaidAction, 40, kPaidThread, kPaidScope, kPaidKey, holding));
        // Looks through the whole log for confirmed requests, so one sent for the German quote
        // would be found as well.
        const QStringList confirmed = fixture.log.filter(QStringLiteral("\"confirm\":true"));
        ASSERT_EQ(confirmed.size(), 1);
        const JSONValue sent = fixture.lastArguments(QStringLiteral("storychat_production_action"));
        EXPECT_EQ(sent[QStringLiteral("parameters")], JSONValue(french));
        EXPECT_EQ(sent[QStringLiteral("expected_cost")], JSONValue(40));
        EXPECT_EQ(sent[QStringLiteral("op_id")], JSONValue(newest.id));
        EXPECT_TRUE(fixture.paid.complete());
    }
}

TEST(ScenePaidAction, QuoteIgnoresUnknownActionsAndCallsWhileRunning)
{
    PaidActionFixture fixture;
    // An action that is not among the known ones is dropped before any call, and the price stays
    // unknown instead of turning into an error.
    fixture.quote(QStringLiteral("select_scene_take"));
    EXPECT_TRUE(fixture.log.isEmpty());
    EXPECT_EQ(fixture.paid.price(), ScenePaidAction::Price::of(Kind::unknown));

    fixture.quote();
    // Leaves a confirmed request held with its turn: the status call fails after the service named
    // the turn. The run below therefore has work to take up and can be caught in the middle.
    fixture.thrown[QStringLiteral("storychat_turn_status")] = std::make_exception_ptr(MCPClientError::invalidResponse());
    fixture.confirm(25);
    const std::optional<QString> error = fixture.paid.error();
    ASSERT_TRUE(error);
    // Keeps the scripted answers from arriving at once, so the run is still busy when quote is
    // called. Otherwise it would finish before the guard could be tested.
    fixture.suspend = true;
    fixture.thrown.clear();
    auto running = fixture.paid.run(kPaidAction, 25, kPaidThread, kPaidScope, kPaidKey, fixture.caller());
    ASSERT_TRUE(fixture.paid.busy());
    const int before = int(fixture.log.size());
    // A quote during a run would replace the receipt of the request being followed. It returns
    // without a call and leaves the price at 25.
    fixture.quote();
    EXPECT_EQ(int(fixture.log.size()), before);
    EXPECT_EQ(fixture.paid.price(), ScenePaidAction::Price::exactly(25));
    run(std::move(running));
    EXPECT_TRUE(fixture.paid.complete());
}

// Pins the full order of a paid run. The receipt is there before the money can be spent, and the
// turn is stored before it is polled, so a stop at any point leaves enough to go on without paying
// again.
TEST(ScenePaidAction, ConfirmedRunKeepsTheReceiptBeforeSendingAndLetsItGoAtTheEnd)
{
    PaidActionFixture fixture;
    fixture.quoteReply = R"({"confirm_required": true, "variable_cost": false, "estimated_credits": 12.5})";
    fixture.quote();
    const QString op = fixture.paid.receipt()->id;
    // The receipt on disk when the confirmed request goes out holds it exactly as sent.
    std::optional<ConfirmedCallReceipt> keptWhenSent;
    // Looks at the kept receipt from within the answer, that is, while the confirmed request is
    // under way. Comparing the whole argument object matters because a repeat has to send the same
    // request.
    fixture.answers[QStringLiteral("storychat_production_action")] = [&](const JSONValue::Object &arguments) {
        if (arguments.at(QStringLiteral("confirm")).asBool() != true)
            return paidObject(fixture.quoteReply);
        keptWhenSent = fixture.kept();
        EXPECT_TRUE(keptWhenSent && keptWhenSent->arguments == arguments);
        return paidObject(R"({"turn_id": 42})");
    };
    fixture.log.clear();
    fixture.confirm(12.5);

    // Read from top to bottom: receipt kept, request sent, turn 42 added, status asked, result
    // read, receipt let go. The turn arrives as the number 42 and is passed on as the text "42".
    // The receipt goes last, after the result was found to be a success.
    EXPECT_EQ(fixture.log,
        (QStringList{QStringLiteral("receipts [%1]").arg(op),
            QStringLiteral(R"(storychat_production_action {"action":"translate_project","confirm":true,"expected_cost":12.5,"op_id":"%1","parameters":{"language":"de"},"thread_id":"th-7"})")
                .arg(op),
            QStringLiteral("receipts [%1:42]").arg(op), QStringLiteral(R"(storychat_turn_status {"turn_id":"42"})"),
            QStringLiteral(R"(storychat_action_result {"offset":0,"turn_id":"42"})"), QStringLiteral("receipts []")}));
    ASSERT_TRUE(keptWhenSent);
    EXPECT_EQ(keptWhenSent->operationID, op);
    EXPECT_EQ(keptWhenSent->expectedCost, 12.5);
    EXPECT_EQ(keptWhenSent->toolName, QStringLiteral("storychat_production_action"));
    EXPECT_TRUE(fixture.paid.complete());
    EXPECT_FALSE(fixture.paid.pending());
    EXPECT_FALSE(fixture.paid.busy());
    EXPECT_EQ(fixture.paid.error(), std::nullopt);
    EXPECT_FALSE(fixture.defaults.contains(PaidActionFixture::storedKey()));
    EXPECT_FALSE(fixture.log.contains(QStringLiteral("sync"))) << "the settings are not written";
    // The request ended: another run sends nothing until the action is quoted anew.
    fixture.log.clear();
    // After a success the op_id is used up. A second press with the same credits stays without
    // effect, so it cannot buy the action again.
    fixture.confirm(12.5);
    EXPECT_TRUE(fixture.log.isEmpty());

    // A quote after success clears complete.
    fixture.quote();
    EXPECT_FALSE(fixture.paid.complete());
    EXPECT_NE(fixture.paid.receipt()->id, op);
}

TEST(ScenePaidAction, RunGuardsChangeNothing)
{
    PaidActionFixture noReceipt;
    // Without a quote there is no receipt, hence no op_id and no parameters to send.
    noReceipt.confirm(25);
    EXPECT_TRUE(noReceipt.log.isEmpty());

    PaidActionFixture fixture;
    fixture.quoteReply = R"({"confirm_required": true, "variable_cost": false, "estimated_credits": 12})";
    fixture.quote();
    fixture.log.clear();
    // Three confirmations that do not fit the receipt: a figure other than 12, NaN, which is equal
    // to no number, and another action than the one quoted. None makes a call or leaves the action
    // busy.
    fixture.confirm(12.5);
    fixture.confirm(std::nan(""));
    fixture.confirm(12, QStringLiteral("rename_project"));
    EXPECT_TRUE(fixture.log.isEmpty());
    EXPECT_FALSE(fixture.paid.busy());
    EXPECT_FALSE(fixture.paid.pending());

    fixture.suspend = true;
    auto first = fixture.paid.run(kPaidAction, 12, kPaidThread, kPaidScope, kPaidKey, fixture.caller());
    // Called while the first run waits for its answer. It returns at once, so the log, cleared
    // above, holds one confirmed request and one status call for the two presses.
    fixture.confirm(12);
    run(std::move(first));
    EXPECT_EQ(fixture.calls(QStringLiteral("storychat_production_action")), 1);
    EXPECT_EQ(fixture.calls(QStringLiteral("storychat_turn_status")), 1);
}

// The expected cost is the quoted figure, fraction and all: an exact price, or the admission of a variable one.
TEST(ScenePaidAction, ExpectedCostIsTheQuotedFigureWhereTheServiceTakesIt)
{
    struct Case {
        const char *quote;
        bool accepts;
        bool install;
        std::optional<double> sent;
    };
    // The figure goes out as quoted, so 12.49 is not rounded to 12.5 or 12. It is left out when
    // the predicate says no and also when no predicate is installed. For a variable cost it is the
    // admission figure of 40.
    const std::vector<Case> cases{
        {R"({"confirm_required": true, "variable_cost": false, "estimated_credits": 12.5})", true, true, 12.5},
        {R"({"confirm_required": true, "variable_cost": false, "estimated_credits": 12.49})", true, true, 12.49},
        {R"({"confirm_required": true, "variable_cost": false, "estimated_credits": 12.5})", false, true, std::nullopt},
        {R"({"confirm_required": true, "variable_cost": false, "estimated_credits": 12.5})", true, false, std::nullopt},
        {R"({"confirm_required": true, "variable_cost": true, "estimated_admission_credits": 40})", true, true, 40},
    };
    for (const Case &row : cases) {
        PaidActionFixture fixture;
        fixture.acceptsExpectedCost = row.accepts;
        if (!row.install)
            ScenePaidAction::setAcceptsExpectedCost({});
        fixture.quoteReply = row.quote;
        fixture.quote();
        // Confirms with the receipt's own credits, as any other figure would be turned away before
        // the request is made.
        fixture.confirm(fixture.paid.receipt()->credits);
        const JSONValue sent = fixture.lastArguments(QStringLiteral("storychat_production_action"));
        EXPECT_EQ(sent["confirm"], JSONValue(true)) << row.quote;
        // A missing member reads as no number, so the same comparison covers the rows that must
        // not send one.
        EXPECT_EQ(sent["expected_cost"].asNumber(), row.sent) << row.quote;
    }

    // Unpriced sends none; an explicit "estimate": false does not prevent it.
    PaidActionFixture unpriced;
    unpriced.quoteReply = R"({"confirm_required": true})";
    unpriced.quote(QStringLiteral("export_film"));
    // An unpriced receipt has credits of 0 and is confirmed with 0. The request must leave the
    // cost out, since an expected cost of 0 would say that the action is free.
    unpriced.confirm(0, QStringLiteral("export_film"));
    EXPECT_FALSE(unpriced.lastArguments(QStringLiteral("storychat_production_action")).find("expected_cost"));
    PaidActionFixture explicitFlag;
    // An explicit false counts as an exact price, just like a missing flag: the request carries 8.
    // The receipt comes from the settings, so the op_id sent is its "OP".
    explicitFlag.defaults.setValue(PaidActionFixture::storedKey(),
        QByteArray(R"({"id":"OP","parameters":{"language":"de"},"credits":8,"estimate":false,"confirmed":true})"));
    explicitFlag.quote();
    explicitFlag.confirm(8);
    EXPECT_EQ(explicitFlag.lastArguments(QStringLiteral("storychat_production_action"))["expected_cost"], JSONValue(8));
    EXPECT_EQ(explicitFlag.lastArguments(QStringLiteral("storychat_production_action"))["op_id"], JSONValue("OP"));
}

TEST(ScenePaidAction, PriceChangeDropsTheRequestAndAsksAgain)
{
    PaidActionFixture fixture;
    fixture.quote();
    const ScenePaidAction::Receipt quoted = *fixture.paid.receipt();
    // The reply names a turn besides the new price. The price change comes first: turn 9 is not
    // followed and no status is asked for.
    fixture.answers[QStringLiteral("storychat_production_action")] = [](const JSONValue::Object &) {
        return paidObject(R"({"price_changed": true, "estimated_credits": 1250, "turn_id": "9"})");
    };
    fixture.confirm(25);
    EXPECT_FALSE(fixture.kept());
    EXPECT_FALSE(fixture.paid.pending());
    EXPECT_TRUE(fixture.paid.priceChanged());
    EXPECT_EQ(fixture.paid.price(), ScenePaidAction::Price::exactly(1250));
    EXPECT_EQ(fixture.paid.error(), QStringLiteral("The price changed to 1,250 cr. Confirm again to go on."));
    EXPECT_EQ(fixture.calls(QStringLiteral("storychat_turn_status")), 0);
    const ScenePaidAction::Receipt renewed = *fixture.paid.receipt();
    EXPECT_NE(renewed.id, quoted.id);
    // The new receipt takes over the parameters and has a new id, 1250 credits and no
    // confirmation. Nothing was charged under the old op_id, and the new price waits for its own
    // consent.
    EXPECT_EQ(renewed, (ScenePaidAction::Receipt{renewed.id, quoted.parameters, 1250, std::nullopt, std::nullopt, false, std::nullopt}));

    fixture.answerDefaults();
    // The old figure of 25 would no longer match the receipt; the person has to confirm 1250. The
    // request then carries the new op_id together with the new cost.
    fixture.confirm(1250);
    const JSONValue sent = fixture.lastArguments(QStringLiteral("storychat_production_action"));
    EXPECT_EQ(sent["op_id"], JSONValue(renewed.id));
    EXPECT_EQ(sent["expected_cost"], JSONValue(1250));
    EXPECT_FALSE(fixture.paid.priceChanged());
    EXPECT_TRUE(fixture.paid.complete());

    // The sentence names the figure the next run sends.
    EXPECT_EQ(ScenePaidAction::priceChangedText(12.5), QStringLiteral("The price changed to 12.5 cr. Confirm again to go on."));
    EXPECT_EQ(ScenePaidAction::priceChangedText(12.4), QStringLiteral("The price changed to 12.4 cr. Confirm again to go on."));
    AppLanguage::setChosen(QStringLiteral("de"));
    EXPECT_EQ(ScenePaidAction::priceChangedText(1250), QStringLiteral("The price changed to 1.250 cr. Confirm again to go on."));
}

TEST(ScenePaidAction, RepliesThatAreNoPriceChangeAreReadForATurn)
{
    const QString unreadable = paidAnswerNamesNothingText();
    struct Case {
        const char *reply;
        QString error;
    };
    // A price change needs a true boolean and a readable price, where the text "15" counts as 15.
    // If either is missing, the answer is read for a turn instead: -1 with turn 8 goes on with
    // that turn, -1 alone is unreadable. An empty error in a row means that the run succeeded.
    const std::vector<Case> cases{
        {R"({"price_changed": true, "estimated_credits": "15"})", QStringLiteral("The price changed to 15 cr. Confirm again to go on.")},
        {R"({"price_changed": true, "estimated_credits": -1})", unreadable},
        {R"({"price_changed": true, "estimated_credits": "abc"})", unreadable},
        {R"({"price_changed": true})", unreadable},
        {R"({"price_changed": "true", "estimated_credits": 15})", unreadable},
        {R"({"price_changed": true, "estimated_credits": -1, "turn_id": 8})", {}},
        {R"({"confirm_required": true, "turn_id": 8})", {}},
        // A turn of another kind than an id names no work: held, never followed, never the end of the program.
        {R"({"turn_id": {"id": "t-1"}})", unreadable},
        {R"({"turn_id": ["t-1"]})", unreadable},
        {R"({"turn_id": true})", unreadable},
        {R"({"turn_id": ""})", unreadable},
        // Said in so many words that it was not taken: nothing started, nothing charged, nothing kept.
        {R"({"accepted": false})", QStringLiteral("Vemaris did not start it; nothing was charged.")},
        {R"({"started": false})", QStringLiteral("Vemaris did not start it; nothing was charged.")},
    };
    for (const Case &row : cases) {
        PaidActionFixture fixture;
        fixture.quote();
        // Replaces the answer after the quote was made, so the price question is still answered
        // normally and the odd reply meets the confirmed request.
        fixture.answers[QStringLiteral("storychat_production_action")] = [reply = row.reply](const JSONValue::Object &) {
            return paidObject(reply);
        };
        fixture.confirm(25);
        EXPECT_EQ(fixture.paid.error().value_or(QString()), row.error) << row.reply;
        if (row.error.startsWith(QStringLiteral("Vemaris did not start it"))) {
            EXPECT_FALSE(fixture.kept()) << row.reply;
            EXPECT_FALSE(fixture.paid.lost()) << row.reply;
        }
        // An unreadable answer does not tell whether the service took the request. The receipt is
        // kept, without a turn, because dropping it would make the next attempt a new purchase.
        if (row.error == unreadable) {
            // Kept without a turn, to be sent again under the same op_id.
            ASSERT_TRUE(fixture.kept()) << row.reply;
            EXPECT_FALSE(fixture.keptTurn());
            EXPECT_TRUE(fixture.paid.pending());
            EXPECT_TRUE(fixture.paid.lost());
        }
    }
}

TEST(ScenePaidAction, SixtyStatusRequestsThenTheNextRunPollsTheSameTurn)
{
    PaidActionFixture fixture;
    fixture.quote();
    // The turn does not finish within this run, which makes the limit on status requests the thing
    // that ends it.
    fixture.answers[QStringLiteral("storychat_turn_status")] = [](const JSONValue::Object &) {
        return paidObject(R"({"status": "running"})");
    };
    fixture.confirm(25);
    EXPECT_EQ(fixture.paid.error(), actiontext::stillProcessing());
    // One sleep goes with each of the 60 requests. They run on the test sleeper, so the test does
    // not wait for real time.
    EXPECT_EQ(fixture.calls(QStringLiteral("storychat_turn_status")), 60);
    EXPECT_EQ(fixture.sleeper.sleepCount(), 60);
    EXPECT_EQ(fixture.keptTurn(), QStringLiteral("42"));
    EXPECT_TRUE(fixture.paid.pending());

    fixture.log.clear();
    // The turn is known, so a further run starts polling again with its own 60 requests and sends
    // no paid one.
    fixture.confirm(25);
    EXPECT_EQ(fixture.calls(QStringLiteral("storychat_production_action")), 0);
    EXPECT_EQ(fixture.calls(QStringLiteral("storychat_turn_status")), 60);

    // A new object after a restart resumes it through the quote, and polls at once without a paid request.
    fixture.answerDefaults();
    ScenePaidAction restarted(fixture.defaults, fixture.sleeper, &fixture.savedWork());
    fixture.log.clear();
    // Given empty parameters on purpose: the request is found by its key, and the kept one is
    // taken up with its own parameters and its price of 25.
    run(restarted.quote(kPaidAction, {}, kPaidThread, kPaidScope, kPaidKey, fixture.caller()));
    EXPECT_TRUE(restarted.lost());
    run(restarted.run(kPaidAction, 25, kPaidThread, kPaidScope, kPaidKey, fixture.caller()));
    EXPECT_EQ(fixture.log.first(), QStringLiteral(R"(storychat_turn_status {"turn_id":"42"})"));
    // No paid request: the first action, which held the same request, only prices anew once it was settled.
    for (const QString &sent : fixture.log)
        EXPECT_FALSE(sent.startsWith(u"storychat_production_action") && sent.contains(u"\"confirm\":true")) << sent.toStdString();
    EXPECT_TRUE(restarted.complete());
    // The first action was still holding the same request. It learns through the shared SavedWork
    // that the request was settled, without being called itself.
    EXPECT_FALSE(fixture.paid.pending());
    EXPECT_FALSE(fixture.kept());
}

// Sorts the ways a run can end by one question: may the service have taken the request? If it was
// answered or clearly refused, the receipt goes. If that is open, the receipt stays, and a further
// run repeats the request or follows its turn.
TEST(ScenePaidAction, EachEndLetsTheReceiptGoOrKeepsItForCheckAgain)
{
    enum class End { answered, refused, held };
    struct Case {
        const char *name;
        std::function<void(PaidActionFixture &)> arrange;
        End end;
        QString error;
        // Held: whether the kept receipt has the turn, so that Check again follows it without asking again.
        bool keptWithTurn = false;
    };
    // Changes the confirmed answer and leaves price questions as they were, since a refused action
    // is priced again at once and needs a normal reply for that. The fixture is captured by
    // reference and outlives the answers stored in it.
    const auto confirmedAnswer = [](const char *reply) {
        return [reply](PaidActionFixture &f) {
            f.answers[QStringLiteral("storychat_production_action")] = [&f, reply](const JSONValue::Object &arguments) {
                return paidObject(arguments.at(QStringLiteral("confirm")).asBool() == true ? reply : f.quoteReply);
            };
        };
    };
    // Set up as an answer and not through thrown, which would fail the price question of the same
    // tool too.
    const auto confirmedThrows = [](std::exception_ptr failure) {
        return [failure](PaidActionFixture &f) {
            f.answers[QStringLiteral("storychat_production_action")] = [&f, failure](const JSONValue::Object &arguments) {
                if (arguments.at(QStringLiteral("confirm")).asBool() == true)
                    std::rethrow_exception(failure);
                return paidObject(f.quoteReply);
            };
        };
    };
    const auto statusAnswer = [](const char *reply) {
        return [reply](PaidActionFixture &f) {
            f.answers[QStringLiteral("storychat_turn_status")] = [reply](const JSONValue::Object &) { return paidObject(reply); };
        };
    };
    const StoryChatRemoteError refused(QStringLiteral("REQUEST_REFUSED"), QStringLiteral("Refused."), std::nullopt);
    const StoryChatRemoteError noCredits(QStringLiteral("INSUFFICIENT_CREDITS"), QStringLiteral("Not enough credits."), std::nullopt);
    // A transport error of status 0 counts as refused, while a lost connection and a 502 are held.
    // The word "completed" must match exactly: "Completed" counts as stopped. A readable reason is
    // trimmed (" No takes. " becomes "No takes."). Failures after the turn was named are held with
    // it, because the work has been taken on by then.
    const std::vector<Case> cases{
        {"success", [](PaidActionFixture &) {}, End::answered, {}},
        // Refused for sure: nothing to ask for again, the action is priced anew under a new op_id.
        {"an error result", confirmedThrows(std::make_exception_ptr(refused)), End::refused, refused.message()},
        {"not enough credits", confirmedThrows(std::make_exception_ptr(noCredits)), End::refused, noCredits.message()},
        {"an error in the service's words", confirmedThrows(std::make_exception_ptr(MCPClientError::transport(0, QStringLiteral("Offline.")))),
            End::refused, QStringLiteral("Offline.")},
        {"result failed", [](PaidActionFixture &f) { f.result = QStringLiteral(R"({"errors": ["x"]})"); }, End::refused, actiontext::failed()},
        {"stopped with error", statusAnswer(R"({"status": "failed", "error": " No takes. "})"), End::refused, QStringLiteral("No takes.")},
        {"other case", statusAnswer(R"({"status": "Completed"})"), End::refused, actiontext::stopped()},
        // A stopped turn's bare code or document is never shown as it is: the program's words.
        {"stopped with a code", statusAnswer(R"({"status": "failed", "error": "ENGINE_TIMEOUT"})"), End::refused,
            actiontext::stopped()},
        {"stopped with a word", statusAnswer(R"({"status": "failed", "error": "failed"})"), End::refused, actiontext::stopped()},
        {"stopped with a credits code", statusAnswer(R"({"status": "failed", "error": "INSUFFICIENT_CREDITS"})"), End::refused,
            QStringLiteral("Not enough credits for this action.")},
        {"stopped with a document", statusAnswer(R"({"status": "failed", "error": "{\"code\": 17}"})"), End::refused,
            actiontext::stopped()},
        // Lost: the service may have taken it; the receipt stays and Check again asks for it without paying twice.
        {"connection lost", confirmedThrows(std::make_exception_ptr(MCPClientError::connectionLost(QStringLiteral("reset")))),
            End::held, paidCallLostText()},
        {"a gateway that lost the reply", confirmedThrows(std::make_exception_ptr(MCPClientError::transport(502, QStringLiteral("Bad Gateway")))),
            End::held, paidCallLostText()},
        {"unreadable reply", confirmedAnswer("{}"), End::held, paidAnswerNamesNothingText()},
        {"a turn that is an object", confirmedAnswer(R"({"turn_id": {"id": "t-1"}})"), End::held, paidAnswerNamesNothingText()},
        {"another op_id named", confirmedAnswer(R"({"turn_id": 42, "op_id": "ANOTHER"})"), End::held,
            QStringLiteral("The answer names another request than the one sent. Check again asks for the one sent.")},
        {"status fails", [](PaidActionFixture &f) { f.thrown[QStringLiteral("storychat_turn_status")] = std::make_exception_ptr(CancellationError()); },
            End::held, QString::fromUtf8(CancellationError().what()), true},
        {"result read fails", [](PaidActionFixture &f) { f.result = QStringLiteral("not json"); }, End::held, {}, true},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        PaidActionFixture fixture;
        fixture.quote();
        const QString op = fixture.paid.receipt()->id;
        // Arranged after the quote, so each row starts from a good receipt and its op_id.
        row.arrange(fixture);
        fixture.confirm(25);
        // An empty text in a row means that no wording is expected. Then only the presence of an
        // error is checked: none after a success, some text after an unreadable result.
        if (!row.error.isEmpty())
            EXPECT_EQ(fixture.paid.error(), row.error);
        else
            EXPECT_EQ(fixture.paid.error().has_value(), row.end != End::answered);
        EXPECT_EQ(fixture.paid.complete(), row.end == End::answered);
        EXPECT_FALSE(fixture.paid.busy());
        EXPECT_EQ(fixture.paid.pending(), row.end == End::held);
        EXPECT_EQ(fixture.paid.lost(), row.end == End::held);
        EXPECT_EQ(fixture.kept().has_value(), row.end == End::held);
        EXPECT_FALSE(fixture.defaults.contains(PaidActionFixture::storedKey()));

        if (row.end == End::refused) {
            // Priced anew at once: a new op_id, the refusal still in sight.
            EXPECT_EQ(fixture.calls(QStringLiteral("storychat_production_action")), 3);
            ASSERT_TRUE(fixture.paid.receipt());
            const QString renewed = fixture.paid.receipt()->id;
            EXPECT_NE(renewed, op);
            EXPECT_EQ(fixture.paid.price(), ScenePaidAction::Price::exactly(25));
            // Puts the service back in order without quoting again, which shows that the receipt
            // from the automatic pricing can be confirmed as it stands.
            fixture.answerDefaults();
            fixture.thrown.clear();
            fixture.result = QStringLiteral(R"({"success": true})");
            fixture.confirm(25);
            EXPECT_EQ(fixture.lastArguments(QStringLiteral("storychat_production_action"))["op_id"], JSONValue(renewed));
            EXPECT_TRUE(fixture.paid.complete());
        }
        if (row.end != End::held)
            continue;
        EXPECT_EQ(fixture.keptTurn().has_value(), row.keptWithTurn);
        // Check again, the service answering now: the same request (or its turn), no price asked, nothing new.
        fixture.answerDefaults();
        fixture.thrown.clear();
        fixture.result = QStringLiteral(R"({"success": true})");
        // Clears the log so that the counts below cover just the repeat.
        fixture.log.clear();
        fixture.confirm(25);
        EXPECT_EQ(fixture.calls(QStringLiteral("storychat_action_schema")), 0);
        // With a turn there is nothing left to ask of the paid tool. Without one the request
        // itself is repeated, and its unchanged op_id and cost let the service recognise it.
        if (row.keptWithTurn) {
            EXPECT_EQ(fixture.calls(QStringLiteral("storychat_production_action")), 0);
        } else {
            ASSERT_EQ(fixture.calls(QStringLiteral("storychat_production_action")), 1);
            const JSONValue sent = fixture.lastArguments(QStringLiteral("storychat_production_action"));
            EXPECT_EQ(sent["op_id"], JSONValue(op));
            EXPECT_EQ(sent["expected_cost"], JSONValue(25));
            EXPECT_EQ(sent["confirm"], JSONValue(true));
        }
        EXPECT_TRUE(fixture.paid.complete());
        EXPECT_FALSE(fixture.paid.pending());
        EXPECT_FALSE(fixture.kept());
    }
}

TEST(ScenePaidAction, MakeAnotherLetsTheLostRequestGoAndPricesANewOne)
{
    PaidActionFixture fixture;
    fixture.quote();
    const QString lost = fixture.paid.receipt()->id;
    // Fails every call of this tool until it is cleared, so it is set after the quote and taken
    // away before the next one.
    fixture.thrown[QStringLiteral("storychat_production_action")] =
        std::make_exception_ptr(MCPClientError::connectionLost(QStringLiteral("reset")));
    fixture.confirm(25);
    ASSERT_TRUE(fixture.paid.lost());
    fixture.thrown.clear();

    // Gives up the held request in this action without a call. Price and error are reset too, so
    // the action has to be quoted again before anything can be bought.
    fixture.paid.makeAnother();
    EXPECT_FALSE(fixture.paid.lost());
    EXPECT_FALSE(fixture.paid.pending());
    EXPECT_EQ(fixture.paid.error(), std::nullopt);
    EXPECT_EQ(fixture.paid.price(), ScenePaidAction::Price::of(Kind::unknown));
    // Its receipt stays in Activity, no longer the one this action holds.
    ASSERT_EQ(fixture.savedWork().confirmedCallReceipts().size(), 1u);
    // The receipt is marked instead of deleted, because the lost request may still have been
    // charged. The mark keeps the next quote from taking it up again.
    EXPECT_TRUE(isSetAsidePaidReceipt(fixture.savedWork().confirmedCallReceipts().front()));
    EXPECT_FALSE(fixture.kept());

    fixture.quote();
    EXPECT_FALSE(fixture.paid.lost());
    ASSERT_TRUE(fixture.paid.receipt());
    const QString another = fixture.paid.receipt()->id;
    EXPECT_NE(another, lost);
    fixture.confirm(25);
    EXPECT_TRUE(fixture.paid.complete());
    EXPECT_EQ(fixture.lastArguments(QStringLiteral("storychat_production_action"))["op_id"], JSONValue(another));
    // The second request had a receipt of its own while it ran and let it go on success, so the
    // one left is the first.
    EXPECT_EQ(fixture.savedWork().confirmedCallReceipts().size(), 1u) << "the set-aside one only";
}

TEST(ScenePaidAction, ARequestOnItsWayIsNotSentAgainFromAnotherButton)
{
    PaidActionFixture fixture;
    fixture.quote();
    // The confirmed request waits until the test lets its answer through.
    const auto held = std::make_shared<Completion<>>();
    const WorkspaceToolCaller direct = fixture.caller();
    const WorkspaceToolCaller holding = [direct, held](QString name, JSONValue::Object arguments) -> QCoro::Task<JSONValue::Object> {
        // Holds any production call made through this caller. Only the first run uses it; the
        // other action gets the plain caller, so a request of its own would be answered and
        // counted at once.
        const bool hold = name == QLatin1String("storychat_production_action");
        auto asking = direct(std::move(name), std::move(arguments));
        JSONValue::Object answer = co_await asking;
        if (hold)
            co_await held->wait();
        co_return answer;
    };
    auto running = fixture.paid.run(kPaidAction, 25, kPaidThread, kPaidScope, kPaidKey, holding);
    ASSERT_TRUE(fixture.paid.busy());

    ScenePaidAction other(fixture.defaults, fixture.sleeper, &fixture.savedWork());
    // Finds a receipt whose request is still being sent. That is pending but not lost: the answer
    // may still come, so this action offers the price and a notice but no repeat.
    run(other.quote(kPaidAction, PaidActionFixture::language(), kPaidThread, kPaidScope, kPaidKey, fixture.caller()));
    EXPECT_TRUE(other.pending());
    EXPECT_FALSE(other.lost());
    EXPECT_EQ(other.error(), paidCallOnItsWayText());
    EXPECT_EQ(other.price(), ScenePaidAction::Price::exactly(25));
    // Sends nothing, even with the right credits. The count of 2 proves it, as the plain caller
    // would have let a request through.
    run(other.run(kPaidAction, 25, kPaidThread, kPaidScope, kPaidKey, fixture.caller()));
    EXPECT_EQ(other.error(), paidCallOnItsWayText());
    EXPECT_EQ(fixture.calls(QStringLiteral("storychat_production_action")), 2) << "the quote and the one request";

    held->complete();
    run(std::move(running));
    EXPECT_TRUE(fixture.paid.complete());
    EXPECT_FALSE(fixture.kept());
    // Once it ended, the other button prices anew by itself.
    EXPECT_TRUE(waitUntil([&] { return !other.pending() && other.price() == ScenePaidAction::Price::exactly(25); }));
    EXPECT_EQ(other.error(), std::nullopt);
    EXPECT_EQ(fixture.calls(QStringLiteral("storychat_production_action")), 3);
}

// A request held by one action (a batch item) is held by every action of the same four parts (a card): the card shows
// it lost, checks it again under its op_id, and the first action lets it go once it is settled.
TEST(ScenePaidAction, ARequestLostFromOneActionIsHeldAndSettledFromAnother)
{
    PaidActionFixture fixture;
    fixture.quote();
    ScenePaidAction card(fixture.defaults, fixture.sleeper, &fixture.savedWork());
    // Priced before anything was sent, so the card has an op_id of its own. It must give that one
    // up when the other action's request is lost.
    run(card.quote(kPaidAction, PaidActionFixture::language(), kPaidThread, kPaidScope, kPaidKey, fixture.caller()));
    ASSERT_EQ(card.price(), ScenePaidAction::Price::exactly(25));
    ASSERT_FALSE(card.pending());
    fixture.thrown[QStringLiteral("storychat_production_action")] =
        std::make_exception_ptr(MCPClientError::connectionLost(QStringLiteral("reset")));
    fixture.confirm(25);
    ASSERT_TRUE(fixture.paid.lost());
    const JSONValue sentID = fixture.lastArguments(QStringLiteral("storychat_production_action"))["op_id"];
    // Nothing was called on the card in between. It took on the lost state from SavedWork, where
    // the receipt is found by the same key.
    EXPECT_TRUE(card.lost());
    EXPECT_TRUE(card.pending());
    EXPECT_EQ(card.error(), paidCallLostText());
    EXPECT_EQ(card.price(), ScenePaidAction::Price::exactly(25));

    fixture.thrown.erase(QStringLiteral("storychat_production_action"));
    fixture.answerDefaults();
    // Repeats the request the other action sent, not the one the card was quoted for. With the
    // card's own op_id the service would see a second purchase.
    run(card.run(kPaidAction, 25, kPaidThread, kPaidScope, kPaidKey, fixture.caller()));
    EXPECT_TRUE(card.complete());
    // Confirmed twice in all, both under the op_id first sent.
    QStringList confirmed;
    for (const QString &sent : fixture.log) {
        if (sent.startsWith(u"storychat_production_action") && sent.contains(u"\"confirm\":true"))
            confirmed << sent;
    }
    ASSERT_EQ(confirmed.size(), 2);
    // The fallback "?" makes the check fail if no op_id was read; an empty text would be contained
    // in anything.
    for (const QString &sent : confirmed)
        EXPECT_TRUE(sent.contains(sentID.asString().value_or(QStringLiteral("?")))) << sent.toStdString();
    EXPECT_FALSE(fixture.kept());
    EXPECT_TRUE(waitUntil([&] { return !fixture.paid.pending() && !fixture.paid.lost(); }));
}

// "DUPLICATE" says that the service already knows the op_id. If the error names a turn, the run
// follows that one; if not, there is nothing to follow and the action starts over with a new
// price.
TEST(ScenePaidAction, DuplicateAnswers)
{
    PaidActionFixture withTurn;
    withTurn.quote();
    withTurn.thrown[QStringLiteral("storychat_production_action")] =
        std::make_exception_ptr(StoryChatRemoteError(QStringLiteral("DUPLICATE"), {}, QStringLiteral("77")));
    // Checked from within the status answer, as the receipt is gone again by the time the run
    // ends.
    withTurn.answers[QStringLiteral("storychat_turn_status")] = [&withTurn](const JSONValue::Object &) {
        // The adopted turn is kept with the receipt before it is polled.
        EXPECT_EQ(withTurn.keptTurn(), QStringLiteral("77"));
        return paidObject(R"({"status": "completed"})");
    };
    withTurn.confirm(25);
    EXPECT_TRUE(withTurn.paid.complete());
    EXPECT_TRUE(withTurn.log.contains(QStringLiteral(R"(storychat_turn_status {"turn_id":"77"})")));
    EXPECT_FALSE(withTurn.kept());

    PaidActionFixture without;
    without.quote();
    const QString op = without.paid.receipt()->id;
    const StoryChatRemoteError duplicate(QStringLiteral("DUPLICATE"), {}, std::nullopt);
    // Throws for the confirmed request alone, so that the price question which follows the error
    // is answered. That makes 3 calls: quote, duplicate, new price.
    without.answers[QStringLiteral("storychat_production_action")] = [&without, duplicate](const JSONValue::Object &arguments) {
        if (arguments.at(QStringLiteral("confirm")).asBool() == true)
            throw duplicate;
        return paidObject(without.quoteReply);
    };
    without.confirm(25);
    EXPECT_EQ(without.paid.error(), duplicate.message());
    EXPECT_FALSE(without.kept());
    EXPECT_FALSE(without.paid.pending());
    EXPECT_EQ(without.calls(QStringLiteral("storychat_turn_status")), 0);
    // Priced afresh instead of resuming a request the service cannot answer.
    EXPECT_EQ(without.calls(QStringLiteral("storychat_production_action")), 3);
    EXPECT_NE(without.paid.receipt()->id, op);
}

TEST(ScenePaidAction, AReceiptThatCannotBeKeptSendsNothing)
{
    PaidActionFixture fixture;
    fixture.quote();
    const QString op = fixture.paid.receipt()->id;
    // Blocked after the quote, which writes no receipt. The failure then falls on the step that
    // has to succeed before the request may go out.
    ASSERT_NO_FATAL_FAILURE(fixture.blockReceiptsFile());
    fixture.confirm(25);
    EXPECT_EQ(fixture.paid.error(), actiontext::notSaved());
    // The 1 is the quote. Sending without a stored receipt would leave no op_id to ask under if
    // the answer were lost, so the run stops first. As the op_id was not used, the same receipt
    // can be confirmed later.
    EXPECT_EQ(fixture.calls(QStringLiteral("storychat_production_action")), 1);
    EXPECT_FALSE(fixture.paid.pending());
    EXPECT_FALSE(fixture.paid.busy());
    // Nothing was sent: the quote stands.
    EXPECT_EQ(fixture.paid.receipt()->id, op);
}

TEST(ScenePaidAction, ReceiptRecordAndKeys)
{
    // In order: id, parameters, credits, estimate, unpriced, confirmed and turn. Unpriced is left
    // empty here to show that it is missing from the encoded text and not written as null.
    const ScenePaidAction::Receipt receipt{QStringLiteral("OP"), {{QStringLiteral("a"), JSONValue(1)}}, 40, true,
        std::nullopt, true, QStringLiteral("5")};
    // Receipts in the settings have this form, so the member names and types have to stay
    // readable. The second check takes the text back to an equal receipt.
    EXPECT_EQ(receipt.encoded(), QByteArray(R"({"confirmed":true,"credits":40,"estimate":true,"id":"OP","parameters":{"a":1},"turn":"5"})"));
    EXPECT_EQ(ScenePaidAction::Receipt::decoded(receipt.encoded()), receipt);
    // The reading is strict about types: credits as text, a flag that is no boolean, a turn as a
    // number and an array in place of the object are all turned down as a whole, with no part of
    // them used.
    for (const char *bad : {R"({"id":"OP","parameters":{},"credits":"4","confirmed":true})",
             R"({"id":"OP","parameters":{},"credits":4,"confirmed":true,"estimate":"yes"})",
             R"({"id":"OP","parameters":{},"credits":4,"confirmed":true,"turn":5})", R"([1])"})
        EXPECT_FALSE(ScenePaidAction::Receipt::decoded(QByteArray(bad))) << bad;
    // The parts go in as they are, dots included: scope "s", thread "t.1", key "film.final",
    // action "export_film". A change of the order or the separator would keep receipts already
    // stored from being found.
    EXPECT_EQ(ScenePaidAction::receiptKey(QStringLiteral("export_film"), QStringLiteral("t.1"), QStringLiteral("s"),
                  QStringLiteral("film.final")),
        QStringLiteral("scene.paid.s.t.1.film.final.export_film"));
    // Fails when an action is added or removed, as actions outside this set are not quoted at all.
    EXPECT_EQ(ScenePaidAction::knownActions().size(), 13);

    // The installed predicate's rule over the workspace's tools.
    const auto tool = [](const char *name, const char *schema) { return MCPTool{QString::fromLatin1(name), std::nullopt, JSONValue::parse(schema)}; };
    // The cost is accepted when "expected_cost" is a member of the "properties" object in the
    // production tool's schema; its own schema may be empty. The same name beside "properties", in
    // an array or on another tool does not count, and neither does a schema that is no object.
    EXPECT_TRUE(ScenePaidAction::toolsAcceptExpectedCost(
        {tool("echo", "{}"), tool("storychat_production_action", R"({"type":"object","properties":{"expected_cost":{}}})")}));
    EXPECT_FALSE(ScenePaidAction::toolsAcceptExpectedCost(
        {tool("storychat_production_action", R"({"type":"object","expected_cost":{},"properties":{}})")}));
    EXPECT_FALSE(ScenePaidAction::toolsAcceptExpectedCost({tool("other", R"({"properties":{"expected_cost":{}}})")}));
    EXPECT_FALSE(ScenePaidAction::toolsAcceptExpectedCost({}));
    EXPECT_FALSE(ScenePaidAction::toolsAcceptExpectedCost({tool("storychat_production_action", R"({"type":"object"})")}));
    EXPECT_FALSE(ScenePaidAction::toolsAcceptExpectedCost(
        {tool("storychat_production_action", R"({"properties":["expected_cost"]})")}));
    EXPECT_FALSE(ScenePaidAction::toolsAcceptExpectedCost({tool("storychat_production_action", R"(["properties"])")}));
    // Only the first tool of the name counts.
    EXPECT_FALSE(ScenePaidAction::toolsAcceptExpectedCost({tool("storychat_production_action", "{}"),
        tool("storychat_production_action", R"({"properties":{"expected_cost":{}}})")}));
}

// A turn the service does not know ("NOT_FOUND") is never asked about again: a turn this very answer named is said
// in the service's words and held without it, so that Check again asks the call again under its op_id; a turn kept
// from before is asked for again as the call at once. Either way the repeat names the work the service took (its
// turn, "DUPLICATE"), which is followed to its end: two confirmed requests under one op_id, the unknown turn asked
// once.
TEST(ScenePaidAction, ATurnTheServiceDoesNotKnowIsNotAskedAgainButTheCallIsUnderItsOperation)
{
    for (const bool keptFromBefore : {false, true}) {
        SCOPED_TRACE(keptFromBefore ? "the turn kept from a lost end" : "the turn named by the answer");
        PaidActionFixture fixture;
        fixture.quote();
        int confirmed = 0;
        // Counts confirmed requests alone. The first names turn t-1, which the status tool will
        // not know; the repeat is answered as a duplicate that names 42, the turn that can be
        // followed.
        fixture.answers[QStringLiteral("storychat_production_action")] = [&](const JSONValue::Object &arguments) {
            if (arguments.at(QStringLiteral("confirm")).asBool() != true)
                return paidObject(fixture.quoteReply);
            if (++confirmed == 1)
                return paidObject(R"({"turn_id": "t-1"})");
            throw StoryChatRemoteError(QStringLiteral("DUPLICATE"), QStringLiteral("Taken before."), QStringLiteral("42"));
        };
        // Declared inside the loop, so just the second pass begins with a lost status call.
        bool statusLost = keptFromBefore;
        fixture.answers[QStringLiteral("storychat_turn_status")] = [&](const JSONValue::Object &arguments) {
            if (arguments.at(QStringLiteral("turn_id")).plainText() != QStringLiteral("t-1"))
                return paidObject(R"({"status": "completed"})");
            // Fails the first status request and switches itself off. The first run thus ends with
            // t-1 kept, and "NOT_FOUND" comes in the second run. A transport error of status 0 is
            // no refusal here, because the turn was already named.
            if (std::exchange(statusLost, false))
                throw MCPClientError::transport(0, QStringLiteral("The connection was lost."));
            throw StoryChatRemoteError(QStringLiteral("NOT_FOUND"), QStringLiteral("No such turn."), std::nullopt);
        };
        fixture.confirm(25);
        ASSERT_TRUE(fixture.kept().has_value()) << "held: it may have been charged";
        // Copied while the receipt exists; after the second run it is gone and the sent requests
        // still have to be compared with it.
        const QString opID = fixture.kept()->operationID.value_or(QString());
        if (keptFromBefore) {
            EXPECT_EQ(fixture.keptTurn(), QStringLiteral("t-1"));
        } else {
            EXPECT_EQ(fixture.keptTurn(), std::nullopt) << "the unknown turn is let go";
            ASSERT_TRUE(fixture.paid.error().has_value());
            EXPECT_TRUE(fixture.paid.error()->contains(QStringLiteral("No such turn."))) << fixture.paid.error()->toStdString();
        }

        // With t-1 kept, this run asks for it, learns that it is unknown and repeats the call
        // within the same run. Without a turn it repeats the call straight away. Both then follow
        // turn 42 to its end.
        fixture.confirm(25);
        // The pattern is anchored at the start and ends in a space, so it picks log lines by their
        // tool and not by a name that appears among the arguments.
        const auto sentTo = [&](const char *tool) {
            return fixture.log.filter(QRegularExpression(QStringLiteral("^") + QString::fromLatin1(tool) + u' '));
        };
        EXPECT_TRUE(fixture.paid.complete());
        EXPECT_FALSE(fixture.kept().has_value());
        const QStringList sent = sentTo("storychat_production_action").filter(QStringLiteral("\"confirm\":true"));
        ASSERT_EQ(sent.size(), 2);
        for (const QString &call : sent)
            EXPECT_TRUE(call.contains(QStringLiteral("\"op_id\":\"") + opID + u'"')) << call.toStdString();
        // With the turn kept from before there are two requests for t-1, the lost one and the one
        // answered "NOT_FOUND". In the other pass there is the latter alone.
        EXPECT_EQ(sentTo("storychat_turn_status").filter(QStringLiteral("t-1")).size(),
            keptFromBefore ? 2 : 1) << "the unknown turn is asked about no more";
    }
}
