#include "Tessary/ui/TabPlace.h"

#include <QWidget>

#include <vector>

namespace tessary {

namespace {

bool isTabStop(const QWidget &widget)
{
    return (widget.focusPolicy() & Qt::TabFocus) && widget.focusProxy() == nullptr;
}

// The Tab stops of `widget`'s tree below it, itself first when it is one, in the tree's order; windows of their own
// (a popup, a sheet) have a Tab order of their own and are left out.
void collectStops(QWidget &widget, std::vector<QWidget *> &stops)
{
    if (isTabStop(widget))
        stops.push_back(&widget);
    for (QObject *child : widget.children()) {
        if (child->isWidgetType() && !static_cast<QWidget *>(child)->isWindow())
            collectStops(*static_cast<QWidget *>(child), stops);
    }
}

// The last Tab stop before `part` in the tree of `widget`, the part's own left out; whether the part was met.
bool lastStopBefore(QWidget &widget, const QWidget *part, QWidget *&last)
{
    if (&widget == part)
        return true;
    if (isTabStop(widget))
        last = &widget;
    for (QObject *child : widget.children()) {
        if (child->isWidgetType() && !static_cast<QWidget *>(child)->isWindow()
            && lastStopBefore(*static_cast<QWidget *>(child), part, last))
            return true;
    }
    return false;
}

} // namespace

void takeTabPlace(QWidget *part)
{
    if (!part || part->isWindow())
        return;
    std::vector<QWidget *> stops;
    collectStops(*part, stops);
    if (stops.empty())
        return;
    QWidget *last = nullptr;
    if (!lastStopBefore(*part->window(), part, last))
        return;
    for (QWidget *stop : stops) {
        if (last)
            QWidget::setTabOrder(last, stop);
        last = stop;
    }
}

} // namespace tessary
