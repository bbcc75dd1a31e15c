// Account folders and the local stores: names, the one-time move of an earlier build's data, queue loads
// (missing, corrupt), atomic owner-only saves and the stored JSON form.
#include "ModelTestSupport.h"
#include "Tessary/model/DataFolders.h"
#include "Tessary/model/LocalStores.h"
#include "Tessary/platform/TextForms.h"
#include "tests/support/FileBytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <map>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

using namespace tessary;

namespace {

const QDateTime kNow = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);

StoreClock fixedClock()
{
    return [] { return kNow; };
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QFileDevice::Permissions ownerOnlyFile()
{
    return QFileDevice::ReadOwner | QFileDevice::WriteOwner;
}

// The permission bits the owner, group and others have (QFile reports "user" bits as well).
QFileDevice::Permissions modeBits(const QString &path)
{
    return QFileInfo(path).permissions()
        & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
            | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
            | QFileDevice::ExeOther);
}

} // namespace

TEST(DataFolders, SanitizedAccountFolderNames)
{
    const struct {
        QString key;
        QString expected;
    } cases[] = {
        {QStringLiteral("word 7/é-b_c"), QStringLiteral("word7é-b_c")},
        {QStringLiteral("person@example.com"), QStringLiteral("personexamplecom")},
        {QStringLiteral("+++"), QStringLiteral("account")},
        {QString(), QStringLiteral("account")},
        {QString(70, u'a'), QString(64, u'a')},
        {QStringLiteral("../../etc"), QStringLiteral("etc")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DataFolders::sanitizedAccountFolderName(c.key), c.expected) << c.key.toStdString();
}

TEST(DataFolders, AccountFoldersAreOwnerOnlyAndSignedOutWithoutAccount)
{
    QTemporaryDir root;
    const DataFolders folders(root.path(), QStringLiteral("com.example.app"));
    const QString signedOut = folders.accountFolder();
    EXPECT_EQ(signedOut, QDir(root.path()).filePath(QStringLiteral("com.example.app/accounts/signed-out")));
    EXPECT_TRUE(QFileInfo(signedOut).isDir());
    const auto mode = modeBits(signedOut);
    EXPECT_EQ(mode, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(folders.accountFolder(QStringLiteral("a b")),
        QDir(root.path()).filePath(QStringLiteral("com.example.app/accounts/ab")));
}

TEST(DataFolders, LegacyDataIsMovedOnceAndNeverOverAnArchive)
{
    QTemporaryDir root;
    const DataFolders folders(root.path(), QStringLiteral("com.example.app"));
    EXPECT_FALSE(folders.migrateLegacyLocalData()); // nothing to move

    writeFile(QDir(folders.legacyFolder()).filePath(QStringLiteral("library.json")), "[]");
    EXPECT_TRUE(folders.migrateLegacyLocalData());
    EXPECT_FALSE(QFileInfo::exists(folders.legacyFolder()));
    EXPECT_EQ(test::fileBytes(QDir(folders.legacyArchiveFolder()).filePath(QStringLiteral("library.json"))), "[]");
    EXPECT_FALSE(folders.migrateLegacyLocalData());

    // A second legacy folder appears: the first archive is never replaced.
    writeFile(QDir(folders.legacyFolder()).filePath(QStringLiteral("other.json")), "{}");
    EXPECT_FALSE(folders.migrateLegacyLocalData());
    EXPECT_TRUE(QFileInfo::exists(folders.legacyFolder()));
    EXPECT_FALSE(QFileInfo::exists(QDir(folders.legacyArchiveFolder()).filePath(QStringLiteral("other.json"))));
}

TEST(LocalStores, FirstLaunchWithoutFilesGivesEmptyQueuesAndNoCache)
{
    QTemporaryDir folder;
    EXPECT_TRUE(PendingGenerationStore(folder.path(), fixedClock()).load().empty());
    EXPECT_TRUE(PendingStoryboardImportStore(folder.path(), fixedClock()).load().empty());
    EXPECT_TRUE(StoryboardBatchStore(folder.path(), fixedClock()).load().empty());
    EXPECT_FALSE(RemoteLibraryStore(folder.path(), fixedClock()).load().has_value());
    const AssetStore assets(folder.path(), fixedClock());
    EXPECT_TRUE(assets.load().empty());
    EXPECT_TRUE(QFileInfo(assets.assetsDirectory()).isDir());
}

TEST(LocalStores, CorruptQueueFileIsReportedAndMovedAsideBeforeAnySave)
{
    const struct {
        const char *name;
        QByteArray content;
    } cases[] = {
        {"not JSON", "{not json"},
        {"wrong shape", R"({"id": 1})"},
        {"bad record", R"([{"id": "not-a-uuid", "providerID": "x", "providerName": "A", "kind": "Speech"}])"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const PendingGenerationStore store(folder.path(), fixedClock());
        writeFile(store.fileURL(), c.content);
        EXPECT_THROW((void)store.load(), LocalStoreError);
        const QString aside = store.fileURL() + QStringLiteral(".unreadable-20260304T050607Z");
        EXPECT_EQ(test::fileBytes(aside), c.content);
        EXPECT_FALSE(QFileInfo::exists(store.fileURL()));

        // The next save starts a new file; the unreadable one stays where it was put.
        store.save({});
        EXPECT_EQ(test::fileBytes(aside), c.content);
        EXPECT_TRUE(store.load().empty());
    }
}

TEST(LocalStores, SavesAreOwnerOnlyAndAnEmptyQueueIsAnEmptyList)
{
    QTemporaryDir folder;
    const PendingGenerationStore store(folder.path(), fixedClock());
    store.save({});
    EXPECT_EQ(JSONValue::parse(test::fileBytes(store.fileURL())), JSONValue(JSONValue::Array{}));
    EXPECT_EQ(modeBits(store.fileURL()), ownerOnlyFile());

    // A file left readable by an earlier build is narrowed when the store is built.
    QTemporaryDir other;
    const QString path = QDir(other.path()).filePath(QLatin1String(StoryboardBatchStore::kFileName));
    writeFile(path, "[]");
    QFile::setPermissions(path, ownerOnlyFile() | QFileDevice::ReadOther | QFileDevice::ReadGroup);
    const StoryboardBatchStore batch(other.path(), fixedClock());
    EXPECT_EQ(modeBits(path), ownerOnlyFile());
}

TEST(LocalStores, FailedSaveLeavesTheOldFileWhole)
{
    QTemporaryDir folder;
    const PendingGenerationStore store(folder.path(), fixedClock());
    PendingGeneration pending = test::pendingGeneration(QUuid::createUuid(), QStringLiteral("A"));
    store.save({pending});
    const QByteArray before = test::fileBytes(store.fileURL());

    // A number JSON cannot hold fails the save before anything is written over the old file.
    PendingGeneration broken = pending;
    broken.id = QUuid::createUuid();
    broken.statusArguments.emplace(QStringLiteral("n"), JSONValue(std::numeric_limits<double>::quiet_NaN()));
    // The error of a save: none when it went.
    const auto refusal = [](const std::function<void()> &save) -> std::optional<LocalStoreError> {
        try {
            save();
        } catch (const LocalStoreError &error) {
            return error;
        }
        return std::nullopt;
    };
    const std::optional<LocalStoreError> unencodable = refusal([&] { store.save({pending, broken}); });
    ASSERT_TRUE(unencodable.has_value());
    EXPECT_EQ(unencodable->personMessage(), unencodable->message()) << "not the disk's refusal: said as it is";
    EXPECT_EQ(test::fileBytes(store.fileURL()), before);

    // A save into a folder that is gone makes it again, owner-only; one whose folder cannot be made (a file is in its
    // place) fails with the store's error, not a crash or a silent success.
    QTemporaryDir gone;
    const PendingGenerationStore again(gone.path(), fixedClock());
    gone.remove();
    again.save({test::pendingGeneration(QUuid::createUuid(), QStringLiteral("A"))});
    EXPECT_EQ(modeBits(gone.path()), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDir(gone.path()).removeRecursively();
    QTemporaryDir blocked;
    const QString blockedFolder = QDir(blocked.path()).filePath(QStringLiteral("account"));
    const PendingGenerationStore queue(blockedFolder, fixedClock());
    QDir(blockedFolder).removeRecursively();
    writeFile(blockedFolder, "not a folder");
    const std::optional<LocalStoreError> blockedSave
        = refusal([&] { queue.save({test::pendingGeneration(QUuid::createUuid(), QStringLiteral("A"))}); });
    ASSERT_TRUE(blockedSave.has_value());
    // Where the person reads it, in their words, never the system's own text.
    EXPECT_EQ(blockedSave->personMessage(), QStringLiteral("the disk refused the save")) << blockedSave->message().toStdString();
}

TEST(LocalStores, StoredFormSortsKeysKeepsSlashesAndUses2001Dates)
{
    QTemporaryDir folder;
    const AssetStore store(folder.path(), fixedClock());
    GeneratedAsset asset;
    asset.id = QUuid::fromString(QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"));
    asset.createdAt = dateFromReferenceSeconds(1000.5);
    asset.kind = MediaKind::video;
    asset.title = QStringLiteral("Video at 10:00");
    asset.sourceURL = QUrl(QStringLiteral("https://cdn.example.com/a/b.mp4"));
    asset.providerName = QStringLiteral("P");
    asset.prompt = QStringLiteral("p");
    asset.pixelWidth = 1920;
    store.save({asset});

    const QString text = QString::fromUtf8(test::fileBytes(store.metadataURL()));
    EXPECT_TRUE(text.contains(QStringLiteral("\"https://cdn.example.com/a/b.mp4\""))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\"E621E1F8-C36C-495A-93FC-0C247A3E6E5F\"")));
    EXPECT_TRUE(text.contains(QStringLiteral("1000.5")));
    EXPECT_LT(text.indexOf(QStringLiteral("\"createdAt\"")), text.indexOf(QStringLiteral("\"id\"")));
    EXPECT_LT(text.indexOf(QStringLiteral("\"id\"")), text.indexOf(QStringLiteral("\"kind\"")));
    EXPECT_FALSE(text.contains(QStringLiteral("thumbnailURL")));
    EXPECT_EQ(store.load(), std::vector<GeneratedAsset>{asset});
}

TEST(LocalStores, SavedWorkIsReadStrictlyAndKeptAsideWhenAMemberIsMissing)
{
    QTemporaryDir folder;
    const StoryboardBatchStore store(folder.path(), fixedClock());
    const QByteArray item = R"({"id": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "storyboardID": "sb",
        "targetKind": "sceneVideo", "targetUID": "s1", "targetPosition": 3, "createdAt": 12,
        "sourceProviderID": "11111111-2222-3333-4444-555555555555", "sourceProviderName": "P",
        "sourceToolName": "t", "sourceModel": "m", "prompt": "go"})";
    writeFile(store.fileURL(), "[" + item + "]");
    const auto items = store.load();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].targetKind, StoryboardBatchTargetKind::sceneVideo);
    EXPECT_EQ(items[0].targetPosition, 3);
    store.save(items);
    EXPECT_EQ(JSONValue::parse(test::fileBytes(store.fileURL())).at(0), JSONValue::parse(item));
    EXPECT_EQ(store.load(), items);

    // A missing required member makes the whole queue unreadable: it is kept aside, and the message names it.
    QByteArray withoutPrompt = item;
    withoutPrompt.replace(R"(, "prompt": "go")", "");
    writeFile(store.fileURL(), "[" + withoutPrompt + "]");
    try {
        (void)store.load();
        ADD_FAILURE() << "an item without its prompt was read";
    } catch (const LocalStoreError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("prompt"))) << error.message().toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(store.fileURL() + QStringLiteral(".unreadable-20260304T050607Z")));
}

