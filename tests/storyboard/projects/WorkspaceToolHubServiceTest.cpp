// The workspace tool hub against the local stand-in: calls answered from the caches, the action result read in
// pages, a server that lacks tools, and an answer that arrives after the account was switched.
#include "StoryboardProjectsTestSupport.h"

#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/StoryboardObject.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/storyboard/projects/ActionResultReader.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "tests/storyboard/projects/WorkspaceServiceSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QJsonDocument>
#include <QJsonObject>

using namespace tessary;
using namespace tessary::test;

namespace {

struct HubServiceFixture : WorkspaceServiceFixture {
    HubServiceFixture()
    {
        start();
        projects = StoryboardProjects::attach(*model);
        hub = WorkspaceToolHub::attach(*model);
    }



    void steer(const QJsonObject &body) const
    {
        (void)service.controlRequest("POST", QStringLiteral("/__workspace"), QJsonDocument(body).toJson(QJsonDocument::Compact));
    }

    [[nodiscard]] int toolCalls(const char *name) const
    {
        return service.toolCalls(QLatin1String(name));
    }

    JSONValue::Object call(const char *name, JSONValue::Object arguments, const QString &scope)
    {
        return run(hub->callWorkspaceTool(QString::fromLatin1(name), std::move(arguments), scope));
    }

    StoryboardProjects *projects = nullptr;
    WorkspaceToolHub *hub = nullptr;
};

} // namespace

TEST(WorkspaceToolHubService, AnswersEnsuredThreadsAndSchemasFromItsCachesAndReadsResultPages)
{
    HubServiceFixture fixture;
    fixture.connectAndSignIn();
    const auto scope = fixture.hub->accountScope();
    ASSERT_TRUE(scope);

    // No purpose is given here; the "production" in the answer comes from the hub, which fills it
    // in before sending.
    const JSONValue::Object ensure{{QStringLiteral("storyboard_id"), JSONValue("film-1")}};
    const auto first = fixture.call("storychat_ensure_thread", ensure, *scope);
    const auto second = fixture.call("storychat_ensure_thread", ensure, *scope);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first.at(QStringLiteral("purpose")), JSONValue("production"));
    // Two equal answers but one counted call: the second was served from the cache.
    EXPECT_EQ(fixture.toolCalls("storychat_ensure_thread"), 1);

    const JSONValue::Object schema{{QStringLiteral("action"), JSONValue("prepare_scene")}};
    const auto answer = fixture.call("storychat_action_schema", schema, *scope);
    (void)fixture.call("storychat_action_schema", schema, *scope);
    EXPECT_EQ(fixture.toolCalls("storychat_action_schema"), 1);
    EXPECT_TRUE(answer.count(QStringLiteral("input_schema")));

    // A result of 300 characters comes in five pages of 64.
    QString result = QStringLiteral(R"({"ok": true, "padding": ")") + QString(300 - 27, u'x') + QStringLiteral(R"("})");
    // The fixed text takes 25 characters before the padding and 2 after it, so 273 fillers bring
    // the whole to 300.
    fixture.steer({{QStringLiteral("actionResults"), QJsonObject{{QStringLiteral("t-5"), result}}}});
    WorkspaceToolHub *hub = fixture.hub;
    const QString callerScope = *scope;
    // The reader asks for pages through this callback. It holds the scope taken at the start, so a
    // page asked for after an account switch would be refused instead of mixing two accounts'
    // results.
    const WorkspaceToolCaller caller = [hub, callerScope](QString name, JSONValue::Object arguments) {
        return hub->callWorkspaceTool(std::move(name), std::move(arguments), callerScope);
    };
    const auto read = run(actionResult(QStringLiteral("t-5"), caller));
    EXPECT_EQ(read.at(QStringLiteral("ok")), JSONValue(true));
    // Four full pages carry 256 characters and the fifth carries the last 44.
    EXPECT_EQ(fixture.toolCalls("storychat_action_result"), 5);
}

