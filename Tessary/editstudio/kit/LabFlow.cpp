/*
 * Wraps items onto lines by handing their sizes to flowArrange. The layout uses that one function
 * both to measure its height and to place its items, so the two agree for the same width.
 * labFlowLines runs it on bare widths and reads the lines back from the frames.
 */
#include "Tessary/editstudio/kit/LabFlow.h"

#include "Tessary/ui/FlowLayout.h"

#include <QWidget>

namespace tessary::editstudio {

std::vector<std::vector<int>> labFlowLines(const std::vector<int> &widths, std::optional<int> width, int spacing)
{
    // The flow row's arrangement breaks lines by the same rule; items one unit high tell its lines apart.
    std::vector<QSize> sizes;
    sizes.reserve(widths.size());
    for (const int each : widths)
        sizes.emplace_back(each, 1);
    const FlowArrangement arrangement = flowArrange(sizes, width.value_or(kLabFlowOpenWidth), spacing);
    std::vector<std::vector<int>> lines;
    int lineTop = -1;
    for (std::size_t index = 0; index < arrangement.frames.size(); ++index) {
        // A top that differs from the last one opens a new line. Widths 100, 100 and 100 in a
        // width of 280 with spacing 6 would end at 100, 206 and 312, so the third wraps and the
        // result is {0, 1}, {2}.
        if (lines.empty() || arrangement.frames[index].top() != lineTop) {
            lines.emplace_back();
            lineTop = arrangement.frames[index].top();
        }
        lines.back().push_back(int(index));
    }
    return lines;
}

LabFlow::LabFlow(int spacing, QWidget *parent)
    : ItemListLayout(Qt::Horizontal, parent)
{
    setSpacing(spacing);
    setContentsMargins(0, 0, 0, 0);
}

std::vector<QSize> LabFlow::itemSizes() const
{
    std::vector<QSize> sizes;
    for (const QLayoutItem *item : visibleItems())
        sizes.push_back(item->sizeHint());
    return sizes;
}

int LabFlow::contentHeight(int width) const
{
    return flowArrange(itemSizes(), width, spacing()).height;
}

int LabFlow::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    // The side margins come off before wrapping, because they narrow the lines; the top and bottom
    // ones are added to the height afterwards.
    return contentHeight(width - margins.left() - margins.right()) + margins.top() + margins.bottom();
}

QSize LabFlow::sizeHint() const
{
    const QMargins margins = contentsMargins();
    return {kLabFlowOpenWidth + margins.left() + margins.right(),
        contentHeight(kLabFlowOpenWidth) + margins.top() + margins.bottom()};
}

QSize LabFlow::minimumSize() const
{
    // Any width will do: a chip wider than the flow sticks out of its line.
    const QMargins margins = contentsMargins();
    return {margins.left() + margins.right(), margins.top() + margins.bottom()};
}

void LabFlow::setGeometry(const QRect &rect)
{
    // Must come first: the base class stores the rectangle that contentsRect reads next.
    QLayout::setGeometry(rect);
    const QRect area = contentsRect();
    const QList<QLayoutItem *> visible = visibleItems();
    const FlowArrangement arrangement = flowArrange(itemSizes(), area.width(), spacing());
    // Frames and items pair up by index because itemSizes walks the same visibleItems list. The
    // frames are moved by the area's corner to get from the flow's own coordinates to the
    // parent's.
    for (qsizetype index = 0; index < visible.size(); ++index)
        visible[index]->setGeometry(arrangement.frames[std::size_t(index)].translated(area.topLeft()));
}

} // namespace tessary::editstudio