TEST(LocalStores, RemoteLibraryCacheReadsOnlyWholeDocumentsOfOneForm)
{
    const QString provider = QStringLiteral("11111111-2222-3333-4444-555555555555");
    const QString asset = QStringLiteral(R"({"id": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "createdAt": 12.5,
        "kind": "%1", "title": "T", "providerName": "P", "prompt": "p", "sourceProviderID": "%2"})");
    const QString profile = QStringLiteral(R"({"providerID": "%1", "providerName": "P", "email": "a@b"})").arg(provider);
    const auto document = [&](const QString &kind, const QString &members) {
        return (QStringLiteral(R"({"assets": [)") + asset.arg(kind, provider) + QStringLiteral("]") + members
            + QStringLiteral("}")).toUtf8();
    };
    struct Case {
        const char *what;
        QByteArray bytes;
        bool restored;
    };
    const Case cases[] = {
        {"the alternating arrays, no sync time",
            document("video", QStringLiteral(R"(, "accounts": ["%1", %2], "totals": ["%1", 7])").arg(provider, profile)), true},
        {"the earlier build's objects keyed by id",
            document("video", QStringLiteral(R"(, "accounts": {"%1": %2}, "totals": {"%1": 7})").arg(provider, profile)), true},
        {"no totals", document("video", QStringLiteral(R"(, "accounts": [])")), false},
        {"accounts as an object beside totals as an array",
            document("video", QStringLiteral(R"(, "accounts": {"%1": %2}, "totals": ["%1", 7])").arg(provider, profile)), false},
        {"a kind that is none of the four", document("gif", QStringLiteral(R"(, "accounts": [], "totals": [])")), false},
        {"an id without its value", document("video", QStringLiteral(R"(, "accounts": [], "totals": ["%1"])").arg(provider)), false},
        {"a key that is no provider id", document("video", QStringLiteral(R"(, "accounts": [], "totals": ["x", 1])")), false},
        {"a total with a fraction", document("video", QStringLiteral(R"(, "accounts": [], "totals": ["%1", 1.5])").arg(provider)), false},
        {"a sync time that is text",
            document("video", QStringLiteral(R"(, "accounts": [], "totals": [], "syncedAt": "today")")), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        const RemoteLibraryStore store(folder.path(), fixedClock());
        writeFile(store.fileURL(), c.bytes);
        const auto snapshot = store.load();
        ASSERT_EQ(snapshot.has_value(), c.restored);
        // Whatever cannot be read is kept aside for the person, never written over by the next save.
        EXPECT_EQ(QFileInfo::exists(store.fileURL() + QStringLiteral(".unreadable-20260304T050607Z")), !c.restored);
        if (!c.restored)
            continue;
        EXPECT_FALSE(snapshot->syncedAt.has_value());
        EXPECT_EQ(snapshot->totals, (std::map<QUuid, qint64>{{QUuid::fromString(provider), 7}}));
        ASSERT_EQ(snapshot->accounts.size(), 1u);
        EXPECT_EQ(snapshot->accounts.begin()->second.email, QStringLiteral("a@b"));
        ASSERT_EQ(snapshot->assets.size(), 1u);
        EXPECT_EQ(snapshot->assets[0].kind, MediaKind::video);
    }
}

