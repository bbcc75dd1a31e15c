// Adding a project to the recent projects: its identity recorded, its path moved to the front once; a stored list
// of one read back from its text, a list with anything but texts read as empty.
#include "Tessary/editlab/folders/EditLabRecents.h"

#include "Tessary/editlab/folders/FolderAccess.h"
#include "Tessary/platform/Defaults.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace tessary::editlab {
namespace {

TEST(EditLabRecents, AddMovesThePathToTheFrontOnceAndRecordsIt)
{
    QTemporaryDir folder;
    FolderAccessContext context;
    context.defaults = std::make_shared<MemoryDefaults>();
    context.facts = std::make_shared<SystemFileSystemFacts>();
    const QString a = folder.filePath(QStringLiteral("a.editlab.json"));
    const QString b = folder.filePath(QStringLiteral("b.editlab.json"));
    for (const QString &path : {a, b}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString key = QString::fromLatin1(kRecentProjectsKey);
    context.defaults->setValue(key, QStringList{a, b});
    EditLabRecents::add(context, b);
    EXPECT_EQ(EditLabRecents::stored(*context.defaults), (QStringList{b, a}));
    EXPECT_TRUE(readFolderRecords(*context.defaults).contains(b));
    EditLabRecents::add(context, b);
    EXPECT_EQ(EditLabRecents::stored(*context.defaults), (QStringList{b, a}));

    context.defaults->setValue(key, a);
    EXPECT_EQ(EditLabRecents::stored(*context.defaults), QStringList{a});
    context.defaults->setValue(key, QVariantList{a, 3});
    EXPECT_TRUE(EditLabRecents::stored(*context.defaults).isEmpty());
}

// Forty-one distinct adds keep the newest forty; a re-add moves to the front without growing the list.
TEST(EditLabRecents, KeepsTheNewestFortyAndMovesARepeatToTheFront)
{
    FolderAccessContext context;
    context.defaults = std::make_shared<MemoryDefaults>();
    context.facts = std::make_shared<SystemFileSystemFacts>();
    QStringList added;
    for (int i = 0; i < 41; ++i) {
        added.prepend(QStringLiteral("/nowhere/p%1.editlab.json").arg(i));
        EditLabRecents::add(context, added.front());
    }
    QStringList stored = EditLabRecents::stored(*context.defaults);
    ASSERT_EQ(stored.size(), 40);
    EXPECT_EQ(stored, added.mid(0, 40));
    EXPECT_FALSE(stored.contains(QStringLiteral("/nowhere/p0.editlab.json")));

    EditLabRecents::add(context, QStringLiteral("/nowhere/p10.editlab.json"));
    stored = EditLabRecents::stored(*context.defaults);
    EXPECT_EQ(stored.size(), 40);
    EXPECT_EQ(stored.front(), QStringLiteral("/nowhere/p10.editlab.json"));
    EXPECT_EQ(stored.count(QStringLiteral("/nowhere/p10.editlab.json")), 1);
}

// A missing file is hidden from the list but stays stored, and shows again once it is back; removal writes the list
// back, also when the path was not listed; exact texts are compared.
TEST(EditLabRecents, ListHidesMissingFilesAndRemoveWritesBack)
{
    QTemporaryDir folder;
    FolderAccessContext context;
    context.defaults = std::make_shared<MemoryDefaults>();
    context.facts = std::make_shared<SystemFileSystemFacts>();
    const QString a = folder.filePath(QStringLiteral("a.editlab.json"));
    const QString b = folder.filePath(QStringLiteral("b.editlab.json"));
    const QString key = QString::fromLatin1(kRecentProjectsKey);
    {
        QFile file(a);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    context.defaults->setValue(key, QStringList{b, a});
    EXPECT_EQ(EditLabRecents::list(context), QStringList{a});
    EXPECT_EQ(EditLabRecents::stored(*context.defaults), (QStringList{b, a}));
    {
        QFile file(b);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(EditLabRecents::list(context), (QStringList{b, a}));

    EditLabRecents::remove(context, a + QStringLiteral("/"));
    EXPECT_EQ(EditLabRecents::stored(*context.defaults), (QStringList{b, a}));
    EditLabRecents::remove(context, a);
    EXPECT_EQ(EditLabRecents::stored(*context.defaults), QStringList{b});
    EXPECT_EQ(context.defaults->value(key).toStringList(), QStringList{b});

    context.defaults->setValue(key, QStringLiteral("junk"));
    EditLabRecents::remove(context, b);
    EXPECT_EQ(EditLabRecents::stored(*context.defaults), QStringList{QStringLiteral("junk")});
}

} // namespace
} // namespace tessary::editlab
