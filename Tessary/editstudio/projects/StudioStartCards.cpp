/*
 * Draws the start screen's cards: a picture well with its badges and outline, and under it two
 * lines of text. `StudioCardContent` takes over the well, places it across its full width and
 * derives its own height from the well's, so layout, resizing and painting must all use the same
 * `wellHeight`. Setters store a value and ask for a repaint. The card also reports once that it
 * has come on screen, whichever of showing, scrolling or painting notices it first.
 */
#include "Tessary/editstudio/projects/StudioStartCards.h"

#include "Tessary/editstudio/kit/StudioColors.h"
#include "Tessary/editstudio/kit/StudioOpenCard.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/TessaryStyle.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <cmath>

namespace tessary::editstudio {

namespace {

constexpr qreal kWellRadius = 10;
// The spacing counts twice, once under the well and once between the lines, so the text adds 7 +
// 17 + 7 + 15 = 46 to the well's height.
constexpr int kRowSpacing = 7;
constexpr int kNameHeight = 17;
constexpr int kDetailHeight = 15;

// The program's primary text colour of the widget's appearance at `opacity`.
QColor primaryAt(const QWidget *widget, qreal opacity)
{
    QColor color = primaryColor(colorSchemeOf(widget));
    color.setAlphaF(float(opacity));
    return color;
}

} // namespace

// An aspect of zero or less falls back to `kAspect`, which keeps the division in `heightForWidth`
// valid.
StudioPosterWell::StudioPosterWell(QString placeholderSymbol, qreal symbolPx, qreal aspect, QWidget *parent)
    : QWidget(parent)
    , m_symbol(std::move(placeholderSymbol))
    , m_symbolPx(symbolPx)
    , m_aspect(aspect > 0 ? aspect : kAspect)
    , m_mark(new StudioOpenMark(this))
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_mark->hide();
}

void StudioPosterWell::setImage(const QImage &image)
{
    m_image = image;
    update();
}

void StudioPosterWell::setHovered(bool hovered)
{
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    m_mark->setVisible(hovered);
    update();
}

void StudioPosterWell::setBadge(const QString &text)
{
    m_badge = text;
    update();
}

void StudioPosterWell::setFilmBadge(bool shown)
{
    m_filmBadge = shown;
    update();
}

int StudioPosterWell::heightForWidth(int width) const
{
    // At the default aspect a width of 200 gives 200 / 1.6 = 125.
    return int(std::lround(width / m_aspect));
}

QSize StudioPosterWell::sizeHint() const
{
    return {200, heightForWidth(200)};
}

void StudioPosterWell::resizeEvent(QResizeEvent *)
{
    // Keeps the mark in the top right corner; it has no layout, so each resize has to place it
    // again.
    m_mark->setGeometry(width() - StudioOpenMark::kSide, 0, StudioOpenMark::kSide, StudioOpenMark::kSide);
}

void StudioPosterWell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF well = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(well, kWellRadius, kWellRadius);
    // The clip rounds the picture and fill at the corners; the matching restore removes it before
    // the outline is drawn.
    painter.save();
    painter.setClipPath(shape);
    painter.fillRect(well, studioColor(StudioColor::deepFill, this));
    if (!m_image.isNull()) {
        // Fills the well, cropped around its centre.
        const QSizeF scaled = QSizeF(m_image.size()).scaled(well.size(), Qt::KeepAspectRatioByExpanding);
        // A square picture in a 200 by 125 well scales to 200 by 200, so centring it leaves 37.5
        // above and below for the clip to cut off.
        QRectF target(QPointF(), scaled);
        target.moveCenter(well.center());
        painter.drawImage(target, m_image);
    } else {
        drawStudioSymbol(painter, well, m_symbol, m_symbolPx, studioColor(StudioColor::mutedGrey, this));
    }
    if (!m_badge.isEmpty()) {
        const QFont font = studioDigitsFont(10.5, QFont::DemiBold);
        const QFontMetricsF metrics(font);
        const QSizeF size(metrics.horizontalAdvance(m_badge) + 10, metrics.height() + 4);
        // Anchored 6 in from the bottom right corner, so a longer text grows the capsule to the
        // left. The size includes 5 of padding at each side and 2 above and below.
        const QRectF capsule(well.right() - 6 - size.width(), well.bottom() - 6 - size.height(), size.width(),
                             size.height());
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 153));
        painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(capsule, Qt::AlignCenter, m_badge);
    }
    if (m_filmBadge) {
        const QRectF circle(well.left() + 6, well.top() + 6, 21, 21);
        painter.setPen(Qt::NoPen);
        painter.setBrush(studioColor(StudioColor::accentCoral, this, 0.9));
        painter.drawEllipse(circle);
        drawStudioSymbol(painter, circle, QStringLiteral("sparkles.tv"), 11, Qt::white);
    }
    painter.restore();
    // The outline inside the edge.
    const qreal line = m_hovered ? 1.5 : 1.0;
    // A pen paints half its width on either side of the path, so the path moves in by half a line
    // to keep the stroke within the widget. Hovered, that is 0.75, and the radius shrinks to 9.25
    // to stay concentric with the well.
    const QRectF inner = well.adjusted(line / 2, line / 2, -line / 2, -line / 2);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(m_hovered ? studioColor(StudioColor::accentCoral, this, 0.7) : primaryAt(this, 0.08), line));
    painter.drawRoundedRect(inner, kWellRadius - line / 2, kWellRadius - line / 2);
}

