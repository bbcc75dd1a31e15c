/*
 * Paints an orb and a name side by side, both scaled from one height. wordmarkMetrics turns the
 * height into lengths and wordmarkFont builds the face from them; measuring, placing and painting
 * all go through these two, so the size hint and the drawing agree. The geometry is not cached but
 * worked out again on each call. The constructor registers resources and fonts before the text can
 * be measured through the widget.
 */
#include "Tessary/ui/VemarisWordmark.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/TessaryStyle.h"
#include "Tessary/ui/UiResources.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace tessary {

namespace {

constexpr char kProductName[] = "Vemaris";
constexpr char kBrandOrbPath[] = ":/images/BrandOrb.svg";

} // namespace

WordmarkMetrics wordmarkMetrics(qreal height)
{
    const qreal textSize = 0.68 * height;
    // A height of 20 gives an orb of 20, a gap of 8, a text size of 13.6 and a tracking of -0.476.
    return {height, 0.4 * height, textSize, -0.035 * textSize};
}

QFont wordmarkFont(qreal height)
{
    const WordmarkMetrics metrics = wordmarkMetrics(height);
    QFont font = bundledFont(kWordmarkFontFamily, metrics.textSize, QFont::ExtraBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, metrics.tracking);
    return font;
}

VemarisWordmark::VemarisWordmark(qreal height, QWidget *parent)
    : QWidget(parent)
    , m_height(height)
{
    ensureUiResources();
    registerBundledFonts();
    setAccessibleName(text());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString VemarisWordmark::text() const
{
    return applicationText(QString::fromLatin1(kProductName));
}

void VemarisWordmark::setWordmarkHeight(qreal height)
{
    if (height == m_height)
        return;
    m_height = height;
    // The size hint follows the height, so the layout has to be told as well; update() alone would
    // repaint in the old space.
    updateGeometry();
    update();
}

qreal VemarisWordmark::contentWidth() const
{
    const WordmarkMetrics metrics = wordmarkMetrics(m_height);
    return metrics.orbSize + metrics.gap + QFontMetricsF(wordmarkFont(m_height)).horizontalAdvance(text());
}

QSize VemarisWordmark::sizeHint() const
{
    // Rounded up, so that a fractional width still fits whole.
    return {int(std::ceil(contentWidth())), int(std::ceil(m_height))};
}

QRectF VemarisWordmark::orbRect() const
{
    // Centres orb, gap and name as one block. In a widget narrower than the content this goes
    // negative: content of 80 in a width of 60 starts at -10.
    const qreal left = (width() - contentWidth()) / 2;
    return {left, (height() - m_height) / 2, m_height, m_height};
}

QRectF VemarisWordmark::textRect() const
{
    const WordmarkMetrics metrics = wordmarkMetrics(m_height);
    const QRectF orb = orbRect();
    const QFontMetricsF fontMetrics(wordmarkFont(m_height));
    // QRectF::right() is exactly left plus width, so the gap needs no one-pixel correction as it
    // would with QRect.
    return {orb.right() + metrics.gap, (height() - fontMetrics.height()) / 2, fontMetrics.horizontalAdvance(text()),
        fontMetrics.height()};
}

void VemarisWordmark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QSvgRenderer orb(QString::fromLatin1(kBrandOrbPath));
    // If the picture cannot be loaded, the name is still drawn in its usual place, since orbRect()
    // does not depend on it.
    if (orb.isValid())
        orb.render(&painter, orbRect());
    painter.setFont(wordmarkFont(m_height));
    painter.setPen(primaryColor(colorSchemeOf(this)));
    painter.drawText(textRect(), Qt::AlignLeft | Qt::AlignVCenter, text());
}

void VemarisWordmark::changeEvent(QEvent *event)
{
    // A new appearance arrives as a new application palette.
    if (event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}

} // namespace tessary
