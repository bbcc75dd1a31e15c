// The compositor on 64×36 synthetic frames with pixel probes: placement and its directions, the picture services'
// order and arguments (through a recording fake), opacity, blend modes, missing frames, animation, the blurred
// fill, the choice of main pictures and transitions, titles, and the untouched-frame fast path.
#include "Tessary/editlab/media/VideoFrameSource.h"
#include "Tessary/editlab/recipe/EditLabError.h"
#include "Tessary/editlab/render/EditLabCompositor.h"
#include "tests/editlab/support/TestMediaKit.h"

#include <gtest/gtest.h>

#include <QColor>

#include <cmath>
#include <functional>

namespace tessary::editlab {
namespace {

// Both sides are multiples of four, so the quarter shifts used below land on whole pixels: 0.25 of
// the width is 16 and 0.25 of the height is 9. The centre lies at (32, 18), the point that
// colourAt and many probes read.
constexpr RenderSize kSmallFrame{64, 36};

// Records every service call; each answer can be set.
class RecordingPictureOps final : public PictureOps {
public:
    // The fields written during a call are mutable because the interface's methods are const and
    // the compositor holds the services as a pointer to const. Entries are only appended, so a
    // fake used for two compositions holds the calls of both.
    mutable QStringList calls;
    mutable QList<double> progresses;
    // Filled by transition() and by effect(), so a composition that has both would leave their
    // numbers mixed in call order.
    mutable QList<qint64> frameNumbers;
    mutable QStringList kinds;
    mutable QList<QRgb> fromCentres;
    mutable QList<QRgb> toCentres;
    // Handed back for pictures and titles alike, whatever animation is passed in. Left at its
    // default it changes nothing: in the service order test the picture is only cropped and moved.
    AnimationPose pose;
    // A weight for a position (x, y). While it is empty the crop cuts nothing off; once it is set,
    // even to a constant 1, the compositor has to take the crop into account for each pixel.
    Coverage cropAnswer;

    void personCutout(WorkImage &, bool fromFrame) const override
    {
        calls << QStringLiteral("cutout:%1").arg(int(fromFrame));
    }
    void chromaKey(WorkImage &, const std::optional<EditRecipe::Chroma> &chroma) const override
    {
        // A missing chroma key is recorded with no colour after the colon, so a call without a key
        // still differs from no call at all.
        calls << QStringLiteral("chroma:%1").arg(chroma ? chroma->color : QString());
    }
    void look(WorkImage &, const std::optional<EditRecipe::Look> &look, const QString &) const override
    {
        // Only the exposure tells one look from another here. A missing look and a look without an
        // exposure both give "look:0", so a test that has to recognise a look must give it an
        // exposure of its own.
        calls << QStringLiteral("look:%1").arg(look && look->exposure ? *look->exposure : 0.0);
    }
    Coverage crop(const std::optional<QList<double>> &crop, const QRectF &extent) const override
    {
        // The number after the name counts the crop's values and is not one of them: four values
        // on a full frame give "crop:4:64x36".
        calls << QStringLiteral("crop:%1:%2x%3").arg(crop ? crop->size() : 0).arg(extent.width()).arg(extent.height());
        return cropAnswer;
    }
    Coverage mask(const std::optional<EditRecipe::Mask> &mask, const QRectF &, RenderSize frame) const override
    {
        calls << QStringLiteral("mask:%1:%2x%3").arg(mask ? mask->kind : QString()).arg(frame.width).arg(frame.height);
        return {};
    }
    AnimationPose animate(const std::optional<EditRecipe::Animation> &intro,
                          const std::optional<EditRecipe::Animation> &, const std::optional<EditRecipe::Animation> &,
                          double time, double duration) const override
    {
        // Of the three animations only the intro's kind is recorded. "animate::0.5:4" therefore
        // means that no intro was passed, at 0.5 s of 4 s, and says nothing about the other two.
        calls << QStringLiteral("animate:%1:%2:%3").arg(intro ? intro->kind : QString()).arg(time).arg(duration);
        return pose;
    }
    void transition(const QString &kind, const WorkImage &from, const WorkImage &to, qint64 frame, double progress,
                    WorkImage &into) const override
    {
        // One entry goes into each of the five lists per call, so the same index in all of them
        // describes the same transition, as long as no effect has added a frame number.
        kinds << kind;
        progresses << progress;
        frameNumbers << frame;
        fromCentres << colourAt(from);
        toCentres << colourAt(to);
        // The real dissolve is still drawn, so the composed image stays meaningful and two
        // compositions made through this fake can be compared pixel by pixel.
        NeutralPictureOps().transition(kind, from, to, frame, progress, into);
    }
    void effect(const QString &kind, WorkImage &, qint64 frame, double, double elapsed) const override
    {
        // The double before the elapsed time has no name and is not recorded, so these tests do
        // not check its value.
        calls << QStringLiteral("effect:%1:%2").arg(kind).arg(elapsed);
        frameNumbers << frame;
    }

