/*
 * Keeps one JSON copy of the unsaved edits per project path, and beside the copies a preallocated
 * file whose space can be handed to a copy on a full disk. Writing, reading and removing all find
 * the copy by hashing the project's path, so they must be given the same spelling of it. The room
 * is made ahead of time by keepRecoveryRoom, and writeRecoveredEdits spends it only after a first
 * write has failed. The writer reports a failure as text, the reader as an empty result, and
 * keepRecoveryRoom not at all.
 */
#include "Tessary/editlab/document/EditLabRecovery.h"

#include "Tessary/editlab/recipe/EditRecipeError.h"
#include "Tessary/mcp/JSONBackends.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/platform/KeptFiles.h"
#include "Tessary/platform/OwnerOnlyFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessary::editlab {

namespace {

constexpr qint64 kSmallestRoom = qint64(128) * 1024;
constexpr qint64 kLargestRoom = qint64(16) * 1024 * 1024;
// A copy holds one project file and its project's path.
constexpr qint64 kLargestCopyBytes = kLargestProjectFileBytes + 64 * 1024;

} // namespace

QString studioRecoveryFolder(const QString &applicationFolder)
{
    return applicationFolder.isEmpty() ? QString()
                                       : QDir(applicationFolder).filePath(QStringLiteral("Studio recovery"));
}

QString recoveryCopyPath(const QString &folder, const QString &project)
{
    // The first 32 hex digits (128 bits) make a file name of fixed length without slashes,
    // whatever the path holds. The path is hashed as given: "/a/b" and "/a/./b" lead to two
    // copies.
    const QByteArray key = QCryptographicHash::hash(project.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    return QDir(folder).filePath(QString::fromLatin1(key) + QStringLiteral(".recovery.json"));
}

QString recoveryRoomPath(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral(".room"));
}

std::optional<QString> writeRecoveredEdits(const QString &folder, const QString &project, const EditRecipe &recipe)
{
    if (folder.isEmpty())
        return QStringLiteral("the program has no folder for it");
    QByteArray bytes;
    // The bytes are complete before the disk is touched, so a recipe that cannot be written as
    // JSON leaves an earlier copy as it was.
    try {
        const JSONValue copy =
            JSONValue::object({{QStringLiteral("project"), project}, {QStringLiteral("recipe"), recipe.toJSON()}});
        bytes = json::write(copy, true);
    } catch (const EditRecipeError &error) {
        return error.message();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    if (!makeOwnerOnlyFolder(folder))
        return QString::fromLocal8Bit(std::strerror(errno));
    const QString path = recoveryCopyPath(folder, project);
    std::optional<QString> failure = keptfiles::replace(path, bytes);
    const QString room = recoveryRoomPath(folder);
    if (failure && keptfiles::occupied(room)) {
        // The room kept for this moment is given up to the copy.
        QFile::remove(room);
        failure = keptfiles::replace(path, bytes);
    }
    return failure;
}

std::optional<RecoveredEdits> readRecoveredEdits(const QString &folder, const QString &project)
{
    if (folder.isEmpty())
        return std::nullopt;
    const QString path = recoveryCopyPath(folder, project);
    const keptfiles::ReadResult read = keptfiles::read(path, kLargestCopyBytes);
    if (read.outcome != keptfiles::ReadResult::Outcome::read)
        return std::nullopt;
    try {
        const JSONValue value = JSONValue::parse(read.bytes);
        // The file name is only a shortened hash, so the path stored inside decides whether the
        // copy belongs to this project.
        if (value["project"].asString() != project || !value["recipe"].isObject())
            return std::nullopt;
        RecoveredEdits edits;
        edits.project = project;
        edits.recipe = EditRecipe::fromJSON(value["recipe"]);
        edits.kept = QFileInfo(path).lastModified();
        return edits;
    } catch (const std::exception &) {
        // A copy cut short or damaged offers nothing.
        return std::nullopt;
    }
}

void removeRecoveredEdits(const QString &folder, const QString &project)
{
    if (!folder.isEmpty())
        QFile::remove(recoveryCopyPath(folder, project));
}

qint64 recoveryRoomFor(qint64 projectBytes)
{
    // A file of 40 KiB asks for 80 KiB and gets 128 KiB, one of 3 MiB gets 6 MiB, and from 8 MiB
    // on the result stays at 16 MiB. A negative size counts as 0.
    return std::clamp(2 * std::max<qint64>(projectBytes, 0), kSmallestRoom, kLargestRoom);
}

void keepRecoveryRoom(const QString &folder, qint64 bytes)
{
    if (folder.isEmpty() || bytes <= 0 || !makeOwnerOnlyFolder(folder))
        return;
    const QByteArray path = QFile::encodeName(recoveryRoomPath(folder));
    // O_NOFOLLOW refuses a symbolic link in the room's place, and O_NONBLOCK keeps the call from
    // waiting on a pipe.
    const int descriptor = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (descriptor < 0)
        return;
    struct stat facts {};
    // The file only grows: one that is long enough is left alone. posix_fallocate reserves the
    // space, where ftruncate alone could leave a sparse file with nothing to give up.
    if (::fstat(descriptor, &facts) == 0 && S_ISREG(facts.st_mode) && facts.st_size < bytes
        && ::posix_fallocate(descriptor, 0, bytes) != 0) {
        // What could not be had is let go again: the room stays as it was.
        (void)::ftruncate(descriptor, facts.st_size);
    }
    ::close(descriptor);
}

} // namespace tessary::editlab
