/*
 * Turns a widget's show and hide events into two callbacks through an event filter set on that
 * widget in the constructor.
 */
#include "Tessary/ui/ShowingWatch.h"

#include <QEvent>
#include <QWidget>

namespace tessary {

ShowingWatch::ShowingWatch(QWidget *view, std::function<void()> shown, std::function<void()> hidden)
    : m_view(view)
    , m_shown(std::move(shown))
    , m_hidden(std::move(hidden))
{
    view->installEventFilter(this);
}

bool ShowingWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && !event->spontaneous()) {
        if (event->type() == QEvent::Show && m_shown)
            m_shown();
        else if (event->type() == QEvent::Hide && m_hidden)
            m_hidden();
    }
    // The base answer is false, so the view still gets the event.
    return QObject::eventFilter(watched, event);
}

} // namespace tessary
