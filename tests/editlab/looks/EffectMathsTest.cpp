// The numbers behind transitions, effects and animations, without pixels: the easing, each kind's parameters at
// chosen moments (directions in frame pixels with y down), the frame-number rules, the jitter and grain offsets, the
// in and out poses, their combination and the loop kinds.
#include "Tessary/editlab/looks/EffectMaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace tessary::editlab {
namespace {

// Absolute tolerance for results that carry rounding. Values that must come out exactly, such as
// clamped ends, are compared with EXPECT_EQ instead.
constexpr double kNear = 1e-9;
// Width W is 64 and height H is 36. As they differ, a formula that takes the wrong side gives a
// different number: 0.875 of the width is 56, of the height 31.5.
const QSizeF kMathsFrame(64, 36);

// Returns an optional so that the result can be passed straight to combinedPose(). Without a
// duration the field stays empty, which selects the default length there.
std::optional<EditRecipe::Animation> animationOf(const QString &kind, std::optional<double> duration = std::nullopt)
{
    return EditRecipe::Animation{kind, duration};
}

// Compares field by field, so a failure names the value that is off, and adds the case's name from
// the caller's table. A field added to AnimationPose has to be added here too, or it goes
// unchecked.
void expectPose(const AnimationPose &pose, const AnimationPose &expected, const std::string &where)
{
    EXPECT_NEAR(pose.offsetX, expected.offsetX, kNear) << where;
    EXPECT_NEAR(pose.offsetY, expected.offsetY, kNear) << where;
    EXPECT_NEAR(pose.scale, expected.scale, kNear) << where;
    EXPECT_NEAR(pose.rotation, expected.rotation, kNear) << where;
    EXPECT_NEAR(pose.opacity, expected.opacity, kNear) << where;
    EXPECT_NEAR(pose.blur, expected.blur, kNear) << where;
    EXPECT_NEAR(pose.reveal, expected.reveal, kNear) << where;
}

// The values are matched by position, so the parameters must stay in the order of the fields of
// AnimationPose. An item at rest is 0, 0, 1, 0, 1, 0, 1: unmoved, full size, unturned, opaque,
// sharp and wholly revealed.
AnimationPose poseWith(double offsetX, double offsetY, double scale, double rotation, double opacity, double blur,
                       double reveal)
{
    return AnimationPose{offsetX, offsetY, scale, rotation, opacity, blur, reveal};
}

// The points fit 2x² in the first half and 1 − 2(1 − x)² in the second: 0.25 gives 2 · 0.0625 =
// 0.125, and 0.75 gives 1 − 2 · 0.0625 = 0.875. Many numbers in the tests below are this curve
// applied to a linear progress.
TEST(EffectMaths, EaseInOutIsTheQuadraticCurve)
{
    const std::pair<double, double> points[] = {{0, 0}, {0.25, 0.125}, {0.5, 0.5}, {0.75, 0.875}, {1, 1}, {0.1, 0.02}};
    for (const auto &[x, y] : points)
        EXPECT_NEAR(easeInOut(x), y, kNear) << x;
}

TEST(EffectMaths, ProgressIsClampedAndUnknownKindsDissolve)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Progress outside 0…1 is held at the nearer end. Not-a-number counts as 1, a finished
    // transition, and must not spread into the results. The easing leaves 0 and 1 as they are, so
    // exact comparison works.
    const std::pair<double, double> progresses[] = {{-0.3, 0}, {0, 0}, {1, 1}, {1.7, 1}, {nan, 1}};
    for (const auto &[progress, p] : progresses) {
        const TransitionStep step = transitionStep(QStringLiteral("dissolve"), progress, 0, kMathsFrame);
        EXPECT_EQ(step.p, p) << progress;
        EXPECT_EQ(step.amount, p) << progress;
        EXPECT_EQ(step.middle, 0) << progress;
    }
    // A kind that is not recognised falls back to dissolve instead of failing. "push left" with a
    // space is not taken for push-left. The whip check below shows that a known kind does not take
    // the fall-back.
    for (const QString &kind : {QStringLiteral("Dissolve"), QString(), QStringLiteral("sparkle"),
                                QStringLiteral("push left")})
        EXPECT_EQ(transitionKindOf(kind), TransitionKind::dissolve) << kind.toStdString();
    EXPECT_EQ(transitionKindOf(QStringLiteral("whip")), TransitionKind::whip);
}

