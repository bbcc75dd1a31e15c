// The Studio's folders: identity records restored once a run (vanished ones dropped, replaced ones renewed), the
// readability check that shows no panel, the projects folder taken without asking only while it is the writable
// folder that was chosen, and the common parent of a project's media.
#include "Tessary/editlab/folders/FolderAccess.h"
#include "Tessary/platform/Defaults.h"
#include "tests/support/ScriptedFileChooser.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSet>
#include <QTemporaryDir>

using namespace tessary;
using namespace tessary::editlab;

// The system's answers, except where a case says otherwise (the tests run as root, where permission bits refuse
// nothing).
class ScriptedFolderFacts final : public FileSystemFacts {
public:
    // A path must pass both tests, so the set can turn a yes into a no but never the reverse: a
    // folder that is gone stays unreadable without being listed. Paths are matched by exact text,
    // so insert them in the form the code under test asks for.
    [[nodiscard]] bool isReadable(const QString &path) const override
    {
        return !unreadable.contains(path) && system.isReadable(path);
    }
    [[nodiscard]] bool isWritableFolder(const QString &path) const override
    {
        return !readOnly.contains(path) && system.isWritableFolder(path);
    }
    // Unlike the two checks above, a scripted entry wins outright and the disk is not looked at,
    // so an identity comes back even for a path where nothing exists.
    [[nodiscard]] std::optional<FolderIdentity> identity(const QString &path) const override
    {
        const auto found = replaced.constFind(path);
        if (found != replaced.cend())
            return *found;
        return system.identity(path);
    }

    // Reachable from the tests so that a case can get a path's real identity whatever `replaced`
    // holds for it.
    SystemFileSystemFacts system;
    QSet<QString> unreadable;
    QSet<QString> readOnly;
    QMap<QString, FolderIdentity> replaced;
};

// A folder elsewhere with another identity than `path`'s (both exist at once, so the inode cannot be reused).
static FolderIdentity otherIdentity(const FolderIdentity &identity)
{
    // The device and kind stay the same and the inode differs by one, so code that compared just
    // the device or the kind would take the two for the same folder.
    return FolderIdentity{identity.device, identity.inode + 1, identity.kind};
}

// Each case gets its own temporary root, settings file, chooser and facts. `restart()` swaps the
// context alone, so scripted facts, queued answers and the chooser's count of requests carry over
// from one simulated run to the next.
class FolderAccessTest : public ::testing::Test {
protected:
    FolderAccessTest()
    {
        // The path has to be set before `restart()`, which opens the settings on it. The facts and
        // the chooser already exist here, as their member initializers run before this body.
        settingsFile = QDir(root.path()).filePath(QStringLiteral("standard.ini"));
        restart();
    }

    // A new run of the program: a fresh context over the same settings file and the same scripted facts.
    void restart()
    {
        // Starting from an empty context clears `restoredInThisRun` and lets go of the old
        // settings object before another is opened on the same file. What a later run knows must
        // therefore have come through that file.
        context = FolderAccessContext{};
        context.defaults = std::make_shared<SettingsDefaults>(settingsFile);
        context.chooser = chooser;
        context.moviesFolder = folder(QStringLiteral("Movies"));
        context.facts = facts;
    }

    // A folder below the test's root, made when missing.
    [[nodiscard]] QString folder(const QString &name) const
    {
        // The path has no trailing slash, which is the form the records are keyed by, so tests can
        // compare it with keys directly. Calling this again for an existing folder is harmless,
        // since `mkpath` succeeds on it.
        const QString path = QDir(root.path()).filePath(name);
        QDir().mkpath(path);
        return path;
    }

    // Read from the settings at each call, so a result kept in a variable is a snapshot to compare
    // with later.
    [[nodiscard]] FolderRecords records() const { return readFolderRecords(*context.defaults); }

