#pragma once

// What a store's place may hold when a home was damaged or tampered with: a FIFO, links, a file far over the
// store's limit, an empty file, garbage. Each case puts it at a path, and tells what must hold afterwards.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace tessary::test {

enum class HostileFile { fifo, linkToFifo, linkToZeroDevice, linkOutside, sparseOverLimit, empty, garbage };

inline constexpr HostileFile kHostileFiles[] = {HostileFile::fifo, HostileFile::linkToFifo,
    HostileFile::linkToZeroDevice, HostileFile::linkOutside, HostileFile::sparseOverLimit, HostileFile::empty,
    HostileFile::garbage};

inline const char *hostileFileName(HostileFile kind)
{
    switch (kind) {
    case HostileFile::fifo: return "a FIFO";
    case HostileFile::linkToFifo: return "a link to a FIFO";
    case HostileFile::linkToZeroDevice: return "a link to the zero device";
    case HostileFile::linkOutside: return "a link to a file outside the folder";
    case HostileFile::sparseOverLimit: return "a sparse file over the limit";
    case HostileFile::empty: return "an empty file";
    case HostileFile::garbage: return "garbage";
    }
    return "?";
}

inline constexpr char kOutsideFileBytes[] = "the person's own file, not a store";

// Puts `kind` at `path`; `outside` is a folder apart from the store's for the link targets. The target of a link
// to a regular file, whose bytes must stay kOutsideFileBytes.
inline std::optional<QString> placeHostileFile(HostileFile kind, const QString &path, qint64 limit,
    const QString &outside)
{
    QDir().mkpath(QFileInfo(path).path());
    const QByteArray name = QFile::encodeName(path);
    const QString fifo = QDir(outside).filePath(QStringLiteral("pipe"));
    switch (kind) {
    case HostileFile::fifo:
        ::mkfifo(name.constData(), 0600);
        break;
    case HostileFile::linkToFifo:
        ::mkfifo(QFile::encodeName(fifo).constData(), 0600);
        (void)!::symlink(QFile::encodeName(fifo).constData(), name.constData());
        break;
    case HostileFile::linkToZeroDevice:
        (void)!::symlink("/dev/zero", name.constData());
        break;
    case HostileFile::linkOutside: {
        const QString target = QDir(outside).filePath(QStringLiteral("own.json"));
        QFile file(target);
        if (file.open(QIODevice::WriteOnly))
            file.write(kOutsideFileBytes);
        file.close();
        (void)!::symlink(QFile::encodeName(target).constData(), name.constData());
        return target;
    }
    case HostileFile::sparseOverLimit: {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.resize(limit + 1);
        break;
    }
    case HostileFile::empty: {
        QFile file(path);
        (void)file.open(QIODevice::WriteOnly);
        break;
    }
    case HostileFile::garbage: {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray("\x7f" "ELF\x01\x02 {[ not json", 19));
        break;
    }
    }
    return std::nullopt;
}

// What the process has read so far (its rchar), to show that a reader stayed under a limit.
inline qint64 bytesReadByThisProcess()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

// True when something is at the path, a link included (not followed).
inline bool pathOccupied(const QString &path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

// The one file set aside beside `path` ("<name>.unreadable-<time>"), or none.
inline std::optional<QString> setAsidePath(const QString &path)
{
    const QFileInfo info(path);
    const QStringList names = info.dir().entryList({info.fileName() + QStringLiteral(".unreadable-*")},
        QDir::AllEntries | QDir::System | QDir::Hidden);
    if (names.size() != 1)
        return std::nullopt;
    return info.dir().filePath(names.front());
}

} // namespace tessary::test
