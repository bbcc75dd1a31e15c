// The timeline's lanes and items: lane order, ids and titles, which element lands on which lane with its recipe
// index, labels, speeds and badges, the main lane while placements lag, the music item, and when the content is
// laid out anew.
#include "Tessary/editstudio/timeline/TimelineContent.h"
#include "Tessary/editstudio/timeline/TimelineLayout.h"
#include "tests/editlab/document/EditLabDocumentTestSupport.h"
#include "tests/editlab/recipe/EditRecipeTestSupport.h"

#include <gtest/gtest.h>

namespace tessary::editstudio {
namespace {

using Kind = TimelineLayout::Kind;
using Lane = TimelineLayout::Lane;
using editlab::test::DocumentRig;

// Ids and titles are compared as string lists, which keeps the expected order readable in the
// tests and in a failure message.
QStringList idsOf(const QList<Lane> &lanes)
{
    QStringList ids;
    for (const Lane &lane : lanes)
        ids.append(lane.id());
    return ids;
}

QStringList titlesOf(const QList<Lane> &lanes)
{
    QStringList titles;
    for (const Lane &lane : lanes)
        titles.append(lane.title());
    return titles;
}

// A selection names both the kind and the recipe index, so comparing these lists checks which
// elements are on a lane and in what order.
QList<EditLabSelection> selectionsOf(const QList<TimelineItem> &items)
{
    QList<EditLabSelection> selections;
    for (const TimelineItem &item : items)
        selections.append(item.selection);
    return selections;
}

// A recipe with an element of every kind on the tracks the lane rules care about.
const char kMixed[] = R"({"segments": [{"file": "a.mp4"}],
    "overlays": [{"text": "cap", "start": 0, "duration": 1, "kind": "caption"},
                 {"text": "two", "start": 5, "duration": 1, "track": 2},
                 {"text": "zero", "start": 0, "duration": 1},
                 {"text": "cap 3", "start": 1, "duration": 1, "kind": "caption", "track": 3},
                 {"text": "two again", "start": 1, "duration": 1, "track": 2},
                 {"text": "low", "start": 2, "duration": 1, "track": -2}],
    "effects": [{"kind": "flash", "at": 0, "duration": 1, "track": -1}, {"kind": "flash", "at": 0, "duration": 1},
                {"kind": "shake", "at": 3, "duration": 2, "track": 2}],
    "adjustments": [{"at": 0, "duration": 1, "look": {}}, {"name": "Warm", "at": 1, "duration": 1, "look": {},
                     "track": -1}],
    "layers": [{"file": "l.png", "at": 0}, {"file": "l.png", "at": 0, "track": 0},
               {"file": "l.png", "at": 0, "track": 3}, {"file": "l.png", "at": 0, "track": 1}],
    "audio": [{"file": "v.m4a", "at": 0, "role": "voice"}, {"file": "s.m4a", "at": 0, "role": "sfx"},
              {"file": "s.m4a", "at": 0, "track": -3}, {"file": "s.m4a", "at": 0, "track": 2},
              {"file": "s.m4a", "at": 0}],
    "music": {"file": "m.m4a"}})";

// Track numbers far from the usual few, on either side of 64 and below 0.
const char kFarTracks[] = R"({"segments": [{"file": "a.mp4"}],
    "overlays": [{"text": "a", "start": 0, "duration": 1, "track": 64}, {"text": "b", "start": 0, "duration": 1},
                 {"text": "c", "start": 0, "duration": 1, "track": 200}, {"text": "d", "start": 0, "duration": 1,
                  "track": 63}, {"text": "e", "start": 0, "duration": 1, "track": 64}],
    "effects": [{"kind": "flash", "at": 0, "duration": 1, "track": -70}, {"kind": "flash", "at": 0, "duration": 1,
                 "track": 65}, {"kind": "shake", "at": 0, "duration": 1, "track": 1},
                {"kind": "flash", "at": 0, "duration": 1, "track": -1}, {"kind": "flash", "at": 0, "duration": 1,
                 "track": 65}],
    "adjustments": [{"at": 0, "duration": 1, "look": {}, "track": 1000000000000}, {"at": 0, "duration": 1, "look": {},
                     "track": -5}],
    "layers": [{"file": "l.png", "at": 0, "track": 64}, {"file": "l.png", "at": 0, "track": 2},
               {"file": "l.png", "at": 0, "track": 70}],
    "audio": [{"file": "s.m4a", "at": 0, "track": 64}, {"file": "s.m4a", "at": 0, "track": 0},
              {"file": "s.m4a", "at": 0, "track": 100}, {"file": "s.m4a", "at": 0, "track": 63}]})";

