// Transitions and effects drawn by the program's picture services on 64×36 solid and ramp frames, read back with
// pixel probes: exact ends and clamped progress, the middle of the overlap, moves and their directions, the
// frame-number rules, intensity 0 and above 1, and grain and shake as functions of the frame number alone.
#include "Tessary/editlab/looks/EditLabEffects.h"
#include "Tessary/editlab/looks/LooksPictureOps.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <thread>

namespace tessary::editlab {
namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 36;
using Pixel = std::array<float, 4>;

// A picture of the frame's size whose pixel (x, y) is `colour(x, y)` (straight, opaque unless it says).
template<typename Colour>
WorkImage frameOf(Colour colour)
{
    WorkImage image = makeWorkImage(QRect(0, 0, kWidth, kHeight));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const Pixel c = colour(x, y);
            float *p = image.at(x, y);
            for (int k = 0; k < 3; ++k)
                p[k] = c[std::size_t(k)] * c[3];
            p[3] = c[3];
        }
    return image;
}

WorkImage solidFrame(float red, float green, float blue)
{
    return frameOf([=](int, int) { return Pixel{red, green, blue, 1}; });
}

// Grey rising left to right: pixel x holds (x + 0.5) / 64.
float across(double x)
{
    return float((x + 0.5) / kWidth);
}

WorkImage rampAcross()
{
    return frameOf([](int x, int) { return Pixel{across(x), across(x), across(x), 1}; });
}

// Something of everything: colour ramps both ways and a checker of 8-pixel squares in blue.
WorkImage testCard()
{
    return frameOf([](int x, int y) {
        return Pixel{across(x), float((y + 0.5) / kHeight), ((x / 8 + y / 8) % 2 == 0) ? 0.2f : 0.8f, 1};
    });
}

Pixel pixelAt(const WorkImage &image, int x, int y)
{
    const float *p = image.at(x, y);
    return {p[0], p[1], p[2], p[3]};
}

void expectPixel(const WorkImage &image, int x, int y, const Pixel &expected, float tolerance, const std::string &what)
{
    const Pixel got = pixelAt(image, x, y);
    for (std::size_t c = 0; c < 4; ++c)
        EXPECT_NEAR(got[c], expected[c], tolerance) << what << " at (" << x << ", " << y << ") channel " << c;
}

bool samePixels(const WorkImage &a, const WorkImage &b)
{
    return a.extent == b.extent && a.pixels == b.pixels;
}

WorkImage drawnTransition(const PictureOps &ops, const QString &kind, const WorkImage &from, const WorkImage &to,
                          double progress, qint64 frame = 0)
{
    WorkImage into = makeWorkImage(from.extent);
    ops.transition(kind, from, to, frame, progress, into);
    return into;
}

WorkImage drawnEffect(const PictureOps &ops, const QString &kind, WorkImage canvas, qint64 frame, double intensity,
                      double elapsed = 0)
{
    ops.effect(kind, canvas, frame, intensity, elapsed);
    return canvas;
}

QStringList catalogueIds(const QList<EditLabEffects::Category> &catalogue)
{
    QStringList ids;
    for (const EditLabEffects::Category &category : catalogue)
        for (const EditLabEffects::Entry &entry : category.entries)
            ids << entry.id;
    return ids;
}

TEST(LooksTransitions, EveryKindStartsAtTheOutgoingAndEndsAtTheIncomingPictureExactly)
{
    const LooksPictureOps ops;
    const WorkImage from = testCard();
    const WorkImage to = rampAcross();
    QStringList kinds = catalogueIds(EditLabEffects::transitions());
    kinds << QStringLiteral("Dissolve") << QString() << QStringLiteral("sparkle");
    for (const QString &kind : kinds) {
        for (const double progress : {0.0, -0.3})
            EXPECT_TRUE(samePixels(drawnTransition(ops, kind, from, to, progress, 3), from))
                << kind.toStdString() << " at " << progress;
        for (const double progress : {1.0, 1.7, std::nan("")})
            EXPECT_TRUE(samePixels(drawnTransition(ops, kind, from, to, progress, 3), to))
                << kind.toStdString() << " at " << progress;
    }
}

