/*
 * Draws an emblem of three circling dots around a pulsing wand as a pure function of size and
 * time. StoryboardMotion only triggers repaints, while paintEvent() asks it for the current time,
 * computes a whole frame with cosmicLoaderFrame() and hands that to drawCosmicLoader(). No phase
 * is stored, so skipped ticks, extra repaints or a stop and restart cannot make the motion drift.
 */
#include "Tessary/storyboard/ui/script/StoryboardCosmicLoader.h"

#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Symbols.h"

#include <QDateTime>
#include <QEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessary {

namespace {

// At most 30 repaints a second.
constexpr qint64 kFrameMilliseconds = 33;

// The truncating remainder (it keeps the sign of t).
double remainder(double t, double period)
{
    return std::fmod(t, period);
}

} // namespace

double storyboardMotionSeconds()
{
    constexpr qint64 kSince1970 = 978307200;
    // The clock counts milliseconds, so the offset is scaled up to match; dividing by 1000.0 keeps
    // the fraction that smooth motion needs.
    return double(QDateTime::currentMSecsSinceEpoch() - kSince1970 * 1000) / 1000.0;
}

StoryboardMotion::StoryboardMotion(QWidget *owner)
    : QObject(owner)
    , m_owner(owner)
    , m_animation(new QVariantAnimation(this))
{
    // The animation only ticks: what is drawn comes from the clock.
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(1000);
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this] {
        // Ticks that come too soon after the last repaint are dropped. With one every 16 ms, those
        // at 16 and 32 ms are skipped and the one at 48 ms repaints.
        if (m_sinceRepaint.isValid() && m_sinceRepaint.elapsed() < kFrameMilliseconds)
            return;
        m_sinceRepaint.restart();
        m_owner->update();
    });
    connect(&Appearance::instance(), &Appearance::reduceMotionChanged, this, [this] {
        follow();
        // Once the animation has stopped, no tick follows, so the still moment needs a repaint of
        // its own.
        m_owner->update();
    });
    owner->installEventFilter(this);
    follow();
}

double StoryboardMotion::seconds() const
{
    return Appearance::instance().reduceMotion() ? kStillSeconds : storyboardMotionSeconds();
}

bool StoryboardMotion::moving() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

// Only watches: the event goes on to the owner unchanged.
bool StoryboardMotion::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_owner && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        follow();
    return QObject::eventFilter(watched, event);
}

// Can be called at any time, since it acts only when the wanted state differs from the current
// one. In the constructor the owner is usually not shown yet, and its Show event then starts the
// ticking.
void StoryboardMotion::follow()
{
    const bool move = m_owner->isVisible() && !Appearance::instance().reduceMotion();
    if (move && m_animation->state() != QAbstractAnimation::Running)
        m_animation->start();
    else if (!move && m_animation->state() != QAbstractAnimation::Stopped)
        m_animation->stop();
}