TEST(EffectMaths, TransitionParametersAtChosenMoments)
{
    // Push-up a quarter of the way in (p = 0.125): the incoming picture 0.875·H below its place, the outgoing one
    // 0.125·H above.
    TransitionStep step = transitionStep(QStringLiteral("push-up"), 0.25, 0, kMathsFrame);
    // p is the eased progress, not the one passed in: 0.25 becomes 0.125. The shifts that follow
    // are fractions of the frame worked out from p.
    EXPECT_DOUBLE_EQ(step.p, 0.125);
    EXPECT_EQ(step.incomingShift, QPointF(0, 31.5));
    EXPECT_EQ(step.outgoingShift, QPointF(0, -4.5));

    step = transitionStep(QStringLiteral("push-left"), 0.25, 0, kMathsFrame);
    // 0.125 · 64 = 8 pixels out and 0.875 · 64 = 56 still to go. The two shifts lie exactly one
    // frame width apart, so the pictures stay edge to edge without a gap or an overlap.
    EXPECT_EQ(step.outgoingShift, QPointF(-8, 0));
    EXPECT_EQ(step.incomingShift, QPointF(56, 0));
    step = transitionStep(QStringLiteral("push-right"), 0.25, 0, kMathsFrame);
    EXPECT_EQ(step.outgoingShift, QPointF(8, 0));
    EXPECT_EQ(step.incomingShift, QPointF(-56, 0));
    // Slides move only the incoming picture: in from the right, up from below.
    step = transitionStep(QStringLiteral("slide-left"), 0.25, 0, kMathsFrame);
    // A default QPointF is (0, 0), so the outgoing picture stays in place while the incoming one
    // covers it.
    EXPECT_EQ(step.outgoingShift, QPointF());
    EXPECT_EQ(step.incomingShift, QPointF(56, 0));
    step = transitionStep(QStringLiteral("slide-up"), 0.25, 0, kMathsFrame);
    EXPECT_EQ(step.incomingShift, QPointF(0, 31.5));

    // Wipes halfway: from the right edge, from the left edge, from the top, and the split from the middle.
    const std::pair<QString, QRectF> windows[] = {
        {QStringLiteral("wipe-left"), QRectF(32, 0, 32, 36)},
        {QStringLiteral("wipe-right"), QRectF(0, 0, 32, 36)},
        {QStringLiteral("wipe-down"), QRectF(0, 0, 64, 18)},
        {QStringLiteral("split"), QRectF(16, 0, 32, 36)},
    };
    // Halfway the eased progress is also 0.5, so each window covers half of the 64 × 36 frame. The
    // split is centred: 16 pixels are left free on either side of its 32.
    for (const auto &[kind, window] : windows)
        EXPECT_EQ(transitionStep(kind, 0.5, 0, kMathsFrame).incomingWindow, window) << kind.toStdString();
    // A quarter of the diagonal, about 18.4 pixels here, is half the way from the centre of the
    // frame to a corner.
    EXPECT_DOUBLE_EQ(transitionStep(QStringLiteral("circle"), 0.5, 0, kMathsFrame).circleRadius,
                     0.25 * std::hypot(64.0, 36.0));

    // Dips: the outgoing picture into the colour, then the colour into the incoming one; pure colour halfway.
    step = transitionStep(QStringLiteral("dip-black"), 0.25, 0, kMathsFrame);
    // Colour rises and falls as twice the eased distance from the nearer end: 2 · 0.125 = 0.25 at
    // a quarter, 1 at the middle, and 2 · (1 − 0.875) = 0.25 again at three quarters. baseIncoming
    // tells which picture lies under the colour, and so separates the two moments with equal
    // amounts.
    EXPECT_FALSE(step.baseIncoming);
    EXPECT_DOUBLE_EQ(step.amount, 0.25);
    EXPECT_EQ(step.colour, (std::array<float, 4>{0, 0, 0, 1}));
    step = transitionStep(QStringLiteral("dip-white"), 0.5, 0, kMathsFrame);
    EXPECT_EQ(step.amount, 1);
    EXPECT_EQ(step.colour, (std::array<float, 4>{1, 1, 1, 1}));
    step = transitionStep(QStringLiteral("dip-white"), 0.75, 0, kMathsFrame);
    EXPECT_TRUE(step.baseIncoming);
    EXPECT_DOUBLE_EQ(step.amount, 0.25);
    // The flash is white at its peak, over the picture of the moment.
    step = transitionStep(QStringLiteral("flash"), 0.5, 0, kMathsFrame);
    EXPECT_EQ(step.amount, 1);
    // Exactly at the middle the incoming picture already counts as the picture of the moment.
    EXPECT_TRUE(step.baseIncoming);

    // Blur radius 30 at the middle (half of it on a picture half the render size), none at the ends.
    EXPECT_EQ(transitionStep(QStringLiteral("blur"), 0.5, 0, kMathsFrame).blurRadius, 30);
    // The last argument is the scale of the render. Lengths given in pixels shrink with it, 30 ·
    // 0.5 = 15, so a small preview looks like the full-size result.
    EXPECT_EQ(transitionStep(QStringLiteral("blur"), 0.5, 0, kMathsFrame, 0.5).blurRadius, 15);
    EXPECT_EQ(transitionStep(QStringLiteral("blur"), 0, 0, kMathsFrame).blurRadius, 0);
    // Besides the blur the pictures are mixed, and the mix is the eased progress: half of each at
    // the middle.
    EXPECT_DOUBLE_EQ(transitionStep(QStringLiteral("blur"), 0.5, 0, kMathsFrame).amount, 0.5);

    // Spin halfway: the incoming picture turned a quarter clockwise on screen and scaled by 1 + π/2; a quarter of
    // the way in, the outgoing picture turning the other way.
    step = transitionStep(QStringLiteral("spin"), 0.5, 0, kMathsFrame);
    // The switch of pictures happens at the middle itself: 0.5 already shows the incoming one.
    EXPECT_TRUE(step.incomingShown);
    EXPECT_DOUBLE_EQ(step.rotation, 90);
    // The scale is 1 plus the angle turned in radians: 90 degrees is π/2 here, and the 22.5
    // degrees below are π/8.
    EXPECT_DOUBLE_EQ(step.spinScale, 1 + std::numbers::pi / 2);
    step = transitionStep(QStringLiteral("spin"), 0.25, 0, kMathsFrame);
    EXPECT_FALSE(step.incomingShown);
    // The outgoing picture turns by 180 · p the other way: 180 · 0.125 = 22.5 degrees.
    EXPECT_DOUBLE_EQ(step.rotation, -22.5);
    EXPECT_DOUBLE_EQ(step.spinScale, 1 + std::numbers::pi / 8);

    // Whip halfway: the incoming picture 0.3·W to the right under a radius-60 blur; earlier the outgoing one moving
    // left.
    step = transitionStep(QStringLiteral("whip"), 0.5, 0, kMathsFrame);
    EXPECT_TRUE(step.incomingShown);
    // The incoming picture still has 0.6 · (1 − 0.5) = 0.3 of the width to travel, 19.2 pixels.
    // The outgoing one below has gone 0.6 · 0.125 of it, 4.8 pixels to the left, so the motion
    // keeps one direction across the switch.
    EXPECT_DOUBLE_EQ(step.shownShift.x(), 0.3 * 64);
    EXPECT_EQ(step.blurRadius, 60);
    step = transitionStep(QStringLiteral("whip"), 0.25, 0, kMathsFrame);
    EXPECT_FALSE(step.incomingShown);
    EXPECT_DOUBLE_EQ(step.shownShift.x(), -0.125 * 0.6 * 64);

    step = transitionStep(QStringLiteral("zoom-in"), 0.5, 0, kMathsFrame);
    // On zoom-in the outgoing picture grows past the frame while the incoming one is still below
    // full size. Zoom-out turns both directions round, but its numbers are not an exact mirror:
    // the larger picture is at 1.25, not 1.3.
    EXPECT_DOUBLE_EQ(step.outgoingScale, 1.3);
    EXPECT_DOUBLE_EQ(step.incomingScale, 0.85);
    step = transitionStep(QStringLiteral("zoom-out"), 0.5, 0, kMathsFrame);
    EXPECT_DOUBLE_EQ(step.outgoingScale, 0.85);
    EXPECT_DOUBLE_EQ(step.incomingScale, 1.25);
}