    static QRgb colourAt(const WorkImage &image)
    {
        // The working image holds floats in which 1.0 is full brightness, so each channel is
        // scaled by 255 and rounded to compare with a plain QRgb. Alpha is left out. The image
        // must be at least 33 × 19 pixels for this position to exist.
        const float *p = image.at(32, 18);
        return qRgb(int(std::lround(p[0] * 255)), int(std::lround(p[1] * 255)), int(std::lround(p[2] * 255)));
    }
};

QImage solid(QColor colour, QSize size = QSize(64, 36))
{
    QImage image(size, QImage::Format_RGBA8888);
    image.fill(colour);
    return image;
}

// Black with a white 4 × 4 square whose top-left corner is at `corner`.
QImage marked(QPoint corner, QSize size = QSize(64, 36))
{
    // The corner must leave room for four pixels to the right and below. Probes one or two pixels
    // in from the corner hit the inside of the square, where sampling at its edges does not reach.
    QImage image = solid(Qt::black, size);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            image.setPixelColor(corner.x() + x, corner.y() + y, Qt::white);
    return image;
}

// Takes a start and a length, not an end: pictureOf(2, 1, 2) is on screen from 1 s to 3 s. The
// transform stays unset, so a test must assign one before it writes to a field through the arrow.
EditLabFramePlan::Picture pictureOf(int visualId, double start, double length)
{
    EditLabFramePlan::Picture picture;
    picture.visualId = visualId;
    picture.range = TickRange{ticksFromSeconds(start), ticksFromSeconds(length)};
    return picture;
}

// The content is taken by value, so a caller can pass its own copy, change it afterwards and build
// another plan without touching the first.
EditLabFramePlan planOf(EditLabFramePlan::Content content, int fps = 30)
{
    return EditLabFramePlan(kSmallFrame, fps, QString(), std::make_shared<EditLabFramePlan::Content>(std::move(content)));
}

// Reads red alone, which stands for the grey level only where the three channels are equal, as in
// the black, white and grey images it is used on.
int greyAt(const QImage &image, int x, int y)
{
    return qRed(image.pixel(x, y));
}

// The time is in film seconds, not counted from the picture's start, so a picture that starts
// later needs a matching value or it is not on screen. The frame is stored under the picture's own
// visual id, which is how the compositor finds it.
QImage composeOne(const EditLabFramePlan::Picture &picture, const QImage &frame,
                  const std::shared_ptr<const PictureOps> &ops = std::make_shared<NeutralPictureOps>(), double at = 0)
{
    EditLabFramePlan::Content content;
    // Placed as a layer and not as a main picture, so that the blurred fill, the transitions and
    // the shortcut for a plain cut stay out of the result and the canvas beneath is black.
    content.layers = {picture};
    const EditLabFramePlan plan = planOf(content);
    return EditLabCompositor(ops).compose(plan, ticksFromSeconds(at), {{picture.visualId, frame}});
}

TEST(CompositorPlacement, DirectionsOfMoveTurnAndFlip)
{
    // The marker sits 10 px right of the frame's centre row; each case names where its top-left corner lands.
    struct Case {
        const char *name;
        EditRecipe::Transform transform;
        QPoint corner;
    };
    EditRecipe::Transform right;
    right.x = 0.25;
    EditRecipe::Transform down;
    down.y = 0.25;
    EditRecipe::Transform clockwise;
    clockwise.rotation = 90;
    EditRecipe::Transform mirrored;
    mirrored.flipX = true;
    // The marker covers x 42 to 45 and y 16 to 19, so its middle is (44, 18), 12 right of the
    // frame's centre. A clockwise quarter turn takes the offset (12, 0) to (0, 12), the middle to
    // (32, 30) and the corner to (30, 28). Mirrored, the columns 42 to 45 become 18 to 21.
    const Case cases[] = {
        {"x 0.25 moves right by 16", right, QPoint(42 + 16, 16)},
        {"y 0.25 moves down by 9", down, QPoint(42, 16 + 9)},
        {"rotation 90 turns clockwise: right of centre goes below it", clockwise, QPoint(30, 28)},
        {"flipX mirrors about the vertical centre line", mirrored, QPoint(64 - 42 - 4, 16)},
    };
    const QImage frame = marked(QPoint(42, 16));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EditLabFramePlan::Picture picture = pictureOf(1, 0, 2);
        picture.transform = c.transform;
        const QImage out = composeOne(picture, frame);
        EXPECT_EQ(greyAt(out, c.corner.x() + 1, c.corner.y() + 1), 255);
        EXPECT_EQ(greyAt(out, c.corner.x() + 2, c.corner.y() + 2), 255);
        // This point is inside the marker's old place and outside all four new ones, so it shows
        // that the picture was moved and not drawn a second time.
        EXPECT_EQ(greyAt(out, 43, 17), 0);
    }
}

TEST(CompositorPlacement, AnUntouchedPictureIsBitIdentical)
{
    QImage frame(64, 36, QImage::Format_RGBA8888);
    // Neighbouring pixels differ strongly: (1, 0) is (37, 5, 0) and (2, 0) is (74, 10, 0). A shift
    // by one pixel or any smoothing would therefore change the result, which a flat colour would
    // hide.
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 64; ++x)
            frame.setPixelColor(x, y, QColor((x * 37 + y * 11) % 256, (x * 5 + y * 61) % 256, (x * y) % 256));
    EditLabFramePlan::Picture picture = pictureOf(1, 0, 2);
    // A transform that is present but holds nothing but defaults must count as no change at all.
    picture.transform = EditRecipe::Transform{};
    const QImage out = composeOne(picture, frame);
    // Converted first because QImage's comparison also looks at the format, and the compositor's
    // output need not have the format of the input.
    EXPECT_EQ(out.convertToFormat(QImage::Format_RGBA8888), frame);
}

TEST(CompositorPlacement, ServicesRunInOrderAndCropActsBeforeMotion)
{
    auto ops = std::make_shared<RecordingPictureOps>();
    // Keeps only the left half of the oriented picture.
    ops->cropAnswer = [](double x, double) { return x < 32 ? 1.0f : 0.0f; };
    // Starts at 1 s and is composed at 1.5 s, so the services must be told the picture's own time,
    // 0.5 of 2 s. Passing the film time would be recorded as "animate:fade:1.5:2".
    EditLabFramePlan::Picture picture = pictureOf(1, 1, 2);
    EditRecipe::Transform transform;
    transform.x = 0.25;
    transform.cutout = true;
    transform.chroma = EditRecipe::Chroma{QStringLiteral("#00FF00"), {}, {}};
    // The fake ignores these values and answers with the left half. They are set to show that the
    // four of them reach the service.
    transform.crop = QList<double>{0.1, 0, 0, 0};
    transform.mask = EditRecipe::Mask{QStringLiteral("circle"), {}, {}, {}, {}, {}, {}, {}};
    picture.transform = transform;
    picture.look = EditRecipe::Look{};
    picture.look->exposure = 0.5;
    picture.animIn = EditRecipe::Animation{QStringLiteral("fade"), {}};
    const QImage out = composeOne(picture, solid(Qt::white), ops, 1.5);
    // The closing "look:0" belongs to the film and not to the picture: the film's look is asked
    // for after the layers are drawn, even when the plan has none. The picture's own look comes
    // after the cutout and the colour key and before the crop.
    EXPECT_EQ(ops->calls, (QStringList{QStringLiteral("cutout:1"), QStringLiteral("chroma:#00FF00"),
                                       QStringLiteral("look:0.5"), QStringLiteral("crop:4:64x36"),
                                       QStringLiteral("mask:circle:64x36"), QStringLiteral("animate:fade:0.5:2"),
                                       QStringLiteral("look:0")}));
    // The cropped left half, moved 16 px right, covers 16…47.
    EXPECT_EQ(greyAt(out, 15, 18), 0);
    EXPECT_EQ(greyAt(out, 16, 18), 255);
    // This probe tells the two orders apart. Were the crop applied after the motion, it would cut
    // the frame at x 32, only 16 to 31 would stay white, and 47 would be black.
    EXPECT_EQ(greyAt(out, 47, 18), 255);
    EXPECT_EQ(greyAt(out, 48, 18), 0);
}

