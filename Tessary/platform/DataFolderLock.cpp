#include "Tessary/platform/DataFolderLock.h"

#include "Tessary/platform/OwnerOnlyFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tessary {

namespace {

// What the write check writes: one page.
constexpr qsizetype kWriteCheckBytes = 4096;

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Returns once the process has ended, or after `longest`.
void awaitEndOf(pid_t process, std::chrono::milliseconds longest)
{
#ifdef SYS_pidfd_open
    const int descriptor = int(::syscall(SYS_pidfd_open, process, 0));
    if (descriptor < 0)
        return; // gone already (or a system without process descriptors: the hold is simply tried)
    pollfd ended{descriptor, POLLIN, 0};
    int waited = 0;
    do {
        waited = ::poll(&ended, 1, int(longest.count()));
    } while (waited < 0 && errno == EINTR);
    ::close(descriptor);
#else
    (void)process;
    (void)longest;
#endif
}

} // namespace

QString programDataFolder(const QString &dataRoot, const QString &bundleId)
{
    return QDir(dataRoot).filePath(bundleId);
}

std::optional<QString> folderWriteFailure(const QString &folder)
{
    // Where the probe goes: the folder, or, when it cannot be made, the nearest folder above it that is there (its
    // failure says why the folder could not be made).
    QString place = QDir::cleanPath(QDir(folder).absolutePath());
    if (!makeOwnerOnlyFolder(place)) {
        while (!QFileInfo::exists(place) && QFileInfo(place).path() != place)
            place = QFileInfo(place).path();
    }
    QByteArray probe = QFile::encodeName(QDir(place).filePath(QStringLiteral(".write-check-XXXXXX")));
    const int descriptor = ::mkostemp(probe.data(), O_CLOEXEC);
    if (descriptor < 0)
        return systemError(errno);
    // A full disk still makes an empty file: a page is written and synced, as a store's write would be.
    const QByteArray page(kWriteCheckBytes, '\0');
    int error = 0;
    for (qsizetype written = 0; written < page.size() && !error;) {
        const ssize_t done = ::write(descriptor, page.constData() + written, size_t(page.size() - written));
        if (done > 0)
            written += done;
        else if (done == 0)
            error = ENOSPC;
        else if (errno != EINTR)
            error = errno;
    }
    if (!error && ::fdatasync(descriptor) != 0 && errno != EINVAL)
        error = errno;
    if (::close(descriptor) != 0 && !error && errno != EINTR)
        error = errno;
    ::unlink(probe.constData());
    if (error)
        return systemError(error);
    if (!QFileInfo(folder).isDir())
        return systemError(ENOTDIR);
    return std::nullopt;
}

std::optional<pid_t> takeRestartedFromProcess()
{
    if (!qEnvironmentVariableIsSet(kRestartedFromVariable))
        return std::nullopt;
    bool valid = false;
    const qint64 process = qEnvironmentVariable(kRestartedFromVariable).toLongLong(&valid);
    qunsetenv(kRestartedFromVariable);
    if (!valid || process <= 1 || process == qint64(::getpid()))
        return std::nullopt;
    return pid_t(process);
}

DataFolderLock DataFolderLock::take(const QString &folder, std::optional<pid_t> waitFor, std::chrono::milliseconds longest)
{
    if (!makeOwnerOnlyFolder(folder)) {
        const int error = errno;
        return DataFolderLock(folder, Outcome::unavailable, -1, systemError(error ? error : EACCES));
    }
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(QString::fromLatin1(kFileName)));
    // O_NOFOLLOW: a link put in its place is refused, not followed. A folder that cannot be written still holds
    // when the file is there from an earlier start: a lock needs no write access.
    int descriptor = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (descriptor < 0 && (errno == EROFS || errno == EACCES))
        descriptor = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0) {
        const int error = errno;
        return DataFolderLock(folder, Outcome::unavailable, -1, systemError(error));
    }
    const auto lock = [descriptor] {
        int locked = 0;
        do {
            locked = ::flock(descriptor, LOCK_EX | LOCK_NB);
        } while (locked != 0 && errno == EINTR);
        return locked == 0 ? 0 : errno;
    };
    int error = lock();
    // Held, and a program restarting itself still ends: its hold goes with it.
    if (error == EWOULDBLOCK && waitFor) {
        awaitEndOf(*waitFor, longest);
        error = lock();
    }
    if (error == 0)
        return DataFolderLock(folder, Outcome::held, descriptor, QString());
    ::close(descriptor);
    if (error == EWOULDBLOCK)
        return DataFolderLock(folder, Outcome::heldByOther, -1, QString());
    // A file system without locks: nothing can be held, and the program goes on as before.
    return DataFolderLock(folder, Outcome::unavailable, -1, systemError(error));
}

DataFolderLock::DataFolderLock(QString folder, Outcome outcome, int descriptor, QString failure)
    : m_folder(std::move(folder))
    , m_outcome(outcome)
    , m_descriptor(descriptor)
    , m_failure(std::move(failure))
{
}

DataFolderLock::DataFolderLock(DataFolderLock &&other) noexcept
    : m_folder(std::move(other.m_folder))
    , m_outcome(other.m_outcome)
    , m_descriptor(std::exchange(other.m_descriptor, -1))
    , m_failure(std::move(other.m_failure))
{
}

DataFolderLock &DataFolderLock::operator=(DataFolderLock &&other) noexcept
{
    if (this != &other) {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        m_folder = std::move(other.m_folder);
        m_outcome = other.m_outcome;
        m_descriptor = std::exchange(other.m_descriptor, -1);
        m_failure = std::move(other.m_failure);
    }
    return *this;
}

DataFolderLock::~DataFolderLock()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

} // namespace tessary
