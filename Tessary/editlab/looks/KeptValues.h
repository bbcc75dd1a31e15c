#pragma once

#include <cstddef>
#include <list>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tessary::editlab {

// A few values kept by key for many threads, the one used last first; past `capacity` the one used longest ago
// goes. A missing value is made outside the lock, so a slow one holds up no other key; should two threads make the
// same one, the first kept is what both get.
template<typename Key, typename Value>
class KeptValues {
public:
    explicit KeptValues(std::size_t capacity) : m_capacity(capacity) {}

    // The value kept under `key`, else `make()` kept as the one used last. What `make` throws leaves nothing kept.
    template<typename Make>
    Value value(const Key &key, Make &&make)
    {
        {
            const std::lock_guard guard(m_lock);
            if (const auto found = m_entries.find(key); found != m_entries.end()) {
                m_order.splice(m_order.begin(), m_order, found->second);
                return found->second->second;
            }
        }
        Value made = std::forward<Make>(make)();
        const std::lock_guard guard(m_lock);
        if (const auto found = m_entries.find(key); found != m_entries.end())
            return found->second->second;
        m_order.emplace_front(key, std::move(made));
        m_entries.emplace(key, m_order.begin());
        while (m_order.size() > m_capacity) {
            m_entries.erase(m_order.back().first);
            m_order.pop_back();
        }
        return m_order.front().second;
    }

    // The keys, the one used last first.
    [[nodiscard]] std::vector<Key> keys() const
    {
        const std::lock_guard guard(m_lock);
        std::vector<Key> keys;
        keys.reserve(m_order.size());
        for (const auto &entry : m_order)
            keys.push_back(entry.first);
        return keys;
    }

private:
    const std::size_t m_capacity;
    mutable std::mutex m_lock;
    std::list<std::pair<Key, Value>> m_order;
    std::unordered_map<Key, typename std::list<std::pair<Key, Value>>::iterator> m_entries;
};

} // namespace tessary::editlab
