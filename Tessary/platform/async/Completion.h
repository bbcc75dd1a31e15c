#pragma once

#include "Tessary/platform/async/Cancellation.h"

#include <QCoroTask>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace tessary {

// `void` as a value: what a finished Task<> delivers inside a variant, tuple or optional.
template<typename T>
using ValueOf = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

// The value type of the task an operation (a callable taking a CancellationToken) returns.
template<typename Operation>
using OperationValue = typename std::invoke_result_t<Operation &, CancellationToken>::value_type;

namespace detail {

// Resumes `handle` from the event loop of the main thread, never inside the caller's stack. Every resumption
// of this toolkit goes through here, so that completing or cancelling an operation never runs another
// coroutine in the middle of the function that did it: coroutines interleave only at co_await.
void resumeLater(std::coroutine_handle<> handle);

struct CompletionWaiter {
    std::coroutine_handle<> handle;
    bool resumed = false;
};

class CompletionStateBase {
public:
    [[nodiscard]] bool isDone() const noexcept { return m_done; }
    [[nodiscard]] const std::exception_ptr &error() const noexcept { return m_error; }

    void addWaiter(std::shared_ptr<CompletionWaiter> waiter);
    // Takes a waiter out (its token was cancelled) and schedules its resumption.
    void cancelWaiter(const std::shared_ptr<CompletionWaiter> &waiter);

protected:
    // Marks the outcome delivered and schedules every waiter's resumption; false when already done.
    bool finish(std::exception_ptr error);

private:
    bool m_done = false;
    std::exception_ptr m_error;
    std::vector<std::shared_ptr<CompletionWaiter>> m_waiters;
};

template<typename T>
class CompletionState final : public CompletionStateBase {
public:
    template<typename... Args>
    bool succeed(Args &&...args)
    {
        if (isDone())
            return false;
        m_value.emplace(std::forward<Args>(args)...);
        return finish(nullptr);
    }
    bool fail(std::exception_ptr error) { return !isDone() && finish(std::move(error)); }

    ValueOf<T> result(bool take)
    {
        if (error())
            std::rethrow_exception(error());
        if constexpr (std::is_copy_constructible_v<ValueOf<T>>) {
            if (!take)
                return *m_value;
        }
        return std::move(*m_value);
    }

private:
    std::optional<ValueOf<T>> m_value;
};

template<typename T>
class CompletionAwaiter {
public:
    CompletionAwaiter(std::shared_ptr<CompletionState<T>> state, CancellationToken token, bool take)
        : m_state(std::move(state)), m_token(std::move(token)), m_take(take)
    {
    }

    [[nodiscard]] bool await_ready() const noexcept { return m_state->isDone() || m_token.isCancelled(); }

    void await_suspend(std::coroutine_handle<> handle)
    {
        m_waiter = std::make_shared<CompletionWaiter>();
        m_waiter->handle = handle;
        m_state->addWaiter(m_waiter);
        // The registration lives in this awaiter, which keeps the state alive: the raw pointer stays valid.
        m_registration = m_token.onCancel([state = m_state.get(), waiter = m_waiter] { state->cancelWaiter(waiter); });
    }

    T await_resume()
    {
        m_registration.reset();
        m_token.throwIfCancelled();
        if constexpr (std::is_void_v<T>)
            m_state->result(m_take);
        else
            return m_state->result(m_take);
    }

private:
    std::shared_ptr<CompletionState<T>> m_state;
    CancellationToken m_token;
    bool m_take;
    std::shared_ptr<CompletionWaiter> m_waiter;
    CancellationRegistration m_registration;
};

// Suspends until the next turn of the event loop.
struct EventLoopTurn {
    [[nodiscard]] bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const { resumeLater(handle); }
    void await_resume() const noexcept {}
};

} // namespace detail

// A one-shot outcome that coroutines can await, set from a callback, a signal or another coroutine: the
// bridge from Qt's callbacks to co_await. Copies share one state. The first complete()/fail() wins and every
// later one is ignored (and returns false), so an outcome is delivered exactly once. Waiters resume on a later
// turn of the event loop, in the order they began waiting. Main thread only.
template<typename T = void>
class Completion {
public:
    Completion() : m_state(std::make_shared<detail::CompletionState<T>>()) {}

    template<typename U = T>
        requires std::is_void_v<U>
    bool complete()
    {
        return m_state->succeed();
    }

    template<typename V>
        requires(!std::is_void_v<T> && std::is_constructible_v<ValueOf<T>, V &&>)
    bool complete(V &&value)
    {
        return m_state->succeed(std::forward<V>(value));
    }

    bool fail(std::exception_ptr error) { return m_state->fail(std::move(error)); }

    [[nodiscard]] bool isDone() const noexcept { return m_state->isDone(); }

    // Awaits the outcome: a copy of the value (a move when the type cannot be copied), or the error rethrown.
    // Once `token` is cancelled the wait throws CancellationError instead, even when the outcome is there:
    // an abandoned caller never acts on a late result. The completion itself stays pending for other waiters.
    [[nodiscard]] detail::CompletionAwaiter<T> wait(CancellationToken token = {}) const
    {
        return {m_state, std::move(token), false};
    }

    // Like wait(), but moves the value out: for the one and only waiter.
    [[nodiscard]] detail::CompletionAwaiter<T> take(CancellationToken token = {}) const
    {
        return {m_state, std::move(token), true};
    }

    detail::CompletionAwaiter<T> operator co_await() const { return wait(); }

private:
    std::shared_ptr<detail::CompletionState<T>> m_state;
};

// co_await yieldToEventLoop(): lets pending events (and other coroutines) run before continuing.
[[nodiscard]] inline detail::EventLoopTurn yieldToEventLoop()
{
    return {};
}

} // namespace tessary
