// Selections against a recipe, their hashing, the orders in which competing items are taken, and the timeline
// skeleton that decides between swapping the frame plan and rebuilding the preview.

#include "Tessary/editlab/recipe/EditLabSelection.h"
#include "Tessary/editlab/recipe/EditRecipe.h"

#include "tests/editlab/recipe/EditRecipeTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace tessary {
namespace {

using test::recipeFrom;

// Gives the validity test its lists: three segments, one layer, one overlay, one cue, an empty
// effects list, music, and no adjustments at all. The expected results depend on these counts:
// with a fourth segment, segment(3) and transition(2) would both become valid.
EditRecipe selectionRecipe()
{
    return recipeFrom(R"({"segments":[{"file":"a.mp4"},{"file":"b.mp4"},{"file":"c.mp4"}],
        "layers":[{"file":"l.png","at":0}],"overlays":[{"text":"t","start":0,"duration":1}],
        "audio":[{"file":"s.wav","at":0}],"effects":[],"music":{"file":"m.mp3"}})");
}

TEST(EditLabSelection, ValidityFollowsTheRecipesLists)
{
    const EditRecipe recipe = selectionRecipe();
    struct Case {
        EditLabSelection selection;
        bool valid;
    };
    // An index is valid from 0 up to the list's size minus one. A transition belongs to the
    // segment before the cut and needs a neighbour after it, so three segments give valid
    // transitions 0 and 1 while segment 2 itself can still be selected.
    const Case cases[] = {
        {EditLabSelection::project(), true},
        {EditLabSelection::segment(2), true},
        {EditLabSelection::segment(3), false},
        {EditLabSelection::segment(-1), false},
        {EditLabSelection::layer(0), true},
        {EditLabSelection::layer(1), false},
        {EditLabSelection::overlay(0), true},
        {EditLabSelection::cue(0), true},
        {EditLabSelection::cue(1), false},
        {EditLabSelection::effect(0), false},    // present but empty
        {EditLabSelection::adjustment(0), false}, // absent
        {EditLabSelection::music(), true},
        {EditLabSelection::transition(1), true},
        {EditLabSelection::transition(2), false}, // no segment after the last
        {EditLabSelection::transition(-1), false},
    };
    // The rows have no names, so a failure prints the kind as a number together with the index.
    for (const Case &c : cases)
        EXPECT_EQ(c.selection.isValid(recipe), c.valid)
            << int(c.selection.kind()) << " " << c.selection.index();

    // Works on a copy, with music taken away and the segments cut from three to two.
    // transition(1), valid above, now has no segment 2 to lead into.
    EditRecipe withoutMusic = recipe;
    withoutMusic.music.reset();
    withoutMusic.segments.removeLast();
    EXPECT_FALSE(EditLabSelection::music().isValid(withoutMusic));
    EXPECT_FALSE(EditLabSelection::transition(1).isValid(withoutMusic));
    // The project selection depends on no list, so it holds even for a recipe without segments.
    EXPECT_TRUE(EditLabSelection::project().isValid(EditRecipe()));
}

TEST(EditLabSelection, EqualityAndHashingByCaseAndIndex)
{
    EXPECT_EQ(EditLabSelection::segment(3), EditLabSelection::segment(3));
    // Both calls pass the same seed, because equal values need equal hashes only under one seed.
    EXPECT_EQ(qHash(EditLabSelection::segment(3), 7), qHash(EditLabSelection::segment(3), 7));
    EXPECT_NE(EditLabSelection::segment(3), EditLabSelection::layer(3));
    // A hash container would tolerate a collision here. The stricter check shows that the kind
    // enters the hash and not just the index, which is 3 on both sides.
    EXPECT_NE(qHash(EditLabSelection::segment(3)), qHash(EditLabSelection::layer(3)));
    EXPECT_NE(EditLabSelection::project(), EditLabSelection::music());

    // Four values go in and segment(3) is there twice, so three remain. This needs equality and
    // qHash to agree.
    QSet<EditLabSelection> set{EditLabSelection::segment(3), EditLabSelection::segment(3),
        EditLabSelection::layer(3), EditLabSelection::music()};
    EXPECT_EQ(set.size(), 3);
}

