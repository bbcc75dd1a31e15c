// The managed account sign-in against the local stand-in: browser or password, key provisioning, the phases.
#include "ConnectionsServiceSupport.h"

#include "Tessary/auth/ProviderAuthenticationError.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonObject>

using namespace tessary;
using namespace tessary::test;
using Kind = MCPProvider::Authentication::Kind;

namespace {


// One scripted step of a sign-in: throws through `failure` when given, else gives `result`. A plain function,
// so that the coroutine's state lives in its own frame.
QCoro::Task<QString> scriptedStep(std::function<void()> failure, QString result)
{
    // A table row without a failure passes nullptr, which becomes an empty std::function. Calling
    // it would throw std::bad_function_call, so the test comes first.
    if (failure)
        failure();
    // This keyword makes the function a coroutine, so an error thrown by `failure` is kept in the
    // returned task and surfaces where the service awaits the step, not where the stub lambda is
    // called.
    co_return result;
}

// Builds a provider that offers both browser and password sign-in. With `provisioning` false the
// key provisioning settings stay unset, which is the setup for the refusal checked at the end of
// the test.
ManagedProviderConfiguration managedWithAccount(const QUrl &endpoint, bool provisioning = true)
{
    auto managed = managedProvider(kManaged, "Managed");
    managed.endpoint.url = endpoint;
    ProviderAccountConfiguration account;
    account.nativeOAuth = NativeOAuthConfiguration{};
    account.passwordLogin = PasswordLoginConfiguration{};
    if (provisioning)
        account.apiKeyProvisioning = APIKeyProvisioningConfiguration{};
    managed.account = account;
    return managed;
}

} // namespace

TEST(ManagedAccountSignInService, ManagedSignInProvisionsAKeyKeepsItAndConnects)
{
    // One server serves every case and is declared first, so it outlives the fixtures whose
    // providers point at it.
    QAService service;
    const QUuid id = QUuid::fromString(QString::fromLatin1(kManaged));
    struct Case {
        const char *what;
        bool browser;
        // Each throws a fresh error (an exception object is never shared between coroutines).
        std::function<void()> accountFailure;
        std::function<void()> provisionFailure;
        ConnectionStatus::State expected;
        // Tells the account step apart from the sign-in as a whole: when provisioning fails the
        // account step has already succeeded, so the provider is expected in signInCompleted()
        // although its status is failed.
        bool completed;
    };
    const Case cases[] = {
        {"browser", true, nullptr, nullptr, ConnectionStatus::State::connected, true},
        {"password", false, nullptr, nullptr, ConnectionStatus::State::connected, true},
        {"browser closed", true, [] { throw ProviderAuthenticationError(ProviderAuthenticationError::Case::cancelled); },
            nullptr, ConnectionStatus::State::disconnected, false},
        {"wrong password", false,
            [] { throw ProviderAuthenticationError::provider(QStringLiteral("Invalid email or password.")); }, nullptr,
            ConnectionStatus::State::failed, false},
        {"provisioning fails", true, nullptr,
            [] { throw ProviderAuthenticationError(ProviderAuthenticationError::Case::invalidResponse); },
            ConnectionStatus::State::failed, true},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.what);
        ServiceFixture fixture(configuration("1", {managedWithAccount(service.httpEndpoint())}));
        auto &connections = fixture.start();
        auto &signIn = *fixture.features->signIn;
        std::vector<QString> phases;
        // The signal can fire without a phase change, so a phase is noted only when it differs
        // from the last one noted. Moments without a phase are skipped.
        QObject::connect(&connections, &ProviderConnections::connectionsChanged, [&] {
            const auto found = connections.authenticationPhase().find(id);
            if (found != connections.authenticationPhase().end() && (phases.empty() || phases.back() != found->second))
                phases.push_back(found->second);
        });
        const auto failure = testCase.accountFailure;
        signIn.browserSignIn = [failure](NativeOAuthConfiguration) {
            return scriptedStep(failure, QStringLiteral("account-token"));
        };
        signIn.accountSignIn = [failure](QString, QString, PasswordLoginConfiguration, bool) {
            return scriptedStep(failure, QStringLiteral("account-token"));
        };
        // The trailing newline is deliberate: the stored secret is later compared with the bare
        // key, so the whitespace has to be removed on the way.
        const QString key = service.key() + QStringLiteral("\n");
        const auto provisionFailure = testCase.provisionFailure;
        // Succeeds only for the token that the account step returned. Any other token raises
        // "wrong token", which would turn the connected cases into failures.
        signIn.provisionKey = [key, provisionFailure](QString token, APIKeyProvisioningConfiguration) {
            return scriptedStep(token == QStringLiteral("account-token") ? provisionFailure
                                                                         : [] { throw std::runtime_error("wrong token"); },
                key);
        };

        if (testCase.browser)
            run(signIn.signInWithBrowser(id));
        else
            run(signIn.signInWithPassword(id, QStringLiteral("a@b.example"), QStringLiteral("pw"), false));

        const auto status = fixture.model->connectionStatus().at(id);
        EXPECT_EQ(status.state, testCase.expected);
        // Holds for every outcome: a phase left behind after a cancel or a failure would keep the
        // provider looking busy.
        EXPECT_TRUE(connections.authenticationPhase().empty());
        EXPECT_EQ(signIn.signInCompleted().contains(id), testCase.completed);
        if (testCase.expected == ConnectionStatus::State::connected) {
            // "Connecting…" must be the last phase noted, while the set-up phase only has to
            // appear somewhere before it.
            EXPECT_EQ(phases.back(), QStringLiteral("Connecting…"));
            EXPECT_NE(std::find(phases.begin(), phases.end(), QStringLiteral("Setting up this computer…")), phases.end());
            const auto stored = fixture.model->storedCredential(id);
            // Fatal, because the next lines dereference the optional.
            ASSERT_TRUE(stored);
            EXPECT_EQ(stored->secret, service.key());
            EXPECT_EQ(stored->mintedBySignIn, true);
            // Once the key is in the credential store, none may remain waiting as pending.
            EXPECT_TRUE(connections.pendingSignInKeys().empty());
        } else if (testCase.expected == ConnectionStatus::State::failed) {
            EXPECT_EQ(fixture.model->activityText(), status.message);
            EXPECT_FALSE(fixture.model->storedCredential(id));
        } else {
            // Closing the browser counts as a choice and not as an error: the state is
            // disconnected, and no credential is left.
            EXPECT_FALSE(fixture.model->storedCredential(id));
        }
        // Wrapped in QByteArray because == on two char pointers would compare addresses instead of
        // text.
        if (QByteArray(testCase.what) == "wrong password") {
            EXPECT_EQ(status.message, ProviderAuthenticationError::provider(QStringLiteral("Invalid email or password.")).message());
        }
    }

    // Without key provisioning settings the sign-in does not start.
    ServiceFixture fixture(configuration("1", {managedWithAccount(service.httpEndpoint(), false)}));
    auto &connections = fixture.start();
    auto &signIn = *fixture.features->signIn;
    bool opened = false;
    // The flag is set in the plain lambda, before any task exists, so a call is noticed even if
    // its task were never awaited.
    signIn.browserSignIn = [&opened](NativeOAuthConfiguration) {
        opened = true;
        return scriptedStep(nullptr, QString());
    };
    run(signIn.signInWithBrowser(id));
    EXPECT_FALSE(opened);
    EXPECT_EQ(fixture.model->connectionStatus().at(id), ConnectionStatus::failed(QStringLiteral("The provider authentication configuration is invalid.")));
    EXPECT_TRUE(connections.authenticationPhase().empty());
}