CosmicLoaderFrame cosmicLoaderFrame(double size, double t)
{
    CosmicLoaderFrame frame;
    frame.size = size;
    frame.trackWidth = std::max(size / 60.0, 0.75);
    struct Plan {
        QColor colour;
        double diameter;
        double dot;
        bool bottom;
        double angle;
    };
    // One turn takes 8, 5 and 3 seconds, the middle one running backwards: at t = 1 the angles are
    // 45, -72 and 120 degrees. All three are back at their start together every 120 seconds.
    const Plan plans[3] = {
        {StoryboardPalette::coral(), size, 0.067 * size, false, remainder(t, 8) / 8 * 360},
        {StoryboardPalette::indigo(), 0.75 * size, 0.05 * size, false, -remainder(t, 5) / 5 * 360},
        {StoryboardPalette::green(), 0.5 * size, 0.05 * size, true, remainder(t, 3) / 3 * 360},
    };
    const QPointF centre(size / 2, size / 2);
    for (std::size_t index = 0; index < 3; ++index) {
        const Plan &plan = plans[index];
        CosmicOrbit &orbit = frame.orbits[index];
        orbit.colour = plan.colour;
        orbit.diameter = plan.diameter;
        orbit.dotDiameter = plan.dot;
        orbit.dotAtBottom = plan.bottom;
        orbit.angle = plan.angle;
        orbit.drawnDotDiameter = std::max(plan.dot, 2.0);
        orbit.glowRadius = std::max(0.8 * plan.dot, 1.0);
        // The dot's frame sits at the top (or bottom) of the orbit and is moved out by half its nominal diameter,
        // which puts its centre on the track once it is at least 2 px; then the whole orbit turns.
        const double half = plan.diameter / 2;
        // At size 60 the outer dot is 4.02 px wide and the offset is 30, exactly on the track. At
        // size 20 the middle dot is 1 px but drawn as 2, so its offset is 7.5 - 1 + 0.5 = 7, half
        // a pixel inside.
        const double offset = half - orbit.drawnDotDiameter / 2 + plan.dot / 2;
        const QPointF unturned(0, plan.bottom ? offset : -offset);
        // Turned by 90 degrees, a dot at the top, (0, -30), comes to (30, 0), the right-hand side.
        const double radians = plan.angle * std::numbers::pi / 180;
        // Clockwise on a screen whose y grows downwards.
        const QPointF turned(unturned.x() * std::cos(radians) - unturned.y() * std::sin(radians),
            unturned.x() * std::sin(radians) + unturned.y() * std::cos(radians));
        orbit.dotCentre = centre + turned;
    }
    frame.wandSize = 0.23 * size;
    // One pulse lasts 2 seconds. The scale runs from 0.9 to 1.1 and the opacity from 0.36 to 1;
    // the still moment, 0.5, falls on the peak of both.
    const double pulse = std::sin(std::numbers::pi * t);
    frame.wandScale = 1 + 0.1 * pulse;
    frame.wandOpacity = 0.68 + 0.32 * pulse;
    return frame;
}

void drawCosmicLoader(QPainter &painter, const CosmicLoaderFrame &frame)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(frame.size / 2, frame.size / 2);
    for (const CosmicOrbit &orbit : frame.orbits) {
        QColor track = orbit.colour;
        track.setAlphaF(0.22f);
        QPen pen(track, frame.trackWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const double radius = orbit.diameter / 2;
        painter.drawEllipse(centre, radius, radius);
        // The glow: fading rings of the orbit's colour around the dot.
        painter.setPen(Qt::NoPen);
        const double dot = orbit.drawnDotDiameter / 2;
        QRadialGradient glow(orbit.dotCentre, dot + orbit.glowRadius);
        QColor inner = orbit.colour;
        inner.setAlphaF(0.75f);
        QColor outer = orbit.colour;
        outer.setAlphaF(0);
        glow.setColorAt(0, inner);
        // The colour stays even up to the dot's edge and fades only beyond it. Dot radius and glow
        // radius are both at least 1 in frames from cosmicLoaderFrame(), so the division is sound.
        glow.setColorAt(dot / (dot + orbit.glowRadius), inner);
        glow.setColorAt(1, outer);
        painter.setBrush(glow);
        painter.drawEllipse(orbit.dotCentre, dot + orbit.glowRadius, dot + orbit.glowRadius);
        painter.setBrush(orbit.colour);
        painter.drawEllipse(orbit.dotCentre, dot, dot);
    }
    // The wand is requested at a whole pixel size, at least 1. For size 60 at the peak, 13.8 * 1.1
    // = 15.18 gives 15. Without a picture, only the orbits are drawn.
    const int side = std::max(1, int(std::lround(frame.wandSize * frame.wandScale)));
    if (const std::optional<QImage> wand = symbolPicture(QStringLiteral("wand.and.stars"), StoryboardPalette::coral(), side)) {
        painter.setOpacity(frame.wandOpacity);
        painter.drawImage(QRectF(centre.x() - side / 2.0, centre.y() - side / 2.0, side, side), *wand);
    }
    painter.restore();
}

// The motion object is a child of this widget and is deleted with it. It starts watching here,
// before the first show.
StoryboardCosmicLoader::StoryboardCosmicLoader(int size, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
    , m_motion(new StoryboardMotion(this))
{
    setObjectName(QStringLiteral("storyboardCosmicLoader"));
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // Decoration only: nothing for a screen reader.
    setAccessibleName(QString());
    setAccessibleDescription(QString());
}

void StoryboardCosmicLoader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawCosmicLoader(painter, cosmicLoaderFrame(m_size, m_motion->seconds()));
}

} // namespace tessary