// The sign follows the parity of the frame number: even frames shift one way, the odd frame after
// each the other. The size is 0.04 · 64 = 2.56 pixels at the middle.
TEST(EffectMaths, GlitchSplitsTheOtherWayOnEveryOtherFrame)
{
    for (const qint64 frame : {qint64(0), qint64(4), qint64(1000)}) {
        EXPECT_DOUBLE_EQ(transitionStep(QStringLiteral("glitch"), 0.5, frame, kMathsFrame).channelShift, 2.56);
        EXPECT_DOUBLE_EQ(transitionStep(QStringLiteral("glitch"), 0.5, frame + 1, kMathsFrame).channelShift, -2.56);
    }
    // At the start of the transition there is no shift, on an odd frame either.
    EXPECT_EQ(transitionStep(QStringLiteral("glitch"), 0, 3, kMathsFrame).channelShift, 0);
}

TEST(EffectMaths, IntensityIsClampedAndSomeEffectsStillActAtZero)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(effectIntensity(1.5), 1);
    EXPECT_EQ(effectIntensity(-0.4), 0);
    // Not-a-number counts as full intensity, in the same way as the progress of a transition does.
    EXPECT_EQ(effectIntensity(nan), 1);
    EXPECT_EQ(effectIntensity(0.25), 0.25);
    // The clamp has to come before anything is derived from the intensity. Comparing the radius,
    // size and channel shift for 1.5 with those for 1 shows this, where checking the stored
    // intensity alone would not.
    for (const QString &kind : {QStringLiteral("blur"), QStringLiteral("vhs"), QStringLiteral("pixelate")}) {
        const EffectStep over = effectStep(kind, 3, 1.5, 0.2, kMathsFrame);
        const EffectStep one = effectStep(kind, 3, 1, 0.2, kMathsFrame);
        EXPECT_EQ(over.intensity, 1);
        EXPECT_EQ(over.radius, one.radius);
        EXPECT_EQ(over.size, one.size);
        EXPECT_EQ(over.channelShift, one.channelShift);
        EXPECT_EQ(effectStep(kind, 3, -2, 0.2, kMathsFrame).intensity, 0);
    }

    // Zero intensity is the weakest setting of these effects, not their absence: the blur runs
    // from radius 2 at 0 to 32 at 1. To switch such an effect off it has to be left out.
    EXPECT_EQ(effectStep(QStringLiteral("blur"), 0, 0, 0, kMathsFrame).radius, 2);
    EXPECT_EQ(effectStep(QStringLiteral("blur"), 0, 1, 0, kMathsFrame).radius, 32);
    EXPECT_DOUBLE_EQ(effectStep(QStringLiteral("letterbox"), 0, 0, 0, kMathsFrame).size, 0.06 * 36);
    // Posterize runs downwards, since fewer levels make a stronger effect: 12 at intensity 0, 3 at
    // intensity 1.
    EXPECT_EQ(effectStep(QStringLiteral("posterize"), 0, 0, 0, kMathsFrame).levels, 12);
    EXPECT_EQ(effectStep(QStringLiteral("posterize"), 0, 1, 0, kMathsFrame).levels, 3);
    EXPECT_EQ(effectStep(QStringLiteral("pixelate"), 0, 0, 0, kMathsFrame).size, 6);
    // The block size is a pixel length and follows the render scale: 6 · 0.5 = 3.
    EXPECT_EQ(effectStep(QStringLiteral("pixelate"), 0, 0, 0, kMathsFrame, 0.5).size, 3);
    const EffectStep vignette = effectStep(QStringLiteral("vignette"), 0, 0, 0, kMathsFrame);
    EXPECT_DOUBLE_EQ(vignette.strength, 0.6);
    // The radius is taken from the width, 0.75 · 64 = 48, while the centre is half of each side.
    EXPECT_DOUBLE_EQ(vignette.radius, 0.75 * 64);
    EXPECT_EQ(vignette.centre, QPointF(32, 18));
    // What the frame turns into is weighed by the intensity: nothing at 0.
    for (const QString &kind : {QStringLiteral("black-white"), QStringLiteral("invert"), QStringLiteral("comic"),
                                QStringLiteral("edges"), QStringLiteral("kaleidoscope"), QStringLiteral("mirror"),
                                QStringLiteral("grain"), QStringLiteral("flash"), QStringLiteral("strobe")})
        EXPECT_EQ(effectStep(kind, 2, 0, 0, kMathsFrame).amount, 0) << kind.toStdString();
}

