#include "Tessary/platform/AppInfo.h"

#include "Tessary/platform/BuildInfo.h"

#include <QDir>
#include <QStandardPaths>

namespace tessary {

const AppInfo &AppInfo::current()
{
    static const AppInfo info{
        QString::fromLatin1(buildinfo::kBundleId),
        QString::fromLatin1(buildinfo::kVersion),
        QString::fromLatin1(buildinfo::kBuild),
        QUrl(QString::fromLatin1(buildinfo::kConfigurationURL)),
        buildinfo::kConfigurationSchemaVersion,
    };
    return info;
}

// GenericDataLocation/GenericCacheLocation rather than AppDataLocation: the folder is named by the
// bundle identifier, not by whatever organisation/application names QCoreApplication carries.
QString AppInfo::dataDirectory() const
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(bundleId);
}

QString AppInfo::cacheDirectory() const
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)).filePath(bundleId);
}

} // namespace tessary
