/*
 * Answers questions about paths with stat and access, asking the system on each call and caching
 * nothing. Each answer starts with statusOf, so an empty path or a failed stat gives false or
 * none. stat follows links, so a link is judged by its target.
 */
#include "Tessary/editlab/folders/FileSystemFacts.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace tessary::editlab {

namespace {

std::optional<struct stat> statusOf(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return status;
}

// access checks against the process's real user and group, not the effective ones.
bool permits(const QString &path, int mode)
{
    return ::access(QFile::encodeName(path).constData(), mode) == 0;
}

} // namespace

bool SystemFileSystemFacts::isReadable(const QString &path) const
{
    const auto status = statusOf(path);
    if (!status)
        return false;
    // A folder whose entries cannot be reached is no use to a project even when it can be listed.
    return permits(path, S_ISDIR(status->st_mode) ? R_OK | X_OK : R_OK);
}

bool SystemFileSystemFacts::isWritableFolder(const QString &path) const
{
    const auto status = statusOf(path);
    return status && S_ISDIR(status->st_mode) && permits(path, W_OK | X_OK);
}

std::optional<FolderIdentity> SystemFileSystemFacts::identity(const QString &path) const
{
    const auto status = statusOf(path);
    if (!status)
        return std::nullopt;
    // Device and inode are needed together, since inode numbers repeat across file systems.
    // Whatever is not a folder counts as a file.
    return FolderIdentity{quint64(status->st_dev), quint64(status->st_ino),
        S_ISDIR(status->st_mode) ? FolderIdentity::Kind::Folder : FolderIdentity::Kind::File};
}

} // namespace tessary::editlab
