// Transforms, keyframe writes, caption styles and the canvas geometry without a document: tables of a recipe as
// project-file text, the change and the recipe it must leave (the same text when nothing may change).

#include "Tessary/editlab/recipe/EditLabCanvas.h"
#include "Tessary/editlab/recipe/EditRecipeTransforms.h"

#include "tests/editlab/recipe/EditRecipeTestSupport.h"

#include <QLocale>

#include <gtest/gtest.h>


namespace tessary::editlab {
namespace {

using test::expectRecipeChanges;
using test::recipeFrom;

// Runs edits on recipes parsed from text and compares the outcome with a second text, then checks
// the canvas arithmetic directly. A value built by the first helper is wrapped by the second into
// a closure; expectRecipeChanges parses the text before, calls the closure and compares whole
// recipes, so an unwanted change to a compared field fails too. Rotation 0 and opacity 1 are the
// helper's neutral defaults, which base writes drop and keyframes store. The caption tests share
// one text of a title and three captions, where index 0 is the title. The canvas tests need no
// recipe text and call plain functions with numbers.
EditRecipe::Keyframe placement(std::optional<double> scale, std::optional<double> x, std::optional<double> y,
                               std::optional<double> rotation = 0, std::optional<double> opacity = 1)
{
    EditRecipe::Keyframe value;
    value.scale = scale;
    value.x = x;
    value.y = y;
    value.rotation = rotation;
    value.opacity = opacity;
    return value;
}

// The final false asks for the base value, not a keyframe; 1.0 is the time within the item and 30
// the frame rate. Everything is captured by value because the closure runs after this function has
// returned.
auto baseWrite(EditRecipe::Keyframe value, EditLabSelection item)
{
    return [=](EditRecipe &recipe) { ops::setTransform(recipe, value, 1.0, 30, item, false); };
}

TEST(EditRecipeTransforms, BaseWritesDropNeutralValuesAndRoundTheRest)
{
    const auto segment0 = EditLabSelection::segment(0);
    const auto layer0 = EditLabSelection::layer(0);
    // Values are rounded to 0.001 and neutral ones left out: 1.0003 becomes scale 1 and
    // disappears, and -0.0005 still counts as 0, while -0.0006 is stored as -0.001. A segment
    // whose transform has become plain identity loses it, but a layer keeps an empty one. Fields
    // the write does not carry, such as fit and flipX, stay, and fit alone is enough to keep a
    // segment's transform.
    expectRecipeChanges({
        {"segment back to the centre: identity without fit is no transform",
         R"("segments": [{"file": "a.mp4", "transform": {"x": 0.2, "scale": 2}}])",
         baseWrite(placement(1.0003, 0.0004, -0.0005), segment0), R"("segments": [{"file": "a.mp4"}])"},
        {"a layer keeps its emptied transform",
         R"("segments": [{"file": "a.mp4"}], "layers": [{"file": "l.png", "at": 0, "transform": {"x": 0.2}}])",
         baseWrite(placement(1.0003, 0.0004, -0.0005), layer0),
         R"("segments": [{"file": "a.mp4"}], "layers": [{"file": "l.png", "at": 0, "transform": {}}])"},
        {"rounded to 0.001; -0.0006 is -0.001",
         R"("segments": [{"file": "a.mp4"}])", baseWrite(placement(1.23456, -0.0006, 0.0006, 12.3456, 0.5), segment0),
         R"("segments": [{"file": "a.mp4", "transform": {"scale": 1.235, "x": -0.001, "y": 0.001,
                          "rotation": 12.346, "opacity": 0.5}}])"},
        {"a segment's fit keeps a neutral transform, and the other fields stay",
         R"("segments": [{"file": "a.mp4", "transform": {"fit": "fit", "flipX": true, "x": 0.3}}])",
         baseWrite(placement(1, 0, 0), segment0),
         R"("segments": [{"file": "a.mp4", "transform": {"fit": "fit", "flipX": true}}])"},
        {"transition, music and an index outside change nothing",
         R"("segments": [{"file": "a.mp4"}])",
         [](EditRecipe &recipe) {
             // The value is far from neutral, so a write that went through would show. The four
             // targets are two kinds without a transform, a segment index past the end, and a
             // keyframe write to a layer when the recipe has no layer list, which must not create
             // one.
             const auto value = placement(2, 0.1, 0.1);
             ops::setTransform(recipe, value, 1.0, 30, EditLabSelection::transition(0), false);
             ops::setTransform(recipe, value, 1.0, 30, EditLabSelection::music(), false);
             ops::setTransform(recipe, value, 1.0, 30, EditLabSelection::segment(3), false);
             ops::setTransform(recipe, value, 1.0, 30, EditLabSelection::layer(0), true);
         },
         R"("segments": [{"file": "a.mp4"}])"},
    });
}

