#pragma once

#include "Tessary/platform/async/SharedTask.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>

namespace tessary {

// One load per key at a time: a caller asking for a key that is loading waits for that load instead of starting
// another, and the entry leaves when the load ends. The lookup and the insertion run without a suspension, so
// concurrent callers of one key always find the first one's load. A load that throws (its owner went away
// mid-load) gives the empty result. Lives inside its owner, whose pointer tells whether it still exists after the
// wait. Main thread only.
template<typename Key, typename Result>
class SharedLoads {
public:
    template<typename Start>
    QCoro::Task<Result> join(Key key, QPointer<QObject> owner, Start start)
    {
        if (const auto running = m_running.constFind(key); running != m_running.constEnd()) {
            const SharedTask<Result> shared = *running;
            Result joined = co_await shared;
            co_return joined;
        }
        const SharedTask<Result> shared(start());
        m_running.insert(key, shared);
        Result result{};
        try {
            result = co_await shared;
        } catch (...) {
        }
        if (owner)
            m_running.remove(key);
        co_return result;
    }

    [[nodiscard]] qsizetype size() const { return m_running.size(); }

private:
    QHash<Key, SharedTask<Result>> m_running;
};

} // namespace tessary
