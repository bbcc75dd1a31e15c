// The free action and its protocol against scripted tool answers: the order of calls and saves, the refusals and
// verdicts, the 45-poll limit and the receipt chosen for a repeat.
#include "Tessary/mcp/HTTPExchange.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/storyboard/actions/SceneFreeAction.h"
#include "Tessary/storyboard/projects/StoryChatRemoteError.h"
#include "tests/storyboard/actions/ScriptedActionTools.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QRegularExpression>

#include <cmath>
#include <deque>
#include <functional>
#include <map>

using namespace tessary;
using namespace tessary::test;

namespace {

// The four parts of the receipt key. runAction() and stored() both use them, so a test finds the
// receipt its own run wrote.
const QString kThread = QStringLiteral("th-1");
const QString kScope = QStringLiteral("scope");
const QString kKey = QStringLiteral("scene.3");
const QString kAction = QStringLiteral("select_scene_take");

// One action object with scripted tools and logged settings. Tool calls and saves land in the same
// log, which is how a test checks their order against each other.
struct FreeActionFixture : ScriptedActionTools {
    FreeActionFixture() { answerDefaults(); }

    // Answers that succeed: a matching schema, turn "42" (a number), completed at once, a one-page result.
    void answerDefaults()
    {
        answers[QStringLiteral("storychat_action_schema")] = [](const JSONValue::Object &) {
            return object(R"({"available": true, "input_schema": {"type": "object",
                "properties": {"take": {"type": "integer"}}, "required": ["take"]}})");
        };
        answers[QStringLiteral("storychat_production_action")] = [](const JSONValue::Object &) {
            return object(R"({"turn_id": 42})");
        };
        // Completed on the first poll, so a default run never has to sleep.
        answers[QStringLiteral("storychat_turn_status")] = [](const JSONValue::Object &) {
            return object(R"({"status": "completed"})");
        };
        // Reads the result when called, so a test may change it after construction. The page
        // carries the result as JSON text inside "content", not as a nested object.
        answers[QStringLiteral("storychat_action_result")] = [this](const JSONValue::Object &) {
            JSONValue::Object page = object(R"({"available": true})");
            page.emplace(QStringLiteral("content"), JSONValue(result));
            return page;
        };
    }

    // The text has to be a JSON object, since the pointer is dereferenced without a check.
    static JSONValue::Object object(const char *json) { return *JSONValue::parse(json).asObject(); }

    void runAction(JSONValue::Object parameters, const QString &action = kAction)
    {
        run(free.run(action, std::move(parameters), kThread, kScope, kKey, caller()));
    }

    // Empty when there is no receipt or when the stored data cannot be decoded.
    [[nodiscard]] std::optional<ActionReceipt> stored() const
    {
        return ActionReceipt::decoded(defaults.data(SceneFreeAction::receiptKey(kAction, kThread, kScope, kKey)));
    }

    static JSONValue::Object take(int number) { return {{QStringLiteral("take"), JSONValue(number)}}; }

    // The order of the members matters: the log belongs to the base and exists first, the sleeper
    // needs the clock, and the action needs both the settings and the sleeper.
    LoggedDefaults defaults{log};
    TestClock clock;
    TestSleeper sleeper{clock};
    SceneFreeAction free{defaults, sleeper};
    QString result = QStringLiteral(R"({"success": true, "take": 2})");
};

} // namespace

