/*
 * Exercises the choice between two site domains: how it is read from and written to the defaults,
 * how links are moved to it, and what makes it change. The stored choice is read once and then
 * cached; an explicit set, a switch away from a given host or a reachability check can replace it.
 * Checks ask a fake probe, so no network is involved. Timeouts lead to such a check through a
 * counter, which can be set back before it gets that far.
 */
#include "Tessary/mcp/SiteDomain.h"
#include "Tessary/platform/Defaults.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using tessary::MemoryDefaults;
using tessary::SiteDomain;

namespace {

const SiteDomain::Domains kSiteDomains{QStringLiteral("intl.example"), QStringLiteral("regional.example")};

// A probe whose answers the test sets, and which counts the domains it was asked about.
struct FakeProbe {
    // A domain not listed here answers false, which the tests with a single entry rely on.
    QHash<QString, bool> answers;
    QStringList asked;

    SiteDomain::Probe function()
    {
        // Captures this, so the probe object must outlive each task that calls it.
        return [this](QString domain) -> QCoro::Task<bool> {
            asked.append(domain);
            co_return answers.value(domain, false);
        };
    }
};

class SiteDomainTest : public ::testing::Test {
protected:
    // Declared before site, which is built from it: members are built in this order and destroyed
    // in reverse, so the store outlives site.
    MemoryDefaults defaults;
    SiteDomain site{defaults, kSiteDomains};
};

} // namespace

// The stored text must equal one of the two domains, case included. Anything else, or nothing,
// falls back to the international domain: REGIONAL.example gives intl.example.
TEST_F(SiteDomainTest, CurrentReadsTheStoredChoiceOnce)
{
    struct Case {
        std::optional<QString> stored;
        QString expected;
    };
    const Case cases[] = {
        {std::nullopt, QStringLiteral("intl.example")},
        {QStringLiteral("regional.example"), QStringLiteral("regional.example")},
        {QStringLiteral("intl.example"), QStringLiteral("intl.example")},
        {QStringLiteral("REGIONAL.example"), QStringLiteral("intl.example")},
        {QStringLiteral("elsewhere.example"), QStringLiteral("intl.example")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.value_or(QStringLiteral("<nothing>")).toStdString());
        MemoryDefaults store;
        if (c.stored)
            store.setValue(QStringLiteral("site.domain"), *c.stored);
        SiteDomain domain(store, kSiteDomains);
        EXPECT_EQ(domain.current(), c.expected);
        // Reading writes nothing back.
        EXPECT_EQ(store.contains(QStringLiteral("site.domain")), c.stored.has_value());
        // Once read, the cached choice holds; the store is not read again.
        store.setValue(QStringLiteral("site.domain"), QStringLiteral("regional.example"));
        // The store now says regional.example, so a second read would show in the four rows that
        // expect intl.example.
        EXPECT_EQ(domain.current(), c.expected);
    }
}

