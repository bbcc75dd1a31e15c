/*
 * Draws a small symbol button from its symbol, its on flag and whether the pointer is over it. A
 * change to any of these schedules a repaint, and paintEvent turns them into colours through the
 * two free functions, reading the current appearance afresh each time.
 */
#include "Tessary/ui/ToolbarGlyphButton.h"

#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Symbols.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>

namespace tessary {

QColor toolbarGlyphColor(bool on, bool enabled, ColorScheme scheme)
{
    if (on)
        return namedColor(NamedColor::appAccent, scheme);
    return withOpacity(primaryColor(scheme), enabled ? 0.8 : 0.3);
}

std::optional<QColor> toolbarGlyphFill(bool hovering, bool enabled, ColorScheme scheme)
{
    if (!hovering || !enabled)
        return std::nullopt;
    return withOpacity(primaryColor(scheme), 0.07);
}

ToolbarGlyphButton::ToolbarGlyphButton(const QString &symbol, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
{
    setFixedSize(kSide, kSide);
    setAttribute(Qt::WA_Hover);
    // Tab skips the button, and a click on it leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void ToolbarGlyphButton::setSymbol(const QString &symbol)
{
    if (m_symbol == symbol)
        return;
    m_symbol = symbol;
    update();
}

void ToolbarGlyphButton::setOn(bool on)
{
    // Done here rather than in the constructor, so a button never given a state is not presented
    // as a toggle. It comes before the early return because m_on starts false: a first
    // setOn(false) must still make the button checkable.
    setCheckable(true);
    setChecked(on);
    if (m_on == on)
        return;
    m_on = on;
    update();
}

void ToolbarGlyphButton::paintEvent(QPaintEvent *)
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (const std::optional<QColor> fill = toolbarGlyphFill(m_hovering, isEnabled(), scheme)) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
        painter.fillPath(shape, *fill);
    }
    const QColor color = toolbarGlyphColor(m_on, isEnabled(), scheme);
    // Drawn in the normal mode: the glyph's own colour already says whether it is enabled.
    const QPixmap glyph = symbolIcon(m_symbol, color).pixmap(QSize(kSymbolSize, kSymbolSize), devicePixelRatioF());
    // Integer division: (28 - 15) / 2 is 6, which leaves 6 px to the left and above, 7 px to the
    // right and below.
    const QRect target((width() - kSymbolSize) / 2, (height() - kSymbolSize) / 2, kSymbolSize, kSymbolSize);
    painter.drawPixmap(target, glyph);
}

void ToolbarGlyphButton::enterEvent(QEnterEvent *event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ToolbarGlyphButton::leaveEvent(QEvent *event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace tessary