    // Declared first and so destroyed last: the context and its settings object go before the
    // folder that holds their file is deleted.
    QTemporaryDir root;
    QString settingsFile;
    std::shared_ptr<ScriptedFolderFacts> facts = std::make_shared<ScriptedFolderFacts>();
    std::shared_ptr<test::ScriptedFileChooser> chooser = std::make_shared<test::ScriptedFileChooser>();
    FolderAccessContext context;
};

TEST_F(FolderAccessTest, RestoreRunsOnceARunDropsVanishedEntriesAndKeepsTheOthersUnderTheirKeys)
{
    const QString clips = folder(QStringLiteral("Clips"));
    const QString music = folder(QStringLiteral("Music"));
    const QString takes = folder(QStringLiteral("Takes"));
    rememberFolderAccess(context, {clips, music, takes});
    const FolderRecords remembered = records();
    ASSERT_EQ(remembered.keys(), (QStringList{clips, music, takes}));

    // Later in the same run nothing is examined again.
    ASSERT_TRUE(QDir(music).removeRecursively());
    // The vanished folder's record survives because remembering above already counted as this
    // run's restore. If it had not, this call would do the work and drop the record.
    restoreFolderBookmarks(context);
    EXPECT_EQ(records(), remembered);

    restart();
    EXPECT_FALSE(context.restoredInThisRun);
    restoreFolderBookmarks(context);
    EXPECT_TRUE(context.restoredInThisRun);
    // The whole map is compared rather than its keys, so a record that was kept but altered would
    // fail too.
    FolderRecords expected = remembered;
    expected.remove(music);
    EXPECT_EQ(records(), expected);
}

TEST_F(FolderAccessTest, RestoreRenewsTheRecordOfAFolderThatWasReplaced)
{
    const QString clips = folder(QStringLiteral("Clips"));
    const QString music = folder(QStringLiteral("Music"));
    rememberFolderAccess(context, {clips, music});
    const FolderRecords remembered = records();

    restart();
    const FolderIdentity replacement = otherIdentity(remembered[clips]);
    // Scripted after the first record was written and before the restore. Any earlier,
    // `rememberFolderAccess` would have stored the replacement itself and nothing would be left to
    // renew.
    facts->replaced.insert(clips, replacement);
    restoreFolderBookmarks(context);
    EXPECT_EQ(records().keys(), remembered.keys());
    EXPECT_EQ(records()[clips], replacement);
    EXPECT_EQ(records()[music], remembered[music]);
}

TEST_F(FolderAccessTest, AStoredValueThatIsNotAMapOfRecordsReadsAsEmptyAndIsReplacedOnRestore)
{
    const QString clips = folder(QStringLiteral("Clips"));
    const QByteArray record = context.facts->identity(clips)->toJSON();
    // The cases go wrong at successive depths: the stored value's type, an entry's type, then an
    // entry's content. In the last, a valid record for the folder sits beside `[1]` and the result
    // is still empty: one bad entry voids the whole map.
    const struct {
        const char *name;
        QVariant stored;
    } cases[] = {
        {"text", QStringLiteral("not a map")},
        {"list", QVariantList{record}},
        {"a value that is not data", QVariantMap{{clips, 7}}},
        {"a text value", QVariantMap{{clips, QString::fromUtf8(record)}}},
        {"data that is not a record", QVariantMap{{clips, QByteArray("{}")}}},
        {"one bad record among good ones", QVariantMap{{clips, record}, {clips + QStringLiteral("/x"), QByteArray("[1]")}}},
    };
    for (const auto &badCase : cases) {
        SCOPED_TRACE(badCase.name);
        // The restore works once a run, so without a new run every case after the first would find
        // it already done and the bad value would stay.
        restart();
        context.defaults->setValue(QString::fromLatin1(kFolderRecordsKey), badCase.stored);
        EXPECT_TRUE(records().isEmpty());
        restoreFolderBookmarks(context);
        // An empty reading alone proves nothing, as the bad value read as empty too. The type
        // shows that a real map has been written over it.
        EXPECT_EQ(context.defaults->value(QString::fromLatin1(kFolderRecordsKey)).typeId(), QMetaType::QVariantMap);
        EXPECT_TRUE(records().isEmpty());
        // The store works again afterwards.
        rememberFolderAccess(context, {clips});
        EXPECT_EQ(records().keys(), QStringList{clips});
        // The settings file outlives the restart, so the key is cleared to keep this case's record
        // out of the next one.
        context.defaults->remove(QString::fromLatin1(kFolderRecordsKey));
    }
}

