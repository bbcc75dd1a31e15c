#include "Tessary/ui/ComposerCard.h"

#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/NamedColors.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace tessary {

void paintSoftShadow(QPainter &painter, const QRectF &shape, qreal cornerRadius, qreal opacity, int spread, int drop)
{
    const qreal layer = 1 - std::pow(1 - opacity, 1.0 / (spread + 1));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, float(layer)));
    const QRectF dropped = shape.translated(0, drop);
    for (int ring = spread; ring >= 0; --ring) {
        QPainterPath path;
        const qreal radius = cornerRadius + ring;
        path.addRoundedRect(dropped.adjusted(-ring, -ring, ring, ring), radius, radius);
        painter.drawPath(path);
    }
    painter.restore();
}

ComposerCard::ComposerCard(QWidget *parent)
    : QWidget(parent)
    , m_face(new QWidget(this))
    , m_content(new QVBoxLayout(m_face))
{
    // Room for the shadow on every side, more below where it falls, around the face; then the card's own padding.
    const int side = kShadowSpread;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(side, side, side, side + kShadowDrop);
    outer->setSpacing(0);
    outer->addWidget(m_face);
    m_content->setContentsMargins(14, 10, 14, 10);
    m_content->setSpacing(8);
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, [this] { update(); });
}

void ComposerCard::watchFocusOf(QWidget *field)
{
    if (m_field)
        m_field->removeEventFilter(this);
    m_field = field;
    if (field)
        field->installEventFilter(this);
    update();
}

QRectF ComposerCard::cardRect() const
{
    const qreal side = kShadowSpread;
    return QRectF(rect()).adjusted(side, side, -side, -(side + kShadowDrop));
}

bool ComposerCard::showsFocus() const
{
    return m_field && m_field->hasFocus();
}

bool ComposerCard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

void ComposerCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = Appearance::instance().colorScheme();
    const QRectF card = cardRect();
    paintSoftShadow(painter, card, kCornerRadius, kShadowOpacity, kShadowSpread, kShadowDrop);
    QPainterPath shape;
    shape.addRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
    painter.fillPath(shape, namedColor(NamedColor::appCard, scheme));
    painter.setPen(QPen(withOpacity(primaryColor(scheme), showsFocus() ? kFocusedOutline : kRestingOutline), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}

} // namespace tessary
