#pragma once

#include "Tessary/ui/NamedColors.h"

#include <QColor>
#include <QSizeF>
#include <QTimer>
#include <QWidget>

#include <functional>

class QPainter;

namespace tessary {

// The picture behind media that is being made: a coral-to-violet gradient that drifts, a soft band of light that
// sweeps from left to right and sixteen twinkling sparkles while `working`; the same gradient at rest otherwise (and
// always when motion is reduced); a flat faint tint when `dimmed` (the making failed), which wins over working.
// Drawn in code only, at most 30 frames a second, and only while working, visible and not held still by reduced
// motion (Appearance). Decoration: hidden from accessibility tools, no input.
class MagicBackdrop final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kFrameInterval = 33; // ms: at most 30 frames a second

    explicit MagicBackdrop(QWidget *parent = nullptr);

    void setWorking(bool working);
    void setDimmed(bool dimmed);
    [[nodiscard]] bool working() const { return m_working; }
    [[nodiscard]] bool dimmed() const { return m_dimmed; }
    // Whether frames are being drawn one after another now.
    [[nodiscard]] bool animating() const { return m_timer.isActive(); }
    // The time the next frame is drawn for (seconds; 0 is the picture at rest).
    [[nodiscard]] double frameTime() const;

    // The two colours of the gradient.
    [[nodiscard]] static QColor coral();
    [[nodiscard]] static QColor violet();
    // One frame of `size` for the time `time` in seconds (0: at rest, no sparkles). The same time always gives the
    // same picture. `scheme` is the appearance whose primary colour tints a dimmed backdrop.
    static void draw(QPainter &painter, QSizeF size, double time, bool dimmed, ColorScheme scheme);

    // --- Seam
    // Seconds of the animation's clock (a steady clock when empty).
    std::function<double()> clock;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void updateTimer();

    bool m_working = false;
    bool m_dimmed = false;
    QTimer m_timer;
};

} // namespace tessary
