#include "Tessary/ui/FirstThatFits.h"

#include <QEvent>
#include <QResizeEvent>

#include <algorithm>

namespace tessary {

int firstThatFits(const std::vector<int> &minimumWidths, int width)
{
    for (std::size_t index = 0; index < minimumWidths.size(); ++index) {
        if (minimumWidths[index] <= width)
            return int(index);
    }
    return int(minimumWidths.size()) - 1;
}

FirstThatFits::FirstThatFits(QWidget *parent)
    : QWidget(parent)
{
}

void FirstThatFits::addArrangement(QWidget *arrangement)
{
    arrangement->setParent(this);
    arrangement->hide();
    m_arrangements.append(arrangement);
    updateGeometry();
    choose();
}

QWidget *FirstThatFits::currentArrangement() const
{
    return m_current >= 0 ? m_arrangements.at(m_current) : nullptr;
}

int FirstThatFits::indexFor(int width) const
{
    std::vector<int> minimumWidths;
    minimumWidths.reserve(std::size_t(m_arrangements.size()));
    for (const QWidget *arrangement : m_arrangements)
        minimumWidths.push_back(arrangement->minimumSizeHint().expandedTo(arrangement->minimumSize()).width());
    return firstThatFits(minimumWidths, width);
}

void FirstThatFits::choose()
{
    const int index = indexFor(width());
    const bool changed = index != m_current;
    if (changed) {
        if (QWidget *previous = currentArrangement())
            previous->hide();
        m_current = index;
    }
    if (QWidget *current = currentArrangement()) {
        current->setGeometry(rect());
        current->show();
    }
    if (changed) {
        // The arrangement shown may be taller or shorter than the last: a layout that sizes by hints (and not by
        // height for width) must ask again.
        updateGeometry();
        emit currentIndexChanged(m_current);
    }
}

int FirstThatFits::shownHeight() const
{
    const QWidget *arrangement = currentArrangement();
    if (!arrangement)
        return 0;
    return arrangement->hasHeightForWidth() ? arrangement->heightForWidth(width()) : arrangement->sizeHint().height();
}

QSize FirstThatFits::sizeHint() const
{
    if (m_arrangements.isEmpty())
        return {};
    // As wide as the widest arrangement wants, as tall as the one shown needs at the width it has.
    QSize hint = m_arrangements.first()->sizeHint();
    if (m_current > 0)
        hint.setHeight(std::max(hint.height(), shownHeight()));
    return hint;
}

QSize FirstThatFits::minimumSizeHint() const
{
    if (m_arrangements.isEmpty())
        return {};
    QSize hint = m_arrangements.last()->minimumSizeHint();
    // The arrangement shown is never squeezed below the height it needs at its width.
    if (m_current >= 0)
        hint.setHeight(std::max(hint.height(), shownHeight()));
    return hint;
}

bool FirstThatFits::hasHeightForWidth() const
{
    for (const QWidget *arrangement : m_arrangements) {
        if (arrangement->hasHeightForWidth())
            return true;
    }
    return false;
}

int FirstThatFits::heightForWidth(int width) const
{
    const int index = indexFor(width);
    if (index < 0)
        return 0;
    const QWidget *arrangement = m_arrangements.at(index);
    return arrangement->hasHeightForWidth() ? arrangement->heightForWidth(width) : arrangement->sizeHint().height();
}

void FirstThatFits::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    choose();
}

bool FirstThatFits::event(QEvent *event)
{
    // An arrangement whose content changed may no longer fit (or fit again).
    if (event->type() == QEvent::LayoutRequest)
        choose();
    return QWidget::event(event);
}

} // namespace tessary
