// The values derived from a recipe (placements, lanes, speeds, neutral looks, identity transforms, keyframes), the
// equality the edit transaction relies on, and the shared colour, rounding and media-kind helpers.

#include "Tessary/editlab/recipe/EditLabColor.h"
#include "Tessary/editlab/recipe/EditLabLanes.h"
#include "Tessary/editlab/recipe/EditLabMediaKinds.h"
#include "Tessary/editlab/recipe/EditLabRounding.h"
#include "Tessary/editlab/recipe/EditRecipe.h"

#include "tests/editlab/recipe/EditRecipeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tessary {
namespace {

using Placements = QList<EditRecipe::Placement>;
using test::recipeFrom;

// Feeds small recipes through the code that derives values from them and compares the answers with
// figures worked out by hand. Most tests write a recipe as JSON text, turn it into an EditRecipe
// with recipeFrom, and then ask it for placements, lane keys, speeds or neutrality. Recipes
// holding NaN are built field by field instead, because JSON has no way to write one. The last
// three tests leave recipes aside and call the colour, rounding and media-kind helpers directly.
// The tests share nothing but constants and small builder functions, so they can run in any order.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Turns the result into text so that a failed comparison prints the whole timeline. It keeps
// "none" (no timeline could be worked out) apart from "[]" (a timeline with no clips). Numbers go
// through QString::arg with its default format, which keeps six significant digits, so smaller
// differences do not show.
QString placementText(const std::optional<Placements> &placements)
{
    if (!placements)
        return QStringLiteral("none");
    QStringList pairs;
    for (const EditRecipe::Placement &placement : *placements)
        pairs.append(QStringLiteral("(%1, %2)").arg(placement.start).arg(placement.duration));
    return QLatin1Char('[') + pairs.join(QStringLiteral(", ")) + QLatin1Char(']');
}

TEST(EditRecipePlacements, LengthsOfClipsAndStills)
{
    struct Case {
        const char *segments;
        const char *expected;
    };
    // Source lengths in seconds, keyed by the file text as the segment writes it. A file left out
    // of this map has an unknown length.
    const QHash<QString, double> durations{{QStringLiteral("a.mp4"), 10}, {QStringLiteral("b.mov"), 4},
        {QStringLiteral("c.mov"), 6}, {QStringLiteral("one.mov"), 1}, {QStringLiteral("noext"), 5}};
    // A clip lasts (end - start) / speed, with the range held inside the source and the speed held
    // to 0.1...8. So 2 to 8 at speed 2 gives 3, speed 20 gives 10 / 8 = 1.25, and speed 0 gives 10
    // / 0.1 = 100. A still ends at 3 when it has no end, ignores speed and never gets shorter than
    // 0.1. Its start is not held at 0, so -2 gives 3 + 2 = 5. One clip without a usable length
    // voids the whole list, even after a good still.
    const Case cases[] = {
        {R"({"file": "a.mp4"})", "[(0, 10)]"},
        {R"({"file": "a.mp4", "start": 2, "end": 8, "speed": 2})", "[(0, 3)]"},
        {R"({"file": "a.mp4", "end": 12})", "[(0, 10)]"},
        {R"({"file": "a.mp4", "speed": 20})", "[(0, 1.25)]"},
        {R"({"file": "a.mp4", "speed": 0})", "[(0, 100)]"},
        {R"({"file": "a.mp4", "start": -3})", "[(0, 10)]"},
        {R"({"file": "noext"})", "[(0, 5)]"},
        {R"({"file": "s.png"})", "[(0, 3)]"},
        {R"({"file": "s.PNG", "end": 5})", "[(0, 5)]"},
        {R"({"file": "s.jpg", "start": 2})", "[(0, 1)]"},
        {R"({"file": "s.webp", "start": 4})", "[(0, 0.1)]"},
        {R"({"file": "s.png", "end": 5, "speed": 4})", "[(0, 5)]"},
        {R"({"file": "s.png", "start": -2})", "[(0, 5)]"},
        {R"({"file": "missing.mp4"})", "none"},
        {R"({"file": "a.mp4", "start": 9, "end": 3})", "none"},
        {R"({"file": "a.mp4", "start": 12})", "none"},
        {R"({"file": "s.png"}, {"file": "missing.mp4"})", "none"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.segments);
        const EditRecipe recipe = recipeFrom(QByteArray(R"({"segments": [)") + c.segments + "]}");
        EXPECT_EQ(placementText(recipe.placements(durations)), QString::fromUtf8(c.expected));
    }
    // No segments is a valid, empty timeline, not a failure.
    EXPECT_EQ(placementText(recipeFrom(R"({"segments": []})").placements({})), QStringLiteral("[]"));
    // Stills need no entry in the durations map. The second one starts where the first ends, at 3.
    EXPECT_EQ(placementText(recipeFrom(R"({"segments": [{"file": "s.png"}, {"file": "t.gif", "end": 2}]})")
                                .placements({})),
        QStringLiteral("[(0, 3), (3, 2)]"));
    // A known length of 0 leaves nothing to play and is answered like an unknown file.
    EXPECT_EQ(placementText(recipeFrom(R"({"segments": [{"file": "z.mp4"}]})")
                                .placements({{QStringLiteral("z.mp4"), 0}})),
        QStringLiteral("none"));
    // NaN needs its own case because every ordered comparison with it is false, so a check written
    // as "length <= 0" would let it through.
    EXPECT_EQ(placementText(recipeFrom(R"({"segments": [{"file": "z.mp4"}]})")
                                .placements({{QStringLiteral("z.mp4"), kNaN}})),
        QStringLiteral("none"));
}

// The overlap pulls the next clip's start back and leaves both durations as they were. It is
// limited to half of the shorter neighbour, so a clip with a transition at both ends is never
// overlapped over more than its whole length.
TEST(EditRecipePlacements, TransitionsOverlapByAtMostHalfOfEitherClip)
{
    struct Case {
        const char *transition;
        const char *secondFile;
        const char *expected;
    };
    const QHash<QString, double> durations{
        {QStringLiteral("b.mov"), 4}, {QStringLiteral("c.mov"), 6}, {QStringLiteral("one.mov"), 1}};
    // Without a duration the overlap is 0.5, so the second clip starts at 4 - 0.5 = 3.5. Asking
    // for 3 is cut to half of the 4-second clip, giving a start of 2. Asking for 10 before the
    // 1-second clip is cut to 0.5. The kind "none" is matched by exact case, so "None" still
    // overlaps by the default. A negative duration counts as 0.
    const Case cases[] = {
        {R"({"kind": "dissolve"})", "c.mov", "[(0, 4), (3.5, 6)]"},
        {R"({"kind": "dissolve", "duration": 3})", "c.mov", "[(0, 4), (2, 6)]"},
        {R"({"kind": "dissolve", "duration": 10})", "one.mov", "[(0, 4), (3.5, 1)]"},
        {R"({"kind": "none", "duration": 1})", "c.mov", "[(0, 4), (4, 6)]"},
        {R"({"kind": "None"})", "c.mov", "[(0, 4), (3.5, 6)]"},
        {R"({"kind": "dissolve", "duration": -2})", "c.mov", "[(0, 4), (4, 6)]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.transition);
        // The transition is stored on the first segment: it describes the join to the segment that
        // follows.
        const QByteArray text = QByteArray(R"({"segments": [{"file": "b.mov", "transition": )") + c.transition
            + R"(}, {"file": ")" + c.secondFile + R"("}]})";
        EXPECT_EQ(placementText(recipeFrom(text).placements(durations)), QString::fromUtf8(c.expected));
    }
    // A transition on the last segment joins nothing.
    const EditRecipe last = recipeFrom(
        R"({"segments": [{"file": "b.mov"}, {"file": "c.mov", "transition": {"kind": "dissolve", "duration": 2}}]})");
    EXPECT_EQ(placementText(last.placements(durations)), QStringLiteral("[(0, 4), (4, 6)]"));
    // A NaN duration (only possible in a recipe built in code) gives no overlap.
    EditRecipe broken = last;
    // Writing through segments[0] detaches the list of this copy, so the recipe it was copied from
    // keeps its own first segment.
    broken.segments[0].transition = EditRecipe::Transition{QStringLiteral("dissolve"), kNaN};
    EXPECT_EQ(placementText(broken.placements(durations)), QStringLiteral("[(0, 4), (4, 6)]"));
}

// Lane keys name tracks in the recipe's "tracks" map, so a change to a prefix or a default number
// would detach stored hidden and muted flags from their lanes.
TEST(EditRecipeLanes, NumbersAndKeysOfEveryFamily)
{
    using editlab::lanes::laneKey;
    // The entries differ in role, kind and track alone, since those decide the lane. The file
    // names and times are filler.
    const EditRecipe recipe = recipeFrom(R"({"segments": [],
        "audio": [{"file": "v", "at": 0, "role": "voice"}, {"file": "v", "at": 0}, {"file": "v", "at": 0,
                   "track": -2}, {"file": "v", "at": 0, "track": 3}, {"file": "v", "at": 0, "role": "Voice"}],
        "overlays": [{"start": 0, "duration": 1}, {"start": 0, "duration": 1, "track": -1},
                     {"start": 0, "duration": 1, "track": 4}, {"start": 0, "duration": 1, "kind": "caption",
                      "track": 4}],
        "layers": [{"file": "l", "at": 0}, {"file": "l", "at": 0, "track": 0}, {"file": "l", "at": 0, "track": 2}],
        "effects": [{"kind": "flash", "at": 0, "duration": 1}, {"kind": "flash", "at": 0, "duration": 1,
                     "track": 10}, {"kind": "flash", "at": 0, "duration": 1, "track": -1}],
        "adjustments": [{"at": 0, "duration": 1, "look": {}}, {"at": 0, "duration": 1, "look": {}, "track": 2}]})");
    const QStringList audio{laneKey(recipe.audio->at(0)), laneKey(recipe.audio->at(1)), laneKey(recipe.audio->at(2)),
        laneKey(recipe.audio->at(3)), laneKey(recipe.audio->at(4))};
    // A voice cue defaults to lane 0 and other cues to lane 1. The role is compared by exact case,
    // so "Voice" lands on 1. A negative track is raised to 0.
    EXPECT_EQ(audio, (QStringList{"audio.0", "audio.1", "audio.0", "audio.3", "audio.1"}));
    const QStringList overlays{laneKey(recipe.overlays->at(0)), laneKey(recipe.overlays->at(1)),
        laneKey(recipe.overlays->at(2)), laneKey(recipe.overlays->at(3))};
    // Text overlays default to 0 and are held at 0 or above. Captions share one lane without a
    // number, so the track of 4 on the last overlay has no effect.
    EXPECT_EQ(overlays, (QStringList{"text.0", "text.0", "text.4", "caption"}));
    const QStringList layers{
        laneKey(recipe.layers->at(0)), laneKey(recipe.layers->at(1)), laneKey(recipe.layers->at(2))};
    // Layer lanes start at 1, so a stored track of 0 gives the same lane as no track at all.
    EXPECT_EQ(layers, (QStringList{"layer.1", "layer.1", "layer.2"}));
    const QStringList effects{
        laneKey(recipe.effects->at(0)), laneKey(recipe.effects->at(1)), laneKey(recipe.effects->at(2))};
    // Effect tracks are used as stored, without a lower limit, which is why -1 stays in the key.
    EXPECT_EQ(effects, (QStringList{"effect.0", "effect.10", "effect.-1"}));
    // Adjustments use the prefix "filter", not the name of their list.
    EXPECT_EQ(laneKey(recipe.adjustments->at(0)), QStringLiteral("filter.0"));
    EXPECT_EQ(laneKey(recipe.adjustments->at(1)), QStringLiteral("filter.2"));
}

// Both flags read as false at every level of absence: a flag missing from its entry, an empty
// entry, a key missing from the map, and no map at all. Hidden and muted are independent, so a
// hidden main track is not thereby muted.
TEST(EditRecipeLanes, HiddenAndMutedFlags)
{
    const EditRecipe recipe = recipeFrom(R"({"segments": [], "tracks": {"main": {"hidden": true},
        "music": {"muted": true, "hidden": false}, "audio.1": {}}})");
    EXPECT_TRUE(recipe.isTrackHidden(QStringLiteral("main")));
    EXPECT_FALSE(recipe.isTrackMuted(QStringLiteral("main")));
    EXPECT_TRUE(recipe.isTrackMuted(QStringLiteral("music")));
    EXPECT_FALSE(recipe.isTrackHidden(QStringLiteral("music")));
    EXPECT_FALSE(recipe.isTrackMuted(QStringLiteral("audio.1")));
    EXPECT_FALSE(recipe.isTrackHidden(QStringLiteral("layer.1")));
    const EditRecipe plain = recipeFrom(R"({"segments": []})");
    for (const char *key : {"main", "music", "caption", "audio.0"}) {
        EXPECT_FALSE(plain.isTrackHidden(QString::fromLatin1(key)));
        EXPECT_FALSE(plain.isTrackMuted(QString::fromLatin1(key)));
    }
}