TEST_F(FolderAccessTest, RememberKeysByStandardizedPathReplacesAnEarlierRecordAndSkipsWhatCannotBeExamined)
{
    const QString clips = folder(QStringLiteral("Clips"));
    const QString file = QDir(clips).filePath(QStringLiteral("beach.mov"));
    QFile beach(file);
    ASSERT_TRUE(beach.open(QIODevice::WriteOnly));
    beach.close();

    // `Takes` is never created: the `..` is resolved in the text, and the trailing slash goes too,
    // leaving the key equal to `clips`. `Missing` has no identity and is passed over without
    // stopping the other two from being recorded.
    rememberFolderAccess(context, {QDir(root.path()).filePath(QStringLiteral("Takes/../Clips/")), file,
                                      QDir(root.path()).filePath(QStringLiteral("Missing"))});
    ASSERT_EQ(records().keys(), (QStringList{clips, file}));
    EXPECT_EQ(records()[clips].kind, FolderIdentity::Kind::Folder);
    EXPECT_EQ(records()[file].kind, FolderIdentity::Kind::File);

    const FolderIdentity replacement = otherIdentity(records()[clips]);
    facts->replaced.insert(clips, replacement);
    rememberFolderAccess(context, {clips});
    EXPECT_EQ(records()[clips], replacement);
    // Still two, so the new identity took the old one's place under the same key.
    EXPECT_EQ(records().size(), 2);
}

TEST_F(FolderAccessTest, RequestFolderAccessAnswersWhetherEveryLocationIsReadableWithoutAPanel)
{
    const QString day1 = folder(QStringLiteral("Shoot/Day1"));
    const QString day2 = folder(QStringLiteral("Shoot/Day2"));
    const QString message = QStringLiteral("Studio needs this folder to read the project's clips and save the film next to it.");
    EXPECT_TRUE(requestFolderAccess(context, {day1, day2}, message));
    // Asking for access also performs the run's restore, with no separate call needed.
    EXPECT_TRUE(context.restoredInThisRun);

    // One unreadable location is enough for a no, whether the facts refuse it or it does not
    // exist. An empty list has nothing to fail and gives yes.
    facts->unreadable.insert(day2);
    EXPECT_FALSE(requestFolderAccess(context, {day1, day2}, message));
    EXPECT_FALSE(requestFolderAccess(context, {day1, QDir(root.path()).filePath(QStringLiteral("Gone"))}, message));
    EXPECT_TRUE(requestFolderAccess(context, {}, message));
    EXPECT_TRUE(chooser->requests.empty());
}

TEST_F(FolderAccessTest, AStoredWritableFolderThatIsStillTheChosenOneIsTakenWithoutAsking)
{
    const QString projects = folder(QStringLiteral("Projects"));
    // A single answer is queued. With none left the chooser acts as cancelled, so asking a second
    // time would give no folder and fail the expectations below.
    chooser->answers.push_back(projects);
    EXPECT_EQ(test::run(chooseStudioFolder(context)), projects);
    ASSERT_EQ(chooser->requests.size(), 1);
    EXPECT_EQ(context.defaults->string(QString::fromLatin1(kProjectsFolderKey)), projects);
    EXPECT_EQ(records().value(projects), facts->identity(projects));

    EXPECT_EQ(test::run(chooseStudioFolder(context)), projects);
    // After this the choice can be recognized just from what was saved: the folder setting and the
    // identity recorded beside it.
    restart();
    EXPECT_EQ(test::run(chooseStudioFolder(context)), projects);
    EXPECT_EQ(chooser->requests.size(), 1);
}

