// The identity record of a chosen file or folder: its stored form and the strict reading of it.
#include "Tessary/platform/FolderIdentity.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tessary;

TEST(FolderIdentity, JSONKeepsEverySixtyFourBitNumberAndRejectsAnythingElse)
{
    // The numbers are stored as strings because a JSON number read as a double is exact only up to
    // 2^53: 9007199254740993 would come back as 9007199254740992.
    const FolderIdentity largest{std::numeric_limits<quint64>::max(), (quint64(1) << 53) + 1, FolderIdentity::Kind::File};
    EXPECT_EQ(largest.toJSON(), QByteArray(R"({"device":"18446744073709551615","inode":"9007199254740993","kind":"file"})"));
    EXPECT_EQ(FolderIdentity::fromJSON(largest.toJSON()), largest);
    const FolderIdentity folderRecord{2049, 131, FolderIdentity::Kind::Folder};
    EXPECT_EQ(folderRecord.toJSON(), QByteArray(R"({"device":"2049","inode":"131","kind":"folder"})"));
    EXPECT_EQ(FolderIdentity::fromJSON(folderRecord.toJSON()), folderRecord);
    // Records written by earlier runs, with blanks and in another member order, read the same.
    EXPECT_EQ(FolderIdentity::fromJSON(R"( { "kind": "folder", "inode": "131", "device": "2049" } )"), folderRecord);

    // One bad member rejects the whole record. Among the cases are a missing kind, a bare number,
    // a sign, a leading blank, an unknown kind, text after the object and a cut-off object.
    // 18446744073709551616 is one above the 64-bit maximum and must not wrap to 0.
    for (const char *bytes : {"", "[]", "{}", R"({"device":"1","inode":"2"})", R"({"device":1,"inode":"2","kind":"file"})",
             R"({"device":"-1","inode":"2","kind":"file"})", R"({"device":" 1","inode":"2","kind":"file"})",
             R"({"device":"18446744073709551616","inode":"2","kind":"file"})",
             R"({"device":"1","inode":"2","kind":"link"})", R"({"device":"1","inode":"","kind":"folder"})",
             R"({"device":"1","inode":"2","kind":"file"} trailing)", R"({"device":"1","inode":"2","kind":"file")"}) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(FolderIdentity::fromJSON(QByteArray(bytes)), std::nullopt);
    }
}

// The owner member is written only when the owner is known, so a record without one keeps its
// earlier form.
TEST(FolderIdentity, TheOwnerIsKeptWhenKnownAndOlderRecordsWithoutItStillMatch)
{
    const FolderIdentity owned{2049, 131, FolderIdentity::Kind::Folder, 1000};
    EXPECT_EQ(owned.toJSON(), QByteArray(R"({"device":"2049","inode":"131","kind":"folder","owner":"1000"})"));
    EXPECT_EQ(FolderIdentity::fromJSON(owned.toJSON()), owned);
    // An owner that is present but malformed is an error; it is not read as unknown.
    for (const char *bytes : {R"({"device":"1","inode":"2","kind":"folder","owner":1000})",
             R"({"device":"1","inode":"2","kind":"folder","owner":"-1"})",
             R"({"device":"1","inode":"2","kind":"folder","owner":""})"}) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(FolderIdentity::fromJSON(QByteArray(bytes)), std::nullopt);
    }

    // An owner missing on one side is not compared, so the older record matches on device, inode
    // and kind. Once both sides have one, 1000 against 0 is a mismatch.
    const FolderIdentity older{2049, 131, FolderIdentity::Kind::Folder};
    EXPECT_TRUE(older.matches(owned));
    EXPECT_TRUE(owned.matches(owned));
    FolderIdentity otherOwner = owned;
    otherOwner.owner = 0;
    EXPECT_FALSE(owned.matches(otherOwner));
    FolderIdentity otherInode = owned;
    ++otherInode.inode;
    EXPECT_FALSE(older.matches(otherInode));
    FolderIdentity file = owned;
    file.kind = FolderIdentity::Kind::File;
    EXPECT_FALSE(owned.matches(file));

    // The birth time, where known, tells a folder made again on a reused inode from the old one.
    FolderIdentity born = owned;
    // Birth is a count of nanoseconds since the epoch, too large for a double to hold exactly, so
    // it is stored as a string as well.
    born.birth = 1797525280123456789u;
    EXPECT_EQ(born.toJSON(),
        QByteArray(R"({"birth":"1797525280123456789","device":"2049","inode":"131","kind":"folder","owner":"1000"})"));
    EXPECT_EQ(FolderIdentity::fromJSON(born.toJSON()), born);
    EXPECT_EQ(FolderIdentity::fromJSON(R"({"birth":"x","device":"1","inode":"2","kind":"folder"})"), std::nullopt);
    // As with the owner, a birth time known on one side only does not prevent a match.
    EXPECT_TRUE(owned.matches(born));
    FolderIdentity reborn = born;
    // One nanosecond of difference is enough to make it another folder.
    ++*reborn.birth;
    EXPECT_FALSE(born.matches(reborn));
}

