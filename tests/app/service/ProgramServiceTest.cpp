// The program put together as main() puts it together (with a test environment) signs in to the stand-in's OAuth
// server in a real, headless browser and connects; a second launch carrying a callback address reaches it.
#include "Tessary/app/Program.h"
#include "Tessary/auth/CallbackHandoff.h"
#include "Tessary/mcp/MCPProvider.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "tests/app/RuntimeFolder.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/qaservice/QAService.h"
#include "tests/support/HeadlessChromiumOpener.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTemporaryDir>

using namespace tessary;
using namespace tessary::test;
using namespace std::chrono_literals;

TEST(ProgramService, SignsInToAnOAuthServerInTheBrowserAndConnects)
{
    const QString chromium = HeadlessChromiumOpener::program();
    if (chromium.isEmpty())
        GTEST_SKIP() << "chromium is not installed";
    QAService qa;
    qa.reset();
    // Test builds trust the stand-in's CA; the program's own builds never do this.
    QSslConfiguration::setDefaultConfiguration(qa.sslConfigurationTrustingTestCa());

    const RuntimeFolder runtime;
    QTemporaryDir folder;
    AppEnvironment environment = AppEnvironment::forTests(folder.path());
    environment.configurationSource = std::make_shared<FakeConfigurationSource>(configuration("1"));
    auto browser = std::make_shared<HeadlessChromiumOpener>(chromium);
    environment.browserOpener = browser;
    // The browser's 300 s are left to the browser: this sleeper wakes only when told to.
    auto clock = std::make_shared<TestClock>();
    auto sleeper = std::make_shared<TestSleeper>(*clock, TestSleeper::Mode::Manual);
    environment.clock = clock;
    environment.sleeper = sleeper;

    Program program(environment);
    program.start();
    ASSERT_NE(program.model(), nullptr);
    AppModel &model = *program.model();
    ASSERT_TRUE(program.handoffReceiver().isListening());

    // A second launch with a callback address hands it to this program and would exit.
    QSignalSpy handedOver(&program.handoffReceiver(), &CallbackHandoffReceiver::urlReceived);
    const QString callback = QStringLiteral("tessary-signin://auth/done?state=n&token=t");
    EXPECT_EQ(forwardCallbackURLArguments({callback}, callbackHandoffServerName(environment.appInfo.bundleId)),
              CallbackForwarding::forwarded);
    ASSERT_TRUE(waitUntil([&] { return handedOver.size() == 1; }));
    EXPECT_EQ(handedOver.first().first().toUrl(), QUrl(callback));

    // An OAuth provider of the person's: signed in through the browser, saved and connected.
    MCPProvider provider{QUuid::createUuid(), QStringLiteral("OAuth stand-in"),
        QUrl(qa.httpsBase().toString() + QStringLiteral("/mcp-oauth")),
        MCPProvider::Authentication(MCPProvider::Authentication::Kind::oauth), false};
    auto providers = model.providers();
    providers.push_back(provider);
    model.setProviders(providers);
    ProviderConnections &connections = *ProviderConnections::of(model);
    bool done = false;
    [](ProviderConnections &target, QUuid id, bool &finished) -> QCoro::Task<> {
        auto signIn = target.authorizeWithOAuth(id);
        co_await signIn;
        finished = true;
    }(connections, provider.id, done);
    ASSERT_TRUE(waitUntil([&] { return done; }, 60s));

    ASSERT_EQ(model.connectionStatus().count(provider.id), 1u);
    const ConnectionStatus status = model.connectionStatus().at(provider.id);
    EXPECT_EQ(status.state, ConnectionStatus::State::connected) << status.message.toStdString();
    EXPECT_GT(status.toolCount, 0);
    const auto stored = model.storedCredential(provider.id);
    ASSERT_TRUE(stored && stored->oauth);
    EXPECT_EQ(stored->oauth->resource, provider.endpoint.toString());
    // The browser may have ended already while the sign-in was awaited (waitForFinished then says false).
    if (browser->process.state() != QProcess::NotRunning) {
        ASSERT_TRUE(browser->process.waitForFinished(30000));
    }
    EXPECT_TRUE(browser->process.readAllStandardOutput().contains(
        "Connected to Vemaris. You can close this page and return to the app."));
}
