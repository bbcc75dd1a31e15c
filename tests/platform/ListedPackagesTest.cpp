// What the tests use from the machine and the set-up's one list of packages agree: every need's package is in
// scripts/packages.txt, and on a machine the set-up has run every need is there.

#include "tests/support/ListedPackages.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace tessary::test {
namespace {

QSet<QString> packagesOfTheList()
{
    QFile list(qEnvironmentVariable("TESSARY_SOURCE_DIR") + QStringLiteral("/scripts/packages.txt"));
    if (!list.open(QIODevice::ReadOnly))
        return {};
    QSet<QString> packages;
    for (const QString &line : QString::fromUtf8(list.readAll()).split(u'\n')) {
        const QString kept = line.section(u'#', 0, 0).trimmed();
        for (const QString &each : kept.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            packages.insert(each);
    }
    return packages;
}

TEST(ListedPackages, EveryNeedOfTheTestsIsInThePackageListAndOnThisMachine)
{
    const QSet<QString> packages = packagesOfTheList();
    ASSERT_FALSE(packages.isEmpty()) << "scripts/packages.txt under TESSARY_SOURCE_DIR";
    for (const ListedNeed &each : listedNeeds()) {
        EXPECT_TRUE(packages.contains(each.package)) << each.need.toStdString() << ": " << each.package.toStdString()
                                                     << " is not in scripts/packages.txt";
        EXPECT_TRUE(listedNeedPresent(each.need)) << each.need.toStdString() << " (" << each.package.toStdString()
                                                  << ") is missing: the set-up installs it";
    }
}

TEST(ListedPackages, AMissingNeedIsNamedWithItsPackageAndAnUnlistedOneAsUnlisted)
{
    EXPECT_EQ(missingListed({"ffmpeg", "sox"}), "");
    EXPECT_EQ(missingListed({"tessary-no-such-need"}),
              "tessary-no-such-need is not among the tests' listed needs (tests/support/ListedPackages.cpp)\n");
}

} // namespace
} // namespace tessary::test