// Lanes come from the recipe alone, with no document or clip lengths. A lane exists only where an
// element needs it, so unused track numbers between two lanes leave no empty row.
TEST(TimelineLayout, LanesOfAMixedRecipeInOrderWithIdsAndTitles)
{
    const QList<Lane> lanes = TimelineLayout::lanes(test::recipeFrom(kMixed));
    // From the top: captions, then text, effects, filters and layers with the highest track first,
    // the main lane, sounds with the lowest track first, and the music. The caption on track 3
    // makes no text.3 lane, text track -2 falls on text.0 and sound track -3 on audio.0, while
    // effects and filters keep negative tracks.
    EXPECT_EQ(idsOf(lanes), (QStringList{"caption", "text.2", "text.0", "effect.2", "effect.0", "effect.-1",
                                         "filter.0", "filter.-1", "layer.3", "layer.1", "main", "audio.0", "audio.1",
                                         "audio.2", "music"}));
    // Text, effect, filter and sound titles count from 1, one more than the track, so effect track
    // -1 reads "Effect 0". Overlay titles show the layer track as it is, because layer tracks
    // begin at 1.
    EXPECT_EQ(titlesOf(lanes), (QStringList{"Captions", "Text 3", "Text 1", "Effect 3", "Effect 1", "Effect 0",
                                            "Filter 1", "Filter 0", "Overlay 3", "Overlay 1", "Main", "Audio 1",
                                            "Audio 2", "Audio 3", "Music"}));
    EXPECT_EQ(lanes.at(5), (Lane{Kind::effect, -1}));
    // The order is by number, not by the id as text, which would put text.64 above text.200.
    // Tracks used twice, such as text 64 and effect 65, give one lane each. The filter track of
    // 1000000000000 does not fit in 32 bits, so the index must stay 64 bits wide all the way
    // through.
    EXPECT_EQ(idsOf(TimelineLayout::lanes(test::recipeFrom(kFarTracks))),
              (QStringList{"text.200", "text.64", "text.63", "text.0", "effect.65", "effect.1", "effect.-1",
                           "effect.-70", "filter.1000000000000", "filter.-5", "layer.70", "layer.64", "layer.2", "main",
                           "audio.0", "audio.63", "audio.64", "audio.100"}));

    // Nothing at all, or clips alone: the main lane alone.
    EXPECT_EQ(TimelineLayout::lanes(EditRecipe{}), (QList<Lane>{Lane{Kind::main, 0}}));
    EXPECT_EQ(TimelineLayout::lanes(test::recipeFrom(R"({"segments": [{"file": "a.mp4"}]})")),
              (QList<Lane>{Lane{Kind::main, 0}}));
}

