#include "Tessary/platform/KeptFiles.h"

#include "Tessary/platform/OwnerOnlyFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <utility>
#include <vector>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessary::keptfiles {

namespace {

constexpr int kTemporaryNameAttempts = 64;
// A file name holds 255 bytes: the stem, a dot before it, and ".<16 hex digits>.tmp" after it.
constexpr qsizetype kLongestTemporaryStem = 200;

QString systemText(int error)
{
    return qt_error_string(error);
}

// The open file's whole content, up to `limit` bytes; false with errno set, or with `tooLarge` set.
bool readAll(int descriptor, qint64 sizeHint, qint64 limit, qsizetype room, QByteArray &bytes, bool &tooLarge)
{
    // An allocation of the size the file claims (and the look-ahead room, and one byte to see the end), so that a
    // file that has not changed is read with no copy; one that grows grows it, never past the limit.
    bytes.reserve(qsizetype(std::clamp<qint64>(sizeHint, 0, limit)) + room + 1);
    for (;;) {
        if (bytes.capacity() - bytes.size() <= room)
            bytes.reserve(qsizetype(std::min<qint64>(qint64(bytes.size()) * 2 + 4096, limit + 1)) + room + 1);
        const qsizetype start = bytes.size();
        const qsizetype free = std::min<qsizetype>(bytes.capacity() - start - room, qsizetype(limit + 1 - start));
        bytes.resize(start + free);
        const ssize_t got = ::read(descriptor, bytes.data() + start, size_t(free));
        bytes.resize(start + qsizetype(std::max<ssize_t>(got, 0)));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            return true;
        if (bytes.size() > limit) {
            tooLarge = true;
            return false;
        }
    }
}

void announceRefusedWrite(const QString &path, const QString &failure);

QString sizeText(qint64 bytes)
{
    if (bytes >= 1024 * 1024)
        return QStringLiteral("%1 MB").arg(bytes / (1024 * 1024));
    return QStringLiteral("%1 KB").arg(std::max<qint64>(bytes / 1024, 1));
}

} // namespace

Replacement::Replacement(QString path, Access access)
    : m_path(std::move(path))
    , m_access(access)
{
}

Replacement::~Replacement()
{
    cancel();
}

bool Replacement::fail(int error)
{
    m_error = systemText(error);
    cancel();
    if (error == ENOSPC || error == EDQUOT || error == EROFS)
        announceRefusedWrite(m_path, m_error);
    return false;
}

void Replacement::removeTemporary()
{
    if (!m_temporary.isEmpty())
        ::unlink(m_temporary.constData());
    m_temporary.clear();
}

void Replacement::cancel()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = -1;
    removeTemporary();
}

bool Replacement::open()
{
    cancel();
    m_error.clear();
    if (m_path.isEmpty())
        return fail(ENOENT);
    const QFileInfo destination(QDir::cleanPath(QDir(m_path).absolutePath()));
    const QString folder = destination.path();
    // Every folder the program makes for its own files is owner-only, made here rather than by each caller.
    if (m_access == Access::ownerOnly && !makeOwnerOnlyFolder(folder)) {
        const int error = errno;
        return fail(error ? error : EACCES);
    }
    m_destination = QFile::encodeName(destination.filePath());

    mode_t mode = m_access == Access::ownerOnly ? mode_t(S_IRUSR | S_IWUSR) : mode_t(0666);
    std::optional<mode_t> keptMode;
    struct stat status {};
    if (m_access == Access::asBefore && ::lstat(m_destination.constData(), &status) == 0 && S_ISREG(status.st_mode))
        keptMode = status.st_mode & 07777;

    // A hidden name beside the destination, so the rename stays on one file system; a long name is cut so that the
    // temporary one still fits a file name.
    const QByteArray prefix =
        QFile::encodeName(folder) + "/." + QFile::encodeName(destination.fileName()).left(kLongestTemporaryStem);
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        const QByteArray name =
            prefix + '.' + QByteArray::number(QRandomGenerator::global()->generate64(), 16) + ".tmp";
        // O_EXCL and O_NOFOLLOW: the temporary file is always a new file of ours, never something left in its place.
        const int descriptor = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (descriptor >= 0) {
            m_descriptor = descriptor;
            m_temporary = name;
            break;
        }
        if (errno != EEXIST)
            return fail(errno);
    }
    if (m_descriptor < 0)
        return fail(EEXIST);
    if (keptMode && ::fchmod(m_descriptor, *keptMode) != 0)
        return fail(errno);
    return true;
}

