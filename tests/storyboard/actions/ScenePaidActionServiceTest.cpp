// Paid actions and scene preparation against the local stand-in through the workspace tool hub: a confirmed
// request whose answer was lost is asked for again by a new object (a relaunch) under the same op_id and charged
// once; one whose object went away has its turn followed by the next; a refused one is priced anew; a changed price asks
// again; a preparation is priced, started and charged once per scene.
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/storyboard/actions/ScenePaidAction.h"
#include "Tessary/storyboard/actions/ScenePreparation.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "tests/storyboard/projects/WorkspaceServiceSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

using namespace tessary;
using namespace tessary::test;

namespace {

struct PaidServiceFixture : WorkspaceServiceFixture {
    // The settings given here reach the service before the connection is made. The schema switch
    // of WithoutExpectedCostInTheSchemaTheRunSendsNone depends on that, because the hub's tools
    // are what the installed predicate looks at.
    explicit PaidServiceFixture(const QJsonObject &beforeConnecting = {})
    {
        start();
        StoryboardProjects::attach(*model);
        hub = WorkspaceToolHub::attach(*model);
        if (!beforeConnecting.isEmpty())
            steer(beforeConnecting);
        connectAndSignIn();
        // Read after signing in, as the scope belongs to the account. Without an account it
        // becomes an empty string, which the first test rules out before it relies on the scope.
        scope = hub->accountScope().value_or(QString());
        // What the program installs where it builds the model.
        ScenePaidAction::setAcceptsExpectedCost([hub = QPointer<WorkspaceToolHub>(hub)] {
            // The predicate sits in static state and may be asked after the hub is gone. The
            // QPointer then reads as null and the answer is false, so no expected cost is sent on
            // the word of a hub that no longer exists.
            return hub && ScenePaidAction::toolsAcceptExpectedCost(hub->workspaceTools());
        });
    }
    // Takes the predicate out again, since it is shared by every ScenePaidAction in the process
    // and would otherwise still be installed when the next test starts.
    ~PaidServiceFixture() { ScenePaidAction::setAcceptsExpectedCost({}); }

    void steer(const QJsonObject &body) const
    {
        (void)service.controlRequest("POST", QStringLiteral("/__paid-actions"), QJsonDocument(body).toJson(QJsonDocument::Compact));
    }
    // Asks the service anew at each call, so take the state after the step to be checked. The
    // tests read "ledger" (charges by op_id), "balance", "prepared" and "prepareStarts" from it. A
    // reply that is no JSON object gives an empty object, whose members read as empty or 0.
    [[nodiscard]] QJsonObject paidState() const
    {
        return QJsonDocument::fromJson(service.controlRequest("GET", QStringLiteral("/__paid-actions"))).object();
    }
    // Counts by tool name alone. A price question and a confirmed request go to the same tool and
    // differ in their "confirm" argument, so one quote followed by one run counts 2.
    [[nodiscard]] int toolCalls(const char *name) const { return service.toolCalls(QLatin1String(name)); }

    // Captures copies of the hub pointer and the scope, not the fixture. The scope goes along with
    // each call, which lets the hub turn down a call meant for another account, as the test with
    // "another-account" shows.
    [[nodiscard]] WorkspaceToolCaller caller() const
    {
        return [hub = hub, scope = scope](QString name, JSONValue::Object arguments) {
            return hub->callWorkspaceTool(std::move(name), std::move(arguments), scope);
        };
    }

    WorkspaceToolHub *hub = nullptr;
    QString scope;
    // The settings store handed to the actions. Receipts of confirmed requests belong in
    // SavedWork, so this one is expected to stay empty.
    MemoryDefaults receipts;
};

// Thread, key and action, together with the account scope, identify a request. A second object
// finds what the first one left only when it is given the same four, which is why the tests share
// these constants.
const QString kServiceThread = QStringLiteral("th-1");
const QString kServiceKey = QStringLiteral("film");
const QString kTranslate = QStringLiteral("translate_project");

JSONValue::Object filmParameters()
{
    return {{QStringLiteral("storyboard_id"), JSONValue("film-1")}};
}

} // namespace

