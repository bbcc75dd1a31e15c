// The canvas of the player: where items lie at the playhead, the item under a point, the three gestures with their
// keys and gesture steps, the keyframe switch, and title measuring through the title seam.

#include "Tessary/editlab/document/TitleMeasure.h"
#include "Tessary/editlab/render/TitleRenderer.h"

#include "tests/editlab/document/EditLabDocumentTestSupport.h"

#include <gtest/gtest.h>

namespace tessary::editlab {
namespace {

using test::DocumentRig;
using test::MediaRig;
using Selection = EditLabSelection;

// Exercises a live EditLabDocument through its canvas calls. Each test builds a recipe from JSON
// members, makes a document from it with a rig, usually moves the playhead, selects an item, makes
// a gesture and reads back the recipe and the history size. Selection and playhead are state held
// by the document, so both must be set before a gesture or a frame lookup. The last tests swap the
// title measure in the environment for a counting one, then compare the standard measure with the
// pictures TitleRenderer draws, which shares static caches and symbol images across tests.
EditRecipe canvasRecipe(const QByteArray &members)
{
    return EditRecipe::fromProjectFile(QByteArray("{" + members + "}"));
}

// Lays out the main track (the preview would) and moves the playhead without the preview's help.
void movePlayhead(EditLabDocument &document, double seconds)
{
    // The order matters: lookups at the playhead depend on where the clips lie, and no preview is
    // running here to lay them out.
    document.refreshPlacements();
    document.seek(seconds);
    // Exact equality shows that a seek does not round to frames, which the cases at 4.0005 and
    // 1.998 s rely on. A failed ASSERT leaves only this helper, not the calling test.
    ASSERT_EQ(document.currentTime(), seconds);
}

// Two stills of 4 s (0-4, 4-8), a layer from 2 s for 3 s, a title from 1 s for 2 s.
constexpr char kCanvasItems[] = R"("segments": [{"file": "a.png", "end": 4}, {"file": "b.png", "end": 4}],
    "layers": [{"file": "l.png", "at": 2, "duration": 3, "transform": {"x": 0.1},
                "keyframes": [{"t": 0, "scale": 2}]}],
    "overlays": [{"text": "hi", "start": 1, "duration": 2, "x": 0.3, "keyframes": [{"t": 0, "y": 0.9}]}])";

// Checks the local time first, over a table, then the values an item has at the playhead, and last
// the centre that the selection reports. All three use the same recipe, so the keyframes and the
// static fields can be seen to mix.
TEST(EditLabDocumentCanvas, LocalTimeAndLiveTransformAtThePlayhead)
{
    DocumentRig rig;
    auto document = rig.make(canvasRecipe(kCanvasItems));
    // An empty local means that the item has no time at that playhead, either because it is not
    // there or because its kind has none.
    struct Case {
        double playhead;
        Selection item;
        std::optional<double> local;
    };
    // An item's ends are widened by about a millisecond. Clip 0 ends at 4, so 4.0005 still lies in
    // it and gives 4.0005, not cut back to 4, while 4.002 is outside. The same instant is 0.0005
    // in clip 1, so two neighbours can both answer. The layer runs from 2 to 5: 1.998 is too early
    // and 5.002 too late. An index past the list and the music give nothing.
    const Case cases[] = {
        {4.0005, Selection::segment(0), 4.0005}, {4.0005, Selection::segment(1), 0.0005},
        {4.002, Selection::segment(0), std::nullopt}, {5.0009, Selection::layer(0), 3.0009},
        {5.002, Selection::layer(0), std::nullopt}, {1.998, Selection::layer(0), std::nullopt},
        {3.0005, Selection::overlay(0), 2.0005}, {0.5, Selection::overlay(0), std::nullopt},
        {2, Selection::segment(5), std::nullopt}, {2, Selection::music(), std::nullopt},
    };
    for (const Case &c : cases) {
        movePlayhead(*document, c.playhead);
        const std::optional<double> local = document->localTime(c.item);
        // Asserted first, so that the comparison below never reads an empty expected value.
        ASSERT_EQ(local.has_value(), c.local.has_value()) << c.playhead;
        if (local) {
            // A tolerance is needed because a difference such as 4.0005 - 4 is not exact in
            // floating point.
            EXPECT_NEAR(*local, *c.local, 1e-9) << c.playhead;
        }
    }

    // At 3 s the layer is 1 s into its length, and the title, which runs from 1 to 3, is exactly
    // at its end and still answers.
    movePlayhead(*document, 3);
    // The layer's keyframe sets the scale alone, so 2 comes from there and x = 0.1 from the static
    // transform. What neither sets takes a neutral value: y 0, scale 1, opacity 1. Volume has no
    // such value and stays empty.
    const EditRecipe::Keyframe layer = document->liveTransform(Selection::layer(0));
    EXPECT_EQ(layer.scale, 2.0);
    EXPECT_EQ(layer.x, 0.1);
    EXPECT_EQ(layer.y, 0.0);
    EXPECT_EQ(layer.opacity, 1.0);
    EXPECT_EQ(layer.volume, std::nullopt);
    // The keyframe's y = 0.9 wins, while x, which it leaves out, falls back to the title's own
    // 0.3.
    const EditRecipe::Keyframe title = document->liveTransform(Selection::overlay(0));
    EXPECT_EQ(title.x, 0.3);
    EXPECT_EQ(title.y, 0.9);
    EXPECT_EQ(title.scale, 1.0);
    // An item without a transform gives a default keyframe, so callers need no separate check for
    // the kind.
    EXPECT_EQ(document->liveTransform(Selection::cue(0)), EditRecipe::Keyframe{});
    EXPECT_EQ(document->keyframes(Selection::layer(0)).size(), 1);
    EXPECT_TRUE(document->keyframes(Selection::effect(0)).isEmpty());

    document->setSelection(Selection::overlay(0));
    // A title stores its centre directly as fractions of the canvas, so the pair comes back
    // unchanged.
    EXPECT_EQ(document->selectionCentre(), QPointF(0.3, 0.9));
    document->setSelection(Selection::layer(0));
    // A layer stores an offset from the middle: 0.5 + 0.1 = 0.6 across, and 0.5 + 0 down.
    EXPECT_EQ(document->selectionCentre(), QPointF(0.6, 0.5));
    document->setSelection(Selection::project());
    EXPECT_EQ(document->selectionCentre(), QPointF(0.5, 0.5));
}

// The same 400 x 300 picture is used both ways on the 16:9 canvas. Its width relative to the
// canvas shape is (4/3) / (16/9) = 0.75. Fitting keeps the height at 1 and gives a width of 0.75;
// filling keeps the width at 1 and gives a height of 1 / 0.75 = 1.333, which runs past the canvas.
TEST(EditLabDocumentCanvas, AFourThreePictureFillsAsAClipAndFitsAsALayer)
{
    MediaRig rig;
    auto document = rig.makeWithMedia(canvasRecipe(R"("segments": [{"file": "p.png", "end": 4}],
        "layers": [{"file": "p.png", "at": 0, "duration": 4}])"),
                                      rig.path(QStringLiteral("film.editlab.json")));
    // The picture's shape is learnt from its thumbnail, which arrives later. So the read is
    // started, answered by hand and left to settle before any frame is asked for; otherwise the
    // canvas's own shape would be used.
    document->readMedia(QStringLiteral("p.png"));
    rig.readers->thumbnails[rig.path(QStringLiteral("p.png"))].complete(
        QList<EditLabThumbnail>{{0.0, QImage(400, 300, QImage::Format_RGB32)}});
    MediaRig::settle();
    movePlayhead(*document, 1);
    document->setSelection(Selection::segment(0));
    const auto clip = document->selectionFrame();
    ASSERT_TRUE(clip);
    EXPECT_DOUBLE_EQ(clip->size.width(), 1);
    EXPECT_DOUBLE_EQ(clip->size.height(), 1.3333333333333333);
    // The snap point is the middle of the canvas, in canvas fractions.
    EXPECT_EQ(clip->centreSnap, QPointF(0.5, 0.5));
    document->setSelection(Selection::layer(0));
    const auto layer = document->selectionFrame();
    ASSERT_TRUE(layer);
    EXPECT_DOUBLE_EQ(layer->size.width(), 0.75);
    EXPECT_DOUBLE_EQ(layer->size.height(), 1);
    // A file without thumbnails takes the canvas's shape.
    EXPECT_EQ(document->pictureFrame(QStringLiteral("other.png"), std::nullopt, false).size, QSizeF(1, 1));
}

// The items overlap on purpose, so each point shows which one wins. Every file here lacks
// thumbnails and so takes the canvas's shape, which makes the two layers without a transform cover
// the whole canvas.
TEST(EditLabDocumentCanvas, HitTestTakesTitlesThenLayersThenTheClip)
{
    DocumentRig rig;
    auto document = rig.make(canvasRecipe(R"("segments": [{"file": "a.png", "end": 4}],
        "layers": [{"file": "one.png", "at": 0, "duration": 4, "track": 1},
                   {"file": "two.png", "at": 0, "duration": 4, "track": 1},
                   {"file": "small.png", "at": 0, "duration": 4, "track": 2, "transform": {"scale": 0.1, "x": 0.3}}],
        "overlays": [{"text": "title", "start": 0, "duration": 4, "track": 3},
                     {"text": "caption", "start": 0, "duration": 4, "kind": "caption"},
                     {"text": "later", "start": 3, "duration": 1, "x": 0.1, "y": 0.1}])"));
    movePlayhead(*document, 1);
    // Index 1 is the caption. It is hit rather than the title at index 0, although that title is
    // on track 3 and the caption names no track.
    EXPECT_EQ(document->hitTest(0.5, 0.5), Selection::overlay(1));
    // The small layer is centred at 0.5 + 0.3 = 0.8 and a tenth as wide as the canvas, so it spans
    // 0.75 to 0.85. On track 2 it lies above the two full-size layers on track 1.
    EXPECT_EQ(document->hitTest(0.8, 0.5), Selection::layer(2));
    // Layers on one track keep their recipe order; the title not yet shown is not hit.
    EXPECT_EQ(document->hitTest(0.1, 0.1), Selection::layer(0));
    movePlayhead(*document, 3.5);
    // The third title runs from 3 to 4 s, so at 3.5 it is there and wins over the layers that were
    // hit at this same point before.
    EXPECT_EQ(document->hitTest(0.1, 0.1), Selection::overlay(2));

    auto clipOnly = rig.make(canvasRecipe(R"("segments": [{"file": "a.png", "end": 4}, {"file": "b.png", "end": 4}])"));
    movePlayhead(*clipOnly, 4);
    // At exactly 4 s the first clip has ended and the second begins, and the second is hit. The
    // end of a clip is not part of it here, unlike the small tolerance that localTime allows.
    EXPECT_EQ(clipOnly->hitTest(0.9, 0.9), Selection::segment(1));
    movePlayhead(*clipOnly, 8);
    // At 8 s the last clip has ended too, so nothing is under the point.
    EXPECT_EQ(clipOnly->hitTest(0.9, 0.9), std::nullopt);
}

// The same canvas point is stored in two ways: as it is for a title, and as an offset from the
// middle for a clip.
TEST(EditLabDocumentCanvas, MovesRoundAndStoreByTheItemsConvention)
{
    DocumentRig rig;
    auto document = rig.make(canvasRecipe(R"("segments": [{"file": "a.png", "end": 4, "transform": {"x": 0.2}}],
        "overlays": [{"text": "hi", "start": 0, "duration": 4}])"));
    movePlayhead(*document, 1);
    document->setSelection(Selection::overlay(0));
    document->canvasMove(0.12345, 0.5);
    // Positions are kept to three decimals, so 0.12345 becomes 0.123.
    EXPECT_EQ(document->recipe().overlays->at(0).x, 0.123);
    EXPECT_EQ(document->recipe().overlays->at(0).y, 0.5);

    document->setSelection(Selection::segment(0));
    document->canvasMove(0.12345, 0.5);
    ASSERT_TRUE(document->recipe().segments.at(0).transform);
    // The offset is 0.12345 - 0.5 = -0.37655, stored as -0.377. It replaces the 0.2 from the
    // recipe, because a move gives a target point and not a distance to add.
    EXPECT_EQ(document->recipe().segments.at(0).transform->x, -0.377);
    // An offset of zero is left out of the recipe instead of being written as 0.
    EXPECT_EQ(document->recipe().segments.at(0).transform->y, std::nullopt);
    // Dragged to the centre: no offsets, and with nothing else set no transform.
    document->canvasMove(0.5, 0.5);
    EXPECT_EQ(document->recipe().segments.at(0).transform, std::nullopt);
    // The moves of one item within a second coalesce; the title's move was its own step.
    EXPECT_EQ(document->historySize(), 2);

    document->setSelection(Selection::project());
    // With the project selected there is no item to change, so all three gestures must leave the
    // recipe exactly as it was.
    const EditRecipe before = document->recipe();
    document->canvasMove(0.2, 0.2);
    document->canvasScale(2);
    document->canvasRotate(90);
    EXPECT_EQ(document->recipe(), before);
}

TEST(EditLabDocumentCanvas, AGestureOfManyMovesIsOneUndoStep)
{
    DocumentRig rig;
    auto document = rig.make(canvasRecipe(R"("segments": [{"file": "a.png", "end": 4}])"));
    document->setSelection(Selection::segment(0));
    // An open gesture holds its changes together however long it lasts. The five moves are 300 ms
    // apart and take 1.2 s from first to last, yet the history gets a single step once the gesture
    // ends.
    document->beginGesture(true);
    for (int step = 1; step <= 5; ++step) {
        document->canvasMove(0.5 + 0.01 * step, 0.5);
        rig.pass(300);
    }
    document->endGesture();
    EXPECT_EQ(document->historySize(), 1);
    // The last move goes to 0.55, which is 0.05 from the middle. Rounding to three decimals is
    // what makes the exact comparison possible.
    EXPECT_EQ(document->recipe().segments.at(0).transform->x, 0.05);
    document->undo();
    // One undo takes back all five moves, down to the transform that the first of them created.
    EXPECT_EQ(document->recipe().segments.at(0).transform, std::nullopt);
}

// Each kind has its own upper limit: 6 for a clip's scale, 600 for a text's size and 1.5 for a
// sticker's size. The factor passed in is relative to the size at the start of the pinch, so the
// document must remember that size until endCanvasScale.
TEST(EditLabDocumentCanvas, ScalesClampAndTitlesScaleFromTheirSizeAtThePinchsStart)
{
    DocumentRig rig;
    auto document = rig.make(canvasRecipe(R"("segments": [{"file": "a.png", "end": 4}],
        "overlays": [{"text": "hi", "start": 0, "duration": 4}, {"symbol": "star", "start": 0, "duration": 4},
                     {"text": "keyed", "start": 0, "duration": 4, "size": 40, "keyframes": [{"t": 3}]}])"));
    movePlayhead(*document, 1);
    document->setSelection(Selection::segment(0));
    document->canvasScale(10);
    EXPECT_EQ(document->recipe().segments.at(0).transform->scale, 6.0);

    document->setSelection(Selection::overlay(0));
    document->canvasScale(10);
    // A text without a size counts as 72, and 72 x 10 = 720 is cut to 600.
    EXPECT_EQ(document->recipe().overlays->at(0).size, 600.0);
    EXPECT_EQ(document->canvasScaleBase(), 72.0);
    // Still the same pinch: measured from 72, not from 600.
    document->canvasScale(1.5);
    EXPECT_EQ(document->recipe().overlays->at(0).size, 108.0);
    // Ending the pinch drops the remembered size. The next factor then starts from 108 and gives
    // 54; had 72 been kept, it would give 36.
    document->endCanvasScale();
    EXPECT_EQ(document->canvasScaleBase(), std::nullopt);
    document->canvasScale(0.5);
    EXPECT_EQ(document->recipe().overlays->at(0).size, 54.0);
    document->endCanvasScale();

    document->setSelection(Selection::overlay(1));
    document->canvasScale(10);
    // A sticker's size is a fraction of the canvas height, 0.2 when unset. Ten times that is 2,
    // which is cut to 1.5.
    EXPECT_EQ(document->recipe().overlays->at(1).size, 1.5);
    document->endCanvasScale();

    // A keyframed title scales its keyframe, within 0.05...6.
    document->setSelection(Selection::overlay(2));
    document->canvasScale(10);
    // Once a title has keyframes its size field is left alone. The scale goes into a new keyframe
    // at the playhead, 1 s, placed before the existing one at 3 s. No starting size is remembered
    // in this case.
    EXPECT_EQ(document->recipe().overlays->at(2).size, 40.0);
    ASSERT_EQ(document->recipe().overlays->at(2).keyframes->size(), 2);
    EXPECT_EQ(document->recipe().overlays->at(2).keyframes->at(0).t, 1.0);
    EXPECT_EQ(document->recipe().overlays->at(2).keyframes->at(0).scale, 6.0);
    EXPECT_EQ(document->canvasScaleBase(), std::nullopt);
}

TEST(EditLabDocumentCanvas, RotationsAreStoredSnapped)
{
    DocumentRig rig;
    auto document = rig.make(canvasRecipe(R"("segments": [{"file": "a.png", "end": 4}],
        "layers": [{"file": "l.png", "at": 0, "duration": 4}])"));
    document->setSelection(Selection::layer(0));
    document->canvasRotate(-182);
    // The angle is not wrapped round: -182 is stored as -180 and not as 178.
    EXPECT_EQ(document->recipe().layers->at(0).transform->rotation, -180.0);
    document->canvasRotate(45.6);
    // Angles are stored in whole degrees, and 45.6 goes to 46 without being drawn to the nearby
    // 45.
    EXPECT_EQ(document->recipe().layers->at(0).transform->rotation, 46.0);
    // Both rotations are of one item in quick succession, so they share a step.
    EXPECT_EQ(document->historySize(), 1);
}

// How near counts as the same keyframe depends on the frame rate, which is why the recipe helper
// takes it. The title starts at 0, so the playhead and the keyframe times can be compared
// directly.
TEST(EditLabDocumentCanvas, KeyframesToggleAndKeyedMovesReplaceNearbyOnes)
{
    DocumentRig rig;
    const auto recipeWithKeyframeAt = [](double t, qint64 fps) {
        return canvasRecipe(QByteArray(R"("output": {"fps": )") + QByteArray::number(fps)
                            + R"(}, "segments": [{"file": "a.png", "end": 8}],
            "overlays": [{"text": "hi", "start": 0, "duration": 4, "keyframes": [{"t": )"
                            + QByteArray::number(t) + R"(, "x": 0.2}]}])");
    };
    // At 25 fps a frame is 0.04 s. The keyframe is 0.02 s from the playhead, half a frame, so the
    // switch treats it as the one at the playhead and removes it.
    auto removed = rig.make(recipeWithKeyframeAt(1.02, 25));
    movePlayhead(*removed, 1);
    removed->toggleKeyframe(Selection::overlay(0));
    // Removing the last keyframe clears the field instead of leaving an empty list.
    EXPECT_EQ(removed->recipe().overlays->at(0).keyframes, std::nullopt);
    EXPECT_EQ(removed->historySize(), 1);

    // Here the distance is 0.04 s, a whole frame, so the keyframe counts as another one and the
    // switch adds a second.
    auto added = rig.make(recipeWithKeyframeAt(1.04, 25));
    movePlayhead(*added, 1);
    added->toggleKeyframe(Selection::overlay(0));
    const auto &keyframes = *added->recipe().overlays->at(0).keyframes;
    ASSERT_EQ(keyframes.size(), 2);
    EXPECT_EQ(keyframes.at(0).t, 1.0);
    // The new keyframe takes the values the title has at that moment, so adding it does not make
    // the title jump. The list stays in time order, with 1.0 before 1.04.
    EXPECT_EQ(keyframes.at(0).x, 0.2);
    EXPECT_EQ(keyframes.at(1).t, 1.04);

    // Outside the item nothing happens.
    movePlayhead(*added, 6);
    added->toggleKeyframe(Selection::overlay(0));
    EXPECT_EQ(added->historySize(), 1);

    // The playhead is 0.01 s after the keyframe, less than a frame at 30 fps. The move therefore
    // rewrites that keyframe, which keeps its time of 1.0 and does not shift to 1.01.
    auto keyed = rig.make(recipeWithKeyframeAt(1, 30));
    movePlayhead(*keyed, 1.01);
    keyed->setSelection(Selection::overlay(0));
    keyed->canvasMove(0.7, 0.6);
    const auto &moved = *keyed->recipe().overlays->at(0).keyframes;
    ASSERT_EQ(moved.size(), 1);
    EXPECT_EQ(moved.at(0).t, 1.0);
    EXPECT_EQ(moved.at(0).x, 0.7);
    EXPECT_EQ(moved.at(0).y, 0.6);
    // The title's own fields are untouched.
    EXPECT_EQ(keyed->recipe().overlays->at(0).x, std::nullopt);
}

// Covers the style changes that reach beyond one caption. The flag passed as true carries an edit
// of caption 0 over to the other captions, and the key decides whether two edits share a step.
TEST(EditLabDocumentCanvas, CaptionStyleChangesAreStepsUnderTheirCallersKeys)
{
    DocumentRig rig;
    auto document = rig.make(canvasRecipe(R"("segments": [],
        "overlays": [{"text": "a", "start": 0, "duration": 1, "kind": "caption"},
                     {"text": "b", "start": 1, "duration": 1, "kind": "caption"}])"));
    const QString key = QStringLiteral("text-font-0");
    document->editOverlay(key, 0, [](EditRecipe::Overlay &o) { o.font = QStringLiteral("Serif"); }, true);
    document->editOverlay(key, 0, [](EditRecipe::Overlay &o) { o.font = QStringLiteral("Mono"); }, true);
    // Both edits came under the same key, so they are one step, and caption 1 has received the
    // second font although only caption 0 was named.
    EXPECT_EQ(document->historySize(), 1);
    EXPECT_EQ(document->recipe().overlays->at(1).font, QStringLiteral("Mono"));
    // Everything already in one style: no step.
    document->applyStyleToAllCaptions(std::nullopt, 0, document->recipe().overlays->at(0));
    EXPECT_EQ(document->historySize(), 1);
    // The single new caption takes the place of both old ones, and its look comes from the overlay
    // passed as the style, so the font set above survives.
    document->replaceCaptions(std::nullopt, {{0, 2, QStringLiteral("new")}}, document->recipe().overlays->at(0));
    ASSERT_EQ(document->recipe().overlays->size(), 1);
    EXPECT_EQ(document->recipe().overlays->at(0).font, QStringLiteral("Mono"));
    EXPECT_EQ(document->historySize(), 2);
}

// Stands in for real drawing. It answers with fixed sizes that are easy to check as fractions of
// 1920 x 1080, and records the arguments, so a test can see what the document asked for and how
// often.
class CountingTitleMeasure final : public TitleMeasure {
public:
    std::optional<QSize> overlayPictureSize(const QString &, const EditRecipe::Overlay &, double fontSize,
                                            double maxWidth) override
    {
        ++overlayCalls;
        lastFontSize = fontSize;
        lastMaxWidth = maxWidth;
        // As canvas fractions this is 960 / 1920 = 0.5 by 108 / 1080 = 0.1.
        return QSize(960, 108);
    }
    std::optional<QSize> symbolPictureSize(const QString &, const QColor &color, double pointSize) override
    {
        ++symbolCalls;
        lastColor = color;
        lastPointSize = pointSize;
        // Switching this off plays a symbol that has no picture, which sends the document down its
        // fallback path.
        return drawsSymbols ? std::optional<QSize>(QSize(216, 216)) : std::nullopt;
    }
    int overlayCalls = 0;
    int symbolCalls = 0;
    double lastFontSize = 0;
    double lastMaxWidth = 0;
    double lastPointSize = 0;
    QColor lastColor;
    bool drawsSymbols = true;
};

TEST(EditLabDocumentCanvas, TitlesAreMeasuredOncePerKeyWithTheFallbackWithoutAPicture)
{
    DocumentRig rig;
    auto measure = std::make_shared<CountingTitleMeasure>();
    EditLabEnvironment environment = rig.environment();
    environment.titleMeasure = measure;
    EditLabDocument document(canvasRecipe(R"("segments": [])"), QString(), environment);
    EditRecipe::Overlay text;
    text.text = QStringLiteral("Hello");
    text.size = 36;
    EXPECT_EQ(document.textSize(text), QSizeF(0.5, 0.1));
    EXPECT_EQ(measure->lastFontSize, 36);
    // Text may take up at most 92 percent of the canvas width before it wraps.
    EXPECT_DOUBLE_EQ(measure->lastMaxWidth, 0.92 * 1920);
    text.color = QStringLiteral("#FF0000");
    EXPECT_EQ(document.textSize(text), QSizeF(0.5, 0.1));
    // Colour does not change the size of a text, so the second question is answered from the kept
    // result and the measure is not called again.
    EXPECT_EQ(measure->overlayCalls, 1);

    EditRecipe::Overlay sticker;
    sticker.symbol = QStringLiteral("star");
    EXPECT_EQ(document.textSize(sticker), QSizeF(216.0 / 1920, 0.2));
    // The sticker has no size and takes 0.2 of the canvas height, 216 points, in white as it has
    // no colour either.
    EXPECT_EQ(measure->lastPointSize, 0.2 * 1080);
    EXPECT_EQ(measure->lastColor, QColor(Qt::white));
    // A symbol that cannot be drawn falls back to its text, then to 100 x 40.
    measure->drawsSymbols = false;
    // The new size is needed as well as the switch: under the old one, the result kept from above
    // could answer and the measure would not be asked.
    sticker.size = 0.3;
    EXPECT_EQ(document.textSize(sticker), QSizeF(100.0 / 1920, 40.0 / 1080));
    sticker.text = QStringLiteral("star text");
    // Adding a text changes the answer at once, so the 100 x 40 given just before is not held on
    // to for this sticker.
    EXPECT_EQ(document.textSize(sticker), QSizeF(0.5, 0.1));

    EditLabEnvironment bare = rig.environment();
    // A document must also work with no measure at all; then even a text of known size gets the
    // fixed fallback.
    bare.titleMeasure = nullptr;
    EditLabDocument unmeasured(canvasRecipe(R"("segments": [])"), QString(), bare);
    EXPECT_EQ(unmeasured.textSize(text), QSizeF(100.0 / 1920, 40.0 / 1080));
}

// Draws every symbol as a square of its point size.
class SquareSymbols final : public SymbolImages {
public:
    std::optional<QImage> draw(const QString &name, const RGBAColor &color, double pointSize) override
    {
        if (name != QStringLiteral("star"))
            return std::nullopt;
        lastColor = color;
        lastPointSize = pointSize;
        // The side is cut to whole pixels, so 172.8 points give a picture 172 wide.
        const int side = int(pointSize);
        QImage picture(side, side, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::white);
        return picture;
    }
    RGBAColor lastColor;
    double lastPointSize = 0;
};

// Holds the standard measure to the real renderer: a size that differed from the drawn picture
// would put the selection frame in the wrong place. The renderer's caches and symbol images are
// static, so the test clears them at both ends and removes its own symbols.
TEST(EditLabDocumentCanvas, TheProgramMeasuresTitlesAsTheRendererDrawsThem)
{
    TitleRenderer::clearCaches();
    const std::shared_ptr<TitleMeasure> measure = EditLabEnvironment::standard().titleMeasure;
    ASSERT_TRUE(measure);
    EditRecipe::Overlay plain;
    EditRecipe::Overlay styled;
    styled.bold = false;
    styled.italic = true;
    styled.underline = true;
    styled.letterSpacing = 4;
    styled.stroke = QStringLiteral("#000000");
    styled.strokeWidth = 3;
    styled.align = QStringLiteral("right");
    // The style is held by pointer, so the two overlays above must outlive the table.
    struct Case {
        QString text;
        const EditRecipe::Overlay *style;
        double fontSize;
        double maxWidth;
    };
    const QString longText = QStringLiteral("A caption long enough to wrap over several lines at this width");
    // The cases cover a plain line, wrapping, wrapping with spacing, stroke and alignment, a given
    // line break, and an empty text, which still yields a picture.
    const Case cases[] = {{QStringLiteral("Hello"), &plain, 72, 1766.4},
                          {longText, &plain, 72, 600},
                          {longText, &styled, 36, 900},
                          {QStringLiteral("Line one\nline two"), &styled, 48, 1766.4},
                          {QString(), &plain, 72, 1766.4}};
    for (const Case &c : cases) {
        const std::optional<QImage> drawn = TitleRenderer::drawOverlayText(c.text, *c.style, c.fontSize, c.maxWidth);
        ASSERT_TRUE(drawn) << c.text.toStdString();
        EXPECT_EQ(measure->overlayPictureSize(c.text, *c.style, c.fontSize, c.maxWidth), drawn->size())
            << c.text.toStdString();
    }
    const std::optional<QSize> wrapped = measure->overlayPictureSize(longText, plain, 72, 600);
    ASSERT_TRUE(wrapped);
    // Taller than two lines of 72 proves that the text really wrapped, so the equal sizes above
    // were not reached on one line only.
    EXPECT_GT(wrapped->height(), 2 * 72);
    EXPECT_LE(wrapped->width(), 600);
    // A picture over 8192 pixels is not drawn, so not measured.
    EXPECT_FALSE(measure->overlayPictureSize(QStringLiteral("Big"), plain, 9000, 1766.4));

    // Stickers: the picture the symbol drawing makes, at 0.8 of the point size, in the given colour.
    EXPECT_FALSE(measure->symbolPictureSize(QStringLiteral("star"), QColor(Qt::white), 216));
    auto symbols = std::make_shared<SquareSymbols>();
    TitleRenderer::installSymbolImages(symbols);
    EXPECT_EQ(measure->symbolPictureSize(QStringLiteral("star"), QColor(Qt::red), 216), QSize(172, 172));
    EXPECT_DOUBLE_EQ(symbols->lastPointSize, 172.8);
    // The colour arrives as channels from 0 to 1. The extra brackets keep the commas in the braces
    // from splitting the macro's arguments.
    EXPECT_EQ(symbols->lastColor, (RGBAColor{1, 0, 0, 1}));
    EXPECT_FALSE(measure->symbolPictureSize(QStringLiteral("unknown"), QColor(Qt::white), 216));

    // The document's canvas sizes a title by that measure.
    DocumentRig rig;
    auto document = rig.make(canvasRecipe(R"("segments": [])"));
    EditRecipe::Overlay hello;
    hello.text = QStringLiteral("Hello");
    // The overlay sets no size, so the document must use 72, and the width limit is the one used
    // for a 1920 canvas.
    const QSize drawn = TitleRenderer::renderOverlayImage(*hello.text, hello, 72, 0.92 * 1920)->size();
    EXPECT_EQ(document->textSize(hello), QSizeF(drawn.width() / 1920.0, drawn.height() / 1080.0));
    EditRecipe::Overlay sticker;
    sticker.symbol = QStringLiteral("star");
    // This is a white star at 0.2 x 1080 = 216 points, the same request that found no picture
    // before the symbols were installed. The earlier miss must not stick.
    EXPECT_EQ(document->textSize(sticker), QSizeF(172 / 1920.0, 172 / 1080.0));
    TitleRenderer::installSymbolImages(nullptr);
    TitleRenderer::clearCaches();
}

} // namespace
} // namespace tessary::editlab
