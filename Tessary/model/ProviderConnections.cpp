/*
 * Connects the model's providers to their MCP servers, runs tool calls on those connections and
 * winds them down at sign-out and quit. Typed credentials, kept secrets, browser sign-in and the
 * launch restore all lead to connect(), which numbers the attempt and runs connectProvider() as a
 * shared task; only the attempt with the newest number may publish its outcome. The model holds
 * the clients and the statuses shown, while this object holds the attempts, failures, tool lists
 * and running calls. Coroutines here can outlive the object, so they check their guarded pointer
 * before touching members again after a wait.
 */
#include "Tessary/model/ProviderConnections.h"

#include "Tessary/auth/KeychainError.h"
#include "Tessary/auth/KeychainStore.h"
#include "Tessary/auth/MCPAuthorizationError.h"
#include "Tessary/auth/MCPSignInServices.h"
#include "Tessary/auth/ProviderAuthenticationError.h"
#include "Tessary/auth/StandardMCPOAuthClient.h"
#include "Tessary/config/ToolPolicy.h"
#include "Tessary/mcp/HTTPExchange.h"
#include "Tessary/mcp/MCPClient.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/OAuthRenewals.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ProviderStatus.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/Logging.h"
#include "Tessary/platform/ThrownText.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/platform/async/WhenAll.h"

#include <QNetworkAccessManager>
#include <QScopeGuard>
#include <QTimer>

