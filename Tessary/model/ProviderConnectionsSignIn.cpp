// Managed account sign-in: the service's own accounts behind managed providers.
#include "Tessary/model/ProviderConnections.h"

#include "Tessary/auth/BrowserAuthenticationCoordinator.h"
#include "Tessary/auth/KeychainStore.h"
#include "Tessary/auth/ProviderAccountAPIClient.h"
#include "Tessary/auth/ProviderAuthenticationError.h"
#include "Tessary/config/RemoteConfigurationStore.h"
#include "Tessary/mcp/SiteDomain.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/Logging.h"
#include "Tessary/platform/async/Sleeper.h"

namespace tessary {

namespace {

// Signs a user in to a managed provider account and turns the resulting token into a stored,
// connected API key. The browser and password entry points each check the configuration, set the
// connecting status and the first phase, then start a step that yields an account token. Both hand
// that step to one shared routine, which provisions the key, saves it to the keychain, connects,
// and turns failures into a status. Work resumes after awaits, so the shared routine rechecks that
// the object and its model still exist before touching them. The email check and password reset
// bypass this path and report failures by throwing.
const char kInvalidConfigurationText[] = "The provider authentication configuration is invalid.";
const char kBrowserPhase[] = "Waiting for Google sign-in…";
const char kPasswordPhase[] = "Signing in securely…";
const char kProvisioningPhase[] = "Setting up this computer…";
const char kConnectingPhase[] = "Connecting…";

// The built-in configuration, read once per run the first time it is needed; empty when it cannot be read.
const std::optional<TessaryRemoteConfiguration> &builtInConfiguration()
{
    // The static keeps a failed read as well: after a std::exception the empty value stays for the
    // rest of the run, and the warning is logged once.
    static const std::optional<TessaryRemoteConfiguration> configuration = []() -> std::optional<TessaryRemoteConfiguration> {
        try {
            return RemoteConfigurationStore::bundledConfiguration();
        } catch (const std::exception &error) {
            qCWarning(lcConnections) << "the built-in configuration could not be read:" << error.what();
            return std::nullopt;
        }
    }();
    return configuration;
}

} // namespace

std::optional<ProviderAccountConfiguration> ProviderConnections::accountConfiguration(const QUuid &providerID) const
{
    // The first entry with this id decides. If it has no account, the result is empty even when a
    // later entry repeats the id.
    for (const auto &managed : m_model->configuration().providers) {
        if (managed.id == providerID)
            return managed.account;
    }
    return std::nullopt;
}

// The current configuration wins over the built-in one. An account that is present but lacks
// native OAuth settings still falls through to the built-in entry with the same id.
std::optional<NativeOAuthConfiguration> ProviderConnections::nativeOAuthConfiguration(const QUuid &providerID) const
{
    if (const auto account = accountConfiguration(providerID); account && account->nativeOAuth)
        return account->nativeOAuth;
    if (const auto &builtIn = builtInConfiguration()) {
        for (const auto &managed : builtIn->providers) {
            if (managed.id == providerID && managed.account && managed.account->nativeOAuth)
                return managed.account->nativeOAuth;
        }
    }
    return std::nullopt;
}

ProviderAccountAPIClient &ProviderConnections::accountAPI()
{
    // Made on the first call and reused, so provisioning, password sign-in, email checks and
    // resets share one client.
    if (!m_accountAPI)
        m_accountAPI = new ProviderAccountAPIClient(ProviderAccountAPIClient::makeSession(this), this);
    return *m_accountAPI;
}

QCoro::Task<> ProviderConnections::finishManagedSignIn(QUuid providerID, QCoro::Task<QString> accountStep,
    APIKeyProvisioningConfiguration provisioning, bool cancellable)
{
    // This object may be destroyed while the coroutine is suspended. The guarded pointer then
    // reads null, whereas using a member would touch freed memory.
    QPointer<ProviderConnections> self(this);
    std::exception_ptr failure;
    try {
        // A step that threw before its first suspension delivers its exception here, inside the
        // try block, so its failures are handled like those of provisioning and connecting.
        const QString token = co_await std::move(accountStep);
        if (!self || !m_model)
            co_return;
        // Recorded as soon as the token arrives, not when the connection succeeds. If provisioning
        // then throws, the status becomes failed but the id stays in the set until the next
        // sign-in attempt removes it.
        m_signInCompleted.insert(providerID);
        setAuthenticationPhase(providerID, QString::fromUtf8(kProvisioningPhase));
        // Not a conditional expression with an await in each arm: that form is miscompiled (its temporary is
        // destroyed twice).
        QString key;
        if (provisionKey)
            key = co_await provisionKey(token, provisioning);
        else
            key = co_await accountAPI().provisionAPIKey(token, provisioning);
        if (!self || !m_model)
            co_return;
        // Kept in memory as provisioned until a connection succeeds, also when a later step fails.
        m_pendingSignInKeys[providerID] = key;
        MCPStoredCredential credential;
        // Surrounding whitespace is dropped from the stored secret: " abc " is saved as "abc". A
        // blank key leaves the secret unset.
        if (const QString trimmed = key.trimmed(); !trimmed.isEmpty())
            credential.secret = trimmed;
        credential.mintedBySignIn = true;
        // Saved before connecting, so a failed connection does not undo the keychain entry here.
        m_model->keychain().save(credential.keychainValue(), KeychainStore::providerAccount(providerID));
        setAuthenticationPhase(providerID, QString::fromUtf8(kConnectingPhase));
        // Connected with the minted credential itself: a plain secret would be kept over it and lose the mark
        // that tells the sign-out to revoke the key.
        co_await connect(providerID, credential, true, false);
        if (!self)
            co_return;
        setAuthenticationPhase(providerID, std::nullopt);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // With the object or model gone there is nowhere to report the failure, so it is dropped.
    if (!self || !m_model)
        co_return;
    setAuthenticationPhase(providerID, std::nullopt);
    // Cancellation arrives in two forms: what isCancellation recognises, and a
    // ProviderAuthenticationError whose case is cancelled. Rethrowing the saved exception is how
    // its type is examined; other types leave the flag as it was.
    bool cancelled = isCancellation(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const ProviderAuthenticationError &error) {
        cancelled = cancelled || error.errorCase() == ProviderAuthenticationError::Case::cancelled;
    } catch (...) {
    }
    // The same cancellation ends differently by flow. From the browser it returns quietly to
    // disconnected; from the password flow, which passes false, it is shown as a failure with its
    // text.
    if (cancelled && cancellable) {
        m_model->setConnectionStatus(providerID, ConnectionStatus::disconnected());
        co_return;
    }
    const QString text = connectionErrorText(failure);
    m_model->setConnectionStatus(providerID, ConnectionStatus::failed(text));
    m_model->setActivityText(text);
}

QCoro::Task<> ProviderConnections::signInWithBrowser(QUuid providerID)
{
    m_signInCompleted.remove(providerID);
    const auto account = accountConfiguration(providerID);
    const auto native = nativeOAuthConfiguration(providerID);
    // The OAuth settings may come from the built-in configuration, but the provisioning settings
    // must come from the current account.
    if (!account || !native || !account->apiKeyProvisioning) {
        m_model->setConnectionStatus(providerID, ConnectionStatus::failed(QString::fromUtf8(kInvalidConfigurationText)));
        co_return;
    }
    m_model->setConnectionStatus(providerID, ConnectionStatus::connecting());
    // Set before the step is created, because a QCoro task starts running when called, not when
    // awaited.
    setAuthenticationPhase(providerID, QString::fromUtf8(kBrowserPhase));
    QPointer<ProviderConnections> self(this);
    // The lambda captures nothing and takes its inputs by value. They live in the coroutine frame,
    // so they outlast both the lambda object and any suspension.
    auto step = [](QPointer<ProviderConnections> connections, NativeOAuthConfiguration configuration) -> QCoro::Task<QString> {
        if (!connections)
            throw CancellationError();
        // When set, this callable replaces the real browser flow, and the environment is not
        // consulted.
        if (connections->browserSignIn)
            co_return co_await connections->browserSignIn(configuration);
        const AppEnvironment &environment = connections->m_model->environment();
        if (!environment.webAuthSession || !environment.sleeper)
            throw ProviderAuthenticationError(ProviderAuthenticationError::Case::couldNotStart);
        // Built once from the environment found at that time; later browser sign-ins reuse it.
        if (!connections->m_browserCoordinator) {
            connections->m_browserCoordinator = new BrowserAuthenticationCoordinator(
                *environment.webAuthSession, *environment.sleeper, SiteDomain::shared(), {}, connections);
        }
        co_return co_await connections->m_browserCoordinator->authenticate(configuration);
    };
    co_await finishManagedSignIn(providerID, step(self, *native), *account->apiKeyProvisioning, true);
}

QCoro::Task<> ProviderConnections::signInWithPassword(QUuid providerID, QString email, QString password, bool createAccount)
{
    m_signInCompleted.remove(providerID);
    const auto account = accountConfiguration(providerID);
    if (!account || !account->passwordLogin || !account->apiKeyProvisioning) {
        m_model->setConnectionStatus(providerID, ConnectionStatus::failed(QString::fromUtf8(kInvalidConfigurationText)));
        co_return;
    }
    m_model->setConnectionStatus(providerID, ConnectionStatus::connecting());
    setAuthenticationPhase(providerID, QString::fromUtf8(kPasswordPhase));
    QPointer<ProviderConnections> self(this);
    auto step = [](QPointer<ProviderConnections> connections, QString address, QString secret,
                    PasswordLoginConfiguration configuration, bool create) -> QCoro::Task<QString> {
        if (!connections)
            throw CancellationError();
        if (connections->accountSignIn)
            co_return co_await connections->accountSignIn(address, secret, configuration, create);
        // Signing up and logging in both yield an account token, so everything after this point is
        // the same for new and existing accounts.
        if (create)
            co_return co_await connections->accountAPI().signUp(address, secret, configuration);
        co_return co_await connections->accountAPI().passwordLogin(address, secret, configuration);
    };
    co_await finishManagedSignIn(providerID,
        step(self, std::move(email), std::move(password), *account->passwordLogin, createAccount),
        *account->apiKeyProvisioning, false);
}

// Sets no status or phase. A missing password configuration is thrown, and the awaiting caller has
// to handle it.
QCoro::Task<bool> ProviderConnections::checkEmail(QUuid providerID, QString email)
{
    const auto account = accountConfiguration(providerID);
    if (!account || !account->passwordLogin)
        throw ProviderAuthenticationError(ProviderAuthenticationError::Case::invalidConfiguration);
    co_return co_await accountAPI().checkEmail(std::move(email), *account->passwordLogin);
}

QCoro::Task<QString> ProviderConnections::requestPasswordReset(QUuid providerID, QString email)
{
    const auto account = accountConfiguration(providerID);
    if (!account || !account->passwordLogin)
        throw ProviderAuthenticationError(ProviderAuthenticationError::Case::invalidConfiguration);
    co_return co_await accountAPI().requestPasswordReset(std::move(email), *account->passwordLogin);
}

} // namespace tessary
