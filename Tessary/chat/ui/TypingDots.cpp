/*
 * Draws three dots in a rounded bubble and lights one of them according to the clock. The phase is
 * computed from the time rather than counted up, so a late timer cannot make it drift, and two
 * instances on the same clock agree. followMotion() decides whether the timer runs, and tick()
 * sets the phase and arms the timer for the next change.
 */
#include "Tessary/chat/ui/TypingDots.h"

#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/NamedColors.h"

#include <QDateTime>
#include <QEvent>
#include <QPainter>
#include <QShowEvent>

#include <algorithm>

namespace tessary {

namespace {

constexpr int kHorizontalPadding = 14;
constexpr int kVerticalPadding = 12;
constexpr int kDotSide = 6;
constexpr int kDotSpacing = 4;
constexpr qreal kCornerRadius = 16;
constexpr qreal kUnlitOpacity = 0.35;

} // namespace

int typingDotsPhase(qint64 msecsSinceEpoch)
{
    const qint64 periods = msecsSinceEpoch / TypingDots::kTickMilliseconds;
    // At 700 ms two periods have passed and dot 2 is lit; at 1050 ms it is three, so dot 0 again.
    // Adding 3 keeps times before 1970 in range: -350 ms gives -1, which becomes 2.
    return int(((periods % 3) + 3) % 3);
}

TypingDots::TypingDots(QWidget *parent)
    : QWidget(parent), m_now([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Single shot, because tick() works out a new delay every time.
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &TypingDots::tick);
    connect(&Appearance::instance(), &Appearance::reduceMotionChanged, this, &TypingDots::followMotion);
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, qOverload<>(&QWidget::update));
    setAccessibleName(mcp::clientText("Typing"));
}

void TypingDots::setTimeSource(std::function<qint64()> msecsSinceEpoch)
{
    m_now = std::move(msecsSinceEpoch);
    followMotion();
}

QSize TypingDots::sizeHint() const
{
    // 28 + 18 + 8 = 54 wide and 24 + 6 = 30 high.
    return {2 * kHorizontalPadding + 3 * kDotSide + 2 * kDotSpacing, 2 * kVerticalPadding + kDotSide};
}

void TypingDots::paintEvent(QPaintEvent *)
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF surface(QPointF(0, 0), QSizeF(sizeHint()));
    // Half the height is 15, less than the corner radius of 16, so the ends come out fully round.
    const qreal radius = std::min(kCornerRadius, surface.height() / 2);
    painter.setBrush(namedColor(NamedColor::studioLevel1, scheme));
    painter.drawRoundedRect(surface, radius, radius);
    const QColor dot = secondaryColor(scheme);
    for (int index = 0; index < 3; ++index) {
        painter.setBrush(index == m_phase ? dot : withOpacity(dot, kUnlitOpacity));
        const qreal x = kHorizontalPadding + index * (kDotSide + kDotSpacing);
        painter.drawEllipse(QRectF(x, kVerticalPadding, kDotSide, kDotSide));
    }
}

void TypingDots::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    followMotion();
}

void TypingDots::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    followMotion();
}

void TypingDots::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        setAccessibleName(mcp::clientText("Typing"));
    QWidget::changeEvent(event);
}

void TypingDots::followMotion()
{
    if (isVisible() && !Appearance::instance().reduceMotion()) {
        tick();
        return;
    }
    // Reduced motion goes back to the first dot; a merely hidden widget keeps its phase until the
    // next tick after it is shown.
    m_timer.stop();
    if (Appearance::instance().reduceMotion())
        setPhase(0);
}

void TypingDots::tick()
{
    const qint64 now = m_now();
    setPhase(typingDotsPhase(now));
    // Waits for the rest of the period: at 1000 ms, 300 ms are gone and 50 remain. The delay lies
    // between 1 and 350 ms, so it is never zero.
    const qint64 intoPeriod = ((now % kTickMilliseconds) + kTickMilliseconds) % kTickMilliseconds;
    m_timer.start(int(kTickMilliseconds - intoPeriod));
}

void TypingDots::setPhase(int phase)
{
    // A tick within the same period causes no repaint.
    if (m_phase == phase)
        return;
    m_phase = phase;
    update();
}

} // namespace tessary
