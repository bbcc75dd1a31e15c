#pragma once

#include <QCoroTask>

#include <utility>

namespace tessary {

// Awaits `task` and lets a failure of it go: for work whose failure leaves things as the work left them and shows
// itself elsewhere (a list read again, a balance refreshed).
inline QCoro::Task<> awaitQuietly(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

} // namespace tessary