// Some effects are driven by the frame number and others by the elapsed seconds. Each group of
// checks holds one of the two fixed and changes the other, so a formula that reads the wrong one
// fails.
TEST(EffectMaths, FrameNumberAndElapsedTimeRules)
{
    // Strobe: two frames plain, two whitened.
    for (qint64 frame = 0; frame < 12; ++frame)
        EXPECT_DOUBLE_EQ(effectStep(QStringLiteral("strobe"), frame, 1, 0, kMathsFrame).amount,
                         frame % 4 >= 2 ? 0.7 : 0)
            << frame;
    // rgb-split triples its offset on multiples of 7.
    for (const qint64 frame : {0, 7, 14, 700})
        EXPECT_DOUBLE_EQ(effectStep(QStringLiteral("rgb-split"), frame, 0.5, 0, kMathsFrame).channelShift,
                         3 * 0.012 * 64 * 0.5)
            << frame;
    // The neighbours of the multiples of 7 keep the plain offset, 0.012 · 64 · 0.5 = 0.384 pixels,
    // against 1.152 on the multiples themselves.
    for (const qint64 frame : {1, 6, 8, 13})
        EXPECT_DOUBLE_EQ(effectStep(QStringLiteral("rgb-split"), frame, 0.5, 0, kMathsFrame).channelShift,
                         0.012 * 64 * 0.5)
            << frame;
    // vhs on frame 3 at intensity 1 splits by 0.006·W.
    const EffectStep vhs = effectStep(QStringLiteral("vhs"), 3, 1, 0, kMathsFrame);
    // 0.006 · 64 = 0.384 pixels, again a fraction of the width and not of the height.
    EXPECT_DOUBLE_EQ(vhs.channelShift, 0.006 * 64);
    EXPECT_DOUBLE_EQ(vhs.saturation, 0.7);
    EXPECT_DOUBLE_EQ(vhs.grainAmount, 0.5);
    EXPECT_DOUBLE_EQ(vhs.scanlineAmount, 0.5);
    // The frame number itself seeds the grain, so rendering the same frame again gives the same
    // pattern.
    EXPECT_EQ(vhs.seed, 3);
    // Scan lines a 360th of the height, at least 1.5 render pixels.
    EXPECT_DOUBLE_EQ(vhs.size, 1.5);
    // On a full-size frame the rule gives 1080 / 360 = 3 pixels. On the 36-pixel frame above it
    // would give 0.1, so the lower limit of 1.5 applies there.
    EXPECT_DOUBLE_EQ(effectStep(QStringLiteral("scanlines"), 0, 1, 0, QSizeF(1920, 1080)).size, 3);

    // Flash: white at the start of every 0.9 s, gone 0.35 s later.
    const std::pair<double, double> flashes[] = {{0, 0.8}, {0.175, 0.4}, {0.35, 0}, {0.6, 0}, {0.9, 0.8},
                                                 {1.075, 0.4}};
    // The white fades in a straight line from the intensity: 0.8 · (1 − 0.175 / 0.35) = 0.4. At
    // 1.075 s the second flash is 0.175 s old and gives the same 0.4. The frame number stays at 9,
    // so the changes come from the time alone.
    for (const auto &[elapsed, amount] : flashes)
        EXPECT_NEAR(effectStep(QStringLiteral("flash"), 9, 0.8, elapsed, kMathsFrame).amount, amount, 1e-9)
            << elapsed;

    // The frame number is 0 in these three scale checks, so the zooms have to follow the elapsed
    // time.
    EXPECT_DOUBLE_EQ(effectStep(QStringLiteral("zoom-pulse"), 0, 1, 0.3125, kMathsFrame).scale, 1.1);
    EXPECT_DOUBLE_EQ(effectStep(QStringLiteral("zoom-pulse"), 0, 1, 0, kMathsFrame).scale, 1);
    EXPECT_DOUBLE_EQ(effectStep(QStringLiteral("slow-zoom"), 0, 0.5, 2, kMathsFrame).scale, 1.04);
    const EffectStep leak = effectStep(QStringLiteral("light-leak"), 0, 1, 0, kMathsFrame);
    // The leak sits in the middle across and a fifth of the height down, 0.2 · 36 = 7.2; its
    // radius of 44.8 pixels is again taken from the width.
    EXPECT_EQ(leak.centre, QPointF(32, 7.2));
    EXPECT_DOUBLE_EQ(leak.radius, 0.7 * 64);
    EXPECT_DOUBLE_EQ(leak.amount, 0.8);
    // The kaleidoscope's mirrors turn 0.3 radians a second counter-clockwise.
    EXPECT_DOUBLE_EQ(effectStep(QStringLiteral("kaleidoscope"), 0, 1, 2, kMathsFrame).rotation,
                     -0.6 * 180 / std::numbers::pi);
}