TEST(SceneFreeAction, SuccessRunsInOrderAndStaysPendingUntilAcknowledged)
{
    FreeActionFixture fixture;
    // Collects the signals in the order they arrive.
    QStringList published;
    QObject::connect(&fixture.free, &SceneFreeAction::lastResultChanged, [&] { published.append(QStringLiteral("lastResult")); });
    QObject::connect(&fixture.free, &SceneFreeAction::completeChanged, [&] { published.append(QStringLiteral("complete")); });
    QObject::connect(&fixture.free, &SceneFreeAction::busyChanged, [&] { published.append(QStringLiteral("busy")); });
    fixture.runAction(FreeActionFixture::take(2));

    const std::optional<ActionReceipt> receipt = fixture.stored();
    ASSERT_TRUE(receipt);
    // The op_id is a UUID in capitals, without braces.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(receipt->id).hasMatch());
    // The scripted answer gives the number 42; the receipt keeps it as text, and the later calls
    // send it as text.
    EXPECT_EQ(receipt->turn, QStringLiteral("42"));
    const QString op = receipt->id;
    // The receipt is saved and synced before the production request and again once the turn is
    // known. If the program ends between the two, the id is still there to repeat; after the
    // second save the turn can be followed without sending again.
    EXPECT_EQ(fixture.log,
        (QStringList{QStringLiteral(R"(storychat_action_schema {"action":"select_scene_take"})"),
            QStringLiteral(R"(save {"id":"%1","parameters":{"take":2}})").arg(op), QStringLiteral("sync"),
            QStringLiteral(R"(storychat_production_action {"action":"select_scene_take","confirm":false,"op_id":"%1","parameters":{"take":2},"thread_id":"th-1"})")
                .arg(op),
            QStringLiteral(R"(save {"id":"%1","parameters":{"take":2},"turn":"42"})").arg(op), QStringLiteral("sync"),
            QStringLiteral(R"(storychat_turn_status {"turn_id":"42"})"),
            QStringLiteral(R"(storychat_action_result {"offset":0,"turn_id":"42"})")}));
    // The first poll comes at once, and a sleep only follows an unfinished answer.
    EXPECT_EQ(fixture.sleeper.sleepCount(), 0);
    // The result is published before completion, so whoever reacts to completeChanged already
    // finds it. Busy is signalled at the start and at the very end.
    EXPECT_EQ(published, (QStringList{QStringLiteral("busy"), QStringLiteral("lastResult"), QStringLiteral("complete"),
                             QStringLiteral("busy")}));
    EXPECT_TRUE(fixture.free.complete());
    // Complete and still pending: the receipt stays until the caller confirms that it has taken
    // the result.
    EXPECT_TRUE(fixture.free.pending());
    EXPECT_EQ(fixture.free.error(), std::nullopt);
    EXPECT_EQ(JSONValue(*fixture.free.lastResult()), JSONValue::parse(R"({"success": true, "take": 2})"));

    // Clears the completion and the receipt but leaves the last result readable.
    fixture.free.acknowledge(kAction, kThread, kScope, kKey);
    EXPECT_FALSE(fixture.free.complete());
    EXPECT_FALSE(fixture.free.pending());
    EXPECT_FALSE(fixture.stored());
    EXPECT_TRUE(fixture.free.lastResult());
}

TEST(SceneFreeAction, RefusalsAndVerdicts)
{
    struct Case {
        const char *tool;
        const char *answer;
        // Empty means that the run has to succeed.
        QString error;
        // Zero for a refusal that has to come before anything is sent.
        int productions;
        bool receipt;
    };
    const QString unsupported = actiontext::unsupported();
    const QString failed = actiontext::failed();
    const QString stopped = actiontext::stopped();
    // Only a real false refuses: "available": "no" and "success": "false" are texts and pass. An
    // empty "error" text still fails the result, while null and an empty list do not. A payment
    // request wins over a turn id in the same answer, and the status must match in case, so
    // "Completed" counts as stopped. Once production was requested, the receipt stays whatever the
    // verdict.
    const std::vector<Case> cases{
        {"storychat_action_schema", "{}", unsupported, 0, false},
        {"storychat_action_schema", R"({"available": false, "input_schema": {"type": "object"}})", unsupported, 0, false},
        {"storychat_action_schema", R"({"available": true})", unsupported, 0, false},
        {"storychat_action_schema", R"({"input_schema": {"type": "object", "properties": {}}})", unsupported, 0, false},
        {"storychat_action_schema", R"({"available": "no", "input_schema": {"type": "object", "properties": {"take": {"type": "integer"}}}})", {}, 1, true},
        {"storychat_production_action", R"({"confirm_required": true, "turn_id": "t"})", actiontext::paymentRequested(), 1, true},
        {"storychat_production_action", R"({"confirm_required": false, "turn_id": true})", {}, 1, true},
        {"storychat_production_action", R"({"turn_id": null})", MCPClientError::invalidResponse().message(), 1, true},
        {"storychat_production_action", "{}", MCPClientError::invalidResponse().message(), 1, true},
        {"storychat_turn_status", R"({"status": "failed", "error": "Scene 3 has no takes."})", QStringLiteral("Scene 3 has no takes."), 1, true},
        {"storychat_turn_status", R"({"status": "failed"})", stopped, 1, true},
        {"storychat_turn_status", R"({"status": "Completed"})", stopped, 1, true},
        {"storychat_turn_status", R"({})", stopped, 1, true},
        {"storychat_action_result", R"({"success": false})", failed, 1, true},
        {"storychat_action_result", R"({"errors": ["x"]})", failed, 1, true},
        {"storychat_action_result", R"({"error": ""})", failed, 1, true},
        {"storychat_action_result", R"({"success": true, "errors": [], "error": null})", {}, 1, true},
        {"storychat_action_result", R"({"success": "false"})", {}, 1, true},
        {"storychat_action_result", R"({})", {}, 1, true},
    };
    for (const Case &row : cases) {
        FreeActionFixture fixture;
        const QString tool = QString::fromLatin1(row.tool);
        // The result tool answers with a page around the text, so its rows change only that text;
        // the other rows replace the tool's whole answer.
        if (tool == QLatin1String("storychat_action_result"))
            fixture.result = QString::fromUtf8(row.answer);
        else
            fixture.answers[tool] = [answer = row.answer](const JSONValue::Object &) {
                return FreeActionFixture::object(answer);
            };
        fixture.runAction(FreeActionFixture::take(1));
        const QString context = tool + u' ' + QString::fromUtf8(row.answer);
        EXPECT_EQ(fixture.free.error().value_or(QString()), row.error) << qPrintable(context);
        EXPECT_EQ(fixture.free.complete(), row.error.isEmpty()) << qPrintable(context);
        EXPECT_EQ(fixture.calls(QStringLiteral("storychat_production_action")), row.productions) << qPrintable(context);
        EXPECT_EQ(bool(fixture.stored()), row.receipt) << qPrintable(context);
        // Pending follows the receipt and not the outcome, so a failed run is pending too.
        EXPECT_EQ(fixture.free.pending(), row.receipt) << qPrintable(context);
        EXPECT_FALSE(fixture.free.busy());
    }
}

