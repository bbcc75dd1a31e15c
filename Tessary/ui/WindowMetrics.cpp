/*
 * Stores a size and a width, signals their changes, and finds the metrics object that applies to a
 * widget.
 */
#include "Tessary/ui/WindowMetrics.h"

#include <QWidget>

namespace tessary {

void WindowMetrics::setSize(QSize size)
{
    if (m_size == size)
        return;
    m_size = size;
    Q_EMIT sizeChanged();
}

void WindowMetrics::setScreenAreaWidth(qreal width)
{
    if (qFuzzyCompare(m_screenAreaWidth, width))
        return;
    // Read before the new width is stored, so that a change that leaves both answers the same
    // emits nothing.
    const bool compact = railCompact();
    const bool narrow = windowNarrow();
    m_screenAreaWidth = width;
    if (compact != railCompact() || narrow != windowNarrow())
        Q_EMIT widthClassChanged();
}

WindowMetrics *WindowMetrics::of(const QWidget *widget)
{
    // The nearest one wins, starting with the widget's own direct children; a null widget yields
    // null.
    for (const QWidget *current = widget; current; current = current->parentWidget()) {
        if (auto *metrics = current->findChild<WindowMetrics *>(QString(), Qt::FindDirectChildrenOnly))
            return metrics;
    }
    return nullptr;
}

} // namespace tessary
