/*
 * Keeps two lists of texts in the user defaults: the recent project paths, and the names of
 * projects whose latest edits were not kept. Each call reads the stored list anew, so the defaults
 * are the only state. add and list also pass through the folder access, which needs the context's
 * facts as well as its defaults. noteNotKept fills the second list and takeNotKept empties it.
 */
#include "Tessary/editlab/folders/EditLabRecents.h"

#include "Tessary/editlab/folders/FolderAccess.h"
#include "Tessary/platform/Defaults.h"

#include <QFileInfo>
#include <QVariantList>

namespace tessary::editlab {

namespace {

QStringList storedTexts(const Defaults &defaults, const char *key)
{
    const QVariant value = defaults.value(QString::fromLatin1(key));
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

} // namespace

QStringList EditLabRecents::stored(const Defaults &defaults)
{
    return storedTexts(defaults, kRecentProjectsKey);
}

void EditLabRecents::add(FolderAccessContext &context, const QString &projectPath)
{
    if (!context.defaults)
        return;
    rememberFolderAccess(context, {projectPath});
    const QString path = standardizedPath(projectPath);
    QStringList paths = stored(*context.defaults);
    // Removing before prepending keeps the path unique: with a, b, c stored, adding c gives c, a,
    // b.
    paths.removeAll(path);
    paths.prepend(path);
    // A new path on a full list makes 41 entries; the cut drops the last one, the oldest.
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
    // Compared as given, while add stores standardized paths, so pass an entry as list or stored
    // returned it.
    paths.removeAll(projectPath);
    context.defaults->setValue(QString::fromLatin1(kRecentProjectsKey), paths);
}

void EditLabRecents::noteNotKept(Defaults &defaults, const QString &name)
{
    QStringList names = storedTexts(defaults, kProjectsNotKeptKey);
    if (names.contains(name))
        return;
    names.append(name);
    defaults.setValue(QString::fromLatin1(kProjectsNotKeptKey), names);
    // The program is ending: nothing later writes it.
    (void)defaults.sync();
}

QStringList EditLabRecents::takeNotKept(Defaults &defaults)
{
    const QStringList names = storedTexts(defaults, kProjectsNotKeptKey);
    // This also clears a malformed value that was read as empty; with nothing stored, nothing is
    // written.
    if (defaults.contains(QString::fromLatin1(kProjectsNotKeptKey)))
        defaults.remove(QString::fromLatin1(kProjectsNotKeptKey));
    return names;
}

} // namespace tessary::editlab