TEST_F(FolderAccessTest, AFolderFromOlderSettingsWithoutARecordIsRecordedAndTaken)
{
    const QString projects = folder(QStringLiteral("Projects"));
    // The setting is written without a record. A missing record is accepted and filled in from the
    // folder as it stands, whereas a record that disagrees leads to a question.
    context.defaults->setValue(QString::fromLatin1(kProjectsFolderKey), projects);
    EXPECT_EQ(test::run(chooseStudioFolder(context)), projects);
    EXPECT_TRUE(chooser->requests.empty());
    EXPECT_EQ(records().value(projects), facts->identity(projects));
}

TEST_F(FolderAccessTest, AReadOnlyReplacedOrMissingProjectsFolderIsAskedForAgain)
{
    const QString projects = folder(QStringLiteral("Projects"));
    const QString films = folder(QStringLiteral("Films"));
    const auto storedPath = [this] { return context.defaults->string(QString::fromLatin1(kProjectsFolderKey)); };
    // Recording the identity first leaves read-only as the sole reason for the first question, and
    // gives the later replacement something to differ from. Without a record the replacement would
    // simply be accepted.
    rememberFolderAccess(context, {projects});
    context.defaults->setValue(QString::fromLatin1(kProjectsFolderKey), projects);

    // Read-only: asked; cancelled, the stored folder stays.
    facts->readOnly.insert(projects);
    EXPECT_EQ(test::run(chooseStudioFolder(context)), std::nullopt);
    ASSERT_EQ(chooser->requests.size(), 1);
    const FileChooserRequest &request = chooser->requests.front();
    EXPECT_EQ(request.prompt, QStringLiteral("Use this folder"));
    EXPECT_EQ(request.message, QStringLiteral("Where should Studio keep its projects and films? Asked once."));
    // The panel opens at the movies folder, not at the stored projects folder that was just turned
    // down.
    EXPECT_EQ(request.startFolder, folder(QStringLiteral("Movies")));
    EXPECT_TRUE(request.canCreateFolders);
    EXPECT_EQ(storedPath(), projects);

    // Writable again but another folder stands at the path: asked; the chosen one is stored with its record.
    facts->readOnly.clear();
    // Clearing `readOnly` above isolates the cause: the folder is readable and writable again, and
    // the changed identity alone brings up the question.
    facts->replaced.insert(projects, otherIdentity(*facts->system.identity(projects)));
    chooser->answers.push_back(films);
    EXPECT_EQ(test::run(chooseStudioFolder(context)), films);
    EXPECT_EQ(chooser->requests.size(), 2);
    EXPECT_EQ(storedPath(), films);
    EXPECT_EQ(records().value(films), facts->identity(films));

    // Gone: asked again; the setting still names it.
    ASSERT_TRUE(QDir(films).removeRecursively());
    EXPECT_EQ(test::run(chooseStudioFolder(context)), std::nullopt);
    EXPECT_EQ(chooser->requests.size(), 3);
    EXPECT_EQ(storedPath(), films);
    // The setting is reported as stored, without a look at the disk, so a caller can get the path
    // of a folder that is gone.
    EXPECT_EQ(studioFolderSetting(context), films);
}

TEST_F(FolderAccessTest, StudioFolderSettingIsTheStoredPathOrNothing)
{
    EXPECT_EQ(studioFolderSetting(context), std::nullopt);
    // Reading the setting triggers the run's restore as well, even when nothing is stored.
    EXPECT_TRUE(context.restoredInThisRun);
    const QString vanished = QDir(root.path()).filePath(QStringLiteral("Vanished"));
    context.defaults->setValue(QString::fromLatin1(kProjectsFolderKey), vanished);
    EXPECT_EQ(studioFolderSetting(context), vanished);
    EXPECT_TRUE(chooser->requests.empty());
}

