#pragma once

#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/async/Completion.h"

#include <QCoroTask>

#include <concepts>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace tessary {

namespace detail {

// The running task of one slot: which start it was and how to cancel it.
class SlotCore {
public:
    struct Ticket {
        std::uint64_t generation = 0;
        CancellationSource source;
    };

    // Cancels the running task, if any, and makes a new one current.
    Ticket begin(const CancellationToken &parent);
    // The task of `generation` ended; forgets it if it is still the current one.
    void finish(std::uint64_t generation);
    void cancel();
    [[nodiscard]] bool isRunning() const noexcept { return m_current.has_value(); }

private:
    std::optional<Ticket> m_current;
};

// A failure of a task nobody awaits: there is nowhere to rethrow it, so it is logged.
void reportDetachedFailure(const std::exception_ptr &error);

// Runs one task of a slot: keeps the operation alive until its task ended and tells the slot it ended.
// The outcome, or CancellationError when the task was replaced or cancelled.
template<typename Operation>
QCoro::Task<OperationValue<Operation>> awaitSlotTask(Operation operation, CancellationSource source, std::function<void()> finished)
{
    using T = OperationValue<Operation>;
    std::optional<ValueOf<T>> value;
    std::exception_ptr error;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await operation(source.token());
            value.emplace();
        } else {
            auto &&outcome = co_await operation(source.token());
            value.emplace(std::forward<decltype(outcome)>(outcome));
        }
    } catch (...) {
        error = std::current_exception();
    }
    finished();
    if (source.isCancelled())
        throw CancellationError();
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*value);
}

// Runs one task of a slot through the awaited form above, then hands on the outcome only if the task was not
// replaced or cancelled meanwhile; a failure nobody awaits is logged.
template<typename Operation, typename Deliver>
QCoro::Task<> runSlotTask(Operation operation, Deliver deliver, CancellationSource source, std::function<void()> finished)
{
    using T = OperationValue<Operation>;
    std::optional<ValueOf<T>> value;
    try {
        auto task = awaitSlotTask(std::move(operation), std::move(source), std::move(finished));
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            value.emplace();
        } else {
            auto &&outcome = co_await std::move(task);
            value.emplace(std::forward<decltype(outcome)>(outcome));
        }
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (!isCancellation(error))
            reportDetachedFailure(error);
        co_return; // stale (replaced or cancelled) or failed: its outcome is dropped
    }
    try {
        if constexpr (std::is_void_v<T>) {
            deliver();
        } else {
            deliver(std::move(*value));
        }
    } catch (...) {
        reportDetachedFailure(std::current_exception());
    }
}

struct DeliverNothing {
    template<typename... Args>
    void operator()(Args &&...) const {}
};

} // namespace detail

// Holds at most one running task; starting another cancels the one it replaces (a new search replaces the
// previous one). An operation is a callable taking the task's CancellationToken and returning a
// QCoro::Task; the slot keeps it (and a lambda's captures) alive until its task has ended. A replaced task's
// result never arrives: deliver is skipped and run() throws CancellationError, even when the operation
// ignored its token and finished anyway. Destroying the slot cancels its task. Main thread only.
class TaskSlot {
public:
    TaskSlot() = default;
    ~TaskSlot() { cancel(); }
    TaskSlot(const TaskSlot &) = delete;
    TaskSlot &operator=(const TaskSlot &) = delete;

    // Starts a task nobody awaits. `deliver(value)` (or `deliver()`) runs with its result while the task is
    // still the slot's; failures other than cancellation are logged: an operation that must show its errors
    // catches them itself.
    template<typename Operation, typename Deliver = detail::DeliverNothing>
        requires std::invocable<Operation &, CancellationToken>
    void start(Operation operation, Deliver deliver = {}, CancellationToken parent = {})
    {
        auto ticket = m_core->begin(parent);
        detail::runSlotTask(std::move(operation), std::move(deliver), ticket.source, finisher(ticket.generation));
    }

    // Starts a task and returns it to be awaited: its value, or CancellationError once replaced or cancelled.
    template<typename Operation>
        requires std::invocable<Operation &, CancellationToken>
    [[nodiscard]] QCoro::Task<OperationValue<Operation>> run(Operation operation, CancellationToken parent = {})
    {
        auto ticket = m_core->begin(parent);
        return detail::awaitSlotTask(std::move(operation), ticket.source, finisher(ticket.generation));
    }

    void cancel() { m_core->cancel(); }
    [[nodiscard]] bool isRunning() const noexcept { return m_core->isRunning(); }

private:
    std::function<void()> finisher(std::uint64_t generation) const
    {
        return [core = m_core, generation] { core->finish(generation); };
    }

    // Shared with the running task, which may end after the slot is gone.
    std::shared_ptr<detail::SlotCore> m_core = std::make_shared<detail::SlotCore>();
};

// One TaskSlot per key (per scene, per asset...): starting a task for a key cancels only that key's task.
// Slots of finished tasks are forgotten, so the keys do not pile up.
template<typename Key>
class KeyedTaskSlots {
public:
    KeyedTaskSlots() = default;
    ~KeyedTaskSlots() { cancelAll(); }
    KeyedTaskSlots(const KeyedTaskSlots &) = delete;
    KeyedTaskSlots &operator=(const KeyedTaskSlots &) = delete;

    template<typename Operation, typename Deliver = detail::DeliverNothing>
        requires std::invocable<Operation &, CancellationToken>
    void start(const Key &key, Operation operation, Deliver deliver = {}, CancellationToken parent = {})
    {
        cancel(key);
        auto ticket = (*m_entries)[key].begin(parent);
        detail::runSlotTask(std::move(operation), std::move(deliver), ticket.source, finisher(key, ticket.generation));
    }

    template<typename Operation>
        requires std::invocable<Operation &, CancellationToken>
    [[nodiscard]] QCoro::Task<OperationValue<Operation>> run(const Key &key, Operation operation, CancellationToken parent = {})
    {
        cancel(key);
        auto ticket = (*m_entries)[key].begin(parent);
        return detail::awaitSlotTask(std::move(operation), ticket.source, finisher(key, ticket.generation));
    }

    void cancel(const Key &key)
    {
        // Out of the map first: what cancelling sets off must not find (or erase) the entry meanwhile.
        if (auto node = m_entries->extract(key))
            node.mapped().cancel();
    }

    void cancelAll()
    {
        auto entries = std::exchange(*m_entries, {});
        for (auto &[key, slot] : entries)
            slot.cancel();
    }

    [[nodiscard]] bool isRunning(const Key &key) const
    {
        const auto found = m_entries->find(key);
        return found != m_entries->end() && found->second.isRunning();
    }
    [[nodiscard]] std::size_t runningCount() const { return m_entries->size(); }

private:
    using Entries = std::map<Key, detail::SlotCore>;

    std::function<void()> finisher(const Key &key, std::uint64_t generation) const
    {
        return [entries = m_entries, key, generation] {
            const auto found = entries->find(key);
            if (found == entries->end())
                return;
            found->second.finish(generation);
            if (!found->second.isRunning())
                entries->erase(found);
        };
    }

    std::shared_ptr<Entries> m_entries = std::make_shared<Entries>();
};

} // namespace tessary