TEST(LooksTransitions, DissolveAndUnknownKindsMixHalfwayAtTheMiddle)
{
    const LooksPictureOps ops;
    const WorkImage red = solidFrame(1, 0, 0);
    const WorkImage blue = solidFrame(0, 0, 1);
    for (const QString &kind : {QStringLiteral("dissolve"), QStringLiteral("Dissolve"), QString()}) {
        const WorkImage drawn = drawnTransition(ops, kind, red, blue, 0.5);
        expectPixel(drawn, 0, 0, {0.5, 0, 0.5, 1}, 1e-6f, kind.toStdString());
        expectPixel(drawn, 63, 35, {0.5, 0, 0.5, 1}, 1e-6f, kind.toStdString());
    }
}

TEST(LooksTransitions, AKindNamedAStraightMixDrawsExactlyThatMixOfTheWholeFrames)
{
    // The export draws such a moment on the decoder's planes instead: any other drawing must be refused.
    const LooksPictureOps ops;
    const WorkImage from = testCard();
    const WorkImage to = rampAcross();
    QStringList kinds = catalogueIds(EditLabEffects::transitions());
    kinds << QStringLiteral("Dissolve") << QString() << QStringLiteral("sparkle");
    QStringList mixed;
    for (const QString &kind : kinds)
        for (const double progress : {0.0, 0.3, 0.5, 0.9, 1.0}) {
            const std::optional<float> share = ops.straightMix(kind, 3, progress, from.extent.size());
            if (!share)
                continue;
            WorkImage expected = makeWorkImage(from.extent);
            for (std::size_t i = 0; i < expected.pixels.size(); ++i)
                expected.pixels[i] = from.pixels[i] + (to.pixels[i] - from.pixels[i]) * *share;
            if (*share == 0)
                expected = from;
            if (*share == 1)
                expected = to;
            EXPECT_TRUE(samePixels(drawnTransition(ops, kind, from, to, progress, 3), expected))
                << kind.toStdString() << " at " << progress;
            if (progress == 0.3 && !mixed.contains(kind))
                mixed << kind;
        }
    // The dissolve (and what reads as one) is a straight mix; a dip, a blurred mix or a wipe is not.
    for (const QString &kind : {QStringLiteral("dissolve"), QString(), QStringLiteral("sparkle")})
        EXPECT_TRUE(mixed.contains(kind)) << kind.toStdString();
    for (const QString &kind : {QStringLiteral("dip-black"), QStringLiteral("blur"), QStringLiteral("wipe-left")})
        EXPECT_FALSE(mixed.contains(kind)) << kind.toStdString();
}

