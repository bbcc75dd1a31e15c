// The named recipe changes without a document: each table gives a recipe as project-file text, the change and the
// recipe it must leave (the same text when the change must change nothing).

#include "Tessary/editlab/recipe/EditRecipeOperations.h"

#include "tests/editlab/recipe/EditRecipeTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace tessary::editlab {
namespace {

using test::recipeFrom;
using Kind = EditLabSelection::Kind;
using OperationChange = std::function<void(EditRecipe &)>;

// One row of a table. The two texts are the members of a recipe object without the outer braces,
// which operationRecipe adds, so a constant such as kFourClips can stand as both the before and
// the after of a change that must do nothing.
struct OperationCase {
    const char *name;
    // Parsed anew for its row, so a change made by one row cannot reach the next, even where
    // several rows share one constant.
    QByteArray before;
    // A std::function, so a row can hold a plain lambda or one that captures locals of the test.
    // Captures by reference are sound here because the rows are run inside the
    // expectOperationCases call, while those locals still exist.
    OperationChange change;
    // Compared as a parsed recipe and not as text, so the order of the members is free: some rows
    // write "media" ahead of "audio", others after it. Whether a list is written as [] or left out
    // does matter to what the rows state, so keep that difference when editing one.
    QByteArray after;
};

// The recipe text of the cases: the given members inside a recipe object.
EditRecipe operationRecipe(const QByteArray &members)
{
    // Adds the braces here so that each row's text stays a bare member list. A row that brought
    // its own braces would give a doubled pair and no valid object.
    return recipeFrom("{" + members + "}");
}

// Takes an initializer_list, whose rows live until the end of the calling expression. That is long
// enough for the loop, but neither the list nor a reference to a row may be stored for later use.
void expectOperationCases(std::initializer_list<OperationCase> cases)
{
    for (const OperationCase &c : cases) {
        EditRecipe recipe = operationRecipe(c.before);
        c.change(recipe);
        // The expected text takes the same path through the parser as the input, so number
        // spellings such as 1.0 and 1 meet as the same value. It also means that a member the
        // parser dropped would be missing on both sides and the row could not notice it.
        const EditRecipe expected = operationRecipe(c.after);
        // EXPECT and not ASSERT, so a failing row leaves the rest of the table running. The row's
        // name is the only thing that tells which one failed, since the source line reported is
        // the same for all of them; the bytes show what the change really left.
        EXPECT_EQ(recipe, expected) << c.name << "\n got " << recipe.projectFileBytes().toStdString();
    }
}

// The file names give the starting order, so a result such as B, C, A, D shows at once which
// segment moved and where it landed.
constexpr char kFourClips[] =
    R"("segments": [{"file": "A.mp4"}, {"file": "B.mp4"}, {"file": "C.mp4"}, {"file": "D.mp4"}])";

TEST(EditRecipeOperations, RemovalsKeepEmptiedListsAndNeverCreateOne)
{
    // An emptied list stays as [], while a list that was absent stays absent, so a removal can't
    // add a member to the project file. Music is a single object and goes entirely. Indices are
    // checked at both ends: 4 of 4 segments and -1 change nothing. removeSegment may take the only
    // segment and leave "segments": [], unlike removeSelectedItems further down, which keeps one.
    expectOperationCases({
        {"last layer", R"("segments": [], "layers": [{"file": "l.png", "at": 1}])",
         [](EditRecipe &r) { ops::removeLayer(r, 0); }, R"("segments": [], "layers": [])"},
        {"absent layers", R"("segments": [])", [](EditRecipe &r) { ops::removeLayer(r, 0); }, R"("segments": [])"},
        {"overlay 1 of 2",
         R"("segments": [], "overlays": [{"text": "a", "start": 0, "duration": 1}, {"text": "b", "start": 0, "duration": 1}])",
         [](EditRecipe &r) { ops::removeOverlay(r, 1); },
         R"("segments": [], "overlays": [{"text": "a", "start": 0, "duration": 1}])"},
        {"last cue", R"("segments": [], "audio": [{"file": "v.wav", "at": 0}])",
         [](EditRecipe &r) { ops::removeCue(r, 0); }, R"("segments": [], "audio": [])"},
        {"last effect", R"("segments": [], "effects": [{"kind": "shake", "at": 0, "duration": 1}])",
         [](EditRecipe &r) { ops::removeEffect(r, 0); }, R"("segments": [], "effects": [])"},
        {"last adjustment", R"("segments": [], "adjustments": [{"at": 0, "duration": 1, "look": {}}])",
         [](EditRecipe &r) { ops::removeAdjustment(r, 0); }, R"("segments": [], "adjustments": [])"},
        {"absent effects", R"("segments": [])", [](EditRecipe &r) { ops::removeEffect(r, 0); }, R"("segments": [])"},
        {"segment 2", kFourClips, [](EditRecipe &r) { ops::removeSegment(r, 2); },
         R"("segments": [{"file": "A.mp4"}, {"file": "B.mp4"}, {"file": "D.mp4"}])"},
        {"only segment", R"("segments": [{"file": "A.mp4"}])", [](EditRecipe &r) { ops::removeSegment(r, 0); },
         R"("segments": [])"},
        {"segment out of range", kFourClips, [](EditRecipe &r) { ops::removeSegment(r, 4); }, kFourClips},
        {"negative index", R"("segments": [], "layers": [{"file": "l.png", "at": 1}])",
         [](EditRecipe &r) { ops::removeLayer(r, -1); }, R"("segments": [], "layers": [{"file": "l.png", "at": 1}])"},
        {"music", R"("segments": [], "music": {"file": "m.mp3"})", [](EditRecipe &r) { ops::removeMusic(r); },
         R"("segments": [])"},
    });
}

TEST(EditRecipeOperations, MovingAndDuplicatingSegments)
{
    // The target is the index the segment has after the move. Moving 0 to 2 gives B, C, A, D, with
    // A at index 2; reading 2 as "insert before the old index 2" would give B, A, C, D. The target
    // is clamped, so 99 means last and -5 means first, but a source index outside the list changes
    // nothing. A duplicate goes directly behind its original and carries its other members along,
    // the transition included.
    expectOperationCases({
        {"0 to 2", kFourClips, [](EditRecipe &r) { ops::moveSegment(r, 0, 2); },
         R"("segments": [{"file": "B.mp4"}, {"file": "C.mp4"}, {"file": "A.mp4"}, {"file": "D.mp4"}])"},
        {"3 to 0", kFourClips, [](EditRecipe &r) { ops::moveSegment(r, 3, 0); },
         R"("segments": [{"file": "D.mp4"}, {"file": "A.mp4"}, {"file": "B.mp4"}, {"file": "C.mp4"}])"},
        {"1 to 99", kFourClips, [](EditRecipe &r) { ops::moveSegment(r, 1, 99); },
         R"("segments": [{"file": "A.mp4"}, {"file": "C.mp4"}, {"file": "D.mp4"}, {"file": "B.mp4"}])"},
        {"0 to -5", kFourClips, [](EditRecipe &r) { ops::moveSegment(r, 0, -5); }, kFourClips},
        {"same place", kFourClips, [](EditRecipe &r) { ops::moveSegment(r, 2, 2); }, kFourClips},
        {"from outside", kFourClips, [](EditRecipe &r) { ops::moveSegment(r, 4, 0); }, kFourClips},
        {"duplicate last", R"("segments": [{"file": "A.mp4"}, {"file": "B.mp4", "start": 1, "transition": {"kind": "wipe"}}])",
         [](EditRecipe &r) { ops::duplicateSegment(r, 1); },
         R"("segments": [{"file": "A.mp4"}, {"file": "B.mp4", "start": 1, "transition": {"kind": "wipe"}},
             {"file": "B.mp4", "start": 1, "transition": {"kind": "wipe"}}])"},
        {"duplicate first", kFourClips, [](EditRecipe &r) { ops::duplicateSegment(r, 0); },
         R"("segments": [{"file": "A.mp4"}, {"file": "A.mp4"}, {"file": "B.mp4"}, {"file": "C.mp4"}, {"file": "D.mp4"}])"},
        {"duplicate outside", kFourClips, [](EditRecipe &r) { ops::duplicateSegment(r, 9); }, kFourClips},
    });
}