StudioCardContent::StudioCardContent(StudioPosterWell *well, int width, QWidget *parent)
    : QWidget(parent)
    , m_well(well)
    , m_width(width)
{
    // Reparenting makes the card the well's owner, so the well is deleted with it.
    m_well->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void StudioCardContent::setTexts(const QString &name, const QString &detail)
{
    m_name = name;
    m_detail = detail;
    update();
}

int StudioCardContent::wellHeight(int width) const
{
    return m_well->heightForWidth(width);
}

int StudioCardContent::heightForWidth(int width) const
{
    return wellHeight(width) + kRowSpacing + kNameHeight + kRowSpacing + kDetailHeight;
}

QSize StudioCardContent::sizeHint() const
{
    // `m_width` is only the preferred width; the layout may give another, and the height is then
    // worked out from that one.
    return {m_width, heightForWidth(m_width)};
}

void StudioCardContent::revealIfOnScreen()
{
    // A card scrolled out of its area counts as visible to Qt but has an empty visible region, so
    // both tests are needed.
    if (m_shown || !isVisible() || visibleRegion().isEmpty())
        return;
    // Set before the signal, so a slot that leads back here cannot announce the card a second
    // time.
    m_shown = true;
    emit firstShown();
}

void StudioCardContent::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Once the layouts have placed it.
    QTimer::singleShot(0, this, &StudioCardContent::revealIfOnScreen);
}

void revealStudioCards(QWidget *root)
{
    // A null root is accepted and does nothing. The search below goes through all levels of
    // children but does not include the root itself.
    if (!root)
        return;
    for (StudioCardContent *content : root->findChildren<StudioCardContent *>())
        content->revealIfOnScreen();
}

void StudioCardContent::resizeEvent(QResizeEvent *)
{
    m_well->setGeometry(0, 0, width(), wellHeight(width()));
}

void StudioCardContent::paintEvent(QPaintEvent *)
{
    // Being painted proves that the card is on screen, which covers cards that came into view
    // without a call to `revealIfOnScreen`.
    if (!m_shown) {
        m_shown = true;
        emit firstShown();
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const int top = wellHeight(width()) + kRowSpacing;
    const QFont nameFont = uiFont(12.5, QFont::DemiBold);
    painter.setFont(nameFont);
    painter.setPen(studioColor(StudioColor::strongText, this));
    // Shortening in the middle keeps both ends of a long name, where similar file names tend to
    // differ; the detail line loses its end instead. Each is measured with the font it is drawn
    // in, so the shortened text fits the width.
    painter.drawText(QRect(0, top, width(), kNameHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(nameFont).elidedText(m_name, Qt::ElideMiddle, width()));
    const QFont detailFont = uiFont(11);
    painter.setFont(detailFont);
    painter.setPen(studioColor(StudioColor::mutedGrey, this));
    painter.drawText(QRect(0, top + kNameHeight + kRowSpacing, width(), kDetailHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(detailFont).elidedText(m_detail, Qt::ElideRight, width()));
}

} // namespace tessary::editstudio
