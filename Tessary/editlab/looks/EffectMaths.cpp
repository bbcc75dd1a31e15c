/*
 * Works out how a transition, a timed effect or a clip animation looks at one moment, as plain
 * numbers for a renderer. `transitionStep` and `effectStep` map a stored id to a kind and fill the
 * fields which that kind needs, leaving the others at their defaults. `combinedPose` lays intro,
 * outro and loop over each other, taking the first two from `animationPose`. No state carries over
 * between calls: even shake and grain are hashes of frame, key or position, so the same input
 * gives the same picture again.
 */
#include "Tessary/editlab/looks/EffectMaths.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace tessary::editlab {
namespace {

constexpr double kRadiansToDegrees = 180.0 / std::numbers::pi;

// The least length of an in or out animation, and of a loop's period.
constexpr double kShortestAnimation = 0.1;
constexpr double kShortestLoop = 0.2;

// Compares exactly, case included, and takes the first match. The array's length is deduced, so a
// table can gain rows without other changes.
template<typename Kind, std::size_t N>
Kind kindOf(const QString &id, const std::pair<QLatin1StringView, Kind> (&names)[N], Kind fallback)
{
    for (const auto &[name, kind] : names)
        if (id == name)
            return kind;
    return fallback;
}

double clampedProgress(double progress)
{
    // Not a number counts as finished, which leaves a transition on its incoming picture.
    if (std::isnan(progress) || progress >= 1)
        return 1;
    return std::max(progress, 0.0);
}

// The Part's mixing steps on a 64-bit key, wrapping.
quint64 mixed(quint64 h)
{
    h ^= h >> 13;
    h *= 1540483477ULL;
    h ^= h >> 15;
    return h;
}

} // namespace

// Two parabolas that meet at 0.5 with the same slope: 0.25 gives 0.125 and 0.75 gives 0.875. The
// input is not clamped here; callers pass 0…1.
double easeInOut(double x)
{
    if (x < 0.5)
        return 2 * x * x;
    const double rest = 2 - 2 * x;
    return 1 - rest * rest / 2;
}

TransitionKind transitionKindOf(const QString &kind)
{
    static const std::pair<QLatin1StringView, TransitionKind> names[] = {
        {QLatin1StringView("dissolve"), TransitionKind::dissolve},
        {QLatin1StringView("dip-black"), TransitionKind::dipBlack},
        {QLatin1StringView("dip-white"), TransitionKind::dipWhite},
        {QLatin1StringView("blur"), TransitionKind::blur},
        {QLatin1StringView("flash"), TransitionKind::flash},
        {QLatin1StringView("push-left"), TransitionKind::pushLeft},
        {QLatin1StringView("push-right"), TransitionKind::pushRight},
        {QLatin1StringView("push-up"), TransitionKind::pushUp},
        {QLatin1StringView("slide-left"), TransitionKind::slideLeft},
        {QLatin1StringView("slide-up"), TransitionKind::slideUp},
        {QLatin1StringView("wipe-left"), TransitionKind::wipeLeft},
        {QLatin1StringView("wipe-right"), TransitionKind::wipeRight},
        {QLatin1StringView("wipe-down"), TransitionKind::wipeDown},
        {QLatin1StringView("circle"), TransitionKind::circle},
        {QLatin1StringView("split"), TransitionKind::split},
        {QLatin1StringView("zoom-in"), TransitionKind::zoomIn},
        {QLatin1StringView("zoom-out"), TransitionKind::zoomOut},
        {QLatin1StringView("spin"), TransitionKind::spin},
        {QLatin1StringView("glitch"), TransitionKind::glitch},
        {QLatin1StringView("whip"), TransitionKind::whip},
    };
    // An unknown id still gives a working transition, a dissolve, whereas an unknown effect does
    // nothing.
    return kindOf(kind, names, TransitionKind::dissolve);
}

