/*
 * Stacks a style card from layers: the card's own paintEvent fills the ground, the picture and the
 * preview are child widgets above it, and an overlay child on top carries the darkening, caption,
 * check mark and frame, because a parent's painting lies under its children. Pointer, show and
 * activation changes meet in updatePreview, the only place that builds the preview player, and
 * dropPreview takes it down, also on hiding. Both addresses pass acceptedURL in the constructor,
 * and later code tests only the stored results.
 */
#include "Tessary/storychat/ideas/StyleCard.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/media/CachedImageView.h"
#include "Tessary/media/StyleLoopPlayer.h"
#include "Tessary/storyboard/data/StoryboardReading.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/PaintedLayer.h"
#include "Tessary/ui/Symbols.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>

namespace tessary {

namespace {

constexpr qreal kCaptionPadding = 8;
constexpr qreal kCheckSide = 13;
constexpr qreal kCheckSpacing = 4;

QColor accent()
{
    return namedColor(NamedColor::appCoral);
}

QPainterPath cardShape(const QRectF &bounds)
{
    QPainterPath path;
    path.addRoundedRect(bounds, StyleCard::kCornerRadius, StyleCard::kCornerRadius);
    return path;
}

// Picture and preview links: https, or plain http to this computer; nothing else is loaded.
std::optional<QUrl> acceptedURL(const std::optional<QUrl> &url)
{
    if (!url)
        return std::nullopt;
    return httpsURL(*url);
}

} // namespace

QStringList captionLines(const QString &text, const QFont &font, qreal width)
{
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (lines.size() < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
        // A second line that ends before the text does is rebuilt from its start with the whole
        // remainder, so the ellipsis falls where the width runs out and not at a word break.
        if (lines.size() == 2 && line.textStart() + line.textLength() < text.size()) {
            lines.last() = QFontMetricsF(font).elidedText(text.mid(line.textStart()).trimmed(), Qt::ElideRight, width);
        }
    }
    layout.endLayout();
    return lines;
}

// The widths follow from the height of 176: 176 * 16 / 9 is about 313, 176 * 9 / 16 is 99, and a
// square card is as wide as it is high.
int StyleCard::cardWidth(const std::optional<QString> &orientation)
{
    if (orientation == QStringLiteral("landscape"))
        return 313;
    if (orientation == QStringLiteral("square"))
        return 176;
    return 99;
}

StyleCard::StyleCard(QString title, const std::optional<QUrl> &url, const std::optional<QUrl> &videoURL,
    const std::optional<QString> &orientation, bool selected, QWidget *parent)
    : QAbstractButton(parent)
    , m_title(std::move(title))
    , m_url(acceptedURL(url))
    , m_selected(selected)
{
    // A preview belongs to a picture: a card without one never plays.
    if (m_url)
        m_videoURL = acceptedURL(videoURL);
    setCursor(Qt::PointingHandCursor);
    // A hidden widget gets its resize event only when it is shown, so resizeEvent may rely on the
    // overlay that is created further down.
    setFixedSize(cardWidth(orientation), kHeight);
    setText(m_title);
    setAccessibleName(m_title);
    if (m_url) {
        m_picture = new CachedImageView(kPictureMaxPixel, this);
        m_picture->setContentMode(ImageContentMode::fill);
        m_picture->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_picture->setPlaceholderColor(namedColor(NamedColor::appCard));
        auto *placeholder = new QLabel;
        placeholder->setAlignment(Qt::AlignCenter);
        placeholder->setPixmap(symbolIcon(QStringLiteral("photo"), SymbolTone::secondary).pixmap(QSize(28, 28)));
        m_picture->setPlaceholder(placeholder);
        m_picture->setURL(m_url);
    }
    m_overlay = new PaintedLayer([this](QPainter &painter) { paintOverlay(painter); }, this);
    m_overlay->raise();
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, [this] {
        update();
        m_overlay->update();
    });
    // Comes last because it updates the overlay; it also writes the first accessible description.
    setSelected(selected);
}

StyleCard::~StyleCard() = default;

void StyleCard::setSelected(bool selected)
{
    m_selected = selected;
    setAccessibleDescription(AppLanguage::localized(selected ? QStringLiteral("Selected") : QStringLiteral("Not selected")));
    m_overlay->update();
}

void StyleCard::setHovering(bool hovering)
{
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    m_overlay->update();
    updatePreview();
}

void StyleCard::setImagePipeline(ImagePipeline *pipeline)
{
    if (m_picture)
        m_picture->setPipeline(pipeline);
}

QSize StyleCard::sizeHint() const
{
    return size();
}

QRectF StyleCard::captionRect() const
{
    return QRectF(rect()).adjusted(kCaptionPadding, kCaptionPadding, -kCaptionPadding, -kCaptionPadding);
}

// With a line height of 14 on a 99 by 176 card, the caption ends at x 91 and y 168, so the circle
// starts at x 78 and y 168 - 7 - 6.5 = 154.5.
QRectF StyleCard::checkMarkRect() const
{
    const QRectF caption = captionRect();
    const qreal lineHeight = QFontMetricsF(uiFont(11, QFont::DemiBold)).height();
    // Centred on the caption's last line.
    return QRectF(caption.right() - kCheckSide, caption.bottom() - lineHeight / 2 - kCheckSide / 2, kCheckSide,
        kCheckSide);
}

void StyleCard::paintEvent(QPaintEvent *)
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = cardShape(QRectF(rect()));
    painter.fillPath(shape, namedColor(NamedColor::appCard, scheme));
    if (!m_url) {
        const int side = 24;
        const QRect plus(width() / 2 - side / 2, height() / 2 - side / 2, side, side);
        symbolIcon(QStringLiteral("plus"), accent()).paint(&painter, plus);
    }
}

