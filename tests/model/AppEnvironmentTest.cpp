// The environment's services that a test sets in place of the process's own: the test-run flag and the site
// domains, and which services the model's own constructors leave to the composition root.
#include "ModelTestSupport.h"

#include "Tessary/mcp/SiteDomain.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

TEST(AppEnvironment, StandardUnderATestRunMarksItAndUsesTheProgramsSiteDomains)
{
    const AppEnvironment environment = AppEnvironment::standard();
    EXPECT_TRUE(environment.testRun);
    EXPECT_EQ(environment.siteDomain.get(), &SiteDomain::shared());
    EXPECT_TRUE(environment.interfaceLanguage);
    // Deadlines count the machine's sleep.
    EXPECT_EQ(environment.bootClock.get(), &bootClock());
    // The desktop's services and the start of another process come from the composition root.
    EXPECT_EQ(environment.emptyServices(),
        (QStringList{QStringLiteral("keychainBackend"), QStringLiteral("browserOpener"), QStringLiteral("webAuthSession"),
            QStringLiteral("fileChooser"), QStringLiteral("notifier"), QStringLiteral("transcriber"),
            QStringLiteral("startDetached")}));
}

TEST(AppEnvironment, TestsGetSiteDomainsOfTheirOwnAndMaySetEachService)
{
    QTemporaryDir folder;
    AppEnvironment first = AppEnvironment::forTests(folder.path());
    const AppEnvironment second = AppEnvironment::forTests(folder.path());
    EXPECT_TRUE(first.testRun);
    // One test clock moves both kinds of time.
    EXPECT_EQ(first.bootClock, first.clock);
    ASSERT_TRUE(first.siteDomain);
    EXPECT_NE(first.siteDomain.get(), &SiteDomain::shared());
    EXPECT_NE(first.siteDomain, second.siteDomain);
    EXPECT_EQ(first.siteDomain->domains(), SiteDomain::builtInDomains());
    // A domain chosen in one test's environment stays there.
    first.siteDomain->set(SiteDomain::builtInDomains().regional);
    EXPECT_EQ(second.siteDomain->current(), SiteDomain::builtInDomains().international);
    EXPECT_EQ(first.emptyServices(),
        (QStringList{QStringLiteral("configurationSource"), QStringLiteral("browserOpener"), QStringLiteral("webAuthSession"),
            QStringLiteral("fileChooser"), QStringLiteral("notifier"), QStringLiteral("transcriber")}));

    // Each one can be replaced, and a model built from the environment reads the replacement.
    MemoryDefaults settings;
    ModelFixture fixture;
    auto site = std::make_shared<SiteDomain>(settings, SiteDomain::Domains{QStringLiteral("a.test"), QStringLiteral("b.test")});
    fixture.environment.siteDomain = site;
    fixture.environment.testRun = false;
    fixture.environment.interfaceLanguage = [] { return QStringLiteral("de"); };
    const auto model = fixture.makeModel();
    EXPECT_EQ(model->environment().siteDomain, site);
    EXPECT_FALSE(model->environment().testRun);
    EXPECT_EQ(model->environment().interfaceLanguage(), QStringLiteral("de"));
}