// Cues are held to 0.25...4 and layers to 0.1...8, so one stored speed can play differently in the
// two: 9 becomes 4 for a cue and 8 for a layer. An absent speed means 1. Zero, negative values and
// NaN all go to the lower limit, which keeps a later division by the speed finite.
TEST(EditRecipeSpeeds, CuesAndLayersAreLimited)
{
    struct Case {
        std::optional<double> speed;
        double cue;
        double layer;
    };
    const Case cases[] = {
        {std::nullopt, 1, 1}, {0.1, 0.25, 0.1}, {9, 4, 8}, {20, 4, 8}, {0, 0.25, 0.1}, {-3, 0.25, 0.1},
        {2, 2, 2}, {kNaN, 0.25, 0.1},
    };
    for (const Case &c : cases) {
        // -1000 marks the absent speed in a failure message; no case uses it as a real speed.
        SCOPED_TRACE(c.speed ? *c.speed : -1000);
        EditRecipe::AudioCue cue;
        cue.speed = c.speed;
        EditRecipe::Layer layer;
        layer.speed = c.speed;
        EXPECT_EQ(cue.effectiveSpeed(), c.cue);
        EXPECT_EQ(layer.effectiveSpeed(), c.layer);
    }
}

TEST(EditRecipeOutput, EachDefaultAppliesByItself)
{
    // An output object that sets one field must not switch off the defaults of the others.
    const EditRecipe onlyWidth = recipeFrom(R"({"segments": [], "output": {"width": 1280}})");
    EXPECT_EQ(onlyWidth.renderWidth(), 1280);
    EXPECT_EQ(onlyWidth.renderHeight(), 1080);
    EXPECT_EQ(onlyWidth.renderFPS(), 30);
    EXPECT_EQ(onlyWidth.renderFile(), QStringLiteral("edit-lab-render.mp4"));
    // The frame rate has a floor of 1, so zero and negative rates cannot reach a division or a
    // frame count.
    EXPECT_EQ(recipeFrom(R"({"segments": [], "output": {"fps": 0}})").renderFPS(), 1);
    EXPECT_EQ(recipeFrom(R"({"segments": [], "output": {"fps": -5}})").renderFPS(), 1);
    const EditRecipe none = recipeFrom(R"({"segments": []})");
    EXPECT_EQ(none.renderWidth(), 1920);
    EXPECT_EQ(none.renderHeight(), 1080);
}