TEST(EditRecipeTransforms, OverlayWritesTakeTheirOwnBounds)
{
    const auto title0 = EditLabSelection::overlay(0);
    // Position is fixed here, so each case differs just in what it scales, turns or fades. x and y
    // are places on the canvas, not offsets from its centre.
    const auto write = [&](std::optional<double> scale, std::optional<double> rotation, std::optional<double> opacity) {
        return baseWrite(placement(scale, 0.25, 0.75, rotation, opacity), title0);
    };
    // Scale is multiplied into the size instead of being stored: 40 x 1.26 = 50.4 becomes 50. A
    // missing size counts as 72 for text (72 x 1.5 = 108) and 0.2 for a sticker (0.2 x 1.5 = 0.3),
    // and a scale of 1 leaves it missing. Rotation is kept from 0.01 and opacity up to 0.995;
    // closer to neutral, an older value is removed. Position has no neutral value, so even 0.5,
    // 0.5 is written out.
    expectRecipeChanges({
        {"text 40 x 1.26 -> 50", R"("overlays": [{"text": "a", "start": 0, "duration": 1, "size": 40}])", write(1.26, 0, 1),
         R"("overlays": [{"text": "a", "start": 0, "duration": 1, "size": 50, "x": 0.25, "y": 0.75}])"},
        {"text without size x 1.5 -> 108", R"("overlays": [{"text": "a", "start": 0, "duration": 1}])", write(1.5, 0, 1),
         R"("overlays": [{"text": "a", "start": 0, "duration": 1, "size": 108, "x": 0.25, "y": 0.75}])"},
        {"sticker without size x 1.5 -> 0.3", R"("overlays": [{"symbol": "star", "start": 0, "duration": 1}])", write(1.5, 0, 1),
         R"("overlays": [{"symbol": "star", "start": 0, "duration": 1, "size": 0.3, "x": 0.25, "y": 0.75}])"},
        {"scale 1.00005 leaves the size", R"("overlays": [{"text": "a", "start": 0, "duration": 1, "size": 40}])", write(1.00005, 0, 1),
         R"("overlays": [{"text": "a", "start": 0, "duration": 1, "size": 40, "x": 0.25, "y": 0.75}])"},
        {"rotation 0.009 and opacity 0.996 are absent", R"("overlays": [{"text": "a", "start": 0, "duration": 1, "rotation": 5, "opacity": 0.5}])",
         write(1, 0.009, 0.996), R"("overlays": [{"text": "a", "start": 0, "duration": 1, "x": 0.25, "y": 0.75}])"},
        {"rotation 0.01 and opacity 0.995 are kept", R"("overlays": [{"text": "a", "start": 0, "duration": 1}])", write(1, 0.01, 0.995),
         R"("overlays": [{"text": "a", "start": 0, "duration": 1, "x": 0.25, "y": 0.75, "rotation": 0.01, "opacity": 0.995}])"},
        {"a title dragged to the centre stores the centre", R"("overlays": [{"text": "a", "start": 0, "duration": 1}])",
         baseWrite(placement(1, 0.5, 0.5), title0), R"("overlays": [{"text": "a", "start": 0, "duration": 1, "x": 0.5, "y": 0.5}])"},
    });
}