TEST(CompositorPlacement, OpacityAndMissingFrames)
{
    EditLabFramePlan::Picture picture = pictureOf(1, 0, 2);
    picture.transform = EditRecipe::Transform{};
    // Just below one must still look opaque: 0.9995 × 255 is 254.87, which is 255 in eight bits.
    picture.transform->opacity = 0.9995;
    EXPECT_EQ(greyAt(composeOne(picture, solid(Qt::white)), 10, 10), 255);
    // A negative opacity acts as zero; taken as it stands it would subtract light from the canvas.
    picture.transform->opacity = -0.5;
    EXPECT_EQ(greyAt(composeOne(picture, solid(Qt::white)), 10, 10), 0);
    picture.transform->opacity = 0.5;
    // White at half opacity over black is 127.5, which rounds up to 128.
    EXPECT_EQ(greyAt(composeOne(picture, solid(Qt::white)), 10, 10), 128);

    // No frame for the picture's visual: the background shows and nothing fails.
    EditLabFramePlan::Content content;
    content.main = {pictureOf(7, 0, 2)};
    content.background = QStringLiteral("#FF0000");
    const QImage out = EditLabCompositor().compose(planOf(content), ticksFromSeconds(1), {});
    EXPECT_EQ(out.pixel(5, 5), qRgb(255, 0, 0));
}

TEST(CompositorPlacement, BlendModesByExactName)
{
    // Canvas grey 128 under a half-size picture of grey 64 in the middle.
    struct Case {
        std::optional<QString> mode;
        int expected;
    };
    // With the canvas at 128 and the picture at 64, multiply gives 128 × 64 / 255 ≈ 32 and screen
    // 128 + 64 − 32 = 160. Overlay takes its upper branch, as the canvas is just above one half: 1
    // − 2 × 0.498 × 0.749 ≈ 0.254, or 65. Names are compared with their case, so "Multiply" is
    // drawn like "normal".
    const Case cases[] = {
        {QStringLiteral("multiply"), 32},   {QStringLiteral("screen"), 160},    {QStringLiteral("overlay"), 65},
        {QStringLiteral("lighten"), 128},   {QStringLiteral("darken"), 64},     {QStringLiteral("add"), 192},
        {QStringLiteral("soft-light"), 96}, {QStringLiteral("difference"), 64}, {QStringLiteral("Multiply"), 64},
        {QStringLiteral("normal"), 64},     {std::nullopt, 64},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode.value_or(QStringLiteral("(none)")).toStdString());
        EditLabFramePlan::Content content;
        content.background = QStringLiteral("#808080");
        EditLabFramePlan::Picture layer = pictureOf(2, 0, 2);
        // The 32 × 18 picture then covers x 16 to 47 and y 9 to 26, which leaves canvas on all
        // sides for the outer probes.
        layer.orient = QTransform::fromTranslate(16, 9);
        layer.transform = EditRecipe::Transform{};
        layer.transform->blend = c.mode;
        content.layers = {layer};
        const QImage out =
            EditLabCompositor().compose(planOf(content), 0, {{2, solid(QColor(64, 64, 64), QSize(32, 18))}});
        EXPECT_EQ(greyAt(out, 32, 18), c.expected);
        // Outside the picture the canvas must keep its value in all modes. A mode that took the
        // empty surroundings for black would turn the canvas black under "multiply".
        EXPECT_EQ(greyAt(out, 5, 5), 128);
        EXPECT_EQ(greyAt(out, 60, 30), 128);
    }
}

TEST(CompositorPlacement, KeyframesAtLocalTimeAndBlurOnlyAboveHalf)
{
    // The start at 2 s is chosen so that the two clocks disagree. By its own time the picture is
    // at the keyframe t 0 and moved; by film time it would be at t 2 and back in place, with the
    // marker still at x 10.
    EditLabFramePlan::Picture picture = pictureOf(1, 2, 4);
    EditRecipe::Keyframe moved;
    moved.t = 0;
    moved.x = 0.25;
    EditRecipe::Keyframe back;
    back.t = 2;
    back.x = 0;
    picture.keyframes = QList<EditRecipe::Keyframe>{moved, back};
    // At 2 s the picture is at its own start: the first keyframe, moved right by 16.
    const QImage out = composeOne(picture, marked(QPoint(10, 16)), std::make_shared<NeutralPictureOps>(), 2);
    EXPECT_EQ(greyAt(out, 27, 17), 255);
    EXPECT_EQ(greyAt(out, 11, 17), 0);

    // The limit itself does not blur, so 0.5 must leave the marker's edges hard while 0.6 softens
    // them.
    for (const double radius : {0.5, 0.6}) {
        auto ops = std::make_shared<RecordingPictureOps>();
        ops->pose.blur = radius;
        const QImage blurred = composeOne(pictureOf(1, 0, 2), marked(QPoint(30, 16)), ops);
        SCOPED_TRACE(radius);
        if (radius > 0.5) {
            // The marker begins at column 30. Blurring carries light out to column 29 and takes
            // some from column 31 inside, so both sides of the edge are looked at.
            EXPECT_GT(greyAt(blurred, 29, 17), 0);
            EXPECT_LT(greyAt(blurred, 31, 17), 255);
        } else {
            EXPECT_EQ(greyAt(blurred, 29, 17), 0);
            EXPECT_EQ(greyAt(blurred, 31, 17), 255);
        }
    }
}