TEST(LooksTransitions, TheMiddleOfTheOverlap)
{
    const LooksPictureOps ops;
    const WorkImage red = solidFrame(1, 0, 0);
    const WorkImage card = testCard();
    const WorkImage ramp = rampAcross();
    // Pure colour halfway through a dip and at the peak of the flash, whatever the pictures.
    const std::pair<QString, Pixel> colours[] = {{QStringLiteral("dip-black"), {0, 0, 0, 1}},
                                                 {QStringLiteral("dip-white"), {1, 1, 1, 1}},
                                                 {QStringLiteral("flash"), {1, 1, 1, 1}}};
    for (const auto &[kind, colour] : colours) {
        const WorkImage drawn = drawnTransition(ops, kind, card, ramp, 0.5);
        for (const QPoint at : {QPoint(0, 0), QPoint(31, 17), QPoint(63, 35)})
            expectPixel(drawn, at.x(), at.y(), colour, 0, kind.toStdString());
    }
    // A quarter into the dip the outgoing picture is half dark.
    expectPixel(drawnTransition(ops, QStringLiteral("dip-black"), red, ramp, 0.25), 5, 5, {0.75, 0, 0, 1}, 1e-6f,
                "dip at 0.25");

    // Blur: a hard edge is smeared far across at the middle (radius 30), hardly a little way in; edges are
    // clamped, so no transparency is pulled in.
    const WorkImage halves = frameOf([](int x, int) { return x < 32 ? Pixel{1, 0, 0, 1} : Pixel{0, 0, 1, 1}; });
    const WorkImage blurred = drawnTransition(ops, QStringLiteral("blur"), halves, halves, 0.5);
    EXPECT_LT(pixelAt(blurred, 4, 18)[0], 0.9f);
    EXPECT_GT(pixelAt(blurred, 4, 18)[0], 0.5f);
    EXPECT_NEAR(pixelAt(blurred, 31, 18)[0], 0.5f, 0.1f);
    for (const QPoint at : {QPoint(0, 0), QPoint(63, 35), QPoint(31, 18)})
        EXPECT_NEAR(pixelAt(blurred, at.x(), at.y())[3], 1.0f, 1e-5f);
    const WorkImage early = drawnTransition(ops, QStringLiteral("blur"), halves, halves, 0.05);
    EXPECT_NEAR(pixelAt(early, 4, 18)[0], 1.0f, 1e-5f);
    EXPECT_GT(pixelAt(early, 31, 18)[0], 0.9f);
    // The preview's half-size picture blurs half as far.
    const WorkImage half = drawnTransition(*ops.atPixelScale(0.5), QStringLiteral("blur"), halves, halves, 0.5);
    EXPECT_GT(pixelAt(half, 4, 18)[0], pixelAt(blurred, 4, 18)[0]);

    // Whip: only the incoming picture from the middle on, moved 0.3·W to the right with its left edge repeated
    // (drawn at 1/120 of the render size, so the radius-60 blur is half a pixel and the move shows plainly).
    const std::shared_ptr<const PictureOps> sharp = ops.atPixelScale(1.0 / 120);
    const WorkImage whipped = drawnTransition(*sharp, QStringLiteral("whip"), red, ramp, 0.5);
    for (const int x : {24, 32, 50, 63})
        expectPixel(whipped, x, 10, {across(x - 19.2), across(x - 19.2), across(x - 19.2), 1}, 1e-5f, "whip");
    expectPixel(whipped, 3, 10, {across(0), across(0), across(0), 1}, 1e-5f, "whip's repeated edge");
    // At full size the move is smeared sideways but the outgoing red never shows.
    const WorkImage smeared = drawnTransition(ops, QStringLiteral("whip"), red, ramp, 0.5);
    EXPECT_EQ(pixelAt(smeared, 10, 10)[1], pixelAt(smeared, 10, 10)[0]);
    EXPECT_LT(pixelAt(smeared, 40, 10)[0], across(40));

    // Spin halfway: the incoming picture a quarter turn clockwise, enlarged by 1 + π/2: the ramp across now rises
    // from top to bottom through the centre, and its left edge is repeated beyond the frame.
    const WorkImage spun = drawnTransition(ops, QStringLiteral("spin"), red, ramp, 0.5);
    EXPECT_LT(pixelAt(spun, 32, 10)[0], pixelAt(spun, 32, 26)[0]);
    EXPECT_NEAR(pixelAt(spun, 10, 18)[0], pixelAt(spun, 54, 18)[0], 0.02f);
    EXPECT_NEAR(pixelAt(spun, 32, 18)[0], 0.5f, 0.03f);
}