TEST(EditLabSelection, CompetingItemsTakeTheirStableOrders)
{
    // Each list mixes equal, negative and absent tracks. The names only help the reader: the
    // functions under test return indices into the recipe's lists, not the items.
    const EditRecipe recipe = recipeFrom(R"({"segments":[],
        "overlays":[{"text":"title","start":0,"duration":1,"track":5},
                    {"text":"low","start":0,"duration":1,"track":-3},
                    {"text":"cap","start":0,"duration":1,"kind":"caption","track":5},
                    {"text":"plain","start":0,"duration":1}],
        "layers":[{"file":"a.png","at":0,"track":2},{"file":"b.png","at":0},{"file":"c.png","at":0,"track":2},
                  {"file":"d.png","at":0,"track":-4}]})");
    // The caption (index 2) comes before the title (index 0), although both have track 5 and the
    // title stands first in the file. The item on track -3 (index 1) comes before the one without
    // a track (index 3), so a negative track does not sink below an absent one; these two keep
    // file order.
    EXPECT_EQ(overlaysFromTop(recipe), (QList<qsizetype>{2, 0, 1, 3}));
    // Indices 0 and 2 share track 2 and keep their file order, then come the layer without a track
    // and the one on track -4.
    EXPECT_EQ(layersFromTop(recipe), (QList<qsizetype>{0, 2, 1, 3}));

    // Two keyframes share t = 2 and differ only in scale, which makes the order of the tie visible
    // in the result.
    EditRecipe::Keyframe late{.t = 2, .scale = 1};
    EditRecipe::Keyframe early{.t = 1};
    EditRecipe::Keyframe lateToo{.t = 2, .scale = 2};
    // The sort has to be stable: early moves to the front, while late stays ahead of lateToo as it
    // was passed in. A sort that swapped equal times would fail here.
    const QList<EditRecipe::Keyframe> sorted = keyframesInTimeOrder({late, early, lateToo});
    EXPECT_EQ(sorted, (QList<EditRecipe::Keyframe>{early, late, lateToo}));
}

// Base for the skeleton tests. The changes below dereference its optionals without checking them,
// so the effect, the layer's transform, the adjustment, the "main" lane and the first two
// transitions must stay. The first transition has a kind but no duration, the second is "none"
// with a duration, and the third segment has none.
EditRecipe skeletonBase()
{
    return recipeFrom(R"({"segments":[{"file":"a.mp4","start":1,"end":4,"transition":{"kind":"dissolve"}},
        {"file":"b.mp4","transition":{"kind":"none","duration":0.5}},{"file":"c.mp4"}],
        "overlays":[{"text":"Hello","start":0,"duration":2}],
        "effects":[{"kind":"shake","at":0,"duration":1,"intensity":0.5}],
        "layers":[{"file":"l.mp4","at":1,"transform":{"fit":"fill","x":0.2}}],
        "adjustments":[{"name":"warm","at":1,"duration":2,"look":{"warmth":0.3},"track":2}],
        "tracks":{"main":{"hidden":true,"muted":true}}})");
}