// Follows one op_id through two objects. The production tool is called three times: the quote, the
// request whose reply is dropped, and the repeat. The schema is asked for once, because the second
// object's quote finds the kept receipt and needs no price.
TEST(ScenePaidActionService, ALostAnswerIsAskedForAgainAfterARelaunchUnderTheSameOperationAndChargedOnce)
{
    PaidServiceFixture fixture;
    ASSERT_FALSE(fixture.scope.isEmpty());
    EXPECT_TRUE(ScenePaidAction::acceptsExpectedCost());
    Sleeper &sleeper = *fixture.model->environment().sleeper;
    SavedWork &saved = fixture.model->savedWork();

    // Held by pointer so that it can be destroyed halfway. SavedWork is then the one thing the two
    // objects have in common, as it would be after a restart.
    auto first = std::make_unique<ScenePaidAction>(fixture.receipts, sleeper, &saved);
    run(first->quote(kTranslate, filmParameters(), kServiceThread, fixture.scope, kServiceKey, fixture.caller()));
    ASSERT_EQ(first->price(), ScenePaidAction::Price::exactly(25));
    // Copied now, as the object that holds the receipt is destroyed before the id is compared with
    // the ledger.
    const QString op = first->receipt()->id;
    EXPECT_EQ(fixture.toolCalls("storychat_production_action"), 1);

    // The service carries it out and charges it, but its answer never arrives.
    fixture.service.setScenario(QJsonObject{{QStringLiteral("dropConfirmedReplies"), 1}});
    run(first->run(kTranslate, 25, kServiceThread, fixture.scope, kServiceKey, fixture.caller()));
    EXPECT_TRUE(first->lost());
    EXPECT_EQ(first->error(), paidCallLostText());
    ASSERT_EQ(saved.confirmedCallReceipts().size(), 1u);
    EXPECT_EQ(saved.confirmedCallReceipts().front().operationID, op);
    EXPECT_TRUE(fixture.receipts.keys().isEmpty()) << "nothing in the settings";
    first.reset();

    // After a "restart": the quote finds it without a call and the run sends the same op_id, which the service
    // answers with the turn it already started.
    ScenePaidAction second(fixture.receipts, sleeper, &saved);
    // The counts after this quote are the same as before it: 2 production calls and 1 schema call.
    // A new price question here would bring a new op_id, and with it a second charge.
    run(second.quote(kTranslate, filmParameters(), kServiceThread, fixture.scope, kServiceKey, fixture.caller()));
    EXPECT_EQ(fixture.toolCalls("storychat_production_action"), 2);
    EXPECT_EQ(fixture.toolCalls("storychat_action_schema"), 1);
    EXPECT_TRUE(second.lost());
    EXPECT_EQ(second.price(), ScenePaidAction::Price::exactly(25));
    run(second.run(kTranslate, 25, kServiceThread, fixture.scope, kServiceKey, fixture.caller()));
    EXPECT_EQ(second.error(), std::nullopt);
    EXPECT_TRUE(second.complete());
    EXPECT_FALSE(second.pending());
    EXPECT_TRUE(saved.confirmedCallReceipts().empty());
    EXPECT_EQ(fixture.toolCalls("storychat_production_action"), 3);

    const QJsonObject state = fixture.paidState();
    const QJsonObject ledger = state[QStringLiteral("ledger")].toObject();
    // The ledger is keyed by op_id, so a single key after two confirmed requests shows that the
    // repeat was matched to the first. The balance agrees: 120 - 25 = 95, where a double charge
    // would leave 70.
    EXPECT_EQ(ledger.keys(), QStringList{op});
    EXPECT_EQ(ledger[op].toObject()[QStringLiteral("credits")].toDouble(), 25);
    EXPECT_EQ(state[QStringLiteral("balance")].toDouble(), 95);
}

