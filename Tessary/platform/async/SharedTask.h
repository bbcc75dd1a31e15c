#pragma once

#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/async/Completion.h"

#include <QCoroTask>

#include <concepts>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace tessary {

namespace detail {

template<typename T>
QCoro::Task<> shareOutcome(QCoro::Task<T> task, Completion<T> outcome)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            outcome.complete();
        } else {
            auto &&value = co_await task;
            outcome.complete(std::forward<decltype(value)>(value));
        }
    } catch (...) {
        outcome.fail(std::current_exception());
    }
}

template<typename T, typename Operation>
QCoro::Task<> shareOperation(Operation operation, Completion<T> outcome)
{
    std::optional<QCoro::Task<T>> task;
    try {
        task.emplace(operation());
    } catch (...) {
        outcome.fail(std::current_exception());
        co_return;
    }
    co_await shareOutcome(std::move(*task), outcome);
}

} // namespace detail

// One operation whose outcome many coroutines await: each gets a copy of the value, or the error rethrown.
// Copies share the operation. An awaiter may give up with its own token (it gets CancellationError) while the
// operation runs on for the others. T must be copyable (or void).
template<typename T = void>
class SharedTask {
    static_assert(std::is_void_v<T> || std::is_copy_constructible_v<T>, "every awaiter gets its own copy");

public:
    // An empty handle: isValid() is false and it must not be awaited.
    SharedTask() = default;
    explicit SharedTask(QCoro::Task<T> task) : m_outcome(Completion<T>())
    {
        detail::shareOutcome(std::move(task), *m_outcome);
    }

    // Calls `operation()` and shares the task it returns, keeping the operation (and a lambda's captures)
    // alive until that task has ended.
    template<typename Operation>
        requires std::invocable<Operation &>
    [[nodiscard]] static SharedTask start(Operation operation)
    {
        SharedTask shared;
        shared.m_outcome = Completion<T>();
        detail::shareOperation<T>(std::move(operation), *shared.m_outcome);
        return shared;
    }

    [[nodiscard]] bool isValid() const noexcept { return m_outcome.has_value(); }
    [[nodiscard]] bool isFinished() const noexcept { return m_outcome && m_outcome->isDone(); }

    [[nodiscard]] detail::CompletionAwaiter<T> wait(CancellationToken token = {}) const
    {
        Q_ASSERT(m_outcome);
        return m_outcome->wait(std::move(token));
    }
    detail::CompletionAwaiter<T> operator co_await() const { return wait(); }

private:
    std::optional<Completion<T>> m_outcome;
};

// Deduplicates an operation: while one runs, join() hands out that one instead of starting another (a token
// refresh that ten requests wait for). Once it has finished, the next join() starts a fresh one.
template<typename T = void>
class InFlight {
public:
    template<typename Operation>
        requires std::invocable<Operation &>
    [[nodiscard]] SharedTask<T> join(Operation operation)
    {
        if (!isRunning())
            m_task = SharedTask<T>::start(std::move(operation));
        return m_task;
    }

    [[nodiscard]] bool isRunning() const noexcept { return m_task.isValid() && !m_task.isFinished(); }

private:
    SharedTask<T> m_task;
};

} // namespace tessary
