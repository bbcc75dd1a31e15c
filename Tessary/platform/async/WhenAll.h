#pragma once

#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/async/Completion.h"

#include <QCoroTask>

#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace tessary {

namespace detail {

// The failure a group reports: the first real error, or a cancellation when nothing else went wrong
// (a sibling cancelled because of the real error must not hide it).
class GroupFailure {
public:
    void record(std::exception_ptr error)
    {
        if (isCancellation(error)) {
            if (!m_cancellation)
                m_cancellation = std::move(error);
        } else if (!m_error) {
            m_error = std::move(error);
        }
    }
    void rethrowIfAny() const
    {
        if (m_error)
            std::rethrow_exception(m_error);
        if (m_cancellation)
            std::rethrow_exception(m_cancellation);
    }

private:
    std::exception_ptr m_error;
    std::exception_ptr m_cancellation;
};

template<typename T>
struct WhenAllState {
    std::vector<std::optional<ValueOf<T>>> values;
    GroupFailure failure;
    std::size_t remaining = 0;
    std::optional<CancellationSource> cancelOnFailure;
    Completion<> allDone;
};

template<typename T>
QCoro::Task<> whenAllEntrant(QCoro::Task<T> task, std::shared_ptr<WhenAllState<T>> state, std::size_t index)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            state->values[index].emplace();
        } else {
            auto &&value = co_await task;
            state->values[index].emplace(std::forward<decltype(value)>(value));
        }
    } catch (...) {
        const auto error = std::current_exception();
        // Only a real failure stops the siblings: one that was itself cancelled leaves the decision to
        // whoever cancelled it.
        if (state->cancelOnFailure && !isCancellation(error))
            state->cancelOnFailure->cancel();
        state->failure.record(error);
    }
    if (--state->remaining == 0)
        state->allDone.complete();
}

template<typename T>
QCoro::Task<std::conditional_t<std::is_void_v<T>, void, std::vector<T>>>
whenAllOf(std::vector<QCoro::Task<T>> tasks, std::optional<CancellationSource> cancelOnFailure)
{
    auto state = std::make_shared<WhenAllState<T>>();
    state->values.resize(tasks.size());
    state->remaining = tasks.size();
    state->cancelOnFailure = std::move(cancelOnFailure);
    if (!tasks.empty()) {
        for (std::size_t index = 0; index < tasks.size(); ++index)
            whenAllEntrant(std::move(tasks[index]), state, index);
        co_await state->allDone.wait();
    }
    state->failure.rethrowIfAny();
    if constexpr (!std::is_void_v<T>) {
        std::vector<T> values;
        values.reserve(state->values.size());
        for (auto &value : state->values)
            values.push_back(std::move(*value));
        co_return values;
    }
}

template<typename T>
QCoro::Task<> collectInto(QCoro::Task<T> &task, std::optional<ValueOf<T>> &slot, GroupFailure &failure)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            slot.emplace();
        } else {
            auto &&value = co_await task;
            slot.emplace(std::forward<decltype(value)>(value));
        }
    } catch (...) {
        failure.record(std::current_exception());
    }
}

template<typename... Ts, std::size_t... Indexes>
QCoro::Task<std::tuple<ValueOf<Ts>...>> whenAllTuple(std::index_sequence<Indexes...>, QCoro::Task<Ts>... tasks)
{
    // The tasks already run side by side (tasks start at once), so awaiting them one after the other
    // waits exactly as long as the slowest.
    std::tuple<std::optional<ValueOf<Ts>>...> results;
    GroupFailure failure;
    (co_await collectInto(tasks, std::get<Indexes>(results), failure), ...);
    failure.rethrowIfAny();
    co_return std::tuple<ValueOf<Ts>...>(std::move(*std::get<Indexes>(results))...);
}

} // namespace detail

// Awaits every task and delivers their values in the order given, whatever order they finish in. It always
// waits for all of them, so nothing they use is released while one still runs. When any failed it then
// throws the first real error (or CancellationError when every failure was a cancellation).
template<typename T>
QCoro::Task<std::conditional_t<std::is_void_v<T>, void, std::vector<T>>> whenAll(std::vector<QCoro::Task<T>> tasks)
{
    return detail::whenAllOf<T>(std::move(tasks), std::nullopt);
}

// The same, for tasks started with tokens of `cancelOnFailure`: the first real failure cancels the source,
// so the others stop early instead of running on for a result that will be thrown away.
template<typename T>
QCoro::Task<std::conditional_t<std::is_void_v<T>, void, std::vector<T>>>
whenAll(std::vector<QCoro::Task<T>> tasks, CancellationSource cancelOnFailure)
{
    return detail::whenAllOf<T>(std::move(tasks), std::move(cancelOnFailure));
}

// auto [a, b] = co_await whenAll(loadA(), loadB()); `void` tasks give std::monostate.
template<typename... Ts>
    requires(sizeof...(Ts) >= 2)
QCoro::Task<std::tuple<ValueOf<Ts>...>> whenAll(QCoro::Task<Ts>... tasks)
{
    return detail::whenAllTuple<Ts...>(std::index_sequence_for<Ts...>{}, std::move(tasks)...);
}

} // namespace tessary
