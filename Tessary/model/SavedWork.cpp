/*
 * Keeps paid and long-running work alive across launches: pending generations, receipts of
 * confirmed calls, sent operation ids, storyboard imports and the storyboard batch, with a store
 * on disk for each. restoreQueues fills the lists from those stores, and the resume methods then
 * start coroutines that hand entries to the hooks of AppModel. Sets of active ids keep an entry
 * from being started twice, and a serial number lets an ending task tell whether it is still the
 * registered one. The setters change memory only and emit changed() on a real difference; writing
 * to disk is a separate step whose order matters for receipts.
 */
#include "Tessary/model/SavedWork.h"

#include "Tessary/model/AppModel.h"
#include "Tessary/model/LocalStores.h"
#include "Tessary/model/OpenStoryboard.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/StateAssign.h"
#include "Tessary/platform/Logging.h"
#include "Tessary/platform/async/Completion.h"

#include <QTimer>

#include <algorithm>

namespace tessary {

namespace {

const QString kGenerationQueueUnreadable = QStringLiteral("Vemaris could not restore its saved generation queue: ");
const QString kReceiptsUnreadable = QStringLiteral("Vemaris could not restore the receipts of paid requests: ");
const QString kStoryboardImportsUnreadable = QStringLiteral("Vemaris could not restore pending storyboard imports: ");
const QString kStoryboardBatchUnreadable = QStringLiteral("Vemaris could not restore its storyboard batch: ");
// The "%@" is filled in by resumeSavedGenerations after the text is localized, so a translation
// has to keep that mark.
const QString kReconnectGenerationsFormat = QStringLiteral("Reconnect %@ to resume saved generations.");
// How many sent operation ids are kept on disk, the newest first.
constexpr size_t kKeptSentOperations = 10000;
const QString kOpenBatchStoryboardText = QStringLiteral("Open the storyboard with the saved batch to continue it.");

bool isSoundKind(CreationKind kind)
{
    return kind == CreationKind::music || kind == CreationKind::speech;
}

// The pointer goes into the given vector, so it holds only while that vector lives and is not
// changed; nullptr when no item has the id.
template<typename Item>
const Item *findByID(const std::vector<Item> &items, const QString &id)
{
    const auto found = std::find_if(items.begin(), items.end(), [&](const Item &item) { return item.id == id; });
    return found == items.end() ? nullptr : &*found;
}

} // namespace

// The stores start out on the folder that accountFolder() names without an account. Nothing is
// read here: the lists stay empty until restoreQueues runs, and the sent operation ids are read at
// their first use.
SavedWork::SavedWork(AppModel &model)
    : m_model(&model)
{
    const QString signedOut = model.folders().accountFolder();
    m_pendingGenerationStore = std::make_unique<PendingGenerationStore>(signedOut, model.storeClock());
    m_confirmedCallReceiptStore = std::make_unique<ConfirmedCallReceiptStore>(signedOut, model.storeClock());
    m_sentOperationStore = std::make_unique<SentOperationStore>(signedOut, model.storeClock());
    m_pendingStoryboardImportStore = std::make_unique<PendingStoryboardImportStore>(signedOut, model.storeClock());
    m_storyboardBatchStore = std::make_unique<StoryboardBatchStore>(signedOut, model.storeClock());
}

SavedWork::~SavedWork()
{
    cancelTasks();
}

// The map is emptied before its tasks are cancelled, so code that a cancel sets off can change
// m_importTasks without disturbing this loop.
void SavedWork::cancelTasks()
{
    cancelRecoveryTasks();
    for (auto &[id, task] : std::exchange(m_importTasks, {}))
        task.source.cancel();
}

// An id in this set keeps shouldResumeGeneration from starting a second follower, and as long as
// the set has any id, resumeSavedGenerations shows no reconnect message. Unlike markSending, this
// emits no signal.
void SavedWork::markTracking(const QUuid &id, bool tracking)
{
    if (tracking)
        m_activeTrackingIDs.insert(id);
    else
        m_activeTrackingIDs.remove(id);
}

// Sending ends when the mark is removed, but m_sentReceiptIDs keeps the id: it records that the
// call went out at some time, not that it is under way. Comparing the set's size before and after
// limits changed() to real changes, so marking twice signals once.
void SavedWork::markSending(const QUuid &id, bool sending)
{
    const qsizetype before = m_sendingReceiptIDs.size();
    if (sending) {
        m_sendingReceiptIDs.insert(id);
        m_sentReceiptIDs.insert(id);
    }
    else
        m_sendingReceiptIDs.remove(id);
    if (m_sendingReceiptIDs.size() != before)
        emit changed();
}

void SavedWork::readSentOperations() const
{
    if (m_sentOperationsRead)
        return;
    // Set before the load, so a file that cannot be read is tried once and not again at each
    // lookup.
    m_sentOperationsRead = true;
    try {
        // Ids noted in this run before the file was read stay as they are.
        for (SentOperation &sent : m_sentOperationStore->load())
            m_sentOperations.try_emplace(sent.operationID, std::move(sent));
    } catch (const LocalStoreError &error) {
        // Set aside unread: the ids of the calls kept still stand in their receipts.
        qCWarning(lcGeneration) << "the operation ids of earlier paid requests could not be read:" << error.message();
    }
}

// Records the id with its request digest in memory first and then writes the whole list. A failed
// write is logged and not thrown, so the caller goes on either way.
void SavedWork::noteSentOperation(const QString &operationID, const QString &requestDigest)
{
    readSentOperations();
    // A repeat is skipped only when the digest is the same and the last write succeeded. After a
    // failed write, noting the same id and digest again passes this check and writes the list once
    // more. A skipped repeat also keeps its earlier time.
    const auto found = m_sentOperations.find(operationID);
    if (found != m_sentOperations.end() && found->second.requestDigest == requestDigest && m_sentOperationsSaved)
        return;
    m_sentOperations.insert_or_assign(operationID, SentOperation{operationID, requestDigest, m_model->now()});
    // The newest ones are kept: far more than the service remembers, and a file that stays small.
    std::vector<SentOperation> kept;
    kept.reserve(m_sentOperations.size());
    for (const auto &[id, sent] : m_sentOperations)
        kept.push_back(sent);
    // With 10,001 ids the list is sorted newest first and the single oldest one is cut. The cut
    // touches only the copy to be saved: m_sentOperations still knows that id for the rest of this
    // run.
    if (kept.size() > kKeptSentOperations) {
        std::sort(kept.begin(), kept.end(),
            [](const SentOperation &one, const SentOperation &other) { return one.sentAt > other.sentAt; });
        kept.resize(kKeptSentOperations);
    }
    try {
        m_sentOperationStore->save(kept);
        m_sentOperationsSaved = true;
    } catch (const LocalStoreError &error) {
        // Known to this run, and to the kept receipt until its answer is read; written with the next one.
        m_sentOperationsSaved = false;
        qCWarning(lcGeneration) << "the operation id of a paid request could not be written down:" << error.message();
    }
}

// None means that the id is neither in the file nor noted in this run; a caller can compare a
// found digest with its own request to tell a repeat from a different request under the same id.
std::optional<QString> SavedWork::sentOperationDigest(const QString &operationID) const
{
    readSentOperations();
    const auto found = m_sentOperations.find(operationID);
    return found == m_sentOperations.end() ? std::nullopt : std::optional(found->second.requestDigest);
}

// A stalled generation stays in the saved list but is passed over by shouldResumeGeneration until
// its mark is taken away.
void SavedWork::markStalled(const QUuid &id, bool stalled)
{
    const qsizetype before = m_stalledGenerationIDs.size();
    if (stalled)
        m_stalledGenerationIDs.insert(id);
    else
        m_stalledGenerationIDs.remove(id);
    if (m_stalledGenerationIDs.size() != before)
        emit changed();
}

// Both maps are emptied before the cancelling. A resend task that then finds no entry for itself
// still clears its own sending mark, which is why the end of that coroutine treats a missing entry
// as a case of its own.
void SavedWork::cancelRecoveryTasks()
{
    for (auto &[id, task] : std::exchange(m_recoveryTasks, {}))
        task.source.cancel();
    for (auto &[id, task] : std::exchange(m_resendTasks, {}))
        task.source.cancel();
}

// The serial grows with each task, so two tasks for the same id can be told apart. The task is
// stored in a map and also copied into its coroutine; cancelling through the map is meant to reach
// the coroutine's copy.
ModelTask SavedWork::newTask()
{
    return ModelTask{++m_taskSerial, CancellationSource()};
}

// Memory only: a caller that wants the list to outlast this run has to save it through the store
// as well.
void SavedWork::setPendingGenerations(std::vector<PendingGeneration> pending)
{
    if (assignChanged(m_pendingGenerations, std::move(pending)))
        emit changed();
}

void SavedWork::setConfirmedCallReceipts(std::vector<ConfirmedCallReceipt> receipts)
{
    if (assignChanged(m_receipts, std::move(receipts)))
        emit changed();
}

// A title already on the receipt wins, and the namer is asked only when there is none. The title
// is stored trimmed, so " Dawn " becomes "Dawn", while a title of blanks only leaves the receipt
// without one.
ConfirmedCallReceipt SavedWork::withFilmTitle(ConfirmedCallReceipt receipt) const
{
    if (!receipt.filmTitle && m_filmNamer) {
        if (std::optional<QString> title = m_filmNamer(receipt); title && !title->trimmed().isEmpty())
            receipt.filmTitle = title->trimmed();
    }
    return receipt;
}

// Replaces a receipt with the same id and puts the new one at the end of the list. When the save
// throws, the error reaches the caller and m_receipts is unchanged, so the caller must not send
// the call.
void SavedWork::keepReceipt(const ConfirmedCallReceipt &receipt)
{
    auto receipts = m_receipts;
    std::erase_if(receipts, [&](const ConfirmedCallReceipt &kept) { return kept.id == receipt.id; });
    receipts.push_back(withFilmTitle(receipt));
    // On disk first: a call is never sent on a receipt that only lives in memory.
    m_confirmedCallReceiptStore->save(receipts);
    setConfirmedCallReceipts(std::move(receipts));
}

// For a call whose answer is known. Memory goes first here, the reverse of keepReceipt and
// dropReceipt, because the call is settled whether or not the file can be written. An unknown id
// returns without a write.
void SavedWork::forgetReceipt(const QUuid &id)
{
    auto receipts = m_receipts;
    if (std::erase_if(receipts, [&](const ConfirmedCallReceipt &receipt) { return receipt.id == id; }) == 0)
        return;
    // Without this the id would stay on the list of receipts that may be sent again.
    m_restoredReceiptIDs.remove(id);
    setConfirmedCallReceipts(receipts);
    try {
        m_confirmedCallReceiptStore->save(receipts);
        // The file holds the list as it is now: every settling refused before is written too.
        m_unwrittenSettlings.clear();
    } catch (const LocalStoreError &error) {
        // The call would be sent again at the next launch; its operation id keeps that from charging twice.
        qCWarning(lcGeneration) << "an answered paid request stays in the receipts file:" << error.message();
        // The id is remembered as settled in memory but still in the file; the next successful
        // save in this method clears the whole set, since it writes the full current list.
        m_unwrittenSettlings.insert(id);
    }
}

// Unlike forgetReceipt, this saves first and lets the error out: when the write fails, the receipt
// stays in memory and can still be resent, matching the file.
void SavedWork::dropReceipt(const QUuid &id)
{
    auto receipts = m_receipts;
    if (std::erase_if(receipts, [&](const ConfirmedCallReceipt &receipt) { return receipt.id == id; }) == 0)
        return;
    m_confirmedCallReceiptStore->save(receipts);
    m_restoredReceiptIDs.remove(id);
    setConfirmedCallReceipts(std::move(receipts));
}

// Finds the first receipt, in kept order, for this road and key that belongs to the current
// account. With no known account nothing is returned, even when road and key match.
std::optional<ConfirmedCallReceipt> SavedWork::keptReceipt(const QString &road, const QString &roadKey) const
{
    // The outer optional says whether the account was asked for yet, the inner one whether there
    // is an account. The hook is thus called at most once, and not at all when no receipt matches
    // the road.
    std::optional<std::optional<QString>> account;
    for (const ConfirmedCallReceipt &receipt : m_receipts) {
        if (receipt.road != road || receipt.roadKey != roadKey)
            continue;
        if (!account)
            account = paidCallAccount();
        if (*account && receipt.account == *account)
            return receipt;
    }
    return std::nullopt;
}

// The pointer goes into m_receipts and must not be kept across a call that sets the receipts.
const ConfirmedCallReceipt *SavedWork::receiptWithID(const QUuid &id) const
{
    const auto found = std::find_if(m_receipts.begin(), m_receipts.end(),
        [&](const ConfirmedCallReceipt &receipt) { return receipt.id == id; });
    return found == m_receipts.end() ? nullptr : &*found;
}

// Three outcomes: without a hook the account is "local"; a hook that gives a name yields that
// name; a hook that gives nothing or an empty name yields none, which the callers treat as no
// match for any receipt.
std::optional<QString> SavedWork::paidCallAccount() const
{
    const auto &account = m_model->hooks().paidCallAccount;
    if (!account)
        return QStringLiteral("local");
    std::optional<QString> named = account();
    if (named && named->isEmpty())
        return std::nullopt;
    return named;
}

void SavedWork::followPaidCallAccount()
{
    std::optional<QString> account = paidCallAccount();
    if (account == m_followedAccount)
        return;
    // Stored before the signal, so a listener that calls this method again finds the account
    // unchanged and returns at the check above.
    m_followedAccount = std::move(account);
    emit changed();
    // The restored calls of the account signed in now go out again (each once per launch).
    resendRestoredReceipts();
}

// The test for a known account comes first, so that a missing account can never count as equal to
// a receipt's account.
bool SavedWork::isOfCurrentAccount(const ConfirmedCallReceipt &receipt) const
{
    const std::optional<QString> account = paidCallAccount();
    return account && receipt.account == account;
}

void SavedWork::setPendingStoryboardImports(std::vector<PendingStoryboardImport> pending)
{
    if (assignChanged(m_pendingImports, std::move(pending)))
        emit changed();
}

void SavedWork::setStoryboardBatchItems(std::vector<StoryboardBatchItem> items)
{
    if (assignChanged(m_batchItems, std::move(items)))
        emit changed();
}

void SavedWork::setActiveStoryboardBatchItemID(std::optional<QUuid> id)
{
    if (assignChanged(m_activeBatchItemID, id))
        emit changed();
}

// Each store is loaded in its own try block, so a file that cannot be read leaves its list as it
// was and the others still load. This only fills memory; starting the work again is left to the
// resume methods.
void SavedWork::restoreQueues()
{
    try {
        setPendingGenerations(m_pendingGenerationStore->load());
        for (const auto &pending : m_pendingGenerations) {
            // One sound generation outside a storyboard is enough to show the running state, so
            // the loop stops at the first. The list has to be set before this, because the text
            // counts its entries.
            if (!pending.storyboardTarget && isSoundKind(pending.kind)) {
                m_model->setGenerationState(GenerationState::running(restoringGenerationsText()));
                break;
            }
        }
    } catch (const LocalStoreError &error) {
        m_model->setActivityText(kGenerationQueueUnreadable + error.message());
    }
    try {
        setConfirmedCallReceipts(m_confirmedCallReceiptStore->load());
        m_restoredReceiptIDs.clear();
        for (const auto &receipt : m_receipts) {
            // Only receipts read from disk enter this set, and resendRestoredReceipts sends
            // nothing outside it. A receipt kept later in this run is therefore not sent again by
            // that path.
            m_restoredReceiptIDs.insert(receipt.id);
            m_sentReceiptIDs.insert(receipt.id);
        }
    } catch (const LocalStoreError &error) {
        m_model->setActivityText(kReceiptsUnreadable + error.message());
    }
    // Needs no try block here, since it catches the store's error itself.
    readSentOperations();
    try {
        setPendingStoryboardImports(m_pendingStoryboardImportStore->load());
    } catch (const LocalStoreError &error) {
        m_model->setActivityText(kStoryboardImportsUnreadable + error.message());
    }
    try {
        setStoryboardBatchItems(m_storyboardBatchStore->load());
    } catch (const LocalStoreError &error) {
        m_model->setActivityText(kStoryboardBatchUnreadable + error.message());
    }
}

// Counts the whole pending list, storyboard renders included: one music entry and two storyboard
// entries give "Restoring 3 saved generations".
QString SavedWork::restoringGenerationsText() const
{
    if (m_pendingGenerations.size() == 1)
        return QStringLiteral("Restoring a saved generation");
    return QStringLiteral("Restoring %1 saved generations").arg(m_pendingGenerations.size());
}

// No providerID means any provider. The entry also needs a client for its own provider and must be
// neither followed already nor marked as stalled.
bool SavedWork::shouldResumeGeneration(const PendingGeneration &pending, const std::optional<QUuid> &providerID) const
{
    return (!providerID || *providerID == pending.providerID) && m_model->hasClient(pending.providerID)
        && !m_activeTrackingIDs.contains(pending.id) && !m_stalledGenerationIDs.contains(pending.id);
}

// Sends restored receipts again in two passes: first it picks copies of those that are due, then
// it starts a task for each, so later changes to m_receipts cannot disturb the loop. Without a
// providerID, receipts of all connected providers are considered.
void SavedWork::resendRestoredReceipts(const std::optional<QUuid> &providerID)
{
    std::vector<ConfirmedCallReceipt> due;
    for (const auto &receipt : m_receipts) {
        // A paid road's own receipt waits for its road (a sheet opened again offers Check again there). Only what the
        // rule of kept calls lets go is sent again: never a call without its operation id (it would be taken as new
        // work and charged again), one the person set aside with "Make another", or another account's (it waits for
        // that account's next sign-in).
        if (receipt.road || keptCallBar(this, receipt) != KeptCallBar::none)
            continue;
        if (m_restoredReceiptIDs.contains(receipt.id) && (!providerID || *providerID == receipt.providerID)
            && m_model->hasClient(receipt.providerID) && !m_sendingReceiptIDs.contains(receipt.id))
            due.push_back(receipt);
    }
    for (const auto &receipt : due) {
        const auto client = m_model->clients().find(receipt.providerID);
        if (client == m_model->clients().end())
            continue;
        // Taken off before the attempt, so the receipt goes out once per launch even when the
        // attempt fails; the receipt itself stays in m_receipts.
        m_restoredReceiptIDs.remove(receipt.id);
        m_sendingReceiptIDs.insert(receipt.id);
        // An older task for the same receipt is cancelled before its map entry is overwritten,
        // because afterwards nothing here could reach it.
        if (auto previous = m_resendTasks.find(receipt.id); previous != m_resendTasks.end())
            previous->second.source.cancel();
        const ModelTask task = newTask();
        m_resendTasks[receipt.id] = task;
        // The lambda captures nothing and takes all it needs as parameters. Parameters are copied
        // into the coroutine's frame, while captures would live in a temporary lambda that is gone
        // after the first suspension.
        [](QPointer<SavedWork> self, ConfirmedCallReceipt receipt, std::shared_ptr<MCPClient> client,
            ModelTask task) -> QCoro::Task<> {
            co_await yieldToEventLoop();
            // SavedWork may be destroyed during any co_await, so self is tested again after each
            // one before it is used.
            const auto resend = self ? self->m_model->hooks().resendConfirmedCall : nullptr;
            if (resend && !task.source.isCancelled()) {
                // The error is caught here so that the clean-up below still runs and the receipt
                // does not stay marked as sending.
                try {
                    co_await resend(receipt, client, task.source.token());
                } catch (const std::exception &error) {
                    qCWarning(lcGeneration) << "sending a kept paid request again ended with" << error.what();
                }
            }
            if (!self)
                co_return;
            // A cancelled task (no longer registered) still ends its own sending; a replaced one leaves its successor.
            const auto current = self->m_resendTasks.find(receipt.id);
            if (current == self->m_resendTasks.end()) {
                self->m_sendingReceiptIDs.remove(receipt.id);
            } else if (current->second.serial == task.serial) {
                self->m_resendTasks.erase(current);
                self->m_sendingReceiptIDs.remove(receipt.id);
            }
        }(QPointer<SavedWork>(this), receipt, client->second, task);
    }
}

// Resends receipts first, then starts a follower for each pending generation that can resume. If
// entries are saved but none is being followed at the end, it names the providers to reconnect.
void SavedWork::resumeSavedGenerations(const std::optional<QUuid> &providerID)
{
    resendRestoredReceipts(providerID);
    std::vector<PendingGeneration> selected;
    for (const auto &pending : m_pendingGenerations) {
        if (shouldResumeGeneration(pending, providerID))
            selected.push_back(pending);
    }
    for (const auto &pending : selected) {
        const auto client = m_model->clients().find(pending.providerID);
        if (client == m_model->clients().end())
            continue;
        // Marked before the task runs, so a second call made before the event loop turns does not
        // start another follower for the same entry.
        m_activeTrackingIDs.insert(pending.id);
        if (!pending.storyboardTarget && isSoundKind(pending.kind))
            m_model->setGenerationState(GenerationState::running(restoringGenerationsText()));

        if (auto previous = m_recoveryTasks.find(pending.id); previous != m_recoveryTasks.end())
            previous->second.source.cancel();
        const ModelTask task = newTask();
        m_recoveryTasks[pending.id] = task;
        [](QPointer<SavedWork> self, PendingGeneration pending, std::shared_ptr<MCPClient> client,
            ModelTask task) -> QCoro::Task<> {
            // Like any started task, it runs once the caller has returned, never inside it.
            co_await yieldToEventLoop();
            // A copy of the hook: its coroutine keeps using the callable even if the model goes away meanwhile.
            const auto follow = self ? self->m_model->hooks().refreshPending : nullptr;
            if (follow && !task.source.isCancelled()) {
                try {
                    co_await follow(pending, client, task.source.token());
                } catch (const std::exception &error) {
                    qCWarning(lcGeneration) << "tracking a saved generation ended with" << error.what();
                }
            }
            if (!self)
                co_return;
            // Only the task still registered for the entry forgets it; a replaced one leaves its successor.
            const auto current = self->m_recoveryTasks.find(pending.id);
            // For example, when task 5 has replaced task 4, the ending of 4 finds serial 5 and
            // leaves both the entry and the tracking mark alone; the ending of 5 removes them.
            if (current != self->m_recoveryTasks.end() && current->second.serial == task.serial) {
                self->m_recoveryTasks.erase(current);
                self->m_activeTrackingIDs.remove(pending.id);
            }
        }(QPointer<SavedWork>(this), pending, client->second, task);
    }

    // The tasks started above have already put their ids in the set, so the message is built only
    // when nothing could be resumed and nothing was being followed before.
    if (m_pendingGenerations.empty() || !m_activeTrackingIDs.isEmpty())
        return;
    QStringList names;
    bool plainGeneration = false;
    // Each provider is named once, however many entries it has: entries from Beta, Alpha and Beta
    // give "Alpha, Beta" after the sort.
    for (const auto &pending : m_pendingGenerations) {
        if (!names.contains(pending.providerName))
            names.append(pending.providerName);
        plainGeneration = plainGeneration || !pending.storyboardTarget;
    }
    // Plain text order, not the locale's collation: the message must not change with the language.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return QString::compare(a, b) < 0; });
    const QString joined = names.join(QStringLiteral(", "));
    // A single entry outside a storyboard is enough to report through the generation state; when
    // all entries are storyboard renders, only the activity text changes and the generation state
    // is left alone.
    if (plainGeneration) {
        QString text = m_model->localized(kReconnectGenerationsFormat);
        text.replace(QStringLiteral("%@"), joined);
        m_model->setGenerationState(GenerationState::failed(text));
    } else {
        m_model->setActivityText(QStringLiteral("Reconnect ") + joined + QStringLiteral(" to resume saved storyboard renders."));
    }
}

// Starts a follower for each saved import whose workspace provider has a client and which has none
// yet. It walks a copy, so changes to m_pendingImports cannot disturb the loop.
void SavedWork::resumePendingStoryboardImports(const std::optional<QUuid> &providerID)
{
    const auto pendingImports = m_pendingImports;
    for (const auto &pending : pendingImports) {
        if (providerID && *providerID != pending.workspaceProviderID)
            continue;
        if (!m_model->hasClient(pending.workspaceProviderID) || m_activeImportIDs.contains(pending.id))
            continue;
        m_activeImportIDs.insert(pending.id);
        const ModelTask task = newTask();
        m_importTasks[pending.id] = task;
        [](QPointer<SavedWork> self, PendingStoryboardImport pending, ModelTask task) -> QCoro::Task<> {
            co_await yieldToEventLoop();
            const auto follow = self ? self->m_model->hooks().followStoryboardImport : nullptr;
            if (follow && !task.source.isCancelled()) {
                try {
                    co_await follow(pending, task.source.token());
                } catch (const std::exception &error) {
                    qCWarning(lcStoryboard) << "following a saved storyboard import ended with" << error.what();
                }
            }
            if (!self)
                co_return;
            // The same rule as for saved generations: only the task still registered under the id
            // takes away the entry and the active mark.
            const auto current = self->m_importTasks.find(pending.id);
            if (current != self->m_importTasks.end() && current->second.serial == task.serial) {
                self->m_importTasks.erase(current);
                self->m_activeImportIDs.remove(pending.id);
            }
        }(QPointer<SavedWork>(this), pending, task);
    }
}

// Starts the first batch item only, and only while no item is active, no quote is showing and no
// confirmation is awaited. It returns quietly when these do not hold, so it can be called whenever
// something may have changed.
void SavedWork::resumeStoryboardBatch()
{
    const OpenStoryboard &open = m_model->openStoryboard();
    if (m_activeBatchItemID || m_batchItems.empty() || m_model->showingQuote() || open.isEmpty()
        || m_model->generationState().which == GenerationState::Case::needsConfirmation)
        return;

    // A copy, because the hooks called below may change the batch list while the item is still in
    // use.
    const StoryboardBatchItem item = m_batchItems.front();
    if (!open.selectedStoryboardID() || *open.selectedStoryboardID() != item.storyboardID) {
        m_model->setActivityText(kOpenBatchStoryboardText);
        return;
    }
    // A saved generation for the same target means that the item's work was already started;
    // starting it again would order the same work twice.
    for (const auto &pending : m_pendingGenerations) {
        if (pending.storyboardTarget && item.matches(*pending.storyboardTarget))
            return; // its generation runs and will complete it
    }
    // Set before the hooks run: a StoryboardBatchHold made during the work takes hold only if it
    // finds this item active.
    setActiveStoryboardBatchItemID(item.id);

    // The last field falls back to the tool's name when the item has no model, so it is not left
    // empty for a source without models.
    const GenerationSourceOption source{item.sourceProviderID, item.sourceProviderName, item.sourceToolName,
        item.sourceModel, item.sourceModel.isEmpty() ? item.sourceToolName : item.sourceModel};
    const AppModelHooks &hooks = m_model->hooks();
    // Tells whether the item's target was found in the open storyboard; a missing target leaves it
    // false and the item is dropped below.
    bool started = false;
    switch (item.targetKind) {
    case StoryboardBatchTargetKind::sceneImage:
    case StoryboardBatchTargetKind::sceneVideo:
    case StoryboardBatchTargetKind::sceneAudio:
        if (const auto *scene = findByID(open.storyboardScenes(), item.targetUID)) {
            started = true;
            if (item.targetKind == StoryboardBatchTargetKind::sceneAudio) {
                if (hooks.generateSpeech)
                    hooks.generateSpeech(*scene, item.prompt, item.voiceID.value_or(QString()), source);
            } else if (hooks.generateForScene) {
                const auto kind = item.targetKind == StoryboardBatchTargetKind::sceneVideo ? CreationKind::video
                                                                                          : CreationKind::image;
                hooks.generateForScene(*scene, kind, source, item.prompt);
            }
        }
        break;
    case StoryboardBatchTargetKind::characterPortrait:
        if (const auto *character = findByID(open.storyboardCharacters(), item.targetUID)) {
            started = true;
            if (hooks.generatePortrait)
                hooks.generatePortrait(*character, item.prompt, source, item.storyboardPicture);
        }
        break;
    case StoryboardBatchTargetKind::referenceSlot:
        // A plain loop, because a slot gives its id through a method, whereas findByID reads a
        // member.
        for (const auto &slot : open.storyboardReferenceSlots()) {
            if (slot.id() == item.targetUID) {
                started = true;
                if (hooks.generateReference)
                    hooks.generateReference(slot, item.prompt, source);
                break;
            }
        }
        break;
    }
    if (!started) {
        // The target is gone from the storyboard, so the item can never be completed; dropping it
        // lets the batch move on to the next one.
        dropStoryboardBatchItem(item);
        return;
    }
    m_model->setActivityText(QStringLiteral("Batch item 1 of %1 is being prepared.").arg(m_batchItems.size()));
}

// When the hook is set it takes over the whole job. Otherwise the item is removed by id and the
// active mark cleared, without which resumeStoryboardBatch would return at once.
void SavedWork::dropStoryboardBatchItem(const StoryboardBatchItem &item)
{
    if (const auto &complete = m_model->hooks().dropStoryboardBatchItem) {
        complete(item);
        return;
    }
    auto items = m_batchItems;
    std::erase_if(items, [&](const StoryboardBatchItem &other) { return other.id == item.id; });
    setStoryboardBatchItems(std::move(items));
    setActiveStoryboardBatchItemID(std::nullopt);
    // Saved and carried on from the event loop, not inside the caller (which may be the batch itself).
    QTimer::singleShot(0, this, [this] {
        try {
            // Writes the list as it stands when the timer fires, so changes made since the drop
            // are included.
            m_storyboardBatchStore->save(m_batchItems);
        } catch (const LocalStoreError &error) {
            qCWarning(lcStoryboard) << "the storyboard batch could not be saved:" << error.message();
        }
        // Runs even after a failed save. If the next target is missing too, it is dropped through
        // another timer, so a row of missing targets takes one turn of the event loop each and
        // does not nest calls.
        resumeStoryboardBatch();
    });
}

// Takes hold of the active batch item if its target is the given one; in other cases m_item stays
// empty and the destructor does nothing. Each real hold draws a new serial, which makes it the
// latest.
StoryboardBatchHold::StoryboardBatchHold(SavedWork &savedWork, const StoryboardAttachmentTarget &target)
    : m_savedWork(&savedWork)
{
    const auto active = savedWork.activeStoryboardBatchItemID();
    if (!active)
        return;
    const auto &items = savedWork.storyboardBatchItems();
    const auto item = std::find_if(items.begin(), items.end(), [&](const StoryboardBatchItem &each) { return each.id == *active; });
    if (item == items.end() || !item->matches(target))
        return;
    m_item = *active;
    m_serial = ++savedWork.m_batchHoldSerial;
}

// Clears the active mark only for the latest hold and only if the same item is still active. With
// holds 1 and 2 on one item, the end of 1 changes nothing and the end of 2 frees it. The item
// stays in the batch list, so a later resumeStoryboardBatch can start it again.
StoryboardBatchHold::~StoryboardBatchHold()
{
    if (m_savedWork && m_item && m_savedWork->m_batchHoldSerial == m_serial
        && m_savedWork->activeStoryboardBatchItemID() == m_item)
        m_savedWork->setActiveStoryboardBatchItemID(std::nullopt);
}

} // namespace tessary