TransitionStep transitionStep(const QString &kind, double progress, qint64 frame, QSizeF size, double pixelScale)
{
    const double width = size.width();
    const double height = size.height();
    TransitionStep step;
    step.kind = transitionKindOf(kind);
    // All the geometry below runs on the eased value, not on the raw progress.
    const double p = easeInOut(clampedProgress(progress));
    step.p = p;
    step.incomingShown = p >= 0.5;
    // Rises from 0 to 1 at the halfway point and falls back to 0. A progress of 0.25 eases to
    // 0.125 and gives 0.25.
    step.middle = 1 - std::abs(2 * p - 1);
    const double rest = 1 - p;
    switch (step.kind) {
    case TransitionKind::dissolve:
    case TransitionKind::zoomIn:
    case TransitionKind::zoomOut:
        step.amount = p;
        if (step.kind == TransitionKind::zoomIn) {
            // At p = 0.5 the outgoing picture is at 1.3 and the incoming one at 0.85; the incoming
            // one ends at exactly 1.
            step.outgoingScale = 1 + 0.6 * p;
            step.incomingScale = 0.7 + 0.3 * p;
        } else if (step.kind == TransitionKind::zoomOut) {
            step.outgoingScale = 1 - 0.3 * p;
            step.incomingScale = 1.5 - 0.5 * p;
        }
        break;
    case TransitionKind::dipBlack:
    case TransitionKind::dipWhite: {
        const float shade = step.kind == TransitionKind::dipWhite ? 1.0f : 0.0f;
        step.colour = {shade, shade, shade, 1};
        // The base picture changes at the very point where the amount peaks at 1. At p = 0.25 the
        // amount is 0.5, and at 0.75 it is 0.5 again on the way down.
        step.baseIncoming = p >= 0.5;
        step.amount = p < 0.5 ? 2 * p : 2 * rest;
        break;
    }
    case TransitionKind::blur:
        step.amount = p;
        // Zero at both ends and widest halfway, so the transition starts and finishes sharp.
        step.blurRadius = 30 * step.middle * pixelScale;
        break;
    case TransitionKind::flash:
        step.colour = {1, 1, 1, 1};
        step.baseIncoming = step.incomingShown;
        step.amount = step.middle;
        break;
    // The outgoing picture leaves the frame the way the push points; the incoming one follows it in from the other
    // side. Up on screen is a negative y here.
    case TransitionKind::pushLeft:
        step.outgoingShift = QPointF(-width * p, 0);
        step.incomingShift = QPointF(width * rest, 0);
        break;
    case TransitionKind::pushRight:
        step.outgoingShift = QPointF(width * p, 0);
        step.incomingShift = QPointF(-width * rest, 0);
        break;
    case TransitionKind::pushUp:
        step.outgoingShift = QPointF(0, -height * p);
        step.incomingShift = QPointF(0, height * rest);
        break;
    case TransitionKind::slideLeft:
        // Only the incoming picture moves; the outgoing one keeps its place, unlike in a push.
        step.incomingShift = QPointF(width * rest, 0);
        break;
    case TransitionKind::slideUp:
        step.incomingShift = QPointF(0, height * rest);
        break;
    case TransitionKind::wipeLeft:
        // The window is fixed to the right edge and grows leftwards: a width of 1000 at p = 0.25
        // gives x 750 and width 250.
        step.incomingWindow = QRectF(width - p * width, 0, p * width, height);
        break;
    case TransitionKind::wipeRight:
        step.incomingWindow = QRectF(0, 0, p * width, height);
        break;
    case TransitionKind::wipeDown:
        step.incomingWindow = QRectF(0, 0, width, p * height);
        break;
    case TransitionKind::split:
        // Opens from the centre line to both sides: a width of 1000 at p = 0.25 gives 375 to 625.
        step.incomingWindow = QRectF(width / 2 - p * width / 2, 0, p * width, height);
        break;
    case TransitionKind::circle:
        // Ends at half the diagonal, the distance from the frame's centre to a corner.
        step.circleRadius = 0.5 * std::hypot(width, height) * p;
        break;
    case TransitionKind::spin: {
        // Counter-clockwise on screen up to the middle, then back from the other side.
        const double angle = p < 0.5 ? std::numbers::pi * p : std::numbers::pi * (p - 1);
        // The turn nears −90° as p approaches 0.5, jumps to +90° there and returns to 0. The scale
        // depends on the angle's size alone, so it peaks at about 2.57 without a jump, and the
        // jump falls where `incomingShown` switches.
        step.rotation = -angle * kRadiansToDegrees;
        step.spinScale = 1 + std::abs(angle);
        break;
    }
    case TransitionKind::glitch:
        // The sign flips from frame to frame. Testing for a non-zero remainder also works for
        // negative odd frames, whose remainder is −1.
        step.channelShift = 0.04 * width * step.middle * (frame % 2 != 0 ? -1 : 1);
        break;
    case TransitionKind::whip:
        step.blurRadius = 60 * step.middle * pixelScale;
        // Slides to −0.3 of the width, jumps to +0.3 at p = 0.5 and settles at 0, in time with the
        // change of the shown picture.
        step.shownShift = QPointF(p < 0.5 ? -p * 0.6 * width : rest * 0.6 * width, 0);
        break;
    }
    return step;
}