TEST(OpenedFolder, OpensOnlyAFolderItselfNeverThroughALinkAndNeverBlocks)
{
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString link = root.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(folder, link));
    const QString fifo = root.filePath(QStringLiteral("fifo"));
    // Opening a FIFO for reading normally blocks until a writer comes, so an open that waits would
    // hang the test here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QFile file(root.filePath(QStringLiteral("file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString deviceLink = root.filePath(QStringLiteral("device"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), deviceLink));

    std::optional<OpenedFolder> opened = OpenedFolder::open(folder);
    ASSERT_TRUE(opened.has_value());
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &status), 0);
    // The birth is taken from the opened folder itself, so this compares only the other members;
    // the birth has its own check below.
    EXPECT_EQ(opened->identity(), (FolderIdentity{quint64(status.st_dev), quint64(status.st_ino),
                                      FolderIdentity::Kind::Folder, quint64(::getuid()), opened->identity().birth}));
    struct statx extended {};
    ASSERT_EQ(::statx(AT_FDCWD, QFile::encodeName(folder).constData(), 0, STATX_BTIME, &extended), 0);
    // Not every file system records a birth time. The mask tells whether statx filled the field
    // in, and without it there is nothing to compare.
    if (extended.stx_mask & STATX_BTIME) {
        EXPECT_EQ(opened->identity().birth,
            quint64(extended.stx_btime.tv_sec) * 1'000'000'000u + extended.stx_btime.tv_nsec);
    }
    EXPECT_GE(opened->descriptor(), 0);
    // Reads go through the descriptor: the folder moved away is still the one opened.
    ASSERT_TRUE(QDir().rename(folder, root.filePath(QStringLiteral("moved"))));
    struct stat through {};
    // "." is resolved against the descriptor, not against a path, so it still reaches the folder
    // under its new name.
    ASSERT_EQ(::fstatat(opened->descriptor(), ".", &through, 0), 0);
    EXPECT_EQ(quint64(through.st_ino), opened->identity().inode);
    // The folder goes back to its old name so that `link` leads to a real folder again; a dangling
    // link would be refused for another reason than being a link.
    ASSERT_TRUE(QDir().rename(root.filePath(QStringLiteral("moved")), folder));

    // A link to the folder (also with a separator at the end, which would follow it), a FIFO, a file, a device and
    // a missing path: refused, at once.
    for (const QString &path : QStringList{link, link + QStringLiteral("/"), fifo, file.fileName(), deviceLink,
             QStringLiteral("/dev/null"), root.filePath(QStringLiteral("missing")), QString(),
             folder + QStringLiteral("/")}) {
        SCOPED_TRACE(path.toStdString());
        // The folder's own path with a separator at the end is refused too, although it names a
        // real folder, and so is the empty path.
        EXPECT_FALSE(OpenedFolder::open(path).has_value());
    }

    // Moved, the descriptor goes with it; the moved-from object holds none.
    OpenedFolder moved = std::move(*opened);
    // The optional still has a value after the move, so it can be read. Its -1 shows that
    // ownership has passed on, leaving one object to close the descriptor.
    EXPECT_EQ(opened->descriptor(), -1);
    EXPECT_GE(moved.descriptor(), 0);
}
