#pragma once

#include "Tessary/editlab/recipe/EditRecipe.h"
#include "Tessary/editlab/render/PictureOps.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <array>

namespace tessary::editlab {

// The numbers behind every transition, effect and animation frame, apart from the pixels: the pixel passes
// (EffectPixels.h) draw what these say. Everything is in frame pixels with y pointing down and rotations in degrees
// clockwise on screen. Pure; any thread.

// The quadratic ease-in-out: 2x² below one half, else 1 − (2 − 2x)² ÷ 2.
[[nodiscard]] double easeInOut(double x);

enum class TransitionKind {
    dissolve,
    dipBlack,
    dipWhite,
    blur,
    flash,
    pushLeft,
    pushRight,
    pushUp,
    slideLeft,
    slideUp,
    wipeLeft,
    wipeRight,
    wipeDown,
    circle,
    split,
    zoomIn,
    zoomOut,
    spin,
    glitch,
    whip,
};

// The kind of a transition id, compared exactly; anything else dissolves.
[[nodiscard]] TransitionKind transitionKindOf(const QString &kind);

// One transition frame. `p` is the eased progress, `middle` rises from 0 at both ends to 1 halfway; the kinds that
// cut halfway show `incomingShown` (the incoming picture from p = 0.5 on, else the outgoing one).
struct TransitionStep {
    TransitionKind kind = TransitionKind::dissolve;
    double p = 0;
    double middle = 0;
    bool incomingShown = false;
    // Dissolve, blur and zooms: how far the outgoing picture has turned into the incoming one. Dips and the flash:
    // how far `base` (the incoming picture when `baseIncoming`, else the outgoing one) has turned into `colour`.
    double amount = 0;
    bool baseIncoming = false;
    std::array<float, 4> colour{0, 0, 0, 1};
    // Push and slide: where each picture has moved; whip: where the shown picture has moved.
    QPointF outgoingShift;
    QPointF incomingShift;
    QPointF shownShift;
    // Wipes and split: the part of the frame where the incoming picture shows.
    QRectF incomingWindow;
    // Circle: the radius of the incoming picture's disc, softened over two pixels either side.
    double circleRadius = 0;
    // Blur and whip: the blur radius in pixels.
    double blurRadius = 0;
    // Zooms: each picture's scale about the frame's centre.
    double outgoingScale = 1;
    double incomingScale = 1;
    // Spin: the shown picture's turn about the centre and its scale.
    double rotation = 0;
    double spinScale = 1;
    // Glitch: the red channel moves this far right, the blue one as far left.
    double channelShift = 0;
};

// The step of transition `kind` at `progress` (clamped to 0…1; not a number counts as 1) through the overlap, on
// output frame `frame` of a frame of `size`; blur radii are multiplied by `pixelScale` (the picture's size over the
// render size).
[[nodiscard]] TransitionStep transitionStep(const QString &kind, double progress, qint64 frame, QSizeF size,
                                            double pixelScale = 1);

enum class EffectKind {
    none,
    blur,
    vignette,
    grain,
    sharpen,
    letterbox,
    blackWhite,
    sepia,
    shake,
    zoomPulse,
    flash,
    strobe,
    slowZoom,
    rgbSplit,
    vhs,
    lightLeak,
    scanlines,
    posterize,
    bloom,
    dreamy,
    pixelate,
    mirror,
    kaleidoscope,
    comic,
    edges,
    invert,
};

// The kind of an effect id, compared exactly; anything else is `none` (the frame stays as it is).
[[nodiscard]] EffectKind effectKindOf(const QString &kind);

// The effect intensity as drawn: clamped to 0…1, not a number counting as 1.
[[nodiscard]] double effectIntensity(double intensity);

// One effect frame; each kind reads the members named beside it.
struct EffectStep {
    EffectKind kind = EffectKind::none;
    // The drawn intensity (every kind).
    double intensity = 0;
    // How far the frame turns into the effect's picture (black-white, sepia, flash, strobe, dreamy, kaleidoscope,
    // comic, edges, invert, mirror), the grain's or the scan lines' amount (grain, scanlines), the sharpness
    // (sharpen), the glow (bloom), the glow's alpha (light-leak).
    double amount = 0;
    // Blur radius (blur, bloom, dreamy), the vignette's and the light leak's radius.
    double radius = 0;
    // Vignette: its strength; the falloff is fixed at one half.
    double strength = 0;
    // Scale about the centre (shake, zoom-pulse, slow-zoom) and the move after it (shake).
    double scale = 1;
    QPointF shift;
    // rgb-split and vhs: the red channel's move right (the blue one's left).
    double channelShift = 0;
    // letterbox: the height of each bar; pixelate: the cell size; scanlines and vhs: the height of each line.
    double size = 0;
    // posterize: levels per channel.
    double levels = 0;
    // vignette, light-leak, pixelate, kaleidoscope: the centre.
    QPointF centre;
    // kaleidoscope: the turn of its mirrors.
    double rotation = 0;
    // vhs: the saturation, the grain and the scan lines' amounts.
    double saturation = 1;
    double grainAmount = 0;
    double scanlineAmount = 0;
    // grain and vhs: the grain's seed.
    qint64 seed = 0;
};

// The step of effect `kind` on output frame `frame`, `elapsed` seconds after the effect began, on a frame of
// `size`; radii, cells and the scan lines' least height are multiplied by `pixelScale` (the picture's size over the
// render size).
[[nodiscard]] EffectStep effectStep(const QString &kind, qint64 frame, double intensity, double elapsed, QSizeF size,
                                    double pixelScale = 1);

// The shake's jitter of frame `frame`, from −1 to 1: a wrapping 64-bit hash of the frame number and `key` (97 for
// across, 194 for up and down).
[[nodiscard]] double shakeJitter(qint64 frame, quint64 key);
// Where the grain's noise is read for `seed`: (seed × 7919) mod 4096, the remainder taking the product's sign.
[[nodiscard]] qint64 grainOffset(qint64 seed);
// The grain's noise at a point of its plane, 0…1: the same hash of the point, so the noise depends on the position
// (and through the offset on the seed) alone.
[[nodiscard]] float grainNoise(qint64 x, qint64 y);

// An item's pose for one in or out animation of kind `kind`, `amount` of the way from rest (0) to fully away (1);
// `leaving` for the out animation. Unknown kinds fade.
[[nodiscard]] AnimationPose animationPose(const QString &kind, bool leaving, double amount);
// The pose `time` seconds into an item of `duration` seconds with the given in, out and loop animations: the in
// animation over its first seconds (0.5 unless given, at least 0.1, at most the item), the out animation over its
// last ones, combined (moves, turns and blur add, scale and opacity multiply, the smaller reveal wins), then the
// loop (period 1.2 s unless given, at least 0.2 s). Reveal never exceeds 1.
[[nodiscard]] AnimationPose combinedPose(const std::optional<EditRecipe::Animation> &intro,
                                         const std::optional<EditRecipe::Animation> &outro,
                                         const std::optional<EditRecipe::Animation> &loop, double time,
                                         double duration);

} // namespace tessary::editlab