EffectKind effectKindOf(const QString &kind)
{
    static const std::pair<QLatin1StringView, EffectKind> names[] = {
        {QLatin1StringView("blur"), EffectKind::blur},
        {QLatin1StringView("vignette"), EffectKind::vignette},
        {QLatin1StringView("grain"), EffectKind::grain},
        {QLatin1StringView("sharpen"), EffectKind::sharpen},
        {QLatin1StringView("letterbox"), EffectKind::letterbox},
        {QLatin1StringView("black-white"), EffectKind::blackWhite},
        {QLatin1StringView("sepia"), EffectKind::sepia},
        {QLatin1StringView("shake"), EffectKind::shake},
        {QLatin1StringView("zoom-pulse"), EffectKind::zoomPulse},
        {QLatin1StringView("flash"), EffectKind::flash},
        {QLatin1StringView("strobe"), EffectKind::strobe},
        {QLatin1StringView("slow-zoom"), EffectKind::slowZoom},
        {QLatin1StringView("rgb-split"), EffectKind::rgbSplit},
        {QLatin1StringView("vhs"), EffectKind::vhs},
        {QLatin1StringView("light-leak"), EffectKind::lightLeak},
        {QLatin1StringView("scanlines"), EffectKind::scanlines},
        {QLatin1StringView("posterize"), EffectKind::posterize},
        {QLatin1StringView("bloom"), EffectKind::bloom},
        {QLatin1StringView("dreamy"), EffectKind::dreamy},
        {QLatin1StringView("pixelate"), EffectKind::pixelate},
        {QLatin1StringView("mirror"), EffectKind::mirror},
        {QLatin1StringView("kaleidoscope"), EffectKind::kaleidoscope},
        {QLatin1StringView("comic"), EffectKind::comic},
        {QLatin1StringView("edges"), EffectKind::edges},
        {QLatin1StringView("invert"), EffectKind::invert},
    };
    return kindOf(kind, names, EffectKind::none);
}

double effectIntensity(double intensity)
{
    // Not a number means full strength; `std::clamp` would have passed it on.
    if (std::isnan(intensity))
        return 1;
    return std::clamp(intensity, 0.0, 1.0);
}

