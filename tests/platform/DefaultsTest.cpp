#include "Tessary/platform/AppInfo.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/OwnerOnlyFiles.h"
#include "Tessary/platform/TestRun.h"
#include "tests/support/FileBytes.h"
#include "tests/support/HostileStoreFiles.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>

#include <functional>
#include <vector>

#include <sys/stat.h>

using namespace tessary;

TEST(Defaults, SettingsStoreKeepsDottedKeysAcrossInstances)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.ini"));
    {
        SettingsDefaults defaults(path);
        defaults.setValue(QStringLiteral("tessary.providers"), QByteArray("[{\"id\":\"a\"}]"));
        defaults.setValue(QStringLiteral("notify.ready"), true);
        defaults.setValue(QStringLiteral("spend.rules.v1.abc"), QStringLiteral("x"));
        defaults.sync();
    }
    SettingsDefaults again(path);
    EXPECT_EQ(again.data(QStringLiteral("tessary.providers")), QByteArray("[{\"id\":\"a\"}]"));
    EXPECT_TRUE(again.boolean(QStringLiteral("notify.ready")));
    EXPECT_TRUE(again.contains(QStringLiteral("spend.rules.v1.abc")));
    EXPECT_TRUE(again.keys().contains(QStringLiteral("notify.ready")));
    again.remove(QStringLiteral("notify.ready"));
    EXPECT_FALSE(again.contains(QStringLiteral("notify.ready")));
    EXPECT_TRUE(again.boolean(QStringLiteral("notify.ready"), true));
}

TEST(Defaults, MemoryStore)
{
    MemoryDefaults defaults;
    EXPECT_FALSE(defaults.contains(QStringLiteral("a.b")));
    defaults.setValue(QStringLiteral("a.b"), 3);
    EXPECT_EQ(defaults.value(QStringLiteral("a.b")).toInt(), 3);
    defaults.remove(QStringLiteral("a.b"));
    EXPECT_EQ(defaults.value(QStringLiteral("a.b"), 7).toInt(), 7);
}

TEST(AppInfo, BuildValues)
{
    const AppInfo &info = AppInfo::current();
    EXPECT_EQ(info.bundleId, QStringLiteral("com.vemaris.tessary"));
    EXPECT_FALSE(info.version.isEmpty());
    EXPECT_EQ(info.configurationURL.scheme(), QStringLiteral("https"));
    EXPECT_GE(info.configurationSchemaVersion, 1);
    EXPECT_TRUE(info.dataDirectory().endsWith(QStringLiteral("/com.vemaris.tessary")));
    EXPECT_TRUE(info.cacheDirectory().endsWith(QStringLiteral("/com.vemaris.tessary")));
    EXPECT_TRUE(isTestRun());
}

TEST(SettingsDefaultsTest, StoreIsOwnerOnlyAndEarlierModesAreRepaired)
{
    QTemporaryDir root;
    const QString folder = QDir(root.path()).filePath(QStringLiteral("settings"));
    const QString path = QDir(folder).filePath(QStringLiteral("defaults.ini"));
    const auto modes = [](const QString &file) {
        return QFileInfo(file).permissions()
            & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
                | QFileDevice::ExeOther);
    };
    {
        // A new store: the folder is made 0700 and the first write leaves the file 0600.
        SettingsDefaults fresh(path);
        EXPECT_EQ(modes(folder), kOwnerOnlyFolder);
        fresh.setValue(QStringLiteral("tessary.providers"), QStringLiteral("[{\"secret\": 1}]"));
        EXPECT_EQ(modes(path), kOwnerOnlyFile);
    }
    // An earlier build's world-readable folder and file are narrowed at start, and stay narrowed after writes.
    QFile::setPermissions(folder, kOwnerOnlyFolder | QFileDevice::ReadGroup | QFileDevice::ExeGroup
            | QFileDevice::ReadOther | QFileDevice::ExeOther);
    QFile::setPermissions(path, kOwnerOnlyFile | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    SettingsDefaults store(path);
    EXPECT_EQ(modes(folder), kOwnerOnlyFolder);
    EXPECT_EQ(modes(path), kOwnerOnlyFile);
    store.setValue(QStringLiteral("k"), 1);
    store.remove(QStringLiteral("k"));
    EXPECT_EQ(modes(path), kOwnerOnlyFile);
    EXPECT_EQ(store.string(QStringLiteral("tessary.providers")), QStringLiteral("[{\"secret\": 1}]"));
}

