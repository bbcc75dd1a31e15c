// The one writer and reader of the files the program keeps: a write that the disk refuses (a full disk, here a
// file size limit in a child process) leaves the old file and no temporary file, with the system's reason; a
// store's place holding a FIFO, a link or an oversized file is set aside without waiting or reading it.
#include "ModelTestSupport.h"
#include "Tessary/model/LocalStores.h"
#include "Tessary/model/StoreFiles.h"
#include "Tessary/platform/KeptFiles.h"
#include "tests/support/FileBytes.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/HostileStoreFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <functional>

#include <sys/stat.h>

using namespace tessary;
using tessary::test::HostileFile;

namespace {

// Records and store clocks in these tests share this one instant, so the length of a written
// record does not depend on when the test runs.
const QDateTime kNow = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);

StoreClock fixedClock()
{
    return [] { return kNow; };
}

// One record of about a kilobyte, so that a count of them reaches a size.
QString longPrompt(int index)
{
    // The filler is plain ASCII, one byte per character in UTF-8: for index 7 the prefix takes 8
    // characters and the whole prompt 908.
    return QStringLiteral("piece %1 ").arg(index) + QString(900, u'p');
}

// The id is new on each call, but a UUID's text has a fixed length. Two runs over the same indexes
// therefore give files of equal size and different bytes, which the exact size limits below depend
// on.
GeneratedAsset asset(int index)
{
    GeneratedAsset made;
    made.id = QUuid::createUuid();
    made.createdAt = kNow;
    made.kind = MediaKind::image;
    made.title = QStringLiteral("Picture %1").arg(index);
    made.prompt = longPrompt(index);
    made.sourceURL = QUrl(QStringLiteral("https://cdn.example.com/%1.png").arg(index));
    made.status = QStringLiteral("completed");
    return made;
}

ConfirmedCallReceipt receipt(int index)
{
    ConfirmedCallReceipt made;
    made.id = QUuid::createUuid();
    made.createdAt = kNow;
    made.providerID = QUuid::createUuid();
    made.providerName = QStringLiteral("Vemaris");
    made.toolName = QStringLiteral("generate_image");
    // The long prompt is put in twice, here and in `prompt`, so one receipt carries more than
    // 1,800 characters of it.
    made.arguments.emplace(QStringLiteral("prompt"), JSONValue(longPrompt(index)));
    made.operationID = QUuid::createUuid().toString(QUuid::WithoutBraces);
    made.expectedCost = 4;
    made.prompt = longPrompt(index);
    return made;
}

// A writer of the table: writes `count` records into the store of `folder`; the failure's text, none on success.
struct Writer {
    const char *name;
    QString fileName;
    std::function<std::optional<QString>(const QString &folder, int count)> write;
    // Names that may rightly stand beside the file, such as the library's media folder; without
    // them the search for leftover temporary files would report that folder.
    QStringList alsoInFolder;
};

// Brings the stores, which throw, to the form keptfiles::replace returns by itself: the reason, or
// nothing on success. Only LocalStoreError is turned into text; another exception passes through
// to the caller.
std::optional<QString> failureOf(const std::function<void()> &write)
{
    try {
        write();
    } catch (const LocalStoreError &error) {
        return error.message();
    }
    return std::nullopt;
}