EffectStep effectStep(const QString &kind, qint64 frame, double intensity, double elapsed, QSizeF size,
                      double pixelScale)
{
    const double width = size.width();
    const double height = size.height();
    const double longest = std::max(width, height);
    const QPointF centre(width / 2, height / 2);
    // Scan lines are a 360th of the height, never thinner than one and a half render pixels.
    const double lineHeight = std::max(height / 360, 1.5 * pixelScale);
    EffectStep step;
    step.kind = effectKindOf(kind);
    const double i = effectIntensity(intensity);
    step.intensity = i;
    switch (step.kind) {
    case EffectKind::none:
        break;
    case EffectKind::blur:
        // Even intensity 0 keeps a radius of 2 before scaling; 0.5 gives 17.
        step.radius = (2 + 30 * i) * pixelScale;
        break;
    case EffectKind::vignette:
        step.centre = centre;
        // A stronger setting draws the radius in: for a longest side of 1920 it goes from 1440
        // down to 768.
        step.radius = (0.75 - 0.35 * i) * longest;
        step.strength = 0.6 + 0.4 * i;
        break;
    case EffectKind::grain:
        step.amount = i;
        // Seeding with the frame number lets the pattern differ between frames yet repeat when the
        // same frame is rendered again.
        step.seed = frame;
        break;
    case EffectKind::sharpen:
        step.amount = 2 * i;
        break;
    case EffectKind::letterbox:
        // For a height of 1080 the size runs from 64.8 to 172.8.
        step.size = (0.06 + 0.1 * i) * height;
        break;
    case EffectKind::blackWhite:
    case EffectKind::sepia:
    case EffectKind::kaleidoscope:
    case EffectKind::comic:
    case EffectKind::edges:
    case EffectKind::invert:
        step.amount = i;
        if (step.kind == EffectKind::kaleidoscope) {
            step.centre = centre;
            // Its mirrors turn counter-clockwise on screen, 0.3 radians a second.
            step.rotation = -0.3 * elapsed * kRadiansToDegrees;
        }
        break;
    case EffectKind::shake: {
        // The largest shift on either axis: 25 for a width of 1000 at full intensity. The two
        // different keys below keep the axes from moving in step.
        const double reach = width * 0.025 * i;
        step.scale = 1 + 0.06 * i;
        // The second jitter moves up on screen when positive.
        step.shift = QPointF(shakeJitter(frame, 97) * reach, -shakeJitter(frame, 194) * reach);
        break;
    }
    case EffectKind::zoomPulse:
        // The absolute value makes each half wave a pulse, so one comes every 0.625 s, the first
        // peaking at 0.3125 s.
        step.scale = 1 + 0.1 * i * std::abs(std::sin(elapsed * std::numbers::pi * 1.6));
        break;
    case EffectKind::slowZoom:
        // Grows for as long as the effect lasts, with no upper limit here: 10 s at full intensity
        // reach 1.4.
        step.scale = 1 + elapsed * 0.04 * i;
        break;
    case EffectKind::flash: {
        // A white flash every 0.9 s that fades within 0.35 s.
        const double phase = std::fmod(elapsed, 0.9);
        // Full at the start of each cycle, then a straight fade: 0.07 s in leaves 0.8 of the
        // intensity, and from 0.35 s on it is 0.
        step.amount = std::clamp(1 - phase / 0.35, 0.0, 1.0) * i;
        break;
    }
    case EffectKind::strobe:
        // Two frames plain, two whitened.
        step.amount = frame % 4 > 1 ? 0.7 * i : 0;
        break;
    case EffectKind::rgbSplit:
        // Every seventh frame jumps to three times the shift: for a width of 1000 at full
        // intensity, 12 becomes 36.
        step.channelShift = width * 0.012 * i * (frame % 7 == 0 ? 3 : 1);
        break;
    case EffectKind::vhs:
        // The added half keeps some colour shift at intensity 0: 2 for a width of 1000, rising to
        // 6.
        step.channelShift = width * 0.004 * (i + 0.5);
        step.saturation = 1 - 0.3 * i;
        step.grainAmount = 0.5 * i;
        step.scanlineAmount = 0.5 * i;
        step.size = lineHeight;
        step.seed = frame;
        break;
    // The centre swings between 0.2 and 0.8 of the width, one round trip taking about 7.9 s.
    case EffectKind::lightLeak:
        // A warm glow drifting from side to side along the top of the frame.
        step.centre = QPointF(width * (0.2 + 0.6 * (0.5 + 0.5 * std::sin(0.8 * elapsed))), 0.2 * height);
        step.radius = 0.7 * longest;
        step.amount = 0.8 * i;
        break;
    case EffectKind::scanlines:
        step.amount = i;
        step.size = lineHeight;
        break;
    case EffectKind::posterize:
        // Falls from 12 to 3 and is not rounded here, so 0.5 gives 7.5.
        step.levels = 12 - 9 * i;
        break;
    case EffectKind::bloom:
        step.radius = (10 + 20 * i) * pixelScale;
        step.amount = 1.2 * i;
        break;
    case EffectKind::dreamy:
        step.radius = 12 * pixelScale;
        step.amount = 0.7 * i;
        break;
    case EffectKind::pixelate:
        step.size = (6 + 40 * i) * pixelScale;
        step.centre = centre;
        break;
    case EffectKind::mirror:
        // A mirror has no half strength, so any intensity above 0 switches it fully on.
        step.amount = i > 0 ? 1 : 0;
        break;
    }
    return step;
}