// A look is neutral when its stored values would change nothing. The neutral value is 1 for
// contrast, saturation and the three gains, and 0 for the other amounts, so a contrast of 0 is a
// real change.
TEST(EditRecipeLook, Neutrality)
{
    struct Case {
        const char *look;
        bool neutral;
    };
    // The preset name and lutAmount do not count by themselves, but a named lut does, even at
    // amount 0. A gain list must hold exactly three ones: [1, 1] and [] are not read as a missing
    // gain.
    const Case cases[] = {
        {"{}", true},
        {R"({"preset": "warm", "lutAmount": 0.3})", true},
        {R"({"exposure": 0, "contrast": 1, "saturation": 1, "warmth": -0, "tint": 0, "gain": [1, 1, 1]})", true},
        {R"({"lut": "a.cube", "lutAmount": 0})", false},
        {R"({"gain": [1, 1]})", false},
        {R"({"gain": [1, 1, 1.01]})", false},
        {R"({"gain": []})", false},
        {R"({"contrast": 0})", false},
        {R"({"grain": 0.1})", false},
        {R"({"hue": 0, "vignette": 0, "sharpen": 0, "fade": 0, "brightness": 0, "highlights": 0, "shadows": 0})",
            true},
        {R"({"style": ""})", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.look);
        const EditRecipe recipe = recipeFrom(QByteArray(R"({"segments": [], "look": )") + c.look + "}");
        EXPECT_EQ(recipe.look->isNeutral(), c.neutral);
    }
    // NaN equals neither 0 nor any other neutral value, so a look holding one is kept as a change.
    EditRecipe::Look nan;
    nan.exposure = kNaN;
    EXPECT_FALSE(nan.isNeutral());
}

