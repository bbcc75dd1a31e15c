// The identity record of a chosen file or folder: its stored form and the strict reading of it.
#include "Tessary/platform/FolderIdentity.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tessary;

TEST(FolderIdentity, JSONKeepsEverySixtyFourBitNumberAndRejectsAnythingElse)
{
    const FolderIdentity largest{std::numeric_limits<quint64>::max(), (quint64(1) << 53) + 1, FolderIdentity::Kind::File};
    EXPECT_EQ(largest.toJSON(), QByteArray(R"({"device":"18446744073709551615","inode":"9007199254740993","kind":"file"})"));
    EXPECT_EQ(FolderIdentity::fromJSON(largest.toJSON()), largest);
    const FolderIdentity folderRecord{2049, 131, FolderIdentity::Kind::Folder};
    EXPECT_EQ(folderRecord.toJSON(), QByteArray(R"({"device":"2049","inode":"131","kind":"folder"})"));
    EXPECT_EQ(FolderIdentity::fromJSON(folderRecord.toJSON()), folderRecord);
    // Records written by earlier runs, with blanks and in another member order, read the same.
    EXPECT_EQ(FolderIdentity::fromJSON(R"( { "kind": "folder", "inode": "131", "device": "2049" } )"), folderRecord);

    for (const char *bytes : {"", "[]", "{}", R"({"device":"1","inode":"2"})", R"({"device":1,"inode":"2","kind":"file"})",
             R"({"device":"-1","inode":"2","kind":"file"})", R"({"device":" 1","inode":"2","kind":"file"})",
             R"({"device":"18446744073709551616","inode":"2","kind":"file"})",
             R"({"device":"1","inode":"2","kind":"link"})", R"({"device":"1","inode":"","kind":"folder"})",
             R"({"device":"1","inode":"2","kind":"file"} trailing)", R"({"device":"1","inode":"2","kind":"file")"}) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(FolderIdentity::fromJSON(QByteArray(bytes)), std::nullopt);
    }
}
