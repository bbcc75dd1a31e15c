// What the connection features take from the environment rather than from the process (the test-run flag, the
// interface language), and the order in which they attach.
#include "ConnectionsTestSupport.h"

#include "Tessary/model/LocalServers.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tessary;
using namespace tessary::test;

TEST(ConnectionsEnvironment, TestRunFlagComesFromTheEnvironment)
{
    // Both values are tried inside the same test process, so a flag worked out from the process
    // itself would fail one of the two rounds.
    for (const bool testRun : {true, false}) {
        SCOPED_TRACE(testRun);
        ModelFixture fixture;
        // Set before makeModel, so that the model and the features attached to it start with this
        // value.
        fixture.environment.testRun = testRun;
        const auto model = fixture.makeModel();
        EXPECT_EQ(ProviderConnections::attach(*model)->underTestHarness, testRun);
    }
}

TEST(ConnectionsEnvironment, LocalServerTextsFollowTheEnvironmentsLanguage)
{
    // The English sentence is also the key of the translation below, so it has to match the text
    // the program looks up, placeholder included.
    const QString format =
        QStringLiteral("The server is running, but %1 is not answering. Open it and press Connect again.");
    auto local = configuration("1");
    local.localizations = TessaryRemoteConfiguration::Localizations{
        {QStringLiteral("de"), {{format, QStringLiteral("Der Server läuft, aber %1 antwortet nicht.")}}}};
    LocalServerTemplate serverTemplate;
    serverTemplate.id = QStringLiteral("my-server");
    serverTemplate.name = QStringLiteral("My Server");

    // Only German has a table, so "en" falls back to the key itself; in both rows %1 becomes the
    // template's name.
    const struct {
        const char *language;
        QString expected;
    } cases[] = {
        {"de", QStringLiteral("Der Server läuft, aber My Server antwortet nicht.")},
        {"en", format.arg(QStringLiteral("My Server"))},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.language);
        ModelFixture fixture(local);
        const QString language = QString::fromLatin1(testCase.language);
        // Captures a copy, so the function does not depend on the loop's local variable.
        fixture.environment.interfaceLanguage = [language] { return language; };
        const auto model = fixture.makeModel();
        const ConnectionFeatures features(*model);
        const LocalServers servers(*features.connections, *features.services);
        EXPECT_EQ(servers.notReadyText(serverTemplate), testCase.expected);
    }
}

TEST(ConnectionFeatures, EachAttachesOnceAndOnlyAfterTheFeaturesItReaches)
{
    ModelFixture fixture;
    const auto model = fixture.makeModel();
    EXPECT_THROW(CustomServices::attach(*model), std::logic_error);
    EXPECT_THROW(ManagedAccountSignIn::attach(*model), std::logic_error);
    EXPECT_THROW(QAOverride::attach(*model), std::logic_error);

    auto *connections = ProviderConnections::attach(*model);
    // The connections alone are not enough for the override: it still refuses until the other
    // features are there.
    EXPECT_THROW(QAOverride::attach(*model), std::logic_error);
    // Attaches all four in order. The connections are already attached, and the second call must
    // hand back the same object, as the next line checks.
    const ConnectionFeatures features(*model);
    EXPECT_EQ(features.connections, connections);
    EXPECT_EQ(CustomServices::of(*model), features.services);
    EXPECT_EQ(ManagedAccountSignIn::of(*model), features.signIn);
    EXPECT_EQ(QAOverride::of(*model), features.qaOverride);
    // Attaching again returns the existing feature rather than throwing or replacing it.
    EXPECT_EQ(CustomServices::attach(*model), features.services);
}