// Identity is judged from the stored fields, not from the picture they would give. A crop, mask or
// chroma that is present breaks it even if it might have no visible effect, as with the empty crop
// list.
TEST(EditRecipeTransform, Identity)
{
    struct Case {
        const char *transform;
        bool identity;
    };
    // The blend name is compared by exact case, so "Normal" is not the identity. False flags and a
    // rotation of -0.0 count the same as absent ones.
    const Case cases[] = {
        {"{}", true},
        {R"({"fit": "fit"})", true},
        {R"({"rotation": -0.0, "scale": 1, "x": 0, "y": 0, "opacity": 1, "flipX": false, "cutout": false})", true},
        {R"({"blend": "normal"})", true},
        {R"({"blend": "Normal"})", false},
        {R"({"crop": []})", false},
        {R"({"flipY": true})", false},
        {R"({"opacity": 0.5})", false},
        {R"({"mask": {"kind": "rectangle"}})", false},
        {R"({"chroma": {"color": "nonsense"}})", false},
        {R"({"cutout": true})", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.transform);
        const EditRecipe recipe = recipeFrom(
            QByteArray(R"({"segments": [{"file": "a.mp4", "transform": )") + c.transform + "}]}");
        EXPECT_EQ(recipe.segments.first().transform->isIdentity(), c.identity);
    }
    // IEEE comparison treats -0.0 and 0.0 as equal, and Transform equality must keep that, so a
    // comparison of raw bytes would not do.
    EditRecipe::Transform minusZero;
    minusZero.rotation = -0.0;
    EditRecipe::Transform zero;
    zero.rotation = 0.0;
    EXPECT_EQ(minusZero, zero);
}

