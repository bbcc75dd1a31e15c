#include "Tessary/ui/AspectRatioPreview.h"

#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/AspectRatio.h"
#include "Tessary/ui/Symbols.h"

#include <QIconEngine>

#include <cmath>
#include <QPainter>
#include <QPainterPath>

namespace tessary {

namespace {

QPen outlinePen(const QColor &color, qreal width, bool dashed)
{
    QPen pen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    if (dashed && width > 0) {
        // Qt measures dashes in line widths; the pattern is 2 on, 1.5 off in pixels.
        pen.setDashPattern({2 / width, 1.5 / width});
        pen.setDashOffset(0);
    }
    return pen;
}

QRectF centred(QSizeF size, const QRectF &frame)
{
    QRectF rect(QPointF(), size);
    rect.moveCenter(frame.center());
    return rect;
}

constexpr QSize kGlyphSize{18, 14};

// The ratio glyph, drawn black and then given the colour of the icon's mode, as a template picture is.
class AspectRatioGlyphEngine final : public QIconEngine {
public:
    explicit AspectRatioGlyphEngine(QString ratio)
        : m_ratio(std::move(ratio))
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            const qreal scale = std::min(size.width() / qreal(kGlyphSize.width()),
                size.height() / qreal(kGlyphSize.height()));
            painter.translate((size.width() - kGlyphSize.width() * scale) / 2,
                (size.height() - kGlyphSize.height() * scale) / 2);
            painter.scale(scale, scale);
            drawAspectRatioGlyph(m_ratio, painter, QRectF(QPointF(), QSizeF(kGlyphSize)), QSizeF(kGlyphSize));
        }
        return QPixmap::fromImage(tintedImage(image, symbolColor(mode, Appearance::instance().colorScheme())));
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine *clone() const override { return new AspectRatioGlyphEngine(m_ratio); }
    QString key() const override { return QStringLiteral("tessary-ratio-glyph"); }
    QString iconName() override { return QLatin1String(kTemplateIconPrefix) + QStringLiteral("ratio/") + m_ratio; }

private:
    QString m_ratio;
};

} // namespace

AspectRatioPreview::AspectRatioPreview(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AspectRatioPreview::setRatio(const QString &ratio)
{
    if (ratio == m_ratio)
        return;
    m_ratio = ratio;
    update();
}

QColor AspectRatioPreview::color() const
{
    return m_color.value_or(secondaryColor(Appearance::instance().colorScheme()));
}

void AspectRatioPreview::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void AspectRatioPreview::setMaximumShapeSize(QSizeF box)
{
    m_box = box;
    updateGeometry();
    update();
}

void AspectRatioPreview::setLineWidth(qreal width)
{
    m_lineWidth = width;
    update();
}

QSize AspectRatioPreview::sizeHint() const
{
    const int stroke = int(std::ceil(m_lineWidth));
    return QSize(int(std::ceil(m_box.width())) + stroke, int(std::ceil(m_box.height())) + stroke);
}

QSize AspectRatioPreview::minimumSizeHint() const
{
    return sizeHint();
}

QRectF AspectRatioPreview::shapeRect() const
{
    const AspectRatioShape shape = aspectRatioShape(m_ratio, m_box);
    const QRectF frame(QPointF((width() - m_box.width()) / 2, (height() - m_box.height()) / 2), m_box);
    return centred(shape.size, frame);
}

void AspectRatioPreview::paintEvent(QPaintEvent *)
{
    const AspectRatioShape shape = aspectRatioShape(m_ratio, m_box);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(outlinePen(color(), m_lineWidth, shape.dashed));
    painter.setBrush(Qt::NoBrush);
    // The stroke is centred on the outline, as the shape's own path would be.
    painter.drawRoundedRect(shapeRect(), shape.cornerRadius, shape.cornerRadius);
}

bool drawAspectRatioGlyph(const QString &ratio, QPainter &painter, const QRectF &rect, QSizeF box)
{
    const AspectRatioShape shape = aspectRatioShape(ratio, QSizeF(box.width() - 2, box.height() - 2));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(outlinePen(Qt::black, 1.3, shape.dashed));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(centred(shape.size, rect), 1.8, 1.8);
    painter.restore();
    return true;
}

QIcon aspectRatioGlyphIcon(const QString &ratio)
{
    return QIcon(new AspectRatioGlyphEngine(ratio));
}

} // namespace tessary
