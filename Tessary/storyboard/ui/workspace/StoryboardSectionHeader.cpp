/*
 * Paints a section heading by hand: a gradient tile with a white glyph, and beside it one or two
 * lines of text. Symbol, tint, texts and size are fixed by the constructor, so the geometry
 * depends only on them, the fonts, the layout direction and the space given. sizeHint and
 * paintEvent use the same spacings and textHeight, and a change to one must be matched in the
 * other or the texts will be cut or sit off centre.
 */
#include "Tessary/storyboard/ui/workspace/StoryboardSectionHeader.h"

#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

constexpr qreal kTileSpacing = 12;
constexpr qreal kLineSpacing = 2;

QFont titleFont()
{
    return uiFont(15, QFont::Bold);
}

QFont subtitleFont()
{
    return uiFont(12);
}

} // namespace

StoryboardSectionHeader::StoryboardSectionHeader(QString symbol, QColor tint, QString title,
    std::optional<QString> subtitle, qreal size, QWidget *parent)
    : QWidget(parent)
    , m_symbol(std::move(symbol))
    , m_tint(std::move(tint))
    , m_title(std::move(title))
    , m_subtitle(std::move(subtitle))
    , m_size(size)
{
    // Takes whatever width the layout offers but keeps the height of sizeHint.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Painted text is invisible to a screen reader, so both lines are offered as the accessible
    // name.
    setAccessibleName(m_subtitle ? m_title + QLatin1Char('\n') + *m_subtitle : m_title);
}

qreal StoryboardSectionHeader::textHeight() const
{
    qreal height = QFontMetricsF(titleFont()).height();
    // The gap counts only with a second line: heights of 18 and 15 give 18 + 2 + 15 = 35.
    if (m_subtitle)
        height += kLineSpacing + QFontMetricsF(subtitleFont()).height();
    return height;
}

QSize StoryboardSectionHeader::sizeHint() const
{
    qreal textWidth = QFontMetricsF(titleFont()).horizontalAdvance(m_title);
    if (m_subtitle)
        textWidth = std::max(textWidth, QFontMetricsF(subtitleFont()).horizontalAdvance(*m_subtitle));
    // With a 36 px tile and a 100 px text the width is 36 + 12 + 100 = 148. The taller of tile and
    // text sets the height, and fractions round up so nothing is clipped.
    return QSize(int(std::ceil(m_size + kTileSpacing + textWidth)), int(std::ceil(std::max(m_size, textHeight()))));
}

QSize StoryboardSectionHeader::minimumSizeHint() const
{
    // May shrink to the tile alone, since paintEvent elides the texts; the height never gives way.
    return QSize(int(std::ceil(m_size)), sizeHint().height());
}

QRectF StoryboardSectionHeader::tileRect() const
{
    // At the leading edge and centred vertically: in a widget of 300 by 40, a 36 px tile sits at y
    // 2 and at x 0, or x 264 from right to left.
    const qreal left = layoutDirection() == Qt::RightToLeft ? width() - m_size : 0;
    return QRectF(left, (height() - m_size) / 2, m_size, m_size);
}

QRectF StoryboardSectionHeader::symbolRect() const
{
    // Fetched before the local variable named tile hides the method of that name; paintEvent
    // relies on the same order.
    const SectionHeaderTile metrics = tile();
    const QRectF tile = tileRect();
    QRectF symbol(0, 0, metrics.symbolSize, metrics.symbolSize);
    symbol.moveCenter(tile.center());
    return symbol;
}

void StoryboardSectionHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const SectionHeaderTile metrics = tile();
    const QRectF tile = tileRect();
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;

    QColor start = m_tint;
    // Scales the tint's own opacity, so a tint at 0.5 runs from 0.45 to 0.3.
    start.setAlphaF(m_tint.alphaF() * 0.9f);
    QColor end = m_tint;
    end.setAlphaF(m_tint.alphaF() * 0.6f);
    // Starts at the top leading corner, so the gradient is mirrored along with the layout.
    QLinearGradient fill(rightToLeft ? tile.topRight() : tile.topLeft(), rightToLeft ? tile.bottomLeft() : tile.bottomRight());
    fill.setColorAt(0, start);
    fill.setColorAt(1, end);
    QPainterPath shape;
    shape.addRoundedRect(tile, metrics.cornerRadius, metrics.cornerRadius);
    painter.fillPath(shape, fill);
    const QRectF symbol = symbolRect();
    // Rendered for the screen's pixel ratio: at ratio 2 an 18 px symbol asks for 36 device pixels,
    // which the full source rectangle below maps back onto the 18 px target.
    const QPixmap glyph = symbolIcon(m_symbol, QColor(Qt::white))
                              .pixmap(QSize(qCeil(symbol.width()), qCeil(symbol.height())), devicePixelRatioF());
    painter.drawPixmap(symbol, glyph, QRectF(glyph.rect()));

    const ColorScheme scheme = Appearance::instance().colorScheme();
    // Clamped because the widget may be narrower than tile and gap: at 40 px wide, 40 - 48 would
    // be negative.
    const qreal textWidth = std::max(qreal(0), width() - m_size - kTileSpacing);
    const qreal textLeft = rightToLeft ? 0 : m_size + kTileSpacing;
    const Qt::Alignment alignment = (rightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop;
    qreal top = (height() - textHeight()) / 2;

    const QFont title = titleFont();
    const QFontMetricsF titleMetrics(title);
    painter.setFont(title);
    painter.setPen(primaryColor(scheme));
    painter.drawText(QRectF(textLeft, top, textWidth, titleMetrics.height()), alignment,
        titleMetrics.elidedText(m_title, Qt::ElideRight, textWidth));
    if (m_subtitle) {
        // Moves down past the title, by the same amounts textHeight added up.
        top += titleMetrics.height() + kLineSpacing;
        const QFont subtitle = subtitleFont();
        const QFontMetricsF subtitleMetrics(subtitle);
        painter.setFont(subtitle);
        painter.setPen(secondaryColor(scheme));
        painter.drawText(QRectF(textLeft, top, textWidth, subtitleMetrics.height()), alignment,
            subtitleMetrics.elidedText(*m_subtitle, Qt::ElideRight, textWidth));
    }
}

} // namespace tessary