TEST_F(SiteDomainTest, RewriteMovesSiteHostsToTheDomainInUse)
{
    site.set(QStringLiteral("regional.example"));
    struct Case {
        const char *in;
        const char *out;
    };
    const Case cases[] = {
        {"https://www.intl.example/mcp?x=1#f", "https://regional.example/mcp?x=1#f"},
        {"https://INTL.example:8443/a/b", "https://regional.example:8443/a/b"},
        {"https://www.regional.example/mcp", "https://regional.example/mcp"},
        {"https://regional.example/mcp", "https://regional.example/mcp"},
        {"https://api.intl.example/mcp", "https://api.intl.example/mcp"},
        {"https://other.example/mcp", "https://other.example/mcp"},
        {"https://evilintl.example/mcp", "https://evilintl.example/mcp"},
        {"mailto:someone", "mailto:someone"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(site.rewrite(QUrl(QString::fromLatin1(c.in))), QUrl(QString::fromLatin1(c.out)));
    }
    // A domain passed as second argument wins over the one in use, here regional.example.
    EXPECT_EQ(site.rewrite(QUrl(QStringLiteral("https://regional.example/x")), QStringLiteral("intl.example")),
              QUrl(QStringLiteral("https://intl.example/x")));
}

TEST_F(SiteDomainTest, UrlPutsAPathOnTheDomainInUse)
{
    EXPECT_EQ(site.url(QStringLiteral("/terms")), QUrl(QStringLiteral("https://intl.example/terms")));
    EXPECT_EQ(site.url(QStringLiteral("support")), QUrl(QStringLiteral("https://intl.example/support")));
}

TEST_F(SiteDomainTest, SwitchAwayGoesToTheOtherDomain)
{
    struct Case {
        std::optional<QString> host;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {QStringLiteral("www.regional.example"), QStringLiteral("intl.example")},
        {QStringLiteral("Regional.Example"), QStringLiteral("intl.example")},
        {QStringLiteral("intl.example"), QStringLiteral("regional.example")},
        {QStringLiteral("WWW.INTL.EXAMPLE"), QStringLiteral("regional.example")},
        {QStringLiteral("api.intl.example"), std::nullopt},
        {QStringLiteral("other.example"), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.host.value_or(QStringLiteral("<none>")).toStdString());
        MemoryDefaults store;
        SiteDomain domain(store, kSiteDomains);
        EXPECT_EQ(domain.switchAway(c.host), c.expected);
        EXPECT_EQ(domain.current(), c.expected.value_or(QStringLiteral("intl.example")));
        if (c.expected) {
            EXPECT_EQ(store.string(QStringLiteral("site.domain")), *c.expected);
        }
    }
}

// An unknown domain is dropped without a signal and without touching the current choice. The first
// set counts as a change because an empty store means the international domain.
TEST_F(SiteDomainTest, SetSignalsOnlyARealChange)
{
    QSignalSpy spy(&site, &SiteDomain::changed);
    site.set(QStringLiteral("regional.example"));
    site.set(QStringLiteral("regional.example"));
    EXPECT_EQ(spy.count(), 1);
    site.set(QStringLiteral("elsewhere.example"));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(site.current(), QStringLiteral("regional.example"));
    site.set(QStringLiteral("intl.example"));
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(defaults.string(QStringLiteral("site.domain")), QStringLiteral("intl.example"));
}

// Reading caches the default without storing it, so set must write even when the cached value is
// the same; otherwise a later SiteDomain on this store would find no choice.
TEST_F(SiteDomainTest, SetAfterReadingTheSameDomainDoesNotSignalButStores)
{
    EXPECT_EQ(site.current(), QStringLiteral("intl.example"));
    QSignalSpy spy(&site, &SiteDomain::changed);
    site.set(QStringLiteral("intl.example"));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(defaults.string(QStringLiteral("site.domain")), QStringLiteral("intl.example"));
}

// Both domains are asked even when the international one answers, hence two calls in each row. If
// neither answers, the current domain stays.
TEST_F(SiteDomainTest, ChooseReachablePrefersTheInternationalDomain)
{
    struct Case {
        bool international;
        bool regional;
        QString start;
        QString expected;
    };
    const Case cases[] = {
        {true, true, QStringLiteral("regional.example"), QStringLiteral("intl.example")},
        {false, true, QStringLiteral("intl.example"), QStringLiteral("regional.example")},
        {true, false, QStringLiteral("regional.example"), QStringLiteral("intl.example")},
        {false, false, QStringLiteral("regional.example"), QStringLiteral("regional.example")},
        {false, false, QStringLiteral("intl.example"), QStringLiteral("intl.example")},
    };
    for (const Case &c : cases) {
        MemoryDefaults store;
        SiteDomain domain(store, kSiteDomains);
        domain.set(c.start);
        FakeProbe probe;
        probe.answers = {{kSiteDomains.international, c.international}, {kSiteDomains.regional, c.regional}};
        tessary::test::run(domain.chooseReachable(probe.function()));
        EXPECT_EQ(domain.current(), c.expected);
        EXPECT_EQ(probe.asked.size(), 2);
    }
}

// The first two timeouts are just counted. The third asks both domains, and true reports that the
// site moved; the count is back at 0 afterwards.
TEST_F(SiteDomainTest, ThirdTimeoutOnTheInternationalDomainChecksBothDomains)
{
    FakeProbe probe;
    probe.answers = {{kSiteDomains.international, false}, {kSiteDomains.regional, true}};
    const auto host = std::optional<QString>(QStringLiteral("www.intl.example"));

    EXPECT_FALSE(tessary::test::run(site.noteTimeout(host, probe.function())));
    EXPECT_FALSE(tessary::test::run(site.noteTimeout(host, probe.function())));
    EXPECT_TRUE(probe.asked.isEmpty());
    EXPECT_TRUE(tessary::test::run(site.noteTimeout(host, probe.function())));
    EXPECT_EQ(probe.asked.size(), 2);
    EXPECT_EQ(site.current(), QStringLiteral("regional.example"));
    EXPECT_EQ(site.timeoutCount(), 0);
}

// Two timeouts, a reset, one more: without the reset that would be the third and start a check,
// which would move the site, as only the regional domain answers.
TEST_F(SiteDomainTest, AnAnswerFromASiteHostStartsTheCountAgain)
{
    FakeProbe probe;
    probe.answers = {{kSiteDomains.regional, true}};
    const auto host = std::optional<QString>(QStringLiteral("intl.example"));
    tessary::test::run(site.noteTimeout(host, probe.function()));
    tessary::test::run(site.noteTimeout(host, probe.function()));
    site.resetTimeoutCount();
    EXPECT_FALSE(tessary::test::run(site.noteTimeout(host, probe.function())));
    EXPECT_TRUE(probe.asked.isEmpty());
    EXPECT_EQ(site.current(), QStringLiteral("intl.example"));
}

TEST_F(SiteDomainTest, OnlyInternationalSiteHostsAreCounted)
{
    FakeProbe probe;
    probe.answers = {{kSiteDomains.regional, true}};
    for (const QString &host : {QStringLiteral("regional.example"), QStringLiteral("www.regional.example"),
                                QStringLiteral("api.intl.example"), QStringLiteral("other.example")}) {
        // Three rounds per host, enough to start a check if these hosts were counted.
        for (int i = 0; i < 3; ++i)
            EXPECT_FALSE(tessary::test::run(site.noteTimeout(host, probe.function())));
    }
    EXPECT_FALSE(tessary::test::run(site.noteTimeout(std::nullopt, probe.function())));
    EXPECT_EQ(site.timeoutCount(), 0);
    EXPECT_TRUE(probe.asked.isEmpty());
}

// A move needs the international domain silent and the regional one answering, the pair used in
// the third-timeout test. For the other three pairs the third timeout still asks both domains but
// returns false.
TEST_F(SiteDomainTest, ATimeoutCheckChangesNothingUnlessOnlyTheRegionalDomainAnswers)
{
    struct Case {
        bool international;
        bool regional;
    };
    for (const Case c : {Case{true, true}, Case{true, false}, Case{false, false}}) {
        MemoryDefaults store;
        SiteDomain domain(store, kSiteDomains);
        FakeProbe probe;
        probe.answers = {{kSiteDomains.international, c.international}, {kSiteDomains.regional, c.regional}};
        const auto host = std::optional<QString>(QStringLiteral("intl.example"));
        for (int i = 0; i < 3; ++i)
            EXPECT_FALSE(tessary::test::run(domain.noteTimeout(host, probe.function())));
        EXPECT_EQ(probe.asked.size(), 2);
        EXPECT_EQ(domain.current(), QStringLiteral("intl.example"));
    }
}
