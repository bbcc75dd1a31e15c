// A free action against the local stand-in through the workspace tool hub: dropped after its production request,
// a new object under the same key repeats the op_id and the service runs the action once.
#include "Tessary/mcp/StoryboardObject.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/storyboard/actions/SceneFreeAction.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "tests/model/connections/ConnectionsServiceSupport.h"
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

using namespace tessary;
using namespace tessary::test;

namespace {

// Brings up the service, the workspace tool hub and a connected account, in that order, because
// each step uses the one before. The test can then call storyboard tools under a real account
// scope.
struct FreeActionServiceFixture : ServiceFixture {
    FreeActionServiceFixture()
        : ServiceFixture(storyboardConfiguration())
    {
        start();
        StoryboardProjects::attach(*model);
        hub = WorkspaceToolHub::attach(*model);
        const MCPProvider standIn = addOwn();
        connections->selectProvider(standIn.id);
        run(connections->connect(standIn.id, key(), true));
        // The account id comes from the service's own answer, which needs the connection made
        // above.
        const JSONValue payload = run(connections->callTool(standIn.id, QStringLiteral("account_profile"), {}));
        const JSONValue answer(storyboardObject(MCPCallResult::fromPayload(payload)));
        ConnectedAccountProfile profile;
        profile.providerID = standIn.id;
        profile.accountID = answer["account"]["id"].plainText();
        model->library().setConnectedAccount(standIn.id, profile);
        // Read last, since the scope depends on the account just set. With none it stays empty,
        // and the test stops at its first assertion.
        scope = hub->accountScope().value_or(QString());
    }

    // Counts requests that arrived at the service, so a repeated request shows up even when the
    // action ran only once.
    [[nodiscard]] int toolCalls(const char *name) const
    {
        return service.toolCalls(QLatin1String(name));
    }

    WorkspaceToolHub *hub = nullptr;
    QString scope;
    // Outlives both action objects; it is the only thing that the second one inherits from the
    // first.
    MemoryDefaults receipts;
};

} // namespace

TEST(SceneFreeActionService, DroppedAfterSendingThenRepeatedUnderTheSameKeyRunsOnce)
{
    FreeActionServiceFixture fixture;
    ASSERT_FALSE(fixture.scope.isEmpty());
    const QString action = QStringLiteral("rename_project");
    const JSONValue::Object parameters{{QStringLiteral("title"), JSONValue("Harbour")}};
    const QString key = QStringLiteral("film.title");
    Sleeper &sleeper = *fixture.model->environment().sleeper;

    // The first object goes away as soon as the production request has been answered, before the turn is kept.
    auto *first = new SceneFreeAction(fixture.receipts, sleeper);
    // Becomes null when the object is deleted, which proves below that the drop really happened.
    QPointer<SceneFreeAction> watched(first);
    WorkspaceToolHub *hub = fixture.hub;
    const QString scope = fixture.scope;
    const WorkspaceToolCaller dropping = [hub, scope, first](QString name, JSONValue::Object arguments)
        -> QCoro::Task<JSONValue::Object> {
        // Has to be worked out before the name is moved into the call.
        const bool production = name == QLatin1String("storychat_production_action");
        auto calling = hub->callWorkspaceTool(std::move(name), std::move(arguments), scope);
        JSONValue::Object answer = co_await calling;
        // Deletes the object whose run() is waiting for this very answer. When run() resumes it
        // must not touch its members or save the turn.
        if (production)
            delete first;
        co_return answer;
    };
    run(first->run(action, parameters, QStringLiteral("th-1"), scope, key, dropping));
    EXPECT_TRUE(watched.isNull());
    const auto stored = ActionReceipt::decoded(
        fixture.receipts.data(SceneFreeAction::receiptKey(action, QStringLiteral("th-1"), scope, key)));
    ASSERT_TRUE(stored);
    // The receipt was saved before the request and the turn would have been added after the
    // answer, so the id is there without a turn.
    EXPECT_FALSE(stored->turn);

    // Finds the receipt under the same action, thread, scope and key, and with equal parameters it
    // sends the stored id again.
    SceneFreeAction second(fixture.receipts, sleeper);
    const WorkspaceToolCaller calling = [hub, scope](QString name, JSONValue::Object arguments) {
        return hub->callWorkspaceTool(std::move(name), std::move(arguments), scope);
    };
    run(second.run(action, parameters, QStringLiteral("th-1"), scope, key, calling));
    EXPECT_EQ(second.error(), std::nullopt);
    ASSERT_TRUE(second.complete());
    // The service saw two production requests with one op_id and reports a single run, which is
    // what makes repeating after a lost answer possible.
    EXPECT_EQ(second.lastResult()->at(QStringLiteral("op_id")), JSONValue(stored->id));
    EXPECT_EQ(second.lastResult()->at(QStringLiteral("runs")), JSONValue(1));
    EXPECT_EQ(fixture.toolCalls("storychat_production_action"), 2);
    // Two polls: queued, then completed.
    EXPECT_EQ(fixture.toolCalls("storychat_turn_status"), 2);

    const QJsonObject runs = QJsonDocument::fromJson(
        fixture.service.controlRequest("GET", QStringLiteral("/__storychat-actions"))).object()[QStringLiteral("runs")].toObject();
    // The service's own record agrees: one op_id, the one in the receipt.
    EXPECT_EQ(runs.keys(), QStringList{stored->id});
    // Until this call the receipt stays, even though the action is complete.
    second.acknowledge(action, QStringLiteral("th-1"), scope, key);
    EXPECT_TRUE(fixture.receipts.keys().isEmpty());
}