double shakeJitter(qint64 frame, quint64 key)
{
    const quint64 h = mixed(quint64(frame) * 2654435761ULL + key);
    // The remainder 0…2000 maps to −1…1 in steps of 0.001, with 1000 giving 0. The unsigned
    // conversion above makes negative frames wrap rather than overflow.
    return double(h % 2001) / 1000.0 - 1;
}

// The result lies between −4095 and 4095, and seeds 4096 apart with the same sign share it. Seed 1
// gives 7919 − 4096 = 3823, and seed −1 gives −3823.
qint64 grainOffset(qint64 seed)
{
    // Reduced first so no seed overflows; the remainder keeps the product's sign as the whole product's would.
    return (seed % 4096) * 7919 % 4096;
}

float grainNoise(qint64 x, qint64 y)
{
    quint64 h = mixed(quint64(x) * 2654435761ULL + quint64(y) * 0x9E3779B97F4A7C15ULL);
    // A last avalanche so that neighbouring points share no low bits.
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ULL;
    h ^= h >> 32;
    // Keeps the top 24 bits, which a float holds exactly, so the result is at least 0 and stays
    // below 1 without rounding up to it.
    return float(h >> 40) * (1.0f / 16777216.0f);
}

// An amount of 0 is the clip at rest and 1 is fully away. An intro therefore runs from 1 to 0 and
// an outro from 0 to 1, and `side` mirrors slides and spins between the two.
AnimationPose animationPose(const QString &kind, bool leaving, double amount)
{
    const double x = amount;
    const double side = leaving ? -1 : 1;
    AnimationPose pose;
    // The plain fade is the starting point: a kind with no branch below simply fades, and some
    // branches replace this opacity.
    pose.opacity = 1 - x;
    if (kind == QLatin1StringView("slide-left")) {
        pose.offsetX = side * x;
        pose.opacity = 1 - 0.3 * x;
    } else if (kind == QLatin1StringView("slide-right")) {
        pose.offsetX = -side * x;
        pose.opacity = 1 - 0.3 * x;
    } else if (kind == QLatin1StringView("slide-up")) {
        pose.offsetY = side * 0.3 * x;
    } else if (kind == QLatin1StringView("slide-down")) {
        pose.offsetY = -side * 0.3 * x;
    } else if (kind == QLatin1StringView("zoom-in")) {
        // Both directions grow: a clip enters from 0.5 up to 1 and leaves from 1 up to 1.6.
        pose.scale = leaving ? 1 + 0.6 * x : 1 - 0.5 * x;
    } else if (kind == QLatin1StringView("zoom-out")) {
        pose.scale = leaving ? 1 - 0.6 * x : 1 + 0.5 * x;
    } else if (kind == QLatin1StringView("pop")) {
        // Grows past its size to 1.1 and settles back.
        const double q = 1 - x;
        // Both pieces give 1.1 at q = 0.7, so the size does not jump. At q = 0.35 the scale is
        // 0.7, and at q = 1 it is back to 1.
        pose.scale = q < 0.7 ? 0.3 + 0.8 * q / 0.7 : 1.1 - 0.1 * (q - 0.7) / 0.3;
        pose.opacity = std::min(2 * q, 1.0);
    } else if (kind == QLatin1StringView("spin")) {
        pose.rotation = -side * 180 * x;
        pose.scale = 1 - 0.7 * x;
    } else if (kind == QLatin1StringView("blur")) {
        pose.blur = 30 * x;
        pose.opacity = 1 - 0.6 * x;
    } else if (kind == QLatin1StringView("typewriter")) {
        pose.reveal = 1 - x;
        // Undoes the fade, so that the text appears by its reveal alone.
        pose.opacity = 1;
    }
    return pose;
}

