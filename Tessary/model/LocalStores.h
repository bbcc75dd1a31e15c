#pragma once

#include "Tessary/generation/data/ConfirmedCallReceipt.h"
#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/generation/data/PendingGeneration.h"
#include "Tessary/generation/data/SentOperation.h"
#include "Tessary/generation/data/RemoteLibraryCacheSnapshot.h"
#include "Tessary/model/StoreFiles.h"
#include "Tessary/storyboard/data/PendingStoryboardImport.h"
#include "Tessary/storyboard/data/StoryboardBatchItem.h"

#include <QDateTime>
#include <QFuture>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tessary {

struct MediaConfiguration;
struct ResultParsingConfiguration;

// The stores own the program's local files in one account folder; each is the only reader and writer of its
// files. Every save rewrites the whole file in one atomic replacement (a failed save leaves the old file), files
// are owner-only (0600). Stores are used on the main thread one call at a time, which is what keeps two
// accesses to one file from overlapping; their files are small.

// Gives the current time for the names of files moved aside.
using StoreClock = std::function<QDateTime()>;

// Keeps an unreadable store file from being written over: the file is moved aside when it is found unreadable,
// and when that fails, every save is refused (and the move tried again) while the file is still there.
class UnreadableFileGuard {
public:
    UnreadableFileGuard(QString path, StoreClock clock) : m_path(std::move(path)), m_clock(std::move(clock)) {}
    // The file at the path could not be read or decoded.
    void setAside() const;
    // Throws LocalStoreError(unwritable) while an unreadable file that could not be moved aside is in the way.
    void checkBeforeSave() const;

private:
    QString m_path;
    StoreClock m_clock;
    mutable bool m_unmovedFile = false;
};

// The local library ("library.json") and its media folder ("Media"), with the note of pieces made while the library
// could not be written ("pieces-not-in-library-v1.json": a small file that fits where the library does not).
class AssetStore {
public:
    static constexpr char kMetadataFileName[] = "library.json";
    static constexpr char kUnwrittenPiecesFileName[] = "pieces-not-in-library-v1.json";
    static constexpr char kMediaFolderName[] = "Media";
    // Far above a library of tens of thousands of pieces; a larger file is set aside unread.
    static constexpr qint64 kLargestFileBytes = qint64(64) * 1024 * 1024;

    // Creates the media folder (owner-only); a failure shows later as a write error.
    AssetStore(const QString &folder, StoreClock clock);

    [[nodiscard]] const QString &metadataURL() const { return m_metadataURL; }
    [[nodiscard]] const QString &assetsDirectory() const { return m_assetsDirectory; }

    // The saved library: empty when the file is missing. An unreadable file is moved aside (so that the next
    // save cannot destroy it) and gives an empty library. The pieces noted while the library could not be written
    // come first, each once; the library is then written with them (the note stays while that is refused).
    [[nodiscard]] std::vector<GeneratedAsset> load() const;
    // Why the last load found the file unreadable (and set it aside), once; none when it read or there was none.
    [[nodiscard]] std::optional<QString> takeUnreadableReason() const { return std::exchange(m_unreadableReason, {}); }
    // Throws LocalStoreError. Once the library is written, the note of pieces not in it goes.
    void save(const std::vector<GeneratedAsset> &assets) const;
    // Notes pieces the library could not be written with, beside what the note holds already, so that the next load
    // takes them in. Throws LocalStoreError when the note cannot be written either.
    void noteUnwritten(const std::vector<GeneratedAsset> &assets) const;
    // The library changed while it could not be written: a noted piece no longer in `library` (the person let it go)
    // leaves the note, so that the next load does not bring it back. Never throws.
    void forgetUnwrittenOutside(const std::vector<GeneratedAsset> &library) const;
    [[nodiscard]] const QString &unwrittenPiecesURL() const { return m_unwrittenURL; }

    // Turns one tool result into library records: media it links to by URL, then pictures it carries inline
    // (written to the media folder). An answer without a status word but with "ready" true (a catalogue run's)
    // has the first completed status. Throws LocalStoreError when writing an inline picture fails; pictures
    // written before stay on disk.
    [[nodiscard]] GenerationOutput importToolResult(const JSONValue &payload, CreationKind kind,
        const QString &providerName, const QString &prompt, const std::optional<QUuid> &generationID,
        const ResultParsingConfiguration &results, const MediaConfiguration &media) const;
    // The library record of a catalogue run's finished media, as importToolResult makes it of an answer that
    // links to `url` alone.
    [[nodiscard]] GeneratedAsset importToolRunResult(const QUrl &url, CreationKind kind, const QString &providerName,
        const QString &prompt, const std::optional<QUuid> &generationID, const MediaConfiguration &media) const;

private:
    [[nodiscard]] std::vector<GeneratedAsset> loadLibraryFile() const;
    // The noted pieces; none when there is no note (an unreadable one is set aside).
    [[nodiscard]] std::vector<GeneratedAsset> readUnwritten() const;

    QString m_metadataURL;
    QString m_unwrittenURL;
    QString m_assetsDirectory;
    StoreClock m_clock;
    UnreadableFileGuard m_guard;
    mutable std::optional<QString> m_unreadableReason;
};