// The table runs from the lowest layer up to whole stores. Each call builds its own store object,
// so nothing is carried in memory from one write to the next, and the file is the only state.
std::vector<Writer> writers()
{
    // Here a record is 1,000 bytes: the 6,144-byte case takes 7 of them (7,000 bytes) and the
    // 40,960-byte case takes 41 (41,000 bytes).
    const auto bytes = [](int count) { return QByteArray(count * 1000, 'b'); };
    return {
        {"keptfiles::replace", QStringLiteral("plain.bin"),
            [bytes](const QString &folder, int count) {
                return keptfiles::replace(QDir(folder).filePath(QStringLiteral("plain.bin")), bytes(count));
            },
            {}},
        {"storefiles::writeBytes", QStringLiteral("bytes.bin"),
            [bytes](const QString &folder, int count) {
                return failureOf([&] {
                    storefiles::writeBytes(QDir(folder).filePath(QStringLiteral("bytes.bin")), bytes(count), true);
                });
            },
            {}},
        {"storefiles::writeJSON", QStringLiteral("value.json"),
            [](const QString &folder, int count) {
                JSONValue::Array list;
                for (int index = 0; index < count; ++index)
                    list.push_back(JSONValue(longPrompt(index)));
                return failureOf([&] {
                    storefiles::writeJSON(QDir(folder).filePath(QStringLiteral("value.json")), JSONValue(list), true);
                });
            },
            {}},
        {"the library", QLatin1String(AssetStore::kMetadataFileName),
            [](const QString &folder, int count) {
                std::vector<GeneratedAsset> assets;
                for (int index = 0; index < count; ++index)
                    assets.push_back(asset(index));
                return failureOf([&] { AssetStore(folder, fixedClock()).save(assets); });
            },
            {QLatin1String(AssetStore::kMediaFolderName)}},
        {"the account library cache", QLatin1String(RemoteLibraryStore::kFileName),
            [](const QString &folder, int count) {
                RemoteLibraryCacheSnapshot snapshot;
                for (int index = 0; index < count; ++index)
                    snapshot.assets.push_back(asset(index));
                return failureOf([&] { RemoteLibraryStore(folder, fixedClock()).save(snapshot); });
            },
            {}},
        {"the paid calls' receipts", QLatin1String(ConfirmedCallReceiptStore::kFileName),
            [](const QString &folder, int count) {
                std::vector<ConfirmedCallReceipt> receipts;
                for (int index = 0; index < count; ++index)
                    receipts.push_back(receipt(index));
                return failureOf([&] { ConfirmedCallReceiptStore(folder, fixedClock()).save(receipts); });
            },
            {}},
    };
}

// The size the writer makes of `count` records (written once in a folder of its own).
qint64 sizeOf(const Writer &writer, int count)
{
    QTemporaryDir scratch;
    // A failed write counts as -1, smaller than any size asked for, so countFor goes on to its cap
    // and the test's ASSERT_GE reports it.
    if (writer.write(scratch.path(), count))
        return -1;
    return QFileInfo(QDir(scratch.path()).filePath(writer.fileName)).size();
}

// The fewest records that make a file of at least `bytes`.
int countFor(const Writer &writer, qint64 bytes)
{
    // Every step writes a whole file in a scratch folder, since the size of the encoded records is
    // not known beforehand. The cap of 1000 ends the search when a writer keeps failing or never
    // grows.
    int count = 1;
    while (sizeOf(writer, count) < bytes && count < 1000)
        ++count;
    return count;
}

} // namespace

// Each case puts down a small old file, then attempts a larger write in a child process twice:
// with a limit one byte short, and with one that just fits. The limit binds only the child, while
// this process inspects the folder both share.
TEST(KeptFiles, AWriteTheDiskRefusesLeavesTheOldFileAndNoTemporaryFile)
{
    // Under Qt's 16 KB write buffer and over it: a small file was once only buffered, and its failure lost.
    const qint64 sizes[] = {6 * 1024, 40 * 1024};
    // EFBIG is what the system reports for a write past the file size limit. Its text is asked for
    // rather than spelled out, so the comparison does not depend on the system's wording.
    const QString tooLarge = qt_error_string(EFBIG);
    for (const Writer &writer : writers()) {
        for (const qint64 size : sizes) {
            SCOPED_TRACE(std::string(writer.name) + ", " + std::to_string(size) + " bytes");
            const int count = countFor(writer, size);
            const qint64 newSize = sizeOf(writer, count);
            ASSERT_GE(newSize, size);
            // Both sizes must fall on the same side of 16,384 bytes. If the last record added
            // carried the small case past that, both cases would test the large path and the
            // buffered one would go untested.
            ASSERT_EQ(size < 16 * 1024, newSize < 16 * 1024) << "the case stays on its side of the buffer";

            QTemporaryDir folder;
            // The old file holds a single record, so it fits well under the limit and can be told
            // from the larger content that is refused.
            ASSERT_EQ(writer.write(folder.path(), 1), std::nullopt);
            const QString path = QDir(folder.path()).filePath(writer.fileName);
            const QByteArray before = test::fileBytes(path);
            ASSERT_FALSE(before.isEmpty());

            // Only the last byte is over the limit: 7,000 bytes are written with room for 6,999. A
            // writer that ignored the result of its final flush would pass this off as a success.
            const test::LimitedWrite refused =
                test::writeWithFileSizeLimit(newSize - 1, [&] { return writer.write(folder.path(), count); });
            // A child that was killed has no result to read, so this is asserted before its other
            // fields are looked at.
            ASSERT_TRUE(refused.exited);
            EXPECT_TRUE(refused.failed);
            EXPECT_TRUE(refused.message.contains(tooLarge)) << refused.message.toStdString();
            // This is Qt's placeholder for an error without a recorded reason; seeing it would
            // mean the system's reason was lost on the way up.
            EXPECT_FALSE(refused.message.contains(QStringLiteral("Unknown error")));
            EXPECT_EQ(test::fileBytes(path), before);
            EXPECT_EQ(test::namesBesides(folder.path(), QStringList{writer.fileName} + writer.alsoInFolder),
                QStringList());

            // The limit is tight: the same write with room for exactly its bytes goes through.
            const test::LimitedWrite taken =
                test::writeWithFileSizeLimit(newSize, [&] { return writer.write(folder.path(), count); });
            ASSERT_TRUE(taken.exited);
            EXPECT_FALSE(taken.failed) << taken.message.toStdString();
            // Sizes are compared, not bytes: the child made records with new random ids, which
            // this process never sees.
            EXPECT_EQ(QFileInfo(path).size(), newSize);
            EXPECT_EQ(test::namesBesides(folder.path(), QStringList{writer.fileName} + writer.alsoInFolder),
                QStringList());
        }
    }
}