namespace tessary {

namespace {

constexpr char kFirstFilmIntroShownKey[] = "welcome.firstFilmIntroShown";
constexpr char kIntroAfterRelaunchKey[] = "welcome.introAfterRelaunch";
constexpr int kRelaunchDelayMilliseconds = 700;
constexpr double kToolCallTimeoutSeconds = 180;

QString hostOf(const QUrl &url)
{
    return url.host();
}

} // namespace

QString connectionErrorText(const std::exception_ptr &error)
{
    if (!error)
        return {};
    return thrownText<MCPClientError, MCPAuthorizationError, KeychainError, ProviderAuthenticationError, URLError>(
        error, QStringLiteral("Unknown error."));
}

ProviderConnections::ProviderConnections(AppModel &model)
    : QObject(nullptr)
    , underTestHarness(model.environment().testRun)
    , m_model(&model)
{
}

// Calling this again returns the object already attached, so the hooks and the quit work are
// registered once. They hold a guarded pointer and do nothing when the object is gone.
ProviderConnections *ProviderConnections::attach(AppModel &model)
{
    if (auto *existing = of(model))
        return existing;
    auto *connections = new ProviderConnections(model);
    model.addFeature(connections);
    QPointer<ProviderConnections> self(connections);
    auto &hooks = model.hooks();
    hooks.setProviderSecret = [self](std::optional<QString> secret, QUuid id) -> QCoro::Task<> {
        if (self)
            co_await self->setProviderSecret(std::move(secret), id);
    };
    hooks.restoreProviderConnections = [self]() -> QCoro::Task<> {
        if (self)
            co_await self->restoreProviderConnections();
    };
    hooks.reconcileManagedProviders = [self](TessaryRemoteConfiguration configuration) -> std::vector<QUuid> {
        if (!self)
            return {};
        return self->reconcileManagedProviders(std::move(configuration));
    };
    // Each piece of quit work is a pair: a test whether there is anything to do, and the work
    // itself.
    model.addQuitWork({[self] { return self && !self->m_runningCalls.empty(); },
        [self]() -> QCoro::Task<> {
            if (self)
                co_await self->stopCallsForQuit();
        }});
    // After every other part of the quit (whose last messages may still go out on these sessions).
    model.addQuitWork({[self] { return self && !self->sessionsToEndAtQuit().empty(); },
        [self]() -> QCoro::Task<> {
            if (self)
                co_await self->endOwnSessionsForQuit();
        },
        true});
    return connections;
}

ProviderConnections *ProviderConnections::of(const AppModel &model)
{
    return model.feature<ProviderConnections>();
}

// 0 stands for a provider never tried, since the first attempt raises its number to 1.
qint64 ProviderConnections::connectGeneration(const QUuid &id) const
{
    const auto found = m_connectGenerations.find(id);
    return found == m_connectGenerations.end() ? 0 : found->second;
}

void ProviderConnections::setLanguageRestartNeeded(bool needed)
{
    if (m_languageRestartNeeded == needed)
        return;
    m_languageRestartNeeded = needed;
    emit connectionsChanged();
}

// While a key is held here, hasCredential() answers true without asking the keychain. A successful
// connection or a sign-out drops it.
void ProviderConnections::setPendingSignInKey(const QUuid &id, std::optional<QString> key)
{
    if (key)
        m_pendingSignInKeys[id] = *key;
    else
        m_pendingSignInKeys.erase(id);
}

void ProviderConnections::setServerInfo(const QUuid &id, std::optional<MCPServerInfo> info)
{
    // The generation-source choices are made from the tool lists, so any assignment invalidates them.
    m_model->generationSourcesMemo().clear();
    if (info)
        m_serverInfo[id] = std::move(*info);
    else if (m_serverInfo.erase(id) == 0)
        return;
    emit serverInfoChanged();
}

// --- Connecting

QCoro::Task<> ProviderConnections::connect(QUuid providerID, std::optional<MCPStoredCredential> credential,
    bool persistCredential, bool force)
{
    QPointer<ProviderConnections> self(this);
    // A plain request joins the attempt already running instead of starting a second one; a
    // credential passed with it is then not used. One that brings a credential to keep, or is
    // forced, starts a new attempt.
    if (!persistCredential && !force) {
        const auto running = m_connectTasks.find(providerID);
        if (running != m_connectTasks.end()) {
            // Copied because the map entry can be erased or replaced while this caller waits.
            const SharedTask<> joined = running->second.task;
            co_await joined;
            co_return;
        }
    }
    // A running attempt is superseded: its result is dropped by the generation check when it ends.
    const qint64 generation = ++m_connectGenerations[providerID];
    CancellationSource stop;
    const CancellationToken stopToken = stop.token();
    SharedTask<> task = SharedTask<>::start([self, providerID, credential, persistCredential, generation, stopToken]() -> QCoro::Task<> {
        if (self)
            co_await self->connectProvider(providerID, credential, persistCredential, generation, stopToken);
    });
    // Takes the place of a superseded attempt's entry, so endRunningAttempt() reaches the newest
    // attempt; the older one is left to the generation check.
    m_connectTasks[providerID] = Attempt{generation, task, std::move(stop)};
    co_await task;
    if (!self)
        co_return;
    // Only the attempt's own entry is removed. If attempt 1 ends while attempt 2 runs, the entry
    // carries generation 2 and stays, so later callers can still join it.
    const auto entry = m_connectTasks.find(providerID);
    if (entry != m_connectTasks.end() && entry->second.generation == generation)
        m_connectTasks.erase(entry);
}

QCoro::Task<> ProviderConnections::connect(QUuid providerID, QString username, QString password)
{
    // Empty fields stay unset rather than being passed on as empty text. The credential is to be
    // kept, so this starts an attempt of its own even when another is running.
    MCPStoredCredential credential;
    if (!username.isEmpty())
        credential.username = username;
    if (!password.isEmpty())
        credential.password = password;
    co_await connect(providerID, credential, true, false);
}

QCoro::Task<> ProviderConnections::setProviderSecret(std::optional<QString> secret, QUuid providerID)
{
    // A given secret is trimmed, put in a fresh credential and marked to be kept; one of blanks
    // only gives a credential without a secret. With no secret given, the stored credential is
    // used and not marked, so the call may join a running attempt.
    std::optional<MCPStoredCredential> credential;
    const bool given = secret.has_value();
    if (given) {
        MCPStoredCredential fresh;
        const QString trimmed = secret->trimmed();
        if (!trimmed.isEmpty())
            fresh.secret = trimmed;
        credential = fresh;
    } else if (m_model) {
        credential = m_model->storedCredential(providerID);
    }
    co_await connect(providerID, std::move(credential), given, false);
}

bool ProviderConnections::hasCredential(const QUuid &providerID) const
{
    if (m_pendingSignInKeys.count(providerID))
        return true;
    return m_model && m_model->storedCredential(providerID).has_value();
}

// The policies come from the configured provider with the same id. A provider that is not in the
// configuration keeps its tool list as the server gave it.
MCPServerInfo ProviderConnections::applyToolPolicies(MCPServerInfo info, const QUuid &providerID) const
{
    if (!m_model)
        return info;
    for (const auto &managed : m_model->configuration().providers) {
        if (managed.id == providerID) {
            info.tools = tessary::applyToolPolicies(info.tools, managed.toolPolicies);
            break;
        }
    }
    return info;
}

// Makes a client, awaits its handshake and, if this attempt is still the newest, publishes client,
// tools and status before resuming what waited for the provider. Failures are recorded and shown,
// not thrown to the caller.
QCoro::Task<> ProviderConnections::connectProvider(QUuid providerID, std::optional<MCPStoredCredential> credential,
    bool persistCredential, qint64 generation, CancellationToken stop)
{
    QPointer<ProviderConnections> self(this);
    if (!m_model)
        co_return;
    const MCPProvider *found = m_model->provider(providerID);
    if (!found)
        co_return;
    // A copy, because the handshake suspends this function and the model's provider list may
    // change before it goes on.
    const MCPProvider provider = *found;
    m_model->setConnectionStatus(providerID, ConnectionStatus::connecting());

    MCPCredentialServices services = signInCredentialServices(m_model->keychain());
    // Only providers that sign in with OAuth get the means to ask for further scopes during a
    // session.
    if (provider.authentication.type == MCPProvider::Authentication::Kind::oauth)
        services.authorizeScopes = stepUpSignIn();
    // Shared by the clients made here, so that keepCredential() can see a token another client has
    // renewed.
    services.renewals = m_renewals;
    auto client = std::make_shared<MCPClient>(provider, credential, std::move(services),
        KeychainStore::providerAccount(providerID), mcpSessionFactory);
    client->setSiteDomain(m_model->environment().siteDomain.get());
    std::optional<MCPServerInfo> info;
    std::exception_ptr failure;
    // The failure is stored, not handled in the catch, so that success and failure alike pass the
    // two checks below before anything is shown.
    try {
        info = co_await client->initializeSession(stop);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !m_model)
        co_return;
    // A newer attempt owns the provider now: this one's outcome, good or bad, is not shown.
    if (connectGeneration(providerID) != generation)
        co_return;
    if (failure) {
        recordFailure(providerID, provider, failure);
        co_return;
    }

    MCPServerInfo policed = applyToolPolicies(std::move(*info), providerID);
    try {
        // The credential the client ended with: a token renewed during the handshake replaced the one it was given.
        keepCredential(providerID, client->credential(), persistCredential);
    } catch (...) {
        // A credential that could not be saved makes the attempt fail, and the new client is never
        // given to the model.
        recordFailure(providerID, provider, std::current_exception());
        co_return;
    }

    // Count and names are taken now because the list is moved away further down. The names, three
    // at most, are for the log line.
    const qint64 toolCount = qint64(policed.tools.size());
    QStringList firstTools;
    for (size_t index = 0; index < policed.tools.size() && index < 3; ++index)
        firstTools << policed.tools[index].name;

    // The client is set before the tool list and the connected status are announced, so code
    // reacting to those signals finds it in the model.
    m_model->setClient(providerID, client);
    // A server that ended the session and listed its tools again in the new one: the row and the tools follow.
    QObject::connect(client.get(), &MCPClient::sessionRenewed, this,
        [this, providerID, renewed = client.get()](const MCPServerInfo &info) {
            if (!m_model)
                return;
            const auto &clients = m_model->clients();
            const auto current = clients.find(providerID);
            // A client that was replaced or dropped may still send signals, and they must not
            // overwrite the row of its successor. The raw pointer is only compared; capturing the
            // shared one would let the client keep itself alive through its own connection.
            if (current == clients.end() || current->second.get() != renewed)
                return;
            // The fresh list comes straight from the server, so the configured policies have to be
            // applied again.
            MCPServerInfo policed = applyToolPolicies(info, providerID);
            const qint64 count = qint64(policed.tools.size());
            setServerInfo(providerID, std::move(policed));
            m_model->setConnectionStatus(providerID, ConnectionStatus::connected(count));
            emit connectionsChanged();
        });
    // A server that did not keep the new session either: the row says so and offers to connect again.
    QObject::connect(client.get(), &MCPClient::sessionLost, this, [this, providerID, lost = client.get()](const QString &message) {
        if (!m_model)
            return;
        const auto &clients = m_model->clients();
        const auto current = clients.find(providerID);
        if (current == clients.end() || current->second.get() != lost)
            return;
        // Stored like a failed attempt, so the reason stays available after the signal. The client
        // itself is left in the model.
        m_connectionFailures[providerID] = std::make_exception_ptr(MCPClientError::sessionEndedAgain(0, message));
        m_model->setConnectionStatus(providerID, ConnectionStatus::failed(message));
        emit connectionsChanged();
    });
    // Last use of the list, which is moved into the store; this also clears the memo of generation
    // sources.
    setServerInfo(providerID, std::move(policed));
    m_connectionFailures.erase(providerID);
    m_model->setConnectionStatus(providerID, ConnectionStatus::connected(toolCount));
    qCInfo(lcConnections).noquote() << QStringLiteral("connected %1 %2: %3 tools (%4…)")
                                           .arg(provider.name, hostOf(provider.endpoint))
                                           .arg(toolCount)
                                           .arg(firstTools.join(QStringLiteral(", ")));
    m_pendingSignInKeys.erase(providerID);
    completeWelcome();
    // The sign-in sheet asks for the selected provider; another one connecting (the launch restoring the person's
    // other services) leaves it up.
    if (m_model->selectedProviderID() == providerID) {
        // The source selection runs before the sheet closes.
        if (applySourceSelection)
            applySourceSelection();
        m_model->setShowingConnection(false);
    }
    m_model->setActivityText(provider.name + QStringLiteral(" connected with ") + QString::number(toolCount)
        + QStringLiteral(" tools."));
    // Saved work of this provider can go on only now that its client is registered.
    m_model->savedWork().resumeSavedGenerations(providerID);
    m_model->savedWork().resumePendingStoryboardImports(providerID);

    // The library is read again for a provider whose configuration enables one, or one the
    // storyboard hook names.
    bool hasLibrary = false;
    for (const auto &managed : m_model->configuration().providers) {
        if (managed.id == providerID) {
            hasLibrary = managed.library && managed.library->enabled;
            break;
        }
    }
    if (hasLibrary || (isStoryboardWorkspaceProvider && isStoryboardWorkspaceProvider(providerID)))
        refreshLibraryInBackground();
    // Sent last, when client, tools, status and welcome state are all in place for the listeners.
    emit providerConnected(providerID);
    emit connectionsChanged();
}

// Decides whether the credential a client ended with goes to the keychain. Unusable ones and ones
// outdated by a renewal are dropped; one not marked to be kept is saved only to bring an old item
// into the present form. A keychain error passes to the caller, which treats it as a failed
// connection.
void ProviderConnections::keepCredential(const QUuid &providerID, const std::optional<MCPStoredCredential> &credential,
    bool persistCredential) const
{
    if (!credential || !credential->isUsable())
        return;
    const QString account = KeychainStore::providerAccount(providerID);
    // A credential renewed since (by another client of the same stored one) is never written over.
    if (credential->oauth && m_renewals->newerThan(account, *credential->oauth))
        return;
    if (!persistCredential) {
        // Only an item still in the older plain form is rewritten; a provider without an item gets none here.
        const auto stored = m_model->keychain().read(account);
        // An item that already starts with the prefix is in the present form and needs no rewrite.
        if (!stored || stored->startsWith(QLatin1String(MCPStoredCredential::kKeychainPrefix)))
            return;
    }
    m_model->keychain().save(credential->keychainValue(), account);
}

// Called only after the generation check, so a superseded attempt cannot put its error over the
// newer one's status.
void ProviderConnections::recordFailure(const QUuid &providerID, const MCPProvider &provider, std::exception_ptr error)
{
    const QString text = connectionErrorText(error);
    m_connectionFailures[providerID] = error;
    m_model->setConnectionStatus(providerID, ConnectionStatus::failed(text));
    m_model->setActivityText(text);
    qCInfo(lcConnections).noquote() << QStringLiteral("connection failed %1: %2").arg(provider.name, text);
    emit connectionsChanged();
}

// Ends the welcome after a successful connection, unless the chosen language calls for a restart;
// then it stays up until the relaunch, or until the relaunch reports back.
void ProviderConnections::completeWelcome()
{
    AppModel &model = *m_model;
    const auto &standard = model.environment().standardDefaults;
    const QString shownKey = QString::fromLatin1(kFirstFilmIntroShownKey);
    // The key is stored together with raising the flag, so the introduction is offered once and
    // not again at a later welcome.
    if (model.requiresWelcome() && !underTestHarness && standard && !standard->boolean(shownKey)) {
        standard->setValue(shownKey, true);
        model.setShowsFirstFilmIntro(true);
    }
    if (model.requiresWelcome() && !underTestHarness) {
        const std::optional<QString> chosen = languageOverride ? languageOverride() : std::nullopt;
        if (chosen && !chosen->isEmpty()) {
            const QString launch = launchLanguage ? launchLanguage() : QStringLiteral("en");
            // Compared as prefixes in both directions, so a region makes no difference: "en"
            // against "en-GB" needs no restart whichever was chosen, while "de" against "en" does.
            if (!launch.startsWith(*chosen) && !chosen->startsWith(launch)) {
                // The chosen language needs a restart; the welcome stays until the new instance runs.
                if (const auto &defaults = model.environment().defaults)
                    defaults->setValue(QString::fromLatin1(kIntroAfterRelaunchKey), model.showsFirstFilmIntro());
                m_switchingLanguage = true;
                QPointer<ProviderConnections> self(this);
                QTimer::singleShot(kRelaunchDelayMilliseconds, this, [self] {
                    if (!self || !self->relaunch)
                        return;
                    // The callback undoes the preparation when the program is still running: the
                    // note for the next launch is removed, the restart is marked as still needed
                    // and the welcome is let go.
                    self->relaunch([self] {
                        if (!self || !self->m_model)
                            return;
                        if (const auto &defaults = self->m_model->environment().defaults)
                            defaults->remove(QString::fromLatin1(kIntroAfterRelaunchKey));
                        self->m_switchingLanguage = false;
                        self->m_languageRestartNeeded = true;
                        self->m_model->setRequiresWelcome(false);
                        emit self->connectionsChanged();
                    });
                });
                // Leaves before the welcome is ended below; the callback above does that if it is
                // called.
                return;
            }
        }
    }
    model.setRequiresWelcome(false);
}

void ProviderConnections::refreshLibraryInBackground()
{
    if (!refreshRemoteLibrary)
        return;
    // Started without being awaited, so connecting does not wait for the library. The function is
    // passed as an argument because the coroutine keeps its own copy of that; a capture would
    // vanish with the temporary lambda at the first suspension.
    [](std::function<QCoro::Task<>()> refresh) -> QCoro::Task<> {
        try {
            co_await refresh();
        } catch (const std::exception &error) {
            qCWarning(lcConnections) << "library refresh failed:" << error.what();
        }
    }(refreshRemoteLibrary);
}

// --- OAuth sign-in and tool calls

void ProviderConnections::setAuthenticationPhase(const QUuid &id, std::optional<QString> text)
{
    // No text removes the phase. Both cases tell the listeners.
    if (text)
        m_authenticationPhase[id] = *text;
    else
        m_authenticationPhase.erase(id);
    emit connectionsChanged();
}

// Builds the function a client calls when its session needs more scopes. It holds a guarded
// pointer and ends as cancelled if this object or the model is gone by then.
MCPCredentialServices::AuthorizeScopes ProviderConnections::stepUpSignIn() const
{
    QPointer<const ProviderConnections> self(this);
    return [self](MCPProvider provider, QStringList scopes, CancellationToken token) -> QCoro::Task<MCPOAuthCredential> {
        if (!self || !self->m_model)
            throw CancellationError();
        std::optional<MCPStoredCredential> credential;
        // A sign-in set from outside takes the place of the browser one.
        if (self->oauthScopeSignIn) {
            credential = co_await self->oauthScopeSignIn(std::move(provider), std::move(scopes), std::move(token));
        } else {
            const AppEnvironment &environment = self->m_model->environment();
            if (!environment.browserOpener || !environment.sleeper || !environment.clock)
                throw MCPAuthorizationError::oauthBrowserFailed();
            // Declared before the client that uses it, so it is destroyed after it.
            std::unique_ptr<QNetworkAccessManager> session(StandardMCPOAuthClient::makeSession());
            const StandardMCPOAuthClient client(
                session.get(), *environment.browserOpener, *environment.sleeper, *environment.clock);
            credential = co_await client.authorize(std::move(provider), std::move(scopes), std::move(token));
        }
        // A sign-in that brings back no OAuth part counts as a failure, which also guards the
        // dereference below.
        if (!credential || !credential->oauth)
            throw MCPAuthorizationError::oauthTokenResponseInvalid();
        co_return *credential->oauth;
    };
}

// Runs the browser sign-in and then connects with what it brought, to be kept. The phase text
// follows both steps and is removed on each way out that still finds this object and the model.
QCoro::Task<> ProviderConnections::authorizeWithOAuth(QUuid providerID, CancellationToken token,
    std::optional<OAuthChallenge> challenge)
{
    QPointer<ProviderConnections> self(this);
    if (!m_model)
        co_return;
    const MCPProvider *found = m_model->provider(providerID);
    if (!found || found->authentication.type != MCPProvider::Authentication::Kind::oauth)
        co_return;
    const MCPProvider provider = *found;
    m_model->setConnectionStatus(providerID, ConnectionStatus::connecting());
    setAuthenticationPhase(providerID, QStringLiteral("Complete sign-in in your browser…"));

    std::optional<MCPStoredCredential> credential;
    std::exception_ptr failure;
    try {
        if (oauthSignIn) {
            credential = co_await oauthSignIn(provider, challenge, token);
        } else {
            const AppEnvironment &environment = m_model->environment();
            if (!environment.browserOpener || !environment.sleeper || !environment.clock)
                throw MCPAuthorizationError::oauthBrowserFailed();
            // The client keeps nothing between sign-ins; its session lives as long as this sign-in.
            std::unique_ptr<QNetworkAccessManager> session(StandardMCPOAuthClient::makeSession());
            const StandardMCPOAuthClient client(
                session.get(), *environment.browserOpener, *environment.sleeper, *environment.clock);
            if (challenge)
                credential = co_await client.authorize(provider, *challenge, token);
            else
                credential = co_await client.authorize(provider, token);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !m_model)
        co_return;
    if (failure) {
        setAuthenticationPhase(providerID, std::nullopt);
        // A sign-in the person gave up is not an error: the provider goes back to disconnected and
        // the activity text stays as it was.
        if (isCancellation(failure)) {
            m_model->setConnectionStatus(providerID, ConnectionStatus::disconnected());
            co_return;
        }
        const QString text = connectionErrorText(failure);
        m_model->setConnectionStatus(providerID, ConnectionStatus::failed(text));
        m_model->setActivityText(text);
        co_return;
    }
    setAuthenticationPhase(providerID, QStringLiteral("Connecting…"));
    // Being marked to be kept, the new credential gets its own attempt instead of joining one that
    // may run with the old one.
    co_await connect(providerID, credential, true, false);
    if (!self)
        co_return;
    // connect() shows its own outcome as the status, so the phase goes whether it succeeded or
    // not.
    setAuthenticationPhase(providerID, std::nullopt);
}

QCoro::Task<JSONValue> ProviderConnections::callTool(QUuid providerID, QString name, JSONValue::Object arguments)
{
    const auto &clients = m_model->clients();
    const auto found = clients.find(providerID);
    if (found == clients.end() || !found->second)
        throw MCPClientError::invalidResponse();
    // Held for the call, so a reconnection meanwhile does not pull the client away under it.
    const std::shared_ptr<MCPClient> client = found->second;
    const MCPCallResult result = co_await client->callTool(std::move(name), std::move(arguments), kToolCallTimeoutSeconds);
    // A result the tool itself marks as an error is thrown with its text, so callers receive a
    // payload only from a call that worked.
    if (result.isError)
        throw MCPClientError::transport(0, result.failureText());
    co_return result.payload;
}

QCoro::Task<MCPCallResult> ProviderConnections::callToolReportingProgress(QUuid providerID, QString name,
    JSONValue::Object arguments, MCPClient::ProgressHandler progress, CancellationToken cancellation)
{
    const auto &clients = m_model->clients();
    const auto found = clients.find(providerID);
    if (found == clients.end() || !found->second)
        throw MCPClientError::invalidResponse();
    const std::shared_ptr<MCPClient> client = found->second;
    // Stopped by the caller, or by a quit.
    const CancellationSource stop(cancellation);
    // Numbered because several calls may run on one provider at a time, and each must be able to
    // take out just its own entry.
    const qint64 number = ++m_callNumbers;
    m_runningCalls.emplace(number, stop);
    const QPointer<ProviderConnections> self(this);
    // Runs however the call ends: by a result, an exception or the coroutine being destroyed. The
    // last call to leave wakes those waiting in stopCallsForQuit(); the earlier ones only take out
    // their entry.
    const auto ended = qScopeGuard([self, number] {
        if (!self || self->m_runningCalls.erase(number) == 0 || !self->m_runningCalls.empty())
            return;
        // The list is emptied before the waiters run, so one that adds another waiter does not
        // change the vector being walked.
        for (const std::function<void()> &waiter : std::exchange(self->m_callsEndedWaiters, {}))
            waiter();
    });
    auto calling = client->callToolReportingProgress(std::move(name), std::move(arguments), kToolCallTimeoutSeconds,
        std::move(progress), stop.token());
    MCPCallResult result = co_await calling;
    if (result.isError)
        throw MCPClientError::transport(0, result.failureText());
    co_return result;
}

// Stops the running calls, waits until the last one has left, then lets the clients finish the
// messages they sent without waiting.
QCoro::Task<> ProviderConnections::stopCallsForQuit()
{
    const QPointer<ProviderConnections> self(this);
    // Each call stops as its own Stop stops it: its exchange ends and its server is told.
    std::vector<CancellationSource> stops;
    // Copied first because cancelling can end a call at once, and its guard then erases from the
    // map this loop would be walking.
    for (const auto &[number, stop] : m_runningCalls)
        stops.push_back(stop);
    for (CancellationSource &stop : stops)
        stop.cancel();
    // Asked again after cancelling: if every call has already left, none remains to wake a waiter,
    // and the wait would never end.
    if (!m_runningCalls.empty()) {
        Completion<> ended;
        m_callsEndedWaiters.push_back([ended]() mutable { ended.complete(); });
        co_await ended.wait();
        if (!self || !m_model)
            co_return;
    }
    // Copies keep the clients alive and the loop valid, since the model's map may change during
    // the waits below.
    std::vector<std::shared_ptr<MCPClient>> clients;
    for (const auto &[id, client] : m_model->clients()) {
        if (client)
            clients.push_back(client);
    }
    for (const std::shared_ptr<MCPClient> &client : clients)
        co_await client->unawaitedSendsSettled();
}

// The sessions to close at quit are those of providers that are neither built in nor selected and
// whose client holds a session id. The quit test and the work both ask here, so they agree on what
// is left to do.
std::vector<std::shared_ptr<MCPClient>> ProviderConnections::sessionsToEndAtQuit() const
{
    std::vector<std::shared_ptr<MCPClient>> clients;
    if (!m_model)
        return clients;
    for (const MCPProvider &provider : m_model->providers()) {
        const auto client = m_model->clients().find(provider.id);
        if (!provider.isBuiltIn && provider.id != m_model->selectedProviderID() && client != m_model->clients().end()
            && client->second && client->second->sessionID())
            clients.push_back(client->second);
    }
    return clients;
}

QCoro::Task<> ProviderConnections::endOwnSessionsForQuit()
{
    std::vector<QCoro::Task<>> ending;
    for (const std::shared_ptr<MCPClient> &client : sessionsToEndAtQuit()) {
        // Each ending starts here and they are awaited together, so one slow server does not hold
        // back the others. The argument keeps its client alive until its ending is through.
        ending.push_back([](std::shared_ptr<MCPClient> held) -> QCoro::Task<> {
            co_await held->endSession(CancellationToken());
        }(client));
    }
    co_await whenAll(std::move(ending));
}

// --- Launch restore

bool ProviderConnections::needsConnectionRestore(const MCPProvider &provider) const
{
    // A provider that already has a client, or is just connecting, is left alone, so a repeated
    // restore does not disturb it.
    if (!m_model || m_model->hasClient(provider.id))
        return false;
    const auto &status = m_model->connectionStatus();
    const auto found = status.find(provider.id);
    if (found != status.end() && found->second.state == ConnectionStatus::State::connecting)
        return false;
    // A service without sign-in needs nothing kept to connect again: it is restored like one with a credential.
    return m_model->isConnectable(provider.id);
}

QCoro::Task<> ProviderConnections::restoreProviderConnections()
{
    QPointer<ProviderConnections> self(this);
    if (!m_model)
        co_return;
    std::vector<SharedTask<>> restores;
    for (const auto &provider : m_model->providers()) {
        if (!needsConnectionRestore(provider))
            continue;
        // All restores are started before the first is awaited, so the providers connect side by
        // side. Each task has its own copy of the provider, independent of the model's list.
        restores.push_back(SharedTask<>::start([self, provider]() -> QCoro::Task<> {
            if (self)
                co_await self->restoreConnection(provider);
        }));
    }
    for (const auto &restore : restores)
        co_await restore;
}

QCoro::Task<> ProviderConnections::restoreConnection(MCPProvider provider)
{
    QPointer<ProviderConnections> self(this);
    // Without a secret this uses the stored credential, and it joins an attempt already running.
    co_await setProviderSecret(std::nullopt, provider.id);
    if (!self || !m_model)
        co_return;
    // connect() returns no outcome, so success is read from whether the model now has a client.
    // Otherwise the recorded failure gives the reason, if there is one.
    if (m_model->hasClient(provider.id)) {
        qCInfo(lcConnections).noquote() << QStringLiteral("restored %1 from keychain").arg(provider.name);
        co_return;
    }
    const auto failure = m_connectionFailures.find(provider.id);
    const QString reason =
        failure == m_connectionFailures.end() ? QStringLiteral("not connected") : connectionErrorText(failure->second);
    qCInfo(lcConnections).noquote() << QStringLiteral("restore failed %1: %2").arg(provider.name, reason);
}

// --- Signing out

void ProviderConnections::endRunningAttempt(const QUuid &id)
{
    // Advancing the generation drops the attempt's outcome when it ends; stopping it ends its exchanges with the
    // old settings at once.
    const auto running = m_connectTasks.find(id);
    if (running == m_connectTasks.end())
        return;
    // Copied before the erase, which destroys the entry holding it.
    CancellationSource stop = running->second.stop;
    m_connectTasks.erase(running);
    // Raised before the stop: with generation 3 running, the number is 4 by the time the cancelled
    // attempt ends, so its cancellation is not shown as a failure.
    ++m_connectGenerations[id];
    stop.cancel();
}

void ProviderConnections::forgetConnection(const QUuid &id)
{
    // Comes first, or an attempt just finishing could register its client after the clearing
    // below.
    endRunningAttempt(id);
    m_model->setClient(id, nullptr);
    setServerInfo(id, std::nullopt);
    m_connectionFailures.erase(id);
    m_model->setConnectionStatus(id, std::nullopt);
}

void ProviderConnections::signOut(const QUuid &providerID)
{
    // A keychain error is logged and does not keep the rest of the sign-out from happening.
    try {
        m_model->keychain().remove(KeychainStore::providerAccount(providerID));
    } catch (const KeychainError &error) {
        qCWarning(lcConnections).noquote() << "the credential could not be deleted:" << error.message();
    }
    // Otherwise hasCredential() would go on answering true for this provider.
    m_pendingSignInKeys.erase(providerID);
    forgetConnection(providerID);
    emit connectionsChanged();
}

// --- Status

JSONValue ProviderConnections::providerStatusSummary() const
{
    return tessary::providerStatusSummary(m_model->providers(), m_serverInfo, m_model->connectionStatus());
}

QString ProviderConnections::statusLine() const
{
    const MCPProvider *selected = m_model->provider(m_model->selectedProviderID());
    if (!selected)
        return QStringLiteral("No service selected");
    const auto &status = m_model->connectionStatus();
    const auto found = status.find(selected->id);
    // A provider without a recorded status is passed on as having none, which is kept apart from a
    // recorded disconnected status.
    return connectionStatusLine(selected->name, found == status.end() ? std::nullopt : std::optional(found->second));
}

} // namespace tessary