// The shake looks random but has to be repeatable: preview and export of one frame must agree. The
// table therefore fixes values for given frame numbers, and a changed hash or constant shows up
// here.
TEST(EffectMaths, ShakeJitterAndGrainOffsetComeFromTheFrameNumber)
{
    struct Case {
        qint64 frame;
        double across;
        double down;
    };
    const Case cases[] = {{0, 0.972, 0.943}, {1, -0.18, -0.726}, {2, -0.643, 0.279}, {30, -0.423, 0.255},
                          {12345, -0.495, 0.328}};
    for (const Case &c : cases) {
        // The second argument separates the two directions: the same frame gives unrelated values
        // for 97 and 194, so the picture does not move along one diagonal.
        EXPECT_NEAR(shakeJitter(c.frame, 97), c.across, 1e-12) << c.frame;
        EXPECT_NEAR(shakeJitter(c.frame, 194), c.down, 1e-12) << c.frame;
        // The shake scales both by the width; up on screen is a negative y.
        const EffectStep shake = effectStep(QStringLiteral("shake"), c.frame, 1, 7.5, kMathsFrame);
        EXPECT_DOUBLE_EQ(shake.scale, 1.06);
        // On frame 0 this is 0.972 · 64 · 0.025 = 1.5552 pixels to the right, and the line below
        // gives 0.943 · 1.6 = 1.5088 pixels up. The elapsed time of 7.5 s plays no part.
        EXPECT_NEAR(shake.shift.x(), c.across * 64 * 0.025, 1e-9);
        EXPECT_NEAR(shake.shift.y(), -c.down * 64 * 0.025, 1e-9);
    }
    // The offset is seed · 3823 with the remainder by 4096, and the remainder keeps the sign of
    // the seed: 2 gives 7646 − 4096 = 3550. 10^15 is a multiple of 4096, so the two huge seeds act
    // like 1 and −3, and −3 gives −11469 + 8192 = −3277. This needs 64-bit arithmetic.
    const std::pair<qint64, qint64> offsets[] = {{0, 0},          {1, 3823},  {-1, -3823},
                                                 {2, 3550},       {4096, 0},  {1000000000000001LL, 3823},
                                                 {-1000000000000003LL, -3277}};
    for (const auto &[seed, offset] : offsets)
        EXPECT_EQ(grainOffset(seed), offset) << seed;
    // The noise is a function of the point alone, spread over 0…1.
    double sum = 0;
    // Takes 64 · 64 = 4096 points, the divisor of the mean below. The assertions stop at the first
    // value outside the half-open range instead of reporting thousands.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const float value = grainNoise(x, y);
            ASSERT_GE(value, 0.0f);
            ASSERT_LT(value, 1.0f);
            sum += value;
        }
    EXPECT_NEAR(sum / 4096, 0.5, 0.02);
    // Asking twice for one point must give one answer, also at negative coordinates, and the point
    // next to it a different one.
    EXPECT_EQ(grainNoise(17, -4), grainNoise(17, -4));
    EXPECT_NE(grainNoise(17, -4), grainNoise(18, -4));
}

