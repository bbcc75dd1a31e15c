#pragma once

#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/platform/async/Sleeper.h"

#include <QCoroTask>

#include <chrono>
#include <concepts>
#include <cstddef>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace tessary {

// Which of the two finished first (index() 0 or 1) and its value; `void` tasks deliver std::monostate.
template<typename First, typename Second>
using RaceResult = std::variant<ValueOf<First>, ValueOf<Second>>;

namespace detail {

// One contestant: owns its task until it ends and offers the outcome; only the first offer counts.
template<std::size_t Index, typename Result, typename T>
QCoro::Task<> raceEntrant(QCoro::Task<T> task, Completion<Result> done, std::optional<CancellationSource> losers)
{
    bool won = false;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            won = done.complete(Result(std::in_place_index<Index>));
        } else {
            auto &&value = co_await task;
            won = done.complete(Result(std::in_place_index<Index>, std::forward<decltype(value)>(value)));
        }
    } catch (...) {
        won = done.fail(std::current_exception());
    }
    if (won && losers)
        losers->cancel();
}

// Like raceEntrant, but calls the operation itself and keeps it (and so a lambda's captures) alive until
// the task it made has ended, even when the race was decided long before.
template<std::size_t Index, typename Result, typename Operation>
QCoro::Task<> raceOperationEntrant(Operation operation, CancellationSource losers, Completion<Result> done)
{
    std::optional<decltype(operation(losers.token()))> task;
    try {
        task.emplace(operation(losers.token()));
    } catch (...) {
        if (done.fail(std::current_exception()))
            losers.cancel();
        co_return;
    }
    co_await raceEntrant<Index>(std::move(*task), done, std::optional<CancellationSource>(losers));
}

} // namespace detail

// Awaits whichever of two running tasks finishes first and delivers its outcome (value or exception) exactly
// once, even when both finish in the same turn of the event loop; the later one is dropped. The tasks keep
// running to their end on their own; use the operation overload to cancel the loser.
template<typename First, typename Second>
QCoro::Task<RaceResult<First, Second>> race(QCoro::Task<First> first, QCoro::Task<Second> second)
{
    using Result = RaceResult<First, Second>;
    Completion<Result> done;
    detail::raceEntrant<0>(std::move(first), done, std::nullopt);
    detail::raceEntrant<1>(std::move(second), done, std::nullopt);
    co_return co_await done.take();
}

// Starts both operations with one token and races them; the moment one finishes the token is cancelled, so
// the loser stops early (its CancellationError is dropped). Cancelling `token` cancels both, and the race
// then throws CancellationError.
template<typename FirstOperation, typename SecondOperation>
    requires std::invocable<FirstOperation &, CancellationToken> && std::invocable<SecondOperation &, CancellationToken>
QCoro::Task<RaceResult<OperationValue<FirstOperation>, OperationValue<SecondOperation>>>
race(FirstOperation first, SecondOperation second, CancellationToken token = {})
{
    using Result = RaceResult<OperationValue<FirstOperation>, OperationValue<SecondOperation>>;
    CancellationSource contestants(token);
    Completion<Result> done;
    detail::raceOperationEntrant<0>(std::move(first), contestants, done);
    detail::raceOperationEntrant<1>(std::move(second), contestants, done);
    co_return co_await done.take();
}

// Runs the operation against a timer of `sleeper`: its value, or nullopt when the timer ran out first (the
// operation is then cancelled). Errors of the operation propagate; cancelling `token` throws
// CancellationError.
template<typename Operation>
    requires std::invocable<Operation &, CancellationToken>
QCoro::Task<std::optional<ValueOf<OperationValue<Operation>>>>
withTimeout(Operation operation, std::chrono::milliseconds timeout, Sleeper &sleeper, CancellationToken token = {})
{
    auto timer = [&sleeper, timeout](CancellationToken timerToken) { return sleeper.sleepFor(timeout, std::move(timerToken)); };
    auto result = co_await race(std::move(operation), timer, std::move(token));
    if (result.index() == 1)
        co_return std::nullopt;
    co_return std::move(std::get<0>(result));
}

} // namespace tessary