// A network failure that reached the action unwrapped reads as the program's sentence, not the network stack's words.
TEST(SceneFreeAction, ANetworkFailureReadsAsTheProgramsSentence)
{
    FreeActionFixture fixture;
    // The message is the program's sentence with a technical tail, and only the part before the
    // tail may reach error().
    fixture.thrown[QStringLiteral("storychat_action_schema")] = std::make_exception_ptr(URLError(URLFailure::unknown,
        describe(URLFailure::unknown) + QStringLiteral(" (error:0A00010B:SSL routines::wrong version number)")));
    fixture.runAction(FreeActionFixture::take(1));
    EXPECT_EQ(fixture.free.error(), describe(URLFailure::unknown));
    EXPECT_EQ(fixture.calls(QStringLiteral("storychat_production_action")), 0);
}

TEST(SceneFreeAction, StillProcessingAfter45StatusRequestsThenResumesWithoutSending)
{
    FreeActionFixture fixture;
    fixture.answers[QStringLiteral("storychat_turn_status")] = [](const JSONValue::Object &) {
        return FreeActionFixture::object(R"({"status": "queued"})");
    };
    fixture.runAction(FreeActionFixture::take(1));
    EXPECT_EQ(fixture.free.error(), actiontext::stillProcessing());
    EXPECT_EQ(fixture.calls(QStringLiteral("storychat_turn_status")), 45);
    // One sleep after each unfinished poll, the last one included.
    EXPECT_EQ(fixture.sleeper.sleepCount(), 45);
    // Running out of polls is not the end of the turn, so the receipt keeps it for the next run.
    EXPECT_EQ(fixture.stored()->turn, QStringLiteral("42"));

    // The counts come from the log, so clearing it makes them cover the second run alone.
    fixture.log.clear();
    fixture.answerDefaults();
    fixture.runAction(FreeActionFixture::take(1));
    EXPECT_TRUE(fixture.free.complete());
    // The receipt already has a turn, so the run goes straight to polling it. The schema is asked
    // for again all the same.
    EXPECT_EQ(fixture.calls(QStringLiteral("storychat_production_action")), 0);
    EXPECT_EQ(fixture.calls(QStringLiteral("storychat_turn_status")), 1);
    EXPECT_EQ(fixture.calls(QStringLiteral("storychat_action_schema")), 1);
}

