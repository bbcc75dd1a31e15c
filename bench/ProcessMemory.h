#pragma once

// The process's resident memory as Linux reports it, and large files of random bytes to move around.
#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>
#include <QString>

#include <algorithm>
#include <fstream>
#include <string>

namespace tessary::bench {

// A line of /proc/self/status in kB ("VmRSS", "VmHWM"); -1 when it is missing.
inline qint64 statusKilobytes(const char *name)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(name) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0)
            return std::stoll(line.substr(prefix.size()));
    }
    return -1;
}

// The resident size (kB) of a process at rest. With STARTUP_BENCH_MAPS=<file> set, the process's map with each
// mapping's resident size (/proc/self/smaps) is copied there too, to read where the memory is.
inline qint64 restingResidentKilobytes()
{
    if (const QString copy = qEnvironmentVariable("STARTUP_BENCH_MAPS"); !copy.isEmpty()) {
        QFile map(QStringLiteral("/proc/self/smaps")); // read whole: the system gives it no size to copy by
        QFile out(copy);
        if (map.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(map.readAll());
    }
    return statusKilobytes("VmRSS");
}

// Starts the peak (VmHWM) afresh at the current resident size.
inline void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Writes `size` random bytes to `path` a mebibyte at a time.
inline void writeRandomFile(const QString &path, qint64 size)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (qint64 written = 0; written < size; written += chunk.size()) {
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
        out.write(chunk.constData(), std::min<qint64>(chunk.size(), size - written));
    }
}

} // namespace tessary::bench