TEST(CompositorPlacement, BlurredFillOnlyBehindFittedMainPictures)
{
    // A 32 × 36 white picture fitted in the middle leaves bars at 0…15 and 48…63.
    struct Case {
        const char *name;
        bool main;
        bool fit;
        bool blurredBars;
    };
    // The picture is placed the same way in all three cases, so only the fit flag and the kind of
    // picture decide whether the bars are filled.
    const Case cases[] = {
        {"fitted main picture", true, true, true},
        {"filling main picture", true, false, false},
        {"fitted layer", false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EditLabFramePlan::Picture picture = pictureOf(1, 0, 2);
        picture.orient = QTransform::fromTranslate(16, 0);
        // The flag does not place the picture; the orient transform above has already done so. It
        // only tells the compositor that there may be bars to fill.
        picture.fit = c.fit;
        picture.transform = EditRecipe::Transform{};
        picture.transform->opacity = 0.5; // keeps the general path for the main picture too
        EditLabFramePlan::Content content;
        content.background = QStringLiteral("blur");
        (c.main ? content.main : content.layers) = {picture};
        const QImage out = EditLabCompositor().compose(planOf(content), 0, {{1, solid(Qt::white, QSize(32, 36))}});
        if (c.blurredBars) {
            // The enlarged white picture, darkened by 0.6 EV: 255 × 2^−0.6 ≈ 168.
            EXPECT_NEAR(greyAt(out, 2, 18), 168, 2);
        } else {
            // Where no blurred fill is drawn, the background "blur" stands for black, not for a
            // colour.
            EXPECT_EQ(greyAt(out, 2, 18), 0);
        }
    }
}

// Which main pictures are active follows from their ranges alone: two ranges that overlap make a
// transition, with progress running from 0 to 1 across the overlap. Here the overlap is 1 s to 2
// s, so 1.5 s is half-way.
TEST(CompositorFrame, ActiveMainPicturesAndTransitionProgress)
{
    EditLabFramePlan::Picture first = pictureOf(1, 0, 2);
    EditLabFramePlan::Picture second = pictureOf(2, 1, 2);
    const SourceFrames frames{{1, solid(Qt::red)}, {2, solid(Qt::blue)}, {3, solid(Qt::green)}};
    struct Case {
        const char *name;
        double at;
        double progress;
    };
    const Case cases[] = {{"start of the overlap", 1, 0}, {"half-way", 1.5, 0.5}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto ops = std::make_shared<RecordingPictureOps>();
        EditLabFramePlan::Content content;
        content.main = {first, second};
        (void)EditLabCompositor(ops).compose(planOf(content), ticksFromSeconds(c.at), frames);
        // Checked with ASSERT because the next line reads the first entry, which does not exist if
        // no transition was drawn.
        ASSERT_EQ(ops->progresses.size(), 1);
        EXPECT_NEAR(ops->progresses[0], c.progress, 1e-9);
        // The outgoing picture names no transition, so the compositor falls back to "dissolve".
        EXPECT_EQ(ops->kinds, QStringList{QStringLiteral("dissolve")});
        EXPECT_EQ(ops->fromCentres, QList<QRgb>{qRgb(255, 0, 0)});
        EXPECT_EQ(ops->toCentres, QList<QRgb>{qRgb(0, 0, 255)});
    }

    // An overlap under a millisecond divides by a millisecond; the outgoing picture names the kind.
    {
        auto ops = std::make_shared<RecordingPictureOps>();
        // The overlap lasts 0.5 ms and the frame is taken 0.25 ms into it. Divided by the true
        // length the progress would be 0.5; with the lower limit of 1 ms it is 0.25. The limit
        // also keeps a vanishing overlap from causing a division by nearly nothing.
        EditLabFramePlan::Picture brief = pictureOf(1, 0, 1.0005);
        brief.transition = QStringLiteral("wipe");
        EditLabFramePlan::Content content;
        content.main = {brief, pictureOf(2, 1, 1)};
        (void)EditLabCompositor(ops).compose(planOf(content), ticksFromSeconds(1.00025), frames);
        ASSERT_EQ(ops->progresses.size(), 1);
        EXPECT_NEAR(ops->progresses[0], 0.25, 1e-9);
        EXPECT_EQ(ops->kinds, QStringList{QStringLiteral("wipe")});
    }
    // Three active: the first and the last take part.
    {
        auto ops = std::make_shared<RecordingPictureOps>();
        EditLabFramePlan::Content content;
        // At 2.5 s the ranges 0 to 3, 1 to 3 and 2 to 4 s are all active. The blue picture in the
        // middle is passed over, and red goes straight to green.
        content.main = {pictureOf(1, 0, 3), pictureOf(2, 1, 2), pictureOf(3, 2, 2)};
        (void)EditLabCompositor(ops).compose(planOf(content), ticksFromSeconds(2.5), frames);
        EXPECT_EQ(ops->fromCentres, QList<QRgb>{qRgb(255, 0, 0)});
        EXPECT_EQ(ops->toCentres, QList<QRgb>{qRgb(0, 255, 0)});
    }
    // End-inclusive only for the last picture.
    const QList<EditLabFramePlan::Picture> cut{pictureOf(1, 0, 1), pictureOf(2, 1, 1)};
    // The answer lists positions in the given list, not visual ids. At the cut the first picture
    // has already ended, so exactly one is active and no transition is started.
    EXPECT_EQ(EditLabCompositor::activeMain(cut, ticksFromSeconds(1)), QList<qsizetype>{1});
    // The last picture still counts at its very end; otherwise a frame asked for at the film's
    // last moment would show the bare background. One tick later nothing is active.
    EXPECT_EQ(EditLabCompositor::activeMain(cut, ticksFromSeconds(2)), QList<qsizetype>{1});
    EXPECT_EQ(EditLabCompositor::activeMain(cut, ticksFromSeconds(2) + 1), QList<qsizetype>{});
    EditLabFramePlan::Content content;
    content.main = cut;
    const EditLabFramePlan plan = planOf(content);
    EXPECT_EQ(EditLabCompositor().compose(plan, ticksFromSeconds(1), frames).pixel(5, 5), qRgb(0, 0, 255));
    EXPECT_EQ(EditLabCompositor().compose(plan, ticksFromSeconds(2), frames).pixel(5, 5), qRgb(0, 0, 255));
}

TEST(CompositorFrame, TheNeutralTransitionDissolves)
{
    EditLabFramePlan::Content content;
    content.main = {pictureOf(1, 0, 2), pictureOf(2, 1, 2)};
    const EditLabFramePlan plan = planOf(content);
    const SourceFrames frames{{1, solid(Qt::red)}, {2, solid(Qt::blue)}};
    EXPECT_EQ(EditLabCompositor().compose(plan, ticksFromSeconds(1), frames).pixel(9, 9), qRgb(255, 0, 0));
    // The channels are mixed in proportion to progress: half of 255 is 127.5, rounded to 128 for
    // both. At 1.75 s, red keeps a quarter, 63.75 or 64, and blue has three quarters, 191.25 or
    // 191.
    EXPECT_EQ(EditLabCompositor().compose(plan, ticksFromSeconds(1.5), frames).pixel(9, 9), qRgb(128, 0, 128));
    EXPECT_EQ(EditLabCompositor().compose(plan, ticksFromSeconds(1.75), frames).pixel(9, 9), qRgb(64, 0, 191));
}

TEST(CompositorFrame, DrawingOrderAndFrameNumber)
{
    auto ops = std::make_shared<RecordingPictureOps>();
    EditLabFramePlan::Content content;
    EditRecipe::Look filterLook;
    filterLook.exposure = 1;
    EditRecipe::Look filmLook;
    filmLook.exposure = 2;
    // Start and length in seconds, so the second filter runs from 1 to 2 s and is not yet on at
    // 0.5 s. Both share a look, hence a single "look:1" in the record means that one of them was
    // applied.
    content.filters = {EditLabFramePlan::Filter{0, 1, filterLook}, EditLabFramePlan::Filter{1, 1, filterLook}};
    content.effects = {EditLabFramePlan::Effect{QStringLiteral("shake"), 0.25, 1, 0.6},
                       EditLabFramePlan::Effect{QStringLiteral("late"), 0.6, 1, 0.6}};
    content.look = filmLook;
    EditLabFramePlan::Title title;
    title.duration = 4;
    title.picture = std::make_shared<const TitlePicture>(
        solid(Qt::white, QSize(4, 4)).convertToFormat(QImage::Format_ARGB32_Premultiplied));
    title.centre = QPointF(32, 18);
    content.titles = {title};
    const QImage out = EditLabCompositor(ops).compose(planOf(content, 30), ticksFromSeconds(0.5), {});
    // The filters come first, then the effects, then the film's look, and the titles last, so none
    // of the colour changes touch a title. The effect is given the time since its own start, 0.5 −
    // 0.25 = 0.25 s.
    EXPECT_EQ(ops->calls, (QStringList{QStringLiteral("look:1"), QStringLiteral("effect:shake:0.25"),
                                       QStringLiteral("look:2"), QStringLiteral("animate::0.5:4")}));
    EXPECT_EQ(ops->frameNumbers, QList<qint64>{15});
    EXPECT_EQ(greyAt(out, 32, 18), 255);
    EXPECT_EQ(EditLabCompositor::frameNumber(30, 0.5), 15);
    // The number is rounded and not cut off: 2.5 frames become 3.
    EXPECT_EQ(EditLabCompositor::frameNumber(1, 2.5), 3);
}

TEST(CompositorFrame, BackgroundColourOrBlack)
{
    // Only the first text yields a colour. "teal" is a colour name that QColor would know, yet it
    // gives black here, as do "blur" without a picture and a missing value.
    for (const auto &[text, expected] : {std::pair{std::optional<QString>(QStringLiteral("#336699")), qRgb(0x33, 0x66, 0x99)},
                                         std::pair{std::optional<QString>(QStringLiteral("blur")), qRgb(0, 0, 0)},
                                         std::pair{std::optional<QString>(QStringLiteral("teal")), qRgb(0, 0, 0)},
                                         std::pair{std::optional<QString>(), qRgb(0, 0, 0)}}) {
        EditLabFramePlan::Content content;
        content.background = text;
        EXPECT_EQ(EditLabCompositor().compose(planOf(content), 0, {}).pixel(3, 3), expected);
    }
}

TEST(CompositorTitles, AlphaWithFadesAndHeldIntros)
{
    EditLabFramePlan::Title title;
    title.duration = 4;
    title.fade = 0.5;
    struct Case {
        double q;
        bool hold;
        double alpha;
    };
    // With a fade of 0.5 s on a 4 s title, 0.25 s in gives 0.25 / 0.5 = 0.5, and 3.75 s gives (4 −
    // 3.75) / 0.5 = 0.5. Holding the intro drops the fade in, so the title is full at 0, but keeps
    // the fade out. Before the start and after the end the result is 0.
    const Case cases[] = {{0, false, 0},   {0.25, false, 0.5}, {0.5, false, 1}, {3.75, false, 0.5},
                          {4, false, 0},   {0, true, 1},       {3.75, true, 0.5}, {4.001, false, 0},
                          {-0.01, false, 0}};
    for (const Case &c : cases)
        EXPECT_NEAR(EditLabCompositor::titleAlpha(title, c.q, c.hold), c.alpha, 1e-12) << c.q << " " << c.hold;
    // Without a fade there is nothing to divide by: the title is full right up to and including
    // its end, and gone just after it.
    title.fade = 0;
    EXPECT_EQ(EditLabCompositor::titleAlpha(title, 4, false), 1);
    EXPECT_EQ(EditLabCompositor::titleAlpha(title, 4.001, false), 0);
}

TEST(CompositorTitles, KeyframePlacementRevealAndHeldIntros)
{
    EditLabFramePlan::Title title;
    title.duration = 4;
    title.picture = std::make_shared<const TitlePicture>(
        solid(Qt::white, QSize(8, 4)).convertToFormat(QImage::Format_ARGB32_Premultiplied));
    title.centre = QPointF(32, 18);
    title.animIn = EditRecipe::Animation{QStringLiteral("rise"), {}};

    // Keyframe y 0.25: the centre a quarter of the frame from the top.
    EditLabFramePlan::Title placed = title;
    EditRecipe::Keyframe keyframe;
    // For a title the keyframe's y is the place of the centre as a share of the height, 0.25 × 36
    // = 9, while for a picture the same value is a shift away from the middle. The x is left
    // unset, so the title keeps its own centre of 32 across.
    keyframe.y = 0.25;
    placed.keyframes = QList<EditRecipe::Keyframe>{keyframe};
    EditLabFramePlan::Content content;
    content.titles = {placed};
    const QImage out = EditLabCompositor().compose(planOf(content), ticksFromSeconds(1), {});
    EXPECT_EQ(greyAt(out, 32, 9), 255);
    EXPECT_EQ(greyAt(out, 32, 18), 0);

    // Revealed half-way: only the left half of the title shows.
    auto ops = std::make_shared<RecordingPictureOps>();
    ops->pose.reveal = 0.5;
    content.titles = {title};
    EditLabFramePlan plan = planOf(content);
    const QImage revealed = EditLabCompositor(ops).compose(plan, ticksFromSeconds(1), {});
    // The title is 8 wide around x 32 and covers 28 to 35. Half of it revealed leaves 28 to 31, so
    // 29 is white and 34 is not.
    EXPECT_EQ(greyAt(revealed, 29, 18), 255);
    EXPECT_EQ(greyAt(revealed, 34, 18), 0);
    EXPECT_EQ(ops->calls.last(), QStringLiteral("animate:rise:1:4"));

    // Paused: the intro animation is not asked for.
    plan.setHoldIntros(true);
    (void)EditLabCompositor(ops).compose(plan, ticksFromSeconds(1), {});
    // Time and duration are passed as before; only the intro is withheld. The fake still holds the
    // calls of the earlier composition, so the last entry is the one that counts.
    EXPECT_EQ(ops->calls.last(), QStringLiteral("animate::1:4"));
}

TEST(CompositorFastPath, EqualsTheGeneralPathOnAPlainCut)
{
    // A decoded frame of a real clip and a textured picture, each placed off the pixel grid (sampling and bars), on
    // it at its own size (a straight copy) and on it shifted by whole pixels (a copy with bars).
    const QString clip = testmedia::codedFrames(10, 1, false);
    ASSERT_FALSE(clip.isEmpty());
    VideoFrameSource source(clip, 1);
    const std::optional<VideoFrame> decoded = source.frameAt(ticksFromSeconds(0.5));
    // Must stop the test when decoding gives no frame, since the optional is read further down.
    ASSERT_TRUE(decoded);
    QImage textured(64, 36, QImage::Format_RGBA8888);
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 64; ++x)
            textured.setPixelColor(x, y, QColor((x * 37 + y * 11) % 256, (x * 5 + y * 61) % 256, (x * y) % 256));
    struct Case {
        const char *name;
        QTransform orient;
    };
    // With QTransform the left factor acts first, so the picture is reduced to 48 × 27 and then
    // moved to (8, 4.5). Its top and bottom edges fall in the middle of a pixel row. The last case
    // covers x from 8 and y up to 31, leaving a bar at the left and one at the bottom.
    const Case cases[] = {
        {"scaled off the grid", QTransform::fromScale(0.75, 0.75) * QTransform::fromTranslate(8, 4.5)},
        {"at its own size", QTransform()},
        {"shifted by whole pixels", QTransform::fromTranslate(8, -4)},
    };
    for (const QImage &image : {decoded->image, textured})
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            EditLabFramePlan::Picture picture = pictureOf(1, 0, 1);
            picture.fit = true;
            picture.orient = c.orient;
            EditLabFramePlan::Content plain;
            plain.background = QStringLiteral("#204060");
            plain.main = {picture};
            // An invisible layer sends the same frame down the general path.
            EditLabFramePlan::Content general = plain;
            // Uses the same visual id, so it needs no frame of its own. With opacity 0 it adds
            // nothing to the image, and any difference comes from the path taken.
            EditLabFramePlan::Picture invisible = pictureOf(1, 0, 1);
            invisible.transform = EditRecipe::Transform{};
            invisible.transform->opacity = 0;
            general.layers = {invisible};
            const SourceFrames frames{{1, image}};
            const QImage fast = EditLabCompositor().compose(planOf(plain), ticksFromSeconds(0.5), frames);
            const QImage slow = EditLabCompositor().compose(planOf(general), ticksFromSeconds(0.5), frames);
            ASSERT_EQ(fast.size(), slow.size());
            // Holds the largest difference in any channel over the whole image, so a single bad
            // pixel is enough to show.
            int worst = 0;
            for (int y = 0; y < fast.height(); ++y)
                for (int x = 0; x < fast.width(); ++x) {
                    const QRgb a = fast.pixel(x, y);
                    const QRgb b = slow.pixel(x, y);
                    worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                      std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
                }
            // One level is allowed because the two paths may round differently where the picture
            // is sampled. The plain copies below have to be exact.
            EXPECT_LE(worst, 1);
            if (c.orient.isIdentity()) {
                EXPECT_EQ(fast.convertToFormat(QImage::Format_RGBA8888), image);
            } else {
                // This corner lies outside the picture in both remaining cases, so it shows the
                // bar in the background colour.
                EXPECT_EQ(fast.pixel(0, 35), qRgb(0x20, 0x40, 0x60));
            }
            if (c.orient.type() == QTransform::TxTranslate && c.orient.dy() == -4) {
                // Source pixel (x − 8, y + 4) lands on (x, y) unchanged.
                for (const QPoint at : {QPoint(8, 0), QPoint(30, 10), QPoint(63, 31)})
                    EXPECT_EQ(fast.pixel(at), image.pixel(at.x() - 8, at.y() + 4)) << at.x() << "," << at.y();
                EXPECT_EQ(fast.pixel(7, 0), qRgb(0x20, 0x40, 0x60));
            }
        }
}

