/*
 * Draws the cast panel's small pieces and loads the pictures they hold. A portrait hands its
 * address and its show and hide events to a CastPictureLoad, which asks the pipeline, keeps the
 * result and asks its owner to repaint. The paint code then picks picture, spinner or person
 * symbol from the load's state. Colours are read from the current appearance at each call, so a
 * repaint is enough to follow a change of scheme.
 */
#include "Tessary/storyboard/ui/workspace/CastPanelPieces.h"

#include "Tessary/media/ImagePipeline.h"
#include "Tessary/storyboard/ui/workspace/StoryboardCastPanelRules.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QShowEvent>

#include <cmath>

namespace tessary {

void drawCastSymbol(QPainter &painter, const QWidget *widget, const QString &symbol, const QColor &color,
    const QRectF &spot)
{
    // Rounded up so that a fractional spot still gets a whole pixmap: a side of 10.4 asks for 11,
    // and drawPixmap then scales it into the exact spot.
    const QSize side(int(std::ceil(spot.width())), int(std::ceil(spot.height())));
    const QPixmap glyph = symbolIcon(symbol, color).pixmap(side, widget->devicePixelRatioF());
    painter.drawPixmap(spot, glyph, QRectF(glyph.rect()));
}

QColor castPrimaryText()
{
    return primaryColor(Appearance::instance().colorScheme());
}

QColor castSecondaryText()
{
    return secondaryColor(Appearance::instance().colorScheme());
}

QColor castTertiaryText()
{
    return tertiaryColor(Appearance::instance().colorScheme());
}

QColor castInk(qreal opacity)
{
    return withOpacity(castPrimaryText(), opacity);
}

// MARK: RoundSymbolButton

RoundSymbolButton::RoundSymbolButton(const QString &symbol, int side, qreal symbolSide, const QColor &fill,
    const QColor &symbolColor, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_symbolSide(symbolSide)
    , m_fill(fill)
    , m_symbolColor(symbolColor)
{
    setObjectName(symbol);
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void RoundSymbolButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_fill);
    painter.drawEllipse(QRectF(rect()));
    const QRectF bounds(rect());
    drawCastSymbol(painter, this, m_symbol, m_symbolColor,
        QRectF(bounds.center().x() - m_symbolSide / 2, bounds.center().y() - m_symbolSide / 2, m_symbolSide,
            m_symbolSide));
}

// Only the circle takes clicks, not the corners of the square widget. On a 30 px button the point
// (2, 2) lies about 18.4 from the centre, beyond the radius of 15, so it misses.
bool RoundSymbolButton::hitButton(const QPoint &position) const
{
    const QPointF offset = QPointF(position) - QRectF(rect()).center();
    return std::hypot(offset.x(), offset.y()) <= width() / 2.0;
}

// MARK: CastPictureLoad

CastPictureLoad::CastPictureLoad(QWidget *owner, double maxPixel)
    : m_owner(owner)
    , m_maxPixel(maxPixel)
{
}

void CastPictureLoad::setURL(const std::optional<QUrl> &url)
{
    // The same address does not load again, even after a failure; the next shown() does.
    if (url == m_url)
        return;
    m_url = url;
    // A hidden owner only records the address and marks it as loading; shown() starts the request.
    if (m_owner->isVisible())
        restart();
    else
        m_loading = bool(m_url);
}

void CastPictureLoad::setPipeline(ImagePipeline *pipeline)
{
    m_load.setPipeline(pipeline);
}

void CastPictureLoad::shown()
{
    restart();
}

void CastPictureLoad::hidden()
{
    // The address stays, so the next shown() can ask for it again.
    m_load.cancel();
}

void CastPictureLoad::restart()
{
    // The former picture goes first, so it is not painted under the new address while that one
    // loads.
    m_picture = QPixmap();
    m_loading = bool(m_url);
    m_owner->update();
    if (!m_url) {
        m_load.cancel();
        return;
    }
    QWidget *owner = m_owner;
    // The size asked for is m_maxPixel, which a portrait sets to twice its side: 240 for a 120 px
    // card. An answer without a picture also ends the loading, and the portrait then shows its
    // bare disc without a spinner.
    m_load.start(*m_url, m_maxPixel, [this, owner](std::optional<QImage> picture) {
        m_loading = false;
        if (picture)
            m_picture = QPixmap::fromImage(*picture);
        owner->update();
    });
}

// MARK: CastPortrait

CastPortrait::CastPortrait(int side, QWidget *parent)
    : QWidget(parent)
    , m_side(side)
    , m_load(this, 2.0 * side)
    , m_loadingSpinner(this)
    , m_drawingSpinner(this)
{
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CastPortrait::setURL(const std::optional<QUrl> &url)
{
    m_load.setURL(url);
    syncSpinners();
    update();
}

void CastPortrait::setVeiled(bool veiled)
{
    if (m_veiled == veiled)
        return;
    m_veiled = veiled;
    syncSpinners();
    update();
}

// The two spinners are independent, since a veiled portrait may still be loading its former
// picture. The end of a load only repaints the owner, so paintEvent brings the loading spinner in
// line itself.
void CastPortrait::syncSpinners()
{
    m_loadingSpinner.setActive(m_load.loading());
    m_drawingSpinner.setActive(m_veiled);
}

void CastPortrait::paintEvent(QPaintEvent *)
{
    // A load that ended since the last frame stops its spinner.
    if (m_loadingSpinner.isActive() != m_load.loading())
        m_loadingSpinner.setActive(m_load.loading());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = QRectF(rect());
    QPainterPath disc;
    disc.addEllipse(circle);
    painter.fillPath(disc, castInk(0.08));

    // True once an address is set, before its picture arrives and also if it fails; the person
    // symbol is therefore for portraits without an address, and the ring takes its pictured colour
    // at once.
    const bool pictured = bool(m_load.url());
    if (!pictured) {
        const qreal symbol = 0.4 * m_side;
        drawCastSymbol(painter, this, QStringLiteral("person.fill"), castSecondaryText(),
            QRectF(circle.center().x() - symbol / 2, circle.center().y() - symbol / 2, symbol, symbol));
    } else if (!m_load.picture().isNull()) {
        // The clip is undone by restore(), so it does not reach the veil and ring drawn below.
        painter.save();
        painter.setClipPath(disc);
        drawPicture(painter, rect(), m_load.picture(), ImageContentMode::fill);
        painter.restore();
    } else if (m_load.loading()) {
        const qreal side = MiniSpinner::kSide;
        m_loadingSpinner.paint(painter,
            QRectF(circle.center().x() - side / 2, circle.center().y() - side / 2, side, side), castSecondaryText());
    }

    if (m_veiled) {
        painter.fillPath(disc, withOpacity(QColor(Qt::black), 0.45));
        const qreal side = MiniSpinner::kSide * 1.5;
        m_drawingSpinner.paint(painter,
            QRectF(circle.center().x() - side / 2, circle.center().y() - side / 2, side, side), QColor(Qt::white));
    }

    const QColor ring = pictured ? castPictureRing() : castInk(0.15);
    painter.setPen(QPen(ring, 2));
    painter.setBrush(Qt::NoBrush);
    // The 2 px pen is centred on its path, so the inset of 1 keeps the whole stroke inside the
    // widget: at a side of 120 the path is 118 wide and the outer edge 120.
    painter.drawEllipse(circle.adjusted(1, 1, -1, -1));
}

void CastPortrait::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, as when a window is restored, and do not
    // start the picture over; only a show made by the application does.
    if (!event->spontaneous())
        m_load.shown();
    syncSpinners();
}

void CastPortrait::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // As in showEvent, a window minimised by the system keeps its load running.
    if (!event->spontaneous())
        m_load.hidden();
    syncSpinners();
}