TEST(EditRecipeTransforms, MovingALinkedCaptionMovesEveryCaptionUnlessItIsKeyframed)
{
    // Index 0 is a plain title and 1 and 2 are captions, the second with a keyframe. No link
    // switch is given, and the first case shows that this counts as linked.
    const QByteArray captions = R"("overlays": [
        {"text": "t", "start": 0, "duration": 1, "x": 0.1},
        {"text": "a", "start": 0, "duration": 1, "kind": "caption", "start": 0, "duration": 2},
        {"text": "b", "kind": "caption", "start": 2, "duration": 2, "keyframes": [{"t": 0, "x": 0.3}]}])";
    // A linked base write gives the new x and y to both captions, but the keyframe at x 0.3 keeps
    // its value. With a keyframe write the other caption is left alone.
    expectRecipeChanges({
        {"linked: all captions move, the title stays", captions,
         baseWrite(placement(1, 0.4, 0.6), EditLabSelection::overlay(1)),
         R"("overlays": [{"text": "t", "start": 0, "duration": 1, "x": 0.1},
            {"text": "a", "start": 0, "duration": 1, "kind": "caption", "start": 0, "duration": 2, "x": 0.4, "y": 0.6},
            {"text": "b", "kind": "caption", "start": 2, "duration": 2, "x": 0.4, "y": 0.6,
             "keyframes": [{"t": 0, "x": 0.3}]}])"},
        {"keyframed: a keyframe of that caption only", captions,
         [](EditRecipe &recipe) {
             // The caption starts at 2 on the timeline, yet the new keyframe has t 1: keyframe
             // times count from the start of their item. It stores its neutral scale, rotation and
             // opacity as well, unlike a base write.
             ops::setTransform(recipe, placement(1, 0.4, 0.6), 1.0, 30, EditLabSelection::overlay(2), true);
         },
         R"("overlays": [{"text": "t", "start": 0, "duration": 1, "x": 0.1},
            {"text": "a", "start": 0, "duration": 1, "kind": "caption", "start": 0, "duration": 2},
            {"text": "b", "kind": "caption", "start": 2, "duration": 2,
             "keyframes": [{"t": 0, "x": 0.3}, {"t": 1, "scale": 1, "x": 0.4, "y": 0.6, "rotation": 0,
                            "opacity": 1}]}])"},
    });
}

TEST(EditRecipeTransforms, StoreKeyframeReplacesWithinThreeQuartersOfAFrameKeepingItsTime)
{
    struct Case {
        const char *name;
        QList<double> times;
        std::optional<double> localTime;
        qint64 fps;
        QList<double> expected;
        // The index whose keyframe carries the new values.
        qsizetype replaced;
    };
    // The window is 0.75 / fps. At 30 fps that is 0.025 s, so 1.0004 is 0.0196 s from 1.02 and
    // replaces it, keeping the time 1.02. At 60 fps it is 0.0125 s, so a new keyframe joins at the
    // rounded time 1.0, in front of 1.02 to keep the list sorted.
    const Case cases[] = {
        {"1.0004 onto 1.02 at 30 fps replaces", {0, 1.02}, 1.0004, 30, {0, 1.02}, 1},
        {"0.01 s after at 30 fps replaces", {0.5}, 0.51, 30, {0.5}, 0},
        {"1.0004 next to 1.02 at 60 fps joins in order", {0, 1.02, 2}, 1.0004, 60, {0, 1, 1.02, 2}, 1},
        {"no time is 0, appended to an empty list", {}, std::nullopt, 30, {0}, 0},
        {"rounded to 0.001", {2}, 1.23456, 30, {1.235, 2}, 0},
    };
    for (const Case &c : cases) {
        // With no times the list stays absent instead of empty, so the call has to create it.
        std::optional<QList<EditRecipe::Keyframe>> keyframes;
        if (!c.times.isEmpty()) {
            keyframes.emplace();
            // The closing 0.5 is the volume. The new value has none, which lets the last check
            // tell a full replacement from a merge.
            for (double t : c.times)
                keyframes->append(EditRecipe::Keyframe{t, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                                       std::nullopt, 0.5});
        }
        ops::storeKeyframe(keyframes, placement(2, 0.1, 0.2), c.localTime, c.fps);
        // Stops here if no list was made, because the lines below dereference it.
        ASSERT_TRUE(keyframes) << c.name;
        QList<double> times;
        for (const auto &k : *keyframes)
            times.append(k.t);
        EXPECT_EQ(times, c.expected) << c.name;
        EXPECT_EQ(keyframes->at(c.replaced).scale, 2.0) << c.name;
        // The whole value is stored: the replaced keyframe's volume is gone.
        EXPECT_EQ(keyframes->at(c.replaced).volume, std::nullopt) << c.name;
    }
}

