/*
 * Loads and saves the JSON files of one account folder: the library with its note of unwritten
 * pieces, the remote library cache and the work queues. Each store pairs its main file with an
 * UnreadableFileGuard: a failed load reports to the guard, and save() asks it before writing.
 * Library and cache loads turn an unreadable file into an empty result, while a queue load throws.
 * The static read() and write() of the cache go past the guard, so their callers must pair them
 * with finishLoad() and checkBeforeSave() on the store's thread.
 */
#include "Tessary/model/LocalStores.h"

#include "Tessary/mcp/JSONPullReader.h"
#include "Tessary/model/DataFolders.h"
#include "Tessary/model/RemoteLibraryCacheReading.h"
#include "Tessary/platform/Logging.h"
#include "Tessary/storyboard/data/StoredRecordReading.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <iterator>

namespace tessary {

namespace {

// Sets the file aside and passes the error on, leaving the outcome to the caller: loadLibraryFile
// turns it into an empty library, QueueStore::load lets it through. No value means there was
// nothing to read.
std::optional<JSONValue> readOrSetAside(const QString &path, qint64 limit, const UnreadableFileGuard &guard)
{
    try {
        return storefiles::readJSON(path, limit);
    } catch (const LocalStoreError &) {
        guard.setAside();
        throw;
    }
}

} // namespace

void UnreadableFileGuard::setAside() const
{
    // Whatever is in the store's place goes aside: a dangling link or a FIFO as much as a damaged file.
    if (!keptfiles::occupied(m_path)) {
        // Once nothing is in the way, for instance after the file was removed by hand, saves are
        // allowed again.
        m_unmovedFile = false;
        return;
    }
    // The flag remembers a failed move, and checkBeforeSave acts on it later.
    m_unmovedFile = !storefiles::moveAside(m_path, m_clock ? m_clock() : QDateTime::currentDateTimeUtc());
}

// In the usual case this returns without touching the disk. After a failed move each save tries
// the move once more and goes ahead if it now works, so a passing obstacle does not block the
// store for good.
void UnreadableFileGuard::checkBeforeSave() const
{
    if (!m_unmovedFile)
        return;
    setAside();
    if (m_unmovedFile) {
        throw LocalStoreError(LocalStoreError::Case::unwritable,
            QStringLiteral("The unreadable file %1 could not be moved aside, so it is not written over.")
                .arg(QFileInfo(m_path).fileName()));
    }
}

// The clock is copied into m_clock and then moved into the guard. This relies on the class
// declaring m_clock before m_guard, since members are built in declaration order; m_metadataURL
// must precede the guard for the same reason.
AssetStore::AssetStore(const QString &folder, StoreClock clock)
    : m_metadataURL(QDir(folder).filePath(QLatin1String(kMetadataFileName)))
    , m_unwrittenURL(QDir(folder).filePath(QLatin1String(kUnwrittenPiecesFileName)))
    , m_assetsDirectory(QDir(folder).filePath(QLatin1String(kMediaFolderName)))
    , m_clock(clock)
    , m_guard(m_metadataURL, std::move(clock))
{
    makeOwnerOnlyFolder(m_assetsDirectory);
    applyOwnerOnly(m_metadataURL);
}

// With noted pieces C, B and a library of B, A, the result is C, B, A: only C is taken from the
// note, and for B the library's own record is kept.
std::vector<GeneratedAsset> AssetStore::load() const
{
    std::vector<GeneratedAsset> library = loadLibraryFile();
    const std::vector<GeneratedAsset> unwritten = readUnwritten();
    if (unwritten.empty())
        return library;
    std::vector<GeneratedAsset> merged;
    merged.reserve(unwritten.size() + library.size());
    for (const GeneratedAsset &piece : unwritten) {
        const auto known = [&piece](const GeneratedAsset &asset) { return asset.id == piece.id; };
        if (std::none_of(library.begin(), library.end(), known) && std::none_of(merged.begin(), merged.end(), known))
            merged.push_back(piece);
    }
    // Logged before the library is appended, while the size still counts the added pieces alone.
    // It can be 0 when the library already has them all; the save below still runs then and clears
    // the note.
    qCInfo(lcModel) << merged.size() << "pieces made while the library could not be written are taken in";
    merged.insert(merged.end(), std::make_move_iterator(library.begin()), std::make_move_iterator(library.end()));
    try {
        save(merged);
    } catch (const LocalStoreError &error) {
        // The merged list is returned even so. save() removes the note only after the library has
        // been written, so the next load can merge the same pieces again.
        qCWarning(lcModel) << "the library could not be written with the noted pieces, which stay noted:" << error.message();
    }
    return merged;
}

// Both kinds of failure are logged and then leave the try block for the move at the end; a missing
// note returns early and moves nothing.
std::vector<GeneratedAsset> AssetStore::readUnwritten() const
{
    try {
        const auto json = storefiles::readJSON(m_unwrittenURL, kLargestQueueFileBytes);
        if (!json)
            return {};
        return generatedAssetsFromJSON(*json);
    } catch (const LocalStoreError &error) {
        qCWarning(lcModel) << "the note of pieces not in the library could not be read:" << error.message();
    } catch (const JSONDecodeError &error) {
        qCWarning(lcModel) << "the note of pieces not in the library does not decode:" << error.what();
    }
    // Kept aside for a look by hand, never written over.
    storefiles::moveAside(m_unwrittenURL, m_clock ? m_clock() : QDateTime::currentDateTimeUtc());
    return {};
}

// Going backwards while inserting at the front keeps the order of `assets`. With X, B noted and A,
// B given, B is replaced and put first (B, X), then A goes before it (A, B, X). A piece noted
// again thus takes the place of its older record.
void AssetStore::noteUnwritten(const std::vector<GeneratedAsset> &assets) const
{
    std::vector<GeneratedAsset> noted = readUnwritten();
    for (auto piece = assets.rbegin(); piece != assets.rend(); ++piece) {
        std::erase_if(noted, [&piece](const GeneratedAsset &asset) { return asset.id == piece->id; });
        noted.insert(noted.begin(), *piece);
    }
    storefiles::writeJSON(m_unwrittenURL, toJSON(noted), true);
}

void AssetStore::forgetUnwrittenOutside(const std::vector<GeneratedAsset> &library) const
{
    if (!keptfiles::occupied(m_unwrittenURL))
        return;
    std::vector<GeneratedAsset> noted = readUnwritten();
    const std::size_t before = noted.size();
    std::erase_if(noted, [&library](const GeneratedAsset &piece) {
        return std::none_of(library.begin(), library.end(), [&piece](const GeneratedAsset &asset) { return asset.id == piece.id; });
    });
    // Nothing was dropped, so the file is left alone. This also ends the call when the note was
    // unreadable, as readUnwritten then gives an empty list.
    if (noted.size() == before)
        return;
    try {
        // A note with no pieces left is deleted instead of being kept as an empty list.
        if (noted.empty())
            QFile::remove(m_unwrittenURL);
        else
            storefiles::writeJSON(m_unwrittenURL, toJSON(noted), true);
    } catch (const LocalStoreError &error) {
        qCWarning(lcModel) << "the note of pieces not in the library could not be written:" << error.message();
    }
}

// There are two ways to fail: readOrSetAside has already moved a file it could not read, while one
// that reads but does not decode is moved here. Both record a reason and end in an empty library.
std::vector<GeneratedAsset> AssetStore::loadLibraryFile() const
{
    // Cleared first, so that the reason describes this load and not an earlier one.
    m_unreadableReason.reset();
    try {
        const auto json = readOrSetAside(m_metadataURL, kLargestFileBytes, m_guard);
        if (!json)
            return {};
        try {
            return generatedAssetsFromJSON(*json);
        } catch (const JSONDecodeError &error) {
            m_guard.setAside();
            qCWarning(lcModel) << "the library file does not decode:" << error.what();
            m_unreadableReason = QStringLiteral("The data is not in the expected form (%1).").arg(QString::fromUtf8(error.what()));
        }
    } catch (const LocalStoreError &error) {
        qCWarning(lcModel) << "the library file could not be read:" << error.message();
        m_unreadableReason = error.message();
    }
    return {};
}

// The order matters: the guard is asked first, then the library is written, and only then does the
// note go. An exception from either of the first two steps leaves the note in place for the next
// load.
void AssetStore::save(const std::vector<GeneratedAsset> &assets) const
{
    m_guard.checkBeforeSave();
    storefiles::writeJSON(m_metadataURL, toJSON(assets), true);
    // The library now holds every piece the note held (or the person let one go since).
    if (keptfiles::occupied(m_unwrittenURL) && !QFile::remove(m_unwrittenURL))
        qCWarning(lcModel) << "the note of pieces not in the library could not be removed";
}

RemoteLibraryStore::RemoteLibraryStore(const QString &folder, StoreClock clock)
    : m_fileURL(QDir(folder).filePath(QLatin1String(kFileName)))
    , m_guard(m_fileURL, std::move(clock))
{
    makeOwnerOnlyFolder(folder);
    applyOwnerOnly(m_fileURL);
}

std::optional<RemoteLibraryCacheSnapshot> RemoteLibraryStore::load() const
{
    return finishLoad(read(m_fileURL));
}

// Does not touch the guard, whose flag has no locking and belongs to the store's thread. An
// unreadable file is only reported in the outcome, and finishLoad acts on it.
RemoteLibraryStore::ReadOutcome RemoteLibraryStore::read(const QString &fileURL)
{
    try {
        // Straight from the bytes into the snapshot: a large library's value tree would cost more than its assets.
        const auto bytes = storefiles::readBytes(fileURL, kLargestFileBytes, json::PullReader::kPadding);
        if (!bytes)
            return {};
        return {readRemoteLibraryCache(*bytes), false};
    } catch (const LocalStoreError &error) {
        qCInfo(lcModel) << "the library cache could not be read:" << error.message();
    } catch (const JSONDecodeError &error) {
        qCInfo(lcModel) << "the library cache does not decode:" << error.what();
    }
    return {std::nullopt, true};
}

QFuture<std::shared_ptr<RemoteLibraryStore::ReadOutcome>> RemoteLibraryStore::readInBackground(
    QString fileURL, std::function<void()> before)
{
    // The task owns its path and callback and uses nothing of the store, so the store may be
    // destroyed while it runs.
    return QtConcurrent::run([fileURL = std::move(fileURL), before = std::move(before)] {
        if (before)
            before();
        return std::make_shared<ReadOutcome>(read(fileURL));
    });
}

// Until this has run, the guard knows nothing of what a background read found, so it must come
// before the next save. The outcome is taken by value and its snapshot moved out; a caller that
// moves the outcome in avoids copying the assets.
std::optional<RemoteLibraryCacheSnapshot> RemoteLibraryStore::finishLoad(ReadOutcome outcome) const
{
    // Kept aside like every unreadable store file, so the next sync does not write over it unseen.
    if (outcome.unreadable)
        m_guard.setAside();
    return std::move(outcome.snapshot);
}

void RemoteLibraryStore::save(const RemoteLibraryCacheSnapshot &snapshot) const
{
    m_guard.checkBeforeSave();
    write(m_fileURL, snapshot);
}

// Asks no guard itself: a caller that skips save() must call checkBeforeSave() first, or an
// unreadable file still in place could be replaced.
void RemoteLibraryStore::write(const QString &fileURL, const RemoteLibraryCacheSnapshot &snapshot)
{
    storefiles::writeJSON(fileURL, snapshot.toJSON(), true);
}

template<typename Record>
QueueStore<Record>::QueueStore(const QString &folder, const char *fileName, StoreClock clock, keptfiles::Check check)
    : m_fileURL(QDir(folder).filePath(QLatin1String(fileName)))
    , m_guard(m_fileURL, std::move(clock))
    , m_check(check)
{
    makeOwnerOnlyFolder(folder);
    applyOwnerOnly(m_fileURL);
}

// Loading is all or nothing: if the second of three records does not decode, none is returned and
// the file is moved aside with all three in it.
template<typename Record>
std::vector<Record> QueueStore<Record>::load() const
{
    // Outside the try block, because the helper has already set the file aside when it throws.
    const auto json = readOrSetAside(m_fileURL, kLargestQueueFileBytes, m_guard);
    if (!json)
        return {};
    try {
        const JSONValue::Array *elements = json->asArray();
        // A document that is valid JSON but not a list takes the same path as a bad record.
        if (!elements)
            throw JSONDecodeError("Expected a list");
        std::vector<Record> records;
        records.reserve(elements->size());
        for (const JSONValue &element : *elements)
            records.push_back(Record::decode(element));
        return records;
    } catch (const JSONDecodeError &error) {
        m_guard.setAside();
        // Rethrown as a LocalStoreError, so callers see the same type for a file that cannot be
        // read and one that does not decode.
        throw LocalStoreError(LocalStoreError::Case::undecodable,
            QStringLiteral("The data is not in the expected form (%1).").arg(QString::fromUtf8(error.what())));
    }
}

template<typename Record>
void QueueStore<Record>::save(const std::vector<Record> &records) const
{
    m_guard.checkBeforeSave();
    // m_check carries the choice made at construction, so a store built with readBack has each
    // save verified without its callers asking for it.
    storefiles::writeJSON(m_fileURL, storedRecordsJSON(records), true, m_check);
}

// The member bodies are in this source file and the header declares these instantiations extern. A
// new record type needs a line in both places, or its store will not link.
template class QueueStore<PendingGeneration>;
template class QueueStore<ConfirmedCallReceipt>;
template class QueueStore<PendingStoryboardImport>;
template class QueueStore<StoryboardBatchItem>;
template class QueueStore<SentOperation>;

} // namespace tessary
