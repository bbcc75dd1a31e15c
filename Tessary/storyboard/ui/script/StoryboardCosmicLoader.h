#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QObject>
#include <QPointF>
#include <QWidget>

#include <array>

class QPainter;
class QVariantAnimation;

namespace tessary {

// --- The storyboard screens' clock of motion

// Seconds since 1 January 2001 (UTC), the phase every animation of these screens takes, so that all of them on
// screen move in step with nothing to start or stop.
[[nodiscard]] double storyboardMotionSeconds();

// The tick of an animated view: a looping QVariantAnimation that repaints `owner` at most 30 times a second while it
// is on screen, and stands still while the appearance asks for reduced motion (the view then draws one still
// moment). Owned by the view it animates.
class StoryboardMotion final : public QObject {
    Q_OBJECT

public:
    // The moment drawn while motion is reduced.
    static constexpr double kStillSeconds = 0.5;

    explicit StoryboardMotion(QWidget *owner);

    // The time to draw now: the clock while moving, the still moment otherwise.
    [[nodiscard]] double seconds() const;
    [[nodiscard]] bool moving() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();

    QWidget *m_owner;
    QVariantAnimation *m_animation;
    QElapsedTimer m_sinceRepaint;
};

// --- The cosmic loader

// One orbit of the loader at one moment.
struct CosmicOrbit {
    QColor colour;
    double diameter = 0;
    // As the size gives it; the drawn dot is never narrower than 2 px.
    double dotDiameter = 0;
    bool dotAtBottom = false;
    // Clockwise, in degrees.
    double angle = 0;
    // The dot's centre, from the loader's top-left corner.
    QPointF dotCentre;
    double drawnDotDiameter = 0;
    double glowRadius = 0;
};

// Everything the loader of side `size` draws at time `t` (seconds since 2001): three orbits (outer accent, middle
// indigo, inner green, the inner one's dot at the bottom), one track width for all, and the pulsing wand.
struct CosmicLoaderFrame {
    double size = 0;
    double trackWidth = 0;
    std::array<CosmicOrbit, 3> orbits;
    double wandSize = 0;
    double wandScale = 1;
    double wandOpacity = 1;
};

[[nodiscard]] CosmicLoaderFrame cosmicLoaderFrame(double size, double t);
// Paints the frame into a square of its size at the painter's origin.
void drawCosmicLoader(QPainter &painter, const CosmicLoaderFrame &frame);

// The animated emblem of work under way on the storyboard screens: three dots circling a wand. Square, of the side
// it is made with; hidden from accessibility.
class StoryboardCosmicLoader final : public QWidget {
    Q_OBJECT

public:
    explicit StoryboardCosmicLoader(int size, QWidget *parent = nullptr);

    [[nodiscard]] int side() const { return m_size; }
    [[nodiscard]] const StoryboardMotion &motion() const { return *m_motion; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_size;
    StoryboardMotion *m_motion;
};

} // namespace tessary
