// The helper programs beside the program: each one missing, or there but not executable, is named with the place it
// was looked for; those that are there say nothing.
#include "Tessary/platform/HelperProgram.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace tessary;

TEST(HelperProgram, AMissingHelperIsNamedWithWhereItWasLookedFor)
{
    QTemporaryDir folder;
    // ASSERT_TRUE leaves with a plain return, so the lambda has to return void, and a failed
    // assertion ends only this call, not the whole test.
    const auto make = [&](const char *name, QFileDevice::Permissions permissions) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.close();
        ASSERT_TRUE(file.setPermissions(permissions));
    };
    make("tessary-pdftext", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // This one exists and can be read but has no execute bit, so it must be reported in the same
    // words as a file that is absent.
    make("tessary-editlab-render", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A folder normally carries execute permission, which there means search, so a check of that
    // bit alone would let it pass as a program.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("tessary-folder")));
    const QStringList missing = missingHelperPrograms(
        {QStringLiteral("tessary-pdftext"), QStringLiteral("tessary-editlab-render"), QStringLiteral("tessary-gone"),
            QStringLiteral("tessary-folder")},
        folder.path());
    // Four names go in and three messages come out, in the order of the names asked for;
    // tessary-pdftext, present and executable, adds no entry.
    EXPECT_EQ(missing, (QStringList{
        QStringLiteral("The helper program tessary-editlab-render is missing: it was looked for at %1.").arg(folder.filePath(QStringLiteral("tessary-editlab-render"))),
        QStringLiteral("The helper program tessary-gone is missing: it was looked for at %1.").arg(folder.filePath(QStringLiteral("tessary-gone"))),
        QStringLiteral("The helper program tessary-folder is missing: it was looked for at %1.").arg(folder.filePath(QStringLiteral("tessary-folder"))),
    }));
    EXPECT_TRUE(missingHelperPrograms({QStringLiteral("tessary-pdftext")}, folder.path()).isEmpty());
}
