#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <chrono>

#include <signal.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESSARY_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TESSARY_ADDRESS_SANITIZER 1
#endif
#ifdef TESSARY_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

namespace tessary::test {

namespace {

// A wait of ten seconds or more guards against a hang, for something that does come: on a machine loaded well past its
// cores running the sanitizer build, one round trip to the stand-in took 16 s and a generation polling pass 25-30 s,
// so such a guard is given four times as long, two minutes at least. The shorter times are the cases that expect
// nothing to happen (or a reply on loopback that is there at once), kept as given.
std::chrono::milliseconds hangGuard(std::chrono::milliseconds timeout)
{
    using namespace std::chrono_literals;
    return timeout < 10s ? timeout : std::max<std::chrono::milliseconds>(timeout * 4, 120s);
}

} // namespace

bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(hangGuard(timeout));
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        releaseUnwoundFrames();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

bool processEnded(QProcess &process, std::chrono::milliseconds timeout)
{
    if (process.state() != QProcess::NotRunning && !process.waitForFinished(int(timeout.count())))
        return false;
    return process.state() == QProcess::NotRunning && process.error() != QProcess::FailedToStart;
}

bool signalProcess(QProcess &process, int signal)
{
    const qint64 id = process.processId();
    return process.state() == QProcess::Running && id > 0 && ::kill(pid_t(id), signal) == 0;
}

QString sourcePath(const QString &relative)
{
    QString root = qEnvironmentVariable("TESSARY_SOURCE_DIR");
    if (root.isEmpty())
        root = QStringLiteral(".");
    return QDir(root).filePath(relative);
}

void releaseUnwoundFrames()
{
#ifdef TESSARY_ADDRESS_SANITIZER
    thread_local std::chrono::steady_clock::time_point last;
    const auto now = std::chrono::steady_clock::now();
    if (now - last < std::chrono::milliseconds(1))
        return;
    last = now;
    // What a throw tells AddressSanitizer: the calls below this one are gone, and the frames they were given are
    // taken back on the next call that needs one. As after a throw, the guards around locals of the callers that
    // stayed on the stack are lifted; the callers' locals that have frames of their own keep theirs.
    __asan_handle_no_return();
#endif
}

} // namespace tessary::test
