#include "Tessary/editlab/folders/EditLabRecents.h"

#include "Tessary/editlab/folders/FolderAccess.h"
#include "Tessary/platform/Defaults.h"

#include <QFileInfo>
#include <QVariantList>

namespace tessary::editlab {

QStringList EditLabRecents::stored(const Defaults &defaults)
{
    const QVariant value = defaults.value(QString::fromLatin1(kRecentProjectsKey));
    // A settings file keeps a list of one text as that text.
    if (value.typeId() == QMetaType::QString)
        return {value.toString()};
    QStringList paths;
    // A list with anything other than texts in it was not written here: it is read as empty rather than guessed.
    for (const QVariant &entry : value.toList()) {
        if (entry.typeId() != QMetaType::QString)
            return {};
        paths.append(entry.toString());
    }
    return paths;
}

void EditLabRecents::add(FolderAccessContext &context, const QString &projectPath)
{
    if (!context.defaults)
        return;
    rememberFolderAccess(context, {projectPath});
    const QString path = standardizedPath(projectPath);
    QStringList paths = stored(*context.defaults);
    paths.removeAll(path);
    paths.prepend(path);
    if (paths.size() > kCapacity)
        paths.resize(kCapacity);
    context.defaults->setValue(QString::fromLatin1(kRecentProjectsKey), paths);
}

QStringList EditLabRecents::list(FolderAccessContext &context)
{
    if (!context.defaults)
        return {};
    restoreFolderBookmarks(context);
    QStringList existing;
    for (const QString &path : stored(*context.defaults)) {
        if (QFileInfo(path).isFile())
            existing.append(path);
    }
    return existing;
}

void EditLabRecents::remove(FolderAccessContext &context, const QString &projectPath)
{
    if (!context.defaults)
        return;
    QStringList paths = stored(*context.defaults);
    paths.removeAll(projectPath);
    context.defaults->setValue(QString::fromLatin1(kRecentProjectsKey), paths);
}

} // namespace tessary::editlab
