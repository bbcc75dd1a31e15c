/*
 * Paints an icon button from a symbol and an on state that the owner sets; a click does not flip
 * that state here. The tip is kept as a key and translated again when the language changes.
 */
#include "Tessary/editstudio/kit/StudioTool.h"

#include "Tessary/editstudio/kit/StudioColors.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace tessary::editstudio {

StudioTool::StudioTool(const QString &symbol, const QString &tip, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_tip(tip)
{
    setFixedSize(kWidth, kHeight);
    // Tab reaches the button but a click leaves the focus where it was, for instance in a text
    // field.
    setFocusPolicy(Qt::TabFocus);
    retranslate();
}

void StudioTool::setSymbol(const QString &symbol)
{
    if (m_symbol == symbol)
        return;
    m_symbol = symbol;
    update();
}

void StudioTool::setTip(const QString &tip)
{
    m_tip = tip;
    retranslate();
}

void StudioTool::setOn(bool on)
{
    if (m_on == on)
        return;
    m_on = on;
    update();
}

void StudioTool::retranslate()
{
    const QString text = studioText(m_tip);
    setToolTip(text);
    setAccessibleName(text);
}

void StudioTool::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QAbstractButton::changeEvent(event);
}

void StudioTool::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before any drawing, so it dims the fill and the symbol alike.
    painter.setOpacity(isEnabled() ? 1.0 : kDisabledOpacity);
    if (m_on) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(shape, studioColor(StudioColor::accentCoral, this, kOnFillOpacity));
    }
    // Uses the same state as the fill, so both change together.
    const QColor color = studioColor(m_on ? StudioColor::accentCoral : StudioColor::dimText, this);
    drawStudioSymbol(painter, QRectF(rect()), m_symbol, kSymbolSize, color);
}

} // namespace tessary::editstudio
