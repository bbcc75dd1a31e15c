#pragma once

#include <QCoroTask>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

class QProcess;

namespace tessary::test {

namespace detail {

// QCoro::waitFor never returns when the awaited task throws (its exception is lost in a task nobody
// awaits), so run() catches it inside the coroutine and rethrows it after the loop.
template<typename T>
QCoro::Task<std::optional<T>> captureOutcome(QCoro::Task<T> task, std::exception_ptr &error)
{
    try {
        co_return co_await task;
    } catch (...) {
        error = std::current_exception();
    }
    co_return std::nullopt;
}

inline QCoro::Task<bool> captureOutcome(QCoro::Task<> task, std::exception_ptr &error)
{
    try {
        co_await task;
    } catch (...) {
        error = std::current_exception();
    }
    co_return true;
}

} // namespace detail

// Runs a coroutine to its end on the current thread's event loop and returns its result
// (exceptions propagate).
template<typename T>
T run(QCoro::Task<T> &&task)
{
    std::exception_ptr error;
    auto result = QCoro::waitFor(detail::captureOutcome(std::move(task), error));
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

inline void run(QCoro::Task<> &&task)
{
    std::exception_ptr error;
    QCoro::waitFor(detail::captureOutcome(std::move(task), error));
    if (error)
        std::rethrow_exception(error);
}

// Processes events until `condition` holds or `timeout` passes; returns whether it held. The default is generous: a
// loaded two-core machine running the stand-in and the sanitizer build can take seconds over one round trip. Cases
// that expect nothing to happen give their own short time.
bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout = std::chrono::seconds(30));

// Waits up to `timeout` for `process` to end; true once it has ended (its exit status and code are then read as
// usual). QProcess::waitForFinished says false at once for a process whose end an event loop (an awaited task, a
// waitUntil) has already handled, so it is asked only while the process runs.
bool processEnded(QProcess &process, std::chrono::milliseconds timeout);
// Sends `signal` to `process` while it runs; false, and nothing sent, once it has ended (its id is then 0, which
// would signal this test's whole process group).
bool signalProcess(QProcess &process, int signal);

// The source tree (for fixtures): set by CTest in TESSARY_SOURCE_DIR.
QString sourcePath(const QString &relative);

// AddressSanitizer checks reads of a returned call's locals by giving each call a frame of its own off the stack. The
// frames an exception unwinds come back only at the next exception, and only those deeper than where it is being
// handled, so a loop whose rounds throw keeps losing frames until every call searches the whole store for a free one
// (nine tenths of the time of the readers' fuzz loops). This gives back every frame deeper than its caller, at most
// once a millisecond on a thread (the next call that needs a frame does it); without AddressSanitizer it does
// nothing. The test main calls it before each test and whenever the event loop waits, `waitUntil` on each turn; a
// loop of many rounds that does not wait calls it each round.
void releaseUnwoundFrames();

} // namespace tessary::test
