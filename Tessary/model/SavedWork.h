#pragma once

#include "Tessary/generation/data/ConfirmedCallReceipt.h"
#include "Tessary/generation/data/PendingGeneration.h"
#include "Tessary/generation/data/SentOperation.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/storyboard/data/PendingStoryboardImport.h"
#include "Tessary/storyboard/data/StoryboardBatchItem.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tessary {

class AppModel;
class ConfirmedCallReceiptStore;
class SentOperationStore;
class PendingGenerationStore;
class StoryboardBatchHold;
class PendingStoryboardImportStore;
class StoryboardBatchStore;

// A running task the model may cancel: the cancelling end of its token and which start it was.
struct ModelTask {
    std::uint64_t serial = 0;
    CancellationSource source;
};

// The work that survives a restart: started generations, the receipts of confirmed calls whose answer was not
// read, storyboard imports and the storyboard batch, each kept in its queue file of the signed-out folder, and the
// tasks that follow them. Owned by AppModel
// (`model.savedWork()`); main thread only.
class SavedWork final : public QObject {
    Q_OBJECT

public:
    explicit SavedWork(AppModel &model);
    // Cancels the tracking and import tasks.
    ~SavedWork() override;

    [[nodiscard]] PendingGenerationStore &pendingGenerationStore() { return *m_pendingGenerationStore; }
    [[nodiscard]] ConfirmedCallReceiptStore &confirmedCallReceiptStore() { return *m_confirmedCallReceiptStore; }
    [[nodiscard]] PendingStoryboardImportStore &pendingStoryboardImportStore() { return *m_pendingStoryboardImportStore; }
    [[nodiscard]] StoryboardBatchStore &storyboardBatchStore() { return *m_storyboardBatchStore; }