// The cached copy of the remote library ("account-library-v1.json").
class RemoteLibraryStore {
public:
    static constexpr char kFileName[] = "account-library-v1.json";
    // The largest store: the whole remote library of a busy account.
    static constexpr qint64 kLargestFileBytes = qint64(256) * 1024 * 1024;

    // What reading the file gave: the snapshot, nothing (no file), or an unreadable file.
    struct ReadOutcome {
        std::optional<RemoteLibraryCacheSnapshot> snapshot;
        bool unreadable = false;
    };

    RemoteLibraryStore(const QString &folder, StoreClock clock);
    [[nodiscard]] const QString &fileURL() const { return m_fileURL; }
    // None when missing or unreadable (a cache: nothing is lost by reading it as empty).
    [[nodiscard]] std::optional<RemoteLibraryCacheSnapshot> load() const;
    // The two halves of load(): reading and decoding, which touches nothing but the file and may run on a
    // worker thread (a large library takes a while), then the outcome taken on the store's thread.
    [[nodiscard]] static ReadOutcome read(const QString &fileURL);
    // read() on a worker thread, `before` (a test's hold, or nothing) running there first. The outcome comes back
    // by pointer: a future hands out copies of its result, and a copy of tens of thousands of assets (and its
    // later destruction) would cost the main thread what reading elsewhere saved it.
    [[nodiscard]] static QFuture<std::shared_ptr<ReadOutcome>> readInBackground(
        QString fileURL, std::function<void()> before = {});
    [[nodiscard]] std::optional<RemoteLibraryCacheSnapshot> finishLoad(ReadOutcome outcome) const;
    // Throws LocalStoreError.
    void save(const RemoteLibraryCacheSnapshot &snapshot) const;
    // The two halves of save(): the check that no unreadable file is in the way, taken on the store's thread, then
    // encoding and writing, which touch nothing but the file and may run on a worker thread. Both throw
    // LocalStoreError.
    void checkBeforeSave() const { m_guard.checkBeforeSave(); }
    static void write(const QString &fileURL, const RemoteLibraryCacheSnapshot &snapshot);

private:
    QString m_fileURL;
    UnreadableFileGuard m_guard;
};

// Saved work waiting for the service: thousands of entries at most.
inline constexpr qint64 kLargestQueueFileBytes = qint64(16) * 1024 * 1024;

// A queue of saved work kept as one JSON list, read with the record's strict reader (`Record::decode`).
template<typename Record>
class QueueStore {
public:
    // `check` readBack: every save is read back from disk before it returns (a file whose loss costs money).
    QueueStore(const QString &folder, const char *fileName, StoreClock clock,
        keptfiles::Check check = keptfiles::Check::none);

    [[nodiscard]] const QString &fileURL() const { return m_fileURL; }
    // The saved list; empty when the file is missing. An unreadable or undecodable file is moved aside to
    // "<name>.unreadable-<time>" and LocalStoreError is thrown, so the queue starts empty and the next save
    // cannot overwrite work that might still be recovered by hand.
    [[nodiscard]] std::vector<Record> load() const;
    // Writes the whole list, an empty one as "[]". Throws LocalStoreError.
    void save(const std::vector<Record> &records) const;

private:
    QString m_fileURL;
    UnreadableFileGuard m_guard;
    keptfiles::Check m_check;
};

class PendingGenerationStore final : public QueueStore<PendingGeneration> {
public:
    static constexpr const char *kFileName = kPendingGenerationsFileName;
    PendingGenerationStore(const QString &folder, StoreClock clock) : QueueStore(folder, kFileName, std::move(clock)) {}
};

class PendingStoryboardImportStore final : public QueueStore<PendingStoryboardImport> {
public:
    static constexpr const char *kFileName = kPendingStoryboardImportsFileName;
    PendingStoryboardImportStore(const QString &folder, StoreClock clock)
        : QueueStore(folder, kFileName, std::move(clock))
    {
    }
};

// The receipts of confirmed start calls whose answer was not read, kept beside the recovery queue. A save returns
// only once the file has been read back as written: a paid call is never sent on a receipt the disk did not keep.
class ConfirmedCallReceiptStore final : public QueueStore<ConfirmedCallReceipt> {
public:
    static constexpr const char *kFileName = kConfirmedCallReceiptsFileName;
    ConfirmedCallReceiptStore(const QString &folder, StoreClock clock)
        : QueueStore(folder, kFileName, std::move(clock), keptfiles::Check::readBack)
    {
    }
};

// The operation ids confirmed calls went out under, each with the digest of its request, kept beside the receipts so
// that a quote naming one again after a relaunch is not taken for another request.
class SentOperationStore final : public QueueStore<SentOperation> {
public:
    static constexpr const char *kFileName = kSentOperationsFileName;
    SentOperationStore(const QString &folder, StoreClock clock) : QueueStore(folder, kFileName, std::move(clock)) {}
};

class StoryboardBatchStore final : public QueueStore<StoryboardBatchItem> {
public:
    static constexpr const char *kFileName = kStoryboardBatchFileName;
    StoryboardBatchStore(const QString &folder, StoreClock clock) : QueueStore(folder, kFileName, std::move(clock)) {}
};

extern template class QueueStore<PendingGeneration>;
extern template class QueueStore<ConfirmedCallReceipt>;
extern template class QueueStore<PendingStoryboardImport>;
extern template class QueueStore<StoryboardBatchItem>;
extern template class QueueStore<SentOperation>;

} // namespace tessary
