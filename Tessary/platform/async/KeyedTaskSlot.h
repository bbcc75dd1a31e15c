#pragma once

#include "Tessary/platform/async/TaskSlot.h"

#include <optional>
#include <utility>

namespace tessary {

// A TaskSlot that remembers the key its task was started for, for work that belongs to one identity of a view (a
// section, a selected item): starting again with the key in force does nothing, whether its task is still running
// or has ended; a new key cancels the running task and starts the new one. A cancelled task's result is dropped.
// cancel() forgets the key, so the same key starts afresh afterwards (a view that comes back into sight).
// Main thread only.
template<typename Key>
class KeyedTaskSlot {
public:
    KeyedTaskSlot() = default;
    KeyedTaskSlot(const KeyedTaskSlot &) = delete;
    KeyedTaskSlot &operator=(const KeyedTaskSlot &) = delete;

    // Starts `operation` for `key` unless that key is in force. Returns whether it started.
    template<typename Operation, typename Deliver = detail::DeliverNothing>
        requires std::invocable<Operation &, CancellationToken>
    bool start(const Key &key, Operation operation, Deliver deliver = {}, CancellationToken parent = {})
    {
        if (m_key && *m_key == key)
            return false;
        m_key = key;
        m_slot.start(std::move(operation), std::move(deliver), std::move(parent));
        return true;
    }

    void cancel()
    {
        m_key.reset();
        m_slot.cancel();
    }

    [[nodiscard]] const std::optional<Key> &key() const noexcept { return m_key; }
    [[nodiscard]] bool isRunning() const noexcept { return m_slot.isRunning(); }

private:
    std::optional<Key> m_key;
    TaskSlot m_slot;
};

} // namespace tessary
