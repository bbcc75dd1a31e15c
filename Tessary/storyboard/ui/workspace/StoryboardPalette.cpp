#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"

#include <QPalette>
#include <QWidget>

#include <initializer_list>
#include <iterator>

namespace tessary {

namespace {

struct Entry {
    int red;
    int green;
    int blue;
    qreal opacity;
};

// The values, as 8-bit sRGB components and an opacity, in the order of StoryboardColor.
constexpr Entry kEntries[] = {
    {255, 111, 97, 1},  // coral
    {232, 90, 79, 1},   // coralDeep
    {255, 152, 142, 1}, // coralLight
    {255, 149, 0, 1},   // orange
    {139, 92, 246, 1},  // violet
    {168, 85, 247, 1},  // purple
    {236, 72, 153, 1},  // pink
    {52, 199, 89, 1},   // green
    {16, 185, 129, 1},  // emerald
    {245, 158, 11, 1},  // amber
    {99, 102, 241, 1},  // indigo
    {0, 122, 255, 1},   // blue
    {239, 68, 68, 1},   // red
    {142, 142, 147, 1}, // grey
    {16, 16, 24, 0.6},  // cardFill
    {255, 255, 255, 0.06}, // hairline
    {255, 255, 255, 0.04}, // faintHairline
    {34, 197, 94, 1},   // leafGreen
    {74, 222, 128, 1},  // brightGreen
    {76, 175, 80, 1},   // mossGreen
    {8, 8, 14, 0.92},   // ink
    {230, 162, 60, 1},  // honey
    {96, 165, 250, 1},  // sky
    {255, 183, 77, 1},  // apricot
};
static_assert(std::size(kEntries) == std::size(kAllStoryboardColors));

// The corner a gradient starts from and the one it ends at, leading and trailing resolved for the direction.
QLinearGradient diagonal(const QRectF &rect, Qt::LayoutDirection direction)
{
    return direction == Qt::RightToLeft ? QLinearGradient(rect.topRight(), rect.bottomLeft())
                                        : QLinearGradient(rect.topLeft(), rect.bottomRight());
}

QLinearGradient across(const QRectF &rect, Qt::LayoutDirection direction)
{
    const qreal middle = rect.center().y();
    return direction == Qt::RightToLeft ? QLinearGradient(rect.right(), middle, rect.left(), middle)
                                        : QLinearGradient(rect.left(), middle, rect.right(), middle);
}

QLinearGradient withStops(QLinearGradient gradient, std::initializer_list<QColor> colors)
{
    const qsizetype last = qsizetype(colors.size()) - 1;
    qsizetype index = 0;
    for (const QColor &color : colors)
        gradient.setColorAt(last > 0 ? qreal(index++) / qreal(last) : 0, color);
    return gradient;
}

} // namespace

QColor storyboardColor(StoryboardColor color)
{
    const Entry &entry = kEntries[static_cast<std::size_t>(color)];
    QColor made(entry.red, entry.green, entry.blue);
    made.setAlphaF(float(entry.opacity));
    return made;
}

QLinearGradient StoryboardPalette::coralGradient(const QRectF &rect, Qt::LayoutDirection direction)
{
    return withStops(diagonal(rect, direction), {coral(), coralDeep()});
}

QLinearGradient StoryboardPalette::sunsetGradient(const QRectF &rect, Qt::LayoutDirection direction)
{
    return withStops(diagonal(rect, direction), {coral(), coralDeep(), orange()});
}

QLinearGradient StoryboardPalette::glowGradient(const QRectF &rect, Qt::LayoutDirection direction)
{
    return withStops(across(rect, direction), {QColor(Qt::white), coralLight(), QColor(255, 183, 77)});
}

void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

} // namespace tessary
