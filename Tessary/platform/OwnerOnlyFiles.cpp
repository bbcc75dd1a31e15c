#include "Tessary/platform/OwnerOnlyFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tessary {

bool makeOwnerOnlyFolder(const QString &path)
{
    const QString absolute = QDir::cleanPath(QDir(path).absolutePath());
    // Walk up to the first folder that exists, then make the rest one by one so each new one is 0700.
    QStringList missing;
    QString current = absolute;
    while (!current.isEmpty() && !QFileInfo::exists(current)) {
        missing.prepend(current);
        const QString parent = QFileInfo(current).path();
        if (parent == current)
            break;
        current = parent;
    }
    for (const QString &folder : std::as_const(missing)) {
        if (!QDir().mkdir(folder) && !QFileInfo(folder).isDir())
            return false;
        QFile::setPermissions(folder, kOwnerOnlyFolder);
    }
    return QFileInfo(absolute).isDir();
}

void applyOwnerOnly(const QString &path)
{
    if (QFileInfo::exists(path))
        QFile::setPermissions(path, kOwnerOnlyFile);
}

} // namespace tessary
