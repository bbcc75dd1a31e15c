/*
 * Paints the rows and the small waiting ring of the films lists directly with QPainter, without
 * child widgets. A row's setters store a value and ask for a repaint; those that can alter the
 * wanted width also call updateGeometry, so that the layout asks sizeHint again. The geometry
 * helpers and the painting share the same paddings and fonts, and must change together or the
 * title will be cut too early or run into the trailing text. Colours are looked up at each paint,
 * so a change of the colour scheme needs nothing but an update.
 */
#include "Tessary/films/FilmRows.h"

#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"

#include <QPainter>
#include <QPainterPath>

namespace tessary {

namespace {

constexpr int kGap = 9;
constexpr int kTrailingGap = 4;

QFont titleFont()
{
    return uiFont(12);
}

} // namespace

FilmRowButton::FilmRowButton(Look look, QWidget *parent)
    : QAbstractButton(parent)
    , m_look(look)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(look.height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, qOverload<>(&QWidget::update));
}

void FilmRowButton::setDot(std::optional<QColor> color)
{
    m_dot = std::move(color);
    update();
}

void FilmRowButton::setTitle(const QString &title)
{
    setText(title);
    // The row paints its own text, and in compact form shows none, so assistive tools get the full
    // title here.
    setAccessibleName(title);
    updateGeometry();
    update();
}

void FilmRowButton::setTitleMuted(bool muted)
{
    m_muted = muted;
    update();
}

void FilmRowButton::setTrailing(const QString &trailing)
{
    m_trailing = trailing;
    updateGeometry();
    update();
}

void FilmRowButton::setTrailingMonospaced(bool monospaced)
{
    m_trailingMonospaced = monospaced;
    updateGeometry();
    update();
}

QFont FilmRowButton::trailingFont() const
{
    return m_trailingMonospaced ? monospaceFont(10) : uiFont(10);
}

void FilmRowButton::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void FilmRowButton::setCompact(bool compact)
{
    if (m_compact == compact)
        return;
    m_compact = compact;
    updateGeometry();
    update();
}

QRect FilmRowButton::titleRect() const
{
    // With the constants 9, 16 and 9 the title starts at x = 34. In a row 200 wide with a trailing
    // text 20 wide it ends at 200 - 9 - 20 - 4 = 167, which leaves 133 for the title. A very
    // narrow row would give a negative width, hence the floor of 0.
    const int left = kPadding + kDotColumn + kGap;
    int right = width() - kPadding;
    if (!m_trailing.isEmpty())
        right -= QFontMetrics(trailingFont()).horizontalAdvance(m_trailing) + kTrailingGap;
    return QRect(left, 0, std::max(0, right - left), height());
}

QString FilmRowButton::shownTitle() const
{
    if (m_compact)
        return {};
    return QFontMetrics(titleFont()).elidedText(text(), Qt::ElideRight, titleRect().width());
}

QSize FilmRowButton::sizeHint() const
{
    if (m_compact)
        return {kPadding * 2 + kDotColumn, m_look.height};
    // The exact counterpart of titleRect: at this width the title's rectangle is just as wide as
    // its text, so nothing is elided. A part added to one sum belongs in the other too.
    int width = kPadding + kDotColumn + kGap + QFontMetrics(titleFont()).horizontalAdvance(text()) + kPadding;
    if (!m_trailing.isEmpty())
        width += kTrailingGap + QFontMetrics(trailingFont()).horizontalAdvance(m_trailing);
    return {width, m_look.height};
}

QSize FilmRowButton::minimumSizeHint() const
{
    // The compact width, 9 + 16 + 9 = 34, is the minimum for a full row as well. A layout may
    // therefore squeeze the row below its hint, and shownTitle cuts the text to what is left.
    return {kPadding * 2 + kDotColumn, m_look.height};
}

void FilmRowButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void FilmRowButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void FilmRowButton::paintEvent(QPaintEvent *)
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half pixel on each side puts the one pixel wide focus outline inside the widget, where
    // its outer half would otherwise be clipped.
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(area, m_look.cornerRadius, m_look.cornerRadius);
    const QColor highlight = namedColor(NamedColor::railHighlight, scheme);
    // Selected and pressed look the same and win over hovering, which gets a weaker fill and only
    // on an enabled row.
    if (m_selected || isDown())
        painter.fillPath(shape, highlight);
    else if (m_hovered && isEnabled())
        painter.fillPath(shape, withOpacity(highlight, 0.6));
    // Drawn before the dot on purpose: the painter has no brush yet, so drawPath leaves the fill
    // alone. After the dot's setBrush it would flood the row with the dot's colour.
    if (hasFocus()) {
        painter.setPen(QPen(withOpacity(namedColor(NamedColor::appAccent, scheme), 0.7), 1));
        painter.drawPath(shape);
    }

    // In a full row the dot starts at 9 + (16 - 6) / 2 = 14; in a compact row of the hinted width
    // 34 it starts at (34 - 6) / 2 = 14 too, so it keeps its place when the row folds.
    const qreal dotX = m_compact ? (width() - kDotSide) / 2.0 : kPadding + (kDotColumn - kDotSide) / 2.0;
    if (m_dot) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(*m_dot);
        painter.drawEllipse(QRectF(dotX, (height() - kDotSide) / 2.0, kDotSide, kDotSide));
    }
    if (m_compact)
        return;

    const QColor primary = primaryColor(scheme);
    QColor titleColor = m_selected ? primary : withOpacity(primary, 0.8);
    // Muted wins over selected: a muted title stays secondary on the highlight as well.
    if (m_muted)
        titleColor = secondaryColor(scheme);
    painter.setFont(titleFont());
    painter.setPen(titleColor);
    painter.drawText(titleRect(), Qt::AlignLeft | Qt::AlignVCenter, shownTitle());
    if (!m_trailing.isEmpty()) {
        painter.setFont(trailingFont());
        painter.setPen(secondaryColor(scheme));
        // Right-aligned over the row up to its padding; titleRect has already kept this text's
        // width free, so the two do not meet while the row is wide enough for both.
        painter.drawText(QRect(0, 0, width() - kPadding, height()), Qt::AlignRight | Qt::AlignVCenter, m_trailing);
    }
}

FilmBusyIndicator::FilmBusyIndicator(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(kSide, kSide);
    setAccessibleName(QStringLiteral("Loading"));
    m_turn.setStartValue(0.0);
    m_turn.setEndValue(360.0);
    m_turn.setDuration(1000);
    // A loop count of -1 repeats until stop is called, so the hide handler has to end it.
    m_turn.setLoopCount(-1);
    connect(&m_turn, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void FilmBusyIndicator::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The motion setting is read on each show. If the animation has never run, the arc is painted
    // resting at the top of the ring.
    if (!Appearance::instance().reduceMotion())
        m_turn.start();
}

void FilmBusyIndicator::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_turn.stop();
}

void FilmBusyIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = Appearance::instance().colorScheme();
    const QRectF ring = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    painter.setPen(QPen(tertiaryColor(scheme), 1.5));
    painter.drawEllipse(ring);
    painter.setPen(QPen(secondaryColor(scheme), 1.5, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. A turn
    // of 0 starts at 90 * 16 = 1440, the top; a turn of 90 gives 0, three o'clock, so the arc
    // travels clockwise. The negative span draws 100 degrees in that same direction.
    const int start = int((90 - m_turn.currentValue().toDouble()) * 16);
    painter.drawArc(ring, start, -100 * 16);
}

} // namespace tessary
