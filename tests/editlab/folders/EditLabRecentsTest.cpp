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

} // namespace
} // namespace tessary::editlab
