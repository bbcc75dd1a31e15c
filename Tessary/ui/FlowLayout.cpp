/*
 * Sets items left to right in lines that wrap at a given width. flowArrange does the arithmetic on
 * sizes alone; the layout runs it to measure and again to place, and the two agree because both
 * take their sizes from itemSizes over the visible items. Its frames start at (0, 0), so callers
 * add the margins themselves.
 */
#include "Tessary/ui/FlowLayout.h"

#include <algorithm>
#include <limits>

namespace tessary {

FlowArrangement flowArrange(const std::vector<QSize> &sizes, int width, int spacing, FlowLineAlignment alignment)
{
    FlowArrangement arrangement;
    arrangement.frames.reserve(sizes.size());
    int x = 0;
    int y = 0;
    int lineHeight = 0;
    bool lineEmpty = true;
    std::size_t lineStart = 0;
    // Centring moves the items of a finished line down within it.
    const auto closeLine = [&] {
        if (alignment != FlowLineAlignment::centre)
            return;
        for (std::size_t index = lineStart; index < arrangement.frames.size(); ++index) {
            QRect &frame = arrangement.frames[index];
            frame.moveTop(frame.top() + (lineHeight - frame.height()) / 2);
        }
    };
    for (const QSize &size : sizes) {
        // The first item of a line is placed even when wider than `width`. With width 100 and
        // spacing 10, widths 40, 50 and 30 put the second at x 50, ending exactly at 100, and the
        // third on a new line.
        if (!lineEmpty && x + spacing + size.width() > width) {
            // Reads lineStart and lineHeight, so it runs before both are reset.
            closeLine();
            lineStart = arrangement.frames.size();
            y += lineHeight + spacing;
            x = 0;
            lineHeight = 0;
            lineEmpty = true;
        }
        if (!lineEmpty)
            x += spacing;
        arrangement.frames.emplace_back(QPoint(x, y), size);
        x += size.width();
        lineHeight = std::max(lineHeight, size.height());
        lineEmpty = false;
    }
    closeLine();
    arrangement.height = sizes.empty() ? 0 : y + lineHeight;
    return arrangement;
}

FlowLayout::FlowLayout(int spacing, QWidget *parent)
    : FlowLayout(spacing, FlowLineAlignment::top, parent)
{
}

FlowLayout::FlowLayout(int spacing, FlowLineAlignment alignment, QWidget *parent)
    : ItemListLayout(Qt::Orientations(), parent)
    , m_alignment(alignment)
{
    setSpacing(spacing);
}

std::vector<QSize> FlowLayout::itemSizes(const QList<QLayoutItem *> &items) const
{
    std::vector<QSize> sizes;
    sizes.reserve(std::size_t(items.size()));
    for (const QLayoutItem *item : items)
        sizes.push_back(item->sizeHint().expandedTo(item->minimumSize()).boundedTo(item->maximumSize()));
    return sizes;
}

int FlowLayout::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    const int inner = width - margins.left() - margins.right();
    // Alignment is left out: centring moves items within a line and never changes the height.
    return flowArrange(itemSizes(visibleItems()), inner, spacing()).height + margins.top() + margins.bottom();
}

QSize FlowLayout::sizeHint() const
{
    const QMargins margins = contentsMargins();
    // A width practically without limit keeps all items on one line.
    const FlowArrangement line = flowArrange(itemSizes(visibleItems()), std::numeric_limits<int>::max() / 2, spacing());
    int width = 0;
    // QRect::right() is left + width - 1, hence the added one.
    for (const QRect &frame : line.frames)
        width = std::max(width, frame.right() + 1);
    return QSize(width + margins.left() + margins.right(), line.height + margins.top() + margins.bottom());
}

QSize FlowLayout::minimumSize() const
{
    QSize widest;
    for (const QSize &size : itemSizes(visibleItems()))
        widest = widest.expandedTo(QSize(size.width(), 0));
    const QMargins margins = contentsMargins();
    // Only the widest item limits the width; the height needed comes from heightForWidth.
    return QSize(widest.width() + margins.left() + margins.right(), margins.top() + margins.bottom());
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    const QList<QLayoutItem *> items = visibleItems();
    const FlowArrangement placed = flowArrange(itemSizes(items), inner.width(), spacing(), m_alignment);
    // Relies on flowArrange giving one frame per item, in order.
    for (int index = 0; index < items.size(); ++index)
        items.at(index)->setGeometry(placed.frames[std::size_t(index)].translated(inner.topLeft()));
}

} // namespace tessary