TEST(WorkspaceToolHubService, AServerThatLacksToolsIsRefusedAndPurposeIsDropped)
{
    HubServiceFixture fixture;
    // Steered before connecting, so the connection is made to a server that already lacks both
    // tools and the purpose property.
    fixture.steer({{QStringLiteral("omitted"), QJsonArray{QStringLiteral("set_film_agent"), QStringLiteral("agent_log")}},
        {QStringLiteral("ensurePurpose"), false}});
    fixture.connectAndSignIn();
    const QString scope = *fixture.hub->accountScope();

    const auto failure = [&](const char *name, JSONValue::Object arguments) -> QString {
        // Any exception other than MCPClientError leaves the lambda and fails the test.
        try {
            (void)fixture.call(name, std::move(arguments), scope);
        } catch (const MCPClientError &error) {
            return error.message();
        }
        return QStringLiteral("(no failure)");
    };
    EXPECT_EQ(failure("agent_log", {}), QStringLiteral("agent_log is unavailable. Refresh the connection to the service."));
    // The production tool itself is offered; the missing set_film_agent is what blocks this one
    // action.
    EXPECT_EQ(failure("storychat_production_action", {{QStringLiteral("action"), JSONValue("create_storychat_project")}}),
        QStringLiteral("The server does not support assigning a director. The project has not started; refresh the "
                       "connection to the service."));
    // Counts cannot be negative, so a sum of 0 means that neither refused call reached the
    // service.
    EXPECT_EQ(fixture.toolCalls("agent_log") + fixture.toolCalls("storychat_production_action"), 0);

    const auto thread = fixture.call("storychat_ensure_thread",
        {{QStringLiteral("storyboard_id"), JSONValue("film-1")}, {QStringLiteral("purpose"), JSONValue("conversation")}}, scope);
    // The key is present with a null value: the service received no purpose, although the caller
    // gave "conversation".
    EXPECT_EQ(thread.at(QStringLiteral("purpose")), JSONValue());
}

TEST(WorkspaceToolHubService, AnAnswerAfterTheAccountWasSwitchedReachesTheCallerAsCancellation)
{
    HubServiceFixture fixture;
    fixture.connectAndSignIn();
    const QString scope = *fixture.hub->accountScope();
    // The stand-in switches to another account as the call starts, and answers 600 ms later.
    fixture.steer({{QStringLiteral("delays"),
        QJsonObject{{QStringLiteral("storychat_action_schema"),
            QJsonObject{{QStringLiteral("delayMs"), 600}, {QStringLiteral("switchAccountTo"), QStringLiteral("acct-2")}}}}}});

    std::exception_ptr outcome;
    const auto scenario = [&]() -> QCoro::Task<> {
        // A QCoro task runs up to its first suspension when it is created, so the request is under
        // way before the sleep below begins.
        auto calling = fixture.hub->callWorkspaceTool(QStringLiteral("storychat_action_schema"),
            {{QStringLiteral("action"), JSONValue("prepare_scene")}}, scope);
        // Meanwhile the program reads the profile again and learns of the other account.
        co_await QCoro::sleepFor(std::chrono::milliseconds(150));
        // At about 150 ms the new account is stored, well before the delayed answer at 600 ms, so
        // the scope differs by the time the answer is examined.
        co_await fixture.refreshAccount();
        try {
            (void)co_await calling;
        } catch (...) {
            // Kept instead of rethrown, so that the checks after the run can tell a cancellation
            // from another failure.
            outcome = std::current_exception();
        }
    };
    run(scenario());
    EXPECT_TRUE(isCancellation(outcome));
    EXPECT_EQ(fixture.toolCalls("storychat_action_schema"), 1);
    // The late answer belongs to the old account, so it must not enter the cache either.
    EXPECT_TRUE(fixture.hub->actionSchemas().empty());
    ASSERT_TRUE(fixture.hub->accountScope());
    EXPECT_NE(*fixture.hub->accountScope(), scope);
}