TEST(LocalStores, RemoteLibraryCacheWritesAlternatingArraysAndRoundTrips)
{
    QTemporaryDir folder;
    const RemoteLibraryStore store(folder.path(), fixedClock());
    const QUuid first = QUuid::fromString(QStringLiteral("11111111-2222-3333-4444-555555555555"));
    const QUuid second = QUuid::fromString(QStringLiteral("aaaaaaaa-2222-3333-4444-555555555555"));

    // Nothing known yet: empty arrays, no sync time.
    store.save(RemoteLibraryCacheSnapshot{});
    EXPECT_EQ(JSONValue::parse(test::fileBytes(store.fileURL())),
        JSONValue::parse(R"({"assets": [], "accounts": [], "totals": []})"));

    RemoteLibraryCacheSnapshot snapshot;
    GeneratedAsset asset;
    asset.id = QUuid::fromString(QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"));
    asset.createdAt = dateFromReferenceSeconds(1000.5);
    asset.kind = MediaKind::audio;
    asset.sourceProviderID = first;
    asset.sourceURL = QUrl(QStringLiteral("https://cdn.example.com/a/b.mp3"));
    asset.duration = 12.5;
    asset.pixelWidth = 640;
    snapshot.assets = {asset};
    ConnectedAccountProfile profile;
    profile.providerID = first;
    profile.providerName = QStringLiteral("P");
    profile.email = QStringLiteral("a@b");
    snapshot.accounts.emplace(first, profile);
    snapshot.totals = {{first, 3}, {second, 0}};
    snapshot.syncedAt = dateFromReferenceSeconds(5);
    store.save(snapshot);
    EXPECT_EQ(store.load(), snapshot);
    const JSONValue written = JSONValue::parse(test::fileBytes(store.fileURL()));
    EXPECT_EQ(written[u"totals"], JSONValue::parse(R"(["11111111-2222-3333-4444-555555555555", 3,
        "AAAAAAAA-2222-3333-4444-555555555555", 0])"));
    EXPECT_EQ(written[u"accounts"], JSONValue::parse(R"(["11111111-2222-3333-4444-555555555555",
        {"providerID": "11111111-2222-3333-4444-555555555555", "providerName": "P", "email": "a@b"}])"));
    EXPECT_EQ(written[u"syncedAt"], JSONValue(5.0));
    const QString text = QString::fromUtf8(test::fileBytes(store.fileURL()));
    EXPECT_LT(text.indexOf(QStringLiteral("\"accounts\"")), text.indexOf(QStringLiteral("\"assets\"")));
    EXPECT_TRUE(text.contains(QStringLiteral("https://cdn.example.com/a/b.mp3"))) << "slashes stay unescaped";

    // A measurement that is not a number is written as absent; the rest of the file is written as usual.
    snapshot.assets[0].duration = std::numeric_limits<double>::quiet_NaN();
    snapshot.assets[0].pixelHeight = std::numeric_limits<double>::infinity();
    store.save(snapshot);
    const auto reread = store.load();
    ASSERT_TRUE(reread.has_value());
    EXPECT_EQ(reread->assets[0].duration, std::nullopt);
    EXPECT_EQ(reread->assets[0].pixelHeight, std::nullopt);
    EXPECT_EQ(reread->assets[0].pixelWidth, 640);
    EXPECT_EQ(reread->totals, snapshot.totals);
    EXPECT_EQ(modeBits(store.fileURL()), ownerOnlyFile());
}

TEST(LocalStores, UnreadableLibraryIsAnEmptyLibraryAndIsKeptAside)
{
    QTemporaryDir folder;
    const AssetStore store(folder.path(), fixedClock());
    writeFile(store.metadataURL(), R"([{"id": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"}])");
    EXPECT_TRUE(store.load().empty());
    EXPECT_TRUE(QFileInfo::exists(store.metadataURL() + QStringLiteral(".unreadable-20260304T050607Z")));
    EXPECT_FALSE(QFileInfo::exists(store.metadataURL()));
}