// An item has to point back to its element by the index in the recipe's own list, since the lane
// position says nothing about it. The expected selections therefore skip numbers where elements
// are on other lanes.
TEST(TimelineLayout, ItemsCarryTheirRecipeIndexInRecipeOrder)
{
    DocumentRig rig;
    auto document = rig.make(test::recipeFrom(kMixed));
    // The main lane needs a length for the clip; the other lanes checked here take their times
    // from the recipe or from defaults.
    document->setSourceDuration(QStringLiteral("a.mp4"), 4);
    const auto itemsOf = [&](Kind kind, qint64 index) { return TimelineLayout::items(Lane{kind, index}, *document); };

    // Captions of every track share one lane; text overlays keep their recipe order even when a later one starts
    // earlier; a negative or absent text track is track 0.
    EXPECT_EQ(selectionsOf(itemsOf(Kind::caption, 0)),
              (QList{EditLabSelection::overlay(0), EditLabSelection::overlay(3)}));
    const QList<TimelineItem> two = itemsOf(Kind::text, 2);
    EXPECT_EQ(selectionsOf(two), (QList{EditLabSelection::overlay(1), EditLabSelection::overlay(4)}));
    // The second item starts at 1 s and the first at 5 s, which shows that the lane is not sorted
    // by time.
    EXPECT_EQ(two.at(1).start, 1);
    EXPECT_EQ(selectionsOf(itemsOf(Kind::text, 0)), (QList{EditLabSelection::overlay(2), EditLabSelection::overlay(5)}));
    // The effect on track -1 comes first in the recipe but lies below the one on track 0, so index
    // and lane order run against each other here.
    EXPECT_EQ(selectionsOf(itemsOf(Kind::effect, -1)), QList{EditLabSelection::effect(0)});
    EXPECT_EQ(selectionsOf(itemsOf(Kind::effect, 0)), QList{EditLabSelection::effect(1)});
    const QList<TimelineItem> shake = itemsOf(Kind::effect, 2);
    ASSERT_EQ(shake.size(), 1);
    EXPECT_EQ(shake[0].start, 3);
    EXPECT_EQ(shake[0].length, 2);
    // The label is the effect's kind with a capital letter. An effect has no media behind it, so
    // its file stays empty.
    EXPECT_EQ(shake[0].label, QStringLiteral("Shake"));
    EXPECT_EQ(shake[0].file, std::nullopt);
    // The two filter lanes are joined to check both labels at once: an adjustment without a name
    // gets a general one, a named one keeps its own.
    const QList<TimelineItem> filters = itemsOf(Kind::filter, 0) + itemsOf(Kind::filter, -1);
    EXPECT_EQ(selectionsOf(filters), (QList{EditLabSelection::adjustment(0), EditLabSelection::adjustment(1)}));
    EXPECT_EQ(filters.at(0).label, QStringLiteral("Adjustment"));
    EXPECT_EQ(filters.at(1).label, QStringLiteral("Warm"));
    // Layers without a track or below 2 are on layer track 1.
    EXPECT_EQ(selectionsOf(itemsOf(Kind::layer, 1)),
              (QList{EditLabSelection::layer(0), EditLabSelection::layer(1), EditLabSelection::layer(3)}));
    EXPECT_EQ(selectionsOf(itemsOf(Kind::layer, 3)), QList{EditLabSelection::layer(2)});
    // Sounds: voice without a track on 0, any other role (or none) on 1, a stored negative track on 0.
    EXPECT_EQ(selectionsOf(itemsOf(Kind::audio, 0)), (QList{EditLabSelection::cue(0), EditLabSelection::cue(2)}));
    EXPECT_EQ(selectionsOf(itemsOf(Kind::audio, 1)), (QList{EditLabSelection::cue(1), EditLabSelection::cue(4)}));
    EXPECT_EQ(selectionsOf(itemsOf(Kind::audio, 2)), QList{EditLabSelection::cue(3)});
    // A lane that matches nothing holds nothing.
    EXPECT_TRUE(itemsOf(Kind::text, 7).isEmpty());

    const QList<TimelineItem> main = itemsOf(Kind::main, 0);
    ASSERT_EQ(main.size(), 1);
    // The fields not listed keep their defaults, so this also checks that a plain clip has no
    // fade, mute or badge set on it.
    EXPECT_EQ(main[0], (TimelineItem{EditLabSelection::segment(0), 0, 4, QStringLiteral("a.mp4"),
                                     QStringLiteral("a.mp4")}));
    // A still layer is 5 s long and named by its file; a sound of unknown length counts 3 s.
    const QList<TimelineItem> layer = itemsOf(Kind::layer, 3);
    EXPECT_EQ(layer.at(0).length, 5);
    EXPECT_EQ(layer.at(0).label, QStringLiteral("l.png"));
    EXPECT_EQ(layer.at(0).file, QStringLiteral("l.png"));
}

