// The program put together as main() puts it together, on a test environment whose configuration names a managed
// provider of the stand-in's accounts: it starts on the welcome, and a password sign-in, a new account and a browser
// sign-in each reach the main layout; a wrong password shows the credentials text. The e-mail check and the sign-up
// go to the site's root on port 443, so the cases that pass through them run in the stand-in's network namespace
// (app_welcome_netns), where the site's names lead to it.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/Program.h"
#include "Tessary/app/RootView.h"
#include "Tessary/create/welcome/WelcomeSignInView.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/app/RuntimeFolder.h"
#include "tests/auth/signin/service/SignInStandIn.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/qaservice/QAService.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSslConfiguration>
#include <QTemporaryDir>

using namespace tessary;
using namespace tessary::test;
using namespace std::chrono_literals;

namespace {

constexpr char kSeededEmail[] = "person@example.com";
constexpr char kSeededPassword[] = "correct horse 1";

// The program on a fresh stand-in, its one provider the stand-in's managed accounts: on the stand-in's own https
// address, or under the site's name inside the network namespace.
struct WelcomeOnStandIn {
    explicit WelcomeOnStandIn(bool site = false)
        : service(site ? QAService::networkNamespaceStateDir() : QAService::fixtureStateDir())
    {
        service.reset();
        // Only the configuration's provider: no QA override of the namespace's variables.
        for (const char *name : {"VEMARIS_QA_ENDPOINT", "VEMARIS_QA_KEY_FILE", "VEMARIS_QA_NAME"})
            qunsetenv(name);
        // Test builds trust the stand-in's CA; the program's own builds never do this.
        QSslConfiguration::setDefaultConfiguration(service.sslConfigurationTrustingTestCa());
        const QUrl base = site ? QUrl(QStringLiteral("https://vemaris.com")) : service.httpsBase();
        auto managed = managedProvider("{5e1c0e00-0000-4000-8000-000000000099}", "Vemaris");
        managed.endpoint = *ConfigurationURL::parse(base.toString() + QStringLiteral("/account/mcp"));
        ProviderAccountConfiguration account;
        account.nativeOAuth = nativeOAuthSettings(base, {}, true);
        account.passwordLogin = passwordLoginSettings(base);
        account.apiKeyProvisioning = provisioningSettings(base);
        managed.account = account;
        providerID = managed.id;

        AppEnvironment environment = AppEnvironment::forTests(folder.path());
        environment.configurationSource = std::make_shared<FakeConfigurationSource>(configuration("1", {managed}));
        environment.webAuthSession = browser;
        // The browser's 300 s are left to the browser: this sleeper wakes only when told to.
        auto clock = std::make_shared<TestClock>();
        environment.clock = clock;
        environment.sleeper = std::make_shared<TestSleeper>(*clock, TestSleeper::Mode::Manual);
        program = std::make_unique<Program>(environment);
        program->window().show();
    }

    [[nodiscard]] RootView &root() const { return program->window().root(); }
    [[nodiscard]] WelcomeSignInView *welcome() const { return root().findChild<WelcomeSignInView *>(); }

    // Types the address and continues; true once the step that follows shows.
    bool enterEmail(const QString &email, WelcomeStep expected) const
    {
        WelcomeSignInView *view = welcome();
        view->emailField()->setText(email);
        view->continueButton()->click();
        const bool reached = waitUntil([view, expected] { return view->step() == expected && !view->isChecking(); }, 30s);
        if (!reached)
            ADD_FAILURE() << "the e-mail check: " << view->stepError().value_or(QStringLiteral("running")).toStdString();
        return reached;
    }

    // True once the face is the main layout and the sign-in that brought it has ended. The face turns as the
    // connection succeeds; the sign-in awaiting that connection resumes a turn of the event loop later and then
    // clears its phase. A case that ended in between would leave its coroutines suspended for good.
    bool reachesMainLayout() const
    {
        const ProviderConnections &connections = *ProviderConnections::of(*program->model());
        return waitUntil([this] { return root().face() == RootView::Face::main; }, 60s)
            && waitUntil([&] { return !connections.authenticationPhase().count(providerID); });
    }