TEST(LocalStores, SavedGenerationsRoundTripWithTheirStoryboardTarget)
{
    QTemporaryDir folder;
    const PendingGenerationStore store(folder.path(), fixedClock());
    const QByteArray stored = R"([{"id": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "createdAt": 3.5,
        "providerID": "11111111-2222-3333-4444-555555555555", "providerName": "P", "kind": "Video",
        "prompt": "a harbour", "jobID": "job-9", "statusToolName": "get_status",
        "statusArguments": {"job_id": "job-9", "n": 12345}, "configurationRevision": "7", "keepsStatusTool": true,
        "storyboardTarget": {"workspaceID": "w", "workspaceProviderID": "11111111-2222-3333-4444-555555555555",
            "storyboardID": "sb", "storyboardTitle": "T", "sceneUID": "s1", "mediaType": "video", "scenePosition": 2,
            "referenceSlot": {"name": "n", "prompt": "p", "assetType": "general", "sceneIndices": [1, 2]}}}])";
    writeFile(store.fileURL(), stored);
    const auto loaded = store.load();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].kind, CreationKind::video);
    EXPECT_EQ(loaded[0].keepsStatusTool, std::optional<bool>(true));
    EXPECT_FALSE(loaded[0].aspectRatio.has_value());
    ASSERT_TRUE(loaded[0].storyboardTarget.has_value());
    EXPECT_EQ(loaded[0].storyboardTarget->referenceSlot->name, QStringLiteral("n"));
    store.save(loaded);
    EXPECT_EQ(JSONValue::parse(test::fileBytes(store.fileURL())), JSONValue::parse(stored));
    EXPECT_EQ(store.load(), loaded);

    // The kind is the capitalised raw value; any other spelling makes the queue unreadable.
    QByteArray lowerCase = stored;
    lowerCase.replace(R"("kind": "Video")", R"("kind": "video")");
    writeFile(store.fileURL(), lowerCase);
    EXPECT_THROW((void)store.load(), LocalStoreError);
}