TEST(EditRecipeTransforms, TransformClosuresStoreBySegmentAndLayerRules)
{
    // Removing x leaves a transform with nothing set, the state that segments and layers store
    // differently.
    const auto neutral = [](EditRecipe::Transform &t) { t.x.reset(); };
    const auto flip = [](EditRecipe::Transform &t) { t.flipY = true; };
    expectRecipeChanges({
        {"segment identity becomes absent", R"("segments": [{"file": "a.mp4", "transform": {"x": 0.2}}])",
         [&](EditRecipe &r) { ops::editSegmentTransform(r, 0, neutral); }, R"("segments": [{"file": "a.mp4"}])"},
        {"layer identity stays", R"("segments": [], "layers": [{"file": "l.png", "at": 0, "transform": {"x": 0.2}}])",
         [&](EditRecipe &r) { ops::editLayerTransform(r, 0, neutral); },
         R"("segments": [], "layers": [{"file": "l.png", "at": 0, "transform": {}}])"},
        {"no layers, an index outside: nothing", R"("segments": [{"file": "a.mp4"}])",
         [&](EditRecipe &r) {
             // The first call has no layer list to look into, the second an index one past the
             // single segment. The flip would be visible if either had stored anything.
             ops::editLayerTransform(r, 0, flip);
             ops::editSegmentTransform(r, 1, flip);
         },
         R"("segments": [{"file": "a.mp4"}])"},
    });
}

// ---- Captions and text styles ----

const QByteArray kThreeCaptions = R"("overlays": [
    {"text": "title", "start": 0, "duration": 1, "font": "Serif"},
    {"text": "one", "kind": "caption", "start": 0, "duration": 1, "color": "#FF0000"},
    {"text": "two", "kind": "caption", "start": 1, "duration": 2, "track": 4, "keyframes": [{"t": 0, "x": 0.2}],
     "x": 0.9, "y": 0.1, "color": "#00FF00"},
    {"text": "three", "kind": "caption", "start": 3, "duration": 1}])";

// The index counts in the whole overlay list, titles included. The last argument is the caller's
// wish to spread the edit, which the recipe or the kind of title can still overrule.
auto setFont(qsizetype index, bool linked)
{
    return [=](EditRecipe &recipe) {
        ops::editOverlay(recipe, index, [](EditRecipe::Overlay &o) { o.font = QStringLiteral("Mono"); }, linked);
    };
}