TEST(LooksTransitions, PushSlideWipeAndCircleGeometry)
{
    const LooksPictureOps ops;
    // The outgoing picture's red and the incoming one's blue each rise from top to bottom.
    const auto down = [](double y) { return float((y + 0.5) / kHeight); };
    const WorkImage from = frameOf([&](int, int y) { return Pixel{down(y), 0, 0, 1}; });
    const WorkImage to = frameOf([&](int, int y) { return Pixel{0, 0, down(y), 1}; });

    // Push-up a quarter in (p = 0.125): the outgoing picture 4.5 rows up, the incoming one 31.5 rows down; the
    // seam row shows half of each.
    const WorkImage pushed = drawnTransition(ops, QStringLiteral("push-up"), from, to, 0.25);
    expectPixel(pushed, 10, 0, {down(4.5), 0, 0, 1}, 1e-5f, "outgoing moved up");
    expectPixel(pushed, 40, 20, {down(24.5), 0, 0, 1}, 1e-5f, "outgoing moved up");
    expectPixel(pushed, 10, 31, {0.5f * down(35), 0, 0.5f * down(0), 1}, 1e-5f, "seam covered whole");
    expectPixel(pushed, 10, 33, {0, 0, down(1.5), 1}, 1e-5f, "incoming below");
    expectPixel(pushed, 10, 35, {0, 0, down(3.5), 1}, 1e-5f, "incoming below");

    // Push-left halfway: the outgoing picture in the left half, the incoming one entering on the right.
    const WorkImage red = solidFrame(1, 0, 0);
    const WorkImage blue = solidFrame(0, 0, 1);
    const std::pair<QString, std::pair<Pixel, Pixel>> halves[] = {
        {QStringLiteral("push-left"), {{1, 0, 0, 1}, {0, 0, 1, 1}}},
        {QStringLiteral("push-right"), {{0, 0, 1, 1}, {1, 0, 0, 1}}},
        {QStringLiteral("slide-left"), {{1, 0, 0, 1}, {0, 0, 1, 1}}},
        {QStringLiteral("wipe-left"), {{1, 0, 0, 1}, {0, 0, 1, 1}}},
        {QStringLiteral("wipe-right"), {{0, 0, 1, 1}, {1, 0, 0, 1}}},
    };
    for (const auto &[kind, sides] : halves) {
        const WorkImage drawn = drawnTransition(ops, kind, red, blue, 0.5);
        expectPixel(drawn, 5, 18, sides.first, 1e-6f, kind.toStdString() + " left");
        expectPixel(drawn, 58, 18, sides.second, 1e-6f, kind.toStdString() + " right");
    }
    // Slide-left moves only the incoming picture: the outgoing ramp stays where it was.
    const WorkImage ramp = rampAcross();
    const WorkImage slid = drawnTransition(ops, QStringLiteral("slide-left"), ramp, blue, 0.5);
    expectPixel(slid, 20, 5, {across(20), across(20), across(20), 1}, 1e-6f, "slide keeps the outgoing");
    const WorkImage pushedLeft = drawnTransition(ops, QStringLiteral("push-left"), ramp, blue, 0.5);
    expectPixel(pushedLeft, 20, 5, {across(52), across(52), across(52), 1}, 1e-6f, "push moves the outgoing");
    // Slide-up: the incoming picture rises from below.
    const WorkImage risen = drawnTransition(ops, QStringLiteral("slide-up"), red, blue, 0.5);
    expectPixel(risen, 30, 5, {1, 0, 0, 1}, 1e-6f, "slide-up top");
    expectPixel(risen, 30, 30, {0, 0, 1, 1}, 1e-6f, "slide-up bottom");
    // Wipe-down uncovers from the top; split from the middle outwards.
    const WorkImage wiped = drawnTransition(ops, QStringLiteral("wipe-down"), red, blue, 0.5);
    expectPixel(wiped, 30, 5, {0, 0, 1, 1}, 1e-6f, "wipe-down top");
    expectPixel(wiped, 30, 30, {1, 0, 0, 1}, 1e-6f, "wipe-down bottom");
    const WorkImage split = drawnTransition(ops, QStringLiteral("split"), red, blue, 0.5);
    expectPixel(split, 32, 18, {0, 0, 1, 1}, 1e-6f, "split middle");
    expectPixel(split, 3, 18, {1, 0, 0, 1}, 1e-6f, "split edge");
    expectPixel(split, 60, 18, {1, 0, 0, 1}, 1e-6f, "split edge");
    // Circle: the incoming picture in a disc about the centre (radius ≈ 18.4 halfway).
    const WorkImage circled = drawnTransition(ops, QStringLiteral("circle"), red, blue, 0.5);
    expectPixel(circled, 32, 18, {0, 0, 1, 1}, 1e-6f, "circle centre");
    expectPixel(circled, 32, 3, {0, 0, 1, 1}, 1e-6f, "circle inside");
    expectPixel(circled, 2, 2, {1, 0, 0, 1}, 1e-6f, "circle corner");
    // Zoom-in halfway: the outgoing ramp (alone in green) enlarged 1.3 times about the centre and half dissolved;
    // zoom-out: shrunk to 0.85 with its edge pixels repeated beyond it.
    const WorkImage zoomed = drawnTransition(ops, QStringLiteral("zoom-in"), ramp, red, 0.5);
    EXPECT_NEAR(pixelAt(zoomed, 10, 18)[1], 0.5 * (32 + (10.5 - 32) / 1.3) / kWidth, 1e-3);
    EXPECT_NEAR(pixelAt(zoomed, 10, 18)[0], 0.5 + 0.5 * (32 + (10.5 - 32) / 1.3) / kWidth, 1e-3);
    const WorkImage shrunk = drawnTransition(ops, QStringLiteral("zoom-out"), ramp, red, 0.5);
    EXPECT_NEAR(pixelAt(shrunk, 10, 18)[1], 0.5 * (32 + (10.5 - 32) / 0.85) / kWidth, 1e-3);
    EXPECT_NEAR(pixelAt(shrunk, 1, 18)[1], 0.5 * across(0), 1e-3);
    EXPECT_EQ(pixelAt(shrunk, 1, 18)[3], 1.0f);
}

