// Moving items on the timeline: the snap rule and its targets, the stored drop time, the track a vertical drag
// reaches per kind, the place a main-track clip is reordered to; then moves through the canvas offscreen.
#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editstudio/timeline/EditStudioTimeline.h"
#include "Tessary/editstudio/timeline/TimelineContent.h"
#include "Tessary/editstudio/timeline/TimelineDrags.h"
#include "Tessary/editstudio/timeline/TimelineRules.h"
#include "Tessary/platform/Defaults.h"
#include "tests/editlab/document/EditLabDocumentTestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace tessary::editstudio {
namespace {

using Selection = EditLabSelection;
using Kind = TimelineLayout::Kind;
using Lane = TimelineLayout::Lane;

// The reach is fixed on screen, so it shrinks in seconds as the zoom grows: 8 points divided by
// the points per second. Both ends of the moved item are tried against each target, and the closer
// match decides how far the start shifts.
TEST(TimelineDrags, SnappingToTheNearestTargetWithinEightPoints)
{
    // At 100 points per second the reach is 0.08 s.
    struct Case {
        // Each row gives a start and a length in seconds, the targets in list order and the start
        // expected back. What comes back is a start even when the end of the item did the
        // snapping.
        const char *name;
        double start;
        double length;
        QList<double> targets;
        double snapped;
    };
    // In the second row the end lies at 1.97 + 3 = 4.97, 0.015 short of 4.985, so the start
    // becomes 4.985 - 3 = 1.985. In the tie both targets are 0.05 away, and "earlier" means first
    // in the list, not earlier in time: 1.05 wins over 0.95. In the row after it the end, 1.1, is
    // as near to 1.05 as the start is; snapping the end would give 0.95.
    const Case cases[] = {
        {"start to an item's end", 1.97, 3, {2.0}, 2.0},
        {"end to the playhead", 1.97, 3, {4.985}, 1.985},
        {"out of reach", 1.5, 3, {2.0}, 1.5},
        {"a tie goes to the earlier target", 1.0, 3, {1.05, 0.95}, 1.05},
        {"at one target the start wins", 1.0, 0.1, {1.05}, 1.05},
        {"the nearer of two", 1.0, 3, {1.07, 1.02}, 1.02},
        {"never before the film", -0.5, 1, {}, 0},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(timeline::snappedStart(c.start, c.length, c.targets, 100), c.snapped) << c.name;

    // The targets: 0, the playhead, each cut, then every other item's ends.
    TimelineItem other;
    other.selection = Selection::overlay(1);
    other.start = 6;
    other.length = 1;
    TimelineItem dragged;
    dragged.selection = Selection::overlay(0);
    dragged.start = 9;
    dragged.length = 2;
    // A placement is a start and a length, so {4, 3} yields 4 and 7. The dragged item's own ends,
    // 9 and 11, must stay out, or it would keep snapping back to where it came from. Repeated
    // values are kept, and the order matters because ties go to the first target.
    const QList<double> targets = timeline::snapTargets(2.5, {{0, 4}, {4, 3}}, {{dragged, other}}, Selection::overlay(0));
    EXPECT_EQ(targets, (QList<double>{0, 2.5, 0, 4, 4, 7, 6, 7}));
}

// Both rules turn screen travel into recipe values: one gives a time rounded to hundredths of a
// second, the other an index in the clip list.
TEST(TimelineDrags, DropTimesAndReorderPlaces)
{
    // The arguments are the old start, the travel in points and the points per second. 12.5 points
    // are 0.125 s, which rounds up to 0.13, while 12.49 points stay at 0.12.
    EXPECT_DOUBLE_EQ(timeline::dropTime(0, 12.5, 100), 0.13) << "halves away from zero";
    EXPECT_DOUBLE_EQ(timeline::dropTime(0, 12.49, 100), 0.12);
    // 300 points to the left are 3 s, which would put the start at -2; it is held at 0.
    EXPECT_DOUBLE_EQ(timeline::dropTime(1, -300, 100), 0) << "never before the film";

    // Four clips of 2 s; the centre of the dragged clip decides its place.
    const QList<EditRecipe::Placement> clips = {{0, 2}, {2, 2}, {4, 2}, {6, 2}};
    // The last argument is the time of the dragged clip's centre, not its start. Clip 0 covers 0
    // to 2 s, so a centre of 1 is where it already lies.
    EXPECT_EQ(timeline::reorderIndex(clips, 0, 1), 0) << "left in place";
    // The other centres are at 3, 5 and 7 s. A centre of 5.5 has passed the first two, so two
    // clips come before the dragged one and its new index is 2.
    EXPECT_EQ(timeline::reorderIndex(clips, 0, 5.5), 2) << "past two later centres";
    EXPECT_EQ(timeline::reorderIndex(clips, 0, 50), 3) << "past the end: the last";
    // The other centres are now 1, 3 and 5 s; 0.5 lies before all of them.
    EXPECT_EQ(timeline::reorderIndex(clips, 3, 0.5), 0);
    // An empty clip list must still give an index, 0, rather than read a clip that is not there.
    EXPECT_EQ(timeline::reorderIndex({}, 0, 3), 0);
}

// The result depends on the rows present, not on arithmetic with track numbers alone: a step onto
// an existing lane takes that lane's track, and only a step beyond the outermost lane of the kind
// makes a new number.
TEST(TimelineDrags, AVerticalDragPicksTheTrackByKind)
{
    const auto lanes = [](std::initializer_list<std::pair<Kind, qint64>> rows) {
        QList<Lane> made;
        for (const auto &[kind, index] : rows)
            made.append(Lane{kind, index});
        return made;
    };
    // The height is the vertical travel in points, negative upwards. An empty track means that the
    // drag leaves the track alone, which differs from naming the current track again: 13 points up
    // give no track, 14 points up give track 1.
    struct Case {
        const char *name;
        QList<Lane> lanes;
        Lane lane;
        double height;
        std::optional<qint64> track;
    };
    // Rows run from top to bottom. Text and layers lie above the main lane with the highest track
    // on top, so up means a higher track. Text track 2 is left out on purpose of the rows: one row
    // up from track 1 is track 3.
    const QList<Lane> text = lanes({{Kind::text, 3}, {Kind::text, 1}, {Kind::text, 0}, {Kind::main, 0}});
    const QList<Lane> layers = lanes({{Kind::layer, 2}, {Kind::layer, 1}, {Kind::main, 0}});
    // Sounds lie below the main lane with the lowest track on top, so the direction is reversed:
    // up means a lower track and down a higher one.
    const QList<Lane> sounds = lanes({{Kind::main, 0}, {Kind::audio, 0}, {Kind::audio, 1}, {Kind::audio, 2}});
    // Without a lane for track 0, sound 1 is the topmost sound, and moving it up gives 1 - 1 = 0.
    // With track 0 present the same rule gives -1 in the row for sound 0.
    const QList<Lane> upperSounds = lanes({{Kind::main, 0}, {Kind::audio, 1}, {Kind::audio, 2}});
    const Case cases[] = {
        {"up 15 points: one text lane up", text, {Kind::text, 1}, -15, 3},
        {"up 14 points: past the threshold, no step", text, {Kind::text, 1}, -14, 1},
        {"up 13 points: the threshold keeps the track", text, {Kind::text, 1}, -13, std::nullopt},
        {"the top text lane up: a new track", text, {Kind::text, 3}, -30, 4},
        {"the bottom text lane down: stays at 0", text, {Kind::text, 0}, 30, 0},
        {"layer 1 down: stays at 1", layers, {Kind::layer, 1}, 50, 1},
        {"layer 2 up: a new track 3", layers, {Kind::layer, 2}, -50, 3},
        {"sound 0 up: the lowest less one", sounds, {Kind::audio, 0}, -42, -1},
        {"sound 1 up past the top: track 0", upperSounds, {Kind::audio, 1}, -42, 0},
        {"sound 2 down past the bottom: track 3", upperSounds, {Kind::audio, 2}, 42, 3},
        {"the main track keeps its place", sounds, {Kind::main, 0}, 200, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(timeline::targetTrack(c.lanes, c.lane, c.height), c.track) << c.name;
}

// Two stills of 4 s, a title from 1 s for 2 s, a layer from 2 s on its locked track and a sound from 0.5 s.
EditRecipe film()
{
    // The layer names no track and so lies on layer track 1, whose lane id, layer.1, is the key
    // that carries the lock.
    return EditRecipe::fromProjectFile(QByteArray(R"({
        "segments": [{"file": "a.png", "end": 4}, {"file": "b.png", "end": 4}],
        "overlays": [{"text": "Hello", "start": 1, "duration": 2}],
        "layers": [{"file": "l.png", "at": 2, "duration": 3}],
        "audio": [{"file": "s.m4a", "at": 0.5}],
        "tracks": {"layer.1": {"locked": true}}})"));
}

// The member order matters: the timeline is built on a reference to the document, and members are
// destroyed in reverse, so the timeline goes first.
struct MoveRig {
    editlab::test::DocumentRig rig;
    std::shared_ptr<MemoryDefaults> defaults = std::make_shared<MemoryDefaults>();
    std::unique_ptr<editlab::EditLabDocument> document;
    std::unique_ptr<EditStudioTimeline> timeline;

    // Afterwards the film lies on a shown canvas at 100 points per second, so one point of mouse
    // travel is 0.01 s in the tests below.
    MoveRig()
    {
        document = rig.make(film(), rig.path(QStringLiteral("F.editlab.json")));
        // The sound is 3 s long.
        document->setSourceDuration(QStringLiteral("s.m4a"), 3);
        document->refreshPlacements();
        defaults->setValue(QStringLiteral("EditStudio.pps"), 100.0);
        timeline = std::make_unique<EditStudioTimeline>(*document, defaults);
        timeline->resize(1122, 420);
        timeline->show();
        // The pending events run first so that the fitting happens before the zoom is set again;
        // otherwise it could replace the 100 just set.
        QCoreApplication::processEvents();
        // The film is fitted to the pane once it has a length: the zoom is set after that.
        timeline->setPps(100);
        QCoreApplication::processEvents();
    }
    [[nodiscard]] TimelineCanvas &canvas() const { return *timeline->canvas(); }
    [[nodiscard]] QWidget *viewport() const { return canvas().viewport(); }
    // Finds the topmost lane of a kind, or -1 when there is none. `at` passes the index straight
    // on, so the tests ask only for kinds that `film` contains.
    [[nodiscard]] qsizetype lane(Kind kind) const
    {
        const QList<Lane> &lanes = timeline->content().lanes();
        for (qsizetype i = 0; i < lanes.size(); ++i) {
            if (lanes[i].kind == kind)
                return i;
        }
        return -1;
    }
    // Gives a viewport position at a time and at mid-height of the lane's content. Callers choose
    // a time inside the item they want to press.
    [[nodiscard]] QPoint at(double seconds, Kind kind) const
    {
        const qsizetype index = lane(kind);
        return QPointF(canvas().viewX(seconds), canvas().viewLaneTop(index) + 2 + timeline::laneContentHeight(kind) / 2)
            .toPoint();
    }
    // Presses at `from`, moves in two steps by `by` and lets go.
    void drag(QPoint from, QPoint by) const
    {
        // The release is at the same point as the last move, so the drop uses the travel last
        // shown. The button stays down through both moves, and the events are run before the
        // recipe is read.
        QTest::mousePress(viewport(), Qt::LeftButton, {}, from);
        QTest::mouseMove(viewport(), from + by / 2);
        QTest::mouseMove(viewport(), from + by);
        QTest::mouseRelease(viewport(), Qt::LeftButton, {}, from + by);
        QCoreApplication::processEvents();
    }
};

// The title starts at 1 s and lasts 2 s. The drags are checked through the recipe, and undo shows
// where one step ends and the next begins.
TEST(TimelineMoves, ATitleMovesAndSnapsInOneUndoStepEach)
{
    MoveRig pane;
    // The distances below are in points and the expected times in seconds, so they hold only at
    // this zoom.
    ASSERT_DOUBLE_EQ(pane.canvas().pps(), 100);
    // Reads the recipe anew at each call, since every drag and undo changes it.
    const auto title = [&] { return pane.document->recipe().overlays->at(0); };
    const EditRecipe before = pane.document->recipe();
    // 97 points right: 1.97 s snaps to the layer's start at 2 s.
    pane.drag(pane.at(1.5, Kind::text), QPoint(97, 0));
    // The end, at 3.97 s, is just as close to the cut between the clips at 4 s; snapping there
    // would also put the start at 2 s.
    EXPECT_DOUBLE_EQ(title().start, 2.0);
    EXPECT_EQ(pane.document->selection(), Selection::overlay(0));
    pane.document->undo();
    EXPECT_EQ(pane.document->recipe(), before) << "the move is one step";

    // Without snapping the same drag lands at 1.97 s; a second move right after is its own step.
    pane.timeline->toggleSnapping();
    pane.drag(pane.at(1.5, Kind::text), QPoint(97, 0));
    EXPECT_DOUBLE_EQ(title().start, 1.97);
    // The title now covers 1.97 to 3.97 s, so the press at 2.5 s hits it. 300 points left would
    // put it at -1.03 s.
    pane.drag(pane.at(2.5, Kind::text), QPoint(-300, 0));
    EXPECT_DOUBLE_EQ(title().start, 0) << "not before the film";
    // Had the two drags been merged into one step, this undo would bring back 1 s instead of 1.97
    // s.
    pane.document->undo();
    EXPECT_DOUBLE_EQ(title().start, 1.97);

    // A press that does not travel 4 points moves nothing.
    const EditRecipe still = pane.document->recipe();
    // Snapping is off here, so a drag of 3 points that did count would show as a start of 2 s.
    pane.drag(pane.at(2.5, Kind::text), QPoint(3, 0));
    EXPECT_EQ(pane.document->recipe(), still);
}

TEST(TimelineMoves, ClipsReorderLockedLanesStayAndEscapeCancels)
{
    MoveRig pane;
    // Clip 0 dragged so its middle passes clip 1's: it becomes the second clip, in one step.
    pane.drag(pane.at(1, Kind::main), QPoint(500, 40));
    EXPECT_EQ(pane.document->recipe().segments[0].file, QStringLiteral("b.png"));
    EXPECT_EQ(pane.document->recipe().segments[1].file, QStringLiteral("a.png"));
    pane.document->undo();
    EXPECT_EQ(pane.document->recipe().segments[0].file, QStringLiteral("a.png"));

    // The layer's lane is locked: it does not move.
    const EditRecipe before = pane.document->recipe();
    // The press at 3 s is on the layer, which covers 2 to 5 s; without the lock, it would move by
    // 1 s.
    pane.drag(pane.at(3, Kind::layer), QPoint(100, 0));
    EXPECT_EQ(pane.document->recipe(), before);

    // A sound dragged one row up would go to a new track; Escape ends the move and nothing changes.
    const QPoint from = pane.at(1, Kind::audio);
    // The mouse is driven by hand here because `drag` would release the button before Escape can
    // be pressed.
    QTest::mousePress(pane.viewport(), Qt::LeftButton, {}, from);
    // The press alone selects the sound, before any travel.
    ASSERT_EQ(pane.document->selection(), Selection::cue(0));
    QTest::mouseMove(pane.viewport(), from + QPoint(25, 0));
    QTest::mouseMove(pane.viewport(), from + QPoint(50, 0));
    ASSERT_TRUE(pane.canvas().moving().has_value());
    EXPECT_EQ(pane.canvas().moving()->first, Selection::cue(0));
    QTest::mouseMove(pane.viewport(), from + QPoint(120, -30));
    test::saveUiScreenshot(*pane.timeline, QStringLiteral("timeline-moving"));
    // Escape comes while the button is still down. The release that follows is at a point where a
    // live move would have changed both time and track, so it must not drop anything.
    QTest::keyClick(pane.viewport(), Qt::Key_Escape);
    EXPECT_FALSE(pane.canvas().moving().has_value());
    QTest::mouseRelease(pane.viewport(), Qt::LeftButton, {}, from + QPoint(120, -30));
    EXPECT_EQ(pane.document->recipe(), before);

    // A sound without a role lies on the effects sound lane (track 1). Dragged 42 points down, past the bottom sound
    // lane: a new track 2, and 0.5 s later (the title's start is there).
    pane.drag(from, QPoint(50, 42));
    // The sound goes from 0.5 s to 1 s by 50 points. The cancelled move left it in place, so the
    // old press position still hits it.
    EXPECT_DOUBLE_EQ(pane.document->recipe().audio->at(0).at, 1.0);
    EXPECT_EQ(pane.document->recipe().audio->at(0).track, 2);
}

} // namespace
} // namespace tessary::editstudio

namespace tessary::editstudio {
namespace {

// The command lists are compared in order, as a menu would show them. Then each command is run on
// the document directly, without the canvas.
TEST(TimelineItemMenu, EachCommandActsOnTheClickedItem)
{
    using timeline::ItemCommand;
    EXPECT_EQ(timeline::itemCommands(Selection::segment(0)),
              (QList<ItemCommand>{ItemCommand::split, ItemCommand::copy, ItemCommand::duplicate, ItemCommand::extractAudio,
                                  ItemCommand::repeatClip, ItemCommand::remove}));
    EXPECT_EQ(timeline::itemCommands(Selection::layer(0)),
              (QList<ItemCommand>{ItemCommand::split, ItemCommand::copy, ItemCommand::duplicate,
                                  ItemCommand::moveToPlayhead, ItemCommand::remove}));
    EXPECT_EQ(timeline::itemCommands(Selection::cue(0)),
              (QList<ItemCommand>{ItemCommand::split, ItemCommand::copy, ItemCommand::duplicate, ItemCommand::remove}));

    // The check receives the document as well as the recipe, because the clipboard and the
    // selection are read from the document.
    struct Case {
        const char *name;
        Selection item;
        ItemCommand command;
        std::function<bool(const EditRecipe &, const editlab::EditLabDocument &)> done;
    };
    // The playhead is at 1.5 s, inside the title's 1 to 3 s, so there is something to split, and
    // it is the new start expected of the layer. The repeated clip goes directly after its
    // original, at index 1, and pushes b.png to index 2.
    const Case cases[] = {
        {"split the title at the playhead", Selection::overlay(0), ItemCommand::split,
         [](const EditRecipe &r, const auto &) { return r.overlays->size() == 2; }},
        {"copy the sound", Selection::cue(0), ItemCommand::copy,
         [](const EditRecipe &, const auto &d) { return d.clipboard().has_value(); }},
        {"duplicate the title", Selection::overlay(0), ItemCommand::duplicate,
         [](const EditRecipe &r, const auto &) { return r.overlays->size() == 2; }},
        {"extract the clip's sound", Selection::segment(1), ItemCommand::extractAudio,
         [](const EditRecipe &r, const auto &) { return r.segments[1].mute == true && r.audio->size() == 2; }},
        {"repeat the first clip and select the copy", Selection::segment(0), ItemCommand::repeatClip,
         [](const EditRecipe &r, const auto &d) {
             return r.segments.size() == 3 && r.segments[1].file == u"a.png" && d.selection() == Selection::segment(1);
         }},
        {"the layer to the playhead", Selection::layer(0), ItemCommand::moveToPlayhead,
         [](const EditRecipe &r, const auto &) { return r.layers->at(0).at == 1.5; }},
        {"delete the sound", Selection::cue(0), ItemCommand::remove,
         [](const EditRecipe &r, const auto &) { return !r.audio || r.audio->isEmpty(); }},
    };
    for (const Case &c : cases) {
        // A new document for each case keeps one command's clipboard, selection and undo steps out
        // of the next.
        editlab::test::DocumentRig rig;
        auto document = rig.make(film());
        document->refreshPlacements();
        document->seek(1.5);
        // The selection is moved off the item first, so the command has to act on the item it is
        // given and not on whatever is selected.
        document->setSelection(Selection::project());
        timeline::runItemCommand(*document, c.item, c.command);
        EXPECT_TRUE(c.done(document->recipe(), *document)) << c.name;
        // A command that changes two things, such as muting the clip and adding its sound, must be
        // undone by one step.
        document->undo();
        EXPECT_EQ(document->recipe(), film()) << c.name << ": one step";
    }
}

TEST(TimelineItemMenu, TheCanvasOffersTheClickedItemsMenu)
{
    MoveRig pane;
    const QPoint on = pane.at(1.5, Kind::text);
    QContextMenuEvent press(QContextMenuEvent::Mouse, on, pane.viewport()->mapToGlobal(on));
    // The event is handled before this call returns, so the menu has to be left open without
    // blocking; the next line looks it up by its object name.
    QCoreApplication::sendEvent(pane.viewport(), &press);
    auto *menu = pane.canvas().findChild<QMenu *>(QStringLiteral("studio.timeline.itemMenu"));
    ASSERT_NE(menu, nullptr);
    // Separators are written as "|" so that the grouping is compared along with the texts.
    QStringList texts;
    for (QAction *action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("|") : action->text());
    EXPECT_EQ(texts, (QStringList{"Split", "Copy", "Duplicate", "|", "Delete"}));
    EXPECT_EQ(menu->actions()[0]->shortcut(), QKeySequence(QStringLiteral("Ctrl+B")));
    // Triggering the action runs the command without a click on the popup. The last entry is
    // Delete, as the list above has just shown.
    menu->actions().last()->trigger();
    EXPECT_TRUE(!pane.document->recipe().overlays || pane.document->recipe().overlays->isEmpty()) << "the title is deleted";
    menu->close();
}

} // namespace
} // namespace tessary::editstudio