// Builds a keyframe with the given channels and leaves the others unset, which is different from
// 0: an unset channel takes no part in the interpolation.
EditRecipe::Keyframe keyframe(double t, std::optional<double> x, std::optional<double> opacity = std::nullopt)
{
    EditRecipe::Keyframe k;
    k.t = t;
    k.x = x;
    k.opacity = opacity;
    return k;
}

// Between two keyframes the fraction u of the span is eased as u * u * (3 - 2u). At time 0.5 of a
// 2-second span u is 0.25, giving 0.0625 * 2.5 = 0.15625. These values are exact in binary, so
// EXPECT_EQ can compare the doubles directly.
TEST(EditRecipeKeyframes, SmoothstepBetweenHeldEnds)
{
    const QList<EditRecipe::Keyframe> two{keyframe(0, 0), keyframe(2, 1)};
    EXPECT_EQ(interpolateKeyframes(two, 1).x, 0.5);
    EXPECT_EQ(interpolateKeyframes(two, 0.5).x, 0.15625);
    // Inside the span the result carries the time asked for, while outside it the end keyframe
    // comes back whole.
    EXPECT_EQ(interpolateKeyframes(two, 0.5).t, 0.5);
    EXPECT_EQ(interpolateKeyframes(two, -1), two.first()); // held, with its own t
    EXPECT_EQ(interpolateKeyframes(two, 3), two.last());
    EXPECT_EQ(interpolateKeyframes(two, 2), two.last());

    // With no keyframes the result still carries the time, but leaves its channels unset so that
    // it overrides nothing.
    const EditRecipe::Keyframe none = interpolateKeyframes({}, 2.5);
    EXPECT_EQ(none.t, 2.5);
    EXPECT_FALSE(none.scale || none.x || none.y || none.rotation || none.opacity || none.volume);

    const QList<EditRecipe::Keyframe> single{keyframe(1, 0.3)};
    for (const double time : {-5.0, 1.0, 7.0})
        EXPECT_EQ(interpolateKeyframes(single, time), single.first());
}