    QAService service;
    const RuntimeFolder runtime;
    QTemporaryDir folder;
    std::shared_ptr<FollowingWebAuthSession> browser = std::make_shared<FollowingWebAuthSession>();
    std::unique_ptr<Program> program;
    QUuid providerID;
};

} // namespace

// The cases through the site's e-mail check and sign-up, in the namespace only.
class WelcomeProgramSiteNetns : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QAService::networkNamespaceStateDir().isEmpty())
            GTEST_SKIP() << "runs inside the stand-in's network namespace only";
    }
};

TEST_F(WelcomeProgramSiteNetns, APasswordSignInFromTheWelcomeReachesTheMainLayout)
{
    WelcomeOnStandIn standIn(true);
    ASSERT_EQ(standIn.root().face(), RootView::Face::welcome);
    QPointer<WelcomeSignInView> view = standIn.welcome();
    ASSERT_TRUE(view);

    ASSERT_TRUE(standIn.enterEmail(QString::fromLatin1(kSeededEmail), WelcomeStep::password));
    view->passwordField()->setText(QString::fromLatin1(kSeededPassword));
    view->submitButton()->click();
    // The field is emptied at once, whatever comes of the sign-in.
    EXPECT_TRUE(view->passwordField()->text().isEmpty());
    ASSERT_TRUE(standIn.reachesMainLayout());
    AppModel &model = *standIn.program->model();
    EXPECT_FALSE(model.requiresWelcome());
    EXPECT_EQ(model.connectionStatus().at(standIn.providerID).state, ConnectionStatus::State::connected);
    // The welcome went with its face.
    EXPECT_FALSE(view);
}

TEST_F(WelcomeProgramSiteNetns, ANewAccountFromTheWelcomeReachesTheMainLayout)
{
    WelcomeOnStandIn standIn(true);
    WelcomeSignInView *view = standIn.welcome();
    ASSERT_TRUE(view);
    ASSERT_TRUE(standIn.enterEmail(QStringLiteral("  newcomer@example.com "), WelcomeStep::create));
    view->passwordField()->setText(QStringLiteral("a new password"));
    ASSERT_TRUE(view->submitButton()->isEnabled());
    view->submitButton()->click();
    ASSERT_TRUE(standIn.reachesMainLayout());
    EXPECT_EQ(standIn.program->model()->connectionStatus().at(standIn.providerID).state,
        ConnectionStatus::State::connected);
}

TEST(WelcomeProgramService, StartsOnTheWelcomeAndContinueWithGoogleSignsInInTheBrowserAndConnects)
{
    WelcomeOnStandIn standIn;
    ASSERT_EQ(standIn.root().face(), RootView::Face::welcome);
    WelcomeSignInView *view = standIn.welcome();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->objectName(), QStringLiteral("WelcomeSignInView"));
    EXPECT_EQ(view->providerID(), standIn.providerID);
    ASSERT_TRUE(view->googleButton()->isEnabled());
    view->googleButton()->click();
    ASSERT_TRUE(standIn.reachesMainLayout());
    ASSERT_EQ(standIn.browser->opened.size(), 1);
    EXPECT_EQ(standIn.browser->opened.first().path(), QStringLiteral("/native/authorize"));
    EXPECT_EQ(standIn.program->model()->connectionStatus().at(standIn.providerID).state,
        ConnectionStatus::State::connected);
}

TEST_F(WelcomeProgramSiteNetns, AWrongPasswordShowsTheCredentialsTextAndKeepsTheWelcome)
{
    WelcomeOnStandIn standIn(true);
    WelcomeSignInView *view = standIn.welcome();
    ASSERT_TRUE(view);
    ASSERT_TRUE(standIn.enterEmail(QString::fromLatin1(kSeededEmail), WelcomeStep::password));
    view->passwordField()->setText(QStringLiteral("not the password"));
    view->submitButton()->click();
    ASSERT_TRUE(waitUntil([view] { return view->failureLabel()->isVisible(); }, 30s));
    EXPECT_EQ(view->failureLabel()->text(), QString::fromUtf8(kCredentialsWithGoogleText));
    EXPECT_FALSE(view->supportLink()->isVisible());
    EXPECT_TRUE(view->passwordForm()->isEnabled());
    EXPECT_EQ(standIn.root().face(), RootView::Face::welcome);
}
