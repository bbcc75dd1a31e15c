#pragma once

#include "Tessary/platform/async/Race.h"
#include "Tessary/platform/async/Sleeper.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <chrono>
#include <cmath>
#include <concepts>
#include <exception>
#include <type_traits>
#include <utility>

namespace tessary {

// Puts a time limit on an operation whose answer a screen waits for: the operation and a timer race, and
// whichever finishes first decides. The race is detached from the caller's own cancellation; when it is
// decided the loser is told to stop and whatever it produces later is dropped.
struct Deadline final {
    Deadline() = delete;

    // The limit passed first. `seconds` is the limit rounded to whole seconds (halves away from zero).
    class Expired final : public std::exception {
    public:
        explicit Expired(qint64 seconds);

        [[nodiscard]] qint64 seconds() const { return m_seconds; }
        // "Vemaris did not answer in %lld seconds.", from the application's own tables.
        [[nodiscard]] QString message() const;
        [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }
        bool operator==(const Expired &other) const { return m_seconds == other.m_seconds; }

    private:
        qint64 m_seconds;
        QByteArray m_what;
    };

    // The whole seconds an Expired error reports for a limit (negative counts as 0).
    [[nodiscard]] static qint64 reportedSeconds(double seconds);
    // The time the timer sleeps for a limit (negative counts as 0).
    [[nodiscard]] static std::chrono::milliseconds sleepDuration(double seconds);

    // Runs `operation` (called with a CancellationToken, or with nothing) against a limit of `seconds`: its value
    // or its error when it finishes first, Expired when the limit passes first.
    template<typename Operation>
    static auto run(double seconds, Operation operation, Sleeper &sleeper = systemSleeper())
    {
        if constexpr (std::invocable<Operation &, CancellationToken>) {
            return runWithToken(seconds, std::move(operation), sleeper);
        } else {
            return runWithToken(
                seconds, [operation = std::move(operation)](CancellationToken) mutable { return operation(); }, sleeper);
        }
    }

private:
    template<typename Operation>
    static QCoro::Task<OperationValue<Operation>> runWithToken(double seconds, Operation operation, Sleeper &sleeper)
    {
        using Value = OperationValue<Operation>;
        const auto limit = sleepDuration(seconds);
        auto timer = [&sleeper, limit](CancellationToken token) { return sleeper.sleepFor(limit, std::move(token)); };
        // A token of its own: the caller's cancellation does not end the race.
        auto outcome = co_await race(std::move(operation), std::move(timer));
        if (outcome.index() == 1)
            throw Expired(reportedSeconds(seconds));
        if constexpr (!std::is_void_v<Value>)
            co_return std::move(std::get<0>(outcome));
    }
};

} // namespace tessary
