#include "Tessary/model/ProviderConnections.h"

#include "Tessary/auth/CredentialHeaders.h"
#include "Tessary/auth/KeychainError.h"
#include "Tessary/auth/KeychainStore.h"
#include "Tessary/auth/MCPAuthorizationError.h"
#include "Tessary/auth/MCPSignInServices.h"
#include "Tessary/auth/ProviderAuthenticationError.h"
#include "Tessary/auth/StandardMCPOAuthClient.h"
#include "Tessary/config/ToolPolicy.h"
#include "Tessary/mcp/MCPClient.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/AuthorizationProbe.h"
#include "Tessary/model/ProviderStatus.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/Logging.h"
#include "Tessary/platform/TestRun.h"
#include "Tessary/platform/TextForms.h"

#include <QNetworkAccessManager>
#include <QTimer>

#include <algorithm>

namespace tessary {

namespace {

constexpr char kProvidersKey[] = "tessary.providers";
constexpr char kSelectedProviderKey[] = "tessary.selectedProvider";
constexpr char kFirstFilmIntroShownKey[] = "welcome.firstFilmIntroShown";
constexpr char kIntroAfterRelaunchKey[] = "welcome.introAfterRelaunch";
constexpr int kRelaunchDelayMilliseconds = 700;
constexpr size_t kMaximumCustomHeaders = 8;
constexpr double kToolCallTimeoutSeconds = 180;
constexpr char kInvalidHeadersReason[] = "invalid name, reserved header, or too many headers";

// Custom headers, kind, and OAuth client settings: what decides how a managed provider is reached. The
// display name is left out on purpose: renaming a provider keeps its connection.
bool sameSettings(const MCPProvider &old, const MCPProvider &updated)
{
    return old.endpoint == updated.endpoint && old.authentication == updated.authentication;
}

MCPProvider providerFromManaged(const ManagedProviderConfiguration &managed)
{
    return MCPProvider{managed.id, managed.name, managed.endpoint.url, managed.authentication, true};
}

QString hostOf(const QUrl &url)
{
    return url.host();
}

} // namespace

MCPProvider::Authentication authenticationAfterProbe(const MCPProvider::Authentication &chosen,
    std::optional<bool> requiresAuthorization)
{
    using Kind = MCPProvider::Authentication::Kind;
    if (chosen.type != Kind::oauth && chosen.type != Kind::none)
        return chosen;
    if (requiresAuthorization == false)
        return MCPProvider::Authentication(Kind::none);
    if (requiresAuthorization == true && chosen.type == Kind::none)
        return MCPProvider::Authentication(Kind::oauth);
    return chosen;
}

QString connectionErrorText(const std::exception_ptr &error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const MCPClientError &failure) {
        return failure.message();
    } catch (const MCPAuthorizationError &failure) {
        return failure.message();
    } catch (const KeychainError &failure) {
        return failure.message();
    } catch (const ProviderAuthenticationError &failure) {
        return failure.message();
    } catch (const std::exception &failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
        return QStringLiteral("Unknown error.");
    }
}

ProviderConnections::ProviderConnections(AppModel &model)
    : QObject(nullptr)
    , underTestHarness(isTestRun())
    , m_model(&model)
{
    m_probeNetwork = new QNetworkAccessManager(this);
    probeAuthorization = [network = QPointer<QNetworkAccessManager>(m_probeNetwork)](QUrl endpoint)
        -> QCoro::Task<std::optional<bool>> {
        if (!network)
            co_return std::nullopt;
        co_return co_await probeRequiresAuthorization(*network, endpoint);
    };
    environmentVariable = [](const char *name) -> std::optional<QString> {
        if (!qEnvironmentVariableIsSet(name))
            return std::nullopt;
        return qEnvironmentVariable(name);
    };
}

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
    return connections;
}

ProviderConnections *ProviderConnections::of(const AppModel &model)
{
    return model.feature<ProviderConnections>();
}

qint64 ProviderConnections::connectGeneration(const QUuid &id) const
{
    const auto found = m_connectGenerations.find(id);
    return found == m_connectGenerations.end() ? 0 : found->second;
}

void ProviderConnections::setPendingSignInKey(const QUuid &id, std::optional<QString> key)
{
    if (key)
        m_pendingSignInKeys[id] = *key;
    else
        m_pendingSignInKeys.erase(id);
}