TEST(ScenePaidActionService, ARequestWhoseObjectWentAwayIsFollowedByTheNextAndARefusedOneIsPricedAnew)
{
    PaidServiceFixture fixture;
    Sleeper &sleeper = *fixture.model->environment().sleeper;
    SavedWork &saved = fixture.model->savedWork();

    // A bare pointer, since the object is deleted from inside its own run by the caller below. The
    // QPointer beside it tells whether that happened.
    auto *first = new ScenePaidAction(fixture.receipts, sleeper, &saved);
    QPointer<ScenePaidAction> watched(first);
    run(first->quote(kTranslate, filmParameters(), kServiceThread, fixture.scope, kServiceKey, fixture.caller()));
    const QString op = first->receipt()->id;
    // The object goes away as soon as the paid request has been answered, before its turn is followed.
    const WorkspaceToolCaller calling = fixture.caller();
    // Wraps the real caller and deletes the action between the answer's arrival and its delivery,
    // so the run resumes with its object gone. The tool name is compared before it is moved into
    // the call. The wrapper is a named local because a coroutine lambda reads its captures from
    // the closure, which must outlive the suspended call.
    const WorkspaceToolCaller dropping = [calling, first](QString name, JSONValue::Object arguments)
        -> QCoro::Task<JSONValue::Object> {
        const bool production = name == QLatin1String("storychat_production_action");
        auto asking = calling(std::move(name), std::move(arguments));
        JSONValue::Object answer = co_await asking;
        if (production)
            delete first;
        co_return answer;
    };
    run(first->run(kTranslate, 25, kServiceThread, fixture.scope, kServiceKey, dropping));
    EXPECT_TRUE(watched.isNull());
    // The answer may be stored with the receipt after run has returned. While the id is still
    // among the sending ones the next object would see a request on its way instead of a lost one,
    // so the test waits for the mark to go.
    ASSERT_TRUE(waitUntil([&] { return saved.sendingReceiptIDs().isEmpty(); }, std::chrono::seconds(20)));
    ASSERT_EQ(saved.confirmedCallReceipts().size(), 1u) << "kept with its turn";
    EXPECT_EQ(fixture.toolCalls("storychat_turn_status"), 0);

    // The next object follows that turn: no second request, one charge.
    ScenePaidAction next(fixture.receipts, sleeper, &saved);
    // No price is asked for here: the receipt was kept with its turn, so the run below goes
    // straight to following that turn, and the production count stays at 2.
    run(next.quote(kTranslate, filmParameters(), kServiceThread, fixture.scope, kServiceKey, fixture.caller()));
    EXPECT_TRUE(next.lost());
    run(next.run(kTranslate, 25, kServiceThread, fixture.scope, kServiceKey, fixture.caller()));
    EXPECT_TRUE(next.complete());
    EXPECT_EQ(fixture.toolCalls("storychat_production_action"), 2) << "the quote and the one request";
    EXPECT_TRUE(saved.confirmedCallReceipts().empty());
    EXPECT_EQ(fixture.paidState()[QStringLiteral("ledger")].toObject().keys(), QStringList{op});

    // Refused by the service: nothing charged, nothing kept, a new price under a new op_id.
    ScenePaidAction second(fixture.receipts, sleeper, &saved);
    run(second.quote(kTranslate, filmParameters(), kServiceThread, fixture.scope, kServiceKey, fixture.caller()));
    const QString refusedOp = second.receipt()->id;
    fixture.service.setScenario(QJsonObject{{QStringLiteral("refuseConfirmedCalls"), 1}});
    // The refusal ends the op_id. The run prices the action again by itself, so the receipt
    // afterwards is a fresh one and the next run can go out without another quote.
    run(second.run(kTranslate, 25, kServiceThread, fixture.scope, kServiceKey, fixture.caller()));
    EXPECT_TRUE(second.error().has_value());
    EXPECT_FALSE(second.pending());
    EXPECT_TRUE(saved.confirmedCallReceipts().empty());
    ASSERT_TRUE(second.receipt());
    EXPECT_NE(second.receipt()->id, refusedOp);
    EXPECT_EQ(second.price(), ScenePaidAction::Price::exactly(25));
    run(second.run(kTranslate, 25, kServiceThread, fixture.scope, kServiceKey, fixture.caller()));
    EXPECT_TRUE(second.complete());
    const QJsonObject state = fixture.paidState();
    EXPECT_EQ(state[QStringLiteral("ledger")].toObject().size(), 2);
    EXPECT_FALSE(state[QStringLiteral("ledger")].toObject().contains(refusedOp));
    // Two charges of 25 from 120 leave 70: the turn that was followed and the run after the
    // refusal. The refused op_id is missing from the ledger.
    EXPECT_EQ(state[QStringLiteral("balance")].toDouble(), 70);
}