TEST(EditRecipeOperations, TrimsStoreTimesAsGiven)
{
    // The values are stored without being checked against the other edge: a start of 7.25 is kept
    // beside an end of 4, so a caller that needs start before end must see to it beforehand. For a
    // cue the flag picks the edge. Trimming the start writes both the source time 1.5 and the new
    // place 3.5; trimming the end writes only "end", and the last argument, 9 in that row, is
    // ignored so that "at" stays 2.
    expectOperationCases({
        {"segment start", R"("segments": [{"file": "A.mp4", "end": 4}])",
         [](EditRecipe &r) { ops::trimSegment(r, 0, true, 7.25); },
         R"("segments": [{"file": "A.mp4", "start": 7.25, "end": 4}])"},
        {"segment end", R"("segments": [{"file": "A.mp4"}])", [](EditRecipe &r) { ops::trimSegment(r, 0, false, 3); },
         R"("segments": [{"file": "A.mp4", "end": 3}])"},
        {"segment outside", R"("segments": [{"file": "A.mp4"}])",
         [](EditRecipe &r) { ops::trimSegment(r, 1, false, 3); }, R"("segments": [{"file": "A.mp4"}])"},
        {"cue start moves it", R"("segments": [], "audio": [{"file": "v.wav", "at": 2}])",
         [](EditRecipe &r) { ops::trimCue(r, 0, true, 1.5, 3.5); },
         R"("segments": [], "audio": [{"file": "v.wav", "at": 3.5, "start": 1.5}])"},
        {"cue end keeps at", R"("segments": [], "audio": [{"file": "v.wav", "at": 2}])",
         [](EditRecipe &r) { ops::trimCue(r, 0, false, 4, 9); },
         R"("segments": [], "audio": [{"file": "v.wav", "at": 2, "end": 4}])"},
        {"cue without audio", R"("segments": [])", [](EditRecipe &r) { ops::trimCue(r, 0, true, 1, 1); },
         R"("segments": [])"},
    });
}

TEST(EditRecipeOperations, MoveItemTrackRulesPerKind)
{
    // Starts on track 2, so that a result of 1 (the lower limit) and one of 3 (taken as given)
    // both differ from the starting value and can't pass by doing nothing.
    constexpr char kLayer[] = R"("segments": [], "layers": [{"file": "l.png", "at": 0, "track": 2}])";
    // Index 0 is a title with a stored track and index 1 a caption without one. Both are overlays
    // and go through the same Kind, so the caption rule has to come from the item's own "kind".
    constexpr char kTitles[] = R"("segments": [], "overlays": [{"text": "t", "start": 0, "duration": 1, "track": 1},
        {"text": "c", "start": 0, "duration": 1, "kind": "caption"}])";
    constexpr char kCue[] = R"("segments": [], "audio": [{"file": "v.wav", "at": 0, "track": 1}])";
    // Has no "track", so a move with std::nullopt must show that none gets written. The adjustment
    // below lacks one too, and there a given track of 5 must be added.
    constexpr char kEffect[] = R"("segments": [], "effects": [{"kind": "shake", "at": 0, "duration": 1}])";
    constexpr char kAdjustment[] = R"("segments": [], "adjustments": [{"at": 0, "duration": 1, "look": {}}])";
    // The time is moved for each kind of item, but the track follows rules of its own. Layers stop
    // at track 1, so 0 and -3 both give 1; titles and sounds stop at 0. A caption ignores the
    // requested track and gets no "track" member, though its start still moves to 2.5.
    // Kind::segment, an index past the list and an absent list leave the recipe as it was.
    expectOperationCases({
        {"layer to 0", kLayer, [](EditRecipe &r) { ops::moveItem(r, 0, 4, 0, Kind::layer); },
         R"("segments": [], "layers": [{"file": "l.png", "at": 4, "track": 1}])"},
        {"layer to -3", kLayer, [](EditRecipe &r) { ops::moveItem(r, 0, 4, -3, Kind::layer); },
         R"("segments": [], "layers": [{"file": "l.png", "at": 4, "track": 1}])"},
        {"layer to 3", kLayer, [](EditRecipe &r) { ops::moveItem(r, 0, 4, 3, Kind::layer); },
         R"("segments": [], "layers": [{"file": "l.png", "at": 4, "track": 3}])"},
        {"caption to 4", kTitles, [](EditRecipe &r) { ops::moveItem(r, 1, 2.5, 4, Kind::overlay); },
         R"("segments": [], "overlays": [{"text": "t", "start": 0, "duration": 1, "track": 1},
             {"text": "c", "start": 2.5, "duration": 1, "kind": "caption"}])"},
        {"title to -1", kTitles, [](EditRecipe &r) { ops::moveItem(r, 0, 1, -1, Kind::overlay); },
         R"("segments": [], "overlays": [{"text": "t", "start": 1, "duration": 1, "track": 0},
             {"text": "c", "start": 0, "duration": 1, "kind": "caption"}])"},
        {"sound to -2", kCue, [](EditRecipe &r) { ops::moveItem(r, 0, 6, -2, Kind::cue); },
         R"("segments": [], "audio": [{"file": "v.wav", "at": 6, "track": 0}])"},
        {"effect, no track", kEffect, [](EditRecipe &r) { ops::moveItem(r, 0, 3, std::nullopt, Kind::effect); },
         R"("segments": [], "effects": [{"kind": "shake", "at": 3, "duration": 1}])"},
        {"adjustment to 5", kAdjustment, [](EditRecipe &r) { ops::moveItem(r, 0, 1.5, 5, Kind::adjustment); },
         R"("segments": [], "adjustments": [{"at": 1.5, "duration": 1, "look": {}, "track": 5}])"},
        {"outside", kTitles, [](EditRecipe &r) { ops::moveItem(r, 2, 1, 0, Kind::overlay); }, kTitles},
        {"segment kind", kLayer, [](EditRecipe &r) { ops::moveItem(r, 0, 1, 0, Kind::segment); }, kLayer},
        {"absent list", R"("segments": [])", [](EditRecipe &r) { ops::moveItem(r, 0, 1, 0, Kind::effect); },
         R"("segments": [])"},
    });
}

TEST(EditRecipeOperations, KeyframesRemoveWithinToleranceAndStaySorted)
{
    // Two keyframes lie within 0.025 of 2.0, at distances 0.01 and 0.02, and one lies outside at
    // 0.05. Removing at 2.0 must therefore take both near ones and leave 2.05; a removal of only
    // the nearest would leave 2.02 behind.
    constexpr char kKeyed[] =
        R"("segments": [{"file": "A.mp4", "keyframes": [{"t": 1.99}, {"t": 2.02, "x": 0.1}, {"t": 2.05}]}])";
    // Only the time and the scale are set, so the stored keyframe must come out as {"t": 1,
    // "scale": 2}, without members for values nobody gave.
    const EditRecipe::Keyframe atOne{.t = 1.0, .scale = 2.0};
    // The flag chooses removal, in which case the keyframe argument is an empty one and only the
    // time and the tolerance count. Taking the last keyframe makes the list absent, where removing
    // the last layer leaves []. Insertion keeps the times ascending (0.5, 1, 2) and creates the
    // list when there is none, but it does not create the item itself: with no layers nothing
    // changes. A cue carries no keyframes, so selecting one has no effect.
    expectOperationCases({
        {"remove at 2.0", kKeyed,
         [](EditRecipe &r) { ops::setKeyframe(r, {}, true, 2.0, 0.025, EditLabSelection::segment(0)); },
         R"("segments": [{"file": "A.mp4", "keyframes": [{"t": 2.05}]}])"},
        {"remove the last", R"("segments": [], "layers": [{"file": "l.png", "at": 0, "keyframes": [{"t": 1}]}])",
         [](EditRecipe &r) { ops::setKeyframe(r, {}, true, 1.01, 0.025, EditLabSelection::layer(0)); },
         R"("segments": [], "layers": [{"file": "l.png", "at": 0}])"},
        {"insert sorted",
         R"("segments": [], "overlays": [{"text": "t", "start": 0, "duration": 3, "keyframes": [{"t": 0.5}, {"t": 2}]}])",
         [atOne](EditRecipe &r) { ops::setKeyframe(r, atOne, false, 1.0, 0.025, EditLabSelection::overlay(0)); },
         R"("segments": [], "overlays": [{"text": "t", "start": 0, "duration": 3,
             "keyframes": [{"t": 0.5}, {"t": 1, "scale": 2}, {"t": 2}]}])"},
        {"first keyframe creates the list", R"("segments": [{"file": "A.mp4"}])",
         [atOne](EditRecipe &r) { ops::setKeyframe(r, atOne, false, 1.0, 0.025, EditLabSelection::segment(0)); },
         R"("segments": [{"file": "A.mp4", "keyframes": [{"t": 1, "scale": 2}]}])"},
        {"absent layers", R"("segments": [])",
         [atOne](EditRecipe &r) { ops::setKeyframe(r, atOne, false, 1.0, 0.025, EditLabSelection::layer(0)); },
         R"("segments": [])"},
        {"a cue has none", R"("segments": [], "audio": [{"file": "v.wav", "at": 0}])",
         [atOne](EditRecipe &r) { ops::setKeyframe(r, atOne, false, 1.0, 0.025, EditLabSelection::cue(0)); },
         R"("segments": [], "audio": [{"file": "v.wav", "at": 0}])"},
    });
}

