// The Studio folder's film folders on disk: their guarded names, the measured cache, and the housekeeping that
// removes downloaded media but never a project or its marker unless the person agreed to lose whole film copies.

#include "Tessary/editlab/film/EditStudioFilmBridge.h"
#include "Tessary/editlab/film/FilmFolders.h"
#include "Tessary/editlab/recipe/EditLabError.h"
#include "Tessary/model/AppModel.h"

#include "tests/model/ModelTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>

namespace tessary::editlab::filmbridge {
namespace {

void writeFile(const QString &path, const QByteArray &bytes = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Sets the modification date of a file or folder (not following a link).
void setModified(const QString &path, const QDateTime &date)
{
    const qint64 milliseconds = date.toMSecsSinceEpoch();
    struct timespec times[2];
    times[0].tv_sec = time_t(milliseconds / 1000);
    times[0].tv_nsec = long(milliseconds % 1000) * 1000000;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0)
        << path.toStdString();
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A Studio folder of films last opened at various times before `now`:
//   recent   marker 13 days old, a project, a clip and a narration
//   old      marker 15 days old, a project titled "Harbour", a clip and a subfolder
//   bare     no marker, the folder itself 15 days old, a project without a title and a clip
//   fresh    no marker, the folder itself of today, a clip
// and directly in the Studio folder an old stray file and an old stray project file.
struct StudioOnDisk {
    explicit StudioOnDisk(const QDateTime &now)
    {
        studio = QDir(root.path()).filePath(QStringLiteral("Vemaris/Edit Studio"));
        const auto film = [this](const char *name) { return QDir(studio).filePath(QString::fromLatin1(name)); };
        writeFile(film("recent/.opened"));
        writeFile(film("recent/recent.editlab.json"), R"({"segments": []})");
        writeFile(film("recent/scene-1-aaaaaaaa-1.mp4"), QByteArray(100, 'c'));
        writeFile(film("recent/voice-1-aaaaaaaa-2.mp3"), QByteArray(100, 'v'));
        writeFile(film("old/.opened"));
        writeFile(film("old/old.editlab.json"), R"({"segments": [], "title": "Harbour"})");
        writeFile(film("old/scene-1-bbbbbbbb-1.mp4"), QByteArray(100, 'c'));
        writeFile(film("old/work/part.bin"), QByteArray(10, 'w'));
        writeFile(film("bare/bare.editlab.json"), R"({"segments": []})");
        writeFile(film("bare/scene-2-cccccccc-3.mp4"), QByteArray(100, 'c'));
        writeFile(film("fresh/scene-1-dddddddd-4.mp4"), QByteArray(100, 'c'));
        writeFile(film("stray.txt"), "x");
        writeFile(film("loose.editlab.json"), R"({"segments": []})");
        // Dates last: writing into a folder moves its own date.
        setModified(film("recent/.opened"), now.addDays(-13));
        setModified(film("old/.opened"), now.addDays(-15));
        setModified(film("bare"), now.addDays(-15));
        setModified(film("fresh"), now);
        setModified(film("stray.txt"), now.addDays(-15));
        setModified(film("loose.editlab.json"), now.addDays(-15));
    }

    [[nodiscard]] QStringList of(const char *film) const { return entries(QDir(studio).filePath(QString::fromLatin1(film))); }

    QTemporaryDir root;
    QString studio;
};

TEST(FilmFolders, FilmFolderNamesAreGuardedBeforeAnythingIsMade)
{
    QTemporaryDir root;
    const QString dataRoot = root.filePath(QStringLiteral("data"));
    const QString nul = QStringLiteral("a") + QChar(u'\0');
    for (const QString &id : {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a/b"),
                              QStringLiteral("/"), nul, QString(256, u'f')}) {
        SCOPED_TRACE(id.left(12).toStdString());
        EXPECT_THROW((void)filmFolder(dataRoot, id), EditLabError);
    }
    EXPECT_FALSE(QFileInfo::exists(dataRoot));

    const QString folder = filmFolder(dataRoot, QStringLiteral("6789a1c0f1e2d3c4b5a69788"));
    EXPECT_EQ(folder, dataRoot + QStringLiteral("/Vemaris/Edit Studio/6789a1c0f1e2d3c4b5a69788"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    // The Studio folder is only located here, never made.
    EXPECT_EQ(projectsFolder(root.filePath(QStringLiteral("other"))), root.filePath(QStringLiteral("other/Vemaris/Edit Studio")));
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("other/Vemaris"))));
}

TEST(FilmFolders, CacheSizeCountsAllocatedBlocks)
{
    QTemporaryDir root;
    const QString studio = root.filePath(QStringLiteral("Edit Studio"));
    EXPECT_EQ(cacheSize(studio), 0);

    writeFile(studio + QStringLiteral("/f/scene-1-a-1.mp4"), QByteArray(10000, 'c'));
    writeFile(studio + QStringLiteral("/f/.opened"));
    const qint64 written = cacheSize(studio);
    EXPECT_GE(written, 10000);
    EXPECT_EQ(written % 512, 0);

    // A sparse file of 64 MiB holds almost nothing on disk.
    QFile sparse(studio + QStringLiteral("/f/voice-1-a-2.mp3"));
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
    ASSERT_TRUE(sparse.resize(qint64(64) * 1024 * 1024));
    sparse.close();
    EXPECT_LT(cacheSize(studio), written + 1024 * 1024);
}

TEST(FilmFolders, ClearCacheRemovesTheMediaOfFilmsNotOpenedLately)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const StudioOnDisk disk(now);