TEST(ScenePaidActionService, AChangedPriceIsConfirmedAgainUnderANewOperation)
{
    PaidServiceFixture fixture;
    Sleeper &sleeper = *fixture.model->environment().sleeper;
    ScenePaidAction paid(fixture.receipts, sleeper, &fixture.model->savedWork());
    run(paid.quote(kTranslate, filmParameters(), kServiceThread, fixture.scope, kServiceKey, fixture.caller()));
    const QString quoted = paid.receipt()->id;

    // Moves the price between quote and confirmation. The action still holds 25 and sends that as
    // the expected cost, which is how the service can notice the difference and hold back.
    fixture.steer({{QStringLiteral("prices"), QJsonObject{{kTranslate, QJsonObject{{QStringLiteral("credits"), 60}}}}}});
    run(paid.run(kTranslate, 25, kServiceThread, fixture.scope, kServiceKey, fixture.caller()));
    EXPECT_TRUE(paid.priceChanged());
    EXPECT_EQ(paid.error(), QStringLiteral("The price changed to 60 cr. Confirm again to go on."));
    EXPECT_EQ(paid.price(), ScenePaidAction::Price::exactly(60));
    EXPECT_TRUE(fixture.model->savedWork().confirmedCallReceipts().empty());
    EXPECT_TRUE(fixture.paidState()[QStringLiteral("ledger")].toObject().isEmpty());

    run(paid.run(kTranslate, 60, kServiceThread, fixture.scope, kServiceKey, fixture.caller()));
    EXPECT_TRUE(paid.complete());
    const QJsonObject state = fixture.paidState();
    const QStringList charged = state[QStringLiteral("ledger")].toObject().keys();
    ASSERT_EQ(charged.size(), 1);
    // The charge falls under the op_id made for the new price, not the quoted one. With 60 taken
    // from 120 the balance is 60, so the first confirmation cost nothing.
    EXPECT_NE(charged.front(), quoted);
    EXPECT_EQ(charged.front(), paid.receipt()->id);
    EXPECT_EQ(state[QStringLiteral("balance")].toDouble(), 60);
}

TEST(ScenePaidActionService, AQuoteForAnAccountNoLongerSignedInAsksNothing)
{
    PaidServiceFixture fixture;
    ScenePaidAction paid(fixture.receipts, *fixture.model->environment().sleeper, &fixture.model->savedWork());
    // Passes a scope other than the one signed in. The hub does not let the call through, so
    // neither tool is counted by the service, the price becomes unavailable and no receipt is left
    // to confirm.
    const WorkspaceToolCaller stale = [hub = fixture.hub](QString name, JSONValue::Object arguments) {
        return hub->callWorkspaceTool(std::move(name), std::move(arguments), QStringLiteral("another-account"));
    };
    run(paid.quote(kTranslate, filmParameters(), kServiceThread, QStringLiteral("another-account"), kServiceKey, stale));
    EXPECT_EQ(paid.price(), ScenePaidAction::Price::unavailableBecause(QStringLiteral("The server's answer could not be read.")));
    EXPECT_FALSE(paid.receipt());
    EXPECT_EQ(fixture.toolCalls("storychat_action_schema") + fixture.toolCalls("storychat_production_action"), 0);
}

