/*
 * Drives UsageQueue against a real file in a temporary folder, an in-memory settings store and a
 * scripted sender. The fixture joins these through one Services value, so queues built one after
 * another in a test share the same file and flags, as successive runs of the program would. Rows
 * go in through record() or recordLaunch(), wait for consent or for a flush, and are checked in
 * the queue, in the file or in the batches that reached the sender. Stored consent and the install
 * token have to be in place before a queue is built, while the account scope may change under a
 * living one.
 */
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/settings/UsageQueue.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <optional>

namespace tessary {
namespace {

// A sender whose calls stay open until the test answers them.
struct FakeSender {
    // Holds failed calls too, since a batch is stored before its outcome is decided; tests that
    // count batches after an error rely on this.
    std::vector<JSONValue::Object> batches;
    // One gate for each call still waiting, oldest first. A test completes the front gate and then
    // pops it.
    std::deque<Completion<>> open;
    // When set, every call ends at once with this outcome (null: success).
    std::optional<std::exception_ptr> immediate = std::exception_ptr();

    // The coroutine reads this object through the captured pointer, so the sender has to outlive
    // any queue that was given the function.
    std::function<QCoro::Task<>(JSONValue::Object)> function()
    {
        return [this](JSONValue::Object batch) -> QCoro::Task<> {
            batches.push_back(std::move(batch));
            // Read anew at each call, so a test can change the mode between two batches of one
            // flush. An empty optional falls through to the gate below.
            if (immediate) {
                if (*immediate)
                    std::rethrow_exception(*immediate);
                co_return;
            }
            // The deque gets a copy, and completing that copy wakes the wait on this one, so both
            // stand for the same completion.
            Completion<> gate;
            open.push_back(gate);
            co_await gate.wait();
        };
    }
};

QStringList names(const QList<UsageQueue::Row> &rows)
{
    QStringList result;
    for (const UsageQueue::Row &row : rows)
        result << row.name;
    return result;
}

// Expects an "events" array whose members each have a text "name"; both are dereferenced without a
// check. The order is kept, so tests can compare the send order too.
QStringList eventNames(const JSONValue::Object &batch)
{
    QStringList result;
    for (const JSONValue &event : *JSONValue(batch)["events"].asArray())
        result << *event["name"].asString();
    return result;
}

// The members outlive the locals of a test body, so a queue that writes its rows while being
// destroyed still finds the folder, the settings and the sender.
class UsageQueueTest : public ::testing::Test {
protected:
    std::unique_ptr<UsageQueue> makeQueue()
    {
        UsageQueue::Services services;
        services.defaults = &defaults;
        services.filePath = filePath();
        services.sender = sender.function();
        // Asked through the fixture on each use, so a test can switch accounts while the queue
        // lives. The install token below is copied instead, and a later change reaches only the
        // next queue.
        services.accountScope = [this] { return scope; };
        // A fixed time lets a test compare the stored "at" exactly.
        services.now = [] { return QStringLiteral("2026-01-02T03:04:05Z"); };
        services.installToken = installToken;
        return std::make_unique<UsageQueue>(std::move(services));
    }
    // The analytics folder does not exist at first, so the first write has to create it.
    QString filePath() const { return folder.filePath(QStringLiteral("analytics/queue.json")); }
    // A missing file gives empty bytes, which a test can tell from the "[]" that an emptied queue
    // writes.
    QByteArray fileBytes() const
    {
        QFile file(filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Names run from e<from> to e<from + count - 1>: count 2 from 100 gives e100 and e101. A
    // second call with a higher start keeps the names distinct.
    void recordNumbered(UsageQueue &queue, int count, int from = 0)
    {
        for (int i = from; i < from + count; ++i)
            queue.record(QStringLiteral("e%1").arg(i), {});
    }

    QTemporaryDir folder;
    MemoryDefaults defaults;
    FakeSender sender;
    // An empty optional means that nobody is signed in.
    std::optional<QString> scope = QStringLiteral("account-a");
    std::optional<QString> installToken;
};

// The tests also ask for keys that were never written and expect false for them.
bool storedFlag(const Defaults &defaults, const char *key)
{
    return defaults.boolean(QString::fromLatin1(key));
}

TEST_F(UsageQueueTest, ConsentStatesDecideWhatHappensToARecord)
{
    struct Case {
        const char *label;
        // An invalid QVariant means that the key is absent, which is a third state beside true and
        // false.
        QVariant stored;
        bool pending;
        qsizetype held;
        qsizetype queued;
    };
    const Case cases[] = {
        {"not answered", QVariant(), true, 1, 0},
        {"refused", QVariant(false), false, 0, 0},
        {"allowed", QVariant(true), false, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The rounds share one settings store, so the answer left by the round before has to go
        // first.
        defaults.remove(QStringLiteral("analytics.enabled"));
        if (c.stored.isValid())
            defaults.setValue(QStringLiteral("analytics.enabled"), c.stored);
        auto queue = makeQueue();
        queue->record(QStringLiteral("screen_view"), {{QStringLiteral("screen"), QStringLiteral("home")}});
        EXPECT_EQ(queue->consentPending(), c.pending);
        EXPECT_EQ(queue->held().size(), c.held);
        EXPECT_EQ(queue->queued().size(), c.queued);
        // Switching off and writing leaves an empty file. Otherwise the next round's queue would
        // load this round's rows and its count would be wrong.
        queue->setEnabled(false);
        queue->writeNow();
    }
}

TEST_F(UsageQueueTest, HeldRowsAreCappedAndGoBeforeTheFileRowsWhenAllowed)
{
    defaults.setValue(QStringLiteral("analytics.enabled"), true);
    {
        // This queue lives only for the block; its destructor puts e100 and e101 into the file
        // that the next queue loads.
        auto earlier = makeQueue();
        recordNumbered(*earlier, 2, 100);
    } // written on the way out
    defaults.remove(QStringLiteral("analytics.enabled"));
    auto queue = makeQueue();
    // Rows already in the file are loaded even while the question is open; only new ones are held.
    EXPECT_EQ(names(queue->queued()), QStringList({"e100", "e101"}));
    // Of e0 to e59 the first 50 stay and e50 to e59 are turned away. The held list keeps its
    // oldest rows, while the full queue drops its oldest.
    recordNumbered(*queue, 60);
    EXPECT_EQ(queue->held().size(), 50);
    queue->setConsent(true);
    EXPECT_TRUE(queue->held().isEmpty());
    // The 50 held rows go in front of the two from the file, which makes 52, although the file
    // rows were recorded earlier.
    const QStringList order = names(queue->queued());
    ASSERT_EQ(order.size(), 52);
    EXPECT_EQ(order.first(), "e0");
    EXPECT_EQ(order.at(49), "e49");
    EXPECT_EQ(order.mid(50), QStringList({"e100", "e101"}));
    EXPECT_TRUE(defaults.boolean(QStringLiteral("analytics.enabled")));
}

TEST_F(UsageQueueTest, RefusingForgetsHeldRowsAndSwitchingOffEmptiesTheFile)
{
    auto queue = makeQueue();
    recordNumbered(*queue, 3);
    // A refusal discards the held rows instead of moving them to the queue, so both lists end up
    // empty.
    queue->setConsent(false);
    EXPECT_TRUE(queue->held().isEmpty());
    EXPECT_TRUE(queue->queued().isEmpty());
    // Once the answer is yes, new rows skip the held list and go straight to the queue.
    queue->setEnabled(true);
    recordNumbered(*queue, 2);
    queue->writeNow();
    EXPECT_EQ(JSONValue::parse(fileBytes()).asArray()->size(), 2u);
    queue->setEnabled(false);
    queue->writeNow();
    // The emptied queue overwrites the file with an empty array and does not delete it.
    EXPECT_EQ(fileBytes(), "[]");
}

TEST_F(UsageQueueTest, TheFiveHundredAndFirstRowTrimsTheOldest)
{
    defaults.setValue(QStringLiteral("analytics.enabled"), true);
    auto queue = makeQueue();
    // Records e0 to e500, one more than the queue holds, so exactly e0 has to go.
    recordNumbered(*queue, 501);
    const QStringList order = names(queue->queued());
    ASSERT_EQ(order.size(), 500);
    EXPECT_EQ(order.first(), "e1");
    EXPECT_EQ(order.last(), "e500");
}

TEST_F(UsageQueueTest, RecordingLeavesTheFileToALaterTurnWrittenOwnerOnly)
{
    defaults.setValue(QStringLiteral("analytics.enabled"), true);
    auto queue = makeQueue();
    queue->record(QStringLiteral("screen_view"), {{QStringLiteral("screen"), QStringLiteral("music")}});
    // Nothing has returned to the event loop since record(), so the write can only be pending
    // here. Waiting below gives it the turn it needs.
    EXPECT_FALSE(QFileInfo::exists(filePath()));
    EXPECT_TRUE(queue->writePending());
    ASSERT_TRUE(test::waitUntil([&] { return QFileInfo::exists(filePath()); }));
    // The mask covers the read, write and execute bits of group and others in
    // QFileDevice::Permissions; none of them may be set.
    EXPECT_EQ(QFileInfo(filePath()).permissions() & 0x0077, QFileDevice::Permissions());
    const JSONValue rows = JSONValue::parse(fileBytes());
    EXPECT_EQ(rows.at(0)["name"], JSONValue("screen_view"));
    EXPECT_EQ(rows.at(0)["props"]["screen"], JSONValue("music"));
    EXPECT_EQ(rows.at(0)["at"], JSONValue("2026-01-02T03:04:05Z"));
}

TEST_F(UsageQueueTest, AnUnreadableFileIsMovedAsideAndTheQueueStartsEmpty)
{
    // No queue has run yet, so the test has to make the folder itself before it can plant the
    // broken file.
    QDir().mkpath(folder.filePath(QStringLiteral("analytics")));
    QFile file(filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{not json");
    file.close();
    defaults.setValue(QStringLiteral("analytics.enabled"), true);
    auto queue = makeQueue();
    EXPECT_TRUE(queue->queued().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(filePath()));
    // The name's ending is not fixed, hence the wildcard. The bad content stays on disk under the
    // new name, and the original path is free for the next write.
    const QStringList aside = QDir(folder.filePath(QStringLiteral("analytics"))).entryList({"queue.json.unreadable-*"});
    EXPECT_EQ(aside.size(), 1);
}

TEST_F(UsageQueueTest, FilterKeepsOnlyHarmlessValues)
{
    struct Case {
        const char *label;
        QVariant value;
        bool kept;
    };
    // The length limit is inclusive: 64 characters pass and 65 do not. The word "https" alone and
    // "HTTP" in capitals are refused without any "://", so the check looks at the text and does
    // not need a whole link.
    const Case cases[] = {
        {"64 characters", QString(64, QLatin1Char('x')), true},
        {"65 characters", QString(65, QLatin1Char('x')), false},
        {"link in capitals", QStringLiteral("see HTTP site"), false},
        {"link", QStringLiteral("https"), false},
        {"home path", QStringLiteral("~/notes"), false},
        {"relative path", QStringLiteral("dir/file.txt"), false},
        {"e-mail address", QStringLiteral("a@b.c"), false},
        {"null", QVariant(), false},
        {"list", QVariantList{1}, false},
        {"plain word", QStringLiteral("storyboards"), true},
        {"number", 12.5, true},
        {"whole number", 3, true},
        {"flag", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // A refused value comes back as an empty optional; the check is static and needs no queue.
        EXPECT_EQ(UsageQueue::filteredValue(c.value).has_value(), c.kept);
    }
}

TEST_F(UsageQueueTest, OneHundredTwentyRowsLeaveInBatchesOfFiftyFiftyTwenty)
{
    defaults.setValue(QStringLiteral("analytics.enabled"), true);
    auto queue = makeQueue();
    recordNumbered(*queue, 120);
    // A single flush goes on until the queue is empty: 50, 50 and the remaining 20.
    test::run(queue->flush());
    ASSERT_EQ(sender.batches.size(), 3u);
    EXPECT_EQ(eventNames(sender.batches[0]).size(), 50);
    EXPECT_EQ(eventNames(sender.batches[1]).size(), 50);
    // Comparing the names as well as the count shows that rows leave oldest first, with none
    // skipped or repeated between batches.
    EXPECT_EQ(eventNames(sender.batches[2]), QStringList({"e100", "e101", "e102", "e103", "e104", "e105", "e106",
                                                 "e107", "e108", "e109", "e110", "e111", "e112", "e113", "e114",
                                                 "e115", "e116", "e117", "e118", "e119"}));
    EXPECT_EQ(JSONValue(sender.batches[0])["app"], JSONValue("linux"));
    EXPECT_TRUE(queue->queued().isEmpty());
}

TEST_F(UsageQueueTest, OverlappingFlushesSendEachRowOnce)
{
    defaults.setValue(QStringLiteral("analytics.enabled"), true);
    // From here each call waits at a gate, which holds the first flush open while the test acts.
    sender.immediate.reset();
    auto queue = makeQueue();
    recordNumbered(*queue, 3);
    // A QCoro task starts running at once, so the first batch has already reached its gate when
    // flush() returns.
    QCoro::Task<> first = queue->flush();
    ASSERT_EQ(sender.open.size(), 1u);
    recordNumbered(*queue, 2, 3);
    // Returns without sending, because the flush already running will pick up e3 and e4 itself.
    // Sending here would put e0 to e2 on the wire twice.
    test::run(queue->flush()); // asked while the first one runs
    EXPECT_EQ(sender.batches.size(), 1u);
    sender.open.front().complete();
    // Removes the answered gate even if complete() has already started the next send, since a new
    // gate goes to the back.
    sender.open.pop_front();
    ASSERT_TRUE(test::waitUntil([&] { return sender.open.size() == 1; }));
    EXPECT_EQ(eventNames(sender.batches[1]), QStringList({"e3", "e4"}));
    sender.open.front().complete();
    sender.open.pop_front();
    test::run(std::move(first));
    EXPECT_EQ(sender.batches.size(), 2u);
    EXPECT_TRUE(queue->queued().isEmpty());
}

TEST_F(UsageQueueTest, RowsRecordedDuringASendStayAfterTheTrim)
{
    defaults.setValue(QStringLiteral("analytics.enabled"), true);
    sender.immediate.reset();
    auto queue = makeQueue();
    recordNumbered(*queue, 2);
    QCoro::Task<> flushing = queue->flush();
    // Rows e0 and e1 are out with the sender while e2 to e500 are added. That makes 501, one over
    // the limit, so the oldest is trimmed before its batch is answered.
    recordNumbered(*queue, 499, 2); // trims the two rows being sent out of the queue
    sender.open.front().complete();
    sender.open.pop_front();
    ASSERT_TRUE(test::waitUntil([&] { return sender.open.size() == 1; }));
    // The answer may remove only rows that were in the batch. Taking two from the front by count
    // would also remove e2 and leave 498. The second batch is still open, so its rows are still
    // counted.
    EXPECT_EQ(queue->queued().size(), 499);
    EXPECT_EQ(queue->queued().first().name, "e2");
    // Affects only later calls. The second batch already waits at its gate and is completed by
    // hand; the remaining rows then leave without stopping.
    sender.immediate = std::exception_ptr();
    sender.open.front().complete();
    sender.open.pop_front();
    test::run(std::move(flushing));
}

TEST_F(UsageQueueTest, FailureKindsDecideWhetherTheQueueIsKept)
{
    struct Case {
        const char *label;
        MCPClientError error;
        bool kept;
    };
    // Three answers mean that the server does not know the tool, and sending the rows again would
    // not help, so they are dropped. The other failures may pass, so the rows stay for a later
    // flush.
    const Case cases[] = {
        {"no such method", MCPClientError::rpc(RPCErrorPayload{-32601, QStringLiteral("Method not found"), {}}), false},
        {"tool not found code", MCPClientError::transport(0, QStringLiteral(R"({"code":"TOOL_NOT_FOUND"})")), false},
        {"unknown tool text", MCPClientError::transport(0, QStringLiteral("Unknown tool: app_event")), false},
        {"server failure", MCPClientError::transport(500, QStringLiteral("Internal error")), true},
        {"connection lost", MCPClientError::connectionLost(QStringLiteral("reset")), true},
        {"other rpc error", MCPClientError::rpc(RPCErrorPayload{-32000, QStringLiteral("busy"), {}}), true},
    };
    defaults.setValue(QStringLiteral("analytics.enabled"), true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        sender.immediate = std::make_exception_ptr(c.error);
        auto queue = makeQueue();
        recordNumbered(*queue, 2);
        test::run(queue->flush());
        EXPECT_EQ(queue->queued().size(), c.kept ? 2 : 0);
        // Empties the queue and the file for the next round, then allows recording again, because
        // consent was stored only once, before the loop.
        queue->setEnabled(false);
        queue->writeNow();
        queue->setEnabled(true);
    }
}

TEST_F(UsageQueueTest, RowsOfOneAccountNeverLeaveForAnother)
{
    defaults.setValue(QStringLiteral("analytics.enabled"), true);
    auto queue = makeQueue();
    scope.reset();
    // Recorded while nobody is signed in, so it belongs to no account yet.
    queue->record(QStringLiteral("app_launch"), {});
    test::run(queue->flush());
    EXPECT_TRUE(sender.batches.empty()); // nobody to send it for yet
    scope = QStringLiteral("account-a");
    // This sign-in ties the earlier app_launch to account-a, which now owns all three rows.
    queue->record(QStringLiteral("sign_in"), {});
    queue->record(QStringLiteral("screen_view"), {{QStringLiteral("screen"), QStringLiteral("home")}});
    scope = QStringLiteral("account-b");
    // The signed-in account no longer matches the owner of the rows, so nothing is sent.
    test::run(queue->flush());
    EXPECT_TRUE(sender.batches.empty());
    queue->record(QStringLiteral("sign_in"), {});
    // The three rows of account-a are gone by now, and app_launch with them, since it had been
    // adopted. Only the row recorded under account-b is left to send.
    EXPECT_EQ(names(queue->queued()), QStringList({"sign_in"}));
    test::run(queue->flush());
    ASSERT_EQ(sender.batches.size(), 1u);
    EXPECT_EQ(eventNames(sender.batches[0]), QStringList({"sign_in"}));
}

TEST_F(UsageQueueTest, AnUnsignedRowIsAdoptedByTheNextSignIn)
{
    defaults.setValue(QStringLiteral("analytics.enabled"), true);
    scope.reset();
    auto queue = makeQueue();
    queue->record(QStringLiteral("app_launch"), {});
    scope = QStringLiteral("account-a");
    // The sign-in row brings the unsigned one along, and both leave in one batch in the order they
    // were recorded.
    queue->record(QStringLiteral("sign_in"), {});
    test::run(queue->flush());
    ASSERT_EQ(sender.batches.size(), 1u);
    EXPECT_EQ(eventNames(sender.batches[0]), QStringList({"app_launch", "sign_in"}));
}

TEST_F(UsageQueueTest, TheFirstLaunchIsRecordedOncePerInstallOnceTheQuestionIsAnswered)
{
    {
        auto queue = makeQueue(); // question open: held only
        // Each queue in this test stands for one run of the program, with the settings carried
        // over.
        queue->recordLaunch();
        EXPECT_EQ(names(queue->held()), QStringList({"app_first_launch", "app_launch"}));
        // Setting the flag while the row is only held would lose the first launch if the program
        // ended before the answer.
        EXPECT_FALSE(storedFlag(defaults, "analytics.sawFirstLaunch"));
    }
    {
        auto queue = makeQueue(); // the program ended before the answer: recorded again
        queue->recordLaunch();
        // Two rows and not four: held rows live in memory only and ended with the previous queue.
        EXPECT_EQ(names(queue->held()), QStringList({"app_first_launch", "app_launch"}));
        // A refusal sets the flag as well, so allowing the reports later does not announce a first
        // launch for an old install.
        queue->setConsent(false);
        EXPECT_TRUE(storedFlag(defaults, "analytics.sawFirstLaunch"));
    }
    defaults.setValue(QStringLiteral("analytics.enabled"), true);
    auto queue = makeQueue();
    queue->recordLaunch();
    EXPECT_EQ(names(queue->queued()), QStringList({"app_launch"}));
}

TEST_F(UsageQueueTest, TheInstallTokenGoesWithTheFirstSentLaunchAndSignInOnly)
{
    defaults.setValue(QStringLiteral("analytics.enabled"), true);
    installToken = QStringLiteral("tok-1");
    const auto token = [](const JSONValue::Object &batch) { return JSONValue(batch)["install_token"].asString(); };
    auto queue = makeQueue();
    queue->recordLaunch();
    // Consent is already stored, so the flag is set on recording and does not wait for the send.
    EXPECT_TRUE(storedFlag(defaults, "analytics.sawFirstLaunch"));

    sender.immediate = std::make_exception_ptr(MCPClientError::transport(500, QStringLiteral("busy")));
    test::run(queue->flush());
    EXPECT_FALSE(storedFlag(defaults, "analytics.installTokenFirstLaunchSent")); // a failed send sets nothing
    sender.immediate = std::exception_ptr();
    test::run(queue->flush());
    // The failed attempt counts as the first batch.
    ASSERT_EQ(sender.batches.size(), 2u);
    EXPECT_EQ(token(sender.batches[0]), QStringLiteral("tok-1"));
    EXPECT_EQ(token(sender.batches[1]), QStringLiteral("tok-1")); // the retry carries it again
    EXPECT_TRUE(storedFlag(defaults, "analytics.installTokenFirstLaunchSent"));
    // The two events have separate flags. The batch held app_first_launch and app_launch, so only
    // the first of the flags is set.
    EXPECT_FALSE(storedFlag(defaults, "analytics.installTokenSignInSent"));

    queue->record(QStringLiteral("sign_in"), {});
    test::run(queue->flush());
    queue->record(QStringLiteral("sign_in"), {});
    // Both events that can carry the token are in this batch, yet each flag is already set, so the
    // token stays out.
    queue->record(QStringLiteral("app_first_launch"), {});
    test::run(queue->flush());
    ASSERT_EQ(sender.batches.size(), 4u);
    EXPECT_EQ(token(sender.batches[2]), QStringLiteral("tok-1"));
    EXPECT_EQ(token(sender.batches[3]), std::nullopt); // both sent once already
    EXPECT_TRUE(storedFlag(defaults, "analytics.installTokenSignInSent"));
}

TEST_F(UsageQueueTest, WithoutAUsableTokenNoBatchCarriesOneAndNoFlagIsSet)
{
    // A Linux install has none; an empty token or one of 33 characters counts as none.
    const std::optional<QString> tokens[] = {std::nullopt, QString(), QString(33, QLatin1Char('t'))};
    // Each round below sends both events that could carry a token, so its absence can only come
    // from the token itself.
    defaults.setValue(QStringLiteral("analytics.enabled"), true);
    for (const std::optional<QString> &given : tokens) {
        SCOPED_TRACE(given.value_or(QStringLiteral("none")).toStdString());
        installToken = given;
        // The sender is shared by the rounds, so the count of one batch holds only after clearing.
        sender.batches.clear();
        auto queue = makeQueue();
        queue->record(QStringLiteral("app_first_launch"), {});
        queue->record(QStringLiteral("sign_in"), {});
        test::run(queue->flush());
        ASSERT_EQ(sender.batches.size(), 1u);
        EXPECT_FALSE(JSONValue(sender.batches[0])["install_token"].asString());
        EXPECT_FALSE(storedFlag(defaults, "analytics.installTokenFirstLaunchSent"));
        EXPECT_FALSE(storedFlag(defaults, "analytics.installTokenSignInSent"));
    }
    // The limit is inclusive: 32 characters are still sent, one fewer than the refused value
    // above.
    installToken = QString(32, QLatin1Char('t'));
    auto queue = makeQueue();
    queue->record(QStringLiteral("sign_in"), {});
    test::run(queue->flush());
    // The last round's batch is still in the list, so the newest one is read from the back.
    EXPECT_EQ(JSONValue(sender.batches.back())["install_token"].asString(), QString(32, QLatin1Char('t')));
}

} // namespace
} // namespace tessary
