#include "Tessary/media/MediaCache.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/platform/AppInfo.h"

#include <QCryptographicHash>
#include <QDir>

namespace tessary {

QUrl cachesFolderURL(const QString &name)
{
    QString path = QDir(AppInfo::current().cacheDirectory()).filePath(name);
    if (!path.endsWith(u'/'))
        path += u'/';
    return QUrl::fromLocalFile(path);
}

QString sha256Hex(QStringView key)
{
    return QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex());
}

MediaCacheSettings MediaCacheSettings::program(QStringView folderName)
{
    return {cachesFolderURL(folderName.toString()).toLocalFile(), ContentStorage::service(),
        [] { return AppLanguage::current(); }};
}

bool MediaCacheSettings::prefersStorageHost() const
{
    return tessary::prefersStorageHost(interfaceLanguage ? interfaceLanguage() : QString());
}

} // namespace tessary