AnimationPose combinedPose(const std::optional<EditRecipe::Animation> &intro,
                           const std::optional<EditRecipe::Animation> &outro,
                           const std::optional<EditRecipe::Animation> &loop, double time, double duration)
{
    const auto length = [duration](const EditRecipe::Animation &animation) {
        double seconds = animation.duration.value_or(0.5);
        // Written as a negated comparison so that not a number also falls back to the shortest
        // length.
        if (!(seconds >= kShortestAnimation))
            seconds = kShortestAnimation;
        // An animation never outlasts its clip: the default 0.5 s becomes 0.3 s in a clip of 0.3
        // s.
        return std::min(seconds, duration);
    };
    // How far along an animation of `seconds` is at `at` seconds into it, 0…1.
    const auto along = [](double at, double seconds) {
        // A clip without length gives 0 seconds here; it counts as complete instead of dividing by
        // zero.
        return seconds > 0 ? std::clamp(at / seconds, 0.0, 1.0) : 1.0;
    };

    AnimationPose pose;
    if (intro) {
        const double seconds = length(*intro);
        if (time < seconds) {
            // Easing is applied to the time and then reversed, so the pose starts fully away and
            // is at rest when the intro ends.
            pose = animationPose(intro->kind, false, 1 - easeInOut(along(time, seconds)));
            pose.reveal = std::min(pose.reveal, 1.0);
        }
    }
    if (outro) {
        const double seconds = length(*outro);
        // Seconds since the outro began, negative before that. In a 5 s clip with a 1 s outro,
        // time 4.25 gives 0.25, which eases to an amount of 0.125.
        const double into = time - (duration - seconds);
        if (into > 0) {
            const AnimationPose leaving = animationPose(outro->kind, true, easeInOut(along(into, seconds)));
            // In a short clip the intro may still be running, so the two poses are joined:
            // offsets, rotation and blur add up, scale and opacity multiply, and the smaller
            // reveal wins.
            pose.offsetX += leaving.offsetX;
            pose.offsetY += leaving.offsetY;
            pose.rotation += leaving.rotation;
            pose.blur += leaving.blur;
            pose.scale *= leaving.scale;
            pose.opacity *= leaving.opacity;
            pose.reveal = std::min(pose.reveal, leaving.reveal);
        }
    }
    if (loop) {
        double period = loop->duration.value_or(1.2);
        if (!(period >= kShortestLoop))
            period = kShortestLoop;
        // The loop runs on clip time, so it also plays during the intro and the outro.
        const double a = 2 * std::numbers::pi * time / period;
        const QString &kind = loop->kind;
        if (kind == QLatin1StringView("pulse")) {
            pose.scale *= 1 + 0.06 * std::sin(a);
        } else if (kind == QLatin1StringView("shake")) {
            // Whole numbers of waves, seven across and five down, fit in one period, so the shake
            // repeats without a jerk.
            pose.offsetX += 0.008 * std::sin(7 * a);
            pose.offsetY += 0.006 * std::cos(5 * a);
        } else if (kind == QLatin1StringView("sway")) {
            pose.rotation += 5 * std::sin(a);
        } else if (kind == QLatin1StringView("float")) {
            pose.offsetY += 0.015 * std::sin(a);
        } else if (kind == QLatin1StringView("flicker")) {
            // Swings between half and full opacity, six times in each period.
            pose.opacity *= 0.75 + 0.25 * std::sin(6 * a);
        } else if (kind == QLatin1StringView("rotate")) {
            pose.rotation += 360 * time / period;
        } else if (kind == QLatin1StringView("ken-burns")) {
            // Follows the clip's length and ignores the period. It reaches 1.08 at the end of the
            // clip, while a clip under 1 s gets only part of the way: 0.5 s ends at 1.04.
            pose.scale *= 1 + 0.08 * std::min(time / std::max(duration, 1.0), 1.0);
        }
    }
    pose.reveal = std::min(pose.reveal, 1.0);
    return pose;
}

} // namespace tessary::editlab
