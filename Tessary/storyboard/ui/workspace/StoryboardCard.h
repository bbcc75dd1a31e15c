#pragma once

#include "Tessary/ui/NamedColors.h"

#include <QPainterPath>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace tessary {

// The one look of the storyboard screens' panels and cards: a rounded fill behind the content, a 1 px hairline
// outline and, in the dark appearance, a thin light line along the top edge in front of it. Every screen draws it
// through these functions, in the appearance it is given, so no two cards differ.

// The card's colours in an appearance. Dark: the translucent ink (StoryboardPalette::cardFill), the white hairline at
// 6 % (StoryboardPalette::hairline) and the highlight's white at 8 %. Light: the application's card colour
// (NamedColor::appCard), the primary colour at 8 % and no highlight (clear).
struct StoryboardCardColors {
    QColor fill;
    QColor outline;
    QColor highlight;
};
[[nodiscard]] StoryboardCardColors storyboardCardColors(ColorScheme scheme);

// The card's rounded shape in `rect`: the radius is held to half the shorter side.
[[nodiscard]] QPainterPath storyboardCardShape(const QRectF &rect, qreal radius);
// Where the top highlight line lies: 1 px high at the top edge, inset by `inset` on both sides; empty when the
// insets leave it no width.
[[nodiscard]] QRectF storyboardCardHighlightRect(const QRectF &rect, qreal inset);

// The back of the card: the fill of the rounded shape.
void paintStoryboardCardBack(QPainter &painter, const QRectF &rect, qreal radius, ColorScheme scheme);
// The front of the card: the hairline outline, then the highlight line inset by the radius.
void paintStoryboardCardFront(QPainter &painter, const QRectF &rect, qreal radius, ColorScheme scheme);
// The highlight line alone: clear, the highlight colour, clear, from the leading to the trailing end.
void paintStoryboardCardHighlight(QPainter &painter, const QRectF &rect, qreal inset, ColorScheme scheme);
// The whole card for a view that paints its own content: back, then front.
void paintStoryboardCard(QPainter &painter, const QRectF &rect, qreal radius, ColorScheme scheme);

// A container with the card look: the widgets laid out in it sit on the card's fill, and the outline and highlight
// are drawn in front of them (a content with its own background keeps the card's edges visible). Drawn in the
// appearance of the widget at each paint (colorSchemeOf).
class StoryboardCardFrame final : public QWidget {
    Q_OBJECT

public:
    explicit StoryboardCardFrame(qreal cornerRadius, QWidget *parent = nullptr);

    [[nodiscard]] qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void childEvent(QChildEvent *event) override;

private:
    class Front;

    qreal m_cornerRadius;
    Front *m_front;
};

} // namespace tessary
