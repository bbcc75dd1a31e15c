/*
 * Runs an operation against a time limit and checks that one result reaches the caller: the
 * operation's value, its own error, or Deadline::Expired. The fixture tests use a clock that moves
 * only when told. start() launches the race in the background through capture(), the test advances
 * the sleeper, and it reads the shared Outcome once a delivery has been counted. The last two
 * tests work without the fixture, on the message text and on the system sleeper.
 */
#include "Tessary/mcp/Deadline.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tessary;
using namespace std::chrono_literals;

namespace {

struct Outcome {
    std::optional<int> value;
    std::exception_ptr error;
    // Raised last in capture(), so once it is above zero the value or error is already in place; a
    // second delivery would show as 2.
    int deliveries = 0;
};

// Runs a deadline in the background and records what reaches the caller.
QCoro::Task<> capture(QCoro::Task<int> task, std::shared_ptr<Outcome> outcome)
{
    try {
        outcome->value = co_await task;
    } catch (...) {
        // The callers drop capture()'s task, so an exception not kept here would never be seen by
        // a test.
        outcome->error = std::current_exception();
    }
    ++outcome->deliveries;
}

std::optional<qint64> expiredSeconds(const Outcome &outcome)
{
    // Rethrowing a null exception_ptr is undefined, so the case without an error has to leave
    // first.
    if (!outcome.error)
        return std::nullopt;
    try {
        std::rethrow_exception(outcome.error);
    } catch (const Deadline::Expired &expired) {
        return expired.seconds();
    } catch (...) {
        return std::nullopt;
    }
}

class DeadlineTest : public ::testing::Test {
protected:
    TestClock clock;
    TestSleeper sleeper{clock, TestSleeper::Mode::Manual};

    // An operation that answers `value` after `after` on the test clock.
    auto answerAfter(std::chrono::milliseconds after, int value)
    {
        // Handing the token to the sleep lets a cancelled operation wake early instead of staying
        // pending on the clock.
        return [this, after, value](CancellationToken token) -> QCoro::Task<int> {
            co_await sleeper.sleepFor(after, std::move(token));
            co_return value;
        };
    }

    std::shared_ptr<Outcome> start(double seconds, std::chrono::milliseconds answerTime)
    {
        // Shared between the test and the background coroutine, so it stays alive if a failed
        // ASSERT leaves the test first.
        auto outcome = std::make_shared<Outcome>();
        capture(Deadline::run(seconds, answerAfter(answerTime, 42), sleeper), outcome);
        return outcome;
    }
};

} // namespace

TEST_F(DeadlineTest, AnOperationThatFinishesFirstGivesItsValueAndStopsTheTimer)
{
    const auto outcome = start(10, 1s);
    // One sleep is the operation's 1 s, the other the 10 s limit.
    EXPECT_EQ(sleeper.pendingCount(), 2);
    sleeper.advance(1s);
    ASSERT_TRUE(test::waitUntil([&] { return outcome->deliveries > 0; }));
    EXPECT_EQ(outcome->value, 42);
    EXPECT_FALSE(outcome->error);
    EXPECT_EQ(sleeper.pendingCount(), 0); // the timer was cancelled
    sleeper.advance(20s);
    // The condition never holds, so this just gives a stray second delivery 50 ms to arrive.
    test::waitUntil([] { return false; }, 50ms);
    EXPECT_EQ(outcome->deliveries, 1);
}

