/*
 * Holds the program's central state and announces changes to it by signal. The constructor is a
 * chain: the local configuration gives the managed providers, these are merged with the saved
 * ones, and the merged list decides the selection and whether the welcome is due. After that,
 * state changes through the setters, several of which compare first so that an equal value sends
 * no signal. The launch and quit coroutines hold the model through a QPointer, because it may be
 * gone when they resume. Teardown cancels the tasks first and then deletes the features, while the
 * components they may use still exist.
 */
#include "Tessary/model/AppModel.h"

#include "Tessary/auth/KeychainStore.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/OpenStoryboard.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/model/StateAssign.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/Logging.h"
#include "Tessary/platform/TextForms.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/platform/async/WhenAll.h"

#include <QTimer>

#include <algorithm>

namespace tessary {

namespace {

// Settings keys read at construction.
constexpr char kProvidersKey[] = "tessary.providers";
constexpr char kSelectedProviderKey[] = "tessary.selectedProvider";
constexpr char kIntroAfterRelaunchKey[] = "welcome.introAfterRelaunch";

// The QPointer goes null by itself when the model is destroyed, so the destructor has nothing to
// reset. The constructor sets it as its last step, so a construction that throws is not seen
// through current().
QPointer<AppModel> &currentModel()
{
    static QPointer<AppModel> model;
    return model;
}

} // namespace

// The base class is initialised first, so `reason` is copied into what() before it is moved into
// m_reason. what() holds the bare reason; message() adds the sentence around it.
AppModelError::AppModelError(Case which, QString reason)
    : std::runtime_error(reason.toStdString())
    , m_case(which)
    , m_reason(std::move(reason))
{
}

QString AppModelError::message() const
{
    return QStringLiteral("Tessary configuration could not be loaded: ") + m_reason;
}

// m_folders reads m_environment and not the parameter, which has been moved from by then. This
// relies on m_environment being declared before m_folders in the class.
AppModel::AppModel(AppEnvironment environment, QObject *parent)
    : QObject(parent)
    , m_environment(std::move(environment))
    , m_folders(m_environment.dataRoot, m_environment.appInfo.bundleId)
    , m_draft(GenerationDraft::defaultDraft())
{
    // 1. Fixed objects: the keychain of the credentials service and the five stores of the signed-out folder.
    const auto backend = m_environment.effectiveKeychainBackend();
    // Without a backend the one-argument constructor is used, which leaves KeychainStore on the
    // person's keychain.
    m_keychain = backend ? std::make_unique<KeychainStore>(m_environment.credentialsService(), backend)
                         : std::make_unique<KeychainStore>(m_environment.credentialsService());
    // These components receive a model that is still being built: the configuration and the
    // providers are empty here, so their constructors must not rely on either.
    m_library = std::make_unique<LibraryState>(*this);
    m_savedWork = std::make_unique<SavedWork>(*this);

    // 2-3. The configuration: the cached copy or the built-in one. There is no program without one.
    if (!m_environment.configurationSource)
        throw AppModelError(AppModelError::Case::configurationUnavailable, QStringLiteral("No configuration source."));
    // Both handlers turn a failure into AppModelError, so a caller has one type to catch. The
    // specific one stands first to keep the text of its own message().
    try {
        const auto snapshot = m_environment.configurationSource->loadLocal();
        m_configuration = snapshot.configuration;
        switch (snapshot.source) {
        case RemoteConfigurationStore::Snapshot::Source::bundled:
            // The built-in copy has no load time to report; the other two sources pass theirs on.
            m_configurationStatus = ConfigurationStatus::bundled(m_configuration.revision);
            break;
        case RemoteConfigurationStore::Snapshot::Source::cache:
            m_configurationStatus = ConfigurationStatus::cached(m_configuration.revision, snapshot.loadedAt);
            break;
        case RemoteConfigurationStore::Snapshot::Source::remote:
            m_configurationStatus = ConfigurationStatus::remote(m_configuration.revision, snapshot.loadedAt);
            break;
        }
    } catch (const RemoteConfigurationError &error) {
        throw AppModelError(AppModelError::Case::configurationUnavailable, error.message());
    } catch (const std::exception &error) {
        throw AppModelError(AppModelError::Case::configurationUnavailable, QString::fromUtf8(error.what()));
    }

    // 4-7. Providers, the selection, the draft, the open storyboard.
    loadProviders();
    // Needs the merged list from loadProviders(), since the saved id is looked up there.
    selectInitialProvider();
    // Only the prompt is emptied; the other defaults of the draft stay.
    m_draft.prompt.clear();
    m_openStoryboard = std::make_unique<OpenStoryboard>(*this);

    // 8-12. Outside the test suite: the welcome decision, the intro after a language relaunch, the launch tasks.
    if (!m_environment.doNotStartLaunchTasks) {
        m_requiresWelcome = decideRequiresWelcome();
        // The flag is removed as soon as it is read, so the intro follows one relaunch and not
        // every start. When the welcome is due as well, the flag is still used up and the intro
        // stays off.
        if (m_environment.defaults && m_environment.defaults->boolean(QString::fromLatin1(kIntroAfterRelaunchKey))) {
            m_environment.defaults->remove(QString::fromLatin1(kIntroAfterRelaunchKey));
            m_showsFirstFilmIntro = !m_requiresWelcome;
        }
        startLaunchTasks();
    }

    // 13.
    currentModel() = this;
}

AppModel::~AppModel()
{
    // Generation and storyboard work first, the refresh loop last; each task ends at its next await.
    if (m_generationTask)
        m_generationTask->cancel();
    m_savedWork->cancelTasks();
    if (m_storyboardRefreshTask)
        m_storyboardRefreshTask->cancel();
    if (m_storyboardGenerationPollingTask)
        m_storyboardGenerationPollingTask->cancel();
    if (m_configurationRefreshTask)
        m_configurationRefreshTask->cancel();
    m_configurationFetch.cancel();
    // Features go in reverse order of attaching: a later feature may still use an earlier one as it goes.
    auto features = std::exchange(m_features, {});
    // The member list was emptied beforehand, so feature<T>() called from a feature's destructor
    // returns null and not an object that is already deleted.
    while (!features.isEmpty())
        delete features.takeLast();
}

AppModel *AppModel::current()
{
    return currentModel().data();
}

// The model deletes what is attached here, so nobody else may. Null is ignored, and so is a second
// attach of the same object, which would otherwise be deleted twice.
void AppModel::addFeature(QObject *feature)
{
    if (!feature || m_features.contains(feature))
        return;
    m_features.append(feature);
}

// Managed providers come first, in configuration order, then the person's own. A saved entry
// marked built-in is dropped, because the configuration supplies those afresh. A saved entry also
// gives way to an enabled managed one with the same id; a disabled managed one does not displace
// it.
void AppModel::loadProviders()
{
    std::vector<MCPProvider> saved;
    if (m_environment.defaults) {
        const QVariant stored = m_environment.defaults->value(QString::fromLatin1(kProvidersKey));
        // The list may be stored as text or as raw bytes; both end up as bytes for the parser.
        const QByteArray bytes = stored.typeId() == QMetaType::QString ? stored.toString().toUtf8() : stored.toByteArray();
        if (const auto json = JSONValue::tryParse(bytes); json && json->asArray()) {
            // One element that does not decode discards the whole saved list, including those
            // already read: with three entries and a bad third, none is kept. The managed
            // providers are unaffected.
            try {
                for (const auto &element : *json->asArray()) {
                    auto provider = MCPProvider::fromJSON(element);
                    if (!provider.isBuiltIn)
                        saved.push_back(std::move(provider));
                }
            } catch (const JSONDecodeError &error) {
                qCWarning(lcModel) << "the saved provider list does not decode:" << error.what();
                saved.clear();
            }
        }
    }
    std::vector<MCPProvider> providers;
    QSet<QUuid> managedIDs;
    for (const auto &managed : m_configuration.providers) {
        if (!managed.enabled)
            continue;
        providers.push_back(MCPProvider{managed.id, managed.name, managed.endpoint.url, managed.authentication, true});
        managedIDs.insert(managed.id);
    }
    for (auto &provider : saved) {
        if (!managedIDs.contains(provider.id))
            providers.push_back(std::move(provider));
    }
    m_providers = std::move(providers);
}

// A saved choice counts only if it parses, is in the merged list and is built-in. A saved id of
// the person's own provider therefore falls back to the first in the list. With no providers at
// all the selection is the null id.
void AppModel::selectInitialProvider()
{
    if (m_environment.defaults) {
        const QString text = m_environment.defaults->string(QString::fromLatin1(kSelectedProviderKey));
        if (const auto id = parseUUID(text)) {
            const auto *selected = provider(*id);
            if (selected && selected->isBuiltIn) {
                m_selectedProviderID = *id;
                return;
            }
        }
    }
    m_selectedProviderID = m_providers.empty() ? QUuid() : m_providers.front().id;
}

// Looks at credentials alone: a provider that needs no sign-in does not end the welcome, though
// isConnectable() accepts it. Without providers the welcome is due.
bool AppModel::decideRequiresWelcome() const
{
    for (const auto &provider : m_providers) {
        if (storedCredential(provider.id))
            return false;
    }
    return true;
}

void AppModel::startLaunchTasks()
{
    // The restore first, then the loop. The restore's handle is not kept: nothing cancels it.
    QPointer<AppModel> self(this);
    // The model is a parameter and not a capture: parameters are copied into the coroutine's
    // frame, while captures would go with the temporary lambda at the first suspension.
    [](QPointer<AppModel> model) -> QCoro::Task<> {
        // After the caller has returned, so that the parts of the program attach to the model first.
        co_await yieldToEventLoop();
        // The model may have been destroyed during the yield.
        if (model)
            co_await model->restoreSavedWork();
    }(self);

    // A second call ends the earlier loop, so two never refresh side by side. The new source gives
    // the new loop a token that is not the cancelled one.
    if (m_configurationRefreshTask)
        m_configurationRefreshTask->cancel();
    m_configurationRefreshTask.emplace();
    configurationRefreshLoop(self, m_configurationRefreshTask->token());
}

QDateTime AppModel::now() const
{
    return m_environment.clock ? m_environment.clock->currentDateTime() : QDateTime::currentDateTimeUtc();
}

// The function captures the bare model, so whoever keeps it must not call it after the model is
// gone.
std::function<QDateTime()> AppModel::storeClock() const
{
    return [this] { return now(); };
}

QString AppModel::localized(const QString &text) const
{
    const QString language = m_environment.interfaceLanguage ? m_environment.interfaceLanguage() : QStringLiteral("en");
    return localizedText(text, &m_configuration, language);
}

// --- Providers

void AppModel::setProviders(std::vector<MCPProvider> providers)
{
    if (assignChanged(m_providers, std::move(providers)))
        emit providersChanged();
}

// The result points into m_providers, so it must not be kept across setProviders(). It is null for
// an unknown id.
const MCPProvider *AppModel::provider(const QUuid &id) const
{
    for (const auto &provider : m_providers) {
        if (provider.id == id)
            return &provider;
    }
    return nullptr;
}

// The id is not checked against the list, so provider(selectedProviderID()) can still be null. The
// choice is not written to the settings here.
void AppModel::setSelectedProviderID(const QUuid &id)
{
    if (assignChanged(m_selectedProviderID, id))
        emit providersChanged();
}

// An empty status removes the entry. Removing an absent entry or setting an equal status sends no
// signal.
void AppModel::setConnectionStatus(const QUuid &id, std::optional<ConnectionStatus> status)
{
    const auto found = m_connectionStatus.find(id);
    if (!status) {
        if (found == m_connectionStatus.end())
            return;
        m_connectionStatus.erase(found);
    } else if (found != m_connectionStatus.end()) {
        if (found->second == *status)
            return;
        found->second = *status;
    } else {
        m_connectionStatus.emplace(id, *status);
    }
    emit connectionStatusChanged();
}

// A null client removes the entry. No signal is sent either way.
void AppModel::setClient(const QUuid &id, std::shared_ptr<MCPClient> client)
{
    if (client)
        m_clients[id] = std::move(client);
    else
        m_clients.erase(id);
}

std::optional<MCPStoredCredential> AppModel::storedCredential(const QUuid &providerID) const
{
    const auto value = m_keychain->read(KeychainStore::providerAccount(providerID));
    if (!value)
        return std::nullopt;
    return MCPStoredCredential::fromKeychainValue(*value);
}

// An unknown id is not connectable. A provider without sign-in is answered before the keychain is
// read.
bool AppModel::isConnectable(const QUuid &providerID) const
{
    const auto *found = provider(providerID);
    if (!found)
        return false;
    if (found->authentication.type == MCPProvider::Authentication::Kind::none)
        return true;
    return storedCredential(providerID).has_value();
}

// --- Configuration

void AppModel::setConfiguration(TessaryRemoteConfiguration configuration)
{
    // Signals even for an equal configuration. m_providers is left as it is, so newly managed
    // providers appear only once setProviders() is called.
    m_configuration = std::move(configuration);
    // Emptied before the signal, so that a listener asking for sources does not get those of the
    // old configuration.
    m_generationSourcesMemo.clear();
    emit configurationChanged();
}

void AppModel::setConfigurationStatus(ConfigurationStatus status)
{
    if (assignChanged(m_configurationStatus, std::move(status)))
        emit configurationStatusChanged();
}

// --- Status line and welcome

void AppModel::setActivityText(const QString &text)
{
    // Every writer sets the English sentence; it is translated here, once. The translation is written back
    // without being looked up again, so a table whose translations are keys of other texts cannot loop.
    const QString shown = localized(text);
    // The translated text is compared, so the same English sentence signals again after the
    // interface language has changed.
    if (assignChanged(m_activityText, shown))
        emit activityTextChanged();
}

void AppModel::setRequiresWelcome(bool value)
{
    if (assignChanged(m_requiresWelcome, value))
        emit welcomeChanged();
}

void AppModel::setShowsFirstFilmIntro(bool value)
{
    if (assignChanged(m_showsFirstFilmIntro, value))
        emit welcomeChanged();
}

void AppModel::setShowingConnection(bool value)
{
    if (assignChanged(m_showingConnection, value))
        emit welcomeChanged();
}

void AppModel::setShowingQuote(bool value)
{
    if (assignChanged(m_showingQuote, value))
        emit generationChanged();
}

// --- Create

void AppModel::setDraft(GenerationDraft draft)
{
    if (assignChanged(m_draft, std::move(draft)))
        emit generationChanged();
}

void AppModel::setGenerationState(GenerationState state)
{
    if (assignChanged(m_generationState, std::move(state)))
        emit generationChanged();
}

void AppModel::setGenerationOwner(std::optional<CreationKind> createPage)
{
    // An empty `createPage` still sets the outer optional, with nothing inside it. That differs
    // from the unset start state, to which this setter cannot return.
    if (m_generationOwner.has_value() && *m_generationOwner == createPage)
        return;
    m_generationOwner = createPage;
    emit generationChanged();
}

// While the owner is unset this is true for every page. After setGenerationOwner(std::nullopt) it
// is false for every page, and after a page names itself it is true for that page alone.
bool AppModel::generationStateIsOfPage(CreationKind page) const
{
    return !m_generationOwner.has_value() || *m_generationOwner == std::optional<CreationKind>(page);
}

bool AppModel::generationStateIsStoryboardWork() const
{
    return m_generationOwner.has_value() && !m_generationOwner->has_value();
}

std::optional<WorkspaceConfiguration> storyboardWorkspace(const TessaryRemoteConfiguration &configuration)
{
    if (configuration.workspaces) {
        for (const auto &workspace : *configuration.workspaces) {
            if (workspace.enabled && workspace.kind == QLatin1String("storyboard"))
                return workspace;
        }
    }
    // Also reached when a storyboard workspace is configured but disabled: an enabled provider
    // with the role then still yields the built-in workspace.
    for (const auto &provider : configuration.providers) {
        if (provider.enabled && provider.hasRole(MCPProviderRole::storyboardWorkspace)) {
            // Every role keeps its default tool name; the three tools every storyboard screen reads are required.
            WorkspaceConfiguration workspace;
            workspace.id = QStringLiteral("storyboard");
            workspace.kind = QStringLiteral("storyboard");
            workspace.title = QStringLiteral("Storyboards");
            workspace.providerId = provider.id;
            workspace.enabled = true;
            workspace.requiredTools = {QStringLiteral("list_films"), QStringLiteral("read_scenes"), QStringLiteral("film_status")};
            return workspace;
        }
    }
    return std::nullopt;
}

// --- Tasks

void AppModel::setGenerationTask(std::optional<CancellationSource> task)
{
    // Makes no cancel() call on the source it replaces, so a caller that wants the earlier run
    // stopped does that first.
    m_generationTask = std::move(task);
}

void AppModel::setStoryboardRefreshTask(std::optional<CancellationSource> task)
{
    m_storyboardRefreshTask = std::move(task);
}

void AppModel::setStoryboardGenerationPollingTask(std::optional<CancellationSource> task)
{
    m_storyboardGenerationPollingTask = std::move(task);
}

// --- Quit

void AppModel::setPendingChatDeleteID(std::optional<QString> id)
{
    m_pendingChatDeleteID = std::move(id);
}

// Entries are not removed, so what the two functions capture must stay valid for as long as the
// model lives.
void AppModel::addQuitWork(QuitWork work)
{
    m_quitWork.push_back(std::move(work));
}

// An entry missing either function is skipped, as in finishPendingWork(), so a quit does not wait
// for work that cannot be finished.
bool AppModel::hasPendingQuitWork() const
{
    return std::any_of(m_quitWork.begin(), m_quitWork.end(),
        [](const QuitWork &work) { return work.pending && work.finish && work.pending(); });
}

QCoro::Task<> AppModel::finishPendingWork()
{
    const QPointer<AppModel> self(this);
    // Two passes: ordinary work, then work marked `last`. pending() is asked afresh in the second
    // pass, so `last` work that became pending during the first is included.
    for (const bool last : {false, true}) {
        if (!self)
            co_return;
        // QCoro tasks start running when they are called, so all work of this pass is under way
        // before whenAll waits for it.
        std::vector<QCoro::Task<>> finishing;
        for (const QuitWork &work : m_quitWork) {
            if (work.last != last || !work.pending || !work.finish || !work.pending())
                continue;
            // Each on its own, so a slow one does not hold back the others and a failure ends only its own.
            finishing.push_back([](std::function<QCoro::Task<>()> finish) -> QCoro::Task<> {
                // `finish` is the coroutine's own copy, so it stays callable even if m_quitWork
                // changes during the wait. The exception is dropped here so that it does not reach
                // whenAll.
                try {
                    co_await finish();
                } catch (...) {
                }
            }(work.finish));
        }
        co_await whenAll(std::move(finishing));
    }
}

// --- Settings window

void AppModel::setSettingsTab(const QString &tab)
{
    if (m_settingsTab == tab)
        return;
    m_settingsTab = tab;
    Q_EMIT settingsTabChanged();
}

void AppModel::openSettingsWindow(const std::optional<QString> &tab)
{
    // The tab is set before the request goes out, so the window comes forward on the right one.
    // The request is sent even when the tab is unchanged.
    if (tab)
        setSettingsTab(*tab);
    Q_EMIT settingsWindowRequested();
}

} // namespace tessary