TEST(LocalStores, AnUnreadableFileThatCannotBeMovedAsideIsNeverWrittenOver)
{
    QTemporaryDir folder;
    // A name so long that the set-aside name no longer fits a file name: the move fails whoever runs it.
    const std::string longName = std::string(230, 'q') + ".json";
    const QueueStore<StoryboardBatchItem> store(folder.path(), longName.c_str(), fixedClock());
    writeFile(store.fileURL(), "[{\"broken\": ");
    EXPECT_THROW((void)store.load(), LocalStoreError);
    ASSERT_TRUE(QFileInfo::exists(store.fileURL()));

    EXPECT_THROW(store.save({}), LocalStoreError);
    EXPECT_EQ(test::fileBytes(store.fileURL()), QByteArray("[{\"broken\": "));

    // Once the person has taken the file away, saving works again.
    QFile::remove(store.fileURL());
    store.save({});
    EXPECT_TRUE(store.load().empty());
}

// The note of pieces the library could not be written with: each noted piece comes first at the next load, once,
// and the library is written with it; a piece the person let go meanwhile leaves the note; a written library ends
// the note; an unreadable note is set aside, never read as pieces.
TEST(LocalStores, PiecesNotedBesideTheLibraryAreTakenInOnceAndTheNoteGoesWithTheWrite)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto piece = [](const char *prompt) {
        GeneratedAsset asset;
        asset.id = QUuid::createUuid();
        asset.kind = MediaKind::image;
        asset.providerName = QStringLiteral("Vemaris");
        asset.prompt = QString::fromLatin1(prompt);
        asset.sourceURL = QUrl(QStringLiteral("https://media.vemaris.com/%1.png").arg(asset.id.toString(QUuid::WithoutBraces)));
        return asset;
    };
    const GeneratedAsset old = piece("an old harbour");
    const GeneratedAsset lighthouse = piece("a lighthouse");
    const GeneratedAsset ferry = piece("a ferry");
    const GeneratedAsset gull = piece("a gull");
    const AssetStore store(folder.path(), fixedClock());
    store.save({old});
    store.noteUnwritten({lighthouse});
    store.noteUnwritten({ferry, gull, lighthouse});
    EXPECT_EQ(modeBits(store.unwrittenPiecesURL()), ownerOnlyFile());
    // The person let the gull go while the library could not be written.
    store.forgetUnwrittenOutside({ferry, lighthouse, old});

    const AssetStore next(folder.path(), fixedClock());
    std::vector<QUuid> ids;
    for (const GeneratedAsset &asset : next.load())
        ids.push_back(asset.id);
    EXPECT_EQ(ids, (std::vector<QUuid>{ferry.id, lighthouse.id, old.id}));
    EXPECT_FALSE(QFile::exists(next.unwrittenPiecesURL())) << "the library was written with them";
    ids.clear();
    for (const GeneratedAsset &asset : AssetStore(folder.path(), fixedClock()).load())
        ids.push_back(asset.id);
    EXPECT_EQ(ids, (std::vector<QUuid>{ferry.id, lighthouse.id, old.id})) << "taken in once";

    // An unreadable note: set aside, the library read as it is.
    writeFile(next.unwrittenPiecesURL(), "[{\"id\": 3}");
    EXPECT_EQ(AssetStore(folder.path(), fixedClock()).load().size(), 3u);
    EXPECT_FALSE(QFile::exists(next.unwrittenPiecesURL()));
    EXPECT_FALSE(QDir(folder.path()).entryList({QStringLiteral("pieces-not-in-library-v1.json.unreadable-*")}).isEmpty());
}