    [[nodiscard]] const std::vector<PendingGeneration> &pendingGenerations() const { return m_pendingGenerations; }
    void setPendingGenerations(std::vector<PendingGeneration> pending);
    // Confirmed calls sent without their answer having been read, oldest first.
    [[nodiscard]] const std::vector<ConfirmedCallReceipt> &confirmedCallReceipts() const { return m_receipts; }
    void setConfirmedCallReceipts(std::vector<ConfirmedCallReceipt> receipts);
    // Writes a confirmed call's receipt to the receipts file, then keeps it: a paid call is sent only once this
    // returned (a call is never sent on a receipt that only lives in memory). A receipt of a film that names no
    // title of it is kept with the title the film namer gives. Throws LocalStoreError.
    void keepReceipt(const ConfirmedCallReceipt &receipt);
    // What names the film of a receipt's work among the films the program has read (set by the feature that knows
    // them); none: the receipt names no film it knows.
    using FilmNamer = std::function<std::optional<QString>(const ConfirmedCallReceipt &)>;
    void setFilmNamer(FilmNamer namer) { m_filmNamer = std::move(namer); }
    // The receipt with its film's title, where it names none and the namer knows it.
    [[nodiscard]] ConfirmedCallReceipt withFilmTitle(ConfirmedCallReceipt receipt) const;
    // Its answer was read: the receipt goes (a file that cannot be written keeps it for the next launch, where its
    // operation id keeps it from charging twice).
    void forgetReceipt(const QUuid &id);
    // Whether the receipt was forgotten here but the file refused to let it go: the next launch finds it again as a
    // held call (its operation id keeps that from charging twice) unless a later write of the file lands first.
    [[nodiscard]] bool settlingUnwritten(const QUuid &id) const { return m_unwrittenSettlings.contains(id); }
    // The person put the receipt away: the file without it is written first, then it goes from the list; a file
    // that cannot be written keeps it listed (it would be back at the next launch). Throws LocalStoreError.
    void dropReceipt(const QUuid &id);
    // The kept receipt a paid road finds its own lost call under: of that road and key, and made under the account
    // signed in now; none when there is none.
    [[nodiscard]] std::optional<ConfirmedCallReceipt> keptReceipt(const QString &road, const QString &roadKey) const;
    // The kept receipt of that id, whatever its road and account.
    [[nodiscard]] const ConfirmedCallReceipt *receiptWithID(const QUuid &id) const;
    // The account the paid roads call under now (the model's hook); none when signed out or while the account is not
    // known yet. A model without the hook (no sign-in: a road tried alone) calls under one local account.
    [[nodiscard]] std::optional<QString> paidCallAccount() const;
    // Whether the receipt may be offered and sent under the account signed in now: it names that account. A receipt
    // of another account, or of none (written before receipts named one), is never sent under this one.
    [[nodiscard]] bool isOfCurrentAccount(const ConfirmedCallReceipt &receipt) const;
    // The account may have changed (signed in, another account, its profile read after a launch): when it did, the
    // receipts offered change with it and `changed` says so, so that a road finds a lost call of the account that is
    // signed in now.
    void followPaidCallAccount();
    // A confirmed paid call ended (answered, refused or lost): what it may have charged is read again.
    void noteConfirmedCharge() { emit confirmedChargeEnded(); }
    // This receipt's call is on its way (true) or settled for now (false): nothing else sends it meanwhile.
    void markSending(const QUuid &id, bool sending);
    [[nodiscard]] const QSet<QUuid> &sendingReceiptIDs() const { return m_sendingReceiptIDs; }
    // Whether the receipt's call went out before (in this run of the program, or before a quit: every restored
    // receipt did): sending it now is sending it again.
    [[nodiscard]] bool wasSent(const QUuid &id) const { return m_sentReceiptIDs.contains(id); }
    // The request a confirmed call went out with under an operation id (the digest of its tool and arguments without
    // the paid members, sentRequestDigest): an operation id names that request only, in this run of the program and
    // after a relaunch. Written to the sent operations file before the call goes; a disk that refuses it leaves the
    // id known to this run (and to the kept receipt while there is one), and the next note writes it again.
    void noteSentOperation(const QString &operationID, const QString &requestDigest);
    // The digest of the request the operation id went out with; none for an id never sent.
    [[nodiscard]] std::optional<QString> sentOperationDigest(const QString &operationID) const;
    [[nodiscard]] const std::vector<PendingStoryboardImport> &pendingStoryboardImports() const { return m_pendingImports; }
    void setPendingStoryboardImports(std::vector<PendingStoryboardImport> pending);
    [[nodiscard]] const std::vector<StoryboardBatchItem> &storyboardBatchItems() const { return m_batchItems; }
    void setStoryboardBatchItems(std::vector<StoryboardBatchItem> items);
    [[nodiscard]] std::optional<QUuid> activeStoryboardBatchItemID() const { return m_activeBatchItemID; }
    void setActiveStoryboardBatchItemID(std::optional<QUuid> id);
    [[nodiscard]] const QSet<QUuid> &activeTrackingIDs() const { return m_activeTrackingIDs; }
    // A run follows this saved generation itself (true) or no longer (false): no recovery task is started for it
    // meanwhile.
    void markTracking(const QUuid &id, bool tracking);
    // Saved generations whose status could not be read through all the polls allowed, in this run of the program:
    // they stay saved but are not followed again (nor counted as being made) until they are cleared ("Check again")
    // or the program starts again.
    [[nodiscard]] const QSet<QUuid> &stalledGenerationIDs() const { return m_stalledGenerationIDs; }
    void markStalled(const QUuid &id, bool stalled);
    [[nodiscard]] const QSet<QUuid> &activeStoryboardImportIDs() const { return m_activeImportIDs; }
    [[nodiscard]] const std::map<QUuid, ModelTask> &recoveryTasks() const { return m_recoveryTasks; }
    [[nodiscard]] const std::map<QUuid, ModelTask> &storyboardImportTasks() const { return m_importTasks; }