TEST(EditRecipeTransforms, LinkedCaptionEditsKeepEachCaptionsOwnFields)
{
    // An edit spreads when the caller asks for it, the recipe's link switch is not off and the
    // edited title is a caption. The others then take the full look and position of the edited
    // one, not just the changed font: caption one turns from #FF0000 to #00FF00. Text, times,
    // track and keyframes stay their own, so track 4 is not handed on. The expected texts are
    // edited copies, since replace changes the array it is called on.
    expectRecipeChanges({
        {"linked: every caption takes caption 2's style", kThreeCaptions, setFont(2, true),
         R"("overlays": [
            {"text": "title", "start": 0, "duration": 1, "font": "Serif"},
            {"text": "one", "kind": "caption", "start": 0, "duration": 1, "x": 0.9, "y": 0.1, "color": "#00FF00",
             "font": "Mono"},
            {"text": "two", "kind": "caption", "start": 1, "duration": 2, "track": 4,
             "keyframes": [{"t": 0, "x": 0.2}], "x": 0.9, "y": 0.1, "color": "#00FF00", "font": "Mono"},
            {"text": "three", "kind": "caption", "start": 3, "duration": 1, "x": 0.9, "y": 0.1, "color": "#00FF00",
             "font": "Mono"}])"},
        {"captions unlinked: only caption 2", "\"captionsLinked\": false, " + kThreeCaptions, setFont(2, true),
         "\"captionsLinked\": false, " + QByteArray(kThreeCaptions).replace(R"("color": "#00FF00"})",
                                                                             R"("color": "#00FF00", "font": "Mono"})")},
        {"a title that is no caption: only itself", kThreeCaptions, setFont(0, true),
         QByteArray(kThreeCaptions).replace("Serif", "Mono")},
        {"not linked by the caller: only itself", kThreeCaptions, setFont(1, false),
         QByteArray(kThreeCaptions).replace(R"("color": "#FF0000")", R"("color": "#FF0000", "font": "Mono")")},
        {"no titles, an index outside: nothing", R"("segments": [])",
         [](EditRecipe &recipe) {
             // Run once without an overlay list and once with an empty one. The empty list in the
             // expected text comes from the emplace between the two calls, not from the edit.
             setFont(0, true)(recipe);
             recipe.overlays.emplace();
             setFont(0, true)(recipe);
         },
         R"("segments": [], "overlays": [])"},
    });
}

TEST(EditRecipeTransforms, ReplacingCaptionsKeepsOtherTitlesAndTakesTheStyle)
{
    // A line holds its start and end: 1 to 3 lasts 2 s. The first would last 0.1 s and is raised
    // to the minimum of 0.3 s.
    const QList<EditLabCaptions::Line> lines{{0, 0.1, QStringLiteral("short")}, {1, 3, QStringLiteral("long")}};
    // A run of members without outer commas or braces, spliced into the expected captions below
    // after their own text and times.
    const QByteArray defaultStyle = R"("x": 0.5, "y": 0.8, "size": 58, "color": "#FFFFFF", "fade": 0,
        "kind": "caption", "bold": true, "stroke": "#000000", "strokeWidth": 3, "shadow": true)";
    // Of these fields the font alone may reach the captions. Kind, track, keyframes and text are
    // set so that a plain copy of the style would show up in the result.
    EditRecipe::Overlay style;
    style.font = QStringLiteral("Mono");
    style.kind = QStringLiteral("title");
    style.track = 3;
    style.keyframes = QList<EditRecipe::Keyframe>{EditRecipe::Keyframe{}};
    style.text = QStringLiteral("ignored");
    // Old captions go, other titles stay in front and the new captions follow them. A given style
    // takes the place of the default look as a whole, so the second case has a font but neither
    // size nor colour. Replacing with no lines still leaves an overlay list, even where there was
    // none.
    expectRecipeChanges({
        {"two lines, default style, after the other titles", kThreeCaptions,
         [&](EditRecipe &r) { ops::replaceCaptions(r, lines, std::nullopt); },
         R"("overlays": [{"text": "title", "start": 0, "duration": 1, "font": "Serif"},
            {"text": "short", "start": 0, "duration": 0.3, )" + defaultStyle + R"(},
            {"text": "long", "start": 1, "duration": 2, )" + defaultStyle + "}]"},
        {"a style without its track, keyframes or kind", R"("segments": [])",
         [&](EditRecipe &r) { ops::replaceCaptions(r, lines.mid(1), style); },
         R"("segments": [], "overlays": [{"text": "long", "start": 1, "duration": 2, "kind": "caption",
            "font": "Mono"}])"},
        {"an empty list removes the captions", kThreeCaptions,
         [](EditRecipe &r) { ops::replaceCaptions(r, {}, std::nullopt); },
         R"("overlays": [{"text": "title", "start": 0, "duration": 1, "font": "Serif"}])"},
        {"an empty list stays present", R"("segments": [])",
         [](EditRecipe &r) { ops::replaceCaptions(r, {}, std::nullopt); }, R"("segments": [], "overlays": [])"},
    });
}