TEST(LooksTransitions, GlitchSplitsTheChannelsTheOtherWayOnTheNextFrame)
{
    const LooksPictureOps ops;
    const WorkImage red = solidFrame(1, 0, 0);
    const WorkImage ramp = rampAcross();
    // Halfway the incoming ramp shows, its red moved 2.56 pixels one way and its blue the other.
    const WorkImage even = drawnTransition(ops, QStringLiteral("glitch"), red, ramp, 0.5, 10);
    const WorkImage odd = drawnTransition(ops, QStringLiteral("glitch"), red, ramp, 0.5, 11);
    expectPixel(even, 32, 5, {across(32 - 2.56), across(32), across(32 + 2.56), 1}, 1e-5f, "even frame");
    expectPixel(odd, 32, 5, {across(32 + 2.56), across(32), across(32 - 2.56), 1}, 1e-5f, "odd frame");
}

TEST(LooksEffects, FrameNumberRules)
{
    const LooksPictureOps ops;
    const WorkImage red = solidFrame(1, 0, 0);
    // Strobe: two frames plain, two whitened at 0.7.
    for (qint64 frame = 0; frame < 8; ++frame) {
        const WorkImage drawn = drawnEffect(ops, QStringLiteral("strobe"), red, frame, 1);
        if (frame % 4 < 2)
            EXPECT_TRUE(samePixels(drawn, red)) << frame;
        else
            expectPixel(drawn, 20, 20, {1, 0.7f, 0.7f, 1}, 1e-6f, "strobe " + std::to_string(frame));
    }
    // rgb-split triples its offset on multiples of 7: at intensity 1, 0.768 pixels or 2.304.
    const WorkImage ramp = rampAcross();
    for (const qint64 frame : {0, 1, 7, 8, 14}) {
        const double shift = 0.012 * kWidth * (frame % 7 == 0 ? 3 : 1);
        expectPixel(drawnEffect(ops, QStringLiteral("rgb-split"), ramp, frame, 1), 32, 5,
                    {across(32 - shift), across(32), across(32 + shift), 1}, 1e-5f,
                    "rgb-split " + std::to_string(frame));
    }
    // Flash: white at the start of its cycle, the plain frame from 0.35 s on.
    expectPixel(drawnEffect(ops, QStringLiteral("flash"), red, 4, 1, 0), 3, 3, {1, 1, 1, 1}, 0, "flash at 0");
    expectPixel(drawnEffect(ops, QStringLiteral("flash"), red, 4, 0.5, 0.9), 3, 3, {1, 0.5, 0.5, 1}, 1e-6f,
                "flash at 0.9");
    EXPECT_TRUE(samePixels(drawnEffect(ops, QStringLiteral("flash"), red, 4, 1, 0.35), red));
    EXPECT_TRUE(samePixels(drawnEffect(ops, QStringLiteral("flash"), red, 4, 1, 1.5), red));
}