TEST(KeptFiles, AReplacementIsOwnerOnlyInOwnerOnlyFoldersOrKeepsThePersonsMode)
{
    QTemporaryDir root;
    const QString nested = QDir(root.path()).filePath(QStringLiteral("made/for/it/file.json"));
    ASSERT_EQ(keptfiles::replace(nested, "{}"), std::nullopt);
    // Every level made on the way is checked, since one created with the usual mode would go
    // unnoticed if only the innermost were looked at.
    for (const QString &made : {QStringLiteral("made"), QStringLiteral("made/for"), QStringLiteral("made/for/it")}) {
        struct stat status {};
        ASSERT_EQ(::lstat(QFile::encodeName(QDir(root.path()).filePath(made)).constData(), &status), 0);
        // The mask drops the file type from st_mode and keeps the permission bits together with
        // setuid, setgid and sticky, so none of those may be set either.
        EXPECT_EQ(status.st_mode & 07777, 0700u) << made.toStdString();
    }
    struct stat status {};
    ASSERT_EQ(::lstat(QFile::encodeName(nested).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);

    // A file the person chose keeps the mode it had.
    const QString chosen = QDir(root.path()).filePath(QStringLiteral("export.srt"));
    ASSERT_EQ(keptfiles::replace(chosen, "old", keptfiles::Access::asBefore), std::nullopt);
    ::chmod(QFile::encodeName(chosen).constData(), 0640);
    // 0640 differs from the 0600 of an owner-only file, so finding it after this second write
    // shows that the mode was carried over to the new content.
    ASSERT_EQ(keptfiles::replace(chosen, "new", keptfiles::Access::asBefore), std::nullopt);
    ASSERT_EQ(::lstat(QFile::encodeName(chosen).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(test::fileBytes(chosen), "new");

    // A folder in the file's place, or a missing folder for a file the person names: refused with the reason.
    const std::optional<QString> intoFolder = keptfiles::replace(QDir(root.path()).filePath(QStringLiteral("made")), "x");
    // Asserted, not expected, because the next line dereferences the reason.
    ASSERT_TRUE(intoFolder.has_value());
    EXPECT_EQ(*intoFolder, qt_error_string(EISDIR));
    // With asBefore a missing parent folder is an error, whereas the default access made three
    // levels of them at the top of this test.
    EXPECT_TRUE(keptfiles::replace(QDir(root.path()).filePath(QStringLiteral("none/x.srt")), "x",
        keptfiles::Access::asBefore).has_value());
    EXPECT_EQ(test::namesBesides(QDir(root.path()).filePath(QStringLiteral("made/for/it")), {QStringLiteral("file.json")}),
        QStringList());
}

TEST(KeptFiles, ASaveReplacesALinkItselfAndNeverItsTarget)
{
    QTemporaryDir root;
    QTemporaryDir outside;
    const QString path = QDir(root.path()).filePath(QStringLiteral("store.json"));
    const std::optional<QString> target =
        test::placeHostileFile(HostileFile::linkOutside, path, 0, outside.path());
    ASSERT_TRUE(target.has_value());
    ::chmod(QFile::encodeName(*target).constData(), 0644);
    storefiles::writeBytes(path, "[]", true);
    EXPECT_EQ(test::fileBytes(*target), test::kOutsideFileBytes);
    // Owner-only access applied through the link would have turned the target's 0644 into 0600 and
    // cleared this bit.
    EXPECT_EQ(QFileInfo(*target).permissions() & QFileDevice::ReadOther, QFileDevice::ReadOther);
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_EQ(test::fileBytes(path), "[]");
}

namespace {

// A store of the model's: its file, its limit, a load that reports whether it read anything, a save of one record.
struct Store {
    const char *name;
    QString fileName;
    // The largest file a load accepts; it is handed to placeHostileFile so that the oversized file
    // is made to each store's own measure.
    qint64 limit;
    std::function<void(const QString &folder)> load;
    std::function<void(const QString &folder)> save;
};

// Serves any store with a kFileName, a constructor from folder and clock, and a load and save of a
// list. The record is captured by value, so the returned Store stays usable after this call.
template<typename QueueStoreType, typename Record>
Store queueStore(const char *name, Record record)
{
    return {name, QLatin1String(QueueStoreType::kFileName), kLargestQueueFileBytes,
        [](const QString &folder) {
            // A queue store may answer such a file with an error or without one; either is
            // accepted here, because the test judges what happened to the file.
            try {
                (void)QueueStoreType(folder, fixedClock()).load();
            } catch (const LocalStoreError &) {
            }
        },
        [record](const QString &folder) { QueueStoreType(folder, fixedClock()).save({record}); }};
}

// The two library stores must load as empty without throwing, so they carry that expectation in
// their own load; the four queue stores go through queueStore.
std::vector<Store> stores()
{
    return {
        {"the library", QLatin1String(AssetStore::kMetadataFileName), AssetStore::kLargestFileBytes,
            [](const QString &folder) { EXPECT_TRUE(AssetStore(folder, fixedClock()).load().empty()); },
            [](const QString &folder) { AssetStore(folder, fixedClock()).save({asset(1)}); }},
        {"the account library cache", QLatin1String(RemoteLibraryStore::kFileName), RemoteLibraryStore::kLargestFileBytes,
            [](const QString &folder) { EXPECT_EQ(RemoteLibraryStore(folder, fixedClock()).load(), std::nullopt); },
            [](const QString &folder) { RemoteLibraryStore(folder, fixedClock()).save(RemoteLibraryCacheSnapshot{}); }},
        queueStore<PendingGenerationStore>("the saved generations",
            test::pendingGeneration(QUuid::createUuid(), QStringLiteral("A"))),
        queueStore<PendingStoryboardImportStore>("the storyboard imports", test::pendingImport(QUuid::createUuid())),
        queueStore<ConfirmedCallReceiptStore>("the paid calls' receipts", receipt(1)),
        queueStore<StoryboardBatchStore>("the storyboard batch", StoryboardBatchItem{}),
    };
}

} // namespace

TEST(KeptFiles, AStoresPlaceHoldingAnythingButItsFileIsSetAsideWithoutWaitingOrReading)
{
    for (const Store &store : stores()) {
        for (const HostileFile kind : test::kHostileFiles) {
            SCOPED_TRACE(std::string(store.name) + " as " + test::hostileFileName(kind));
            QTemporaryDir folder;
            QTemporaryDir outside;
            const QString path = QDir(folder.path()).filePath(store.fileName);
            const std::optional<QString> target = test::placeHostileFile(kind, path, store.limit, outside.path());

            // The count covers the whole process, so only the difference across the load means
            // anything.
            const qint64 readBefore = test::bytesReadByThisProcess();
            QElapsedTimer clock;
            clock.start();
            store.load(folder.path());
            // A plain blocking open of a FIFO waits until a writer appears, so a load that did
            // this would hang here rather than merely be slow.
            EXPECT_LT(clock.elapsed(), 1000);
            EXPECT_LT(test::bytesReadByThisProcess() - readBefore, 1024 * 1024) << "nothing near the limit is read";
            EXPECT_FALSE(test::pathOccupied(path));
            // The entry must still exist under its set-aside name: an empty place alone would also
            // result from deleting it.
            EXPECT_TRUE(test::setAsidePath(path).has_value());

            // A save straight after shows that the store works again once its place is free.
            store.save(folder.path());
            // isFile follows links and is true for a link to a regular file, hence the second
            // condition.
            EXPECT_TRUE(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
            // Only some kinds have a target outside the folder; its bytes must have survived both
            // the load and the save.
            if (target)
                EXPECT_EQ(test::fileBytes(*target), test::kOutsideFileBytes);
        }
    }
}