TEST(EditRecipeTransforms, ApplyStyleToAllCaptionsIgnoresTheLinkSwitch)
{
    // The link switch is off here, which would hold back a linked edit; this call must reach the
    // other captions regardless.
    EditRecipe recipe = recipeFrom("{\"segments\": [], \"captionsLinked\": false, " + kThreeCaptions + "}");
    // Taken as a copy, so the style does not change while the captions in the list are being
    // rewritten.
    const EditRecipe::Overlay source = recipe.overlays->at(1);
    ops::applyStyleToAllCaptions(recipe, 1, source);
    EXPECT_EQ(recipe.overlays->at(0).font, QStringLiteral("Serif"));
    EXPECT_EQ(recipe.overlays->at(2).color, QStringLiteral("#FF0000"));
    // A field the source lacks is cleared in the target: caption two had x 0.9 and ends without
    // one. Its track 4, which is not part of the style, survives in the next check.
    EXPECT_EQ(recipe.overlays->at(2).x, std::nullopt);
    EXPECT_EQ(recipe.overlays->at(2).track, 4);
    EXPECT_EQ(recipe.overlays->at(3).color, QStringLiteral("#FF0000"));
    // Once more changes nothing.
    const EditRecipe once = recipe;
    ops::applyStyleToAllCaptions(recipe, 1, source);
    EXPECT_EQ(recipe, once);
}

// ---- Canvas geometry ----

TEST(EditLabCanvas, RotationTable)
{
    // Full turns come off with the sign kept: 540 gives 180 and -370 gives -10. The rest is
    // rounded to whole degrees, 45.6 to 46, and drawn to a quarter turn close by, 88 to 90 and 2.5
    // to 0. 358 stays as it is, neither turned into -2 nor drawn to a full turn.
    const std::pair<double, double> cases[] = {{-182, -180}, {178, 180}, {88, 90}, {45.6, 46}, {358, 358},
                                               {540, 180},   {-370, -10}, {370, 10}, {2.5, 0}, {-92, -90}};
    for (const auto &[angle, stored] : cases)
        EXPECT_EQ(canvasRotation(angle), stored) << angle;
}

TEST(EditLabCanvas, PinchSizesClampAndRound)
{
    // Text sizes are whole numbers from 8 to 600: 40 x 1.2625 = 50.5 gives 51. Stickers, chosen by
    // the last argument, run from 0.02 to 1.5 in steps of 0.001: 0.2 x 1.2345 = 0.2469 gives
    // 0.247. Picture scale is held between 0.05 and 6.
    EXPECT_EQ(canvasOverlaySize(72, 10, false), 600);
    EXPECT_EQ(canvasOverlaySize(72, 0.01, false), 8);
    EXPECT_EQ(canvasOverlaySize(40, 1.2625, false), 51);
    EXPECT_EQ(canvasOverlaySize(0.2, 10, true), 1.5);
    EXPECT_EQ(canvasOverlaySize(0.2, 0.01, true), 0.02);
    EXPECT_DOUBLE_EQ(canvasOverlaySize(0.2, 1.2345, true), 0.247);
    EXPECT_EQ(canvasPictureScale(10), 6);
    EXPECT_EQ(canvasPictureScale(0.01), 0.05);
    EXPECT_EQ(canvasPictureScale(1.5), 1.5);
}