TEST(LooksEffects, IntensityZeroLeavesTheListedEffectsOutAndOthersStillAct)
{
    const LooksPictureOps ops;
    const WorkImage card = testCard();
    for (const QString &kind : {QStringLiteral("black-white"), QStringLiteral("invert"), QStringLiteral("comic"),
                                QStringLiteral("edges"), QStringLiteral("kaleidoscope"), QStringLiteral("mirror"),
                                QStringLiteral("grain"), QStringLiteral("flash"), QStringLiteral("strobe"),
                                QStringLiteral("sparkle"), QStringLiteral("Blur")})
        for (const double intensity : {0.0, -0.5})
            EXPECT_TRUE(samePixels(drawnEffect(ops, kind, card, 2, intensity, 0.1), card))
                << kind.toStdString() << " at " << intensity;

    // Blur still blurs with radius 2: the checker's edges soften.
    const WorkImage blurred = drawnEffect(ops, QStringLiteral("blur"), card, 0, 0);
    EXPECT_GT(pixelAt(blurred, 7, 4)[2], 0.25f);
    EXPECT_LT(pixelAt(blurred, 7, 4)[2], 0.5f);
    // Cinema bars of 0.06·H = 2.16 rows at the top and the bottom.
    const WorkImage bars = drawnEffect(ops, QStringLiteral("letterbox"), card, 0, 0);
    for (const int y : {0, 1, 34, 35})
        expectPixel(bars, 20, y, {0, 0, 0, 1}, 1e-6f, "bar row " + std::to_string(y));
    EXPECT_NEAR(pixelAt(bars, 20, 2)[0], pixelAt(card, 20, 2)[0] * 0.84f, 1e-5f);
    EXPECT_EQ(pixelAt(bars, 20, 3), pixelAt(card, 20, 3));
    // Posterize to 12 levels: multiples of 1/11.
    const WorkImage levels = drawnEffect(ops, QStringLiteral("posterize"), card, 0, 0);
    for (const int x : {3, 17, 40, 61}) {
        const float value = pixelAt(levels, x, 9)[0];
        EXPECT_NEAR(value * 11, std::round(value * 11), 1e-4f) << x;
        EXPECT_NEAR(value, across(x), 0.5f / 11 + 1e-5f) << x;
    }
    // Pixelate with cells of 6 laid from the centre: columns 26…31 are one cell, 32…37 the next.
    const WorkImage cells = drawnEffect(ops, QStringLiteral("pixelate"), card, 0, 0);
    EXPECT_EQ(pixelAt(cells, 26, 16), pixelAt(cells, 31, 13));
    EXPECT_NE(pixelAt(cells, 31, 16), pixelAt(cells, 32, 16));
    EXPECT_NE(pixelAt(cells, 25, 16), pixelAt(cells, 26, 16));
    EXPECT_NEAR(pixelAt(cells, 29, 16)[0], (across(26) + across(31)) / 2, 1e-5f);
    // The vignette still darkens the corners at 0.6 and leaves the centre.
    const WorkImage grey = solidFrame(0.5f, 0.5f, 0.5f);
    const WorkImage vignetted = drawnEffect(ops, QStringLiteral("vignette"), grey, 0, 0);
    EXPECT_LT(pixelAt(vignetted, 0, 0)[0], 0.45f);
    EXPECT_EQ(pixelAt(vignetted, 32, 18)[0], 0.5f);
    EXPECT_LT(pixelAt(drawnEffect(ops, QStringLiteral("vignette"), grey, 0, 1), 0, 0)[0], pixelAt(vignetted, 0, 0)[0]);
}

TEST(LooksEffects, IntensityAboveOneDrawsAsOne)
{
    const LooksPictureOps ops;
    const WorkImage card = testCard();
    for (const QString &kind : catalogueIds(EditLabEffects::effects()))
        EXPECT_TRUE(samePixels(drawnEffect(ops, kind, card, 5, 1.5, 0.4), drawnEffect(ops, kind, card, 5, 1, 0.4)))
            << kind.toStdString();
}

TEST(LooksEffects, EveryEffectChangesTheFrameAtFullIntensity)
{
    const LooksPictureOps ops;
    const WorkImage card = testCard();
    for (const QString &kind : catalogueIds(EditLabEffects::effects())) {
        // Frame 2 whitens the strobe; 0.1 s into the effect the pulse, the slow zoom and the flash show.
        const WorkImage drawn = drawnEffect(ops, kind, card, 2, 1, 0.1);
        EXPECT_FALSE(samePixels(drawn, card)) << kind.toStdString();
        EXPECT_EQ(drawn.extent, card.extent) << kind.toStdString();
        for (const float value : drawn.pixels)
            ASSERT_TRUE(std::isfinite(value)) << kind.toStdString();
    }
    // A few directions: the mirror copies the left half onto the right, invert turns white black, black and white
    // has no colour left, the light leak warms the top.
    const WorkImage mirrored = drawnEffect(ops, QStringLiteral("mirror"), card, 0, 1);
    EXPECT_EQ(pixelAt(mirrored, 60, 9), pixelAt(card, 3, 9));
    EXPECT_EQ(pixelAt(mirrored, 3, 9), pixelAt(card, 3, 9));
    expectPixel(drawnEffect(ops, QStringLiteral("invert"), solidFrame(1, 1, 1), 0, 1), 7, 7, {0, 0, 0, 1}, 0,
                "invert");
    const Pixel noir = pixelAt(drawnEffect(ops, QStringLiteral("black-white"), card, 0, 1), 40, 20);
    EXPECT_EQ(noir[0], noir[1]);
    EXPECT_EQ(noir[1], noir[2]);
    const WorkImage leak = drawnEffect(ops, QStringLiteral("light-leak"), solidFrame(0, 0, 0), 0, 1, 0);
    EXPECT_GT(pixelAt(leak, 32, 7)[0], pixelAt(leak, 32, 7)[2]);
    EXPECT_GT(pixelAt(leak, 32, 7)[0], pixelAt(leak, 32, 34)[0]);
    // Scan lines darken every other line of 1.5 pixels counted from the bottom, at 0.45.
    const WorkImage lines = drawnEffect(ops, QStringLiteral("scanlines"), solidFrame(1, 1, 1), 0, 1);
    expectPixel(lines, 5, 35, {0.55f, 0.55f, 0.55f, 1}, 1e-6f, "bottom line");
    expectPixel(lines, 5, 33, {1, 1, 1, 1}, 0, "between lines");
}