TEST_F(DeadlineTest, ReportsTheLimitRoundedWhenItPassesFirst)
{
    // Halves round up (2.5 gives 3, 2.4 gives 2) and a negative limit counts as 0.
    struct Case {
        double seconds;
        qint64 reported;
    } cases[] = {{2.5, 3}, {2.4, 2}, {0.5, 1}, {0.49, 0}, {0, 0}, {-3, 0}, {10, 10}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(Deadline::reportedSeconds(c.seconds), c.reported);
        const auto outcome = start(c.seconds, 1h);
        sleeper.advance(Deadline::sleepDuration(c.seconds));
        ASSERT_TRUE(test::waitUntil([&] { return outcome->deliveries > 0; }));
        EXPECT_EQ(expiredSeconds(*outcome), c.reported);
        EXPECT_FALSE(outcome->value.has_value());
        EXPECT_EQ(sleeper.pendingCount(), 0); // the operation was told to stop
    }
    // Only the report is rounded: a limit of 2.5 waits the full 2500 ms although it is reported as
    // 3.
    EXPECT_EQ(Deadline::sleepDuration(2.5), 2500ms);
    EXPECT_EQ(Deadline::sleepDuration(-1), 0ms);
}

TEST_F(DeadlineTest, AnOperationErrorPassesThroughUnchanged)
{
    auto outcome = std::make_shared<Outcome>();
    // The co_return after the throw makes the lambda a coroutine, so the exception travels inside
    // its task instead of leaving the call itself.
    capture(Deadline::run(
                10, []() -> QCoro::Task<int> { throw std::invalid_argument("bad input"); co_return 0; }, sleeper),
            outcome);
    ASSERT_TRUE(test::waitUntil([&] { return outcome->deliveries > 0; }));
    try {
        std::rethrow_exception(outcome->error);
    } catch (const std::invalid_argument &error) {
        EXPECT_STREQ(error.what(), "bad input");
    } catch (...) {
        ADD_FAILURE() << "another error";
    }
    EXPECT_EQ(sleeper.pendingCount(), 0);
}

TEST_F(DeadlineTest, AValueAndTheTimerArrivingTogetherDeliverExactlyOnce)
{
    for (int round = 0; round < 5; ++round) {
        const auto outcome = start(3, 3s);
        EXPECT_EQ(sleeper.advance(3s), 2); // both wake in the same step
        ASSERT_TRUE(test::waitUntil([&] { return outcome->deliveries > 0; }));
        test::waitUntil([] { return false; }, 20ms);
        EXPECT_EQ(outcome->deliveries, 1);
        // Either side may win, but exactly one must: NE fails if both are present, and also if
        // neither is, as with an unrelated error.
        EXPECT_NE(outcome->value.has_value(), expiredSeconds(*outcome).has_value());
    }
}

TEST(DeadlineExpired, MessageNamesTheSeconds)
{
    EXPECT_EQ(Deadline::Expired(10).message(), QStringLiteral("Vemaris did not answer in 10 seconds."));
    EXPECT_STREQ(Deadline::Expired(3).what(), "Vemaris did not answer in 3 seconds.");
    EXPECT_EQ(Deadline::Expired(3), Deadline::Expired(3));
    mcp::setClientTextLookup([](const QString &key) -> std::optional<QString> {
        if (key == QLatin1String(mcp::texts::kDeadlineExpired))
            return QStringLiteral("Vemaris hat in %lld Sekunden nicht geantwortet.");
        return std::nullopt;
    });
    EXPECT_EQ(Deadline::Expired(10).message(), QStringLiteral("Vemaris hat in 10 Sekunden nicht geantwortet."));
    // The lookup is shared by the whole program, so leaving it set would give later tests the
    // German text.
    mcp::setClientTextLookup({});
}

TEST(DeadlineRealTime, ALimitOfZeroExpiresWithTheSystemSleeper)
{
    const auto never = [](CancellationToken token) -> QCoro::Task<int> {
        co_await systemSleeper().sleepFor(std::chrono::hours(1), std::move(token));
        co_return 1;
    };
    // The operation would sleep for an hour, so the test ends promptly only because the limit
    // wins.
    EXPECT_THROW(test::run(Deadline::run(0, never)), Deadline::Expired);
    EXPECT_EQ(test::run(Deadline::run(5, []() -> QCoro::Task<int> { co_return 7; })), 7);
    bool ran = false;
    test::run(Deadline::run(5, [&ran]() -> QCoro::Task<> {
        ran = true;
        co_return;
    }));
    EXPECT_TRUE(ran);
}
