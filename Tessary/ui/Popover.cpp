/*
 * Shows a frameless popup beside an anchor widget and reports why it closed. open() sizes, places
 * and shows it, then moves the focus inside. Escape, an outside press and dismiss() each record
 * their reason in m_closing before the popup hides; hideEvent is the one place that emits it.
 */
#include "Tessary/ui/Popover.h"

#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ItemMenu.h"
#include "Tessary/ui/LayoutContent.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/PopoverAccessibility.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace tessary {

QPoint popoverPosition(const QRect &anchor, const QSize &size, const QRect &screen, int gap)
{
    int x = anchor.left() + (anchor.width() - size.width()) / 2;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow. A popover wider than the screen starts at its left edge.
    x = std::clamp(x, screen.left(), std::max(screen.left(), screen.right() + 1 - size.width()));
    // QRect::bottom() is the last row inside the rectangle, hence the + 1: an anchor at top 100,
    // 20 high, with a gap of 6 gives 126.
    const int below = anchor.bottom() + 1 + gap;
    const int above = anchor.top() - gap - size.height();
    const int roomBelow = screen.bottom() + 1 - below;
    const int roomAbove = anchor.top() - gap - screen.top();
    int y = below;
    // Goes above only when it does not fit below and there is more room above. On a screen from 0
    // to 800, with an anchor at 700, 20 high, a gap of 6 and a height of 200, there are 74 below
    // and 694 above, so y is 494.
    if (roomBelow < size.height() && roomAbove > roomBelow)
        y = above;
    y = std::clamp(y, screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height()));
    return {x, y};
}

Popover::Popover(QWidget *anchor)
    : QWidget(anchor, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
    , m_anchor(anchor)
{
    setAttribute(Qt::WA_TranslucentBackground);
    installPopoverAccessibility();
    if (anchor)
        followPopoverAnchor(anchor);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, qOverload<>(&QWidget::update));
}

void Popover::setContent(QWidget *content)
{
    replaceLayoutContent(*this, m_content, content);
}

void Popover::open()
{
    m_closing.reset();
    // The size must be settled first, since both the area and the position are computed from it.
    adjustSize();
    QRect anchorRect;
    QRect screenRect;
    if (m_anchor) {
        // Beside its anchor brought into view, within the anchor's window where it fits there.
        bringIntoView(m_anchor);
        anchorRect = QRect(m_anchor->mapToGlobal(QPoint(0, 0)), m_anchor->size());
        screenRect = popupArea(m_anchor, size());
    }
    // Without a usable area, a large rectangle around the anchor's corner lets the same placement
    // run with practically no clamping.
    if (screenRect.isEmpty())
        screenRect = QRect(anchorRect.topLeft() - QPoint(4000, 4000), QSize(8000, 8000));
    move(popoverPosition(anchorRect, size(), screenRect, kGap));
    show();
    // The keyboard goes into the popover: onto its content, or the first control in it that takes Tab.
    if (m_content) {
        QWidget *first = m_content;
        if (!(m_content->focusPolicy() & Qt::TabFocus)) {
            // The focus chain is a ring that also passes through widgets outside the content, so
            // the search filters by ancestry and stops on returning to its start. If nothing
            // qualifies, the content itself gets the focus.
            for (QWidget *next = m_content->nextInFocusChain(); next && next != m_content; next = next->nextInFocusChain()) {
                if (m_content->isAncestorOf(next) && next->isVisibleTo(this) && next->isEnabled() && (next->focusPolicy() & Qt::TabFocus)) {
                    first = next;
                    break;
                }
            }
        }
        first->setFocus(Qt::PopupFocusReason);
    }
}

void Popover::dismiss()
{
    // When already hidden, no hide event would follow to use up the reason.
    if (!isVisible())
        return;
    // Set before hide(), because hideEvent reads it during that call.
    m_closing = CloseReason::dismissed;
    hide();
}

void Popover::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset centres the one-pixel outline on whole pixels, keeping it sharp and
    // inside the widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
    painter.fillPath(shape, namedColor(NamedColor::studioLevel2));
    painter.setPen(QPen(withOpacity(primaryColor(Appearance::instance().colorScheme()), 0.08), 1));
    painter.drawPath(shape);
}

void Popover::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        m_closing = CloseReason::escape;
        hide();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Popover::mousePressEvent(QMouseEvent *event)
{
    const QPoint global = event->globalPosition().toPoint();
    // An open popup also receives presses made outside it, with positions beyond its own
    // rectangle.
    if (!rect().contains(event->position().toPoint())) {
        m_closing = CloseReason::outsideClick;
        // The press that closes the popover reaches what lies under it, except the anchor: a toggling button
        // would open it again.
        const bool onAnchor = m_anchor && QRect(m_anchor->mapToGlobal(QPoint(0, 0)), m_anchor->size()).contains(global);
        setAttribute(Qt::WA_NoMouseReplay, onAnchor);
    }
    // QWidget closes a popup on an outside press, so the reason and the replay attribute have to
    // be set before this call.
    QWidget::mousePressEvent(event);
}

void Popover::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A popup also closes when the application loses it (another window activated): an outside click as well.
    const CloseReason reason = m_closing.value_or(CloseReason::outsideClick);
    // Cleared before the signal, so a slot that opens the popover again finds no old reason.
    m_closing.reset();
    emit closed(reason);
}

} // namespace tessary