// The layout of all lanes at once and the items asked for lane by lane must agree; a change to the
// rules for one of them has to reach the other.
TEST(TimelineLayout, TheWholeLayoutEqualsTheItemsOfEachLane)
{
    struct Case {
        const char *recipe;
        // Every element once.
        qsizetype items;
    };
    // kMixed: 6 overlays, 3 effects, 2 adjustments, 4 layers, 1 clip, 5 sounds, the music.
    for (const Case &c : {Case{kMixed, 22}, Case{kFarTracks, 20}}) {
        DocumentRig rig;
        auto document = rig.make(test::recipeFrom(c.recipe));
        document->setSourceDuration(QStringLiteral("a.mp4"), 4);
        const TimelineLayout::Layout layout = TimelineLayout::layout(*document);
        // These two checks stop the test when they fail, because the loop reads items and lanes by
        // the same index.
        ASSERT_EQ(layout.lanes, TimelineLayout::lanes(document->recipe()));
        ASSERT_EQ(layout.items.size(), layout.lanes.size());
        // The comparison lane by lane cannot notice an element that both ways leave out or place
        // twice; the sum can. kFarTracks has 5 overlays, 5 effects, 2 adjustments, 3 layers, 1
        // clip and 4 sounds, 20 in all.
        qsizetype count = 0;
        for (qsizetype i = 0; i < layout.lanes.size(); ++i) {
            EXPECT_EQ(layout.items[i], TimelineLayout::items(layout.lanes[i], *document))
                << layout.lanes[i].id().toStdString();
            count += layout.items[i].size();
        }
        EXPECT_EQ(count, c.items);
    }
}

// A label is one line. A text is cut at its first line break, so a text that begins with a break
// has an empty label. An empty text stays empty, and only a missing one is replaced by "Text".
TEST(TimelineLayout, OverlayLabels)
{
    struct Case {
        const char *overlay;
        const char *label;
    };
    // A symbol takes precedence over a text. Its name is made from the id: the dots become spaces,
    // a trailing "fill" is dropped, and two directions are joined by "and", so arrow.up.right
    // reads "Arrow up and right" while cloud.rain.fill reads "Cloud rain".
    const Case cases[] = {
        {R"({"text": "First line\nsecond line", "start": 0, "duration": 1})", "First line"},
        {R"({"text": "", "start": 0, "duration": 1})", ""},
        {R"({"start": 0, "duration": 1})", "Text"},
        // A symbol sticker by its name, never its symbol's id.
        {R"({"text": "Hello", "symbol": "star.fill", "start": 0, "duration": 1})", "\u25C6 Star"},
        {R"({"symbol": "heart", "start": 0, "duration": 1, "kind": "sticker"})", "\u25C6 Heart"},
        {R"({"symbol": "arrow.up.right", "start": 0, "duration": 1, "kind": "sticker"})", "\u25C6 Arrow up and right"},
        {R"({"symbol": "cloud.rain.fill", "start": 0, "duration": 1, "kind": "sticker"})", "\u25C6 Cloud rain"},
        {R"({"text": "\nafter a break", "start": 0, "duration": 1})", ""},
    };
    for (const Case &c : cases) {
        const EditRecipe recipe = test::recipeFrom(QByteArray(R"({"segments": [], "overlays": [)") + c.overlay + "]}");
        // The expected labels contain a character beyond Latin-1, so they have to be decoded as
        // UTF-8.
        EXPECT_EQ(TimelineLayout::overlayLabel(recipe.overlays->at(0)), QString::fromUtf8(c.label)) << c.overlay;
    }
}

