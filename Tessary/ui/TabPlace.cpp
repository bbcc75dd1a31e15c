#include "Tessary/ui/TabPlace.h"

#include <QLayout>
#include <QSplitter>
#include <QWidget>

#include <set>
#include <vector>

namespace tessary {

namespace {

bool isTabStop(const QWidget &widget)
{
    return (widget.focusPolicy() & Qt::TabFocus) && widget.focusProxy() == nullptr;
}

// The widgets inside `widget` as the page shows them: those its layouts (or, for a splitter, its columns) hold first,
// in their order (a part added to a layout later still lies where the layout puts it), then the others in the order
// they were made; windows of their own (a popup, a sheet) have a Tab order of their own and are left out.
std::vector<QWidget *> partsInOrder(QWidget &widget)
{
    std::vector<QWidget *> parts;
    std::set<const QWidget *> met;
    const auto take = [&](QWidget *part) {
        if (part && part->parentWidget() == &widget && !part->isWindow() && met.insert(part).second)
            parts.push_back(part);
    };
    const auto visit = [&](const auto &self, QLayout *layout) -> void {
        for (int index = 0; layout && index < layout->count(); ++index) {
            QLayoutItem *item = layout->itemAt(index);
            if (!item)
                continue;
            if (QWidget *part = item->widget())
                take(part);
            else if (QLayout *inner = item->layout())
                self(self, inner);
        }
    };
    visit(visit, widget.layout());
    // A splitter holds its columns in its own order, not in a layout (a column put in it may have been made later).
    if (auto *splitter = qobject_cast<QSplitter *>(&widget)) {
        for (int index = 0; index < splitter->count(); ++index)
            take(splitter->widget(index));
    }
    for (QObject *child : widget.children()) {
        if (child->isWidgetType())
            take(static_cast<QWidget *>(child));
    }
    return parts;
}

// The Tab stops of `widget`'s tree below it, itself first when it is one, as the page shows them.
void collectStops(QWidget &widget, std::vector<QWidget *> &stops)
{
    if (isTabStop(widget))
        stops.push_back(&widget);
    for (QWidget *part : partsInOrder(widget))
        collectStops(*part, stops);
}

// The last Tab stop before `part` in the tree of `widget`, the part's own left out; whether the part was met.
bool lastStopBefore(QWidget &widget, const QWidget *part, QWidget *&last)
{
    if (&widget == part)
        return true;
    if (isTabStop(widget))
        last = &widget;
    for (QWidget *inner : partsInOrder(widget)) {
        if (lastStopBefore(*inner, part, last))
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