TEST(SceneFreeAction, ReceiptChoice)
{
    FreeActionFixture fixture;
    // Asking for confirmation stops the run before a turn is stored, which leaves a receipt with
    // an id only.
    fixture.answers[QStringLiteral("storychat_production_action")] = [](const JSONValue::Object &) {
        return FreeActionFixture::object(R"({"confirm_required": true})");
    };
    fixture.runAction(FreeActionFixture::take(1));
    const QString first = fixture.stored()->id;
    fixture.runAction(FreeActionFixture::take(1));
    // Equal parameters repeat the same id, so the service can recognise the request.
    EXPECT_EQ(fixture.stored()->id, first);
    fixture.runAction(FreeActionFixture::take(2));
    // Other parameters are another action. The old receipt has no started turn to wait for, so a
    // new id replaces it.
    EXPECT_NE(fixture.stored()->id, first);
    EXPECT_EQ(fixture.calls(QStringLiteral("storychat_production_action")), 3);

    // Unknown actions and calls while busy change nothing and send nothing.
    fixture.log.clear();
    fixture.runAction(FreeActionFixture::take(2), QStringLiteral("generate_trailer"));
    // The shared log is empty, so neither a tool call nor a save took place.
    EXPECT_TRUE(fixture.log.isEmpty());
    // Keeps the first run open at a tool call, so that the second one meets a busy object.
    fixture.suspend = true;
    auto first_run = fixture.free.run(kAction, FreeActionFixture::take(2), kThread, kScope, kKey, fixture.caller());
    EXPECT_TRUE(fixture.free.busy());
    // Returns without calling a tool; the single schema request below belongs to the first run.
    run(fixture.free.run(kAction, FreeActionFixture::take(2), kThread, kScope, kKey, fixture.caller()));
    run(std::move(first_run));
    EXPECT_EQ(fixture.calls(QStringLiteral("storychat_action_schema")), 1);

    // Data that is no receipt counts as none.
    FreeActionFixture broken;
    // Empty bytes do not decode to a receipt, so the run starts afresh instead of failing.
    broken.defaults.setValue(SceneFreeAction::receiptKey(kAction, kThread, kScope, kKey), QByteArray());
    broken.runAction(FreeActionFixture::take(1));
    EXPECT_TRUE(broken.free.complete());
}

TEST(SceneFreeAction, FailedSaveSendsNothing)
{
    FreeActionFixture fixture;
    // The receipt must be on disk before the request goes out. If the sync fails, a lost answer
    // could not be repeated under the same id, so the run stops there.
    fixture.defaults.failSync = true;
    fixture.runAction(FreeActionFixture::take(1));
    EXPECT_EQ(fixture.free.error(), actiontext::notSaved());
    EXPECT_EQ(fixture.calls(QStringLiteral("storychat_production_action")), 0);
    // A receipt that could not be synced does not count as pending.
    EXPECT_FALSE(fixture.free.pending());

    FreeActionFixture unencodable;
    unencodable.answers[QStringLiteral("storychat_action_schema")] = [](const JSONValue::Object &) {
        return FreeActionFixture::object(R"({"input_schema": {"type": "object"}})");
    };
    // JSON has no NaN, so these parameters cannot be written into a receipt, and the run has to
    // end before production.
    unencodable.runAction({{QStringLiteral("take"), JSONValue(std::nan(""))}});
    EXPECT_TRUE(unencodable.free.error());
    EXPECT_EQ(unencodable.calls(QStringLiteral("storychat_production_action")), 0);
}

TEST(SceneFreeAction, DuplicateAnswers)
{
    FreeActionFixture withTurn;
    // The refusal names the turn that the id already started. The run takes 77 as its own turn and
    // goes on polling as if the request had been accepted.
    withTurn.thrown[QStringLiteral("storychat_production_action")] =
        std::make_exception_ptr(StoryChatRemoteError(QStringLiteral("DUPLICATE"), {}, QStringLiteral("77")));
    withTurn.runAction(FreeActionFixture::take(1));
    EXPECT_TRUE(withTurn.free.complete());
    EXPECT_EQ(withTurn.stored()->turn, QStringLiteral("77"));
    EXPECT_EQ(withTurn.calls(QStringLiteral("storychat_turn_status")), 1);
    EXPECT_TRUE(withTurn.log.contains(QStringLiteral(R"(storychat_turn_status {"turn_id":"77"})")));

    FreeActionFixture without;
    const StoryChatRemoteError duplicate(QStringLiteral("DUPLICATE"), {}, std::nullopt);
    without.thrown[QStringLiteral("storychat_production_action")] = std::make_exception_ptr(duplicate);
    without.runAction(FreeActionFixture::take(1));
    EXPECT_EQ(without.free.error(), duplicate.message());
    // Without a turn there is nothing to follow, so the receipt is dropped and the service's
    // message is shown.
    EXPECT_FALSE(without.stored());
    EXPECT_FALSE(without.free.pending());
    EXPECT_EQ(without.calls(QStringLiteral("storychat_turn_status")), 0);
}

