/*
 * Paints a decorative backdrop whose moving parts are all computed from one number, the time, so
 * no animation state is carried from frame to frame. The setters, the show and hide events and a
 * change of reduced motion all end in updateTimer, which alone starts and stops the timer; a tick
 * only asks for a repaint. paintEvent then takes the time from frameTime, which is 0 when the
 * picture is to rest, and hands it to the static draw.
 */
#include "Tessary/ui/MagicBackdrop.h"

#include "Tessary/ui/Appearance.h"

#include <QDateTime>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tessary {

namespace {

// Keeps the sign of its argument, since trunc rounds towards zero: -2.75 gives -0.75. Callers that
// need a place between 0 and 1 take the absolute value.
double fraction(double value)
{
    return value - std::trunc(value);
}

// Seconds since 1 January 2001 (UTC): the gradient, the band and the sparkles all take their phase from it.
double steadySeconds()
{
    constexpr qint64 kSince1970 = 978307200;
    return double(QDateTime::currentMSecsSinceEpoch() - kSince1970 * 1000) / 1000.0;
}

} // namespace

MagicBackdrop::MagicBackdrop(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    m_timer.setInterval(kFrameInterval);
    connect(&m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    // The repaint is needed besides the timer: once the timer stops, no tick would replace the
    // last moving frame with the picture at rest.
    connect(&Appearance::instance(), &Appearance::reduceMotionChanged, this, [this] {
        updateTimer();
        update();
    });
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, qOverload<>(&QWidget::update));
}

QColor MagicBackdrop::coral()
{
    // Taken from the dark scheme whatever the appearance, so the gradient looks the same in both.
    return namedColor(NamedColor::appAccent, ColorScheme::dark);
}

QColor MagicBackdrop::violet()
{
    static const QColor violet = QColor::fromRgbF(0.659f, 0.333f, 0.969f);
    return violet;
}

void MagicBackdrop::setWorking(bool working)
{
    if (m_working == working)
        return;
    m_working = working;
    updateTimer();
    update();
}

void MagicBackdrop::setDimmed(bool dimmed)
{
    if (m_dimmed == dimmed)
        return;
    m_dimmed = dimmed;
    updateTimer();
    update();
}

void MagicBackdrop::updateTimer()
{
    // An active timer is left alone, because start() would begin its interval again and put off
    // the next frame.
    const bool moving = m_working && !m_dimmed && isVisible() && !Appearance::instance().reduceMotion();
    if (moving && !m_timer.isActive())
        m_timer.start();
    else if (!moving)
        m_timer.stop();
}

double MagicBackdrop::frameTime() const
{
    if (!m_working || m_dimmed || Appearance::instance().reduceMotion())
        return 0;
    return clock ? clock() : steadySeconds();
}

void MagicBackdrop::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateTimer();
}

void MagicBackdrop::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    updateTimer();
}

void MagicBackdrop::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    draw(painter, QSizeF(size()), frameTime(), m_dimmed, Appearance::instance().colorScheme());
}

void MagicBackdrop::draw(QPainter &painter, QSizeF size, double time, bool dimmed, ColorScheme scheme)
{
    const double w = size.width();
    const double h = size.height();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (dimmed) {
        painter.fillRect(QRectF(0, 0, w, h), withOpacity(primaryColor(scheme), 0.06));
        painter.restore();
        return;
    }

    // The gradient's start runs along the ellipse touching the four edges; its end mirrors it through the centre.
    const double x0 = (std::cos(0.35 * time) * 0.5 + 0.5) * w;
    // At time 0 the cosine is 1 and the sine 0, so the start is (w, h/2) and the end (0, h/2): at
    // rest the gradient runs level from right to left.
    const double y0 = (std::sin(0.35 * time) * 0.5 + 0.5) * h;
    QLinearGradient gradient(QPointF(x0, y0), QPointF(w - x0, h - y0));
    gradient.setColorAt(0, withOpacity(coral(), 0.85));
    gradient.setColorAt(0.5, withOpacity(violet(), 0.8));
    gradient.setColorAt(1, withOpacity(coral(), 0.6));
    painter.fillRect(QRectF(0, 0, w, h), gradient);

    // The band: from just outside the left edge across and out past the right one, again every 7.8 s.
    const double p = std::fmod(0.18 * time, 1.4);
    // This is (p - 0.4) * w: from -0.4 w at p = 0, where the band lies wholly left of the picture,
    // to w at p = 1.4. At rest p is 0, so no band shows.
    const double x = (p - 0.2) * w - 0.2 * w;
    QLinearGradient band(QPointF(x, 0), QPointF(x + 0.4 * w, 0));
    band.setColorAt(0, QColor(255, 255, 255, 0));
    band.setColorAt(0.5, withOpacity(QColor(Qt::white), 0.16));
    band.setColorAt(1, QColor(255, 255, 255, 0));
    painter.fillRect(QRectF(x, 0, 0.4 * w, h), band);

    if (time > 0) {
        // Each sparkle's place follows from its index alone, so it keeps it from frame to frame.
        for (int index = 0; index < 16; ++index) {
            // The sine times a large factor, cut to its fraction, scatters neighbouring indices
            // without a random generator or stored places.
            const double a = index * 12.9898;
            const double fx = std::abs(fraction(std::sin(a) * 43758.5453));
            const double fy = std::abs(fraction(std::sin(1.7 * a) * 24634.6345));
            const double twinkle = std::sin((fx + 1.2) * time + a) * 0.5 + 0.5;
            const double drift = std::sin(a + 0.4 * time);
            // twinkle lies between 0 and 1, so the radius goes from 1 to 2.6 and the opacity from
            // 0.25 to 0.85 together: a sparkle is brightest when largest.
            const double radius = 1 + 1.6 * twinkle;
            painter.setBrush(withOpacity(QColor(Qt::white), 0.25 + 0.6 * twinkle));
            painter.drawEllipse(
                QRectF(fx * w + 6 * drift - radius, fy * h - 6 * drift - radius, 2 * radius, 2 * radius));
        }
    }
    painter.restore();
}

} // namespace tessary
