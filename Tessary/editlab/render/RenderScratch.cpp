#include "Tessary/editlab/render/RenderScratch.h"

#include "Tessary/editlab/recipe/EditLabError.h"
#include "Tessary/platform/AppInfo.h"
#include "Tessary/platform/OwnerOnlyFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessary::editlab {

namespace {

EditLabError unwritable()
{
    return EditLabError::exportError(QStringLiteral("The file could not be written."));
}

int lockExclusively(int descriptor, int how)
{
    int result = 0;
    do {
        result = ::flock(descriptor, how);
    } while (result != 0 && errno == EINTR);
    return result;
}

// The root's own lock (on the folder itself), held until the descriptor is closed; -1 when it cannot be had. Taken
// while a render makes and locks its folder and while a cleaner looks at the folders, so that a cleaner never sees
// a render's folder between its making and its locking.
int lockRoot(const QString &root)
{
    const QByteArray path = QFile::encodeName(root);
    const int descriptor = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0)
        return -1;
    if (lockExclusively(descriptor, LOCK_EX) != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

// A folder a running render holds: it cannot be locked now. A folder that can be locked belongs to no render.
bool heldByRender(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    const int descriptor = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0)
        return false;
    const bool held = lockExclusively(descriptor, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(descriptor);
    return held;
}

// The root's lock must be held.
void removeStaleLocked(const QString &root)
{
    const QFileInfoList entries =
        QDir(root).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir() && !entry.isSymLink()) {
            if (!heldByRender(entry.absoluteFilePath()))
                QDir(entry.absoluteFilePath()).removeRecursively();
        } else {
            QFile::remove(entry.absoluteFilePath());
        }
    }
}

bool isFolderNotLink(const QString &path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

} // namespace

QString renderScratchRoot()
{
    return QDir(AppInfo::current().cacheDirectory()).filePath(QStringLiteral("render"));
}

RenderScratch::RenderScratch(const QString &root)
{
    if (!makeOwnerOnlyFolder(root) || !isFolderNotLink(root))
        throw unwritable();
    QFile::setPermissions(root, kOwnerOnlyFolder);
    const int rootLock = lockRoot(root);
    if (rootLock < 0)
        throw unwritable();
    removeStaleLocked(root);
    m_id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_folder = QDir(root).filePath(m_id);
    const QByteArray folder = QFile::encodeName(m_folder);
    if (::mkdir(folder.constData(), 0700) == 0) {
        m_lock = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
        if (m_lock >= 0 && lockExclusively(m_lock, LOCK_EX | LOCK_NB) != 0) {
            ::close(m_lock);
            m_lock = -1;
        }
        if (m_lock < 0)
            ::rmdir(folder.constData());
    }
    ::close(rootLock);
    if (m_lock < 0)
        throw unwritable();
}

RenderScratch::~RenderScratch()
{
    // Removed before the lock goes: a cleaner that locks it in between finds nothing left to remove.
    QDir(m_folder).removeRecursively();
    ::close(m_lock);
}

QString RenderScratch::filePath(const QString &name) const
{
    return QDir(m_folder).filePath(name);
}

void removeStaleRenderScratch(const QString &root)
{
    if (!isFolderNotLink(root))
        return;
    const int rootLock = lockRoot(root);
    if (rootLock < 0)
        return;
    removeStaleLocked(root);
    ::close(rootLock);
}

QString partialFilmPath(const QString &destination, const QString &id)
{
    const QFileInfo info(destination);
    return info.dir().filePath(QStringLiteral(".%1.%2.part.mp4").arg(info.completeBaseName(), id));
}

void removeStalePartialFilms(const QString &folder, const QString &root)
{
    static const QRegularExpression partial(QStringLiteral(
        "^\\..*\\.([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})\\.part\\.mp4$"));
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    QStringList candidates;
    for (const QString &name : names)
        if (partial.match(name).hasMatch())
            candidates.append(name);
    if (candidates.isEmpty())
        return;
    // Without the root no render runs; with it, its lock keeps a render from starting while its folder is looked at.
    const int rootLock = isFolderNotLink(root) ? lockRoot(root) : -1;
    if (isFolderNotLink(root) && rootLock < 0)
        return;
    for (const QString &name : std::as_const(candidates)) {
        const QString path = QDir(folder).filePath(name);
        struct stat status {};
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode)
            || status.st_uid != ::getuid())
            continue;
        if (!heldByRender(QDir(root).filePath(partial.match(name).captured(1))))
            ::unlink(QFile::encodeName(path).constData());
    }
    if (rootLock >= 0)
        ::close(rootLock);
}

} // namespace tessary::editlab