TEST(EditRecipeOperations, MarkersToggleWithinATenthAndBecomeAbsent)
{
    // A toggle removes the first marker in list order that is near enough, not the nearest: 2.05
    // is 0.05 from 2.0 and 0.03 from 2.08, yet 2.0 goes, and only that one. With no marker near,
    // the time is inserted in ascending order. The list becomes absent when its last marker goes.
    // NaN has to be turned away explicitly: comparisons with it are false, so it would look far
    // from each marker and be inserted.
    expectOperationCases({
        {"2.05 near 2.0 first", R"("segments": [], "markers": [2.0, 2.08])",
         [](EditRecipe &r) { ops::toggleMarker(r, 2.05); }, R"("segments": [], "markers": [2.08])"},
        {"3.0 inserted", R"("segments": [], "markers": [1.0, 5.0])", [](EditRecipe &r) { ops::toggleMarker(r, 3.0); },
         R"("segments": [], "markers": [1.0, 3.0, 5.0])"},
        {"first marker", R"("segments": [])", [](EditRecipe &r) { ops::toggleMarker(r, 4.2); },
         R"("segments": [], "markers": [4.2])"},
        {"only marker", R"("segments": [], "markers": [4.2])", [](EditRecipe &r) { ops::toggleMarker(r, 4.25); },
         R"("segments": [])"},
        {"0.1 away is another", R"("segments": [], "markers": [1.0])",
         [](EditRecipe &r) { ops::toggleMarker(r, 1.125); }, R"("segments": [], "markers": [1.0, 1.125])"},
        {"not a number", R"("segments": [], "markers": [1.0])",
         [](EditRecipe &r) { ops::toggleMarker(r, std::numeric_limits<double>::quiet_NaN()); },
         R"("segments": [], "markers": [1.0])"},
        {"clear", R"("segments": [], "markers": [1.0])", [](EditRecipe &r) { ops::clearMarkers(r); },
         R"("segments": [])"},
    });
}

TEST(EditRecipeOperations, SettingsRoundToTheirSteps)
{
    // The gain is not zero, so the duck and fade rows also prove that changing one setting leaves
    // the others as stored.
    constexpr char kMusic[] = R"("segments": [], "music": {"file": "m.mp3", "gainDB": -3})";
    // Gains, fades and the adjustment length round to one decimal, duckUnder to two, and halves go
    // away from zero: -6.25 becomes -6.3 and 0.125 becomes 0.13. Overlay positions are stored
    // unrounded. A gain that rounds to 0 stays as a member, whereas values that equal the default
    // state are left out: linked captions, and a loudness of 0 or -0. Output settings create their
    // object when it is absent and keep its other members; sizes are not checked, so 0 and -4 are
    // stored.
    expectOperationCases({
        {"gain -6.25", kMusic, [](EditRecipe &r) { ops::setMusicGain(r, -6.25); },
         R"("segments": [], "music": {"file": "m.mp3", "gainDB": -6.3})"},
        {"gain 0.04 present", kMusic, [](EditRecipe &r) { ops::setMusicGain(r, 0.04); },
         R"("segments": [], "music": {"file": "m.mp3", "gainDB": 0})"},
        {"duck", kMusic, [](EditRecipe &r) { ops::setMusicDuck(r, -12.04); },
         R"("segments": [], "music": {"file": "m.mp3", "gainDB": -3, "duckDB": -12})"},
        {"fades", kMusic,
         [](EditRecipe &r) {
             // Both fades are set in one row to show that the second call keeps what the first one
             // wrote. Here 1.25 becomes 1.3.
             ops::setMusicFadeIn(r, 1.25);
             // The double nearest to 0.15 lies slightly below it, but times ten it gives exactly
             // 1.5, which rounds up to 2 and so to 0.2. A rounding that worked on the exact stored
             // value would give 0.1 and fail this row.
             ops::setMusicFadeOut(r, 0.15);
         },
         R"("segments": [], "music": {"file": "m.mp3", "gainDB": -3, "fadeIn": 1.3, "fadeOut": 0.2})"},
        {"no music", R"("segments": [])", [](EditRecipe &r) { ops::setMusicGain(r, -6); }, R"("segments": [])"},
        {"duck under 0.125", R"("segments": [{"file": "A.mp4"}])", [](EditRecipe &r) { ops::setDuckUnder(r, 0.125, 0); },
         R"("segments": [{"file": "A.mp4", "duckUnder": 0.13}])"},
        {"adjustment 2.34", R"("segments": [], "adjustments": [{"at": 0, "duration": 1, "look": {}}])",
         [](EditRecipe &r) { ops::setAdjustmentDuration(r, 2.34, 0); },
         R"("segments": [], "adjustments": [{"at": 0, "duration": 2.3, "look": {}}])"},
        {"adjustment without list", R"("segments": [])", [](EditRecipe &r) { ops::setAdjustmentDuration(r, 2, 0); },
         R"("segments": [])"},
        {"place title", R"("segments": [], "overlays": [{"text": "t", "start": 0, "duration": 1}])",
         [](EditRecipe &r) { ops::placeOverlay(r, 0, 0.25, 0.75); },
         R"("segments": [], "overlays": [{"text": "t", "start": 0, "duration": 1, "x": 0.25, "y": 0.75}])"},
        {"place without titles", R"("segments": [])", [](EditRecipe &r) { ops::placeOverlay(r, 0, 0.5, 0.5); },
         R"("segments": [])"},
        {"captions linked", R"("segments": [])", [](EditRecipe &r) { ops::setCaptionsLinked(r, true); },
         R"("segments": [])"},
        {"captions apart", R"("segments": [])", [](EditRecipe &r) { ops::setCaptionsLinked(r, false); },
         R"("segments": [], "captionsLinked": false)"},
        {"captions back", R"("segments": [], "captionsLinked": false)",
         [](EditRecipe &r) { ops::setCaptionsLinked(r, true); }, R"("segments": [])"},
        {"loudness -14", R"("segments": [])", [](EditRecipe &r) { ops::setLoudnessTarget(r, -14); },
         R"("segments": [], "loudness": -14)"},
        {"loudness 0", R"("segments": [], "loudness": -14)", [](EditRecipe &r) { ops::setLoudnessTarget(r, 0); },
         R"("segments": [])"},
        {"loudness -0", R"("segments": [], "loudness": -14)", [](EditRecipe &r) { ops::setLoudnessTarget(r, -0.0); },
         R"("segments": [])"},
        {"rate creates output", R"("segments": [])", [](EditRecipe &r) { ops::setOutputFrameRate(r, 25); },
         R"("segments": [], "output": {"fps": 25})"},
        {"size keeps rate and file", R"("segments": [], "output": {"fps": 25, "file": "f.mp4", "width": 1})",
         [](EditRecipe &r) { ops::setOutputSize(r, 1080, 1920); },
         R"("segments": [], "output": {"fps": 25, "file": "f.mp4", "width": 1080, "height": 1920})"},
        {"size unchecked", R"("segments": [])", [](EditRecipe &r) { ops::setOutputSize(r, 0, -4); },
         R"("segments": [], "output": {"width": 0, "height": -4})"},
    });
}

