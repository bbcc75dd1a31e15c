/*
 * Creates folders for one user alone and narrows existing files and trees to their owner. Creation
 * follows links when it checks what is in place, while the test and the narrowing functions use
 * lstat to look at the entry itself. narrowTreeToOwner applies narrowEntry to the root and then to
 * each entry of its walk. Only makeOwnerOnlyFolder sets errno on purpose for its caller.
 */
#include "Tessary/platform/OwnerOnlyFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace tessary {

bool makeOwnerOnlyFolder(const QString &path)
{
    const QString absolute = QDir::cleanPath(QDir(path).absolutePath());
    // Walk up to the first folder that exists, then make the rest one by one so each new one is 0700.
    QStringList missing;
    QString current = absolute;
    // With only /a present, /a/b/c gives the list /a/b, /a/b/c: prepending keeps parents ahead of
    // their children, as mkdir needs.
    while (!current.isEmpty() && !QFileInfo::exists(current)) {
        missing.prepend(current);
        const QString parent = QFileInfo(current).path();
        // The root is its own parent, so the climb has to end here.
        if (parent == current)
            break;
        current = parent;
    }
    for (const QString &folder : std::as_const(missing)) {
        const QByteArray name = QFile::encodeName(folder);
        if (::mkdir(name.constData(), 0700) != 0) {
            const int error = errno;
            struct stat status {};
            // EEXIST is fine when a folder is there by now, for instance because another process
            // made it in between. A file or a dangling link in its place is reported as ENOTDIR.
            if (error != EEXIST || ::stat(name.constData(), &status) != 0 || !S_ISDIR(status.st_mode)) {
                errno = error == EEXIST ? ENOTDIR : error;
                return false;
            }
            // A folder made by someone else keeps its permissions.
            continue;
        }
        // The umask can take bits away from mkdir's 0700; this sets the full owner bits.
        QFile::setPermissions(folder, kOwnerOnlyFolder);
    }
    // Also covers a path that existed from the start, where the loop had nothing to do; a plain
    // file there ends in ENOTDIR.
    struct stat status {};
    if (::stat(QFile::encodeName(absolute).constData(), &status) != 0)
        return false;
    if (!S_ISDIR(status.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

bool isOwnerOnlyFolder(const QString &path)
{
    struct stat status {};
    // 0700 passes; 0750 fails, since its group bits leave 0050 under the mask. The owner's own
    // bits are not tested.
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode)
        && status.st_uid == ::getuid() && (status.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

void applyOwnerOnly(const QString &path)
{
    // Looked at without following a link: a link in a store's place must not narrow a file elsewhere.
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    if (::lstat(name.constData(), &status) == 0 && S_ISREG(status.st_mode))
        ::chmod(name.constData(), S_IRUSR | S_IWUSR);
}

namespace {

void narrowEntry(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    if (::lstat(name.constData(), &status) != 0 || S_ISLNK(status.st_mode))
        return;
    // The mask keeps the setuid, setgid and sticky bits in the comparison, so an entry that has
    // one counts as different and loses it.
    const mode_t current = status.st_mode & 07777;
    // A file only loses bits: 0755 becomes 0700 and 0444 becomes 0400. A folder gets exactly 0700,
    // even if that adds an owner bit.
    const mode_t wanted = S_ISDIR(status.st_mode) ? mode_t(S_IRWXU) : mode_t(current & S_IRWXU);
    if (current != wanted)
        ::chmod(name.constData(), wanted);
}

} // namespace

void narrowTreeToOwner(const QString &root, const CancellationToken &token)
{
    const QFileInfo top(root);
    if (!top.isDir() || top.isSymLink())
        return;
    // The root comes before the iterator opens it, so a root that lacked its owner's read bit can
    // be listed.
    narrowEntry(top.absoluteFilePath());
    // Without FollowSymlinks the walk never enters a linked folder.
    QDirIterator entries(top.absoluteFilePath(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    // Cancelling leaves the remaining entries as they were; a later run passes over the finished
    // ones without a chmod.
    while (entries.hasNext() && !token.isCancelled())
        narrowEntry(entries.next());
}

} // namespace tessary