// Repeats the replacement check against real inodes and links, with no scripted facts in between.
TEST(FolderAccessOnDisk, AProjectsFolderDeletedAndMadeAgainIsAskedForInsteadOfWrittenInto)
{
    QTemporaryDir root;
    const QString projects = QDir(root.path()).filePath(QStringLiteral("Projects"));
    const QString stand = QDir(root.path()).filePath(QStringLiteral("Stand-in"));
    const QString elsewhere = QDir(root.path()).filePath(QStringLiteral("Elsewhere"));
    ASSERT_TRUE(QDir().mkpath(projects) && QDir().mkpath(stand) && QDir().mkpath(elsewhere));
    auto chooser = std::make_shared<test::ScriptedFileChooser>();
    FolderAccessContext context;
    context.defaults = std::make_shared<MemoryDefaults>();
    context.chooser = chooser;
    context.facts = std::make_shared<SystemFileSystemFacts>();
    context.defaults->setValue(QString::fromLatin1(kProjectsFolderKey), projects);
    // No record exists yet, so this call takes the folder and records its identity. The two
    // refusals below depend on that record.
    EXPECT_EQ(test::run(chooseStudioFolder(context)), projects);

    // The folder goes and another takes its path (made while the first still existed, so its inode differs).
    ASSERT_TRUE(QDir(projects).removeRecursively());
    ASSERT_TRUE(QDir().rename(stand, projects));
    EXPECT_EQ(test::run(chooseStudioFolder(context)), std::nullopt);
    ASSERT_EQ(chooser->requests.size(), 1);

    // A link to another folder at the path is another folder too.
    ASSERT_TRUE(QDir(projects).removeRecursively());
    // `elsewhere` existed alongside the first folder, so its inode cannot be a reused one.
    ASSERT_TRUE(QFile::link(elsewhere, projects));
    EXPECT_EQ(test::run(chooseStudioFolder(context)), std::nullopt);
    EXPECT_EQ(chooser->requests.size(), 2);
    // The path reads fine through the link, so the refusal above came from the identity and not
    // from a folder that could not be opened.
    EXPECT_TRUE(context.facts->isReadable(projects));
    EXPECT_FALSE(context.facts->isReadable(QDir(root.path()).filePath(QStringLiteral("Gone"))));
}

TEST(FolderAccessCommonParent, IsTheDeepestFolderHoldingEveryLocationsFolder)
{
    // None of these paths needs to exist. Each is cut to its containing folder first, even when it
    // names a folder: `/P/` counts as `/` and pulls the result up to the root, while `/P/Clips`
    // counts as `/P`. Whole names are compared, so `/a/bc` and `/a/b` share `/a`, where a
    // comparison of characters would give `/a/b`.
    const struct {
        QStringList paths;
        std::optional<QString> parent;
    } cases[] = {
        {{}, std::nullopt},
        {{QStringLiteral("/Volumes/A/Shoot/Day1/beach.mov")}, QStringLiteral("/Volumes/A/Shoot/Day1")},
        {{QStringLiteral("/Volumes/A/Shoot/Day1/a.mov"), QStringLiteral("/Volumes/A/Shoot/Day2/b.mov")},
            QStringLiteral("/Volumes/A/Shoot")},
        {{QStringLiteral("/Volumes/A/Shoot/Day1/a.mov"), QStringLiteral("/home/ana/b.wav")}, QStringLiteral("/")},
        {{QStringLiteral("/a/bc/x.mov"), QStringLiteral("/a/b/y.mov")}, QStringLiteral("/a")},
        {{QStringLiteral("/P/../P/x.mov"), QStringLiteral("/P/Sounds/y.wav"), QStringLiteral("/P/")}, QStringLiteral("/")},
        {{QStringLiteral("/P/Clips/x.mov"), QStringLiteral("/P/Sounds/y.wav"), QStringLiteral("/P/Clips")},
            QStringLiteral("/P")},
        {{QStringLiteral("/top.mov")}, QStringLiteral("/")},
    };
    for (const auto &parentCase : cases) {
        SCOPED_TRACE(parentCase.paths.join(u' ').toStdString());
        EXPECT_EQ(commonParentFolder(parentCase.paths), parentCase.parent);
    }
}