TEST(EditRecipeOperations, SpeedForAllClipsSkipsStills)
{
    // Stills are told by the file's ending without regard to case, hence s.PNG. The speed of 3 on
    // p.jpeg is there to show that a still is left alone entirely: its speed is neither replaced
    // nor cleared.
    constexpr char kMixed[] =
        R"("segments": [{"file": "A.mp4", "speed": 2}, {"file": "s.PNG"}, {"file": "B.mov"}, {"file": "p.jpeg", "speed": 3}])";
    // A speed very close to 1 is stored as no speed at all, so 1.005 removes the 2 from A.mp4 and
    // adds nothing to B.mov. The tolerance is tight: 0.005 away counts as normal speed, while
    // 0.99, about 0.01 away, must still be written.
    expectOperationCases({
        {"1.5", kMixed, [](EditRecipe &r) { ops::applySpeedToAllClips(r, 1.5); },
         R"("segments": [{"file": "A.mp4", "speed": 1.5}, {"file": "s.PNG"}, {"file": "B.mov", "speed": 1.5},
             {"file": "p.jpeg", "speed": 3}])"},
        {"1.005 is none", kMixed, [](EditRecipe &r) { ops::applySpeedToAllClips(r, 1.005); },
         R"("segments": [{"file": "A.mp4"}, {"file": "s.PNG"}, {"file": "B.mov"}, {"file": "p.jpeg", "speed": 3}])"},
        {"0.99 is kept", kMixed, [](EditRecipe &r) { ops::applySpeedToAllClips(r, 0.99); },
         R"("segments": [{"file": "A.mp4", "speed": 0.99}, {"file": "s.PNG"}, {"file": "B.mov", "speed": 0.99},
             {"file": "p.jpeg", "speed": 3}])"},
    });
}

TEST(EditRecipeOperations, FilmLookIsStoredOnlyWhenItDoesSomething)
{
    // After a change the look is dropped if nothing in it has an effect. Removing the LUT takes
    // its amount along, and the look survives only when a preset or a control such as exposure is
    // left. An amount without a LUT counts as nothing, so setting lutAmount to 0.4 on a recipe
    // without a look leaves it without one. editFilmLook hands its callback a resting look when
    // none is stored, and setting warmth back to 0 removes the object again.
    expectOperationCases({
        {"LUT only goes", R"("segments": [], "look": {"lut": "a.cube", "lutAmount": 0.5})",
         [](EditRecipe &r) { ops::removeFilmLUT(r); }, R"("segments": [])"},
        {"preset stays", R"("segments": [], "look": {"lut": "a.cube", "lutAmount": 1, "preset": "Warm"})",
         [](EditRecipe &r) { ops::removeFilmLUT(r); }, R"("segments": [], "look": {"preset": "Warm"})"},
        {"controls stay", R"("segments": [], "look": {"lut": "a.cube", "exposure": 0.2})",
         [](EditRecipe &r) { ops::removeFilmLUT(r); }, R"("segments": [], "look": {"exposure": 0.2})"},
        {"no look", R"("segments": [])", [](EditRecipe &r) { ops::removeFilmLUT(r); }, R"("segments": [])"},
        {"reset", R"("segments": [], "look": {"preset": "Warm", "exposure": 0.2})",
         [](EditRecipe &r) { ops::resetFilmLook(r); }, R"("segments": [])"},
        {"reset without look", R"("segments": [])", [](EditRecipe &r) { ops::resetFilmLook(r); },
         R"("segments": [])"},
        {"edit from none", R"("segments": [])",
         [](EditRecipe &r) { ops::editFilmLook(r, [](EditRecipe::Look &look) { look.warmth = 0.3; }); },
         R"("segments": [], "look": {"warmth": 0.3})"},
        {"edit back to rest", R"("segments": [], "look": {"warmth": 0.3})",
         [](EditRecipe &r) { ops::editFilmLook(r, [](EditRecipe::Look &look) { look.warmth = 0; }); },
         R"("segments": [])"},
        {"amount alone is neutral", R"("segments": [])",
         [](EditRecipe &r) { ops::editFilmLook(r, [](EditRecipe::Look &look) { look.lutAmount = 0.4; }); },
         R"("segments": [])"},
    });
}

TEST(EditRecipeOperations, ReversalMirrorsInAndOutPoints)
{
    // Carries members of many sorts beside the in and out points, so the adopt row shows that they
    // survive the exchange of the file. Keyframe times are among them: t 0.5 stays 0.5 and is not
    // mirrored. The second clip must not change.
    constexpr char kRich[] = R"("segments": [{"file": "clip.mp4", "start": 2, "end": 5, "speed": 2, "mute": true,
        "look": {"warmth": 0.2}, "transform": {"scale": 1.5}, "transition": {"kind": "wipe", "duration": 1},
        "fadeIn": 0.5, "scene": "s1", "keyframes": [{"t": 0.5, "x": 0.1}]}, {"file": "next.mp4"}])";
    // Holds only a file name, which becomes "reversedFrom". The points 2 and 5 that get mirrored
    // can therefore come only from the segment in the recipe, not from this one.
    const EditRecipe::Segment source{.file = QStringLiteral("clip.mp4")};
    // In a file of length L the new start is L - end and the new end is L - start: 2 to 5 of 10
    // becomes 5 to 8, and restoring turns 5 to 8 back into 2 to 5 and drops "reversedFrom". An
    // absent point stays absent on the other side. A start of 0 would give an end of 10, the
    // clip's own end, so it is left out; an end of 12 would give a start of -2, which is raised to
    // 0. Without a positive length no mirror can be computed, so the file is not exchanged either.
    expectOperationCases({
        {"adopt 2-5 of 10", kRich,
         [&source](EditRecipe &r) { ops::adoptReversedClip(r, QStringLiteral("Reversed/clip.mp4"), 10, 0, source); },
         R"("segments": [{"file": "Reversed/clip.mp4", "start": 5, "end": 8, "speed": 2, "mute": true,
             "look": {"warmth": 0.2}, "transform": {"scale": 1.5}, "transition": {"kind": "wipe", "duration": 1},
             "fadeIn": 0.5, "scene": "s1", "keyframes": [{"t": 0.5, "x": 0.1}], "reversedFrom": "clip.mp4"},
             {"file": "next.mp4"}])"},
        {"restore 5-8 of 10",
         R"("segments": [{"file": "Reversed/clip.mp4", "start": 5, "end": 8, "reversedFrom": "clip.mp4"}])",
         [](EditRecipe &r) { ops::restoreSourceClip(r, QStringLiteral("clip.mp4"), 10, 0); },
         R"("segments": [{"file": "clip.mp4", "start": 2, "end": 5}])"},
        {"both absent", R"("segments": [{"file": "clip.mp4"}])",
         [&source](EditRecipe &r) { ops::adoptReversedClip(r, QStringLiteral("r.mp4"), 10, 0, source); },
         R"("segments": [{"file": "r.mp4", "reversedFrom": "clip.mp4"}])"},
        {"start 0 end 4", R"("segments": [{"file": "clip.mp4", "start": 0, "end": 4}])",
         [](EditRecipe &r) { ops::restoreSourceClip(r, QStringLiteral("r.mp4"), 10, 0); },
         R"("segments": [{"file": "r.mp4", "start": 6}])"},
        {"end beyond the clip", R"("segments": [{"file": "clip.mp4", "end": 12}])",
         [](EditRecipe &r) { ops::restoreSourceClip(r, QStringLiteral("r.mp4"), 10, 0); },
         R"("segments": [{"file": "r.mp4", "start": 0}])"},
        {"length unknown", kRich,
         [&source](EditRecipe &r) { ops::adoptReversedClip(r, QStringLiteral("r.mp4"), 0, 0, source); }, kRich},
        {"negative length", kRich, [](EditRecipe &r) { ops::restoreSourceClip(r, QStringLiteral("r.mp4"), -1, 0); },
         kRich},
        {"no such segment", kRich, [](EditRecipe &r) { ops::restoreSourceClip(r, QStringLiteral("r.mp4"), 10, 2); },
         kRich},
    });
}

