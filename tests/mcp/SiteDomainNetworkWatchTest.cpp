/*
 * Checks the two background triggers that can move the site domain in use: a change of network
 * path and a timer. Both run as tasks until their token is cancelled, and both ask a counting
 * probe which domains answer. The call counts show when a check ran, and the site's current domain
 * shows what it decided.
 */
#include "Tessary/mcp/SiteDomainNetworkWatch.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/TestSleeper.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace tessary;

namespace {

const SiteDomain::Domains kDomains{QStringLiteral("intl.example"), QStringLiteral("regional.example")};

class FakePathSource final : public NetworkPathSource {
public:
    void start() override { ++starts; }
    void stop() override { ++stops; }
    void report(NetworkPath::Status status, QStringList interfaces) { Q_EMIT pathChanged(NetworkPath{status, interfaces}); }
    int starts = 0;
    int stops = 0;
};

struct CountingProbe {
    QHash<QString, bool> answers;
    int calls = 0;
    // The closure holds a pointer to this struct, so the struct must outlive the task that uses
    // it. A domain missing from answers counts as unreachable.
    SiteDomain::Probe function()
    {
        return [this](QString domain) -> QCoro::Task<bool> {
            ++calls;
            co_return answers.value(domain, false);
        };
    }
};

} // namespace

// Sorting makes the order in which interfaces are listed irrelevant, so a mere reordering is no
// change of path.
TEST(NetworkPath, SignatureSortsInterfaces)
{
    EXPECT_EQ((NetworkPath{NetworkPath::Status::satisfied, {QStringLiteral("wlan0"), QStringLiteral("eth0")}}).signature(),
              QStringLiteral("satisfied|eth0,wlan0"));
    EXPECT_EQ((NetworkPath{NetworkPath::Status::unsatisfied, {}}).signature(), QStringLiteral("unsatisfied|"));
}

TEST(SiteDomainNetworkWatch, ChecksOnlyWhenAUsablePathChanges)
{
    MemoryDefaults defaults;
    SiteDomain site(defaults, kDomains);
    // Starts on the regional domain, so that the move to the international one can be seen at the
    // end.
    site.set(kDomains.regional);
    FakePathSource source;
    CountingProbe probe;
    probe.answers = {{kDomains.international, true}};
    SiteDomainNetworkWatch watch(site, source, probe.function());
    CancellationSource cancel;
    auto running = watch.run(cancel.token());
    EXPECT_EQ(source.starts, 1);

    // The condition is never met, so this waits out the 20 ms and gives an unwanted probe time to
    // happen before the count is checked.
    const auto settle = [] { test::waitUntil([] { return false; }, std::chrono::milliseconds(20)); };
    source.report(NetworkPath::Status::satisfied, {QStringLiteral("wlan0")});
    settle();
    EXPECT_EQ(probe.calls, 0); // the first path only records its signature
    EXPECT_EQ(watch.last(), QStringLiteral("satisfied|wlan0"));

    source.report(NetworkPath::Status::satisfied, {QStringLiteral("wlan0")});
    settle();
    EXPECT_EQ(probe.calls, 0); // repeated path

    source.report(NetworkPath::Status::unsatisfied, {});
    settle();
    EXPECT_EQ(probe.calls, 0); // lost network

    source.report(NetworkPath::Status::satisfied, {QStringLiteral("eth0")});
    settle();
    EXPECT_EQ(probe.calls, 2); // both domains probed
    EXPECT_EQ(site.current(), kDomains.international);

    cancel.cancel();
    // Waiting for the task after cancelling lets it finish, and with that stop the source, before
    // the count is read.
    test::run(std::move(running));
    EXPECT_EQ(source.stops, 1);
}

TEST(SiteDomainPeriodicCheck, MovesBackToTheInternationalDomainWhenItAnswersAgain)
{
    MemoryDefaults defaults;
    SiteDomain site(defaults, kDomains);
    CountingProbe probe;
    probe.answers = {{kDomains.regional, true}};
    TestClock clock;
    TestSleeper sleeper(clock, TestSleeper::Mode::Manual);
    CancellationSource cancel;
    auto running = runSiteDomainPeriodicCheck(site, probe.function(), sleeper, cancel.token());
    // A pending sleep shows that the first check is over; advancing the clock sooner would find no
    // sleep to wake.
    test::waitUntil([&] { return sleeper.pendingCount() == 1; });
    EXPECT_EQ(site.current(), kDomains.regional); // the first check found only the regional domain
    EXPECT_EQ(probe.calls, 2);

    sleeper.advance(std::chrono::seconds(600));
    // One call per round from here: on the regional domain the check asks about the international
    // one alone, so the total goes 2, 3, 4.
    test::waitUntil([&] { return probe.calls == 3; });
    EXPECT_EQ(site.current(), kDomains.regional);

    probe.answers[kDomains.international] = true;
    test::waitUntil([&] { return sleeper.pendingCount() == 1; });
    sleeper.advance(std::chrono::seconds(600));
    test::waitUntil([&] { return site.current() == kDomains.international; });
    EXPECT_EQ(probe.calls, 4);

    // On the international domain nothing is probed.
    test::waitUntil([&] { return sleeper.pendingCount() == 1; });
    sleeper.advance(std::chrono::seconds(600));
    test::waitUntil([&] { return sleeper.pendingCount() == 1; });
    EXPECT_EQ(probe.calls, 4);

    cancel.cancel();
    test::run(std::move(running));
}