TEST(EditRecipeSkeleton, PerFrameChangesKeepTheSkeletonTimelineChangesDoNot)
{
    struct Case {
        const char *name;
        std::function<void(EditRecipe &)> change;
        bool sameSkeleton;
    };
    // Rows with true change what is drawn in a frame, rows with false change what the timeline is
    // built from. The two can sit in one record: hiding a lane keeps the skeleton and muting it
    // does not, and a layer's x keeps it while its fit does not.
    const Case cases[] = {
        {"title text", [](EditRecipe &r) { (*r.overlays)[0].text = QStringLiteral("Bye"); }, true},
        {"effect intensity", [](EditRecipe &r) { (*r.effects)[0].intensity = 0.9; }, true},
        {"segment look", [](EditRecipe &r) { r.segments[0].look = EditRecipe::Look{.exposure = 1}; }, true},
        {"layer position", [](EditRecipe &r) { (*r.layers)[0].transform->x = 0.4; }, true},
        {"adjustment timing", [](EditRecipe &r) { (*r.adjustments)[0].at = 3; }, true},
        {"lane hidden", [](EditRecipe &r) { (*r.tracks)[QStringLiteral("main")].hidden.reset(); }, true},
        {"background", [](EditRecipe &r) { r.background = QStringLiteral("#000000"); }, true},
        {"in point", [](EditRecipe &r) { r.segments[0].start = 2; }, false},
        {"speed", [](EditRecipe &r) { r.segments[1].speed = 2; }, false},
        {"layer fit", [](EditRecipe &r) { (*r.layers)[0].transform->fit = QStringLiteral("fit"); }, false},
        {"lane muted", [](EditRecipe &r) { (*r.tracks)[QStringLiteral("main")].muted.reset(); }, false},
        {"adjustment lane", [](EditRecipe &r) { (*r.adjustments)[0].track = 3; }, false},
        // A kind without a duration decides the overlap's default.
        {"kind without duration", [](EditRecipe &r) { r.segments[0].transition->kind = QStringLiteral("wipe"); },
            false},
        // Between two kinds that both overlap, a set duration fixes the timeline.
        {"kind with duration among overlapping kinds",
            [](EditRecipe &r) { r.segments[0].transition = EditRecipe::Transition{QStringLiteral("wipe"), 1.0};
                // Compared with the base, this row gives the first transition a duration it lacked
                // and the third segment a transition it lacked, hence the different skeleton. Two
                // kinds with equal durations are compared after the loop.
                r.segments[2].transition = EditRecipe::Transition{QStringLiteral("dissolve"), 1.0}; },
            false},
        // "none" places the clips without overlap whatever the duration says.
        {"none to dissolve with duration",
            [](EditRecipe &r) { r.segments[1].transition->kind = QStringLiteral("dissolve"); }, false},
    };
    const EditRecipe base = skeletonBase();
    for (const Case &c : cases) {
        // A fresh copy for each row, so that changes do not add up.
        EditRecipe changed = base;
        c.change(changed);
        // Guards the rows that expect an equal skeleton: a change without effect would pass them
        // without testing anything. Resetting "hidden", for instance, counts only because the base
        // sets it.
        ASSERT_FALSE(changed == base) << c.name;
        EXPECT_EQ(changed.timelineSkeleton() == base.timelineSkeleton(), c.sameSkeleton) << c.name;
    }

    // Both recipes have a first transition of 1.0 and differ only in wipe against dissolve, and
    // their skeletons match. In the table the same change of kind without a duration gives a
    // different one.
    EditRecipe withDurations = base;
    withDurations.segments[0].transition = EditRecipe::Transition{QStringLiteral("wipe"), 1.0};
    EditRecipe otherKind = withDurations;
    otherKind.segments[0].transition->kind = QStringLiteral("dissolve");
    EXPECT_EQ(withDurations.timelineSkeleton(), otherKind.timelineSkeleton());
}

TEST(EditRecipeSkeleton, ClearsWhatIsDrawnPerFrame)
{
    const EditRecipe skeleton = skeletonBase().timelineSkeleton();
    EXPECT_FALSE(skeleton.overlays.has_value());
    EXPECT_FALSE(skeleton.effects.has_value());
    // Fields left out of the initializer keep their defaults, so this equality also proves that x
    // = 0.2 is gone and only fit remains.
    EXPECT_EQ((*skeleton.layers)[0].transform, (EditRecipe::Transform{.fit = QStringLiteral("fill")}));
    // The adjustment keeps its place in the list and its track, while name, time and look are
    // cleared. That is why moving it keeps the skeleton and changing its lane does not.
    EXPECT_EQ((*skeleton.adjustments)[0], (EditRecipe::Adjustment{.look = {}, .track = 2}));
    EXPECT_EQ(skeleton.tracks->value(QStringLiteral("main")), (EditRecipe::TrackState{.muted = true}));
    EXPECT_EQ(skeleton.segments[1].transition, (EditRecipe::Transition{QStringLiteral("none"), 0.5}));
    // Absent tracks come out as an empty map. An empty optional would not compare equal to a map,
    // so the check tells the two apart.
    EXPECT_EQ(recipeFrom(R"({"segments":[]})").timelineSkeleton().tracks, (QMap<QString, EditRecipe::TrackState>()));
}

} // namespace
} // namespace tessary