TEST(EditRecipeOperations, AppendsCreateListsAndAddMediaOnce)
{
    // A place on the timeline below 0 is raised to 0, and NaN becomes 0 as well. The latter
    // depends on how the limit is written: std::max(0.0, at) yields 0 for NaN, but std::max(at,
    // 0.0) yields NaN. Effects and adjustments start with a length of 3, effects also with an
    // intensity of 0.6. A missing adjustment name is left out. appendOverlay takes a finished
    // overlay and stores it as it is.
    expectOperationCases({
        {"cue creates audio", R"("segments": [])",
         [](EditRecipe &r) { ops::appendCue(r, QStringLiteral("s.wav"), QStringLiteral("sfx"), 2, 1); },
         R"("segments": [], "audio": [{"file": "s.wav", "at": 2, "role": "sfx", "track": 1}], "media": ["s.wav"])"},
        {"same file twice", R"("segments": [])",
         [](EditRecipe &r) {
             // The role is given by the caller, and the place of -1 ends as 0. This call creates
             // both the audio and the media list.
             ops::appendCue(r, QStringLiteral("s.wav"), QStringLiteral("voice"), -1, 0);
             // The file is already in the media list and isn't added again, but the cue itself is,
             // because one sound may be placed many times.
             ops::appendCue(r, QStringLiteral("s.wav"), QStringLiteral("voice"), 4, 0);
         },
         R"("segments": [], "media": ["s.wav"], "audio": [{"file": "s.wav", "at": 0, "role": "voice", "track": 0},
             {"file": "s.wav", "at": 4, "role": "voice", "track": 0}])"},
        {"media paths in order", R"("segments": [], "media": ["b.mp4"])",
         [](EditRecipe &r) {
             // Paths already listed keep their place and new ones follow in the given order: b.mp4
             // stays first, then a.mp4 and c.png, with the second b.mp4 skipped.
             ops::addMediaPaths(r, {QStringLiteral("a.mp4"), QStringLiteral("b.mp4"), QStringLiteral("c.png")});
         },
         R"("segments": [], "media": ["b.mp4", "a.mp4", "c.png"])"},
        {"media already there", R"("segments": [], "media": ["b.mp4"])",
         [](EditRecipe &r) { ops::addMediaPaths(r, {QStringLiteral("b.mp4")}); },
         R"("segments": [], "media": ["b.mp4"])"},
        {"effect at -1", R"("segments": [])",
         [](EditRecipe &r) { ops::appendEffect(r, QStringLiteral("shake"), -1, 2); },
         R"("segments": [], "effects": [{"kind": "shake", "at": 0, "duration": 3, "intensity": 0.6, "track": 2}])"},
        {"adjustment", R"("segments": [])",
         [](EditRecipe &r) {
             // The look is copied into the adjustment under its own "look" member; the film look
             // of the whole recipe stays absent.
             ops::appendAdjustment(r, QStringLiteral("Warm"), EditRecipe::Look{.warmth = 0.3}, 1.5, 0);
         },
         R"("segments": [], "adjustments": [{"name": "Warm", "at": 1.5, "duration": 3, "look": {"warmth": 0.3}, "track": 0}])"},
        {"adjustment without name", R"("segments": [])",
         [](EditRecipe &r) { ops::appendAdjustment(r, std::nullopt, {}, std::numeric_limits<double>::quiet_NaN(), 1); },
         R"("segments": [], "adjustments": [{"at": 0, "duration": 3, "look": {}, "track": 1}])"},
        {"title creates overlays", R"("segments": [])",
         [](EditRecipe &r) { ops::appendOverlay(r, {.text = QStringLiteral("Hi"), .start = 1, .duration = 2}); },
         R"("segments": [], "overlays": [{"text": "Hi", "start": 1, "duration": 2}])"},
    });
}

TEST(EditRecipeOperations, TransitionsSetInheritAndClear)
{
    // The stored duration of 1.2 differs from the default of 0.5, so a row can tell an inherited
    // duration from a default one.
    constexpr char kTwo[] = R"("segments": [{"file": "A.mp4", "transition": {"kind": "wipe", "duration": 1.2}},
        {"file": "B.mp4"}])";
    // The duration is taken from the argument, else from the transition already stored on that
    // segment, else it is 0.5. So a dissolve without a duration takes over the 1.2 of the wipe it
    // replaces, and a stored wipe with no duration gets 0.5 written out. Both the kind "none" and
    // an absent kind remove the transition object instead of storing it. A segment index outside
    // the list changes nothing.
    expectOperationCases({
        {"none removes", kTwo,
         [](EditRecipe &r) { ops::applyTransition(r, 0, QStringLiteral("none"), 0.8); },
         R"("segments": [{"file": "A.mp4"}, {"file": "B.mp4"}])"},
        {"no kind removes", kTwo, [](EditRecipe &r) { ops::applyTransition(r, 0, std::nullopt, std::nullopt); },
         R"("segments": [{"file": "A.mp4"}, {"file": "B.mp4"}])"},
        {"1.2 inherited", kTwo,
         [](EditRecipe &r) { ops::applyTransition(r, 0, QStringLiteral("dissolve"), std::nullopt); },
         R"("segments": [{"file": "A.mp4", "transition": {"kind": "dissolve", "duration": 1.2}}, {"file": "B.mp4"}])"},
        {"0.5 by default", R"("segments": [{"file": "A.mp4"}, {"file": "B.mp4"}])",
         [](EditRecipe &r) { ops::applyTransition(r, 0, QStringLiteral("dissolve"), std::nullopt); },
         R"("segments": [{"file": "A.mp4", "transition": {"kind": "dissolve", "duration": 0.5}}, {"file": "B.mp4"}])"},
        {"0.5 for a stored kind alone", R"("segments": [{"file": "A.mp4", "transition": {"kind": "wipe"}}, {"file": "B.mp4"}])",
         [](EditRecipe &r) { ops::applyTransition(r, 0, QStringLiteral("wipe"), std::nullopt); },
         R"("segments": [{"file": "A.mp4", "transition": {"kind": "wipe", "duration": 0.5}}, {"file": "B.mp4"}])"},
        {"given duration", kTwo, [](EditRecipe &r) { ops::applyTransition(r, 0, QStringLiteral("wipe"), 0.8); },
         R"("segments": [{"file": "A.mp4", "transition": {"kind": "wipe", "duration": 0.8}}, {"file": "B.mp4"}])"},
        {"no such segment", kTwo, [](EditRecipe &r) { ops::applyTransition(r, 5, QStringLiteral("wipe"), 0.8); },
         kTwo},
    });
}

TEST(EditRecipeOperations, PastesInsertOrAppend)
{
    constexpr char kThree[] = R"("segments": [{"file": "A.mp4"}, {"file": "B.mp4"}, {"file": "C.mp4"}])";
    // Shared by the three segment rows through a reference capture. It is const, so no row can
    // alter what the next one pastes.
    const EditRecipe::Segment pasted{.file = QStringLiteral("P.mp4")};
    // A segment index past the end is clamped, so 7 of 3 appends, while a negative one changes
    // nothing; moveSegment differs there and takes -5 as the front. The other pastes append to
    // their list and create it if absent. The items keep their own times, and unlike appendCue or
    // appendLayer, a paste adds no file to "media".
    expectOperationCases({
        {"at 7 of 3", kThree, [&](EditRecipe &r) { ops::pasteSegment(r, pasted, 7); },
         R"("segments": [{"file": "A.mp4"}, {"file": "B.mp4"}, {"file": "C.mp4"}, {"file": "P.mp4"}])"},
        {"at 1", kThree, [&](EditRecipe &r) { ops::pasteSegment(r, pasted, 1); },
         R"("segments": [{"file": "A.mp4"}, {"file": "P.mp4"}, {"file": "B.mp4"}, {"file": "C.mp4"}])"},
        {"negative", kThree, [&](EditRecipe &r) { ops::pasteSegment(r, pasted, -1); }, kThree},
        {"layer", R"("segments": [])",
         [](EditRecipe &r) { ops::pasteLayer(r, {.file = QStringLiteral("l.png"), .at = 2}); },
         R"("segments": [], "layers": [{"file": "l.png", "at": 2}])"},
        {"title", R"("segments": [])",
         [](EditRecipe &r) { ops::pasteOverlay(r, {.text = QStringLiteral("T"), .start = 1, .duration = 1}); },
         R"("segments": [], "overlays": [{"text": "T", "start": 1, "duration": 1}])"},
        {"cue onto existing", R"("segments": [], "audio": [{"file": "a.wav", "at": 0}])",
         [](EditRecipe &r) { ops::pasteCue(r, {.file = QStringLiteral("b.wav"), .at = 3}); },
         R"("segments": [], "audio": [{"file": "a.wav", "at": 0}, {"file": "b.wav", "at": 3}])"},
        {"effect", R"("segments": [])",
         [](EditRecipe &r) { ops::pasteEffect(r, {.kind = QStringLiteral("shake"), .at = 1, .duration = 2}); },
         R"("segments": [], "effects": [{"kind": "shake", "at": 1, "duration": 2}])"},
        {"adjustment", R"("segments": [])",
         [](EditRecipe &r) { ops::pasteAdjustment(r, {.at = 1, .duration = 2}); },
         R"("segments": [], "adjustments": [{"at": 1, "duration": 2, "look": {}}])"},
    });
}

