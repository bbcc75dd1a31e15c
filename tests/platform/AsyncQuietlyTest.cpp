/*
 * Checks that awaitQuietly waits for its task to the end and swallows its error. Both a succeeding
 * and a failing task are held at a gate first.
 */
#include "Tessary/platform/async/Completion.h"
#include "Tessary/platform/async/Quietly.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tessary;

namespace {

QCoro::Task<> markWhenOpened(Completion<> gate, bool &done, bool fail)
{
    co_await gate.wait();
    // Set before the throw, so the failing case can also show that the task ran on.
    done = true;
    if (fail)
        throw std::runtime_error("failed");
}

} // namespace

TEST(AwaitQuietly, WaitsForTheTaskAndLetsItsFailureGo)
{
    for (const bool fail : {false, true}) {
        Completion<> gate;
        bool done = false;
        auto quiet = awaitQuietly(markWhenOpened(gate, done, fail));
        EXPECT_FALSE(done);
        gate.complete();
        EXPECT_NO_THROW(test::run(std::move(quiet))) << "fail " << fail;
        EXPECT_TRUE(done) << "fail " << fail;
    }
}
