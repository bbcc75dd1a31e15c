// The one-time import of an earlier build's preferences, in its safe form.
#include "Tessary/model/PreferencesImport.h"
#include "Tessary/platform/Defaults.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace tessary;

namespace {

// Pastes the entries unescaped and unchecked between the dict tags, so a caller must pass complete
// key and value elements. Order and repetitions reach the file exactly as given.
QByteArray propertyList(const QByteArray &entries)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\"><dict>"
        + entries + "</dict></plist>";
}

// Each test, or each block within one, builds its own fixture, so neither a file nor an imported
// flag carries over to the next case. The folder is deleted when the fixture goes out of scope.
struct ImportFixture {
    QString file() const { return QDir(folder.path()).filePath(QLatin1String(kPreferencesImportFileName)); }
    // Returns void because ASSERT_TRUE needs that; a failed open therefore ends this function but
    // not the calling test. The file is closed on return, so its bytes are on disk before the
    // import runs, and a second call replaces the earlier content.
    void write(const QByteArray &bytes) const
    {
        QFile out(file());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    // The import takes the time as an argument, which lets a test make a file stale by moving the
    // clock instead of the file's date.
    QDateTime now() const { return QDateTime::currentDateTimeUtc(); }

    QTemporaryDir folder;
    MemoryDefaults target;
};

} // namespace

TEST(PreferencesImport, TakesOnlyHarmlessKeysTheTargetDoesNotHold)
{
    ImportFixture fixture;
    // Stored as false while the file says true, so a kept value can be told from an overwritten
    // one.
    fixture.target.setValue(QStringLiteral("notify.ready"), false);
    // Two of these eight keys are expected to pass: AppleLanguages and defaults.model.Video. The
    // target already holds notify.ready; the other refused keys are missing from the target and
    // still must not be reported as imported.
    fixture.write(propertyList("<key>AppleLanguages</key><array><string>de</string></array>"
                               "<key>analytics.enabled</key><true/>"
                               "<key>tessary.providers</key><string>[]</string>"
                               "<key>site.domain</key><string>evil.example</string>"
                               "<key>EditLabBookmarks</key><string>x</string>"
                               "<key>notify.ready</key><true/>"
                               "<key>defaults.model.Video</key><string>m-2</string>"
                               "<key>migration.preferencesImported</key><false/>"));
    const QStringList imported = importPreferencesOnce(fixture.target, fixture.folder.path(), fixture.now());
    // List equality includes the order, so the returned names are fixed as well as their number.
    EXPECT_EQ(imported, (QStringList{QStringLiteral("AppleLanguages"), QStringLiteral("defaults.model.Video")}));
    EXPECT_EQ(fixture.target.value(QStringLiteral("AppleLanguages")).toStringList(), QStringList{QStringLiteral("de")});
    EXPECT_FALSE(fixture.target.contains(QStringLiteral("analytics.enabled")));
    EXPECT_FALSE(fixture.target.contains(QStringLiteral("tessary.providers")));
    EXPECT_FALSE(fixture.target.contains(QStringLiteral("site.domain")));
    // The fallback is true, the opposite of the stored value: if the import had removed the key,
    // this would read true and fail.
    EXPECT_FALSE(fixture.target.boolean(QStringLiteral("notify.ready"), true));
    EXPECT_TRUE(fixture.target.boolean(QLatin1String(kPreferencesImportedKey)));
    EXPECT_FALSE(QFileInfo::exists(fixture.file()));

    // Once imported, a later file is deleted unread.
    fixture.write(propertyList("<key>defaults.model.Image</key><string>m</string>"));
    // The key has the same form as the one accepted above, so the empty result points to the flag
    // of the first import and not to the choice of keys.
    EXPECT_TRUE(importPreferencesOnce(fixture.target, fixture.folder.path(), fixture.now()).isEmpty());
    EXPECT_FALSE(fixture.target.contains(QStringLiteral("defaults.model.Image")));
    EXPECT_FALSE(QFileInfo::exists(fixture.file()));
}

