/*
 * Folds repeated refresh requests into one pending zero-delay timer shot.
 */
#include "Tessary/ui/QueuedRefresh.h"

#include <QTimer>

namespace tessary {

QueuedRefresh::QueuedRefresh(QObject *owner, std::function<void()> refresh)
    : m_owner(owner)
    , m_refresh(std::move(refresh))
{
}

void QueuedRefresh::schedule()
{
    if (m_queued)
        return;
    m_queued = true;
    QTimer::singleShot(0, m_owner, [this] {
        // Cleared before the call, so a request made during the refresh queues another run.
        m_queued = false;
        m_refresh();
    });
}

} // namespace tessary
