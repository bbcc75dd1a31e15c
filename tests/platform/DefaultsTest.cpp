#include "Tessary/platform/AppInfo.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/TestRun.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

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