TEST(EditLabCanvas, PictureBoxFillsOrFitsByTheTransform)
{
    const double wide = 16.0 / 9.0;
    const double fourThree = 4.0 / 3.0;
    // Sizes are fractions of the canvas, whose aspect comes first. Filling a 16:9 canvas with a
    // 4:3 picture takes the full width and (16/9) / (4/3) = 1.333 of the height; fitting takes the
    // full height and 0.75 of the width. The last argument decides between them when no transform
    // does.
    const CanvasBox filled = pictureBox(wide, fourThree, std::nullopt, true);
    EXPECT_DOUBLE_EQ(filled.size.width(), 1);
    EXPECT_DOUBLE_EQ(filled.size.height(), 1.3333333333333333);
    EXPECT_EQ(filled.centre, QPointF(0.5, 0.5));
    const CanvasBox fitted = pictureBox(wide, fourThree, std::nullopt, false);
    EXPECT_DOUBLE_EQ(fitted.size.width(), 0.75);
    EXPECT_DOUBLE_EQ(fitted.size.height(), 1);

    EditRecipe::Transform transform;
    transform.fit = QStringLiteral("fill");
    transform.scale = 0.5;
    transform.x = 0.1;
    transform.rotation = 30;
    // The transform's fill overrules the false passed here. A 3:1 picture fills the height and is
    // 3 / (16/9) = 1.6875 canvases wide, halved by the scale to 0.84375. x is an offset from the
    // middle: 0.5 + 0.1 = 0.6.
    const CanvasBox moved = pictureBox(wide, 3.0, transform, false);
    EXPECT_DOUBLE_EQ(moved.size.width(), 3.0 / wide * 0.5);
    EXPECT_DOUBLE_EQ(moved.size.height(), 0.5);
    EXPECT_DOUBLE_EQ(moved.centre.x(), 0.6);
    EXPECT_EQ(moved.rotation, 30);
    transform.fit = QStringLiteral("fit");
    // The reverse: the stored fit overrules a default of true, so the full width times the scale
    // of 0.5 remains.
    EXPECT_DOUBLE_EQ(pictureBox(wide, 3.0, transform, true).size.width(), 0.5);
}

TEST(EditLabCanvas, MeasuringKeyIsTheSameUnderEveryLocale)
{
    EditRecipe::Overlay hello;
    hello.text = QStringLiteral("Hello");
    hello.size = 72;
    EditRecipe::Overlay styled = hello;
    styled.size = 12.5;
    styled.symbol = QStringLiteral("star");
    styled.bold = false;
    styled.italic = true;
    styled.letterSpacing = 1.25;
    styled.background = QStringLiteral("#000000");
    styled.color = QStringLiteral("#FF0000");
    // Holds the default locale in force now. The checks in the loop are EXPECT, which carry on
    // after a failure, so the restoring line at the end is still reached and later tests do not
    // run with German number formats.
    const QLocale saved;
    // German writes 12.5 with a comma, so a key built through the default locale would differ on
    // the second pass.
    for (const char *name : {"en_US", "de_DE"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        // Unset fields leave empty places between the bars, which keeps the later ones in
        // position, while unset bold reads true, italic false and letter spacing 0.0. Numbers keep
        // one decimal even when whole, as in 72.0.
        EXPECT_EQ(titleMeasuringKey(hello, 1920, 1080), QStringLiteral("Hello||72.0||true|false|0.0||1920x1080"))
            << name;
        // The colour set above is missing from the key, so two titles that differ in colour alone
        // share one.
        EXPECT_EQ(titleMeasuringKey(styled, 1080, 1920),
                  QStringLiteral("Hello|star|12.5||false|true|1.25|#000000|1080x1920"))
            << name;
    }
    QLocale::setDefault(saved);
}

TEST(EditLabCanvas, SelectionKeyTextNamesCaseAndIndex)
{
    EXPECT_EQ(selectionKeyText(EditLabSelection::segment(0)), QStringLiteral("segment(0)"));
    EXPECT_EQ(selectionKeyText(EditLabSelection::layer(2)), QStringLiteral("layer(2)"));
    EXPECT_EQ(selectionKeyText(EditLabSelection::overlay(1)), QStringLiteral("overlay(1)"));
    // Music carries no index, so its text has no brackets.
    EXPECT_EQ(selectionKeyText(EditLabSelection::music()), QStringLiteral("music"));
}

} // namespace
} // namespace tessary::editlab
