#include "Tessary/ui/EscapeCloses.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace tessary {

EscapeCloses::EscapeCloses(std::function<void()> close, QObject *parent)
    : QObject(parent)
    , m_close(std::move(close))
{
}

EscapeCloses::~EscapeCloses()
{
    remove();
}

void EscapeCloses::install()
{
    if (m_installed || !QCoreApplication::instance())
        return;
    QCoreApplication::instance()->installEventFilter(this);
    m_installed = true;
}

void EscapeCloses::remove()
{
    if (!m_installed)
        return;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    m_installed = false;
}

bool EscapeCloses::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Escape)
        return QObject::eventFilter(watched, event);
    if (type == QEvent::ShortcutOverride) {
        // Claimed so that no shortcut bound to Escape runs first; the key press that follows is swallowed below.
        event->accept();
        return true;
    }
    // The close may remove this filter (and the panel with it): run it last.
    const std::function<void()> close = m_close;
    if (close)
        close();
    return true;
}

} // namespace tessary