TEST(EditRecipeOperations, AddingChangesOfTheCommands)
{
    constexpr char kThree[] = R"("segments": [{"file": "A.mp4"}, {"file": "B.mp4"}, {"file": "C.mp4"}])";
    // Two clips, so the rows can show that they stay in this order at the insertion point and
    // don't come out reversed, as inserting each at the same index would make them.
    const QList<QString> clips{QStringLiteral("X.mp4"), QStringLiteral("Y.mp4")};
    // Inserted clips get the role "voice" and are listed once in "media"; an empty list leaves
    // even "media" absent. A still layer gets a length of 5, a clip layer none, since the clip has
    // its own; both start at scale 0.5. setMusic keeps a gain already chosen (-6), uses -16
    // otherwise, and adds no media entry. removeFromMedia takes out each matching entry but leaves
    // the segments that use the file. A transition sits on the segment before its cut, so three
    // clips get two and the last gets none.
    expectOperationCases({
        {"clips at 10 of 3", kThree, [&](EditRecipe &r) { ops::insertClipSegments(r, clips, 10); },
         R"("segments": [{"file": "A.mp4"}, {"file": "B.mp4"}, {"file": "C.mp4"},
             {"file": "X.mp4", "role": "voice"}, {"file": "Y.mp4", "role": "voice"}], "media": ["X.mp4", "Y.mp4"])"},
        {"clips at 1", kThree, [&](EditRecipe &r) { ops::insertClipSegments(r, clips, 1); },
         R"("segments": [{"file": "A.mp4"}, {"file": "X.mp4", "role": "voice"}, {"file": "Y.mp4", "role": "voice"},
             {"file": "B.mp4"}, {"file": "C.mp4"}], "media": ["X.mp4", "Y.mp4"])"},
        {"clips without index", R"("segments": [], "media": ["Y.mp4"])",
         [&](EditRecipe &r) { ops::insertClipSegments(r, clips, std::nullopt); },
         R"("segments": [{"file": "X.mp4", "role": "voice"}, {"file": "Y.mp4", "role": "voice"}],
             "media": ["Y.mp4", "X.mp4"])"},
        {"no clips", kThree, [](EditRecipe &r) { ops::insertClipSegments(r, {}, 0); }, kThree},
        {"still layer", R"("segments": [])",
         [](EditRecipe &r) { ops::appendLayer(r, QStringLiteral("p.png"), -2, 1); },
         R"("segments": [], "media": ["p.png"],
             "layers": [{"file": "p.png", "at": 0, "duration": 5, "track": 1, "transform": {"scale": 0.5}}])"},
        {"clip layer", R"("segments": [], "media": ["c.mov"])",
         [](EditRecipe &r) { ops::appendLayer(r, QStringLiteral("c.mov"), 2.5, 3); },
         R"("segments": [], "media": ["c.mov"],
             "layers": [{"file": "c.mov", "at": 2.5, "track": 3, "transform": {"scale": 0.5}}])"},
        {"music keeps -6", R"("segments": [], "music": {"file": "old.mp3", "gainDB": -6})",
         [](EditRecipe &r) { ops::setMusic(r, QStringLiteral("new.mp3")); },
         R"("segments": [], "music": {"file": "new.mp3", "gainDB": -6, "duckDB": -12, "fadeIn": 1, "fadeOut": 3})"},
        {"music defaults", R"("segments": [])", [](EditRecipe &r) { ops::setMusic(r, QStringLiteral("m.mp3")); },
         R"("segments": [], "music": {"file": "m.mp3", "gainDB": -16, "duckDB": -12, "fadeIn": 1, "fadeOut": 3})"},
        {"remove from media", R"("segments": [{"file": "a.mp4"}], "media": ["a.mp4", "b.png", "a.mp4"])",
         [](EditRecipe &r) { ops::removeFromMedia(r, QStringLiteral("a.mp4")); },
         R"("segments": [{"file": "a.mp4"}], "media": ["b.png"])"},
        {"remove from no media", R"("segments": [])",
         [](EditRecipe &r) { ops::removeFromMedia(r, QStringLiteral("a.mp4")); }, R"("segments": [])"},
        {"all cuts", kThree,
         [](EditRecipe &r) { ops::applyTransitionToAllCuts(r, {QStringLiteral("wipe"), 0.8}); },
         R"("segments": [{"file": "A.mp4", "transition": {"kind": "wipe", "duration": 0.8}},
             {"file": "B.mp4", "transition": {"kind": "wipe", "duration": 0.8}}, {"file": "C.mp4"}])"},
    });
}

TEST(EditRecipeOperations, TrackSwitchesLeaveNoEmptyEntryOrMap)
{
    // Captured by reference in the rows. The key is the lane's name in the "tracks" map, and the
    // "music" entry in one row proves that other lanes aren't touched.
    const QString main = QStringLiteral("main");
    // A switch is on or absent: turning it off erases the member instead of storing false, and a
    // stored false counts as off, so toggling it gives true. An entry without switches is then
    // dropped, and the map with it once no entry is left. That way a recipe returns to what it
    // was: unlocking main removes its entry beside "music", while unhiding it keeps the entry
    // because "muted" is still there.
    expectOperationCases({
        {"lock", R"("segments": [])", [&](EditRecipe &r) { ops::toggleTrackLocked(r, main); },
         R"("segments": [], "tracks": {"main": {"locked": true}})"},
        {"lock twice", R"("segments": [])",
         [&](EditRecipe &r) {
             // The pair must cancel out completely. The first call creates the map and the entry,
             // the second has to remove both, or the recipe would differ from one that was never
             // toggled.
             ops::toggleTrackLocked(r, main);
             ops::toggleTrackLocked(r, main);
         },
         R"("segments": [])"},
        {"unlock keeps the other lane", R"("segments": [], "tracks": {"main": {"locked": true}, "music": {"muted": true}})",
         [&](EditRecipe &r) { ops::toggleTrackLocked(r, main); },
         R"("segments": [], "tracks": {"music": {"muted": true}})"},
        {"unhide keeps mute", R"("segments": [], "tracks": {"main": {"hidden": true, "muted": true}})",
         [&](EditRecipe &r) { ops::toggleTrackHidden(r, main); },
         R"("segments": [], "tracks": {"main": {"muted": true}})"},
        {"false becomes true", R"("segments": [], "tracks": {"main": {"muted": false}})",
         [&](EditRecipe &r) { ops::toggleTrackMuted(r, main); },
         R"("segments": [], "tracks": {"main": {"muted": true}})"},
    });
}