TEST(LooksEffects, GrainAndShakeDependOnTheFrameNumberAlone)
{
    const LooksPictureOps ops;
    const WorkImage card = testCard();
    for (const QString &kind : {QStringLiteral("grain"), QStringLiteral("shake"), QStringLiteral("vhs")}) {
        // The same frame number on two threads at once, at different times into the effect, draws the same.
        WorkImage drawn[2];
        std::thread first([&] { drawn[0] = drawnEffect(ops, kind, card, 41, 0.8, 0.2); });
        std::thread second([&] { drawn[1] = drawnEffect(ops, kind, card, 41, 0.8, 3.7); });
        first.join();
        second.join();
        EXPECT_TRUE(samePixels(drawn[0], drawn[1])) << kind.toStdString();
        EXPECT_FALSE(samePixels(drawn[0], card)) << kind.toStdString();
        EXPECT_FALSE(samePixels(drawn[0], drawnEffect(ops, kind, card, 42, 0.8, 0.2))) << kind.toStdString();
    }
    // Grain changes pixels by a little each way, not the picture as a whole.
    const WorkImage grey = solidFrame(0.5f, 0.5f, 0.5f);
    const WorkImage grained = drawnEffect(ops, QStringLiteral("grain"), grey, 7, 1);
    double sum = 0;
    float lowest = 1;
    float highest = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const Pixel p = pixelAt(grained, x, y);
            EXPECT_EQ(p[0], p[1]);
            EXPECT_EQ(p[3], 1.0f);
            sum += p[0];
            lowest = std::min(lowest, p[0]);
            highest = std::max(highest, p[0]);
        }
    EXPECT_NEAR(sum / (kWidth * kHeight), 0.5 - 0.035, 0.02);
    EXPECT_LT(lowest, 0.4f);
    EXPECT_GT(highest, 0.55f);
}

TEST(LooksPictureOps, AnimationsAndPixelScale)
{
    const LooksPictureOps ops;
    const AnimationPose pose = ops.animate(EditRecipe::Animation{QStringLiteral("slide-left"), std::nullopt},
                                           std::nullopt, std::nullopt, 0.25, 2);
    EXPECT_DOUBLE_EQ(pose.offsetX, 0.5);
    EXPECT_DOUBLE_EQ(pose.opacity, 0.85);
    EXPECT_EQ(ops.animate(std::nullopt, std::nullopt, std::nullopt, 1, 2), AnimationPose{});

    const std::shared_ptr<const PictureOps> half = ops.atPixelScale(0.5);
    const std::shared_ptr<const PictureOps> quarter = half->atPixelScale(0.5);
    EXPECT_EQ(dynamic_cast<const LooksPictureOps &>(*half).pixelScale(), 0.5);
    EXPECT_EQ(dynamic_cast<const LooksPictureOps &>(*quarter).pixelScale(), 0.25);
    EXPECT_EQ(LooksPictureOps(-1).pixelScale(), 1);
    // Animation blur is the preview's to scale: the scaled services give the film's.
    EXPECT_EQ(half->animate(EditRecipe::Animation{QStringLiteral("blur"), std::nullopt}, std::nullopt, std::nullopt,
                            0, 2)
                  .blur,
              30);
}

} // namespace
} // namespace tessary::editlab