// Clip items depend on the placements, and those need the length of every source. The test walks
// through the states in between: no length known, one known, a second clip added, both known.
TEST(TimelineLayout, MainLaneEmptyWhilePlacementsLagAndMusicOnlyWithALength)
{
    DocumentRig rig;
    auto document = rig.make(test::recipeFrom(R"({"segments": [{"file": "a.mp4", "start": 1, "fadeIn": 0.5,
        "mute": true}], "music": {"file": "m.m4a", "fadeOut": 2}})"));
    const Lane main{Kind::main, 0};
    const Lane music{Kind::music, 0};
    // No clip length yet: no placements, no film length.
    EXPECT_TRUE(TimelineLayout::items(main, *document).isEmpty());
    // The music lane follows from the recipe and is there at once; its item has to wait, because
    // its length is that of the film.
    EXPECT_EQ(TimelineLayout::lanes(document->recipe()).last(), music);
    EXPECT_TRUE(TimelineLayout::items(music, *document).isEmpty());

    document->setSourceDuration(QStringLiteral("a.mp4"), 5);
    QList<TimelineItem> clips = TimelineLayout::items(main, *document);
    ASSERT_EQ(clips.size(), 1);
    EXPECT_EQ(clips[0].start, 0);
    // The source is 5 s long and the clip starts 1 s into it, which leaves 4 s on the timeline.
    // The skipped second is kept as the source start, separate from the position on the timeline.
    EXPECT_EQ(clips[0].length, 4);
    EXPECT_EQ(clips[0].sourceStart, 1);
    EXPECT_EQ(clips[0].fadeIn, 0.5);
    EXPECT_TRUE(clips[0].muted);
    const QList<TimelineItem> bed = TimelineLayout::items(music, *document);
    ASSERT_EQ(bed.size(), 1);
    // The music runs from 0 for the film's 4 s. The recipe stores only the fade-out of 2 s; the
    // fade-in of 1 s is the default.
    EXPECT_EQ(bed[0], (TimelineItem{EditLabSelection::music(), 0, 4, QStringLiteral("m.m4a"), QStringLiteral("m.m4a"),
                                    0, 1, 1.0, 2.0, false, std::nullopt}));

    // A clip whose length is not read yet: the placements keep the old single entry, so the main lane shows nothing
    // rather than two clips in the wrong places.
    document->edit([](EditRecipe &recipe) { recipe.segments.append(EditRecipe::Segment{.file = "b.mp4"}); });
    // Makes sure the awkward state is really reached: two segments in the recipe but one
    // placement. Without it the empty lane below could have another cause.
    ASSERT_EQ(document->placements().size(), 1);
    EXPECT_TRUE(TimelineLayout::items(main, *document).isEmpty());
    // The second length alone brings the placements up to date; no further edit is needed.
    document->setSourceDuration(QStringLiteral("b.mp4"), 2);
    clips = TimelineLayout::items(main, *document);
    ASSERT_EQ(clips.size(), 2);
    EXPECT_EQ(clips[1].selection, EditLabSelection::segment(1));
    // The second clip begins where the first ends, at 4 s, and lasts the whole 2 s of its source.
    EXPECT_EQ(clips[1].start, 4);
    EXPECT_EQ(clips[1].length, 2);
}

