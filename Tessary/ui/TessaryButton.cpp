/*
 * A push button that leaves its look, size and press animation to TessaryStyle's static functions,
 * handing them its own kind, so it looks the same whatever style the application runs. It also
 * keeps its kind and selection in dynamic properties, which the style reads, so each setter has to
 * change the member and the property together.
 */
#include "Tessary/ui/TessaryButton.h"

#include "Tessary/ui/Fonts.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QStyleOptionButton>

namespace tessary {

TessaryButton::TessaryButton(ButtonKind kind, QWidget *parent)
    : TessaryButton(kind, QString(), parent)
{
}

TessaryButton::TessaryButton(ButtonKind kind, const QString &text, QWidget *parent)
    : QPushButton(text, parent)
    , m_kind(kind)
{
    setProperty(kButtonKindProperty, buttonKindName(kind));
    // Setting a font marks the widget with WA_SetFont, so TessaryStyle::polish does not replace
    // it, nor a later setLabelSize.
    setFont(uiFont(kind == ButtonKind::compactIcon ? 16 : 13, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    if (kind == ButtonKind::compactIcon)
        setIconSize(QSize(18, 18));
    // Followed here as well, so the press eases under any application style.
    setProperty("tessaryPressFollowed", true);
    // The flag set above makes TessaryStyle::polish skip its own connections; without it each
    // press would start the animation twice.
    connect(this, &QAbstractButton::pressed, this, [this] { TessaryStyle::animatePress(this, true); });
    connect(this, &QAbstractButton::released, this, [this] { TessaryStyle::animatePress(this, false); });
}

void TessaryButton::setKind(ButtonKind kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    setProperty(kButtonKindProperty, buttonKindName(kind));
    updateShadow();
    // The size hint depends on the kind, so the layout has to ask again.
    updateGeometry();
    update();
}

void TessaryButton::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    setProperty(kButtonSelectedProperty, selected);
    updateShadow();
    update();
}

void TessaryButton::setLabelSize(qreal px)
{
    setFont(uiFont(px, QFont::Medium));
    updateGeometry();
}

QSize TessaryButton::sizeHint() const
{
    // QPushButton measures its text and icon and asks the style for the frame; the frame is the kind's own.
    const QFontMetrics metrics(font());
    int width = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
    int height = metrics.height();
    if (!icon().isNull()) {
        // The 6 has to equal kIconTextSpacing in TessaryStyle.cpp, or the measured width would
        // differ from the one drawn.
        width += iconSize().width() + (text().isEmpty() ? 0 : 6);
        height = std::max(height, iconSize().height());
    }
    return TessaryStyle::buttonSize(m_kind, QSize(width, height));
}

QSize TessaryButton::minimumSizeHint() const
{
    return sizeHint();
}

bool TessaryButton::hitButton(const QPoint &position) const
{
    // The full-size shape is tested, so the slight shrink of a pressed button does not put a
    // pointer at its edge outside.
    return buttonShape(m_kind, QRectF(rect())).contains(QPointF(position));
}

void TessaryButton::paintEvent(QPaintEvent *)
{
    QStyleOptionButton option;
    initStyleOption(&option);
    QPainter painter(this);
    TessaryStyle::drawButton(m_kind, option, painter, this);
}

void TessaryButton::updateShadow()
{
    if (m_kind == ButtonKind::compactIcon && m_selected) {
        auto *shadow = new QGraphicsDropShadowEffect(this);
        // The blur radius of the effect is a diameter-like extent: twice the shadow's radius of 12.
        shadow->setBlurRadius(24);
        shadow->setOffset(0, 5);
        shadow->setColor(QColor(0, 0, 0, 26));
        setGraphicsEffect(shadow);
    } else if (graphicsEffect()) {
        // The widget owns its effect, and setting another one or null deletes it.
        setGraphicsEffect(nullptr);
    }
}

} // namespace tessary