TEST(ScenePaidActionService, WithoutExpectedCostInTheSchemaTheRunSendsNone)
{
    PaidServiceFixture fixture({{QStringLiteral("expectedCostInSchema"), false}});
    EXPECT_FALSE(ScenePaidAction::acceptsExpectedCost());
    ScenePaidAction paid(fixture.receipts, *fixture.model->environment().sleeper, &fixture.model->savedWork());
    run(paid.quote(kTranslate, filmParameters(), kServiceThread, fixture.scope, kServiceKey, fixture.caller()));
    // A price moved meanwhile goes unnoticed by a service that is not told what the person expects to pay.
    fixture.steer({{QStringLiteral("prices"), QJsonObject{{kTranslate, QJsonObject{{QStringLiteral("credits"), 30}}}}}});
    // The person agreed to 25 and the service charges its current 30: 120 - 30 = 90. The mismatch
    // goes through because the request carried no figure to compare with.
    run(paid.run(kTranslate, 25, kServiceThread, fixture.scope, kServiceKey, fixture.caller()));
    EXPECT_TRUE(paid.complete());
    EXPECT_EQ(fixture.paidState()[QStringLiteral("balance")].toDouble(), 90);
}

TEST(ScenePaidActionService, APreparationIsPricedAndStartedOncePerScene)
{
    PaidServiceFixture fixture;
    // One snapshot of the tools serves the whole test, both for the availability check and for the
    // quotes.
    const std::vector<MCPTool> tools = fixture.hub->workspaceTools();
    ASSERT_TRUE(ScenePreparation::availability(tools));

    ScenePreparation preparation;
    run(preparation.quote(QStringLiteral("film-1"), QStringLiteral("4"), tools, fixture.caller()));
    EXPECT_EQ(preparation.error(), std::nullopt);
    ASSERT_TRUE(preparation.quote());
    // Compares the whole quote at once: 30 credits, the checks in the order the service gave them,
    // and its two further figures. The check given as the bare text "3" is kept beside the named
    // ones.
    EXPECT_EQ(*preparation.quote(),
        (ScenePreparation::Quote{30, {QStringLiteral("Director review"), QStringLiteral("3"), QStringLiteral("Shot plan: 20"),
                                         QStringLiteral("Continuity")},
            25, 120}));
    run(preparation.start(QStringLiteral("film-1"), QStringLiteral("4"), preparation.quote()->credits, fixture.caller()));
    EXPECT_TRUE(preparation.started());
    EXPECT_EQ(preparation.error(), std::nullopt);

    ScenePreparation again;
    run(again.quote(QStringLiteral("film-1"), QStringLiteral("4"), tools, fixture.caller()));
    // A second object without knowledge of the first start. The refusal comes from the service,
    // which remembers the film and scene, and is put in the program's words.
    run(again.start(QStringLiteral("film-1"), QStringLiteral("4"), 30, fixture.caller()));
    EXPECT_EQ(again.error(), QStringLiteral("This scene is already being prepared or shot."));

    fixture.steer({{QStringLiteral("prepareFailure"), QStringLiteral("NO_BUDGET")}});
    ScenePreparation unfunded;
    run(unfunded.quote(QStringLiteral("film-1"), QStringLiteral("5"), tools, fixture.caller()));
    run(unfunded.start(QStringLiteral("film-1"), QStringLiteral("5"), 30, fixture.caller()));
    EXPECT_EQ(unfunded.error(), QStringLiteral("This key has no spending budget. The owner sets it in the key's access settings."));

    const QJsonObject state = fixture.paidState();
    EXPECT_EQ(state[QStringLiteral("prepared")].toObject().keys(), QStringList{QStringLiteral("film-1|4")});
    // 120 - 30 = 90: scene 4 was charged once, while the second start and the unfunded scene 5
    // cost nothing. The eight calls are 2 for the first object (quote, start) and 3 for each of
    // the other two (quote, refused start, new price).
    EXPECT_EQ(state[QStringLiteral("balance")].toDouble(), 90);
    // Each refusal prices the scene again at once.
    EXPECT_EQ(fixture.toolCalls("prepare_scene"), 8);
}