// The amount says how far the item is from rest: 0 is in place, 1 is wholly away, at the start of
// an entrance or the end of an exit. An unknown kind such as "sparkle" fades.
TEST(EffectMaths, InAndOutPosesByKind)
{
    struct Case {
        QString kind;
        // False poses an entrance, true an exit. The same kind may move in opposite directions for
        // the two, as the slide rows show.
        bool leaving;
        double amount;
        AnimationPose pose;
    };
    const Case cases[] = {
        {QStringLiteral("fade"), false, 0.4, poseWith(0, 0, 1, 0, 0.6, 0, 1)},
        {QStringLiteral("sparkle"), true, 0.4, poseWith(0, 0, 1, 0, 0.6, 0, 1)},
        {QStringLiteral("slide-left"), false, 1, poseWith(1, 0, 1, 0, 0.7, 0, 1)},
        {QStringLiteral("slide-left"), true, 1, poseWith(-1, 0, 1, 0, 0.7, 0, 1)},
        {QStringLiteral("slide-right"), false, 0.5, poseWith(-0.5, 0, 1, 0, 0.85, 0, 1)},
        {QStringLiteral("slide-right"), true, 0.5, poseWith(0.5, 0, 1, 0, 0.85, 0, 1)},
        // Rises from below on entering; leaves upwards.
        {QStringLiteral("slide-up"), false, 1, poseWith(0, 0.3, 1, 0, 0, 0, 1)},
        {QStringLiteral("slide-up"), true, 1, poseWith(0, -0.3, 1, 0, 0, 0, 1)},
        {QStringLiteral("slide-down"), false, 1, poseWith(0, -0.3, 1, 0, 0, 0, 1)},
        {QStringLiteral("zoom-in"), false, 1, poseWith(0, 0, 0.5, 0, 0, 0, 1)},
        {QStringLiteral("zoom-in"), true, 1, poseWith(0, 0, 1.6, 0, 0, 0, 1)},
        {QStringLiteral("zoom-out"), false, 1, poseWith(0, 0, 1.5, 0, 0, 0, 1)},
        {QStringLiteral("zoom-out"), true, 1, poseWith(0, 0, 0.4, 0, 0, 0, 1)},
        // Pop overshoots to 1.1 at q = 0.7 and settles at 1.
        {QStringLiteral("pop"), false, 0.3, poseWith(0, 0, 1.1, 0, 1, 0, 1)},
        {QStringLiteral("pop"), false, 1, poseWith(0, 0, 0.3, 0, 0, 0, 1)},
        {QStringLiteral("pop"), true, 0, poseWith(0, 0, 1, 0, 1, 0, 1)},
        {QStringLiteral("pop"), true, 0.65, poseWith(0, 0, 0.3 + 0.8 * 0.35 / 0.7, 0, 0.7, 0, 1)},
        {QStringLiteral("spin"), false, 1, poseWith(0, 0, 0.3, -180, 0, 0, 1)},
        {QStringLiteral("spin"), true, 0.5, poseWith(0, 0, 0.65, 90, 0.5, 0, 1)},
        {QStringLiteral("blur"), false, 0.5, poseWith(0, 0, 1, 0, 0.7, 15, 1)},
        {QStringLiteral("typewriter"), false, 0.25, poseWith(0, 0, 1, 0, 1, 0, 0.75)},
        {QStringLiteral("typewriter"), true, 1, poseWith(0, 0, 1, 0, 1, 0, 0)},
    };
    // The poses are linear in the amount for most kinds, easing being applied before this call.
    // Spin out at 0.5 gives a scale of 1 − 0.7 · 0.5 = 0.65 and a turn of 180 · 0.5 = 90 degrees.
    // Pop out at 0.65 has q = 0.35: scale 0.3 + 0.4 = 0.7, opacity 2 · 0.35 = 0.7.
    for (const Case &c : cases)
        expectPose(animationPose(c.kind, c.leaving, c.amount), c.pose,
                   c.kind.toStdString() + (c.leaving ? " out " : " in ") + std::to_string(c.amount));
}