TEST(EditRecipeKeyframes, OneSidedChannelsAndStoredOrder)
{
    // Opacity is set on the first keyframe alone. It is held at 1 rather than eased towards a
    // default, and scale, set on neither, stays unset.
    const QList<EditRecipe::Keyframe> oneSided{keyframe(0, 0, 1), keyframe(2, 1)};
    const EditRecipe::Keyframe middle = interpolateKeyframes(oneSided, 1);
    EXPECT_EQ(middle.x, 0.5);
    EXPECT_EQ(middle.opacity, 1);
    EXPECT_FALSE(middle.scale);

    // Out of order: the same results as sorted; the caller's list is left as it was.
    const QList<EditRecipe::Keyframe> reversed{keyframe(2, 1), keyframe(0, 0)};
    EXPECT_EQ(interpolateKeyframes(reversed, 0.5).x, 0.15625);
    EXPECT_EQ(reversed.first().t, 2);

    // Two keyframes at the same t before the time: the later stored one is the one eased from.
    const QList<EditRecipe::Keyframe> tied{keyframe(0, 10), keyframe(0, 0), keyframe(2, 1)};
    EXPECT_EQ(interpolateKeyframes(tied, 1).x, 0.5);
    // At or before the first t, the first stored of the tied ones is held.
    EXPECT_EQ(interpolateKeyframes(tied, 0).x, 10);

    // NaN times and a NaN time are ordered and answered without a fault.
    const QList<EditRecipe::Keyframe> withNaN{keyframe(kNaN, 5), keyframe(0, 0), keyframe(2, 1)};
    EXPECT_EQ(interpolateKeyframes(withNaN, 1).x, 0.5);
    (void)interpolateKeyframes(withNaN, kNaN);
}

// Keyframes are interpolated first, and the channels that come out set then overwrite the
// transform's. Fields that no keyframe sets pass through unchanged.
TEST(EditRecipeTransform, KeyframeValuesReplaceTheTransformsOwn)
{
    EditRecipe::Transform transform;
    transform.x = 0.4;
    transform.scale = 2;
    transform.flipX = true;
    transform.blend = QStringLiteral("screen");
    // An absent keyframe list and an empty one both return the transform as it is.
    EXPECT_EQ(transform.applying(std::nullopt, 1), transform);
    EXPECT_EQ(transform.applying(QList<EditRecipe::Keyframe>{}, 1), transform);

    EditRecipe::Keyframe a = keyframe(0, 0);
    a.volume = 0.2;
    EditRecipe::Keyframe b = keyframe(2, 1);
    b.rotation = 90;
    const EditRecipe::Transform applied = transform.applying(QList<EditRecipe::Keyframe>{a, b}, 1);
    EXPECT_EQ(applied.x, 0.5);          // replaced, not added
    EXPECT_EQ(applied.scale, 2);        // no keyframe has it
    EXPECT_EQ(applied.rotation, 90);    // one-sided: held over the span
    EXPECT_EQ(applied.flipX, true);
    EXPECT_EQ(applied.blend, QStringLiteral("screen"));
    EXPECT_FALSE(applied.opacity);
}