TEST(EditRecipeOperations, SplitsMakeTwoHalvesOrNothing)
{
    // Has members that belong to the in side (fadeIn, animIn), to the out side (fadeOut, animOut,
    // transition) and to both halves (speed, keyframes), so that one split shows where each of
    // them goes.
    constexpr char kClip[] = R"("segments": [{"file": "c.mp4", "start": 1, "end": 9, "speed": 2, "fadeIn": 0.5,
        "fadeOut": 0.5, "animIn": {"kind": "pop"}, "animOut": {"kind": "fade"}, "transition": {"kind": "wipe"},
        "keyframes": [{"t": 1}]}, {"file": "d.mp4"}])";
    // Must be a value and not a pointer or a reference into the result: the recipe it comes from
    // is a temporary that dies at the end of this statement. The split functions take such an item
    // beside the index, so the text above has to be the same one the row starts from.
    const EditRecipe::Segment clip = operationRecipe(kClip).segments.at(0);
    constexpr char kLayers[] = R"("segments": [], "layers": [
        {"file": "c.mov", "at": 10, "start": 1, "speed": 2, "animIn": {"kind": "pop"}, "animOut": {"kind": "fade"}},
        {"file": "p.png", "at": 2, "fadeIn": 1}])";
    // Keeps the whole recipe because the rows need both layers, the clip at index 0 and the still
    // at index 1. The references that at() gives stay valid since this recipe outlives the table.
    const EditRecipe layers = operationRecipe(kLayers);
    constexpr char kTitle[] = R"("segments": [], "overlays": [{"text": "t", "start": 2, "duration": 3, "fade": 0.3,
        "animIn": {"kind": "pop"}, "animOut": {"kind": "fade"}}])";
    const EditRecipe::Overlay title = operationRecipe(kTitle).overlays->at(0);
    constexpr char kCue[] = R"("segments": [], "audio": [{"file": "v.wav", "at": 4, "start": 1, "fadeIn": 1, "fadeOut": 1}])";
    const EditRecipe::AudioCue cue = operationRecipe(kCue).audio->at(0);
    constexpr char kEffect[] = R"("segments": [], "effects": [{"kind": "x", "at": 1, "duration": 4, "track": 2}])";
    const EditRecipe::Effect effect = operationRecipe(kEffect).effects->at(0);
    constexpr char kAdjustment[] = R"("segments": [], "adjustments": [{"at": 1, "duration": 4, "look": {"hue": 3}}])";
    const EditRecipe::Adjustment adjustment = operationRecipe(kAdjustment).adjustments->at(0);
    // A segment is split at a source time: 5 lies between 1 and 9 and is used without regard to
    // speed. A layer gets seconds into the layer and the place of the second half, so the cut in
    // its file is 1 + 2 * 2 = 5. A still has no source time and splits its length, 5 when none is
    // stored, into 1.5 and 3.5. The second segment goes next to the first, but the second layer
    // goes to the end of the list. A cut on or outside an edge does nothing, as one half would be
    // empty.
    expectOperationCases({
        {"segment at 5", kClip, [&](EditRecipe &r) { ops::splitSegment(r, clip, 0, 5); },
         R"("segments": [
             {"file": "c.mp4", "start": 1, "end": 5, "speed": 2, "fadeIn": 0.5, "animIn": {"kind": "pop"},
              "keyframes": [{"t": 1}]},
             {"file": "c.mp4", "start": 5, "end": 9, "speed": 2, "fadeOut": 0.5, "animOut": {"kind": "fade"},
              "transition": {"kind": "wipe"}, "keyframes": [{"t": 1}]},
             {"file": "d.mp4"}])"},
        {"segment at its in point", kClip, [&](EditRecipe &r) { ops::splitSegment(r, clip, 0, 1); }, kClip},
        {"segment past its out point", kClip, [&](EditRecipe &r) { ops::splitSegment(r, clip, 0, 9.5); }, kClip},
        {"segment outside the list", kClip, [&](EditRecipe &r) { ops::splitSegment(r, clip, 3, 5); }, kClip},
        {"clip layer 2 s in", kLayers, [&](EditRecipe &r) { ops::splitLayer(r, layers.layers->at(0), 0, 2, 12); },
         R"("segments": [], "layers": [
             {"file": "c.mov", "at": 10, "start": 1, "end": 5, "speed": 2, "animIn": {"kind": "pop"}},
             {"file": "p.png", "at": 2, "fadeIn": 1},
             {"file": "c.mov", "at": 12, "start": 5, "speed": 2, "animOut": {"kind": "fade"}}])"},
        {"still layer 1.5 s in", kLayers, [&](EditRecipe &r) { ops::splitLayer(r, layers.layers->at(1), 1, 1.5, 3.5); },
         R"("segments": [], "layers": [
             {"file": "c.mov", "at": 10, "start": 1, "speed": 2, "animIn": {"kind": "pop"}, "animOut": {"kind": "fade"}},
             {"file": "p.png", "at": 2, "duration": 1.5, "fadeIn": 1},
             {"file": "p.png", "at": 3.5, "duration": 3.5, "fadeIn": 1}])"},
        {"still layer past its 5 s", kLayers, [&](EditRecipe &r) { ops::splitLayer(r, layers.layers->at(1), 1, 5, 7); },
         kLayers},
        {"title at 3", kTitle, [&](EditRecipe &r) { ops::splitOverlay(r, title, 0, 3); },
         R"("segments": [], "overlays": [
             {"text": "t", "start": 2, "duration": 1, "fade": 0.3, "animIn": {"kind": "pop"}},
             {"text": "t", "start": 3, "duration": 2, "fade": 0.3, "animOut": {"kind": "fade"}}])"},
        {"title at its end", kTitle, [&](EditRecipe &r) { ops::splitOverlay(r, title, 0, 5); }, kTitle},
        {"sound", kCue, [&](EditRecipe &r) { ops::splitCue(r, cue, 0, 3, 6); },
         R"("segments": [], "audio": [{"file": "v.wav", "at": 4, "start": 1, "end": 3, "fadeIn": 1},
             {"file": "v.wav", "at": 6, "start": 3, "fadeOut": 1}])"},
        {"effect", kEffect, [&](EditRecipe &r) { ops::splitEffect(r, effect, 0, 2.5); },
         R"("segments": [], "effects": [{"kind": "x", "at": 1, "duration": 1.5, "track": 2},
             {"kind": "x", "at": 2.5, "duration": 2.5, "track": 2}])"},
        {"effect before it", kEffect, [&](EditRecipe &r) { ops::splitEffect(r, effect, 0, 0.5); }, kEffect},
        {"adjustment", kAdjustment, [&](EditRecipe &r) { ops::splitAdjustment(r, adjustment, 0, 4); },
         R"("segments": [], "adjustments": [{"at": 1, "duration": 3, "look": {"hue": 3}},
             {"at": 4, "duration": 1, "look": {"hue": 3}}])"},
    });
}

TEST(EditRecipeOperations, TrimsToThePlayhead)
{
    constexpr char kTitle[] = R"("segments": [], "overlays": [{"text": "t", "start": 2, "duration": 3}])";
    const EditRecipe::Overlay title = operationRecipe(kTitle).overlays->at(0);
    constexpr char kEffect[] = R"("segments": [], "effects": [{"kind": "x", "at": 1, "duration": 4}])";
    constexpr char kAdjustment[] = R"("segments": [], "adjustments": [{"at": 1, "duration": 4, "look": {}}])";
    const EditRecipe::Adjustment adjustment = operationRecipe(kAdjustment).adjustments->at(0);
    // The clip layer plays 8 s of source at speed 2, so it lasts 4 s. p.png has no length and
    // stands for the default of 5, q.png has one of its own.
    constexpr char kLayers[] = R"("segments": [], "layers": [{"file": "c.mov", "at": 10, "start": 1, "end": 9, "speed": 2},
        {"file": "p.png", "at": 2}, {"file": "q.png", "at": 2, "duration": 8}])";
    const EditRecipe layers = operationRecipe(kLayers);
    // The flag true trims the left edge: the item then starts at the playhead and its end stays
    // put, so a title from 2 to 5 trimmed at 3 has length 2. Trimming the right edge keeps the
    // start and gives length 1. For the clip layer, 2 s in means source time 1 + 2 * 2 = 5; at 4 s
    // it would be 9, which is its end, so nothing changes. A still without a length gets one
    // written, 5 - 1 = 4. A trim that would leave nothing is refused.
    expectOperationCases({
        {"title left of 3", kTitle, [&](EditRecipe &r) { ops::trimOverlay(r, true, 0, title, 3); },
         R"("segments": [], "overlays": [{"text": "t", "start": 3, "duration": 2}])"},
        {"title right of 3", kTitle, [&](EditRecipe &r) { ops::trimOverlay(r, false, 0, title, 3); },
         R"("segments": [], "overlays": [{"text": "t", "start": 2, "duration": 1}])"},
        {"title outside", kTitle, [&](EditRecipe &r) { ops::trimOverlay(r, false, 0, title, 1); }, kTitle},
        {"effect right of 2.5", kEffect, [](EditRecipe &r) { ops::trimEffect(r, false, 0, 2.5, 1, 4); },
         R"("segments": [], "effects": [{"kind": "x", "at": 1, "duration": 1.5}])"},
        {"effect left of 2.5", kEffect, [](EditRecipe &r) { ops::trimEffect(r, true, 0, 2.5, 1, 4); },
         R"("segments": [], "effects": [{"kind": "x", "at": 2.5, "duration": 2.5}])"},
        {"effect left of its end", kEffect, [](EditRecipe &r) { ops::trimEffect(r, true, 0, 5, 1, 4); }, kEffect},
        {"adjustment left of 2", kAdjustment, [&](EditRecipe &r) { ops::trimAdjustment(r, true, 0, adjustment, 2); },
         R"("segments": [], "adjustments": [{"at": 2, "duration": 3, "look": {}}])"},
        {"clip layer left", kLayers, [&](EditRecipe &r) { ops::trimLayer(r, layers.layers->at(0), true, 0, 2, 12); },
         R"("segments": [], "layers": [{"file": "c.mov", "at": 12, "start": 5, "end": 9, "speed": 2},
             {"file": "p.png", "at": 2}, {"file": "q.png", "at": 2, "duration": 8}])"},
        {"clip layer right", kLayers, [&](EditRecipe &r) { ops::trimLayer(r, layers.layers->at(0), false, 0, 2, 12); },
         R"("segments": [], "layers": [{"file": "c.mov", "at": 10, "start": 1, "end": 5, "speed": 2},
             {"file": "p.png", "at": 2}, {"file": "q.png", "at": 2, "duration": 8}])"},
        {"clip layer left past its end", kLayers,
         [&](EditRecipe &r) { ops::trimLayer(r, layers.layers->at(0), true, 0, 4, 14); }, kLayers},
        {"still left, 5 s by default", kLayers,
         [&](EditRecipe &r) { ops::trimLayer(r, layers.layers->at(1), true, 1, 1, 3); },
         R"("segments": [], "layers": [{"file": "c.mov", "at": 10, "start": 1, "end": 9, "speed": 2},
             {"file": "p.png", "at": 3, "duration": 4}, {"file": "q.png", "at": 2, "duration": 8}])"},
        {"still right", kLayers, [&](EditRecipe &r) { ops::trimLayer(r, layers.layers->at(2), false, 2, 3, 5); },
         R"("segments": [], "layers": [{"file": "c.mov", "at": 10, "start": 1, "end": 9, "speed": 2},
             {"file": "p.png", "at": 2}, {"file": "q.png", "at": 2, "duration": 3}])"},
        {"still right at its start", kLayers,
         [&](EditRecipe &r) { ops::trimLayer(r, layers.layers->at(2), false, 2, 0, 2); }, kLayers},
    });
}

