#pragma once

#include <QCoroTask>
#include <QString>
#include <QTemporaryDir>

#include <chrono>

namespace tessary::test {

// Runs a coroutine to its end on the current thread's event loop and returns its result
// (exceptions propagate).
template<typename T>
T run(QCoro::Task<T> &&task)
{
    return QCoro::waitFor(std::move(task));
}

inline void run(QCoro::Task<> &&task)
{
    QCoro::waitFor(std::move(task));
}

// Processes events until `condition` holds or `timeout` passes; returns whether it held.
bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout = std::chrono::seconds(5));

// The source tree (for fixtures): set by CTest in TESSARY_SOURCE_DIR.
QString sourcePath(const QString &relative);

} // namespace tessary::test
