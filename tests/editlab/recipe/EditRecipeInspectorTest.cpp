// The inspector's, the library's and the timeline's item changes and the value rules of the controls, without a
// document: tables of the edge cases each of them has to get right.

#include "Tessary/editlab/recipe/EditRecipeInspector.h"
#include "Tessary/editlab/recipe/EditRecipeOperations.h"

#include "tests/editlab/recipe/EditRecipeTestSupport.h"

#include <gtest/gtest.h>

namespace tessary::editlab {
namespace {

using test::expectRecipeChanges;
using Selection = EditLabSelection;

// A control at its resting position yields no value, so the member stays out of the project
// instead of being stored as a default. The rows pin where that band ends and how the values
// outside it are rounded.
TEST(EditRecipeInspector, ControlValueRules)
{
    // Both results are optional, so having no value is compared like a number and cannot be
    // mistaken for 0 or 1.
    struct Case {
        const char *name;
        std::optional<double> got;
        std::optional<double> expected;
    };
    // Volume is judged before it is rounded: 0.19 would round to 0.2, yet it counts as rest. Fade
    // and speed fit the opposite order: 0.04 rounds to 0 and 0.995 to 1.00, and both give none.
    // Halves go away from zero, so -0.25 becomes -0.3 and 6.25 becomes 6.3. The speed slider runs
    // from 0.5 through normal speed in the middle to 2. The second argument of lookSliderValue is
    // the value at which that slider rests.
    const Case cases[] = {
        {"volume -0.15", ops::inspectorVolume(-0.15), std::nullopt},
        {"volume 0.19", ops::inspectorVolume(0.19), std::nullopt},
        {"volume -0.25", ops::inspectorVolume(-0.25), -0.3},
        {"volume 6.25", ops::inspectorVolume(6.25), 6.3},
        {"fade 0.04", ops::inspectorFade(0.04), std::nullopt},
        {"fade 0.05", ops::inspectorFade(0.05), 0.1},
        {"fade 1.25", ops::inspectorFade(1.25), 1.3},
        {"speed 1.004", ops::inspectorSpeed(1.004), std::nullopt},
        {"speed 0.995", ops::inspectorSpeed(0.995), std::nullopt},
        {"speed 0.5", ops::inspectorSpeed(0.5), 0.5},
        {"speed 1.016", ops::inspectorSpeed(1.016), 1.02},
        {"slider position 1", ops::speedFromSliderPosition(1), 2.0},
        {"slider position 0", ops::speedFromSliderPosition(0), std::nullopt},
        {"slider position -1", ops::speedFromSliderPosition(-1), 0.5},
        {"exposure 0.004", ops::lookSliderValue(0.004, 0), std::nullopt},
        {"exposure 0.126", ops::lookSliderValue(0.126, 0), 0.13},
        {"contrast 1.004", ops::lookSliderValue(1.004, 1), std::nullopt},
        {"contrast 0.5", ops::lookSliderValue(0.5, 1), 0.5},
    };
    // The doubles are compared exactly, so a rule has to end on the same double as the literal: 3
    // / 10 gives 0.3, while 3 * 0.1 gives 0.30000000000000004 and would fail.
    for (const Case &c : cases)
        EXPECT_EQ(c.got, c.expected) << c.name;
    // The field is chosen by member pointer. A slider given the wrong rest would drop a real
    // setting: with a rest of 1, an exposure of 1 would count as untouched.
    EXPECT_EQ(ops::lookRestingValue(&EditRecipe::Look::contrast), 1);
    EXPECT_EQ(ops::lookRestingValue(&EditRecipe::Look::saturation), 1);
    EXPECT_EQ(ops::lookRestingValue(&EditRecipe::Look::warmth), 0);
}

TEST(EditRecipeInspector, LooksAndBackground)
{
    // No field is set here, which is still different from having no look: it is written as an
    // empty object, and the first row expects that object to be kept.
    const EditRecipe::Look neutral;
    EditRecipe::Look warm;
    warm.warmth = 0.3;
    // Each row gives a name, the members before the edit, the edit and the members after it,
    // without the outer braces. A lutAmount needs something to act on, so alone it leaves no look,
    // but beside a preset it is kept. Black depends on the way in: the text #000000 clears the
    // background, the longer #000000FF is stored as written, and black passed as a colour is
    // stored as #000000.
    expectRecipeChanges({
        {"a neutral look dropped on a segment is stored", R"("segments": [{"file": "a.mp4"}])",
         [&](EditRecipe &r) { ops::setSegmentLook(r, neutral, 0); },
         R"("segments": [{"file": "a.mp4", "look": {}}])"},
        {"a look dropped on a layer; none without layers",
         R"("segments": [{"file": "a.mp4"}], "layers": [{"file": "l.png", "at": 0}])",
         [&](EditRecipe &r) {
             ops::setLayerLook(r, warm, 0);
             // Index 1 is one past the single layer, so this call must neither add a layer nor
             // change the first one.
             ops::setLayerLook(r, warm, 1);
         },
         R"("segments": [{"file": "a.mp4"}], "layers": [{"file": "l.png", "at": 0, "look": {"warmth": 0.3}}])"},
        {"lutAmount alone leaves no film look", R"("segments": [])",
         [](EditRecipe &r) { ops::editFilmLook(r, [](EditRecipe::Look &l) { l.lutAmount = 0.5; }); },
         R"("segments": [])"},
        {"with a preset it stays", R"("look": {"preset": "warm"})",
         [](EditRecipe &r) { ops::editFilmLook(r, [](EditRecipe::Look &l) { l.lutAmount = 0.5; }); },
         R"("look": {"preset": "warm", "lutAmount": 0.5})"},
        {"the black swatch is no background", R"("background": "#FF0000")",
         [](EditRecipe &r) { ops::setBackground(r, QStringLiteral("#000000")); }, R"("segments": [])"},
        {"other texts for black are kept", R"("segments": [])",
         [](EditRecipe &r) { ops::setBackground(r, QStringLiteral("#000000FF")); }, R"("background": "#000000FF")"},
        {"the colour well's black is stored", R"("segments": [])",
         [](EditRecipe &r) { ops::setBackgroundColor(r, RGBAColor{0, 0, 0, 1}); }, R"("background": "#000000")"},
    });
}

// The tests below address these items by position: overlay 0 is a text without a kind, 1 and 2 are
// captions, 3 is a sticker and 4 a title. Expected results are made by replacing exact pieces of
// this text, so a change in spacing or member order here also has to be made in those pieces.
const QByteArray kClipItems = R"("segments": [{"file": "a.mp4"}, {"file": "b.mp4"}],
    "layers": [{"file": "l.png", "at": 0}, {"file": "k.png", "at": 1}],
    "overlays": [{"text": "t", "start": 0, "duration": 1}, {"text": "c", "start": 0, "duration": 1, "kind": "caption"},
                 {"text": "d", "start": 1, "duration": 1, "kind": "caption"},
                 {"symbol": "star", "start": 0, "duration": 1, "kind": "sticker"},
                 {"text": "u", "start": 0, "duration": 1, "kind": "title"}],
    "audio": [{"file": "s.wav", "at": 0}])";

// Every occurrence is replaced, which the callers use in both ways. The caption ending matches two
// overlays and changes both, while "at": 0 followed by the closing bracket matches the sound and
// not the first layer, which is followed by a comma. A piece that matches nothing returns the
// items unchanged.
QByteArray clipItemsWith(QByteArray from, const QByteArray &to)
{
    // The replacement works in place, so it is done on a copy to keep the shared items intact for
    // the other rows.
    return QByteArray(kClipItems).replace(from, to);
}

TEST(EditRecipeInspector, SoundSpeedAndSpeechReachTheirItemsOnly)
{
    // Builds an edit to be run later by the table. The inner lambda copies its captures because
    // the parameters are gone by then; the name is a bare pointer, so pass a string literal.
    const auto sound = [](const char *name, std::optional<double> value, Selection item) {
        return [=](EditRecipe &r) { ops::setSound(r, QString::fromLatin1(name), value, item); };
    };
    expectRecipeChanges({
        {"gain of a segment", kClipItems, sound("gain", -3, Selection::segment(1)),
         clipItemsWith(R"({"file": "b.mp4"})", R"({"file": "b.mp4", "gainDB": -3})")},
        {"in of a layer", kClipItems, sound("in", 0.5, Selection::layer(0)),
         clipItemsWith(R"("l.png", "at": 0})", R"("l.png", "at": 0, "fadeIn": 0.5})")},
        {"out and unknown names set the fade-out of a sound", kClipItems,
         [&](EditRecipe &r) {
             // Both calls write the same member and the second one wins. The expected fadeOut of 2
             // therefore shows that the unknown name landed there too.
             sound("out", 1, Selection::cue(0))(r);
             sound("whatever", 2, Selection::cue(0))(r);
         },
         clipItemsWith(R"("at": 0}])", R"("at": 0, "fadeOut": 2}])")},
        {"titles, effects and indices outside are untouched", kClipItems,
         [&](EditRecipe &r) {
             // None of these may leave a trace: the result is the unchanged text, so a single
             // stray write fails the row. The items hold no effects and one sound, so effect 0 and
             // cue 4 are out of range, while the title, the sound and the layer exist but do not
             // take the setting.
             sound("gain", -3, Selection::overlay(0))(r);
             sound("gain", -3, Selection::effect(0))(r);
             sound("gain", -3, Selection::cue(4))(r);
             ops::setSpeed(r, 2, Selection::overlay(0));
             ops::setMuted(r, true, Selection::cue(0));
             ops::setSpeech(r, true, Selection::layer(0));
         },
         kClipItems},
        {"speed of a sound", kClipItems, [](EditRecipe &r) { ops::setSpeed(r, 0.5, Selection::cue(0)); },
         clipItemsWith(R"("at": 0}])", R"("at": 0, "speed": 0.5}])")},
        {"muted, then not: absent, never false", kClipItems,
         [](EditRecipe &r) {
             ops::setMuted(r, true, Selection::segment(0));
             // This mute stays on, which shows that the call does write; without it the row would
             // also pass if muting did nothing at all.
             ops::setMuted(r, true, Selection::layer(1));
             ops::setMuted(r, false, Selection::segment(0));
         },
         clipItemsWith(R"("at": 1})", R"("at": 1, "mute": true})")},
        {"speech off: a sound is sfx, a segment has no role", clipItemsWith(R"({"file": "a.mp4"})",
                                                                            R"({"file": "a.mp4", "role": "voice"})"),
         [](EditRecipe &r) {
             // Switching speech off differs by item: the sound is given the explicit role sfx,
             // while the segment, which starts as voice, loses the member.
             ops::setSpeech(r, false, Selection::cue(0));
             ops::setSpeech(r, false, Selection::segment(0));
         },
         clipItemsWith(R"("at": 0}])", R"("at": 0, "role": "sfx"}])")},
        {"speech on", kClipItems,
         [](EditRecipe &r) {
             ops::setSpeech(r, true, Selection::cue(0));
             ops::setSpeech(r, true, Selection::segment(0));
         },
         clipItemsWith(R"("at": 0}])", R"("at": 0, "role": "voice"}])")
             .replace(R"({"file": "a.mp4"})", R"({"file": "a.mp4", "role": "voice"})")},
    });
}

TEST(EditRecipeInspector, AnimationsBySlotAndApplyToAllByClass)
{
    // Half a second is stored as given, and the same animation serves every row, so popText can be
    // the one expected text.
    const EditRecipe::Animation pop{QStringLiteral("pop"), 0.5};
    const QByteArray popText = R"("animLoop": {"kind": "pop", "duration": 0.5})";
    // The selected item decides which class of items is changed, not just which item; the slot is
    // fixed to the loop.
    const auto toAll = [&](Selection item) {
        return [=](EditRecipe &r) { ops::applyAnimationToAll(r, pop, QStringLiteral("loop"), item); };
    };
    // Overlays are split into captions, stickers and the remaining texts. Starting at overlay 0,
    // which has no kind, the animation reaches overlays 0 and 4 but neither the captions at 1 and
    // 2 nor the sticker at 3. Layers and segments are each one class, whichever member is
    // selected.
    expectRecipeChanges({
        {"unknown slot is the loop; a sound has no animations", kClipItems,
         [&](EditRecipe &r) {
             // There is no slot called spin, so the animation ends up in animLoop. The next call
             // names a real slot but targets a sound, which must stay as it was.
             ops::setAnimation(r, pop, QStringLiteral("spin"), Selection::overlay(0));
             ops::setAnimation(r, pop, QStringLiteral("in"), Selection::cue(0));
         },
         clipItemsWith(R"("text": "t", "start": 0, "duration": 1})",
                       R"("text": "t", "start": 0, "duration": 1, )" + popText + "}")},
        {"from a caption: every caption", kClipItems, toAll(Selection::overlay(1)),
         clipItemsWith(R"("kind": "caption"})", R"("kind": "caption", )" + popText + "}")},
        {"from a sticker: stickers only", kClipItems, toAll(Selection::overlay(3)),
         clipItemsWith(R"("kind": "sticker"})", R"("kind": "sticker", )" + popText + "}")},
        {"from a text with no kind: texts of any other kind", kClipItems, toAll(Selection::overlay(0)),
         clipItemsWith(R"("kind": "title"})", R"("kind": "title", )" + popText + "}")
             .replace(R"("text": "t", "start": 0, "duration": 1})",
                      QByteArray(R"("text": "t", "start": 0, "duration": 1, )" + popText + "}"))},
        {"from a layer: every layer", kClipItems, toAll(Selection::layer(1)),
         clipItemsWith(R"("l.png", "at": 0})", R"("l.png", "at": 0, )" + popText + "}")
             .replace(R"("at": 1})", QByteArray(R"("at": 1, )" + popText + "}"))},
        {"from a segment: every clip", kClipItems, toAll(Selection::segment(0)),
         clipItemsWith(R"({"file": "a.mp4"}, {"file": "b.mp4"})",
                       R"({"file": "a.mp4", )" + popText + R"(}, {"file": "b.mp4", )" + popText + "}")},
        {"from a layer without layers, or a sound: nothing", R"("segments": [{"file": "a.mp4"}])",
         [&](EditRecipe &r) {
             toAll(Selection::layer(0))(r);
             toAll(Selection::cue(0))(r);
         },
         R"("segments": [{"file": "a.mp4"}])"},
    });
}

TEST(EditRecipeInspector, ApplyToAllLabelNamesTheClass)
{
    // The label needs the recipe as well as the selection: a selection says overlay 1, and the
    // recipe tells that it is a caption. The braces turn the bare members into a whole object.
    const EditRecipe recipe = test::recipeFrom("{" + kClipItems + "}");
    // The wording differs from the item names in the code: layers are called overlays and segments
    // are called clips. A sound belongs to no class and gets the plain label.
    const std::pair<Selection, const char *> cases[] = {
        {Selection::overlay(1), "Apply to all captions"}, {Selection::overlay(3), "Apply to all texts"},
        {Selection::overlay(0), "Apply to all texts"},    {Selection::layer(0), "Apply to all overlays"},
        {Selection::segment(1), "Apply to all clips"},    {Selection::cue(0), "Apply to all"},
    };
    for (const auto &[item, label] : cases)
        EXPECT_EQ(ops::applyAnimationToAllLabel(recipe, item), QString::fromLatin1(label)) << label;
}

TEST(EditRecipeInspector, StickerEffectAndAdjustmentSettings)
{
    // The text starts with a rotation and the effect with a track, so the rows can show both that
    // a value is removed and that unrelated members survive.
    const QByteArray items = R"("overlays": [{"symbol": "star", "start": 0, "duration": 1},
                                            {"text": "t", "start": 0, "duration": 1, "rotation": 10}],
        "effects": [{"kind": "shake", "at": 2, "duration": 1, "intensity": 0.3, "track": 2}],
        "adjustments": [{"name": "grade", "at": 0, "duration": 3, "look": {}}])";
    // The replaced pieces include start and duration, so each caller has to spell them out again
    // along with the fields it expects.
    const auto overlayWith = [&](const QByteArray &symbolFields, const QByteArray &textFields) {
        return QByteArray(items)
            .replace(R"("symbol": "star", "start": 0, "duration": 1)", QByteArray("\"symbol\": \"star\", " + symbolFields))
            .replace(R"("text": "t", "start": 0, "duration": 1, "rotation": 10)",
                     QByteArray("\"text\": \"t\", " + textFields));
    };
    expectRecipeChanges({
        {"sizes: 0.125 -> 0.13 on a symbol, 72.5 -> 73", items,
         [](EditRecipe &r) {
             // The flag selects the unit step: a symbol's size is rounded to hundredths, a text's
             // to whole numbers. Both inputs are exact halves and go up.
             ops::setStickerSize(r, 0.125, true, 0);
             ops::setStickerSize(r, 72.5, false, 1);
         },
         overlayWith(R"("start": 0, "duration": 1, "size": 0.13)",
                     R"("start": 0, "duration": 1, "rotation": 10, "size": 73)")},
        {"rotation 0.4 -> none, -0.5 -> -1", items,
         [](EditRecipe &r) {
             // -0.5 rounds away from zero to -1. 0.4 rounds to 0, which removes the rotation of 10
             // that the text started with.
             ops::setOverlayRotation(r, -0.5, 0);
             ops::setOverlayRotation(r, 0.4, 1);
         },
         overlayWith(R"("start": 0, "duration": 1, "rotation": -1)", R"("start": 0, "duration": 1)")},
        {"rotation 179.5 -> 180, -0.4 -> none", items,
         [](EditRecipe &r) {
             ops::setOverlayRotation(r, 179.5, 1);
             // Rounding -0.4 gives negative zero, which compares equal to zero, so no rotation is
             // written.
             ops::setOverlayRotation(r, -0.4, 0);
         },
         overlayWith(R"("start": 0, "duration": 1)", R"("start": 0, "duration": 1, "rotation": 180)")},
        {"opacity 0.995 kept, 0.996 none; duration 2.25 -> 2.3; colour", items,
         [](EditRecipe &r) {
             // Opacity is not rounded: 0.995 is stored as it is, and just above it the value
             // counts as fully opaque.
             ops::setOverlayOpacity(r, 0.995, 0);
             // Set first so that the next call has an opacity to remove; otherwise the row could
             // not tell removing from ignoring.
             ops::setOverlayOpacity(r, 0.5, 1);
             ops::setOverlayOpacity(r, 0.996, 1);
             ops::setOverlayDuration(r, 2.25, 0);
             // The channel 0.5 becomes 127.5 of 255 and is cut to 127, hence 7F and not 80. The
             // alpha of 0.5 is dropped, as the stored text has six digits.
             ops::setOverlayColor(r, RGBAColor{1, 0.5, 0, 0.5}, 0);
         },
         overlayWith(R"("start": 0, "duration": 2.3, "opacity": 0.995, "color": "#FF7F00")",
                     R"("start": 0, "duration": 1, "rotation": 10)")},
        {"effect intensity 0.125 -> 0.13, duration to 0.1, a new kind keeps timing", items,
         [](EditRecipe &r) {
             // The three edits build on one another: intensity goes to hundredths, 1.44 goes to
             // 1.4, and the new kind leaves start, duration, intensity and track alone.
             ops::setEffectIntensity(r, 0.125, 0);
             ops::setEffectDuration(r, 1.44, 0);
             ops::setEffectKind(r, QStringLiteral("glow"), 0);
         },
         QByteArray(items).replace(R"("kind": "shake", "at": 2, "duration": 1, "intensity": 0.3)",
                                   R"("kind": "glow", "at": 2, "duration": 1.4, "intensity": 0.13)")},
        {"stretched over the film, twice", items,
         [](EditRecipe &r) {
             ops::stretchEffectOverFilm(r, 0, 12.5);
             // Repeating the call must change nothing more: the effect still starts at 0 and lasts
             // 12.5, with its intensity and track kept.
             ops::stretchEffectOverFilm(r, 0, 12.5);
         },
         QByteArray(items).replace(R"("at": 2, "duration": 1,)", R"("at": 0, "duration": 12.5,)")},
        {"an empty adjustment name stays empty", items,
         [](EditRecipe &r) { ops::renameAdjustment(r, QString(""), 0); },
         QByteArray(items).replace(R"("name": "grade")", R"("name": "")")},
        {"indices outside and absent lists: nothing", R"("segments": [])",
         [](EditRecipe &r) {
             // With the lists absent even index 0 is outside, and no call may create a list or an
             // item to hold its value.
             ops::setStickerSize(r, 1, true, 0);
             ops::setEffectKind(r, QStringLiteral("glow"), 0);
             ops::renameAdjustment(r, QStringLiteral("x"), 0);
             ops::stretchEffectOverFilm(r, 0, 3);
         },
         R"("segments": [])"},
    });
}

TEST(EditRecipeInspector, LookEditsAndPresets)
{
    // Makes an edit that goes through the slider rule, so a value near rest clears the exposure
    // instead of storing it.
    const auto exposure = [](double value) {
        return [=](EditRecipe::Look &look) { look.exposure = ops::lookSliderValue(value, 0); };
    };
    // One clip has no look and the other has one, while the adjustment has a look but no name, so
    // adding, removing and naming can each be seen.
    const QByteArray items = R"("segments": [{"file": "a.mp4"}, {"file": "b.mp4", "look": {"warmth": 0.2}}],
        "layers": [{"file": "l.png", "at": 0}],
        "adjustments": [{"at": 0, "duration": 3, "look": {"exposure": 0.5}}])";
    EditRecipe::Look look;
    look.contrast = 1.2;
    const EditLabLook::Preset preset{QStringLiteral("p1"), QStringLiteral("Crisp"), look};
    const EditLabLook::Preset neutralPreset{QStringLiteral("p0"), QStringLiteral("Plain"), EditRecipe::Look{}};
    // After an edit, a clip whose look has become neutral loses the member, while an adjustment
    // keeps an empty look. Presets follow another rule: a neutral preset put on a clip is stored
    // as an empty look.
    expectRecipeChanges({
        {"exposure 0.004 on a clip without a look: nothing", items,
         [&](EditRecipe &r) { ops::editLook(r, Selection::segment(0), exposure(0.004)); }, items},
        {"exposure 0.126 -> 0.13", items,
         [&](EditRecipe &r) { ops::editLook(r, Selection::layer(0), exposure(0.126)); },
         QByteArray(items).replace(R"("at": 0}])", R"("at": 0, "look": {"exposure": 0.13}}])")},
        {"back to rest removes the clip's look", items,
         [&](EditRecipe &r) {
             // 0.001 counts as rest and clears the warmth. That was the last field set, so the
             // whole look member goes, not just its content.
             ops::editLook(r, Selection::segment(1), [](EditRecipe::Look &l) {
                 l.warmth = ops::lookSliderValue(0.001, 0);
             });
         },
         QByteArray(items).replace(R"(, "look": {"warmth": 0.2})", "")},
        {"an adjustment keeps its neutral look", items,
         [&](EditRecipe &r) { ops::editLook(r, Selection::adjustment(0), exposure(0)); },
         QByteArray(items).replace(R"({"exposure": 0.5})", "{}")},
        {"the light reset keeps the colour section", R"("segments": [{"file": "a.mp4",
             "look": {"exposure": 0.5, "contrast": 1.3, "saturation": 1.2, "vignette": 0.4, "style": "vivid"}}])",
         [&](EditRecipe &r) {
             // The light section covers exposure and contrast here; saturation and vignette have
             // to pass through untouched.
             ops::editLook(r, Selection::segment(0), ops::resetLightSection);
             ops::editLook(r, Selection::segment(0), [](EditRecipe::Look &l) { ops::setLookStyle(l, QString()); });
         },
         R"("segments": [{"file": "a.mp4", "look": {"saturation": 1.2, "vignette": 0.4}}])"},
        {"colour and effects resets", R"("segments": [{"file": "a.mp4",
             "look": {"exposure": 0.5, "saturation": 1.2, "gain": [1, 1, 1], "grain": 0.4}}])",
         [&](EditRecipe &r) {
             // Between them the two resets take out saturation, gain and grain. The gain goes
             // although all its channels are 1, and exposure stays because it belongs to the light
             // section.
             ops::editLook(r, Selection::segment(0), ops::resetColorSection);
             ops::editLook(r, Selection::segment(0), ops::resetEffectsSection);
         },
         R"("segments": [{"file": "a.mp4", "look": {"exposure": 0.5}}])"},
        {"titles, sounds and effects have no look", items,
         [&](EditRecipe &r) {
             // An exposure of 1 is well away from rest, so it would show in the result if any of
             // these calls wrote it.
             ops::editLook(r, Selection::overlay(0), exposure(1));
             ops::editLook(r, Selection::cue(0), exposure(1));
             ops::editLook(r, Selection::effect(0), exposure(1));
         },
         items},
        {"presets: an adjustment is renamed, a neutral look is stored", items,
         [&](EditRecipe &r) {
             // The preset replaces the look as a whole: the old exposure of 0.5 is gone and not
             // merged with the contrast of 1.2. The adjustment also takes the preset's title as
             // its name, while the clip and the layer get the look alone.
             ops::applyLookPresetToAdjustment(r, preset, 0);
             ops::applyLookPresetToSegment(r, neutralPreset, 0);
             ops::applyLookPresetToLayer(r, preset, 0);
         },
         R"("segments": [{"file": "a.mp4", "look": {}}, {"file": "b.mp4", "look": {"warmth": 0.2}}],
            "layers": [{"file": "l.png", "at": 0, "look": {"contrast": 1.2}}],
            "adjustments": [{"name": "Crisp", "at": 0, "duration": 3, "look": {"contrast": 1.2}}])"},
        {"no layers: the layer preset does nothing", R"("segments": [])",
         [&](EditRecipe &r) { ops::applyLookPresetToLayer(r, preset, 0); }, R"("segments": [])"},
        {"every clip takes the look, none included", items,
         [&](EditRecipe &r) { ops::applyLookToAllClips(r, std::nullopt); },
         QByteArray(items).replace(R"(, "look": {"warmth": 0.2})", "")},
    });
}