TEST(CompositorFastPath, ScaledAndMovedPicturesAsTheGeneralPathBitForBit)
{
    // A picture only scaled and moved has its own loop (and one moved by whole pixels another); a crop that keeps
    // everything sends the same picture down the general loop, which must give the same bytes. The picture has partial alpha, so the drawing over counts.
    QImage textured(64, 36, QImage::Format_RGBA8888);
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 64; ++x)
            textured.setPixelColor(x, y,
                                   QColor((x * 37 + y * 11) % 256, (x * 5 + y * 61) % 256, (x * y) % 256,
                                          128 + (x * 3 + y * 7) % 128));
    struct Case {
        const char *name;
        double scale;
        double x;
        double y;
        double opacity;
    };
    // Moves are shares of the frame: 0.125 × 64 and 0.25 × 36 give 8 and 9 whole pixels, while
    // 0.01 × 64 is 0.64 of a pixel and needs sampling even at scale 1. The two kinds take
    // different loops, and both are tried opaque and translucent.
    const Case cases[] = {
        {"half size, centred", 0.5, 0, 0, 1},
        {"three quarters, moved off the grid", 0.75, 0.13, -0.07, 1},
        {"enlarged and partly outside", 1.5, 0.3, 0.2, 1},
        {"reduced below half", 0.3, -0.2, 0.1, 1},
        {"own size, moved by a fraction of a pixel", 1, 0.01, 0.005, 1},
        {"half size, translucent", 0.5, 0.1, 0, 0.6},
        {"own size, moved by whole pixels", 1, 0.125, 0.25, 1},
        {"own size, moved by whole pixels, translucent", 1, -0.125, 0, 0.6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EditLabFramePlan::Picture picture = pictureOf(1, 0, 1);
        picture.transform = EditRecipe::Transform{};
        picture.transform->scale = c.scale;
        picture.transform->x = c.x;
        picture.transform->y = c.y;
        picture.transform->opacity = c.opacity;
        EditLabFramePlan::Content content;
        content.background = QStringLiteral("#204060");
        content.layers = {picture};
        const SourceFrames frames{{1, textured}};
        const auto ops = std::make_shared<RecordingPictureOps>();
        const QImage scaled = EditLabCompositor(ops).compose(planOf(content), 0, frames);
        ops->cropAnswer = [](double, double) { return 1.0f; };
        const QImage general = EditLabCompositor(ops).compose(planOf(content), 0, frames);
        ASSERT_EQ(scaled.size(), general.size());
        // Unlike the plain cut above, no difference is allowed here: the special loops must do the
        // same arithmetic as the general one, in the same order of rounding. A change to one of
        // them has to be made in the other too.
        EXPECT_EQ(scaled, general);
        // The picture was drawn: its centre is not the plain background.
        EXPECT_NE(scaled.pixel(int(32 + c.x * 64), int(18 + c.y * 36)), qRgb(0x20, 0x40, 0x60));
    }

    // A main picture is drawn over the background as the background is filled in; the general loop fills first and
    // draws over that. Whole, translucent and shifted by whole pixels (bars at two sides), alone and in a dissolve.
    for (const bool dissolve : {false, true})
        for (const double opacity : {1.0, 0.6}) {
            SCOPED_TRACE(dissolve ? "dissolve" : "cut");
            EditLabFramePlan::Picture first = pictureOf(1, 0, 1);
            first.transform = EditRecipe::Transform{};
            first.transform->opacity = opacity;
            // Five to the right and three up leave bars in columns 0 to 4 and rows 33 to 35.
            first.orient = QTransform::fromTranslate(5, -3);
            // Begins at 0.5 s while the first picture ends at 1 s, so 0.75 s is the middle of the
            // dissolve. Alone, the first picture is simply on screen at that time.
            EditLabFramePlan::Picture second = pictureOf(2, 0.5, 1);
            EditLabFramePlan::Content content;
            content.background = QStringLiteral("#204060");
            content.main = dissolve ? QList<EditLabFramePlan::Picture>{first, second}
                                    : QList<EditLabFramePlan::Picture>{first};
            const SourceFrames frames{{1, textured}, {2, marked(QPoint(30, 16))}};
            const auto ops = std::make_shared<RecordingPictureOps>();
            const QImage drawn = EditLabCompositor(ops).compose(planOf(content), ticksFromSeconds(0.75), frames);
            ops->cropAnswer = [](double, double) { return 1.0f; };
            const QImage general = EditLabCompositor(ops).compose(planOf(content), ticksFromSeconds(0.75), frames);
            EXPECT_EQ(drawn, general);
            // In the dissolve the second picture fills the whole frame and mixes into the bars, so
            // the plain background colour can be expected only without it.
            if (!dissolve) {
                EXPECT_EQ(drawn.pixel(2, 35), qRgb(0x20, 0x40, 0x60));
            }
        }
}