// The bounds differ by kind: clips run from 0.1 to 8 and sounds from 0.25 to 4. The badge shows
// the speed after clamping, so it never names a speed outside the bounds of its kind.
TEST(TimelineLayout, SpeedsAndBadgesClampedToTheKindsBounds)
{
    struct Text {
        double speed;
        const char *badge;
    };
    // At most two decimals are shown and trailing zeros are dropped. The double nearest to 1.005
    // is slightly below it, so it rounds to 1. This function only formats: 10 stays "10x" although
    // a clip would be held at 8.
    for (const Text &c : {Text{2, "2x"}, Text{1.5, "1.5x"}, Text{0.25, "0.25x"}, Text{0.333, "0.33x"},
                          Text{8, "8x"}, Text{0.1, "0.1x"}, Text{10, "10x"}, Text{1.005, "1x"}})
        EXPECT_EQ(TimelineLayout::speedBadge(c.speed), QString::fromLatin1(c.badge)) << c.speed;

    DocumentRig rig;
    // The clip speeds 12 and 0.01 become 8 and 0.1, and the sound speeds 0.1 and 9 become 0.25 and
    // 4. A speed of 1 has no badge, whether it is stored or left out.
    auto document = rig.make(test::recipeFrom(R"({"segments": [{"file": "a.mp4", "speed": 12},
        {"file": "b.mp4", "speed": 1}, {"file": "c.mp4"}, {"file": "d.mp4", "speed": 0.01},
        {"file": "e.mp4", "speed": 0.5}],
        "layers": [{"file": "l.mp4", "at": 0, "speed": 3}],
        "audio": [{"file": "s.m4a", "at": 0, "speed": 0.1}, {"file": "s.m4a", "at": 0, "speed": 9},
                  {"file": "s.m4a", "at": 0, "speed": 1}, {"file": "s.m4a", "at": 0}]})"));
    // All five clips need a length, because the main lane is empty as long as one placement is
    // missing.
    for (const char *file : {"a.mp4", "b.mp4", "c.mp4", "d.mp4", "e.mp4"})
        document->setSourceDuration(QString::fromLatin1(file), 10);
    struct Shown {
        double speed;
        std::optional<QString> badge;
    };
    // Pairs can be compared as they are, so one check covers the speed used for playing together
    // with the badge drawn for it.
    const auto shown = [](const QList<TimelineItem> &items) {
        QList<std::pair<double, std::optional<QString>>> out;
        for (const TimelineItem &item : items)
            out.append({item.speed, item.badge});
        return out;
    };
    using Pair = std::pair<double, std::optional<QString>>;
    EXPECT_EQ(shown(TimelineLayout::items(Lane{Kind::main, 0}, *document)),
              (QList<Pair>{{8, "8x"}, {1, std::nullopt}, {1, std::nullopt}, {0.1, "0.1x"}, {0.5, "0.5x"}}));
    EXPECT_EQ(shown(TimelineLayout::items(Lane{Kind::layer, 1}, *document)), (QList<Pair>{{3, "3x"}}));
    EXPECT_EQ(shown(TimelineLayout::items(Lane{Kind::audio, 1}, *document)),
              (QList<Pair>{{0.25, "0.25x"}, {4, "4x"}, {1, std::nullopt}, {1, std::nullopt}}));
    // A speed that is not a number plays at the lower bound.
    EXPECT_EQ(TimelineLayout::clampedSpeed(std::nan(""), 0.25, 4), 0.25);
    // Comparisons with a value that is not a number are false, so it could slip through an
    // ordinary clamp. The badge has to show the same lower bound that the speed falls back to.
    EXPECT_EQ(TimelineLayout::badge(std::nan(""), 0.25, 4), QStringLiteral("0.25x"));
}

// The content keeps a finished layout and renews it when the document reports a change. The
// counters show when that happens, which the lanes alone would not if a layout came out the same.
TEST(TimelineContent, LaidOutAnewOnRecipeAndMediaFactChangesOnly)
{
    DocumentRig rig;
    auto document = rig.make(test::recipeFrom(R"({"segments": [{"file": "a.mp4"}],
        "overlays": [{"text": "Title", "start": 0, "duration": 1}]})"));
    TimelineContent content(*document);
    int announced = 0;
    QObject::connect(&content, &TimelineContent::changed, [&announced] { ++announced; });
    // The constructor has already laid out the recipe once, before the signal was connected. From
    // here on the number of layouts is one ahead of the number of announcements.
    EXPECT_EQ(content.layouts(), 1);
    EXPECT_EQ(idsOf(content.lanes()), (QStringList{"text.0", "main"}));
    // Lane 1 is the main lane; it exists, but its clip has no known length yet.
    EXPECT_TRUE(content.items(1).isEmpty());

    document->setSourceDuration(QStringLiteral("a.mp4"), 3);
    // Only a lower bound is checked, as one new length may lead to more than one layout. The next
    // line ties each layout after the first to one announcement.
    EXPECT_GE(announced, 1);
    EXPECT_EQ(announced, content.layouts() - 1);
    ASSERT_EQ(content.items(1).size(), 1);
    EXPECT_EQ(content.items(1).at(0).length, 3);

    // A quiet gesture's live changes and the playhead leave the layout alone until the gesture ends.
    const int settled = announced;
    // Within the gesture the document's recipe changes at once while the content goes on giving
    // the old lanes and times. Code that reads both during a quiet gesture must expect them to
    // differ.
    document->beginGesture(true);
    document->edit([](EditRecipe &recipe) { (*recipe.overlays)[0].track = 4; });
    document->edit([](EditRecipe &recipe) { (*recipe.overlays)[0].start = 2; });
    document->seek(1);
    EXPECT_EQ(announced, settled);
    EXPECT_EQ(idsOf(content.lanes()), (QStringList{"text.0", "main"}));
    EXPECT_EQ(content.items(0).at(0).start, 0);
    document->endGesture();
    // The end of the gesture brings both edits in together: the title is on track 4 and starts at
    // 2 s.
    EXPECT_GT(announced, settled);
    EXPECT_EQ(idsOf(content.lanes()), (QStringList{"text.4", "main"}));
    EXPECT_EQ(content.items(0).at(0).start, 2);

    const qint64 before = content.layouts();
    document->edit([](EditRecipe &recipe) { recipe.music = EditRecipe::Music{.file = "m.m4a"}; });
    // An ordinary edit outside a gesture costs exactly one layout.
    EXPECT_EQ(content.layouts(), before + 1);
    EXPECT_EQ(content.lanes().last(), (Lane{Kind::music, 0}));
    EXPECT_EQ(content.items(2).size(), 1);
    // The lanes are now the text, the main lane and the music, so index 3 is one past the end. An
    // index outside the lanes, on either side, gives an empty list.
    EXPECT_TRUE(content.items(3).isEmpty());
    EXPECT_TRUE(content.items(-1).isEmpty());
}