TEST(SettingsDefaultsTest, KeysWithSeparatorsStayApartAndSyncReportsSuccess)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.ini"));
    const QStringList keys{QStringLiteral("r.a/b"), QStringLiteral("r.a\\b"), QStringLiteral("r.a%2Fb"),
        QStringLiteral("r.a//b"), QStringLiteral("r.%25/")};
    {
        SettingsDefaults defaults(path);
        for (qsizetype index = 0; index < keys.size(); ++index)
            defaults.setValue(keys.at(index), int(index));
        EXPECT_TRUE(defaults.sync());
    }
    SettingsDefaults again(path);
    for (qsizetype index = 0; index < keys.size(); ++index)
        EXPECT_EQ(again.value(keys.at(index)).toInt(), int(index)) << qPrintable(keys.at(index));
    QStringList stored = again.keys();
    stored.sort();
    QStringList expected = keys;
    expected.sort();
    EXPECT_EQ(stored, expected);
}

TEST(SettingsDefaultsTest, OnlyAChangeRewritesTheFile)
{
    // Each write replaces the file with a new one: a file left alone keeps its inode.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.ini"));
    const auto inode = [&path] {
        struct stat status {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
        return status.st_ino;
    };
    const QString account = QStringLiteral("library.account");
    {
        SettingsDefaults defaults(path);
        defaults.setValue(account, QStringLiteral("acct-1"));
        defaults.setValue(QStringLiteral("library.hidden"), QStringList{QStringLiteral("a"), QStringLiteral("b")});
    }
    struct Step {
        const char *what;
        std::function<void(SettingsDefaults &)> change;
        bool rewrites;
    };
    const std::vector<Step> steps{
        {"the same text again", [&](SettingsDefaults &d) { d.setValue(account, QStringLiteral("acct-1")); }, false},
        {"the same list again",
            [](SettingsDefaults &d) {
                d.setValue(QStringLiteral("library.hidden"), QStringList{QStringLiteral("a"), QStringLiteral("b")});
            },
            false},
        {"a key removed that is not there", [](SettingsDefaults &d) { d.remove(QStringLiteral("nothing.here")); }, false},
        {"a sync with nothing changed", [](SettingsDefaults &d) { EXPECT_TRUE(d.sync()); }, false},
        {"another text", [&](SettingsDefaults &d) { d.setValue(account, QStringLiteral("acct-2")); }, true},
        {"an empty text where one was", [&](SettingsDefaults &d) { d.setValue(account, QString()); }, true},
        {"a key removed", [&](SettingsDefaults &d) { d.remove(account); }, true},
        {"a new key", [](SettingsDefaults &d) { d.setValue(QStringLiteral("notify.ready"), true); }, true},
    };
    for (const Step &step : steps) {
        // Each step on the store as a new launch reads it.
        SettingsDefaults defaults(path);
        const auto before = inode();
        step.change(defaults);
        EXPECT_EQ(inode() != before, step.rewrites) << step.what;
    }
    SettingsDefaults again(path);
    EXPECT_FALSE(again.contains(account));
    EXPECT_TRUE(again.boolean(QStringLiteral("notify.ready")));
    EXPECT_EQ(again.value(QStringLiteral("library.hidden")).toStringList(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

// While the writes are held, what is set or removed is read back at once but the file stays as it was, turns of the
// event loop included (QSettings would write on one); the hold's end writes it all, once, owner-only (sync() waits
// for that write); a store that goes while held writes what it held.
TEST(SettingsDefaultsTest, HeldWritesWaitForTheHoldsEndAndAreWrittenTogether)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.ini"));
    const auto inode = [&path] {
        struct stat status {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
        return status.st_ino;
    };
    {
        SettingsDefaults defaults(path);
        defaults.setValue(QStringLiteral("library.account"), QStringLiteral("acct-1"));
        defaults.setValue(QStringLiteral("notify.ready"), true);
    }
    const QByteArray before = test::fileBytes(path);
    const auto stored = inode();
    {
        SettingsDefaults defaults(path);
        defaults.holdWrites();
        defaults.holdWrites();
        defaults.setValue(QStringLiteral("analytics.installID"), QStringLiteral("ID-1"));
        defaults.setValue(QStringLiteral("library.account"), QStringLiteral("acct-2"));
        defaults.remove(QStringLiteral("notify.ready"));
        EXPECT_TRUE(defaults.sync());
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(defaults.string(QStringLiteral("analytics.installID")), QStringLiteral("ID-1"));
        EXPECT_EQ(defaults.string(QStringLiteral("library.account")), QStringLiteral("acct-2"));
        EXPECT_FALSE(defaults.contains(QStringLiteral("notify.ready")));
        EXPECT_EQ(test::fileBytes(path), before);
        EXPECT_EQ(inode(), stored);
        // The inner hold's end is not the end.
        defaults.releaseWrites();
        EXPECT_EQ(inode(), stored);
        defaults.releaseWrites();
        EXPECT_TRUE(defaults.sync());
        EXPECT_NE(inode(), stored);
        EXPECT_EQ(QFile::permissions(path)
                & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
            QFileDevice::Permissions());
        // Let go, the store writes each change at once again; a release too many does nothing.
        defaults.releaseWrites();
        const auto released = inode();
        defaults.setValue(QStringLiteral("notify.ready"), false);
        EXPECT_NE(inode(), released);
    }
    SettingsDefaults written(path);
    EXPECT_EQ(written.string(QStringLiteral("analytics.installID")), QStringLiteral("ID-1"));
    EXPECT_EQ(written.string(QStringLiteral("library.account")), QStringLiteral("acct-2"));
    EXPECT_FALSE(written.boolean(QStringLiteral("notify.ready"), true));

    {
        SettingsDefaults defaults(path);
        defaults.holdWrites();
        defaults.setValue(QStringLiteral("library.account"), QStringLiteral("acct-3"));
    }
    EXPECT_EQ(SettingsDefaults(path).string(QStringLiteral("library.account")), QStringLiteral("acct-3"));
}

// The hold's end writes on the store's own thread, under the lock file QSettings takes for each write of the file:
// with that lock taken elsewhere, letting go returns at once and the file stays as it was, while everything is read
// back; what is changed meanwhile follows the held changes to the file, in order (the last value set is the one
// kept); sync() waits for it all, and no copy of the writer's is left beside the file.
TEST(SettingsDefaultsTest, HeldWritesAreWrittenOffTheCallersThreadAndInOrder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.ini"));
    const QString account = QStringLiteral("library.account");
    const QString ready = QStringLiteral("notify.ready");
    const QString installID = QStringLiteral("analytics.installID");
    {
        SettingsDefaults defaults(path);
        defaults.setValue(account, QStringLiteral("acct-1"));
        defaults.setValue(ready, true);
    }
    const QByteArray before = test::fileBytes(path);
    {
        SettingsDefaults defaults(path);
        defaults.holdWrites();
        defaults.setValue(account, QStringLiteral("acct-2"));
        defaults.setValue(installID, QStringLiteral("ID-1"));
        defaults.remove(ready);
        QLockFile lock(path + QStringLiteral(".lock"));
        ASSERT_TRUE(lock.lock());
        defaults.releaseWrites();
        defaults.setValue(account, QStringLiteral("acct-3"));
        defaults.setValue(ready, false);
        EXPECT_EQ(defaults.string(account), QStringLiteral("acct-3"));
        EXPECT_EQ(defaults.string(installID), QStringLiteral("ID-1"));
        EXPECT_TRUE(defaults.contains(ready));
        EXPECT_FALSE(defaults.boolean(ready, true));
        QStringList keys = defaults.keys();
        keys.sort();
        EXPECT_EQ(keys, (QStringList{installID, account, ready}));
        EXPECT_EQ(test::fileBytes(path), before);
        lock.unlock();
        EXPECT_TRUE(defaults.sync());
        const QByteArray written = test::fileBytes(path);
        EXPECT_TRUE(written.contains("acct-3")) << written.constData();
        EXPECT_TRUE(written.contains("ID-1")) << written.constData();
        EXPECT_TRUE(written.contains("notify.ready=false")) << written.constData();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("defaults.ini")});
        EXPECT_EQ(QFile::permissions(path)
                & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
            QFileDevice::Permissions());
        // The writer is done: a change is written at once again, with what the writer wrote.
        defaults.setValue(ready, true);
        EXPECT_TRUE(test::fileBytes(path).contains("notify.ready=true"));
    }
    SettingsDefaults again(path);
    EXPECT_EQ(again.string(account), QStringLiteral("acct-3"));
    EXPECT_EQ(again.string(installID), QStringLiteral("ID-1"));
    EXPECT_TRUE(again.boolean(ready));
}

// A held write that fails (a folder took the file's place) is told by sync(), which tries it again itself; what
// was held is still read back.
TEST(SettingsDefaultsTest, SyncReportsAHeldWriteThatFailed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.ini"));
    SettingsDefaults defaults(path);
    defaults.holdWrites();
    defaults.setValue(QStringLiteral("scene.free.a"), QByteArray("{}"));
    ASSERT_TRUE(QDir().mkpath(path));
    defaults.releaseWrites();
    EXPECT_FALSE(defaults.sync());
    EXPECT_EQ(defaults.data(QStringLiteral("scene.free.a")), QByteArray("{}"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST(SettingsDefaultsTest, SyncReportsAStoreThatCannotBeWritten)
{
    // A folder where the file should be cannot be replaced by a file, whatever the privileges. (One there at start
    // is set aside; this one comes later.)
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.ini"));
    SettingsDefaults defaults(path);
    ASSERT_TRUE(QDir().mkpath(path));
    defaults.setValue(QStringLiteral("scene.free.a"), QByteArray("{}"));
    EXPECT_FALSE(defaults.sync());
}

TEST(SettingsDefaultsTest, AnythingButASettingsFileIsSetAsideBeforeTheSettingsOpenIt)
{
    for (const tessary::test::HostileFile kind : tessary::test::kHostileFiles) {
        // An empty file is an empty settings file, and garbage is what QSettings reads past: both stay.
        if (kind == tessary::test::HostileFile::empty || kind == tessary::test::HostileFile::garbage)
            continue;
        SCOPED_TRACE(tessary::test::hostileFileName(kind));
        QTemporaryDir home;
        QTemporaryDir outside;
        const QString path = QDir(home.path()).filePath(QStringLiteral("app/defaults.ini"));
        const std::optional<QString> target =
            tessary::test::placeHostileFile(kind, path, 4 * 1024 * 1024, outside.path());
        QElapsedTimer clock;
        clock.start();
        {
            tessary::SettingsDefaults defaults(path);
            EXPECT_LT(clock.elapsed(), 1000);
            EXPECT_FALSE(defaults.contains(QStringLiteral("a.b")));
            defaults.setValue(QStringLiteral("a.b"), 1);
            EXPECT_TRUE(defaults.sync());
        }
        EXPECT_TRUE(tessary::test::setAsidePath(path).has_value());
        EXPECT_TRUE(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
        if (target)
            EXPECT_EQ(tessary::test::fileBytes(*target), tessary::test::kOutsideFileBytes);
    }
}