// MARK: CastSpinner

CastSpinner::CastSpinner(QWidget *parent)
    : SpinnerView([] { return castSecondaryText(); }, 0, parent)
{
    setFixedSize(MiniSpinner::kSide, MiniSpinner::kSide);
}

// MARK: CastVoiceChip

namespace {

constexpr qreal kChipPaddingX = 7;
constexpr qreal kChipPaddingY = 2;

QFont chipFont()
{
    return uiFont(10, QFont::DemiBold);
}

} // namespace

CastVoiceChip::CastVoiceChip(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CastVoiceChip::setVoice(const QString &voice)
{
    m_text = QStringLiteral("🎙 ") + voice;
    // The size policy is fixed, so the layout must ask sizeHint again for the chip to fit the new
    // text.
    updateGeometry();
    update();
}

QSize CastVoiceChip::sizeHint() const
{
    // Uses the same font as paintEvent, or the text would not fit its chip. A text 100 wide gives
    // 100 + 2 * 7 = 114; one of 150 would need 164 and is held to 156.
    const QFontMetricsF metrics(chipFont());
    // Held to the card's inner width; a longer name is elided.
    const qreal width = std::min(metrics.horizontalAdvance(m_text) + 2 * kChipPaddingX, 156.0);
    return {int(std::ceil(width)), int(std::ceil(metrics.height() + 2 * kChipPaddingY))};
}

void CastVoiceChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    QPainterPath capsule;
    capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    painter.fillPath(capsule, withOpacity(StoryboardPalette::violet(), 0.12));
    painter.setFont(chipFont());
    painter.setPen(StoryboardPalette::violet());
    // Takes the same padding off as sizeHint added, so at the full 156 the text has 142 before it
    // is elided.
    const QRectF inner = bounds.adjusted(kChipPaddingX, 0, -kChipPaddingX, 0);
    const QString shown = QFontMetricsF(chipFont()).elidedText(m_text, Qt::ElideRight, inner.width());
    painter.drawText(inner, Qt::AlignCenter | Qt::TextSingleLine, shown);
}

} // namespace tessary
