/*
 * Hides, favours and deletes library pieces, and answers a few questions about the connected
 * workspace and its tools. A deletion hides the piece at once, waits in m_pendingDeletes so that
 * it can be undone, and then goes to the service; if that fails, the piece is shown again. At quit
 * the waiting deletions are written to the defaults under the account's scope and sent together,
 * and those that stay unanswered are sent again when a workspace connects in a later launch.
 * Hidden and favourite marks live in LibraryState under assetKey. The coroutines hold guarded
 * pointers and check them after waiting, because this object may be gone by then.
 */
#include "Tessary/library/core/LibraryActions.h"

#include "Tessary/generation/routing/GenerationRouter.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/mcp/MCPCallResult.h"
#include "Tessary/mcp/MCPClient.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/platform/async/WhenAll.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>

#include <algorithm>
#include <stdexcept>

namespace tessary {

Q_LOGGING_CATEGORY(lcLibrary, "tessary.library")

namespace {

const QString kFavoriteMediaTool = QStringLiteral("favorite_media");
const QString kDeleteMediaTool = QStringLiteral("delete_media");

bool listsTool(const std::vector<MCPTool> &tools, const QString &name)
{
    return std::any_of(tools.begin(), tools.end(), [&](const MCPTool &tool) { return tool.name == name; });
}

// Reads a stored list of ids leniently: data that is no JSON array gives an empty list, and
// entries that are empty, repeated or not strings are dropped. ["a","","a",3] gives just "a".
QStringList mediaIDsFromData(const QByteArray &data)
{
    QStringList ids;
    for (const QJsonValue &value : QJsonDocument::fromJson(data).array()) {
        if (value.isString() && !value.toString().isEmpty() && !ids.contains(value.toString()))
            ids.append(value.toString());
    }
    return ids;
}

} // namespace

// The key under which hidden marks, favourites and pending deletions are filed. The service's id
// comes first; a piece without one uses its local id in upper case without braces. Changing this
// form would orphan the marks already stored.
QString assetKey(const GeneratedAsset &asset)
{
    if (asset.remoteID)
        return *asset.remoteID;
    return asset.id.toString(QUuid::WithoutBraces).toUpper();
}

QString deleteActionTitle(const GeneratedAsset &asset, bool supportsDeleteMedia)
{
    // The same two conditions decide in deleteFromLibrary whether a deletion follows the hiding,
    // so the title matches what the click does. Keep them in step.
    if (asset.remoteID && supportsDeleteMedia)
        return QStringLiteral("Delete");
    return QStringLiteral("Hide from My work");
}

// Looks for the name among the keys of the schema's "properties" object. An empty name, a schema
// that is no object or one without properties gives false: {"properties":{"confirm":{}}} lists
// "confirm" and nothing else.
bool schemaListsProperty(const JSONValue &inputSchema, const QString &property)
{
    if (property.isEmpty())
        return false;
    const JSONValue *properties = inputSchema.isObject() ? inputSchema.find(u"properties") : nullptr;
    const JSONValue::Object *object = properties ? properties->asObject() : nullptr;
    return object && object->contains(property);
}

// Calling it again returns the instance already attached. StoryboardProjects and WorkspaceToolHub
// must be attached to the model before it, otherwise it throws.
LibraryActions *LibraryActions::attach(AppModel &model)
{
    if (auto *existing = of(model))
        return existing;
    auto *projects = StoryboardProjects::of(model);
    auto *hub = WorkspaceToolHub::of(model);
    if (!projects || !hub)
        throw std::logic_error("LibraryActions needs StoryboardProjects and WorkspaceToolHub attached first");
    auto *actions = new LibraryActions(model, *projects, *hub);
    model.addFeature(actions);
    const QPointer<LibraryActions> guarded(actions);
    // The first function tells whether deletions are still waiting, the second finishes them. Both
    // go through a guarded pointer, as the model may keep them longer than this object lives.
    model.addQuitWork({[guarded] { return guarded && !guarded->m_pendingDeletes.empty(); },
        [guarded]() -> QCoro::Task<> {
            if (guarded)
                co_await guarded->finishPendingDeletesBeforeQuit();
        }});
    return actions;
}

LibraryActions *LibraryActions::of(const AppModel &model)
{
    return model.feature<LibraryActions>();
}

LibraryActions::LibraryActions(AppModel &model, StoryboardProjects &projects, WorkspaceToolHub &hub)
    : m_model(&model)
    , m_projects(&projects)
    , m_hub(&hub)
{
    // The kept deletions go once the workspace of a later launch (or sign-in) is connected.
    if (auto *connections = ProviderConnections::of(model))
        connect(connections, &ProviderConnections::serverInfoChanged, this, &LibraryActions::followWorkspace);
}

LibraryActions::~LibraryActions()
{
    // Ends the waits without sending anything. A cancelled runDelayedDeletion returns before it
    // looks into the map, so this loop is not disturbed however soon it resumes.
    for (auto &[key, pending] : m_pendingDeletes)
        pending.cancellation.cancel();
}

// One list per account scope, so deletions kept under one account are not sent under another.
QString LibraryActions::keptDeletionsKey(const QString &scope)
{
    return QStringLiteral("library.pendingDeletes.v1.") + scope;
}

// --- Hide, favourite

void LibraryActions::setHidden(const GeneratedAsset &asset, bool hidden)
{
    if (!m_model)
        return;
    LibraryState &library = m_model->library();
    // The set is copied, changed and handed back whole through the setter.
    QSet<QString> keys = library.hiddenAssetKeys();
    if (hidden)
        keys.insert(assetKey(asset));
    else
        keys.remove(assetKey(asset));
    library.setHiddenAssetKeys(std::move(keys));
}

bool LibraryActions::isFavorite(const GeneratedAsset &asset) const
{
    // A mark set in this session wins, then the value the piece itself carries, then the stored
    // keys. Without the first step, a piece that still carries its old value would hide a mark
    // just changed.
    const QString key = assetKey(asset);
    if (const auto found = m_favoriteOverrides.find(key); found != m_favoriteOverrides.end())
        return found->second;
    if (asset.favorite)
        return *asset.favorite;
    return m_model && m_model->library().favoriteAssetKeys().contains(key);
}

void LibraryActions::toggleFavorite(const GeneratedAsset &asset)
{
    if (!m_model)
        return;
    const QString key = assetKey(asset);
    // Read before the override is written, since isFavorite looks at the override first. The
    // opposite value then goes to the override, the stored keys and the service alike.
    const bool wasFavorite = isFavorite(asset);
    m_favoriteOverrides[key] = !wasFavorite;
    LibraryState &library = m_model->library();
    QSet<QString> keys = library.favoriteAssetKeys();
    if (wasFavorite)
        keys.remove(key);
    else
        keys.insert(key);
    library.setFavoriteAssetKeys(std::move(keys));
    emit favoritesChanged();

    // A piece of this computer only is favoured here only.
    if (!asset.remoteID || !workspaceListsTool(kFavoriteMediaTool) || !m_projects)
        return;
    const auto workspace = m_projects->currentStoryboardWorkspace();
    if (!workspace)
        return;
    // The lambda captures nothing and takes its values as parameters, which are copied into the
    // coroutine's frame. Captures would die with the temporary lambda while the call is still
    // waiting.
    [](QPointer<LibraryActions> self, WorkspaceConfiguration workspace, QString mediaID, bool favorite) -> QCoro::Task<> {
        if (!self)
            co_return;
        auto sending = self->sendFavorite(std::move(workspace), std::move(mediaID), favorite);
        co_await sending;
    }(QPointer<LibraryActions>(this), *workspace, *asset.remoteID, !wasFavorite);
}

// Expects m_projects to be set, which toggleFavorite has checked just before. Exceptions stop here
// and are logged, so nothing reaches the detached caller.
QCoro::Task<> LibraryActions::sendFavorite(WorkspaceConfiguration workspace, QString mediaID, bool favorite)
{
    QPointer<StoryboardProjects> projects = m_projects;
    // The mark stands here whatever the service says; a difference is only worth a line in the log.
    try {
        auto connecting = projects->storyboardClient(std::move(workspace));
        std::shared_ptr<MCPClient> client = co_await connecting;
        if (!projects)
            co_return;
        StoryboardToolCall call{kFavoriteMediaTool,
            JSONValue::Object{{QStringLiteral("media_id"), JSONValue(mediaID)},
                {QStringLiteral("favorite"), JSONValue(favorite)}}};
        auto calling = projects->callTool(std::move(client), std::move(call), CancellationToken());
        const MCPCallResult result = co_await calling;
        if (result.isError)
            qCWarning(lcLibrary) << "The service did not take a favourite mark:" << result.text();
    } catch (const std::exception &error) {
        qCWarning(lcLibrary) << "A favourite mark did not reach the service:" << error.what();
    } catch (...) {
        qCWarning(lcLibrary) << "A favourite mark did not reach the service.";
    }
}

// --- Delete

bool LibraryActions::workspaceListsTool(const QString &name) const
{
    return m_hub && listsTool(m_hub->workspaceTools(), name);
}

bool LibraryActions::supportsDeleteMedia() const
{
    return workspaceListsTool(kDeleteMediaTool);
}

// Hiding always comes first, so the piece leaves the view at once. Without a service id, a listed
// delete tool or a workspace, it stays at that and nothing is queued.
void LibraryActions::deleteFromLibrary(const GeneratedAsset &asset)
{
    if (!m_model)
        return;
    setHidden(asset, true);
    if (!asset.remoteID || !supportsDeleteMedia() || !m_projects)
        return;
    const auto workspace = m_projects->currentStoryboardWorkspace();
    if (!workspace)
        return;
    const QString key = assetKey(asset);
    // A second deletion of the same piece starts the wait again.
    if (const auto found = m_pendingDeletes.find(key); found != m_pendingDeletes.end())
        found->second.cancellation.cancel();
    PendingDelete &pending = m_pendingDeletes[key];
    // The workspace is stored with the entry, so the deletion goes to the one that was current at
    // the click even if another is chosen during the wait. The new source replaces the cancelled
    // one; the token has to be taken after this.
    pending = PendingDelete{*asset.remoteID, *workspace, CancellationSource()};
    // Copied out before the signal: a slot that calls undoDelete erases the entry that pending
    // refers to, and this token then tells the coroutine to stop.
    const CancellationToken token = pending.cancellation.token();
    emit pendingDeletesChanged();
    runDelayedDeletion(QPointer<LibraryActions>(this), key, token);
}

// Works through self instead of this, as the object may be destroyed during either wait. The key
// and token are taken by value for the same reason.
QCoro::Task<> LibraryActions::runDelayedDeletion(QPointer<LibraryActions> self, QString key, CancellationToken token)
{
    if (!self || !self->m_model)
        co_return;
    std::shared_ptr<Sleeper> sleeper = self->m_model->environment().sleeper;
    try {
        auto sleeping = sleeper->sleepFor(kDeleteDelay, token);
        // A cancelled wait may end in an exception, which is taken as a quiet stop: whoever
        // cancelled has already dealt with the entry.
        co_await sleeping;
    } catch (...) {
        co_return;
    }
    // The token is checked again even after a normal wake-up. After a repeated deletion the map
    // holds a newer entry under the same key, and an old wait must not take it.
    if (token.isCancelled() || !self || !self->m_model)
        co_return;
    const auto found = self->m_pendingDeletes.find(key);
    if (found == self->m_pendingDeletes.end())
        co_return;
    // Copied, because the entry leaves the map before sending starts. From then on neither
    // undoDelete nor the quit work finds it, so it is not sent a second time.
    const PendingDelete pending = found->second;
    self->m_pendingDeletes.erase(found);
    emit self->pendingDeletesChanged();
    // From here on the deletion can no longer be undone.
    auto sending = self->sendDeletion(pending.workspace, pending.mediaID, std::nullopt);
    const DeletionOutcome outcome = co_await sending;
    if (!self)
        co_return;
    // Whether the service refused it or never heard of it, the piece is still there: show it again rather than
    // let the person believe it gone.
    if (outcome != DeletionOutcome::deleted)
        self->restoreAfterFailedDeletion(key);
}

// Turns whatever happens into one of three outcomes instead of throwing. Refused means the service
// answered with an error; unreached covers a missing project store, a failed connection and a
// failed call. Callers depend on the difference: a refusal settles a kept deletion, an unreached
// one stays kept.
QCoro::Task<LibraryActions::DeletionOutcome> LibraryActions::sendDeletion(WorkspaceConfiguration workspace,
    QString mediaID, std::optional<double> timeout)
{
    QPointer<StoryboardProjects> projects = m_projects;
    if (!projects)
        co_return DeletionOutcome::unreached;
    std::shared_ptr<MCPClient> client;
    try {
        auto connecting = projects->storyboardClient(std::move(workspace));
        client = co_await connecting;
    } catch (...) {
        co_return DeletionOutcome::unreached;
    }
    if (!projects)
        co_return DeletionOutcome::unreached;
    StoryboardToolCall call{kDeleteMediaTool,
        JSONValue::Object{{QStringLiteral("media_id"), JSONValue(mediaID)}, {QStringLiteral("confirm"), JSONValue(true)}}};
    // Unset for ordinary sends; the quit work passes kQuitDeletionTimeout.
    call.timeout = timeout;
    try {
        auto calling = projects->callTool(std::move(client), std::move(call), CancellationToken());
        const MCPCallResult result = co_await calling;
        if (result.isError) {
            qCWarning(lcLibrary) << "The service refused a deletion:" << result.text();
            co_return DeletionOutcome::refused;
        }
    } catch (const std::exception &error) {
        qCWarning(lcLibrary) << "A deletion did not reach the service:" << error.what();
        co_return DeletionOutcome::unreached;
    } catch (...) {
        co_return DeletionOutcome::unreached;
    }
    co_return DeletionOutcome::deleted;
}

// Takes the key rather than the piece, because after the wait only the key is at hand. Besides
// removing the hidden mark, it puts the failure in the activity text.
void LibraryActions::restoreAfterFailedDeletion(const QString &key)
{
    if (!m_model)
        return;
    LibraryState &library = m_model->library();
    QSet<QString> keys = library.hiddenAssetKeys();
    keys.remove(key);
    library.setHiddenAssetKeys(std::move(keys));
    m_model->setActivityText(QString::fromLatin1(kFailedDeletionText));
}

void LibraryActions::undoDelete(const GeneratedAsset &asset)
{
    const QString key = assetKey(asset);
    // Cancels before erasing, since the source that stops the wait lives in the entry. With no
    // entry under the key, the piece is merely shown again.
    if (const auto found = m_pendingDeletes.find(key); found != m_pendingDeletes.end()) {
        found->second.cancellation.cancel();
        m_pendingDeletes.erase(found);
        emit pendingDeletesChanged();
    }
    setHidden(asset, false);
}

QStringList LibraryActions::pendingDeletes() const
{
    QStringList keys;
    for (const auto &[key, pending] : m_pendingDeletes)
        keys.append(key);
    return keys;
}

QCoro::Task<> LibraryActions::finishPendingDeletesBeforeQuit()
{
    if (!m_model || m_pendingDeletes.empty())
        co_return;
    QPointer<LibraryActions> self(this);
    std::map<QString, PendingDelete> pending;
    // Emptying the member first means that a delayed deletion waking up now finds no entry, and a
    // second call of this method has nothing to do. Cancelling the waits follows, so this method
    // alone sends them.
    pending.swap(m_pendingDeletes);
    for (auto &[key, entry] : pending)
        entry.cancellation.cancel();
    emit pendingDeletesChanged();

    // Kept before anything is sent: a quit that ends before the answers leaves them for the next launch.
    const std::optional<QString> scope = m_hub ? m_hub->accountScope() : std::nullopt;
    if (scope) {
        // Starts from the list already stored, so deletions left from earlier launches are not
        // overwritten; ids already in it are not added twice.
        QStringList kept = keptDeletionsOf(*scope);
        for (const auto &[key, entry] : pending) {
            if (!kept.contains(entry.mediaID))
                kept.append(entry.mediaID);
        }
        saveKeptDeletions(*scope, kept);
    }

    // QCoro tasks start when they are created, so the deletions run side by side and a slow one
    // does not hold back the start of the next.
    std::vector<QCoro::Task<>> sending;
    for (const auto &[key, entry] : pending) {
        sending.push_back([](QPointer<LibraryActions> self, QString key, PendingDelete entry,
                              std::optional<QString> scope) -> QCoro::Task<> {
            if (!self)
                co_return;
            auto sending = self->sendDeletion(entry.workspace, entry.mediaID, kQuitDeletionTimeout);
            const DeletionOutcome outcome = co_await sending;
            // An unreached deletion keeps both its stored id and its hidden mark, so it can be
            // sent again later. This differs from runDelayedDeletion, which stores nothing and
            // therefore shows the piece again.
            if (!self || outcome == DeletionOutcome::unreached)
                co_return;
            // Deleted and refused are both final answers, so the id is forgotten either way; after
            // a refusal the piece is shown again as well.
            if (scope)
                self->forgetKeptDeletion(*scope, entry.mediaID);
            if (outcome == DeletionOutcome::refused)
                self->restoreAfterFailedDeletion(key);
        }(self, key, entry, scope));
    }
    co_await whenAll(std::move(sending));
}

QStringList LibraryActions::keptDeletions() const
{
    const std::optional<QString> scope = m_hub ? m_hub->accountScope() : std::nullopt;
    return scope ? keptDeletionsOf(*scope) : QStringList();
}

QStringList LibraryActions::keptDeletionsOf(const QString &scope) const
{
    if (!m_model || !m_model->environment().defaults)
        return {};
    return mediaIDsFromData(m_model->environment().defaults->data(keptDeletionsKey(scope)));
}

// An empty list removes the key instead of storing "[]". The defaults are synced right away,
// because the list is written while the program is quitting.
void LibraryActions::saveKeptDeletions(const QString &scope, const QStringList &mediaIDs)
{
    if (!m_model || !m_model->environment().defaults)
        return;
    Defaults &defaults = *m_model->environment().defaults;
    if (mediaIDs.isEmpty())
        defaults.remove(keptDeletionsKey(scope));
    else
        defaults.setValue(keptDeletionsKey(scope), QJsonDocument(QJsonArray::fromStringList(mediaIDs)).toJson(QJsonDocument::Compact));
    (void)defaults.sync();
}

void LibraryActions::forgetKeptDeletion(const QString &scope, const QString &mediaID)
{
    // The list is read afresh for each answer. Several deletions finish in turn, and saving a copy
    // held since before the wait would bring back ids that another one had just removed.
    QStringList kept = keptDeletionsOf(scope);
    if (kept.removeAll(mediaID) > 0)
        saveKeptDeletions(scope, kept);
}

void LibraryActions::followWorkspace()
{
    const std::optional<QString> scope = m_hub ? m_hub->accountScope() : std::nullopt;
    // Runs whenever the server info changes, yet resends once per scope. The scope is noted below
    // only after all the tests pass, so a signal that comes before the tools are listed does not
    // use up the attempt.
    if (!scope || scope == m_resentScope || !supportsDeleteMedia() || keptDeletions().isEmpty())
        return;
    m_resentScope = scope;
    QPointer<LibraryActions> self(this);
    m_resendSlot.start([self](CancellationToken) -> QCoro::Task<> {
        if (self)
            co_await self->resendKeptDeletions();
    });
}

QCoro::Task<> LibraryActions::resendKeptDeletions()
{
    // Looked up again rather than passed in, together with the tool and the workspace, so the
    // resend uses what is current when it starts.
    const std::optional<QString> scope = m_hub ? m_hub->accountScope() : std::nullopt;
    if (!scope || !m_projects || !supportsDeleteMedia())
        co_return;
    const auto workspace = m_projects->currentStoryboardWorkspace();
    if (!workspace)
        co_return;
    QPointer<LibraryActions> self(this);
    // Walks over a copy of the list, so forgetting an id inside the loop does not disturb it. The
    // ids are sent one after another, each waiting for the answer before.
    for (const QString &mediaID : keptDeletionsOf(*scope)) {
        auto sending = sendDeletion(*workspace, mediaID, std::nullopt);
        const DeletionOutcome outcome = co_await sending;
        if (!self)
            co_return;
        // Stays in the list for a later attempt; the remaining ids are still tried.
        if (outcome == DeletionOutcome::unreached)
            continue;
        forgetKeptDeletion(*scope, mediaID);
        // The media id serves as the hidden key here, because assetKey returns the service's id
        // for a piece that has one.
        if (outcome == DeletionOutcome::refused)
            restoreAfterFailedDeletion(mediaID);
    }
}

// --- Workspace and tools

bool LibraryActions::isWorkspaceConnecting() const
{
    // Without a project store or a current workspace the answer is false: nothing is connecting.
    const auto workspace = m_projects ? m_projects->currentStoryboardWorkspace() : std::nullopt;
    if (!workspace || !m_model)
        return false;
    const auto &statuses = m_model->connectionStatus();
    const auto found = statuses.find(workspace->providerId);
    return found != statuses.end() && found->second.state == ConnectionStatus::State::connecting;
}

QCoro::Task<> LibraryActions::reconnectWorkspace()
{
    const auto workspace = m_projects ? m_projects->currentStoryboardWorkspace() : std::nullopt;
    // Does nothing unless the provider's credential has changed, so a working connection is not
    // torn down without need.
    if (!workspace || !m_model || !m_projects->credentialChanged(workspace->providerId))
        co_return;
    ProviderConnections *connections = ProviderConnections::of(*m_model);
    if (!connections)
        co_return;
    const QUuid providerID = workspace->providerId;
    // The present client is cleared before the new connection is made with the stored credential.
    m_model->setClient(providerID, nullptr);
    auto connecting = connections->connect(providerID, m_model->storedCredential(providerID), false, true);
    co_await connecting;
}

// Finds the tool that would be called, then checks whether its schema has the configured
// confirmation field. Without a provider the selected one is used; without a tool name the router
// picks one for the current draft.
bool LibraryActions::toolAsksForConfirmation(std::optional<QUuid> providerID, std::optional<QString> toolName) const
{
    if (!m_model)
        return false;
    const QUuid provider = providerID.value_or(m_model->selectedProviderID());
    const ProviderConnections *connections = ProviderConnections::of(*m_model);
    if (!connections)
        return false;
    const auto info = connections->serverInfo().find(provider);
    // A provider without server info counts as having no tools, so a named tool is not found and
    // the answer is false.
    const std::vector<MCPTool> tools = info == connections->serverInfo().end() ? std::vector<MCPTool>() : info->second.tools;

    std::optional<MCPTool> tool;
    // A name that is not listed leaves tool empty; the router is not asked for a replacement.
    if (toolName) {
        const auto found = std::find_if(tools.begin(), tools.end(), [&](const MCPTool &one) { return one.name == *toolName; });
        if (found != tools.end())
            tool = *found;
    } else if (const GenerationRuns *runs = GenerationRuns::of(*m_model)) {
        try {
            tool = runs->generationRouter(provider).chooseTool(m_model->draft(), tools);
        } catch (...) {
            // No listed tool serves the draft.
        }
    }
    // An empty confirmation field in the configuration gives false for any tool, as
    // schemaListsProperty rejects an empty name.
    return tool && schemaListsProperty(tool->inputSchema, m_model->configuration().routing.confirmation.confirmField);
}

} // namespace tessary