void ProviderConnections::setServerInfo(const QUuid &id, std::optional<MCPServerInfo> info)
{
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
    if (!persistCredential && !force) {
        const auto running = m_connectTasks.find(providerID);
        if (running != m_connectTasks.end()) {
            const SharedTask<> joined = running->second.task;
            co_await joined;
            co_return;
        }
    }
    // A running attempt is superseded: its result is dropped by the generation check when it ends.
    const qint64 generation = ++m_connectGenerations[providerID];
    SharedTask<> task = SharedTask<>::start([self, providerID, credential, persistCredential, generation]() -> QCoro::Task<> {
        if (self)
            co_await self->connectProvider(providerID, credential, persistCredential, generation);
    });
    m_connectTasks[providerID] = Attempt{generation, task};
    co_await task;
    if (!self)
        co_return;
    const auto entry = m_connectTasks.find(providerID);
    if (entry != m_connectTasks.end() && entry->second.generation == generation)
        m_connectTasks.erase(entry);
}

QCoro::Task<> ProviderConnections::connect(QUuid providerID, QString username, QString password)
{
    MCPStoredCredential credential;
    if (!username.isEmpty())
        credential.username = username;
    if (!password.isEmpty())
        credential.password = password;
    co_await connect(providerID, credential, true, false);
}