bool Replacement::write(const char *data, qint64 size)
{
    if (m_descriptor < 0) {
        if (m_error.isEmpty())
            m_error = systemText(EBADF);
        return false;
    }
    while (size > 0) {
        const ssize_t written = ::write(m_descriptor, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        // A write that takes nothing and reports no error would loop for good: taken as a full disk.
        if (written == 0)
            return fail(ENOSPC);
        data += written;
        size -= written;
    }
    return true;
}

bool Replacement::commit()
{
    if (m_descriptor < 0) {
        if (m_error.isEmpty())
            m_error = systemText(EBADF);
        return false;
    }
    // Some file systems only report a full disk or an I/O failure when the data goes out or the file is closed.
    if (::fdatasync(m_descriptor) != 0 && errno != EINVAL)
        return fail(errno);
    const int descriptor = m_descriptor;
    m_descriptor = -1;
    if (::close(descriptor) != 0 && errno != EINTR)
        return fail(errno);
    if (::rename(m_temporary.constData(), m_destination.constData()) != 0)
        return fail(errno);
    m_temporary.clear();
    return true;
}

std::optional<QString> replace(const QString &path, const QByteArray &bytes, Access access, Check check)
{
    Replacement file(path, access);
    if (!file.open() || !file.write(bytes) || !file.commit())
        return file.errorString();
    if (check == Check::readBack) {
        const ReadResult back = read(path, qint64(bytes.size()));
        if (back.outcome != ReadResult::Outcome::read)
            return back.outcome == ReadResult::Outcome::missing ? systemText(ENOENT) : back.failure;
        if (back.bytes != bytes)
            return QStringLiteral("The file on disk does not hold what was written.");
    }
    return std::nullopt;
}

ReadResult read(const QString &path, qint64 limit, qsizetype room)
{
    ReadResult result;
    const auto unreadable = [&result](QString failure) {
        result.outcome = ReadResult::Outcome::unreadable;
        result.failure = std::move(failure);
        result.bytes.clear();
        return result;
    };
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    if (path.isEmpty() || ::lstat(name.constData(), &status) != 0) {
        if (path.isEmpty() || errno == ENOENT || errno == ENOTDIR)
            return result;
        return unreadable(systemText(errno));
    }
    if (!S_ISREG(status.st_mode))
        return unreadable(QStringLiteral("It is not a regular file."));
    if (status.st_size > limit)
        return unreadable(QStringLiteral("It is larger than %1.").arg(sizeText(limit)));
    const int descriptor = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return unreadable(systemText(errno));
    // The same file that was looked at: something swapped in between is not read.
    struct stat opened {};
    if (::fstat(descriptor, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_ino != status.st_ino
        || opened.st_dev != status.st_dev) {
        ::close(descriptor);
        return unreadable(QStringLiteral("It is not a regular file."));
    }
    bool tooLarge = false;
    const bool complete = readAll(descriptor, opened.st_size, limit, room, result.bytes, tooLarge);
    const int error = errno;
    ::close(descriptor);
    if (!complete)
        return unreadable(tooLarge ? QStringLiteral("It is larger than %1.").arg(sizeText(limit)) : systemText(error));
    result.outcome = ReadResult::Outcome::read;
    return result;
}

bool occupied(const QString &path)
{
    struct stat status {};
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

QString setAsideStamp(const QDateTime &now)
{
    return now.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

namespace {

struct SetAsideObserverSlot {
    QMutex lock;
    const void *owner = nullptr;
    SetAsideObserver observer;
    // Files set aside while no observer listened (a program's stores are read before its model can listen), for
    // the next observer; the oldest go first past a few dozen.
    std::vector<std::pair<QString, QString>> unheard;
};

constexpr std::size_t kUnheardSetAsideLimit = 32;

SetAsideObserverSlot &setAsideObserverSlot()
{
    static SetAsideObserverSlot slot;
    return slot;
}

void announceSetAside(const QString &path, const QString &target)
{
    SetAsideObserverSlot &slot = setAsideObserverSlot();
    const QMutexLocker locked(&slot.lock);
    if (slot.observer) {
        slot.observer(path, target);
        return;
    }
    if (slot.unheard.size() >= kUnheardSetAsideLimit)
        slot.unheard.erase(slot.unheard.begin());
    slot.unheard.emplace_back(path, target);
}

struct RefusedWriteObserverSlot {
    QMutex lock;
    const void *owner = nullptr;
    RefusedWriteObserver observer;
};

RefusedWriteObserverSlot &refusedWriteObserverSlot()
{
    static RefusedWriteObserverSlot slot;
    return slot;
}

void announceRefusedWrite(const QString &path, const QString &failure)
{
    RefusedWriteObserverSlot &slot = refusedWriteObserverSlot();
    const QMutexLocker locked(&slot.lock);
    if (slot.observer)
        slot.observer(path, failure);
}

} // namespace

void setRefusedWriteObserver(const void *owner, RefusedWriteObserver observer)
{
    RefusedWriteObserverSlot &slot = refusedWriteObserverSlot();
    const QMutexLocker locked(&slot.lock);
    slot.owner = owner;
    slot.observer = std::move(observer);
}

void clearRefusedWriteObserver(const void *owner)
{
    RefusedWriteObserverSlot &slot = refusedWriteObserverSlot();
    const QMutexLocker locked(&slot.lock);
    if (slot.owner != owner)
        return;
    slot.owner = nullptr;
    slot.observer = nullptr;
}

void setSetAsideObserver(const void *owner, SetAsideObserver observer)
{
    SetAsideObserverSlot &slot = setAsideObserverSlot();
    const QMutexLocker locked(&slot.lock);
    slot.owner = owner;
    slot.observer = std::move(observer);
    if (!slot.observer)
        return;
    for (const auto &[path, target] : std::exchange(slot.unheard, {}))
        slot.observer(path, target);
}

void clearSetAsideObserver(const void *owner)
{
    SetAsideObserverSlot &slot = setAsideObserverSlot();
    const QMutexLocker locked(&slot.lock);
    if (slot.owner != owner)
        return;
    slot.owner = nullptr;
    slot.observer = nullptr;
}

std::optional<QString> moveAside(const QString &path, const QString &stamp)
{
    QString target = path + QStringLiteral(".unreadable-") + stamp;
    for (int attempt = 2; occupied(target); ++attempt)
        target = path + QStringLiteral(".unreadable-") + stamp + u'-' + QString::number(attempt);
    // rename() moves a link itself, where QFile::rename would look through it.
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) != 0)
        return std::nullopt;
    announceSetAside(path, target);
    return target;
}

int removeLeftoverTemporaries(const QString &folder, const QDateTime &before)
{
    static const QRegularExpression temporaryName(QStringLiteral("^\\..+\\.[0-9a-f]{1,16}\\.tmp$"));
    const qint64 beforeSeconds = before.toSecsSinceEpoch();
    int removed = 0;
    QDirIterator walk(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        if (!temporaryName.match(walk.fileName()).hasMatch())
            continue;
        const QByteArray encoded = QFile::encodeName(path);
        struct stat status {};
        if (::lstat(encoded.constData(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_mtime >= beforeSeconds)
            continue;
        if (::unlink(encoded.constData()) == 0)
            ++removed;
    }
    return removed;
}

} // namespace tessary::keptfiles