    // Reads the four queue files and the sent operations; an unreadable one leaves its list as it was and shows its own message.
    // A restored music or speech generation outside a storyboard shows the restoring state on the Create screen.
    // Every restored receipt that carries its operation id, and was not set aside, is to be sent again once its
    // provider has a client.
    void restoreQueues();
    // "Restoring a saved generation", or "Restoring <n> saved generations".
    [[nodiscard]] QString restoringGenerationsText() const;
    [[nodiscard]] bool shouldResumeGeneration(const PendingGeneration &pending, const std::optional<QUuid> &providerID) const;
    // Start following saved work whose provider has a client; they skip what already runs. Resuming saved
    // generations first sends again the restored receipts whose provider has a client (each once per launch).
    void resumeSavedGenerations(const std::optional<QUuid> &providerID = std::nullopt);
    void resendRestoredReceipts(const std::optional<QUuid> &providerID = std::nullopt);
    void resumePendingStoryboardImports(const std::optional<QUuid> &providerID = std::nullopt);
    // Starts the first batch item when nothing stands in the way, or says why it cannot.
    void resumeStoryboardBatch();
    // Takes an item whose target is gone off the batch and carries the batch on.
    void dropStoryboardBatchItem(const StoryboardBatchItem &item);
    // Cancels every task that follows saved work (teardown).
    void cancelTasks();
    // Cancels the tracking tasks of saved generations and the tasks that send receipts again; their jobs and
    // receipts stay saved.
    void cancelRecoveryTasks();

signals:
    void changed();
    // A confirmed paid call ended: the balance may have changed.
    void confirmedChargeEnded();

private:
    friend class StoryboardBatchHold;
    [[nodiscard]] ModelTask newTask();

    AppModel *m_model;
    std::unique_ptr<PendingGenerationStore> m_pendingGenerationStore;
    std::unique_ptr<ConfirmedCallReceiptStore> m_confirmedCallReceiptStore;
    std::unique_ptr<SentOperationStore> m_sentOperationStore;
    std::unique_ptr<PendingStoryboardImportStore> m_pendingStoryboardImportStore;
    std::unique_ptr<StoryboardBatchStore> m_storyboardBatchStore;

    std::vector<PendingGeneration> m_pendingGenerations;
    std::vector<ConfirmedCallReceipt> m_receipts;
    FilmNamer m_filmNamer;
    // Restored receipts not sent again yet in this run of the program.
    QSet<QUuid> m_restoredReceiptIDs;
    QSet<QUuid> m_unwrittenSettlings;
    QSet<QUuid> m_sendingReceiptIDs;
    QSet<QUuid> m_sentReceiptIDs;
    // Read from their file at the first use (a call may go before the launch restores the queues): a write never
    // leaves out the ids of earlier runs.
    mutable std::map<QString, SentOperation> m_sentOperations;
    mutable bool m_sentOperationsRead = false;
    // The last write of the sent operations reached the disk.
    bool m_sentOperationsSaved = true;
    void readSentOperations() const;
    // The paid calls' account when followPaidCallAccount last looked.
    std::optional<QString> m_followedAccount;
    std::vector<PendingStoryboardImport> m_pendingImports;
    std::vector<StoryboardBatchItem> m_batchItems;
    std::optional<QUuid> m_activeBatchItemID;
    QSet<QUuid> m_activeTrackingIDs;
    QSet<QUuid> m_stalledGenerationIDs;
    QSet<QUuid> m_activeImportIDs;

    std::uint64_t m_taskSerial = 0;
    std::uint64_t m_batchHoldSerial = 0; // the newest run's hold on the active batch item
    std::map<QUuid, ModelTask> m_recoveryTasks;
    std::map<QUuid, ModelTask> m_resendTasks;
    std::map<QUuid, ModelTask> m_importTasks;
};

// A run's hold on the active batch item, made when the run for a target starts: it holds the item when the active
// marker names an item of the queue that matches the target. However the run ends, the marker is then cleared
// (while it still names that item and no newer run of the item took it over), so the runner takes the item again
// instead of waiting for a run that is over. A run that hands the item on (to a price confirmation) lets go first;
// a run that completes the item clears the marker itself. Main thread only.
class StoryboardBatchHold final {
public:
    StoryboardBatchHold(SavedWork &savedWork, const StoryboardAttachmentTarget &target);
    ~StoryboardBatchHold();
    StoryboardBatchHold(const StoryboardBatchHold &) = delete;
    StoryboardBatchHold &operator=(const StoryboardBatchHold &) = delete;

    // The item's turn goes on elsewhere: ending the run leaves the marker alone.
    void handOver() { m_item.reset(); }

private:
    QPointer<SavedWork> m_savedWork;
    std::optional<QUuid> m_item;
    std::uint64_t m_serial = 0;
};

} // namespace tessary
