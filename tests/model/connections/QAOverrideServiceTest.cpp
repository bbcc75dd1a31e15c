// The test-server override end to end against the local stand-in.
#include "ConnectionsServiceSupport.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonObject>

using namespace tessary;
using namespace tessary::test;
using Kind = MCPProvider::Authentication::Kind;

namespace {

// The QA variables naming the stand-in (and the service's name when given), as the environment gives them.
std::function<std::optional<QString>(const char *name)> qaVariables(const QAService &service, std::optional<QString> name)
{
    return [&service, name](const char *variable) -> std::optional<QString> {
        const QByteArray asked(variable);
        if (asked == "VEMARIS_QA_ENDPOINT")
            return service.httpEndpoint().toString();
        if (asked == "VEMARIS_QA_KEY_FILE")
            return service.keyFile();
        if (asked == "VEMARIS_QA_NAME")
            return name;
        return std::nullopt;
    };
}

} // namespace

// End to end: the program started with the QA variables points itself at the stand-in, connects with the key
// from the file and lists the stand-in's tools.
TEST(QAOverrideService, QAVariablesConnectTheStandInAndListItsTools)
{
    ServiceFixture fixture;
    qputenv("VEMARIS_QA_ENDPOINT", fixture.service.httpEndpoint().toString().toUtf8());
    qputenv("VEMARIS_QA_KEY_FILE", fixture.service.keyFile().toUtf8());
    qputenv("VEMARIS_QA_NAME", "QA stand-in");
    auto &connections = fixture.start();
    auto &qaOverride = *fixture.features->qaOverride;
    // Something read before anything was connected asked for the sign-in of the service selected then.
    fixture.model->setShowingConnection(true);
    run(qaOverride.applyTestServiceOverride());
    qunsetenv("VEMARIS_QA_ENDPOINT");
    qunsetenv("VEMARIS_QA_KEY_FILE");
    qunsetenv("VEMARIS_QA_NAME");

    const MCPProvider *added = fixture.model->provider(fixture.model->selectedProviderID());
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->name, "QA stand-in");
    EXPECT_EQ(added->endpoint, fixture.service.httpEndpoint());
    EXPECT_EQ(added->authentication, MCPProvider::Authentication(Kind::bearer));
    EXPECT_FALSE(added->isBuiltIn);
    ASSERT_TRUE(fixture.model->hasClient(added->id));
    EXPECT_FALSE(fixture.model->showingConnection()) << "the test server, connected and chosen, needs no sign-in";
    const auto &info = connections.serverInfo().at(added->id);
    const auto names = toolNames(info);
    EXPECT_NE(std::find(names.begin(), names.end(), QStringLiteral("echo")), names.end());
    EXPECT_EQ(fixture.model->connectionStatus().at(added->id), ConnectionStatus::connected(qint64(info.tools.size())));
    EXPECT_EQ(connections.statusLine(), QStringLiteral("QA stand-in: connected, %1 %2")
        .arg(info.tools.size()).arg(info.tools.size() == 1 ? "tool" : "tools"));
    EXPECT_EQ(fixture.model->activityText(),
        QStringLiteral("QA stand-in connected with %1 tools.").arg(info.tools.size()));
    // The key is kept in the current form, and the list is saved with the provider in it.
    const auto stored = fixture.model->storedCredential(added->id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->secret, fixture.service.key());
    EXPECT_TRUE(fixture.keychainItem(added->id)->startsWith(MCPStoredCredential::kKeychainPrefix));
    EXPECT_TRUE(fixture.environment.defaults->data(QStringLiteral("tessary.providers")).contains(
        fixture.service.httpEndpoint().toString().toUtf8()));

    // Run again with the same endpoint: the provider is reused, not added twice.
    const auto count = fixture.model->providers().size();
    qaOverride.environmentVariable = qaVariables(fixture.service, std::nullopt);
    run(qaOverride.applyTestServiceOverride());
    EXPECT_EQ(fixture.model->providers().size(), count);
    EXPECT_EQ(fixture.model->selectedProviderID(), added->id);
}

// The stand-in listens on a new port each run: the entry an earlier run added under the same name on this computer
// takes the new address (its films and work stay its own) instead of a second entry beside a dead one. A service of
// another name on this computer is the person's own and is left alone.
TEST(QAOverrideService, AnEarlierRunsEntryOnAnotherPortTakesTheNewAddress)
{
    ServiceFixture fixture;
    fixture.start();
    auto &qaOverride = *fixture.features->qaOverride;
    QUrl earlierAddress = fixture.service.httpEndpoint();
    earlierAddress.setPort(9);
    const MCPProvider own{QUuid::createUuid(), QStringLiteral("My local tools"), earlierAddress,
        MCPProvider::Authentication(Kind::bearer), false};
    const MCPProvider earlier{QUuid::createUuid(), QStringLiteral("QA stand-in"), earlierAddress,
        MCPProvider::Authentication(Kind::bearer), false};
    auto list = fixture.model->providers();
    list.push_back(own);
    list.push_back(earlier);
    fixture.model->setProviders(list);
    const auto count = fixture.model->providers().size();

    qaOverride.environmentVariable = qaVariables(fixture.service, QStringLiteral("QA stand-in"));
    run(qaOverride.applyTestServiceOverride());

    EXPECT_EQ(fixture.model->providers().size(), count);
    EXPECT_EQ(fixture.model->selectedProviderID(), earlier.id);
    ASSERT_NE(fixture.model->provider(earlier.id), nullptr);
    EXPECT_EQ(fixture.model->provider(earlier.id)->endpoint, fixture.service.httpEndpoint());
    EXPECT_TRUE(fixture.model->hasClient(earlier.id));
    EXPECT_EQ(fixture.model->provider(own.id)->endpoint, earlierAddress);
    EXPECT_FALSE(fixture.model->hasClient(own.id));
    // Saved with the new address: the next launch restores the entry that works.
    const QByteArray saved = fixture.environment.defaults->data(QStringLiteral("tessary.providers"));
    EXPECT_EQ(saved.count(fixture.service.httpEndpoint().toString().toUtf8()), 1);
    EXPECT_EQ(saved.count(earlierAddress.toString().toUtf8()), 1);
}