TEST(CompositorLoneClip, OnlyOneUnchangedClipFrameWithNothingElseDrawnGoesAsIs)
{
    // A 2 s clip at the render size; everything else is only on screen in the second half of the second second.
    const auto lone = [] {
        // Built anew for each case, so that a change made by one case does not carry over into the
        // next.
        EditLabFramePlan::Content content;
        content.main = {pictureOf(7, 0, 2)};
        return content;
    };
    const Ticks at = ticksFromSeconds(0.5);
    EXPECT_EQ(EditLabCompositor::loneClip(planOf(lone()), at), 7);

    EditRecipe::Look warm;
    warm.warmth = 0.4;
    EditLabFramePlan::Title title;
    title.start = 0;
    title.duration = 1;
    title.picture = std::make_shared<const TitlePicture>(
        solid(Qt::white, QSize(4, 4)).convertToFormat(QImage::Format_ARGB32_Premultiplied));
    struct Case {
        const char *name;
        std::function<void(EditLabFramePlan::Content &)> change;
        bool asIs;
    };
    // What matters is what is drawn at 0.5 s, not what the plan contains. A layer or filter that
    // starts at 1.5 s and a title with opacity 0 leave the clip's frame usable as it is; anything
    // that would change, move or cover a pixel at that moment rules it out.
    const Case cases[] = {
        {"a layer on screen", [](auto &c) { c.layers = {pictureOf(8, 0, 1)}; }, false},
        {"a layer later", [](auto &c) { c.layers = {pictureOf(8, 1.5, 0.5)}; }, true},
        {"a visible title", [&](auto &c) { c.titles = {title}; }, false},
        {"a title faded out",
         [&](auto &c) {
             EditLabFramePlan::Title faded = title;
             faded.opacity = 0;
             c.titles = {faded};
         },
         true},
        {"a filter", [&](auto &c) { c.filters = {EditLabFramePlan::Filter{0, 1, warm}}; }, false},
        {"a filter later", [&](auto &c) { c.filters = {EditLabFramePlan::Filter{1.5, 0.5, warm}}; }, true},
        {"an effect", [](auto &c) { c.effects = {EditLabFramePlan::Effect{QStringLiteral("shake"), 0, 1, 0.6}}; },
         false},
        {"the film's look", [&](auto &c) { c.look = warm; }, false},
        {"the picture's look", [&](auto &c) { c.main[0].look = warm; }, false},
        {"a transform",
         [](auto &c) {
             c.main[0].transform = EditRecipe::Transform{};
             c.main[0].transform->opacity = 0.5;
         },
         false},
        {"keyframes", [](auto &c) { c.main[0].keyframes = QList<EditRecipe::Keyframe>{EditRecipe::Keyframe{}}; },
         false},
        {"a fade in", [](auto &c) { c.main[0].animIn = EditRecipe::Animation{QStringLiteral("fade"), {}}; }, false},
        {"a fade out", [](auto &c) { c.main[0].animOut = EditRecipe::Animation{QStringLiteral("fade"), {}}; }, false},
        {"a transition under way",
         [](auto &c) {
             c.main[0].transition = QStringLiteral("dissolve");
             c.main.append(pictureOf(9, 0.25, 2));
         },
         false},
        {"a blurred fill",
         [](auto &c) {
             // The picture fills the frame here, so no bar would be seen, yet asking for a blurred
             // fill behind a fitted picture is enough to refuse.
             c.main[0].fit = true;
             c.background = QStringLiteral("blur");
         },
         false},
        {"a turned picture", [](auto &c) { c.main[0].orient = QTransform().rotate(90); }, false},
        {"a scaled picture", [](auto &c) { c.main[0].orient = QTransform::fromScale(0.5, 0.5); }, false},
        {"a moved picture", [](auto &c) { c.main[0].orient = QTransform::fromTranslate(2, 0); }, false},
        {"a still", [](auto &c) {
             // Visual id 0 marks a picture that carries its own image in place of a clip. It has
             // the right size and no change, but there is no clip frame to pass on.
             c.main[0].visualId = 0;
             c.main[0].still = solid(Qt::red, QSize(64, 36));
         }, false},
        {"no picture", [](auto &c) { c.main.clear(); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EditLabFramePlan::Content content = lone();
        c.change(content);
        const std::optional<int> visual = EditLabCompositor::loneClip(planOf(content), at);
        // The answer is the clip's visual id when its frame can be used directly, and empty when
        // the image has to be composed.
        EXPECT_EQ(visual, c.asIs ? std::optional<int>(7) : std::nullopt);
    }
}

// The layout as text: the main clip, "> incoming @ share" of a mix, "[id x,y wxh]" per layer, "title x,y" per title.
QString described(const std::optional<EditLabCompositor::PlanarLayout> &layout)
{
    // An empty layout means that the frame has to be composed in the general way, which is
    // different from a layout holding just the main clip.
    if (!layout)
        return QStringLiteral("none");
    QString text = QString::number(layout->main);
    // An incoming id of 0 means that no mix is under way. The share is cut to three decimals so
    // that the comparison as text does not depend on float noise.
    if (layout->incoming != 0)
        text += QStringLiteral(" > %1 @ %2").arg(layout->incoming).arg(double(layout->mix), 0, 'f', 3);
    for (const EditLabCompositor::PlanarLayout::Layer &layer : layout->layers)
        text += QStringLiteral(" [%1 %2,%3 %4x%5]")
                    .arg(layer.visualId)
                    .arg(layer.placed.left())
                    .arg(layer.placed.top())
                    .arg(layer.placed.width())
                    .arg(layer.placed.height());
    for (const EditLabCompositor::PlanarLayout::Title &title : layout->titles)
        text += QStringLiteral(" title %1,%2 %3").arg(title.topLeft.x()).arg(title.topLeft.y()).arg(title.opacity);
    return text;
}

TEST(CompositorPlanarLayout, ClipFramesLaidOnEvenPixelsTitlesAndStraightMixesAreDrawnOnThePlanes)
{
    // A 64 × 40 frame (even at half size), a 2 s clip at that size; 0.5 s in.
    const auto plain = [] {
        // The height is 40 and not 36 because a centred half-size layer then starts at y 10. With
        // 36 it would start at 9, an odd row, and be refused.
        EditLabFramePlan::Content content;
        content.main = {pictureOf(7, 0, 2)};
        return content;
    };
    const auto layer = [](double scale, double x = 0) {
        EditLabFramePlan::Picture picture = pictureOf(8, 0, 2);
        picture.transform = EditRecipe::Transform{};
        picture.transform->scale = scale;
        // The shift is a share of the width, so the cases write pixels as n / 64: two pixels put
        // the left edge at 18 and one at 17, which is odd and gives no layout. A shift of 0.5 is
        // 32 pixels and takes the layer from 48 past the right edge at 64.
        picture.transform->x = x;
        return picture;
    };
    const auto title = [](QSize size, QPointF centre) {
        EditLabFramePlan::Title made;
        made.duration = 2;
        made.centre = centre;
        made.picture = std::make_shared<const TitlePicture>(
            solid(Qt::white, size).convertToFormat(QImage::Format_ARGB32_Premultiplied));
        return made;
    };
    EditRecipe::Look warm;
    warm.warmth = 0.4;
    struct Case {
        const char *name;
        std::function<void(EditLabFramePlan::Content &)> change;
        QString layout;
        bool opsOfTheirOwn = false;
    };
    // Two outcomes have to be kept apart. Something that is not seen at 0.5 s, such as a later
    // layer or a faded title, is left out and the layout still stands. Something seen that cannot
    // be drawn this way, such as a turned layer or a filter, makes the whole answer "none", not a
    // layout lacking that part.
    const Case cases[] = {
        {"a lone clip", [](auto &) {}, QStringLiteral("7")},
        {"a half-size layer", [&](auto &c) { c.layers = {layer(0.5)}; }, QStringLiteral("7 [8 16,10 32x20]")},
        {"a layer moved by whole even pixels", [&](auto &c) { c.layers = {layer(0.5, 2.0 / 64)}; },
         QStringLiteral("7 [8 18,10 32x20]")},
        {"a layer off the even grid", [&](auto &c) { c.layers = {layer(0.5, 1.0 / 64)}; }, QStringLiteral("none")},
        {"a layer partly outside the frame", [&](auto &c) { c.layers = {layer(0.5, 0.5)}; }, QStringLiteral("none")},
        {"a layer later", [&](auto &c) { c.layers = {pictureOf(8, 1.5, 0.5)}; }, QStringLiteral("7")},
        {"a turned layer",
         [&](auto &c) {
             c.layers = {layer(0.5)};
             c.layers[0].transform->rotation = 90;
         },
         QStringLiteral("none")},
        {"a translucent layer",
         [&](auto &c) {
             c.layers = {layer(0.5)};
             c.layers[0].transform->opacity = 0.5;
         },
         QStringLiteral("none")},
        {"a blended layer",
         [&](auto &c) {
             c.layers = {layer(0.5)};
             c.layers[0].transform->blend = QStringLiteral("multiply");
         },
         QStringLiteral("none")},
        {"a layer with a look",
         [&](auto &c) {
             c.layers = {layer(0.5)};
             c.layers[0].look = warm;
         },
         QStringLiteral("none")},
        {"a still layer",
         [&](auto &c) {
             c.layers = {layer(0.5)};
             c.layers[0].visualId = 0;
             c.layers[0].still = solid(Qt::red);
         },
         QStringLiteral("none")},
        {"a title on whole pixels", [&](auto &c) { c.titles = {title(QSize(4, 4), QPointF(10, 12))}; },
         QStringLiteral("7 title 8,10 1")},
        {"a title off the pixel grid over a layer",
         [&](auto &c) {
             c.layers = {layer(0.5)};
             // A 5 × 5 title centred on (10, 12) starts at (7.5, 9.5). Titles may lie between
             // pixels; the even grid is asked of layers only.
             c.titles = {title(QSize(5, 5), QPointF(10, 12))};
         },
         QStringLiteral("7 [8 16,10 32x20] title 7.5,9.5 1")},
        {"a faded title",
         [&](auto &c) {
             c.titles = {title(QSize(4, 4), QPointF(10, 12))};
             c.titles[0].opacity = 0;
         },
         QStringLiteral("7")},
        {"a turned title",
         [&](auto &c) {
             c.titles = {title(QSize(4, 4), QPointF(10, 12))};
             c.titles[0].rotation = 10;
         },
         QStringLiteral("none")},
        {"a dissolve under way",
         [](auto &c) {
             c.main[0].transition = QStringLiteral("dissolve");
             // The incoming clip starts at 0.25 s and the main one ends at 2 s, so the overlap is
             // 1.75 s long. At 0.5 s the share is 0.25 / 1.75 ≈ 0.143.
             c.main.append(pictureOf(9, 0.25, 2));
         },
         QStringLiteral("7 > 9 @ 0.143")},
        {"a transition the services draw their own way",
         [](auto &c) {
             // The content equals that of the case before; only the services differ. A mix on the
             // planes would bypass their transition() call, so it is offered only when it gives
             // what they would draw.
             c.main[0].transition = QStringLiteral("dissolve");
             c.main.append(pictureOf(9, 0.25, 2));
         },
         QStringLiteral("none"), true},
        {"a filter", [&](auto &c) { c.filters = {EditLabFramePlan::Filter{0, 1, warm}}; }, QStringLiteral("none")},
        {"an effect", [](auto &c) { c.effects = {EditLabFramePlan::Effect{QStringLiteral("shake"), 0, 1, 0.6}}; },
         QStringLiteral("none")},
        {"the film's look", [&](auto &c) { c.look = warm; }, QStringLiteral("none")},
        {"a scaled main picture", [](auto &c) { c.main[0].orient = QTransform::fromScale(0.5, 0.5); },
         QStringLiteral("none")},
        {"no picture", [](auto &c) { c.main.clear(); }, QStringLiteral("none")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EditLabFramePlan::Content content = plain();
        c.change(content);
        // Builds the plan directly because planOf always uses the 64 × 36 frame.
        const EditLabFramePlan plan(RenderSize{64, 40}, 30, QString(),
                                    std::make_shared<EditLabFramePlan::Content>(std::move(content)));
        const EditLabCompositor compositor =
            c.opsOfTheirOwn ? EditLabCompositor(std::make_shared<RecordingPictureOps>()) : EditLabCompositor();
        // The layout is worked out from the plan and the time alone, with no decoded frames, so it
        // can be asked for before any picture is fetched.
        EXPECT_EQ(described(compositor.planarLayout(plan, ticksFromSeconds(0.5))), c.layout);
    }
}

} // namespace
} // namespace tessary::editlab