QCoro::Task<> ProviderConnections::setProviderSecret(std::optional<QString> secret, QUuid providerID)
{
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

QCoro::Task<> ProviderConnections::connectProvider(QUuid providerID, std::optional<MCPStoredCredential> credential,
    bool persistCredential, qint64 generation)
{
    QPointer<ProviderConnections> self(this);
    if (!m_model)
        co_return;
    const MCPProvider *found = m_model->provider(providerID);
    if (!found)
        co_return;
    const MCPProvider provider = *found;
    m_model->setConnectionStatus(providerID, ConnectionStatus::connecting());

    auto client = std::make_shared<MCPClient>(provider, credential, signInCredentialServices(m_model->keychain()),
        KeychainStore::providerAccount(providerID), mcpSessionFactory);
    std::optional<MCPServerInfo> info;
    std::exception_ptr failure;
    try {
        info = co_await client->initializeSession();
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
        keepCredential(providerID, credential, persistCredential);
    } catch (...) {
        recordFailure(providerID, provider, std::current_exception());
        co_return;
    }

    const qint64 toolCount = qint64(policed.tools.size());
    QStringList firstTools;
    for (size_t index = 0; index < policed.tools.size() && index < 3; ++index)
        firstTools << policed.tools[index].name;

    m_model->setClient(providerID, client);
    setServerInfo(providerID, std::move(policed));
    m_model->generationSourcesMemo().clear();
    m_connectionFailures.erase(providerID);
    m_model->setConnectionStatus(providerID, ConnectionStatus::connected(toolCount));
    qCInfo(lcConnections).noquote() << QStringLiteral("connected %1 %2: %3 tools (%4…)")
                                           .arg(provider.name, hostOf(provider.endpoint))
                                           .arg(toolCount)
                                           .arg(firstTools.join(QStringLiteral(", ")));
    m_pendingSignInKeys.erase(providerID);
    completeWelcome();
    if (m_model->selectedProviderID() == providerID && applySourceSelection)
        applySourceSelection();
    m_model->setShowingConnection(false);
    m_model->setActivityText(provider.name + QStringLiteral(" connected with ") + QString::number(toolCount)
        + QStringLiteral(" tools."));
    m_model->savedWork().resumeSavedGenerations(providerID);
    m_model->savedWork().resumePendingStoryboardImports(providerID);

    bool hasLibrary = false;
    for (const auto &managed : m_model->configuration().providers) {
        if (managed.id == providerID) {
            hasLibrary = managed.library && managed.library->enabled;
            break;
        }
    }
    if (hasLibrary || (isStoryboardWorkspaceProvider && isStoryboardWorkspaceProvider(providerID)))
        refreshLibraryInBackground();
    emit connectionsChanged();
}

void ProviderConnections::keepCredential(const QUuid &providerID, const std::optional<MCPStoredCredential> &credential,
    bool persistCredential) const
{
    if (!credential || !credential->isUsable())
        return;
    const QString account = KeychainStore::providerAccount(providerID);
    if (!persistCredential) {
        // Only an item still in the older plain form is rewritten; a provider without an item gets none here.
        const auto stored = m_model->keychain().read(account);
        if (!stored || stored->startsWith(QLatin1String(MCPStoredCredential::kKeychainPrefix)))
            return;
    }
    m_model->keychain().save(credential->keychainValue(), account);
}

void ProviderConnections::recordFailure(const QUuid &providerID, const MCPProvider &provider, std::exception_ptr error)
{
    const QString text = connectionErrorText(error);
    m_connectionFailures[providerID] = error;
    m_model->setConnectionStatus(providerID, ConnectionStatus::failed(text));
    m_model->setActivityText(text);
    qCInfo(lcConnections).noquote() << QStringLiteral("connection failed %1: %2").arg(provider.name, text);
    emit connectionsChanged();
}

void ProviderConnections::completeWelcome()
{
    AppModel &model = *m_model;
    const auto &standard = model.environment().standardDefaults;
    const QString shownKey = QString::fromLatin1(kFirstFilmIntroShownKey);
    if (model.requiresWelcome() && !underTestHarness && standard && !standard->boolean(shownKey)) {
        standard->setValue(shownKey, true);
        model.setShowsFirstFilmIntro(true);
    }
    if (model.requiresWelcome() && !underTestHarness) {
        const std::optional<QString> chosen = languageOverride ? languageOverride() : std::nullopt;
        if (chosen && !chosen->isEmpty()) {
            const QString launch = launchLanguage ? launchLanguage() : QStringLiteral("en");
            if (!launch.startsWith(*chosen) && !chosen->startsWith(launch)) {
                // The chosen language needs a restart; the welcome stays until the new instance runs.
                if (const auto &defaults = model.environment().defaults)
                    defaults->setValue(QString::fromLatin1(kIntroAfterRelaunchKey), model.showsFirstFilmIntro());
                m_switchingLanguage = true;
                QPointer<ProviderConnections> self(this);
                QTimer::singleShot(kRelaunchDelayMilliseconds, this, [self] {
                    if (!self || !self->relaunch)
                        return;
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
    if (text)
        m_authenticationPhase[id] = *text;
    else
        m_authenticationPhase.erase(id);
    emit connectionsChanged();
}

QCoro::Task<> ProviderConnections::authorizeWithOAuth(QUuid providerID, CancellationToken token)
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
            credential = co_await oauthSignIn(provider, token);
        } else {
            const AppEnvironment &environment = m_model->environment();
            if (!environment.browserOpener || !environment.sleeper || !environment.clock)
                throw MCPAuthorizationError::oauthBrowserFailed();
            // The client keeps nothing between sign-ins; its session lives as long as this sign-in.
            std::unique_ptr<QNetworkAccessManager> session(StandardMCPOAuthClient::makeSession());
            const StandardMCPOAuthClient client(
                session.get(), *environment.browserOpener, *environment.sleeper, *environment.clock);
            credential = co_await client.authorize(provider, token);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !m_model)
        co_return;
    if (failure) {
        setAuthenticationPhase(providerID, std::nullopt);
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
    co_await connect(providerID, credential, true, false);
    if (!self)
        co_return;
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
    if (result.isError)
        throw MCPClientError::transport(0, result.text());
    co_return result.payload;
}

// --- Launch restore

bool ProviderConnections::needsConnectionRestore(const MCPProvider &provider) const
{
    if (!m_model || m_model->hasClient(provider.id))
        return false;
    const auto &status = m_model->connectionStatus();
    const auto found = status.find(provider.id);
    if (found != status.end() && found->second.state == ConnectionStatus::State::connecting)
        return false;
    return m_model->storedCredential(provider.id).has_value();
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
    co_await setProviderSecret(std::nullopt, provider.id);
    if (!self || !m_model)
        co_return;
    if (m_model->hasClient(provider.id)) {
        qCInfo(lcConnections).noquote() << QStringLiteral("restored %1 from keychain").arg(provider.name);
        co_return;
    }
    const auto failure = m_connectionFailures.find(provider.id);
    const QString reason =
        failure == m_connectionFailures.end() ? QStringLiteral("not connected") : connectionErrorText(failure->second);
    qCInfo(lcConnections).noquote() << QStringLiteral("restore failed %1: %2").arg(provider.name, reason);
}

// --- Configuration

void ProviderConnections::forgetConnection(const QUuid &id)
{
    // Also ends a running attempt: advancing the generation drops its outcome.
    if (m_connectTasks.erase(id) > 0)
        ++m_connectGenerations[id];
    m_model->setClient(id, nullptr);
    setServerInfo(id, std::nullopt);
    m_connectionFailures.erase(id);
    m_model->setConnectionStatus(id, std::nullopt);
    m_model->generationSourcesMemo().clear();
}

std::vector<QUuid> ProviderConnections::reconcileManagedProviders(TessaryRemoteConfiguration configuration)
{
    AppModel &model = *m_model;
    // 1-3.
    const bool sameRevision = model.configuration().revision == configuration.revision;
    std::map<QUuid, MCPProvider> oldEntries;
    for (const auto &provider : model.providers())
        oldEntries.emplace(provider.id, provider);
    std::vector<MCPProvider> own;
    for (const auto &provider : model.providers()) {
        if (!provider.isBuiltIn)
            own.push_back(provider);
    }
    // 4. The first entry of an id wins.
    std::vector<MCPProvider> managed;
    QSet<QUuid> managedIDs;
    for (const auto &entry : configuration.providers) {
        if (!entry.enabled || managedIDs.contains(entry.id))
            continue;
        managed.push_back(providerFromManaged(entry));
        managedIDs.insert(entry.id);
    }
    // 5-6.
    model.setConfiguration(configuration);
    std::vector<MCPProvider> merged = managed;
    for (auto &provider : own) {
        if (!managedIDs.contains(provider.id)) {
            managedIDs.insert(provider.id);
            merged.push_back(std::move(provider));
        }
    }
    // Managed providers the configuration no longer lists (or turned off) keep nothing live: no client, no
    // tool list, no status, and no attempt that could still register a client.
    for (const auto &[id, old] : oldEntries) {
        if (old.isBuiltIn && !managedIDs.contains(id))
            forgetConnection(id);
    }
    model.setProviders(merged);
    model.generationSourcesMemo().clear();

    // 7.
    const bool selectionListed = std::any_of(merged.begin(), merged.end(),
        [&](const MCPProvider &provider) { return provider.id == model.selectedProviderID(); });
    if (!selectionListed && !merged.empty())
        model.setSelectedProviderID(merged.front().id);

    // 8. The draft against the new user-interface section.
    const StudioUIConfiguration &ui = model.configuration().ui;
    GenerationDraft draft = model.draft();
    if (!ui.enabledCreationKinds.empty()
        && std::find(ui.enabledCreationKinds.begin(), ui.enabledCreationKinds.end(), draft.kind)
            == ui.enabledCreationKinds.end())
        draft.kind = ui.enabledCreationKinds.front();
    if (!ui.aspectRatios.contains(draft.aspectRatio))
        draft.aspectRatio = ui.aspectRatios.isEmpty() ? QString() : ui.aspectRatios.front();
    if (const auto range = ui.durationRanges.find(rawValue(draft.kind)); range != ui.durationRanges.end()) {
        draft.durationSeconds = std::max(draft.durationSeconds, range->second.minimum);
        draft.durationSeconds = std::min(draft.durationSeconds, range->second.maximum);
    }
    model.setDraft(draft);
    if (applySourceSelection)
        applySourceSelection();

    // 9.
    std::vector<QUuid> dropped;
    for (const auto &provider : managed) {
        const auto old = oldEntries.find(provider.id);
        if (old == oldEntries.end())
            continue;
        const bool changed = !sameSettings(old->second, provider);
        if (changed || (!sameRevision && model.hasClient(provider.id))) {
            model.setClient(provider.id, nullptr);
            setServerInfo(provider.id, std::nullopt);
            model.generationSourcesMemo().clear();
            model.setConnectionStatus(provider.id, ConnectionStatus::disconnected());
            dropped.push_back(provider.id);
        } else if (const auto info = m_serverInfo.find(provider.id); info != m_serverInfo.end()) {
            setServerInfo(provider.id, applyToolPolicies(info->second, provider.id));
            model.generationSourcesMemo().clear();
        }
    }
    // 10-11.
    saveProviders();
    emit connectionsChanged();
    return dropped;
}

// --- Selection and the stored list

void ProviderConnections::selectProvider(const QUuid &providerID)
{
    AppModel &model = *m_model;
    model.setSelectedProviderID(providerID);
    if (const auto &defaults = model.environment().defaults)
        defaults->setValue(QString::fromLatin1(kSelectedProviderKey), uuidText(providerID));
    GenerationDraft draft = model.draft();
    draft.toolName.clear();
    draft.model.clear();
    model.setDraft(draft);
    if (applySourceSelection)
        applySourceSelection();

    if (model.connectionStatus().count(providerID) == 0 && model.storedCredential(providerID)) {
        QPointer<ProviderConnections> self(this);
        [](QPointer<ProviderConnections> connections, QUuid id) -> QCoro::Task<> {
            if (connections)
                co_await connections->setProviderSecret(std::nullopt, id);
        }(self, providerID);
        return;
    }
    if (model.hasClient(providerID) && isStoryboardWorkspaceProvider && isStoryboardWorkspaceProvider(providerID))
        refreshLibraryInBackground();
}

void ProviderConnections::saveProviders()
{
    const auto &defaults = m_model->environment().defaults;
    if (!defaults)
        return;
    try {
        JSONValue::Array list;
        for (const auto &provider : m_model->providers())
            list.push_back(provider.toJSON());
        defaults->setValue(QString::fromLatin1(kProvidersKey), JSONValue(std::move(list)).serialized());
    } catch (const std::exception &error) {
        qCWarning(lcConnections) << "the provider list could not be written:" << error.what();
    }
    defaults->setValue(QString::fromLatin1(kSelectedProviderKey), uuidText(m_model->selectedProviderID()));
}

// --- Adding and removing services

void ProviderConnections::removeFromList(const QUuid &id)
{
    std::vector<MCPProvider> remaining;
    for (const auto &provider : m_model->providers()) {
        if (provider.id != id)
            remaining.push_back(provider);
    }
    m_model->setProviders(std::move(remaining));
    m_model->generationSourcesMemo().clear();
}

void ProviderConnections::signOut(const QUuid &providerID)
{
    try {
        m_model->keychain().remove(KeychainStore::providerAccount(providerID));
    } catch (const KeychainError &error) {
        qCWarning(lcConnections).noquote() << "the credential could not be deleted:" << error.message();
    }
    m_pendingSignInKeys.erase(providerID);
    forgetConnection(providerID);
    emit connectionsChanged();
}

QCoro::Task<> ProviderConnections::saveProvider(QString name, QString address,
    MCPProvider::Authentication authentication, std::optional<MCPStoredCredential> credential, CancellationToken token)
{
    QPointer<ProviderConnections> self(this);
    // 1.
    const QUrl endpoint(address.trimmed(), QUrl::StrictMode);
    if (!endpoint.isValid() || !isAllowedEndpointURL(endpoint))
        throw MCPClientError::invalidEndpoint();
    // 2.
    if (authentication.headers.size() > kMaximumCustomHeaders)
        throw MCPAuthorizationError::invalidHeader(QString::fromLatin1(kInvalidHeadersReason));
    for (const auto &header : authentication.headers) {
        try {
            validateCustomHeader(header.name, header.value);
        } catch (const MCPAuthorizationError &) {
            throw MCPAuthorizationError::invalidHeader(QString::fromLatin1(kInvalidHeadersReason));
        }
    }
    // 3.
    using Kind = MCPProvider::Authentication::Kind;
    if ((authentication.type == Kind::oauth || authentication.type == Kind::none) && probeAuthorization) {
        const std::optional<bool> answer = co_await probeAuthorization(endpoint);
        if (!self || !m_model)
            throw CancellationError();
        authentication = authenticationAfterProbe(authentication, answer);
    }
    // 4.
    MCPProvider provider;
    provider.id = QUuid::createUuid();
    provider.name = !name.trimmed().isEmpty() ? name.trimmed()
        : !endpoint.host().isEmpty()          ? endpoint.host()
                                              : QStringLiteral("MCP service");
    provider.endpoint = endpoint;
    provider.authentication = authentication;
    provider.isBuiltIn = false;
    {
        std::vector<MCPProvider> list = m_model->providers();
        list.push_back(provider);
        m_model->setProviders(std::move(list));
        m_model->generationSourcesMemo().clear();
    }
    // 5.
    if (authentication.type == Kind::oauth) {
        co_await authorizeWithOAuth(provider.id, token);
    } else {
        const bool given = credential.has_value();
        co_await connect(provider.id, std::move(credential), given, false);
    }
    if (!self || !m_model)
        throw CancellationError();
    // 6.
    const auto rollBack = [&] {
        signOut(provider.id);
        removeFromList(provider.id);
    };
    if (token.isCancelled()) {
        rollBack();
        throw CancellationError();
    }
    const auto &status = m_model->connectionStatus();
    if (const auto found = status.find(provider.id);
        found != status.end() && found->second.state == ConnectionStatus::State::failed) {
        const QString message = found->second.message;
        rollBack();
        throw MCPClientError::transport(0, message);
    }
    const QString serviceAddress = normalizedProviderAddress(endpoint);
    const std::vector<MCPProvider> snapshot = m_model->providers();
    for (const auto &other : snapshot) {
        if (other.id == provider.id || other.isBuiltIn || normalizedProviderAddress(other.endpoint) != serviceAddress)
            continue;
        const bool wasSelected = m_model->selectedProviderID() == other.id;
        signOut(other.id);
        removeFromList(other.id);
        if (wasSelected && !m_model->providers().empty())
            m_model->setSelectedProviderID(m_model->providers().front().id);
    }
    saveProviders();
}

QCoro::Task<MCPProvider> ProviderConnections::addProvider(QUrl url, std::optional<QString> name)
{
    QPointer<ProviderConnections> self(this);
    co_await saveProvider(name.value_or(QString()), url.toString(QUrl::FullyEncoded),
        MCPProvider::Authentication(MCPProvider::Authentication::Kind::oauth), std::nullopt);
    if (!self || !m_model)
        throw CancellationError();
    const QString wanted = normalizedProviderAddress(url);
    const auto &list = m_model->providers();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (!it->isBuiltIn && normalizedProviderAddress(it->endpoint) == wanted)
            co_return *it;
    }
    throw MCPClientError::invalidResponse();
}

ProviderConnections::CatalogConnectionState ProviderConnections::connectionState(
    const ConnectorsCatalogConfiguration::Entry &entry) const
{
    if (!entry.url || entry.url->url.host().isEmpty())
        return CatalogConnectionState::notConnected;
    const QString host = entry.url->url.host().toLower();
    bool connecting = false;
    const auto &status = m_model->connectionStatus();
    for (const auto &provider : m_model->providers()) {
        if (provider.isBuiltIn || provider.endpoint.host().toLower() != host)
            continue;
        const auto found = status.find(provider.id);
        if (found == status.end())
            continue;
        if (found->second.state == ConnectionStatus::State::connected)
            return CatalogConnectionState::connected;
        connecting = connecting || found->second.state == ConnectionStatus::State::connecting;
    }
    return connecting ? CatalogConnectionState::signingIn : CatalogConnectionState::notConnected;
}

void ProviderConnections::removeProvider(const MCPProvider &provider)
{
    if (provider.isBuiltIn)
        return;
    const QUuid id = provider.id;
    const bool wasSelected = m_model->selectedProviderID() == id;
    signOut(id);
    removeFromList(id);
    if (wasSelected && !m_model->providers().empty())
        m_model->setSelectedProviderID(m_model->providers().front().id);
    saveProviders();
}

const MCPProvider *ProviderConnections::firstProviderWithEndpoint(const QUrl &endpoint) const
{
    for (const auto &provider : m_model->providers()) {
        if (provider.endpoint == endpoint)
            return &provider;
    }
    return nullptr;
}

QCoro::Task<> ProviderConnections::applyTestServiceOverride()
{
    QPointer<ProviderConnections> self(this);
    const auto found = readTestServiceOverride(environmentVariable);
    if (!found || !m_model)
        co_return;
    qCInfo(lcConnections).noquote() << "using the test server" << found->endpoint.toDisplayString();

    if (const MCPProvider *existing = firstProviderWithEndpoint(found->endpoint)) {
        const QUuid id = existing->id;
        selectProvider(id);
        co_await setProviderSecret(found->key, id);
        if (!self || !m_model)
            co_return;
        if (m_model->hasClient(id) && refreshRemoteLibrary)
            co_await refreshRemoteLibrary();
        co_return;
    }

    MCPStoredCredential credential;
    credential.secret = found->key;
    try {
        co_await saveProvider(found->name, found->endpoint.toString(QUrl::FullyEncoded),
            MCPProvider::Authentication(MCPProvider::Authentication::Kind::bearer), credential);
    } catch (const std::exception &error) {
        qCWarning(lcConnections).noquote() << "the test server could not be added:" << QString::fromUtf8(error.what());
    }
    if (!self || !m_model)
        co_return;
    if (const MCPProvider *added = firstProviderWithEndpoint(found->endpoint)) {
        const QUuid id = added->id;
        selectProvider(id);
        if (m_model->hasClient(id) && refreshRemoteLibrary)
            co_await refreshRemoteLibrary();
    }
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
    return connectionStatusLine(selected->name, found == status.end() ? std::nullopt : std::optional(found->second));
}

} // namespace tessary
