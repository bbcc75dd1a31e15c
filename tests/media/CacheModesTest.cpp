/*
 * Checks that the picture, filmstrip and cut caches leave nothing below their root open to group
 * or others, and that narrowTreeToOwner brings an already open tree to owner-only modes. The first
 * test runs each cache once under one root and lets openEntries walk the result. The second builds
 * an open tree with writeFile, narrows it and reads single modes back through modes().
 */
#include "Tessary/media/FilmstripCache.h"
#include "Tessary/media/FinalCut.h"
#include "Tessary/media/ImagePipeline.h"
#include "Tessary/platform/OwnerOnlyFiles.h"
#include "tests/editlab/support/TestMediaKit.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace tessary;

namespace {

constexpr QFileDevice::Permissions kEveryone = QFileDevice::ReadOwner | QFileDevice::WriteOwner
    | QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
    | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
constexpr QFileDevice::Permissions kOpenFolder = kOwnerOnlyFolder | QFileDevice::ReadGroup | QFileDevice::ExeGroup
    | QFileDevice::ReadOther | QFileDevice::ExeOther;
constexpr QFileDevice::Permissions kOpenFile = kOwnerOnlyFile | QFileDevice::ReadGroup | QFileDevice::ReadOther;

// The mask drops the bits Qt reports besides these nine, such as those of the current user
// (ReadUser and its like), which would otherwise spoil the comparisons for equality.
QFileDevice::Permissions modes(const QString &path)
{
    return QFileInfo(path).permissions() & kEveryone;
}

// Every folder and file below `root` (and `root` itself) whose mode is not owner-only, as "path mode" lines.
QStringList openEntries(const QString &root)
{
    QStringList open;
    const auto check = [&](const QString &path) {
        const QFileInfo entry(path);
        const QFileDevice::Permissions wanted = entry.isDir() ? kOwnerOnlyFolder : kOwnerOnlyFile;
        // The mode is printed as Qt's flags in hex, one digit each for owner, current user (masked
        // to 0), group and others: a file of 0644 shows as 6044.
        if (modes(path) != wanted)
            open << QDir(root).relativeFilePath(path) + u' ' + QString::number(int(modes(path)), 16);
    };
    // The iterator yields only what lies below the root, so the root is checked on its own.
    check(root);
    QDirIterator entries(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (entries.hasNext())
        check(entries.next());
    return open;
}

// Returns void because ASSERT_TRUE needs it; a failed open ends this helper but not the test that
// called it. The mode is set last, so the umask at creation has no say in it.
void writeFile(const QString &path, QFileDevice::Permissions permissions)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("bytes");
    file.close();
    QFile::setPermissions(path, permissions);
}

} // namespace

// The caches write their folders and files for the owner alone, whatever the process's umask lets through.
TEST(CacheModes, CachesWriteOwnerOnlyFoldersAndFiles)
{
    QTemporaryDir top;
    // Not created here: making the root is left to the caches, so its mode is under test as well.
    const QString root = top.filePath(QStringLiteral("cache"));
    const QString clip = testmedia::codedFrames(10, 1, false);
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString still = testmedia::stillImage(picture, "png");

    ImagePipeline::Settings pictures;
    pictures.cache.folder = QDir(root).filePath(QStringLiteral("images"));
    {
        ImagePipeline pipeline(pictures);
        ASSERT_TRUE(test::run(pipeline.image(QUrl::fromLocalFile(still), 64)));
    }
    FilmstripCache::Settings strips;
    strips.cache.folder = QDir(root).filePath(QStringLiteral("strips"));
    {
        FilmstripCache cache(strips);
        const auto strip = test::run(cache.strip(QUrl::fromLocalFile(clip), 3));
        ASSERT_TRUE(strip && strip->frames.size() == 3);
    }
    test::run(FinalCut::make(QUrl::fromLocalFile(clip), {{0, 0.5}},
                             FinalCut::Settings{QDir(root).filePath(QStringLiteral("cuts")), {}, {}}));

    // The walk below finds no fault in a folder without files, so each cache must first have
    // written something; this also catches a cut that failed, whose result is not looked at above.
    for (const char *folder : {"images", "strips", "cuts"})
        EXPECT_FALSE(QDir(QDir(root).filePath(QString::fromLatin1(folder))).isEmpty()) << folder;
    EXPECT_EQ(openEntries(root), QStringList());
}

// What earlier builds left open is narrowed; links are neither followed nor changed, the owner's bits stay.
TEST(CacheModes, EarlierModesAreNarrowedWithoutFollowingLinks)
{
    QTemporaryDir top;
    const QDir root(top.filePath(QStringLiteral("cache")));
    const QDir outside(top.filePath(QStringLiteral("outside")));
    writeFile(root.filePath(QStringLiteral("images/a.jpg")), kOpenFile);
    writeFile(root.filePath(QStringLiteral("strips/k/0.jpg")), kOpenFile);
    writeFile(root.filePath(QStringLiteral("updates/tool")), kOpenFolder); // an executable keeps its owner's x
    writeFile(outside.filePath(QStringLiteral("mine.txt")), kOpenFile);
    // Has to follow the writeFile calls, whose mkpath made these folders with modes that depend on
    // the umask.
    for (const char *folder : {"", "images", "strips", "strips/k", "updates"})
        QFile::setPermissions(root.filePath(QString::fromLatin1(folder)), kOpenFolder);
    QFile::setPermissions(outside.path(), kOpenFolder);
    // One link leads to a file and one to a folder: changing modes through the first would show on
    // mine.txt, descending through the second on the outside folder's contents.
    ASSERT_TRUE(
        QFile::link(outside.filePath(QStringLiteral("mine.txt")), root.filePath(QStringLiteral("images/link.jpg"))));
    ASSERT_TRUE(QFile::link(outside.path(), root.filePath(QStringLiteral("strips/elsewhere"))));

    narrowTreeToOwner(root.path());

    // Modes are read one by one because openEntries would report the executable, expecting
    // kOwnerOnlyFile of every file.
    EXPECT_EQ(modes(root.path()), kOwnerOnlyFolder);
    EXPECT_EQ(modes(root.filePath(QStringLiteral("strips/k"))), kOwnerOnlyFolder);
    EXPECT_EQ(modes(root.filePath(QStringLiteral("images/a.jpg"))), kOwnerOnlyFile);
    EXPECT_EQ(modes(root.filePath(QStringLiteral("strips/k/0.jpg"))), kOwnerOnlyFile);
    // For an executable, owner-only means rwx, the same bits as a folder's: 0755 becomes 0700, not
    // 0600.
    EXPECT_EQ(modes(root.filePath(QStringLiteral("updates/tool"))), kOwnerOnlyFolder);
    EXPECT_EQ(modes(outside.path()), kOpenFolder);
    EXPECT_EQ(modes(outside.filePath(QStringLiteral("mine.txt"))), kOpenFile);
    // modes() would follow the link and report its target, so the link itself is checked by where
    // it points.
    EXPECT_EQ(QFileInfo(root.filePath(QStringLiteral("images/link.jpg"))).symLinkTarget(),
              outside.filePath(QStringLiteral("mine.txt")));

    // Cancelled before it starts, it changes nothing.
    QFile::setPermissions(root.filePath(QStringLiteral("images/a.jpg")), kOpenFile);
    // One file was opened again above, since on the tree already narrowed a walk that ignored the
    // token would go unnoticed.
    CancellationSource cancel;
    cancel.cancel();
    narrowTreeToOwner(root.path(), cancel.token());
    EXPECT_EQ(modes(root.filePath(QStringLiteral("images/a.jpg"))), kOpenFile);
}