    clearCache(disk.studio, 14, now);

    EXPECT_EQ(disk.of("recent"), (QStringList{QStringLiteral(".opened"), QStringLiteral("recent.editlab.json"),
                                              QStringLiteral("scene-1-aaaaaaaa-1.mp4"), QStringLiteral("voice-1-aaaaaaaa-2.mp3")}));
    EXPECT_EQ(disk.of("old"), (QStringList{QStringLiteral(".opened"), QStringLiteral("old.editlab.json")}));
    EXPECT_EQ(disk.of("bare"), QStringList{QStringLiteral("bare.editlab.json")});
    EXPECT_EQ(disk.of("fresh"), QStringList{QStringLiteral("scene-1-dddddddd-4.mp4")});
    EXPECT_EQ(entries(disk.studio), (QStringList{QStringLiteral("bare"), QStringLiteral("fresh"),
                                                 QStringLiteral("loose.editlab.json"), QStringLiteral("old"),
                                                 QStringLiteral("recent")}));
    // Nothing to do for a folder that is not there.
    clearCache(disk.root.filePath(QStringLiteral("missing")), 14, now);
}

TEST(FilmFolders, ClearMediaKeepsOnlyProjectsAndMarkers)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const StudioOnDisk disk(now);

    clearMedia(disk.studio);

    EXPECT_EQ(disk.of("recent"), (QStringList{QStringLiteral(".opened"), QStringLiteral("recent.editlab.json")}));
    EXPECT_EQ(disk.of("old"), (QStringList{QStringLiteral(".opened"), QStringLiteral("old.editlab.json")}));
    EXPECT_EQ(disk.of("bare"), QStringList{QStringLiteral("bare.editlab.json")});
    EXPECT_EQ(disk.of("fresh"), QStringList());
    // Files directly in the Studio folder are no film's media.
    EXPECT_TRUE(QFileInfo::exists(disk.studio + QStringLiteral("/stray.txt")));
}

TEST(FilmFolders, WholeFilmCopiesGoOnlyAfterThePersonAgreedToTheirNames)
{
    test::ModelFixture fixture;
    const auto model = fixture.makeModel();
    EditStudioFilmBridge *bridge = EditStudioFilmBridge::attach(*model);
    ASSERT_EQ(EditStudioFilmBridge::attach(*model), bridge);
    const QString studio = studioFolderPath(model->environment().dataRoot);
    const QDateTime now = model->now();
    writeFile(studio + QStringLiteral("/old/old.editlab.json"), R"({"segments": [], "title": "Harbour"})");
    writeFile(studio + QStringLiteral("/bare/scene-1-a-1.mp4"), "c");
    writeFile(studio + QStringLiteral("/recent/.opened"));
    writeFile(studio + QStringLiteral("/old/.opened"));
    setModified(studio + QStringLiteral("/recent/.opened"), now.addDays(-13));
    setModified(studio + QStringLiteral("/old/.opened"), now.addDays(-15));
    setModified(studio + QStringLiteral("/bare"), now.addDays(-15));

    QList<QStringList> asked;
    bool answer = false;
    const EditStudioFilmBridge::ConfirmRemoval confirm = [&](QStringList projects) -> QCoro::Task<bool> {
        asked.append(projects);
        co_return answer;
    };
    EXPECT_EQ(test::run(bridge->removeFilmCopies(14, confirm)), 0);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.at(0), (QStringList{QStringLiteral("bare"), QStringLiteral("Harbour")}));
    EXPECT_EQ(entries(studio), (QStringList{QStringLiteral("bare"), QStringLiteral("old"), QStringLiteral("recent")}));

    answer = true;
    EXPECT_EQ(test::run(bridge->removeFilmCopies(14, confirm)), 2);
    EXPECT_EQ(entries(studio), QStringList{QStringLiteral("recent")});
    // Nothing stale: nobody is asked.
    EXPECT_EQ(test::run(bridge->removeFilmCopies(14, confirm)), 0);
    EXPECT_EQ(asked.size(), 2);
}

} // namespace
} // namespace tessary::editlab::filmbridge
