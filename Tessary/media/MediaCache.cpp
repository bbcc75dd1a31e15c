/*
 * Supplies the folders, file names and media rules that the caches share. Asking for a folder also
 * starts the once-per-run narrowing of access on a worker thread, without waiting for it.
 */
#include "Tessary/media/MediaCache.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/platform/AppInfo.h"
#include "Tessary/platform/OwnerOnlyFiles.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QThreadPool>

#include <mutex>

namespace tessary {

void repairCacheModesOnce(const QString &root)
{
    // Only the first call's root is handled; later calls do nothing, even with another root.
    static std::once_flag once;
    std::call_once(once, [&root] {
        CancellationSource stop;
        if (QCoreApplication *application = QCoreApplication::instance())
            QObject::connect(application, &QCoreApplication::aboutToQuit, [stop]() mutable { stop.cancel(); });
        QThreadPool::globalInstance()->start([root, token = stop.token()] { narrowTreeToOwner(root, token); });
    });
}

QUrl cachesFolderURL(const QString &name)
{
    const QString root = AppInfo::current().cacheDirectory();
    repairCacheModesOnce(root);
    QString path = QDir(root).filePath(name);
    // The closing slash makes the URL name a folder, so relative names resolve inside it.
    if (!path.endsWith(u'/'))
        path += u'/';
    return QUrl::fromLocalFile(path);
}

QString sha256Hex(QStringView key)
{
    // The name has 64 characters however long the key is.
    return QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex());
}

MediaCacheSettings MediaCacheSettings::program(QStringView folderName)
{
    return {cachesFolderURL(folderName.toString()).toLocalFile(), ContentStorage::service(),
        [] { return AppLanguage::current(); }};
}

bool MediaCacheSettings::prefersStorageHost() const
{
    // Without a language function the rule is asked with an empty language.
    return tessary::prefersStorageHost(interfaceLanguage ? interfaceLanguage() : QString());
}

} // namespace tessary