// A preparation whose answer was lost stays held for its film and scene: another scene shown and back, and a new
// object over the same saved work (the program quit and started again) find it without a new price, and Check again
// sends the same call: one charge, at the fractional price shown.
TEST(ScenePaidActionService, ALostPreparationIsHeldAcrossAnotherSceneAndARelaunchAndChargedOnce)
{
    // The price of 12.5 has an exact binary form, so it can be compared with == on its way through
    // the quote, the receipt, the request and the balance.
    PaidServiceFixture fixture({{QStringLiteral("prepareCredits"), 12.5}});
    const std::vector<MCPTool> tools = fixture.hub->workspaceTools();
    SavedWork &saved = fixture.model->savedWork();
    const QString film = QStringLiteral("film-1");

    auto first = std::make_unique<ScenePreparation>(&saved);
    run(first->quote(film, QStringLiteral("4"), tools, fixture.caller()));
    ASSERT_TRUE(first->quote());
    EXPECT_EQ(first->quote()->credits, 12.5);
    const QString op = first->operationID();

    fixture.service.setScenario(QJsonObject{{QStringLiteral("dropConfirmedReplies"), 1}});
    run(first->start(film, QStringLiteral("4"), 12.5, fixture.caller()));
    EXPECT_TRUE(first->held());
    EXPECT_FALSE(first->started());
    EXPECT_EQ(first->error(), paidCallLostText());
    ASSERT_EQ(saved.confirmedCallReceipts().size(), 1u);
    // A copy, since the receipt leaves SavedWork once the start is settled. It holds film, scene
    // and account besides the op_id and cost, which is what lets a later quote recognise the start
    // it belongs to.
    const ConfirmedCallReceipt kept = saved.confirmedCallReceipts().front();
    EXPECT_EQ(kept.operationID, op);
    EXPECT_EQ(kept.expectedCost, 12.5);
    EXPECT_EQ(kept.film, film);
    EXPECT_EQ(kept.scene, QStringLiteral("4"));
    EXPECT_TRUE(kept.account.has_value());

    // Another scene is priced as usual; back on the first, the held start is shown again without a price asked.
    run(first->quote(film, QStringLiteral("5"), tools, fixture.caller()));
    EXPECT_FALSE(first->held());
    EXPECT_NE(first->operationID(), op);
    // Counted after scene 5 was priced, so that going back to scene 4 can be shown to add no call
    // at all.
    const int asked = fixture.toolCalls("prepare_scene");
    run(first->quote(film, QStringLiteral("4"), tools, fixture.caller()));
    EXPECT_TRUE(first->held());
    EXPECT_EQ(first->operationID(), op);
    EXPECT_EQ(first->quote()->credits, 12.5);
    EXPECT_EQ(fixture.toolCalls("prepare_scene"), asked);
    first.reset();

    // After a relaunch: held again, and Check again is answered by the start the service already made.
    ScenePreparation second(&saved);
    run(second.quote(film, QStringLiteral("4"), tools, fixture.caller()));
    ASSERT_TRUE(second.held());
    EXPECT_EQ(second.operationID(), op);
    // Sends the held op_id and cost again. The service lists one start although two requests came
    // in, and the balance is 120 - 12.5 = 107.5.
    run(second.start(film, QStringLiteral("4"), second.quote()->credits, fixture.caller()));
    EXPECT_TRUE(second.started());
    EXPECT_FALSE(second.held());
    EXPECT_TRUE(saved.confirmedCallReceipts().empty());

    const QJsonObject state = fixture.paidState();
    const QJsonArray starts = state[QStringLiteral("prepareStarts")].toArray();
    ASSERT_EQ(starts.size(), 1);
    EXPECT_EQ(starts[0].toObject()[QStringLiteral("op_id")].toString(), op);
    EXPECT_EQ(starts[0].toObject()[QStringLiteral("expected_cost")].toDouble(), 12.5);
    EXPECT_EQ(state[QStringLiteral("balance")].toDouble(), 120 - 12.5);
}
