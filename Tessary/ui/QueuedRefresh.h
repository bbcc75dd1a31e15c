#pragma once

#include <functional>

class QObject;

namespace tessary {

// A view's refresh run once at the next turn of the event loop, however often it is asked for before then; never
// after `owner` is gone.
class QueuedRefresh {
public:
    QueuedRefresh(QObject *owner, std::function<void()> refresh);

    void schedule();

private:
    QObject *m_owner;
    std::function<void()> m_refresh;
    bool m_queued = false;
};

} // namespace tessary
