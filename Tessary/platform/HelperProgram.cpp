/*
 * Locates helper executables beside the running program, reports the absent ones, and runs one as
 * a separate process fed from an open descriptor. A run must pass its start, finish and exit
 * checks in that order; failing one gives no output. No state is kept between runs.
 */
#include "Tessary/platform/HelperProgram.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>

#include <sys/resource.h>

namespace tessary {

QString helperProgramPath(const char *name)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(name));
}

QStringList missingHelperPrograms(const QStringList &names, const QString &programFolder)
{
    QStringList lines;
    for (const QString &name : names) {
        const QString path = QDir(programFolder).filePath(name);
        const QFileInfo file(path);
        if (!file.isFile() || !file.isExecutable())
            lines << QStringLiteral("The helper program %1 is missing: it was looked for at %2.").arg(name, path);
    }
    return lines;
}

std::optional<QByteArray> runHelperProgram(const HelperRun &run)
{
    if (run.program.isEmpty() || run.inputDescriptor < 0)
        return std::nullopt;
    QProcess process;
    process.setProgram(run.program);
    process.setArguments(run.arguments);
    // Opening the descriptor through /proc gives the helper an offset of its own, starting at
    // zero.
    process.setStandardInputFile(QStringLiteral("/proc/self/fd/%1").arg(run.inputDescriptor));
    process.setStandardErrorFile(QProcess::nullDevice());
    // Runs in the child before the helper is executed, so the limit does not touch this process.
    process.setChildProcessModifier([limitBytes = run.addressSpace] {
        struct rlimit limit {};
        limit.rlim_cur = limit.rlim_max = rlim_t(limitBytes);
        ::setrlimit(RLIMIT_AS, &limit);
    });
    QElapsedTimer clock;
    clock.start();
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(int(run.timeout.count())))
        return std::nullopt;
    // Starting and finishing share one allowance: of 15000 ms, 200 spent starting leave 14800. The
    // floor of 1 matters because waitForFinished takes -1 as no limit.
    const qint64 left = std::max<qint64>(1, run.timeout.count() - clock.elapsed());
    if (!process.waitForFinished(int(left))) {
        process.kill();
        process.waitForFinished(-1);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

} // namespace tessary
