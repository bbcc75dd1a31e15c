/*
 * Runs a managed provider's sign-in from start to connection. Each public sign-in checks the
 * settings, shows the first phase text and starts an account step that yields a token;
 * finishManagedSignIn awaits that step, has a key provisioned, saves it to the keychain and
 * connects. Phase texts go to ProviderConnections, outcomes to the model as a connection status.
 * The model and the connections are held as QPointers and can vanish while a coroutine is
 * suspended, so they are tested again after awaits. The e-mail check and the password reset use
 * the same account client but leave errors to their caller.
 */
#include "Tessary/model/ManagedAccountSignIn.h"

#include "Tessary/auth/BrowserAuthenticationCoordinator.h"
#include "Tessary/auth/KeychainStore.h"
#include "Tessary/auth/ProviderAccountAPIClient.h"
#include "Tessary/auth/ProviderAuthenticationError.h"
#include "Tessary/config/RemoteConfigurationStore.h"
#include "Tessary/mcp/SiteDomain.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/platform/Logging.h"
#include "Tessary/platform/async/Sleeper.h"

#include <stdexcept>

namespace tessary {

namespace {

const char kInvalidConfigurationText[] = "The provider authentication configuration is invalid.";
const char kBrowserPhase[] = "Waiting for Google sign-in…";
const char kPasswordPhase[] = "Signing in securely…";
const char kProvisioningPhase[] = "Setting up this computer…";
const char kConnectingPhase[] = "Connecting…";

// The built-in configuration, read once per run the first time it is needed; empty when it cannot be read.
const std::optional<TessaryRemoteConfiguration> &builtInConfiguration()
{
    // The lambda runs on the first call only. A throw out of it would leave the static
    // uninitialized and repeat the read at each later call; caught here, the failure is logged
    // once and kept as an empty value.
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

ManagedAccountSignIn::ManagedAccountSignIn(AppModel &model, ProviderConnections &connections)
    : QObject(nullptr)
    , m_model(&model)
    , m_connections(&connections)
{
}

ManagedAccountSignIn *ManagedAccountSignIn::attach(AppModel &model)
{
    // A second attach returns the first object, so a model does not get two of these features.
    if (auto *existing = of(model))
        return existing;
    auto *connections = ProviderConnections::of(model);
    if (!connections)
        throw std::logic_error("ManagedAccountSignIn needs ProviderConnections attached first");
    auto *signIn = new ManagedAccountSignIn(model, *connections);
    model.addFeature(signIn);
    return signIn;
}

ManagedAccountSignIn *ManagedAccountSignIn::of(const AppModel &model)
{
    return model.feature<ManagedAccountSignIn>();
}

// The phase texts live in ProviderConnections, so nothing happens once that object is gone. An
// empty optional clears the phase.
void ManagedAccountSignIn::setPhase(const QUuid &providerID, std::optional<QString> text)
{
    if (m_connections)
        m_connections->setAuthenticationPhase(providerID, std::move(text));
}

// Dereferences m_model without a test, so call it only while the model is known to be alive.
SiteDomain &ManagedAccountSignIn::siteDomain() const
{
    const auto &site = m_model->environment().siteDomain;
    if (!site)
        throw ProviderAuthenticationError(ProviderAuthenticationError::Case::couldNotStart);
    return *site;
}

// Returns a copy, which a coroutine can keep across its awaits. An unknown provider and a known
// one without account settings both give an empty result.
std::optional<ProviderAccountConfiguration> ManagedAccountSignIn::accountConfiguration(const QUuid &providerID) const
{
    for (const auto &managed : m_model->configuration().providers) {
        if (managed.id == providerID)
            return managed.account;
    }
    return std::nullopt;
}

// Only the OAuth part falls back to the built-in configuration. A provider whose settings in use
// hold a password login but no OAuth gets the built-in OAuth settings, while its key provisioning
// still has to come from the configuration in use.
std::optional<NativeOAuthConfiguration> ManagedAccountSignIn::nativeOAuthConfiguration(const QUuid &providerID) const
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

// Made on first use and then shared by all account calls. When siteDomain() throws, m_accountAPI
// stays null, so a later call tries again.
ProviderAccountAPIClient &ManagedAccountSignIn::accountAPI()
{
    if (!m_accountAPI)
        m_accountAPI = new ProviderAccountAPIClient(ProviderAccountAPIClient::makeSession(this), siteDomain(), this);
    return *m_accountAPI;
}

// The common tail of both sign-ins. The parameters are taken by value because the coroutine
// outlives the call that started it. The account step is awaited inside the try block, so an error
// thrown in the step ends up here as well and becomes a connection status. `cancellable` decides
// whether a cancellation ends quietly or is shown as a failure.
QCoro::Task<> ManagedAccountSignIn::finishManagedSignIn(QUuid providerID, QCoro::Task<QString> accountStep,
    APIKeyProvisioningConfiguration provisioning, bool cancellable)
{
    // This object can be destroyed during an await. `self` is tested before m_model, as m_model is
    // itself a member and must not be read once the object is gone.
    QPointer<ManagedAccountSignIn> self(this);
    std::exception_ptr failure;
    try {
        const QString token = co_await std::move(accountStep);
        if (!self || !m_model)
            co_return;
        // Marked as soon as the token is there, so the provider counts as signed in to the account
        // even when provisioning or connecting fails afterwards.
        m_signInCompleted.insert(providerID);
        setPhase(providerID, QString::fromUtf8(kProvisioningPhase));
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
        if (m_connections)
            m_connections->setPendingSignInKey(providerID, key);
        MCPStoredCredential credential;
        // A key of nothing but whitespace leaves the secret unset.
        if (const QString trimmed = key.trimmed(); !trimmed.isEmpty())
            credential.secret = trimmed;
        credential.mintedBySignIn = true;
        m_model->keychain().save(credential.keychainValue(), KeychainStore::providerAccount(providerID));
        setPhase(providerID, QString::fromUtf8(kConnectingPhase));
        // Connected with the minted credential itself: a plain secret would be kept over it and lose the mark
        // that tells the sign-out to revoke the key.
        if (!m_connections)
            co_return;
        co_await m_connections->connect(providerID, credential, true, false);
        if (!self)
            co_return;
        setPhase(providerID, std::nullopt);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !m_model)
        co_return;
    setPhase(providerID, std::nullopt);
    // A cancellation comes in two forms: the general one that isCancellation recognizes, and a
    // ProviderAuthenticationError with the case `cancelled`. The rethrow only serves to look at
    // the type, which is why other errors are swallowed here; `failure` still holds them for the
    // text below.
    bool cancelled = isCancellation(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const ProviderAuthenticationError &error) {
        cancelled = cancelled || error.errorCase() == ProviderAuthenticationError::Case::cancelled;
    } catch (...) {
    }
    if (cancelled && cancellable) {
        m_model->setConnectionStatus(providerID, ConnectionStatus::disconnected());
        co_return;
    }
    const QString text = connectionErrorText(failure);
    m_model->setConnectionStatus(providerID, ConnectionStatus::failed(text));
    m_model->setActivityText(text);
}

QCoro::Task<> ManagedAccountSignIn::signInWithBrowser(QUuid providerID)
{
    // Cleared before anything can fail, so a failed new attempt does not keep the mark of an
    // earlier one.
    m_signInCompleted.remove(providerID);
    const auto account = accountConfiguration(providerID);
    const auto native = nativeOAuthConfiguration(providerID);
    if (!account || !native || !account->apiKeyProvisioning) {
        m_model->setConnectionStatus(providerID, ConnectionStatus::failed(QString::fromUtf8(kInvalidConfigurationText)));
        co_return;
    }
    m_model->setConnectionStatus(providerID, ConnectionStatus::connecting());
    setPhase(providerID, QString::fromUtf8(kBrowserPhase));
    QPointer<ManagedAccountSignIn> self(this);
    // The step captures nothing: what it needs arrives as parameters, which live in its own
    // coroutine frame. A QCoro task starts running when it is called, so the status and the phase
    // are set before this point.
    auto step = [](QPointer<ManagedAccountSignIn> signIn, NativeOAuthConfiguration configuration) -> QCoro::Task<QString> {
        if (!signIn)
            throw CancellationError();
        // The replacement step is tried first and therefore needs no web session or sleeper in the
        // environment.
        if (signIn->browserSignIn)
            co_return co_await signIn->browserSignIn(configuration);
        const AppEnvironment &environment = signIn->m_model->environment();
        if (!environment.webAuthSession || !environment.sleeper)
            throw ProviderAuthenticationError(ProviderAuthenticationError::Case::couldNotStart);
        // One coordinator, a child of this object, serves all browser sign-ins. Connecting the
        // signal inside this block keeps it connected once; connecting at each sign-in would
        // repeat every waitingChanged.
        if (!signIn->m_browserCoordinator) {
            signIn->m_browserCoordinator = new BrowserAuthenticationCoordinator(
                *environment.webAuthSession, *environment.sleeper, signIn->siteDomain(), {}, signIn);
            QObject::connect(signIn->m_browserCoordinator, &BrowserAuthenticationCoordinator::waitingChanged, signIn,
                &ManagedAccountSignIn::browserWaitingChanged);
        }
        co_return co_await signIn->m_browserCoordinator->authenticate(configuration);
    };
    co_await finishManagedSignIn(providerID, step(self, *native), *account->apiKeyProvisioning, true);
}

// False until a browser sign-in has created the coordinator, and unaffected by a replacement step.
bool ManagedAccountSignIn::isBrowserSignInWaiting() const
{
    return m_browserCoordinator && m_browserCoordinator->isWaiting();
}

void ManagedAccountSignIn::cancelBrowserSignIn()
{
    if (m_browserCoordinator)
        m_browserCoordinator->cancel();
}

// Follows the same course as the browser sign-in, with settings from the configuration in use
// only, as there is no built-in fallback for the password login.
QCoro::Task<> ManagedAccountSignIn::signInWithPassword(QUuid providerID, QString email, QString password, bool createAccount)
{
    m_signInCompleted.remove(providerID);
    const auto account = accountConfiguration(providerID);
    if (!account || !account->passwordLogin || !account->apiKeyProvisioning) {
        m_model->setConnectionStatus(providerID, ConnectionStatus::failed(QString::fromUtf8(kInvalidConfigurationText)));
        co_return;
    }
    m_model->setConnectionStatus(providerID, ConnectionStatus::connecting());
    setPhase(providerID, QString::fromUtf8(kPasswordPhase));
    QPointer<ManagedAccountSignIn> self(this);
    auto step = [](QPointer<ManagedAccountSignIn> signIn, QString address, QString secret,
                    PasswordLoginConfiguration configuration, bool create) -> QCoro::Task<QString> {
        if (!signIn)
            throw CancellationError();
        if (signIn->accountSignIn)
            co_return co_await signIn->accountSignIn(address, secret, configuration, create);
        // Both calls yield an account token, so the rest of the sign-in does not differ between a
        // new and an existing account.
        if (create)
            co_return co_await signIn->accountAPI().signUp(address, secret, configuration);
        co_return co_await signIn->accountAPI().passwordLogin(address, secret, configuration);
    };
    // The last argument is false: a cancellation during a password sign-in is reported as a failed
    // connection with its text.
    co_await finishManagedSignIn(providerID,
        step(self, std::move(email), std::move(password), *account->passwordLogin, createAccount),
        *account->apiKeyProvisioning, false);
}

// Touches neither phase nor status; the caller handles the errors, including couldNotStart when
// the environment has no site domains. `account` is a local copy, so the settings stay valid
// during the await.
QCoro::Task<bool> ManagedAccountSignIn::checkEmail(QUuid providerID, QString email)
{
    const auto account = accountConfiguration(providerID);
    if (!account || !account->passwordLogin)
        throw ProviderAuthenticationError(ProviderAuthenticationError::Case::invalidConfiguration);
    co_return co_await accountAPI().checkEmail(std::move(email), *account->passwordLogin);
}

// Checks the settings before the client is asked for, as checkEmail does, and hands on the text
// the client returns.
QCoro::Task<QString> ManagedAccountSignIn::requestPasswordReset(QUuid providerID, QString email)
{
    const auto account = accountConfiguration(providerID);
    if (!account || !account->passwordLogin)
        throw ProviderAuthenticationError(ProviderAuthenticationError::Case::invalidConfiguration);
    co_return co_await accountAPI().requestPasswordReset(std::move(email), *account->passwordLogin);
}

} // namespace tessary