TEST(SceneFreeAction, StartedTurnOfOtherParametersFinishesFirst)
{
    FreeActionFixture fixture;
    // A receipt for take 1 whose turn 9 has already started, while the run below asks for take 2.
    fixture.defaults.setValue(SceneFreeAction::receiptKey(kAction, kThread, kScope, kKey),
        ActionReceipt{QStringLiteral("OLD"), FreeActionFixture::take(1), QStringLiteral("9")}.encoded());
    int polls = 0;
    fixture.answers[QStringLiteral("storychat_turn_status")] = [&polls](const JSONValue::Object &arguments) {
        const bool old = arguments.at(QStringLiteral("turn_id")).asString() == QStringLiteral("9");
        // Only polls of turn 9 are counted. The first two say running and the third says
        // completed; the new turn is completed at its first poll.
        return FreeActionFixture::object(old && ++polls < 3 ? R"({"status": "running"})" : R"({"status": "completed"})");
    };
    fixture.runAction(FreeActionFixture::take(2));
    EXPECT_TRUE(fixture.free.complete());
    EXPECT_EQ(polls, 3);
    EXPECT_EQ(fixture.calls(QStringLiteral("storychat_production_action")), 1);
    EXPECT_NE(fixture.stored()->id, QStringLiteral("OLD"));
    EXPECT_EQ(fixture.stored()->parameters, FreeActionFixture::take(2));
    // The old turn is only waited for; its result belongs to other parameters and is never
    // fetched.
    EXPECT_FALSE(fixture.log.contains(QStringLiteral(R"(storychat_action_result {"offset":0,"turn_id":"9"})")));

    // Still running after 45 polls: nothing new is sent and the old receipt stays.
    FreeActionFixture stuck;
    stuck.defaults.setValue(SceneFreeAction::receiptKey(kAction, kThread, kScope, kKey),
        ActionReceipt{QStringLiteral("OLD"), FreeActionFixture::take(1), QStringLiteral("9")}.encoded());
    stuck.answers[QStringLiteral("storychat_turn_status")] = [](const JSONValue::Object &) {
        return FreeActionFixture::object(R"({"status": "running"})");
    };
    stuck.runAction(FreeActionFixture::take(2));
    // The wait for the old turn has the same limit of 45 polls. Sending take 2 now would overwrite
    // the only record of a turn still running.
    EXPECT_EQ(stuck.free.error(), actiontext::stillProcessing());
    EXPECT_EQ(stuck.calls(QStringLiteral("storychat_turn_status")), 45);
    EXPECT_EQ(stuck.calls(QStringLiteral("storychat_production_action")), 0);
    EXPECT_EQ(stuck.stored()->id, QStringLiteral("OLD"));
}

TEST(SceneFreeAction, ReceiptKeyJoinsPartsAsGiven)
{
    // The parts go in as they are, without escaping, in the order scope, thread, key, action. The
    // dots inside "t.1" and "film.title" look like separators, so the key is for lookup and cannot
    // be split again.
    EXPECT_EQ(SceneFreeAction::receiptKey(QStringLiteral("rename_project"), QStringLiteral("t.1"), QStringLiteral("a/b"),
                  QStringLiteral("film.title")),
        QStringLiteral("scene.free.a/b.t.1.film.title.rename_project"));
    EXPECT_EQ(SceneFreeAction::knownActions().size(), 20);
}

TEST(SceneFreeAction, CancelledRunPublishesTheCancellationAndKeepsTheReceipt)
{
    FreeActionFixture fixture;
    fixture.thrown[QStringLiteral("storychat_turn_status")] = std::make_exception_ptr(CancellationError());
    fixture.runAction(FreeActionFixture::take(1));
    // The cancellation ends up in error() and does not leave run() as an exception.
    EXPECT_EQ(fixture.free.error(), QString::fromUtf8(CancellationError().what()));
    // The turn had been saved before the poll was cancelled, so a later run can pick it up.
    EXPECT_EQ(fixture.stored()->turn, QStringLiteral("42"));
    EXPECT_TRUE(fixture.free.pending());
    EXPECT_FALSE(fixture.free.complete());

    // The previous success's result stays through a later failure.
    fixture.thrown.clear();
    // Resumes turn 42 with equal parameters and succeeds, which fills lastResult().
    fixture.runAction(FreeActionFixture::take(1));
    ASSERT_TRUE(fixture.free.complete());
    // Removes the receipt, so the next run starts clear of the finished turn.
    fixture.free.acknowledge(kAction, kThread, kScope, kKey);
    fixture.thrown[QStringLiteral("storychat_action_schema")] = std::make_exception_ptr(CancellationError());
    fixture.runAction(FreeActionFixture::take(3));
    EXPECT_TRUE(fixture.free.error());
    // The value 2 comes from the fixture's scripted result, not from the parameters, which were 1
    // and then 3.
    EXPECT_EQ(fixture.free.lastResult()->at(QStringLiteral("take")), JSONValue(2));
}