void StyleCard::paintOverlay(QPainter &painter) const
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    const QRectF bounds(rect());
    if (m_url) {
        // The shade starts at mid height and reaches 75% black at the bottom edge; above the
        // middle the gradient keeps its first, transparent colour. On a 176 px high card the shade
        // at y 132 is about 37.5%.
        QLinearGradient darkening(bounds.center().x(), bounds.center().y(), bounds.center().x(), bounds.bottom());
        darkening.setColorAt(0, Qt::transparent);
        darkening.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0.75f));
        painter.fillPath(cardShape(bounds), darkening);
    }

    // The caption: the title (two lines at most) at the bottom leading corner, the check circle at the trailing end.
    const QFont font = uiFont(11, QFont::DemiBold);
    const QFontMetricsF metrics(font);
    const QRectF caption = captionRect();
    // A selected title gives up 17 px for the circle and its gap, so selecting a card can wrap its
    // name anew: a 99 px wide card leaves 83 px for the text, or 66 when selected.
    const qreal textWidth = caption.width() - (m_selected ? kCheckSide + kCheckSpacing : 0);
    const QStringList lines = captionLines(m_title, font, std::max<qreal>(textWidth, 1));
    painter.setFont(font);
    painter.setPen(m_url ? QColor(Qt::white) : primaryColor(scheme));
    // The last baseline sits one descent above the caption's bottom, and an earlier line stacks
    // upwards from it. With a descent of 3 and a line spacing of 14, two lines above a bottom of
    // 168 get baselines 151 and 165.
    qreal baseline = caption.bottom() - metrics.descent() - (lines.size() - 1) * metrics.lineSpacing();
    for (const QString &line : lines) {
        painter.drawText(QPointF(caption.left(), baseline), line);
        baseline += metrics.lineSpacing();
    }
    if (m_selected)
        symbolIcon(QStringLiteral("checkmark.circle.fill"), accent()).paint(&painter, checkMarkRect().toAlignedRect());

    // The frame, drawn inside the card's outline.
    if (!m_url && !m_selected) {
        // Each outline is inset by half its pen width, 0.5 for 1 px and 1 for 2 px; a stroke
        // centred on the edge would lose its outer half to the mask. Selection wins over hovering,
        // and an unselected card without a picture keeps its dashes under the pointer.
        QPen dashed(withOpacity(secondaryColor(scheme), 0.5), 1);
        dashed.setDashPattern({5, 4});
        painter.setPen(dashed);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(cardShape(bounds.adjusted(0.5, 0.5, -0.5, -0.5)));
    } else if (m_selected) {
        painter.setPen(QPen(accent(), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(cardShape(bounds.adjusted(1, 1, -1, -1)));
    } else if (m_hovering) {
        painter.setPen(QPen(withOpacity(primaryColor(scheme), 0.25), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(cardShape(bounds.adjusted(0.5, 0.5, -0.5, -0.5)));
    }
}

void StyleCard::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    if (m_picture)
        m_picture->setGeometry(rect());
    if (m_preview)
        m_preview->setGeometry(rect());
    m_overlay->setGeometry(rect());
    // Children (picture and preview) are cut to the rounded outline too.
    setMask(QRegion(cardShape(QRectF(rect())).toFillPolygon().toPolygon()));
}

void StyleCard::enterEvent(QEnterEvent *event)
{
    setHovering(true);
    QAbstractButton::enterEvent(event);
}

void StyleCard::leaveEvent(QEvent *event)
{
    setHovering(false);
    QAbstractButton::leaveEvent(event);
}

void StyleCard::showEvent(QShowEvent *event)
{
    QAbstractButton::showEvent(event);
    m_visible = true;
    updatePreview();
}

void StyleCard::hideEvent(QHideEvent *event)
{
    m_visible = false;
    dropPreview();
    QAbstractButton::hideEvent(event);
}

// The accessible description is stored already translated, so a language change sets the selection
// again to rewrite it.
void StyleCard::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange)
        updatePreview();
    else if (event->type() == QEvent::LanguageChange)
        setSelected(m_selected);
    QAbstractButton::changeEvent(event);
}

bool StyleCard::hitButton(const QPoint &position) const
{
    return cardShape(QRectF(rect())).contains(position);
}

void StyleCard::updatePreview()
{
    if (!m_videoURL || !m_visible || !m_hovering) {
        dropPreview();
        return;
    }
    // An inactive window pauses the player but keeps it, so returning to the window needs no new
    // one; leaving the card or hiding it removes the player.
    const bool playing = isActiveWindow();
    if (m_preview) {
        m_preview->setPlaying(playing);
        return;
    }
    // Each appearance under the pointer builds a new player; the picture stays beneath until its first frame.
    m_preview = new StyleLoopPlayer(*m_videoURL, playing, this, makeLoopEngine);
    m_preview->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_preview->setGeometry(rect());
    m_preview->show();
    // The new player is the topmost child, so the overlay must be raised again or the caption and
    // frame would be covered.
    m_overlay->raise();
}

void StyleCard::dropPreview()
{
    if (!m_preview)
        return;
    // The member is cleared before the teardown, so code that runs during it finds no preview.
    // deleteLater keeps the object alive until control returns to the event loop, in case one of
    // its own calls is still running.
    StyleLoopPlayer *preview = m_preview;
    m_preview = nullptr;
    preview->tearDown();
    preview->hide();
    preview->deleteLater();
}

} // namespace tessary