// With a storyboard in the recipe, generated file names turn into readable labels that take the
// number from the file name and, for a scene, the film's title. The steps check that labels are
// renewed when the title, a file or the storyboard changes.
TEST(TimelineContent, ClipNamesFollowTheFilmTitle)
{
    DocumentRig rig;
    auto document = rig.make(test::recipeFrom(R"({"segments": [{"file": "scene-3-ab.mp4"}],
        "audio": [{"file": "voice-3-ab.m4a", "at": 0}, {"file": "Sounds/hit.m4a", "at": 1}],
        "storyboard": "film", "title": "Harbour"})"));
    document->setSourceDuration(QStringLiteral("scene-3-ab.mp4"), 2);
    TimelineContent content(*document);
    // Collects the labels lane by lane from the top, so the clip comes before the sounds. Both
    // sounds have neither role nor track and share one lane in recipe order.
    const auto labels = [&content] {
        QStringList out;
        for (qsizetype i = 0; i < content.lanes().size(); ++i) {
            for (const TimelineItem &item : content.items(i))
                out.append(item.label);
        }
        return out;
    };
    // A file that does not follow the pattern is shown by its name without the folder:
    // "Sounds/hit.m4a" becomes "hit.m4a".
    EXPECT_EQ(labels(), (QStringList{"Scene 3 · Harbour", "Narration 3", "hit.m4a"}));
    // The film's own title wins over the recipe's from the next layout on; so does the end of the film link.
    document->setFilmTitle(QStringLiteral("Harbour at night"));
    // The marker has no influence on labels. The edit is there to cause the layout that takes up
    // the new title.
    document->edit([](EditRecipe &recipe) { recipe.markers = QList<double>{1}; });
    EXPECT_EQ(labels(), (QStringList{"Scene 3 · Harbour at night", "Narration 3", "hit.m4a"}));
    // A clip whose file changes is named anew, next to the sounds' names kept from before.
    document->setSourceDuration(QStringLiteral("scene-5-ab.mp4"), 2);
    // The length of the new file was set beforehand, so the clip has a placement as soon as the
    // edit is made and does not drop out of the lane.
    document->edit([](EditRecipe &recipe) { recipe.segments[0].file = QStringLiteral("scene-5-ab.mp4"); });
    EXPECT_EQ(labels(), (QStringList{"Scene 5 · Harbour at night", "Narration 3", "hit.m4a"}));
    // The reverse case: only the sound's file changes, and the clip must keep the name it was
    // given in the step before.
    document->edit([](EditRecipe &recipe) { (*recipe.audio)[0].file = QStringLiteral("voice-4-ab.m4a"); });
    EXPECT_EQ(labels(), (QStringList{"Scene 5 · Harbour at night", "Narration 4", "hit.m4a"}));
    // Without the storyboard the plain file names return, even though both titles are still set.
    document->edit([](EditRecipe &recipe) { recipe.storyboard.reset(); });
    EXPECT_EQ(labels(), (QStringList{"scene-5-ab.mp4", "voice-4-ab.m4a", "hit.m4a"}));
}

} // namespace
} // namespace tessary::editstudio
