// Launch restore of saved work and its resumption.
#include "Tessary/model/AppModel.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/platform/Logging.h"
#include "Tessary/platform/async/Completion.h"

#include <QTimer>

#include <algorithm>

namespace tessary {

namespace {

const QString kLegacyDataSetAsideText = QStringLiteral(
    "Work saved on this computer before accounts were separated is kept aside; each account now has its own folder.");
const QString kGenerationQueueUnreadable = QStringLiteral("Vemaris could not restore its saved generation queue: ");
const QString kStoryboardImportsUnreadable = QStringLiteral("Vemaris could not restore pending storyboard imports: ");
const QString kStoryboardBatchUnreadable = QStringLiteral("Vemaris could not restore its storyboard batch: ");
const QString kReconnectGenerationsFormat = QStringLiteral("Reconnect %@ to resume saved generations.");
const QString kOpenBatchStoryboardText = QStringLiteral("Open the storyboard with the saved batch to continue it.");

// Callers pair this with an absent storyboard target, so only music and speech started outside a
// storyboard show the running text in the generation state.
bool isSoundKind(CreationKind kind)
{
    return kind == CreationKind::music || kind == CreationKind::speech;
}

// The result points into the vector and holds only until the vector changes. A null result is what
// the batch step takes to mean that the target is gone.
template<typename Item>
const Item *findByID(const std::vector<Item> &items, const QString &id)
{
    const auto found = std::find_if(items.begin(), items.end(), [&](const Item &item) { return item.id == id; });
    return found == items.end() ? nullptr : &*found;
}

} // namespace

// Everything up to the refresh runs without suspending, so the saved lists are in place before any
// connection is attempted. From the refresh on, the model may be destroyed during each wait, so
// members are touched again only after a check of self.
QCoro::Task<> AppModel::restoreSavedWork()
{
    // Turns null when the model is destroyed, which a plain this captured in the coroutine frame
    // could not show.
    QPointer<AppModel> self(this);

    // 1. An earlier build's data folder is set aside once.
    if (m_folders.migrateLegacyLocalData())
        setActivityText(applicationText(kLegacyDataSetAsideText,
            m_environment.interfaceLanguage ? m_environment.interfaceLanguage() : QStringLiteral("en")));

    // 2. The library snapshot; an unreadable cache is simply not there.
    if (const auto snapshot = m_remoteLibraryStore->load())
        applyLibrarySnapshot(*snapshot);

    // 3-5. The three queues, each with its own message; an unreadable file leaves its list as it was.
    try {
        setPendingGenerations(m_pendingGenerationStore->load());
        for (const auto &pending : m_pendingGenerations) {
            // One match is enough, because the text counts the whole queue: with three saved
            // generations, one of them speech, it reads "Restoring 3 saved generations". The list
            // must be set first, since the text takes its count from it.
            if (!pending.storyboardTarget && isSoundKind(pending.kind)) {
                setGenerationState(GenerationState::running(restoringGenerationsText()));
                break;
            }
        }
    } catch (const LocalStoreError &error) {
        setActivityText(kGenerationQueueUnreadable + error.message());
    }
    try {
        setPendingStoryboardImports(m_pendingStoryboardImportStore->load());
    } catch (const LocalStoreError &error) {
        setActivityText(kStoryboardImportsUnreadable + error.message());
    }
    try {
        setStoryboardBatchItems(m_storyboardBatchStore->load());
    } catch (const LocalStoreError &error) {
        setActivityText(kStoryboardBatchUnreadable + error.message());
    }

    // 6.
    setSelectedAssetID(m_assets.empty() ? std::nullopt : std::optional<QUuid>(m_assets.front().id));

    // 7.
    co_await refreshConfiguration();
    if (!self)
        co_return;

    // 8. The providers saved work needs, one at a time, each once.
    std::vector<QUuid> needed;
    // Keeps the order of first appearance: generations for A, B and A, an import for B and a
    // selected provider C give A, B, C.
    const auto note = [&needed](const QUuid &id) {
        if (std::find(needed.begin(), needed.end(), id) == needed.end())
            needed.push_back(id);
    };
    for (const auto &pending : m_pendingGenerations)
        note(pending.providerID);
    for (const auto &pending : m_pendingStoryboardImports)
        note(pending.workspaceProviderID);
    for (const auto &item : m_storyboardBatchItems)
        note(item.sourceProviderID);
    // Comes last so that the providers saved work depends on are connected first; if it is already
    // noted it keeps its earlier place.
    note(m_selectedProviderID);
    // Copies of the hooks: their coroutines keep using the callables even if the model goes away meanwhile.
    const auto connect = m_hooks.setProviderSecret;
    const auto restoreConnections = m_hooks.restoreProviderConnections;
    for (const QUuid &id : needed) {
        // The previous turn's connect may have outlived the model. The list and the hook copies
        // live in the coroutine frame, so the loop itself does not depend on it.
        if (!self)
            co_return;
        // Asked on each turn rather than when the list is built, because the refresh and the
        // earlier connections can change the answer.
        if (hasClient(id) || !isConnectable(id))
            continue;
        if (connect)
            co_await connect(std::nullopt, id);
    }
    // The check at the loop's head does not cover the wait of its last turn.
    if (!self)
        co_return;

    // 9. The connection sheet when the selected provider cannot be connected, unless the welcome is due anyway.
    if (!hasClient(m_selectedProviderID) && !isConnectable(m_selectedProviderID))
        setShowingConnection(!m_requiresWelcome);

    // 10.
    resumeSavedGenerations();
    // Like the generations, imports whose provider has no client are passed over, which is why
    // this comes after the connections of step 8.
    resumePendingStoryboardImports();
    resumeStoryboardBatch();

    // 11.
    if (restoreConnections)
        co_await restoreConnections();
}

// Counts the whole queue, including storyboard entries and those whose provider is not connected.
QString AppModel::restoringGenerationsText() const
{
    if (m_pendingGenerations.size() == 1)
        return QStringLiteral("Restoring a saved generation");
    return QStringLiteral("Restoring %1 saved generations").arg(m_pendingGenerations.size());
}

// Without a provider id every provider qualifies. The check of the active ids lets the resumption
// be called repeatedly without following one generation twice.
bool AppModel::shouldResumeGeneration(const PendingGeneration &pending, const std::optional<QUuid> &providerID) const
{
    return (!providerID || *providerID == pending.providerID) && hasClient(pending.providerID)
        && !m_activeTrackingIDs.contains(pending.id);
}

// Works in two stages: it starts a follow-up task for each eligible entry, then, if nothing at all
// is being followed, names the providers that the queue is waiting for.
void AppModel::resumeSavedGenerations(const std::optional<QUuid> &providerID)
{
    // Copies, so that starting tasks and setting states does not depend on the saved list staying
    // unchanged.
    std::vector<PendingGeneration> selected;
    for (const auto &pending : m_pendingGenerations) {
        if (shouldResumeGeneration(pending, providerID))
            selected.push_back(pending);
    }
    for (const auto &pending : selected) {
        const auto client = m_clients.find(pending.providerID);
        if (client == m_clients.end())
            continue;
        // Marked here and not in the task, which first runs on a later turn of the event loop: a
        // second call before then must already see the entry as taken, and so must the check after
        // this loop.
        m_activeTrackingIDs.insert(pending.id);
        if (!pending.storyboardTarget && isSoundKind(pending.kind))
            setGenerationState(GenerationState::running(restoringGenerationsText()));

        // A task still registered under this id is told to stop before its entry is overwritten;
        // the serial check at its end then keeps it from clearing the new one.
        if (auto previous = m_recoveryTasks.find(pending.id); previous != m_recoveryTasks.end())
            previous->second.source.cancel();
        const ModelTask task = newTask();
        m_recoveryTasks[pending.id] = task;
        // Everything is passed as a parameter and nothing captured: parameters are copied into the
        // coroutine frame, while captures would die with the temporary lambda at the first
        // suspension.
        [](QPointer<AppModel> model, PendingGeneration pending, std::shared_ptr<MCPClient> client,
            ModelTask task) -> QCoro::Task<> {
            // Like any started task, it runs once the caller has returned, never inside it.
            co_await yieldToEventLoop();
            // Read after the yield, during which the model may have gone. The copy keeps the
            // callable alive while its coroutine runs.
            const auto follow = model ? model->m_hooks.refreshPending : nullptr;
            if (follow && !task.source.isCancelled()) {
                // A standard exception is logged here so that the cleanup below still runs;
                // otherwise the id would stay active and the entry could not be resumed again.
                try {
                    co_await follow(pending, client, task.source.token());
                } catch (const std::exception &error) {
                    qCWarning(lcGeneration) << "tracking a saved generation ended with" << error.what();
                }
            }
            if (!model)
                co_return;
            // Only the task still registered for the entry forgets it; a replaced one leaves its successor.
            const auto current = model->m_recoveryTasks.find(pending.id);
            // If task 7 was replaced by task 8, task 7 finds serial 8 here and leaves both the
            // entry and the active id for task 8 to clear.
            if (current != model->m_recoveryTasks.end() && current->second.serial == task.serial) {
                model->m_recoveryTasks.erase(current);
                model->m_activeTrackingIDs.remove(pending.id);
            }
        }(QPointer<AppModel>(this), pending, client->second, task);
    }

    if (m_pendingGenerations.empty() || !m_activeTrackingIDs.isEmpty())
        return;
    QStringList names;
    bool plainGeneration = false;
    // Entries from "B", "A" and "B" are reported as "A, B".
    for (const auto &pending : m_pendingGenerations) {
        if (!names.contains(pending.providerName))
            names.append(pending.providerName);
        // A single entry outside a storyboard is enough to report through the generation state
        // instead of the activity text.
        plainGeneration = plainGeneration || !pending.storyboardTarget;
    }
    // Plain text order, not the locale's collation: the message must not change with the language.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return QString::compare(a, b) < 0; });
    const QString joined = names.join(QStringLiteral(", "));
    if (plainGeneration) {
        // The names go in after the lookup, so the format is looked up unchanged and a translation
        // can place them where it needs to.
        QString text = localized(kReconnectGenerationsFormat);
        text.replace(QStringLiteral("%@"), joined);
        setGenerationState(GenerationState::failed(text));
    } else {
        setActivityText(QStringLiteral("Reconnect ") + joined + QStringLiteral(" to resume saved storyboard renders."));
    }
}

// Follows the same pattern as the generations, but reports nothing when a provider is not
// connected: the import simply stays in the list.
void AppModel::resumePendingStoryboardImports(const std::optional<QUuid> &providerID)
{
    const auto pendingImports = m_pendingStoryboardImports;
    for (const auto &pending : pendingImports) {
        if (providerID && *providerID != pending.workspaceProviderID)
            continue;
        if (!hasClient(pending.workspaceProviderID) || m_activeStoryboardImportIDs.contains(pending.id))
            continue;
        // Set before the task's first turn, so that a repeated call does not follow the import
        // twice.
        m_activeStoryboardImportIDs.insert(pending.id);
        const ModelTask task = newTask();
        m_storyboardImportTasks[pending.id] = task;
        [](QPointer<AppModel> model, StoryboardImportRecord pending, ModelTask task) -> QCoro::Task<> {
            co_await yieldToEventLoop();
            const auto follow = model ? model->m_hooks.followStoryboardImport : nullptr;
            if (follow && !task.source.isCancelled()) {
                try {
                    co_await follow(pending, task.source.token());
                } catch (const std::exception &error) {
                    qCWarning(lcStoryboard) << "following a saved storyboard import ended with" << error.what();
                }
            }
            if (!model)
                co_return;
            // As with generations, only the task whose serial is still registered clears the entry
            // and its active id.
            const auto current = model->m_storyboardImportTasks.find(pending.id);
            if (current != model->m_storyboardImportTasks.end() && current->second.serial == task.serial) {
                model->m_storyboardImportTasks.erase(current);
                model->m_activeStoryboardImportIDs.remove(pending.id);
            }
        }(QPointer<AppModel>(this), pending, task);
    }
}

// Starts at most one item, the front of the queue, and leaves the queue untouched when it cannot
// start now, so it can be called again at any time.
void AppModel::resumeStoryboardBatch()
{
    // An open quote or a pending confirmation holds the batch back. With neither scenes nor
    // characters loaded, looking up such a target would fail and the item would be taken for one
    // whose target is gone.
    if (m_activeStoryboardBatchItemID || m_storyboardBatchItems.empty() || m_showingQuote
        || (m_storyboardScenes.empty() && m_storyboardCharacters.empty())
        || m_generationState.which == GenerationState::Case::needsConfirmation)
        return;

    // A copy, because completing the item replaces the list and a reference to its front would
    // dangle.
    const StoryboardBatchRecord item = m_storyboardBatchItems.front();
    if (!m_selectedStoryboardID || *m_selectedStoryboardID != item.storyboardID) {
        setActivityText(kOpenBatchStoryboardText);
        return;
    }
    for (const auto &pending : m_pendingGenerations) {
        if (pending.storyboardTarget && item.matches(*pending.storyboardTarget))
            return; // its generation runs and will complete it
    }
    // Set before any hook is called, so that a nested call returns at the first check instead of
    // starting the item twice.
    setActiveStoryboardBatchItemID(item.id);

    // The last value is the model, or the tool's name when the model is empty.
    const GenerationSourceOption source{item.sourceProviderID, item.sourceProviderName, item.sourceToolName,
        item.sourceModel, item.sourceModel.isEmpty() ? item.sourceToolName : item.sourceModel};
    // Means that the target was found, not that a hook ran: with an empty hook the item still
    // counts as started and is not removed.
    bool started = false;
    switch (item.targetKind) {
    case StoryboardBatchTargetKind::sceneImage:
    case StoryboardBatchTargetKind::sceneVideo:
    case StoryboardBatchTargetKind::sceneAudio:
        if (const auto *scene = findByID(m_storyboardScenes, item.targetUID)) {
            started = true;
            if (item.targetKind == StoryboardBatchTargetKind::sceneAudio) {
                if (m_hooks.generateSpeech)
                    m_hooks.generateSpeech(*scene, item.prompt, item.voiceID.value_or(QString()), source);
            } else if (m_hooks.generateForScene) {
                // Audio was handled above, so only image and video are left to tell apart.
                const auto kind = item.targetKind == StoryboardBatchTargetKind::sceneVideo ? CreationKind::video
                                                                                          : CreationKind::image;
                m_hooks.generateForScene(*scene, kind, source, item.prompt);
            }
        }
        break;
    case StoryboardBatchTargetKind::characterPortrait:
        if (const auto *character = findByID(m_storyboardCharacters, item.targetUID)) {
            started = true;
            if (m_hooks.generatePortrait)
                m_hooks.generatePortrait(*character, item.prompt, source, item.storyboardPicture);
        }
        break;
    case StoryboardBatchTargetKind::referenceSlot:
        // Slots are searched by hand because their id comes from a method, while findByID reads a
        // data member.
        for (const auto &slot : m_referenceSlots) {
            if (slot.id() == item.targetUID) {
                started = true;
                if (m_hooks.generateReference)
                    m_hooks.generateReference(slot, item.prompt, source);
                break;
            }
        }
        break;
    }
    // The target is no longer in the open storyboard, so the item is handed on as finished and the
    // batch can move past it.
    if (!started) {
        completeStoryboardBatchItem(item);
        return;
    }
    // The number is fixed at 1 because the front item is the one started; the total is what the
    // queue holds now, so three items give "1 of 3".
    setActivityText(QStringLiteral("Batch item 1 of %1 is being prepared.").arg(m_storyboardBatchItems.size()));
}

// An installed hook takes over entirely, including saving and continuing; the rest runs only
// without one.
void AppModel::completeStoryboardBatchItem(const StoryboardBatchRecord &item)
{
    if (m_hooks.completeStoryboardBatchItem) {
        m_hooks.completeStoryboardBatchItem(item);
        return;
    }
    auto items = m_storyboardBatchItems;
    std::erase_if(items, [&](const StoryboardBatchRecord &other) { return other.id == item.id; });
    // The item may refer to an element of the list replaced here, so it is not read from this line
    // on.
    setStoryboardBatchItems(std::move(items));
    // Without this the resumption below would return at its first check.
    setActiveStoryboardBatchItemID(std::nullopt);
    // Saved and carried on from the event loop, not inside the caller (which may be the batch itself).
    QTimer::singleShot(0, this, [this] {
        // The model is the timer's context, so this does not run once it is destroyed. A failed
        // save is only logged, and the batch goes on from the list in memory.
        try {
            m_storyboardBatchStore->save(m_storyboardBatchItems);
        } catch (const LocalStoreError &error) {
            qCWarning(lcStoryboard) << "the storyboard batch could not be saved:" << error.message();
        }
        // Items with missing targets are thus removed one per turn of the event loop, until one
        // can start or the list is empty.
        resumeStoryboardBatch();
    });
}

} // namespace tessary