TEST(EditRecipeOperations, DetachInsertAndRemoveSelected)
{
    using Selection = EditLabSelection;
    // Already muted, and with a duckUnder, to show which members a detached sound does not take
    // over: the cue gets gain, role, points, fades and speed, but neither "duckUnder" nor "mute".
    constexpr char kFull[] = R"("segments": [{"file": "a.mp4", "gainDB": -3, "role": "voice", "start": 1, "end": 4,
        "fadeIn": 0.2, "fadeOut": 0.3, "speed": 1.5, "duckUnder": 0.4, "mute": true}])";
    const EditRecipe::Segment full = operationRecipe(kFull).segments.at(0);
    // Layers and effects are named after their index, so the survivors show directly which indices
    // were removed. D.mp4 has no transition, which lets a row notice a transition index that
    // slipped by one place.
    constexpr char kFour[] = R"("segments": [{"file": "A.mp4", "transition": {"kind": "wipe"}},
        {"file": "B.mp4", "transition": {"kind": "wipe"}}, {"file": "C.mp4", "transition": {"kind": "wipe"}},
        {"file": "D.mp4"}], "music": {"file": "m.mp3"},
        "layers": [{"file": "0.png", "at": 0}, {"file": "1.png", "at": 0}, {"file": "2.png", "at": 0}],
        "effects": [{"kind": "0", "at": 0, "duration": 1}, {"kind": "1", "at": 0, "duration": 1}])";
    // Detaching mutes the segment and adds a cue with the given track and place. insertSegment
    // puts the new one behind the given index and, unlike pasteSegment, ignores an index past the
    // last. The removals below use the indices of the recipe as it was before any item went,
    // whatever the order of the selection, so transitions and segments must not shift each other.
    expectOperationCases({
        {"detach, already muted", kFull,
         [&](EditRecipe &r) { ops::detachSound(r, 0, full, 1, 6); },
         R"("segments": [{"file": "a.mp4", "gainDB": -3, "role": "voice", "start": 1, "end": 4,
             "fadeIn": 0.2, "fadeOut": 0.3, "speed": 1.5, "duckUnder": 0.4, "mute": true}],
             "audio": [{"file": "a.mp4", "at": 6, "gainDB": -3, "role": "voice", "start": 1, "end": 4,
             "fadeIn": 0.2, "fadeOut": 0.3, "speed": 1.5, "track": 1}])"},
        {"detach a plain clip", R"("segments": [{"file": "a.mp4"}], "audio": [])",
         [](EditRecipe &r) { ops::detachSound(r, 0, {.file = QStringLiteral("a.mp4")}, 0, 2); },
         R"("segments": [{"file": "a.mp4", "mute": true}], "audio": [{"file": "a.mp4", "at": 2, "track": 0}])"},
        {"insert after the last", R"("segments": [{"file": "A.mp4"}])",
         [](EditRecipe &r) { ops::insertSegment(r, {.file = QStringLiteral("F.png")}, 0); },
         R"("segments": [{"file": "A.mp4"}, {"file": "F.png"}])"},
        {"insert past the end", R"("segments": [{"file": "A.mp4"}])",
         [](EditRecipe &r) { ops::insertSegment(r, {.file = QStringLiteral("F.png")}, 1); },
         R"("segments": [{"file": "A.mp4"}])"},
        {"segments 1, 2 with transitions 0, 2", kFour,
         [](EditRecipe &r) {
             // The selection is out of order on purpose. Taking segment 1 out first and then index
             // 2 of the shortened list would remove D and leave C, where A and D must remain.
             // Transition 2 belongs to a segment that goes anyway, which must cause no trouble.
             ops::removeSelectedItems(r, {Selection::segment(2), Selection::transition(0), Selection::segment(1),
                                          Selection::transition(2)});
         },
         R"("segments": [{"file": "A.mp4"}, {"file": "D.mp4"}], "music": {"file": "m.mp3"},
             "layers": [{"file": "0.png", "at": 0}, {"file": "1.png", "at": 0}, {"file": "2.png", "at": 0}],
             "effects": [{"kind": "0", "at": 0, "duration": 1}, {"kind": "1", "at": 0, "duration": 1}])"},
        {"segment 0 with transition 2", kFour,
         [](EditRecipe &r) { ops::removeSelectedItems(r, {Selection::segment(0), Selection::transition(2)}); },
         R"("segments": [{"file": "B.mp4", "transition": {"kind": "wipe"}}, {"file": "C.mp4"}, {"file": "D.mp4"}],
             "music": {"file": "m.mp3"},
             "layers": [{"file": "0.png", "at": 0}, {"file": "1.png", "at": 0}, {"file": "2.png", "at": 0}],
             "effects": [{"kind": "0", "at": 0, "duration": 1}, {"kind": "1", "at": 0, "duration": 1}])"},
        {"every segment keeps the first", kFour,
         [](EditRecipe &r) {
             // A selection that covers the whole list leaves the first segment, with its
             // transition untouched. The guard has to look at the whole selection, since each
             // removal alone would seem allowed until the last one.
             ops::removeSelectedItems(r, {Selection::segment(0), Selection::segment(1), Selection::segment(2),
                                          Selection::segment(3)});
         },
         R"("segments": [{"file": "A.mp4", "transition": {"kind": "wipe"}}], "music": {"file": "m.mp3"},
             "layers": [{"file": "0.png", "at": 0}, {"file": "1.png", "at": 0}, {"file": "2.png", "at": 0}],
             "effects": [{"kind": "0", "at": 0, "duration": 1}, {"kind": "1", "at": 0, "duration": 1}])"},
        {"layers 0 and 2, effect 1, music, project", kFour,
         [](EditRecipe &r) {
             // Layer 0 is selected twice and must count once: a second removal at index 0 would
             // take 1.png as well. The project, and an overlay and an adjustment whose lists are
             // absent, are passed over without creating anything. Music goes as a whole.
             ops::removeSelectedItems(r, {Selection::layer(0), Selection::music(), Selection::layer(2),
                                          Selection::effect(1), Selection::project(), Selection::layer(0),
                                          Selection::overlay(0), Selection::adjustment(3)});
         },
         R"("segments": [{"file": "A.mp4", "transition": {"kind": "wipe"}},
             {"file": "B.mp4", "transition": {"kind": "wipe"}}, {"file": "C.mp4", "transition": {"kind": "wipe"}},
             {"file": "D.mp4"}], "layers": [{"file": "1.png", "at": 0}],
             "effects": [{"kind": "0", "at": 0, "duration": 1}])"},
        {"the only segment stays", R"("segments": [{"file": "A.mp4"}])",
         [](EditRecipe &r) { ops::removeSelectedItems(r, {Selection::segment(0), Selection::segment(0)}); },
         R"("segments": [{"file": "A.mp4"}])"},
    });
}

} // namespace
} // namespace tessary::editlab
