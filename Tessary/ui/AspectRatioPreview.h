#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>
#include <QWidget>

class QPainter;

#include <optional>

namespace tessary {

// The outline of a ratio's shape (aspectRatioShape), stroked and centred in a maxWidth × maxHeight frame; dashed when
// the ratio cannot be read. Decoration only: it takes no clicks and the text beside it names the ratio.
class AspectRatioPreview final : public QWidget {
    Q_OBJECT

public:
    explicit AspectRatioPreview(QWidget *parent = nullptr);

    [[nodiscard]] QString ratio() const { return m_ratio; }
    void setRatio(const QString &ratio);
    // The stroke's colour: until one is set, the secondary colour of the appearance in effect when it is drawn.
    [[nodiscard]] QColor color() const;
    void setColor(const QColor &color);
    [[nodiscard]] QSizeF maximumShapeSize() const { return m_box; }
    void setMaximumShapeSize(QSizeF box);
    [[nodiscard]] qreal lineWidth() const { return m_lineWidth; }
    void setLineWidth(qreal width);

    // Where the outline is drawn, in the widget's coordinates.
    [[nodiscard]] QRectF shapeRect() const;

    // The frame with room for the stroke around it; the widget is never squeezed below it, so no edge is cut off.
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_ratio;
    std::optional<QColor> m_color;
    QSizeF m_box{40, 24};
    qreal m_lineWidth = 1.5;
};

// Draws the shape of `ratio` for a small template picture of size `box` into `rect`: one unit of margin on each
// side, corner radius 1.8, line width 1.3, black, dashed when the ratio cannot be read. Always true.
bool drawAspectRatioGlyph(const QString &ratio, QPainter &painter, const QRectF &rect, QSizeF box);
// The 18 × 14 glyph of a ratio as an icon whose black takes the colour of the icon's mode.
[[nodiscard]] QIcon aspectRatioGlyphIcon(const QString &ratio);

} // namespace tessary