// Equality compares what is stored, not what it would mean when rendered: a speed of 1 differs
// from no speed, and an empty list from an absent one. Lists depend on order, maps do not.
TEST(EditRecipeEquality, NumbersTextsListsAndMaps)
{
    struct Case {
        const char *name;
        const char *a;
        const char *b;
        bool equal;
    };
    // The accented texts spell one word as a single code point and as a letter plus a combining
    // accent, and must match in titles, paths and map keys. They use ordinary literals because a
    // raw string would not turn the \x escapes into bytes.
    const Case cases[] = {
        {"minus zero", R"({"segments": [], "loudness": -0.0})", R"({"segments": [], "loudness": 0})", true},
        {"absent vs default", R"({"segments": [{"file": "a", "speed": 1}]})", R"({"segments": [{"file": "a"}]})",
            false},
        {"NFC and NFD titles", "{\"segments\": [], \"title\": \"Caf\xC3\xA9\"}",
            "{\"segments\": [], \"title\": \"Cafe\xCC\x81\"}", true},
        {"NFC and NFD paths in a list", "{\"segments\": [], \"media\": [\"Caf\xC3\xA9.mov\"]}",
            "{\"segments\": [], \"media\": [\"Cafe\xCC\x81.mov\"]}", true},
        {"NFC and NFD lane keys", "{\"segments\": [], \"tracks\": {\"caf\xC3\xA9\": {\"hidden\": true}}}",
            "{\"segments\": [], \"tracks\": {\"cafe\xCC\x81\": {\"hidden\": true}}}", true},
        {"texts differ in case", R"({"segments": [], "title": "a"})", R"({"segments": [], "title": "A"})", false},
        {"tracks in another order", R"({"segments": [], "tracks": {"main": {"hidden": true}, "music": {}}})",
            R"({"segments": [], "tracks": {"music": {}, "main": {"hidden": true}}})", true},
        {"markers in another order", R"({"segments": [], "markers": [1, 2]})",
            R"({"segments": [], "markers": [2, 1]})", false},
        {"empty list vs absent", R"({"segments": [], "markers": []})", R"({"segments": []})", false},
        {"a nested difference", R"({"segments": [{"file": "a", "transform": {"mask": {"kind": "circle"}}}]})",
            R"({"segments": [{"file": "a", "transform": {"mask": {"kind": "circle", "invert": false}}}]})", false},
    };
    // Both directions are checked so that a field or map key found on one side alone is noticed
    // whichever side it is on.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(recipeFrom(c.a) == recipeFrom(c.b), c.equal);
        EXPECT_EQ(recipeFrom(c.b) == recipeFrom(c.a), c.equal);
    }

    EditRecipe nan;
    nan.loudness = kNaN;
    EXPECT_NE(nan, nan); // NaN equals nothing, itself included
    EditRecipe::Keyframe nanKeyframe = keyframe(kNaN, 0);
    EXPECT_NE(nanKeyframe, nanKeyframe);
}

// constData() reads the buffer address without detaching, so equal pointers show that the copy is
// still shared. The non-const segments[1] then detaches the copy, and the const original keeps its
// buffer.
TEST(EditRecipeEquality, ACopySharesItsListsUntilOneChanges)
{
    const EditRecipe original = EditRecipe::fromProjectFile(test::goldenProjectBytes());
    EditRecipe copy = original;
    EXPECT_EQ(copy.segments.constData(), original.segments.constData());
    EXPECT_EQ(copy, original);
    copy.segments[1].end = 6;
    EXPECT_NE(copy.segments.constData(), original.segments.constData());
    EXPECT_NE(copy, original);
    // The buffers stay separate after the value is restored, so equality here cannot rest on a
    // shared pointer.
    copy.segments[1].end = original.segments[1].end;
    EXPECT_EQ(copy, original); // equal again element by element
}

// Reading takes six or eight hex digits with an optional single # and ignores spaces and tabs
// around them. The last pair of eight is alpha.
TEST(EditLabColor, ColourTextsReadAndWrite)
{
    using editlab::RGBAColor;
    const RGBAColor white{1, 1, 1, 1};
    EXPECT_EQ(editlab::colorFromHex(QStringLiteral("#FFFFFF")), white);
    EXPECT_EQ(editlab::colorFromHex(QStringLiteral("  ffffff")), white);
    EXPECT_EQ(editlab::colorFromHex(QStringLiteral("FFFFFFFF")), white);
    EXPECT_EQ(editlab::colorFromHex(QStringLiteral("\t#ffffff \t")), white);
    // Hex 80 is 128, so alpha is 128 / 255 and not exactly 0.5.
    EXPECT_EQ(editlab::colorFromHex(QStringLiteral("#FF000080")), (RGBAColor{1, 0, 0, 128.0 / 255}));
    EXPECT_EQ(editlab::colorFromHex(QStringLiteral("#102030")), (RGBAColor{16.0 / 255, 32.0 / 255, 48.0 / 255, 1}));
    // A trailing newline is not trimmed. "+FFFFF" and "0x00FF00" have a fitting length and would
    // suit a lenient number parser, so the digits themselves must be checked. The last text starts
    // with a full-width F; its literal is split so that the plain F letters are not taken into the
    // hex escape.
    for (const char *text : {"#FFF", "", "#GG0000", "##FFFFFF", "#FFFFFF\n", "+FFFFF", "#FF FFFF", "0x00FF00",
             "#FFFFFFF", "\xEF\xBC\xA6" "FFFFF"})
        EXPECT_FALSE(editlab::colorFromHex(QString::fromUtf8(text))) << text;
    EXPECT_FALSE(editlab::colorFromHex(std::nullopt));

    // Components are cut down to a byte, not rounded: 0.5 * 255 = 127.5 gives 7F and 0.1 * 255 =
    // 25.5 gives 19. Alpha is dropped, so writing and reading back makes a colour opaque.
    EXPECT_EQ(editlab::hexString({1, 0.5, 0, 1}), QStringLiteral("#FF7F00"));
    EXPECT_EQ(editlab::hexString({0, 0, 0, 0.2}), QStringLiteral("#000000"));
    EXPECT_EQ(editlab::hexString({0.1, 0.2, 1, 1}), QStringLiteral("#1933FF"));
    // Components outside 0...1 (wide gamut) and NaN are held to a byte.
    EXPECT_EQ(editlab::hexString({1.5, -0.2, kNaN, 1}), QStringLiteral("#FF0000"));
}