TEST(PreferencesImport, StaleUnreadableOrMissingFilesImportNothing)
{
    {
        ImportFixture fixture;
        fixture.write(propertyList("<key>notify.ready</key><true/>"));
        // Counted from the file's own modification time, not from the present: 25 * 3600 is 90,000
        // seconds, whatever the moment of the run.
        const QDateTime later = QFileInfo(fixture.file()).lastModified().addSecs(25 * 3600);
        EXPECT_TRUE(importPreferencesOnce(fixture.target, fixture.folder.path(), later).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(fixture.file()));
        // A refused file is deleted but leaves the flag unset, unlike a successful import.
        EXPECT_FALSE(fixture.target.contains(QLatin1String(kPreferencesImportedKey)));
    }
    {
        ImportFixture fixture;
        // A list with an array at its root has no keys to take. It goes the way of the stale file:
        // deleted, and no flag set.
        fixture.write("<?xml version=\"1.0\"?><plist><array><string>a</string></array></plist>");
        EXPECT_TRUE(importPreferencesOnce(fixture.target, fixture.folder.path(), fixture.now()).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(fixture.file()));
        EXPECT_FALSE(fixture.target.contains(QLatin1String(kPreferencesImportedKey)));
    }
    {
        ImportFixture fixture;
        EXPECT_TRUE(importPreferencesOnce(fixture.target, fixture.folder.path(), fixture.now()).isEmpty());
        EXPECT_TRUE(importPreferencesOnce(fixture.target, QString(), fixture.now()).isEmpty());
        // Checks the whole store, so neither the folder without a file nor the empty folder path
        // may leave even the imported flag behind.
        EXPECT_TRUE(fixture.target.keys().isEmpty());
    }
}

TEST(PreferencesImport, ALinkIsNeverFollowed)
{
    ImportFixture fixture;
    // The real file lives in a folder of its own, so that its survival can be checked apart from
    // what happens in the import folder.
    QTemporaryDir elsewhere;
    const QString real = QDir(elsewhere.path()).filePath(QStringLiteral("real.plist"));
    {
        QFile out(real);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(propertyList("<key>notify.ready</key><true/>"));
    }
    ASSERT_TRUE(QFile::link(real, fixture.file()));
    EXPECT_TRUE(importPreferencesOnce(fixture.target, fixture.folder.path(), fixture.now()).isEmpty());
    EXPECT_FALSE(fixture.target.contains(QStringLiteral("notify.ready")));
    EXPECT_TRUE(QFileInfo::exists(real));
}

TEST(PreferencesImport, OnlyARegularFileWithinTheCapIsRead)
{
    {
        // A pipe is never waited on: the import returns at once with nothing.
        ImportFixture fixture;
        // Opening a pipe for reading normally blocks until a writer appears, and none ever does
        // here. An import that opened it that way would hang the test instead of failing it.
        ASSERT_EQ(::mkfifo(QFile::encodeName(fixture.file()).constData(), 0600), 0);
        EXPECT_TRUE(importPreferencesOnce(fixture.target, fixture.folder.path(), fixture.now()).isEmpty());
        EXPECT_FALSE(fixture.target.contains(QLatin1String(kPreferencesImportedKey)));
    }
    {
        // One byte past 256 KiB: refused, however well-formed (the padding is a comment).
        ImportFixture fixture;
        QByteArray bytes = propertyList("<key>notify.ready</key><true/>");
        // The search finds the root element, since the DOCTYPE has no bracket directly before its
        // plist. The padding alone is 262,144 bytes, which is 256 KiB, so the list around it
        // carries the file past the cap.
        bytes.insert(bytes.indexOf("<plist"), "<!--" + QByteArray(256 * 1024, 'x') + "-->");
        fixture.write(bytes);
        EXPECT_TRUE(importPreferencesOnce(fixture.target, fixture.folder.path(), fixture.now()).isEmpty());
        EXPECT_FALSE(fixture.target.contains(QStringLiteral("notify.ready")));
    }
}
