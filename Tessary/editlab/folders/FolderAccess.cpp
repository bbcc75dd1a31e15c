/*
 * Remembers which file system object stood at each granted path and uses that to decide whether
 * the stored projects folder can be taken without asking. The records live in the defaults as one
 * map from standardized path to identity, which is read whole, changed and written back whole.
 * Functions that take a context call restoreFolderBookmarks first, and the flag in the context
 * makes that work happen once. commonParentFolder stands apart: it compares path texts and never
 * asks whether the paths exist.
 */
#include "Tessary/editlab/folders/FolderAccess.h"

#include "Tessary/editlab/recipe/EditLabTexts.h"
#include "Tessary/platform/Defaults.h"

#include <QDir>
#include <QVariantMap>

namespace tessary::editlab {

namespace {

const QString projectsFolderKey = QString::fromLatin1(kProjectsFolderKey);
const QString folderRecordsKey = QString::fromLatin1(kFolderRecordsKey);

// Replaces the whole stored map, so a caller that wants to keep earlier records must pass them in
// as well.
void writeFolderRecords(Defaults &defaults, const FolderRecords &records)
{
    QVariantMap stored;
    for (auto entry = records.cbegin(); entry != records.cend(); ++entry)
        stored.insert(entry.key(), entry.value().toJSON());
    defaults.setValue(folderRecordsKey, stored);
}

// Records every location that can be examined; the shared part of remembering and of choosing the projects folder
// (which must not touch its context once the panel has been shown).
void recordIdentities(Defaults &defaults, const FileSystemFacts &facts, const QStringList &paths)
{
    FolderRecords records = readFolderRecords(defaults);
    for (const QString &path : paths) {
        // Examined under the path it is kept by, which is the one every later check examines.
        const QString key = standardizedPath(path);
        const auto identity = facts.identity(key);
        // Skipping leaves an earlier record of this path in place, because the map started from
        // the stored records.
        if (!identity)
            continue;
        records.insert(key, *identity);
    }
    writeFolderRecords(defaults, records);
}

// The path components of the folder that holds a location, the root "/" first.
QStringList folderComponents(const QString &path)
{
    // Works on the text alone: "/home/a/film.mp4" has its last slash at 7, so the folder is
    // "/home/a" and the result is "/", "home", "a". The last component is dropped even when it
    // names a folder. For "/film.mp4" the slash is at 0 and only "/" remains.
    const QString standardized = standardizedPath(path);
    const qsizetype slash = standardized.lastIndexOf(u'/');
    const QString folder = slash <= 0 ? QStringLiteral("/") : standardized.left(slash);
    QStringList components = folder.split(u'/', Qt::SkipEmptyParts);
    components.prepend(QStringLiteral("/"));
    return components;
}

} // namespace

QString standardizedPath(const QString &path)
{
    // A relative path is resolved against the working directory at the time of the call, so its
    // key depends on that directory.
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
}

FolderRecords readFolderRecords(const Defaults &defaults)
{
    const QVariant stored = defaults.value(folderRecordsKey);
    if (stored.typeId() != QMetaType::QVariantMap)
        return {};
    FolderRecords records;
    const QVariantMap map = stored.toMap();
    for (auto entry = map.cbegin(); entry != map.cend(); ++entry) {
        // One entry of the wrong type, or one that does not parse, makes the whole map read as
        // empty.
        if (entry.value().typeId() != QMetaType::QByteArray)
            return {};
        const auto identity = FolderIdentity::fromJSON(entry.value().toByteArray());
        if (!identity)
            return {};
        records.insert(entry.key(), *identity);
    }
    return records;
}

void restoreFolderBookmarks(FolderAccessContext &context)
{
    if (context.restoredInThisRun)
        return;
    context.restoredInThisRun = true;
    const FolderRecords stored = readFolderRecords(*context.defaults);
    // Collected in a fresh map, so paths that are gone fall out simply by not being inserted.
    FolderRecords kept;
    for (auto entry = stored.cbegin(); entry != stored.cend(); ++entry) {
        // Gone: dropped. Replaced since it was recorded: renewed, as a stale bookmark would be.
        const auto identity = context.facts->identity(entry.key());
        if (identity)
            kept.insert(entry.key(), *identity);
    }
    writeFolderRecords(*context.defaults, kept);
}

void rememberFolderAccess(FolderAccessContext &context, const QStringList &paths)
{
    restoreFolderBookmarks(context);
    recordIdentities(*context.defaults, *context.facts, paths);
}

bool requestFolderAccess(FolderAccessContext &context, const QStringList &paths, const QString &message)
{
    Q_UNUSED(message)
    restoreFolderBookmarks(context);
    for (const QString &path : paths) {
        // The first unreadable path settles the answer; an empty list gives true.
        if (!context.facts->isReadable(path))
            return false;
    }
    return true;
}

std::optional<QString> studioFolderSetting(FolderAccessContext &context)
{
    restoreFolderBookmarks(context);
    const QString stored = context.defaults->string(projectsFolderKey);
    if (stored.isEmpty())
        return std::nullopt;
    return stored;
}

QCoro::Task<std::optional<QString>> chooseStudioFolder(FolderAccessContext &context)
{
    restoreFolderBookmarks(context);
    // These copies keep the three objects alive across the wait below, when the context itself may
    // already be gone.
    const std::shared_ptr<Defaults> defaults = context.defaults;
    const std::shared_ptr<FileSystemFacts> facts = context.facts;
    const std::shared_ptr<FileChooser> chooser = context.chooser;

    const QString stored = defaults->string(projectsFolderKey);
    if (!stored.isEmpty() && facts->isWritableFolder(stored)) {
        // The setting keeps the folder as the chooser gave it, while records are keyed by
        // standardized path, so the lookup has to convert first.
        const QString key = standardizedPath(stored);
        const auto identity = facts->identity(key);
        const FolderRecords records = readFolderRecords(*defaults);
        const auto record = records.constFind(key);
        if (identity && record == records.cend()) {
            // Chosen before its identity was kept: this is the folder the person chose, as far as can be known.
            recordIdentities(*defaults, *facts, {stored});
            co_return stored;
        }
        // The record can be dereferenced here: an identity without a record has already returned
        // above, and without an identity the test stops before reaching it.
        if (identity && *record == *identity)
            co_return stored;
        // Another folder now stands at the stored path: ask rather than write the person's films into it.
    }

    FileChooserRequest request;
    request.prompt = EditLabTexts::localized(QStringLiteral("Use this folder"));
    request.message = EditLabTexts::localized(QStringLiteral("Where should Studio keep its projects and films? Asked once."));
    request.startFolder = context.moviesFolder;
    request.canCreateFolders = true;
    QCoro::Task<std::optional<QString>> asking = chooser->chooseFolder(std::move(request));
    const std::optional<QString> chosen = co_await std::move(asking);
    // An empty path counts as a cancelled panel, so neither the records nor the setting change.
    if (!chosen || chosen->isEmpty())
        co_return std::nullopt;
    recordIdentities(*defaults, *facts, {*chosen});
    defaults->setValue(projectsFolderKey, *chosen);
    co_return *chosen;
}

std::optional<QString> commonParentFolder(const QStringList &paths)
{
    if (paths.isEmpty())
        return std::nullopt;
    QStringList common = folderComponents(paths.first());
    for (qsizetype index = 1; index < paths.size(); ++index) {
        const QStringList components = folderComponents(paths[index]);
        qsizetype shared = 0;
        // Counts equal leading components. "/a/b/x.mp4" and "/a/c/y.mp4" give "/", "a", "b" and
        // "/", "a", "c": two are shared, so the result is "/a". Whole names are compared, so "/ab"
        // and "/abc" do not match in part.
        while (shared < common.size() && shared < components.size() && common[shared] == components[shared])
            ++shared;
        common.resize(shared);
    }
    if (common.isEmpty())
        return std::nullopt;
    // The root component is left out of the join because the leading slash already stands for it;
    // when only the root is shared, the join is empty and the result is "/".
    return QStringLiteral("/") + common.mid(1).join(u'/');
}

} // namespace tessary::editlab
