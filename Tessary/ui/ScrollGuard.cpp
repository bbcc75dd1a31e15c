#include "Tessary/ui/ScrollGuard.h"

#include <QCoreApplication>
#include <QEvent>

namespace tessary {

ScrollGuard &ScrollGuard::shared()
{
    // Kept for the whole run: hover handlers may ask until the last window is gone.
    static ScrollGuard *guard = new ScrollGuard(systemClock());
    return *guard;
}

ScrollGuard::ScrollGuard(const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
{
    if (QCoreApplication *application = QCoreApplication::instance())
        application->installEventFilter(this);
}

ScrollGuard::~ScrollGuard()
{
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool ScrollGuard::allowsHover() const
{
    return allowsHover(m_lastScroll, m_clock.now());
}

bool ScrollGuard::allowsHover(std::optional<std::chrono::steady_clock::time_point> lastScroll,
    std::chrono::steady_clock::time_point now)
{
    return !lastScroll || now - *lastScroll >= kQuietPeriod;
}

bool ScrollGuard::eventFilter(QObject *watched, QEvent *event)
{
    // A wheel event travels up the parents of the widget under the pointer; each delivery only moves the time.
    if (event->type() == QEvent::Wheel)
        m_lastScroll = m_clock.now();
    return QObject::eventFilter(watched, event);
}

} // namespace tessary
