#pragma once

// The program as main() starts it on the seeded stand-in, but the first time: a fresh profile without any stored
// account or key, so that it opens on the welcome, and a person signs in there with the seeded account. The
// program's own configuration serves, with its one service moved onto the stand-in: its MCP endpoint the stand-in's
// account endpoint (which takes only the keys its sign-in hands out) and its account settings the stand-in's sign-in
// pages. Two roads: the browser's ("Continue with Google", the stand-in's sign-in page answered by a test fetch acting
// as the browser, which follows the page's redirects to the program's callback), which works anywhere; and the
// e-mail and password typed into the welcome, whose e-mail check goes to the site's root at port 443, which only the
// stand-in's network namespace offers.
#include "Tessary/app/RootTopBar.h"
#include "Tessary/app/RootView.h"
#include "Tessary/auth/InMemoryKeychainBackend.h"
#include "Tessary/auth/KeychainStore.h"
#include "Tessary/config/RemoteConfigurationStore.h"
#include "Tessary/create/welcome/WelcomeSignInView.h"
#include "Tessary/mcp/MCPStoredCredential.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/app/journeys/ProgramInRealTime.h"
#include "tests/auth/signin/service/SignInStandIn.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

namespace tessary::test::journeys {

// How the person signs in at the welcome.
enum class WelcomeRoad {
    browser,
    // Inside the stand-in's network namespace only (its stand-in is the one `started.qa` must name).
    password,
};

inline constexpr char kSeededAccountEmail[] = "person@example.com";
inline constexpr char kSeededAccountPassword[] = "correct horse 1";

// What the sign-in from the welcome leaves for the test that goes on from there.
struct WelcomeSignIn {
    // The program's service, the one the welcome signed in to.
    QUuid providerID;
    // The welcome was the window's face at the start, its view on show.
    bool welcomeShownFirst = false;
    // The stand-in's log before the sign-in began: the sign-in's requests come after it.
    qint64 logBefore = 0;
    // The browser the program opened the sign-in page in.
    std::shared_ptr<FollowingWebAuthSession> browser;
};

// The program's own configuration with its service on the stand-in.
[[nodiscard]] inline TessaryRemoteConfiguration ownConfigurationOnStandIn(const QAService &qa, QUuid &serviceID)
{
    TessaryRemoteConfiguration configuration = RemoteConfigurationStore::bundledConfiguration();
    const QUrl base = qa.httpsBase();
    for (ManagedProviderConfiguration &service : configuration.providers) {
        if (!service.account)
            continue;
        service.endpoint = *ConfigurationURL::parse(base.toString() + QStringLiteral("/account/mcp"));
        service.account->nativeOAuth = nativeOAuthSettings(base, {}, true);
        service.account->passwordLogin = passwordLoginSettings(base);
        service.account->apiKeyProvisioning = provisioningSettings(base);
        serviceID = service.id;
        break;
    }
    return configuration;
}

// The provider's key as the program's secret store holds it (none when it holds nothing for it).
[[nodiscard]] inline std::optional<QString> storedKey(const Program &program, const QUuid &providerID)
{
    const AppEnvironment &environment = program.environment();
    auto *store = dynamic_cast<InMemoryKeychainBackend *>(environment.keychainBackend.get());
    if (!store)
        return std::nullopt;
    const std::optional<QByteArray> item = store->item(environment.credentialsService(), KeychainStore::providerAccount(providerID));
    if (!item)
        return std::nullopt;
    const std::optional<MCPStoredCredential> credential = MCPStoredCredential::fromKeychainValue(QString::fromUtf8(*item));
    if (!credential || !credential->secret || credential->secret->isEmpty())
        return std::nullopt;
    return *credential->secret;
}

// Starts the program signed out on the freshly seeded stand-in (`steer` sets its knobs after the seed), and signs in
// from the welcome as a person does: "Continue with Google" and the browser's sign-in, or the seeded e-mail and
// password typed, each with Continue; then the usage question answered "no", and the main window on Home with the seeded account's initial, e-mail and balance in the top bar and its four
// films listed. Every wait and limit is the real one, as in `startInRealTime`, which this replaces for a journey that
// begins at the welcome. A fatal failure when a step does not come: call it in ASSERT_NO_FATAL_FAILURE.
// `beforeSignIn` is what the person does at the welcome first (its language chosen).
inline void signInFromWelcome(RealTimeProgram &started, WelcomeSignIn &signIn,
    const std::function<void(QAService &)> &steer = {}, WelcomeRoad road = WelcomeRoad::browser,
    const std::function<void(WelcomeSignInView &)> &beforeSignIn = {})
{
    using namespace std::chrono_literals;
    QAService &qa = started.qa;
    trustStandIn(qa);
    qa.reset();
    qa.seed();
    if (steer)
        steer(qa);

    AppEnvironment environment = AppEnvironment::forTests(started.folder.path());
    environment.configurationSource = std::make_shared<FakeConfigurationSource>(ownConfigurationOnStandIn(qa, signIn.providerID));
    ASSERT_FALSE(signIn.providerID.isNull()) << "the program's configuration names no service with accounts";
    signIn.browser = std::make_shared<FollowingWebAuthSession>();
    environment.webAuthSession = signIn.browser;
    useRealTime(environment);
    if (started.prepare)
        started.prepare(environment);
    started.program = std::make_unique<Program>(environment);
    ASSERT_NE(started.program->model(), nullptr);
    AppModel &model = started.model();
    // A person's machine has no test server named in its environment.
    QAOverride::of(model)->environmentVariable = [](const char *) -> std::optional<QString> { return std::nullopt; };
    ASSERT_TRUE(model.requiresWelcome()) << "a fresh profile starts on the welcome";
    ASSERT_FALSE(storedKey(*started.program, signIn.providerID)) << "a fresh profile holds no key";

    started.program->start();
    MainWindow &window = started.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    RootView &root = window.root();

    // The welcome, for the program's service.
    WelcomeSignInView *welcome = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        welcome = root.findChild<WelcomeSignInView *>();
        return root.face() == RootView::Face::welcome && welcome && welcome->isVisible();
    }, 10s));
    ASSERT_EQ(welcome->providerID(), signIn.providerID);
    signIn.welcomeShownFirst = true;
    if (beforeSignIn)
        ASSERT_NO_FATAL_FAILURE(beforeSignIn(*welcome));
    const QList<QAServiceLogEntry> before = qa.log();
    signIn.logBefore = before.isEmpty() ? 0 : before.last().sequence;
    if (road == WelcomeRoad::browser) {
        TessaryButton *google = welcome->googleButton();
        ASSERT_TRUE(waitUntil([&] { return google->isVisible() && google->isEnabled(); }, 5s));
        QTest::mouseClick(google, Qt::LeftButton);
    } else {
        // The address, Continue; once the service knows it, the password step; the password, Continue.
        QLineEdit *email = welcome->emailField();
        ASSERT_TRUE(email->isVisible());
        QTest::mouseClick(email, Qt::LeftButton);
        QTest::keyClicks(email, QString::fromLatin1(kSeededAccountEmail));
        ASSERT_TRUE(welcome->continueButton()->isEnabled());
        QTest::mouseClick(welcome->continueButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] {
            return welcome->step() == WelcomeStep::password && !welcome->isChecking() && welcome->passwordField()->isVisible();
        }, 30s)) << "the e-mail check: " << welcome->stepError().value_or(QStringLiteral("no answer")).toStdString();
        QLineEdit *password = welcome->passwordField();
        QTest::mouseClick(password, Qt::LeftButton);
        QTest::keyClicks(password, QString::fromLatin1(kSeededAccountPassword));
        ASSERT_TRUE(welcome->submitButton()->isEnabled());
        QTest::mouseClick(welcome->submitButton(), Qt::LeftButton);
        ASSERT_TRUE(password->text().isEmpty()) << "the password stays in its field after Continue";
    }

    // Signed in, the first launch asks whether usage may be shared; the person says no.
    ASSERT_NO_FATAL_FAILURE(declineUsageQuestion(window, 60s, [&root] {
        const WelcomeSignInView *shown = root.findChild<WelcomeSignInView *>();
        return shown ? shownTexts(*shown).join(QStringLiteral(" | ")).toStdString() : std::string("(gone)");
    }));

    // The main window on Home, the sign-in ended, the account in the top bar and its films read.
    const ProviderConnections &connections = *ProviderConnections::of(model);
    ASSERT_TRUE(waitUntil([&] {
        return root.face() == RootView::Face::main && !connections.authenticationPhase().count(signIn.providerID);
    }, 30s));
    ASSERT_TRUE(waitUntil([&] { return root.detailID() == QLatin1String("home"); }, 5s));
    RootTopBar &bar = *root.topBar();
    ASSERT_TRUE(waitUntil([&] {
        return bar.avatar() && bar.avatar()->text() == QLatin1String("P") && bar.balanceButton()->isVisible()
            && bar.balanceButton()->text() == QLatin1String("120 credits");
    }, 30s)) << "top bar: " << shownTexts(bar).join(QStringLiteral(" | ")).toStdString();
    StoryChatLists *lists = StoryChatLists::of(model);
    ASSERT_NE(lists, nullptr);
    ASSERT_TRUE(waitUntil([lists] { return lists->storyChatFilms().size() == 4; }, 30s));
}

} // namespace tessary::test::journeys