// combinedPose() turns a moment into an eased amount for each side and joins the poses. The
// entrance counts from the item's start and the exit back from its end: in a 2 s item the default
// half second of exit starts at 1.5, so 1.75 is halfway.
TEST(EffectMaths, CombinedPoseOverAnItemsLife)
{
    struct Case {
        std::string name;
        std::optional<EditRecipe::Animation> intro;
        std::optional<EditRecipe::Animation> outro;
        // Seconds since the item's start, not a position on the timeline; duration is the item's
        // whole length in seconds.
        double time;
        double duration;
        AnimationPose pose;
    };
    const auto slideLeft = animationOf(QStringLiteral("slide-left"));
    const auto fade = animationOf(QStringLiteral("fade"));
    // The overlap rows trace as follows: at 0.3 of 0.6 s the entrance has 0.4 of its half second
    // left, eased to 2 · 0.4² = 0.32. The exit began at 0.1 and is also 0.4 through, so 0.32 as
    // well. Zoom-in then scales by 1 + 0.6 · 0.32 = 1.192. Two reveals of 0.68 stay at 0.68, where
    // a product would give 0.4624: the smaller one counts.
    const Case cases[] = {
        {"nothing", std::nullopt, std::nullopt, 0.7, 2, AnimationPose{}},
        // A 2 s title sliding in from the right over the default half second.
        {"slide at 0", slideLeft, std::nullopt, 0, 2, poseWith(1, 0, 1, 0, 0.7, 0, 1)},
        {"slide at 0.25", slideLeft, std::nullopt, 0.25, 2, poseWith(0.5, 0, 1, 0, 0.85, 0, 1)},
        {"slide at 0.5", slideLeft, std::nullopt, 0.5, 2, AnimationPose{}},
        {"slide at 1.9", slideLeft, std::nullopt, 1.9, 2, AnimationPose{}},
        {"out at 1.75", std::nullopt, slideLeft, 1.75, 2, poseWith(-0.5, 0, 1, 0, 0.85, 0, 1)},
        {"out at its end", std::nullopt, slideLeft, 2, 2, poseWith(-1, 0, 1, 0, 0.7, 0, 1)},
        // A 0.3 s item runs both over its whole length; their opacities multiply.
        {"short item start", fade, fade, 0, 0.3, poseWith(0, 0, 1, 0, 0, 0, 1)},
        {"short item middle", fade, fade, 0.15, 0.3, poseWith(0, 0, 1, 0, 0.25, 0, 1)},
        {"short item end", fade, fade, 0.3, 0.3, poseWith(0, 0, 1, 0, 0, 0, 1)},
        // An in duration of 0.05 counts as 0.1: halfway at 0.05.
        {"floored in", animationOf(QStringLiteral("slide-up"), 0.05), std::nullopt, 0.05, 2,
         poseWith(0, 0.15, 1, 0, 0.5, 0, 1)},
        {"not a number", animationOf(QStringLiteral("slide-up"), std::numeric_limits<double>::quiet_NaN()),
         std::nullopt, 0.05, 2, poseWith(0, 0.15, 1, 0, 0.5, 0, 1)},
        // In and out at once: moves add, scales and opacities multiply.
        {"in and out", slideLeft, animationOf(QStringLiteral("zoom-in")), 0.3, 0.6,
         poseWith(0.32, 0, 1.192, 0, (1 - 0.3 * 0.32) * 0.68, 0, 1)},
        {"two reveals", animationOf(QStringLiteral("typewriter")), animationOf(QStringLiteral("typewriter")), 0.3, 0.6,
         poseWith(0, 0, 1, 0, 1, 0, 0.68)},
    };
    // The third argument is the loop animation, left empty here so that the entrance and exit are
    // tested by themselves.
    for (const Case &c : cases)
        expectPose(combinedPose(c.intro, c.outro, std::nullopt, c.time, c.duration), c.pose, c.name);

    // The reveal never passes 1, whatever the time.
    for (double time = -1; time <= 3; time += 0.05)
        EXPECT_LE(combinedPose(animationOf(QStringLiteral("typewriter")), animationOf(QStringLiteral("typewriter")),
                               animationOf(QStringLiteral("pulse")), time, 2)
                      .reveal,
                  1.0)
            << time;
}