// Ties move away from zero on both sides: -6.25 is 62.5 steps of 0.1 and becomes -6.3.
TEST(EditLabRounding, HalvesAwayFromZero)
{
    struct Case {
        double value;
        double step;
        double expected;
    };
    // The 0.15 case is sensitive to the method: as doubles, 0.15 / 0.1 falls just below 1.5, and
    // rounding that quotient would give 0.1 instead of 0.2.
    const Case cases[] = {
        {-6.25, 0.1, -6.3}, {0.04, 0.1, 0.0}, {0.15, 0.1, 0.2}, {-0.15, 0.1, -0.2}, {0.125, 0.01, 0.13},
        {2.5, 1, 3}, {-2.5, 1, -3}, {1.23456, 0.001, 1.235}, {3, 0.01, 3},
    };
    // The match is exact, so the result must be the double nearest to the decimal. Multiplying 63
    // by 0.1, for instance, misses 6.3 by one unit in the last place.
    for (const Case &c : cases)
        EXPECT_EQ(editlab::roundedToStep(c.value, c.step), c.expected) << c.value << " at " << c.step;
    EXPECT_TRUE(std::isnan(editlab::roundedToStep(kNaN, 0.1)));
    // 1e308 / 0.001 overflows to infinity, so a value this large has to come back unchanged.
    EXPECT_EQ(editlab::roundedToStep(1e308, 0.001), 1e308);
}

// The extension comes from the last path component alone, so the dot in the folder "a.b" is
// ignored, and a trailing slash does not hide the name before it.
TEST(EditLabMediaKinds, ExtensionsOfTheLastComponentLowerCased)
{
    EXPECT_EQ(editlab::lowercasedExtension(u"clips/Beach.MOV"), QStringLiteral("mov"));
    EXPECT_EQ(editlab::lowercasedExtension(u"a.b/c"), QString());
    EXPECT_EQ(editlab::lowercasedExtension(u"x.tar.GZ"), QStringLiteral("gz"));
    EXPECT_EQ(editlab::lowercasedExtension(u"stills/a.png/"), QStringLiteral("png"));
    EXPECT_TRUE(editlab::isStillImagePath(u"~/Pictures/A.JPEG"));
    EXPECT_TRUE(editlab::isStillImagePath(u"scans/front.tif"));
    // A name without a dot has no extension, even when the name itself spells one.
    EXPECT_FALSE(editlab::isStillImagePath(u"png"));
    EXPECT_TRUE(editlab::isMoviePath(u"/abs/x.qt"));
    EXPECT_TRUE(editlab::isSoundPath(u"voice/take.AIFF"));
    EXPECT_FALSE(editlab::isSoundPath(u"voice/take.mp4"));
    // Only ASCII letters match: a dotted capital I lower-cases to two characters, a full-width letter to itself.
    EXPECT_FALSE(editlab::isStillImagePath(u"a.G\u0130F"));
    EXPECT_FALSE(editlab::isMoviePath(u"a.\uFF4D\uFF50\uFF14"));
    // The whole extension must match: neither a shortened nor a lengthened "mp4" will do.
    EXPECT_FALSE(editlab::isMoviePath(u"a.mp"));
    EXPECT_FALSE(editlab::isMoviePath(u"a.mp44"));
    EXPECT_FALSE(editlab::isMoviePath(u"a."));
}

} // namespace
} // namespace tessary
