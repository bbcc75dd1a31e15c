#include "Tessary/editlab/render/RenderScratch.h"

#include "Tessary/editlab/recipe/EditLabError.h"
#include "Tessary/platform/AppInfo.h"
#include "Tessary/platform/KeptFiles.h"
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

// The note in a render's folder naming its partial film, and the longest note read back.
constexpr char kPartialFilmNote[] = "partial-film";
constexpr qint64 kLongestNote = 16 * 1024;

// `.<name>.<id>.part.mp4`, the id captured.
const QRegularExpression &partialFilmName()
{
    static const QRegularExpression partial(QStringLiteral(
        "^\\..*\\.([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})\\.part\\.mp4$"));
    return partial;
}

// A regular file of this user (a link or anything else at the path is never touched).
bool isOwnRegularFile(const QString &path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode)
        && status.st_uid == ::getuid();
}

// The partial film that the killed render of `folder` noted goes first: only a regular file of this user whose name
// is a partial film of that very render (its id is the folder's name), wherever it lies. Whatever else the note
// names stays.
void removeNotedPartialFilm(const QString &folder)
{
    QFile note(QDir(folder).filePath(QString::fromLatin1(kPartialFilmNote)));
    if (!note.open(QIODevice::ReadOnly))
        return;
    const QString partial = QString::fromUtf8(note.read(kLongestNote));
    const QFileInfo film(partial);
    if (partial.isEmpty() || !film.isAbsolute() || QDir::cleanPath(partial) != partial)
        return;
    const QRegularExpressionMatch match = partialFilmName().match(film.fileName());
    if (!match.hasMatch() || match.captured(1) != QFileInfo(folder).fileName() || !isOwnRegularFile(partial))
        return;
    ::unlink(QFile::encodeName(partial).constData());
}

// The root's lock must be held.
void removeStaleLocked(const QString &root)
{
    const QFileInfoList entries =
        QDir(root).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir() && !entry.isSymLink()) {
            if (!heldByRender(entry.absoluteFilePath())) {
                removeNotedPartialFilm(entry.absoluteFilePath());
                QDir(entry.absoluteFilePath()).removeRecursively();
            }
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

void RenderScratch::notePartialFilm(const QString &partial) const
{
    // On disk before the film is made: a render killed at any point after leaves the note behind.
    if (keptfiles::replace(filePath(QString::fromLatin1(kPartialFilmNote)), QDir::cleanPath(partial).toUtf8()))
        throw unwritable();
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

} // namespace tessary::editlab