// Loop kinds go through combinedPose() with neither entrance nor exit, so the pose is the loop's
// own. An unknown loop leaves the item at rest, unlike an unknown entrance or exit, which fades.
TEST(EffectMaths, LoopKinds)
{
    struct Case {
        std::string name;
        QString kind;
        // Travels in the animation's duration field; for a loop that is the length of one round.
        // Empty selects the kind's default.
        std::optional<double> period;
        double time;
        double duration;
        AnimationPose pose;
    };
    // Rotating 300 degrees a second is one turn in 1.2 s. The floored row has half a turn after
    // 0.1 s because its round lasts 0.2 s. Ken-burns grows by 0.08 over the item's length, but a
    // length under a second counts as one second: the 0.5 s item ends at 1 + 0.08 · 0.5 = 1.04,
    // the 10 s item at 1.08.
    const Case cases[] = {
        // 300 degrees a second without a duration; a period of 0.1 counts as 0.2.
        {"rotate half a second", QStringLiteral("rotate"), std::nullopt, 0.5, 5, poseWith(0, 0, 1, 150, 1, 0, 1)},
        {"rotate a second", QStringLiteral("rotate"), std::nullopt, 1, 5, poseWith(0, 0, 1, 300, 1, 0, 1)},
        {"rotate floored", QStringLiteral("rotate"), 0.1, 0.1, 5, poseWith(0, 0, 1, 180, 1, 0, 1)},
        {"pulse", QStringLiteral("pulse"), std::nullopt, 0.3, 5, poseWith(0, 0, 1.06, 0, 1, 0, 1)},
        {"sway", QStringLiteral("sway"), std::nullopt, 0.3, 5, poseWith(0, 0, 1, 5, 1, 0, 1)},
        {"float", QStringLiteral("float"), std::nullopt, 0.3, 5, poseWith(0, 0.015, 1, 0, 1, 0, 1)},
        {"flicker bright", QStringLiteral("flicker"), std::nullopt, 0.05, 5, poseWith(0, 0, 1, 0, 1, 0, 1)},
        {"flicker dim", QStringLiteral("flicker"), std::nullopt, 0.15, 5, poseWith(0, 0, 1, 0, 0.5, 0, 1)},
        {"shake", QStringLiteral("shake"), std::nullopt, 0.3, 5, poseWith(-0.008, 0, 1, 0, 1, 0, 1)},
        {"ken-burns short", QStringLiteral("ken-burns"), std::nullopt, 0.5, 0.5, poseWith(0, 0, 1.04, 0, 1, 0, 1)},
        {"ken-burns long", QStringLiteral("ken-burns"), std::nullopt, 10, 10, poseWith(0, 0, 1.08, 0, 1, 0, 1)},
        {"ken-burns halfway", QStringLiteral("ken-burns"), std::nullopt, 5, 10, poseWith(0, 0, 1.04, 0, 1, 0, 1)},
        {"unknown", QStringLiteral("wobble"), std::nullopt, 0.3, 5, AnimationPose{}},
    };
    for (const Case &c : cases)
        expectPose(combinedPose(std::nullopt, std::nullopt, animationOf(c.kind, c.period), c.time, c.duration), c.pose,
                   c.name);
}

} // namespace
} // namespace tessary::editlab