TEST(EditRecipeInspector, TimelineEdits)
{
    const EditRecipe::Transition wipe{QStringLiteral("wipe"), 0.8};
    // A transition is stored on the segment before its cut, so three segments have two cuts and
    // the last one keeps its own fade. A single segment has no cut to change. Removing a path from
    // the media list takes out both copies of a.mp4 but leaves the segment that uses the file.
    expectRecipeChanges({
        {"every cut but the last segment's own", R"("segments": [{"file": "a.mp4"}, {"file": "b.mp4"},
             {"file": "c.mp4", "transition": {"kind": "fade"}}])",
         [&](EditRecipe &r) { ops::applyTransitionToAllCuts(r, wipe); },
         R"("segments": [{"file": "a.mp4", "transition": {"kind": "wipe", "duration": 0.8}},
             {"file": "b.mp4", "transition": {"kind": "wipe", "duration": 0.8}},
             {"file": "c.mp4", "transition": {"kind": "fade"}}])"},
        {"one segment: nothing", R"("segments": [{"file": "a.mp4"}])",
         [&](EditRecipe &r) { ops::applyTransitionToAllCuts(r, wipe); }, R"("segments": [{"file": "a.mp4"}])"},
        {"a path listed twice goes twice; the clip stays",
         R"("segments": [{"file": "a.mp4"}], "media": ["a.mp4", "b.mp4", "a.mp4"])",
         [](EditRecipe &r) { ops::removeFromMedia(r, QStringLiteral("a.mp4")); },
         R"("segments": [{"file": "a.mp4"}], "media": ["b.mp4"])"},
    });
}

} // namespace
} // namespace tessary::editlab
