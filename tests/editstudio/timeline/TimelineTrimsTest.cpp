// Trimming items at their ends: the arithmetic per kind with its minimums and the source's bounds, the refusal while
// a clip's length is unknown, the live preview and its shifts, then trims through the canvas offscreen.
#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editstudio/kit/StudioColors.h"
#include "Tessary/editstudio/timeline/EditStudioTimeline.h"
#include "Tessary/editstudio/timeline/TimelineContent.h"
#include "Tessary/editstudio/timeline/TimelineRules.h"
#include "Tessary/editstudio/timeline/TimelineTrims.h"
#include "Tessary/platform/Defaults.h"
#include "tests/editlab/document/EditLabDocumentTestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace tessary::editstudio {
namespace {

using Selection = EditLabSelection;
using Kind = TimelineLayout::Kind;
using timeline::TrimOrigin;

// Applies a trim to a copy so that one recipe can serve many cases. A refused trim returns the
// copy unchanged, which looks like a trim without effect; refusals are therefore checked on
// trimChange itself.
EditRecipe trimmed(const EditRecipe &recipe, const Selection &item, bool leading, double delta, const TrimOrigin &origin)
{
    EditRecipe copy = recipe;
    // The change is a callable computed from the untouched recipe; nothing is edited until it is
    // called with the copy.
    const std::optional<timeline::TrimChange> change = timeline::trimChange(recipe, item, leading, delta, origin);
    if (change)
        (*change)(copy);
    return copy;
}

TEST(TimelineTrims, EachKindKeepsItsMinimumAndItsSourcesBounds)
{
    // The speeds matter below: one second of dragging covers two seconds of the clip's source, but
    // half a second of the sound's.
    const EditRecipe recipe = EditRecipe::fromProjectFile(QByteArray(R"({
        "segments": [{"file": "a.mov", "start": 2, "end": 5, "speed": 2}],
        "overlays": [{"text": "t", "start": 0.5, "duration": 2}],
        "layers": [{"file": "still.png", "at": 1, "duration": 3}, {"file": "l.mov", "at": 1, "start": 5}],
        "audio": [{"file": "s.m4a", "at": 2, "start": 1, "speed": 0.5}]})"));
    // In order: place in the film, length there, source start, source end, length of the source.
    // The length follows from the speed: (5 - 2) / 2 = 1.5.
    const TrimOrigin clip{0, 1.5, 2.0, 5.0, 10.0};
    // 2 + 1 × 2 = 4: the drag is in film seconds, the start in source seconds.
    EXPECT_EQ(trimmed(recipe, Selection::segment(0), true, 1, clip).segments[0].start, 4.0);
    // 2 + 3 × 2 = 8 would pass the end at 5, so the start stops 0.1 s of source before it.
    EXPECT_DOUBLE_EQ(trimmed(recipe, Selection::segment(0), true, 3, clip).segments[0].start.value(), 4.9)
        << "a window of 0.1 s stays";
    // 5 + 10 × 2 = 25 is cut back to the 10 s the source has.
    EXPECT_EQ(trimmed(recipe, Selection::segment(0), false, 10, clip).segments[0].end, 10.0) << "the source's end";
    EXPECT_EQ(timeline::trimChange(recipe, Selection::segment(0), false, 1, TrimOrigin{0, 1.5, 2.0, 5.0, std::nullopt}),
              std::nullopt)
        << "the right end of a clip whose length is unknown";

    EXPECT_EQ(trimmed(recipe, Selection::layer(0), false, -5, TrimOrigin{1, 3, 0.0, {}, {}}).layers->at(0).duration, 0.2)
        << "a still keeps 0.2 s";
    // A still has no source to run out of, so its left end moves freely until the film's start: of
    // the 2 s asked, 1 s is possible, and the duration grows from 3 to 4 s.
    const EditRecipe stillLeft = trimmed(recipe, Selection::layer(0), true, -2, TrimOrigin{1, 3, 0.0, {}, {}});
    EXPECT_EQ(stillLeft.layers->at(0).at, 0) << "not before the film";
    EXPECT_EQ(stillLeft.layers->at(0).duration, 4);

    // The film's start allows 1 of the 3 seconds; the source start goes back by that same second,
    // 5 - 1 = 4, not by the whole drag.
    const EditRecipe layerLeft = trimmed(recipe, Selection::layer(1), true, -3, TrimOrigin{1, 2, 5.0, {}, {}});
    EXPECT_EQ(layerLeft.layers->at(1).at, 0);
    EXPECT_EQ(layerLeft.layers->at(1).start, 4.0) << "the right end stays at 6 s";

    // There are 2 s of film before the sound, and its one spare source second also lasts 2 s at
    // half speed, so place and source start reach zero together.
    const EditRecipe soundLeft = trimmed(recipe, Selection::cue(0), true, -5, TrimOrigin{2, 4, 1.0, {}, {}});
    EXPECT_EQ(soundLeft.audio->at(0).at, 0) << "stopped by the film's start first";
    EXPECT_EQ(soundLeft.audio->at(0).start, 0.0);
    // 3 + 2 × 0.5 = 4 would run past the source's 3.5 s.
    EXPECT_EQ(trimmed(recipe, Selection::cue(0), false, 2, TrimOrigin{2, 4, 1.0, 3.0, 3.5}).audio->at(0).end, 3.5)
        << "not past the sound's end";

    // Half a second is available before the title, so 1 s asked becomes 0.5 s and the duration 2.5
    // s; its right end stays at 2.5 s.
    const EditRecipe titleLeft = trimmed(recipe, Selection::overlay(0), true, -1, TrimOrigin{0.5, 2, {}, {}, {}});
    EXPECT_EQ(titleLeft.overlays->at(0).start, 0);
    EXPECT_EQ(titleLeft.overlays->at(0).duration, 2.5);
    EXPECT_EQ(trimmed(recipe, Selection::overlay(0), false, -3, TrimOrigin{0.5, 2, {}, {}, {}}).overlays->at(0).duration,
              0.2);
    // Music has no ends to trim, and an index past the list must be refused rather than read.
    EXPECT_EQ(timeline::trimChange(recipe, Selection::music(), true, 1, TrimOrigin{}), std::nullopt);
    EXPECT_EQ(timeline::trimChange(recipe, Selection::overlay(4), true, 1, TrimOrigin{}), std::nullopt);
}

// Three movie clips of 4 s each (their files 10 s long) at 25 fps, a title.
EditRecipe film()
{
    // Clips follow one another, so the cuts lie at 4 and 8 s and the title spans 1 to 3 s. The
    // tests below aim the pointer at these times.
    return EditRecipe::fromProjectFile(QByteArray(R"({
        "output": {"fps": 25},
        "segments": [{"file": "a.mov", "end": 4}, {"file": "b.mov", "end": 4}, {"file": "c.mov", "end": 4}],
        "overlays": [{"text": "Hello", "start": 1, "duration": 2}]})"));
}

// A shown pane on a real document, with the trim previews recorded. Members are destroyed in
// reverse order, so the timeline goes before the document it was given by reference, and the
// document before the rig that made it; keep the declarations in this order.
struct TrimRig {
    editlab::test::DocumentRig rig;
    std::shared_ptr<MemoryDefaults> defaults = std::make_shared<MemoryDefaults>();
    std::unique_ptr<editlab::EditLabDocument> document;
    std::unique_ptr<EditStudioTimeline> timeline;
    QList<editlab::EditStudioTrimLive::State> states;

    TrimRig()
    {
        document = rig.make(film(), rig.path(QStringLiteral("F.editlab.json")));
        // The lengths are supplied by hand because the right end of a clip of unknown length
        // cannot be trimmed. Ten seconds leave room beyond the 4 s in use.
        for (const char *file : {"a.mov", "b.mov", "c.mov"})
            document->setSourceDuration(QString::fromLatin1(file), 10);
        document->refreshPlacements();
        timeline = std::make_unique<EditStudioTimeline>(*document, defaults);
        timeline->resize(1400, 420);
        timeline->show();
        QCoreApplication::processEvents();
        // With 100 points to the second, a drag of 50 points is 0.5 s in the tests below.
        timeline->setPps(100);
        QCoreApplication::processEvents();
        // The signal also comes when the preview is cleared; empty states are skipped, so the list
        // counts published previews and not their end.
        QObject::connect(&document->trimLive(), &editlab::EditStudioTrimLive::stateChanged, [this] {
            if (document->trimLive().state())
                states.append(*document->trimLive().state());
        });
    }
    [[nodiscard]] TimelineCanvas &canvas() const { return *timeline->canvas(); }
    [[nodiscard]] QWidget *viewport() const { return canvas().viewport(); }
    // Viewport point of a time on the first lane of a kind. It uses the canvas's current scroll
    // and zoom, so ask again after anything that may have moved the view.
    [[nodiscard]] QPoint at(double seconds, Kind kind) const
    {
        const QList<TimelineLayout::Lane> &lanes = timeline->content().lanes();
        for (qsizetype i = 0; i < lanes.size(); ++i) {
            // Near the block's top: the cut's badge sits in the middle of the main track.
            if (lanes[i].kind == kind)
                return QPointF(canvas().viewX(seconds), canvas().viewLaneTop(i) + 10).toPoint();
        }
        // A lane that is not there gives the viewport's origin, not a failure.
        return {};
    }
};

TEST(TimelineTrims, TheRightEndOfAClipPreviewsTheShiftAndCommitsOneStep)
{
    TrimRig pane;
    ASSERT_DOUBLE_EQ(pane.canvas().pps(), 100);
    const EditRecipe before = pane.document->recipe();
    // 5 points in from clip 0's right end, dragged 1 s to the left.
    const QPoint from = pane.at(4, Kind::main) - QPoint(5, 0);
    // The cut at 4 s is shared by two clips; pressing on its left side takes hold of clip 0's
    // right end.
    QTest::mousePress(pane.viewport(), Qt::LeftButton, {}, from);
    ASSERT_TRUE(pane.canvas().trimming().has_value());
    // The second member tells the leading end from the trailing one.
    EXPECT_FALSE(pane.canvas().trimming()->second) << "the right end";
    QTest::mouseMove(pane.viewport(), from - QPoint(50, 0));
    QTest::mouseMove(pane.viewport(), from - QPoint(100, 0));
    // Repeats the previous position on purpose: the state stays the same, so the count of
    // published states below must remain 2.
    QTest::mouseMove(pane.viewport(), from - QPoint(100, 0));
    ASSERT_TRUE(pane.document->trimLive().state().has_value());
    // Copied, because the release further down clears the live state.
    const editlab::EditStudioTrimLive::State live = *pane.document->trimLive().state();
    EXPECT_EQ(live.index, 0);
    // 4 s less the 1 s dragged. The later clips are drawn 1 s to the left to close the gap, while
    // nothing before the clip moves.
    EXPECT_DOUBLE_EQ(live.length, 3);
    EXPECT_DOUBLE_EQ(live.shiftAfter, -1);
    EXPECT_DOUBLE_EQ(live.shiftBefore, 0);
    EXPECT_EQ(pane.states.size(), 2) << "published only when it changed";
    EXPECT_EQ(pane.document->recipe(), before) << "nothing is changed while the trim runs";
    test::saveUiScreenshot(*pane.timeline, QStringLiteral("timeline-trimming"));
    QTest::mouseRelease(pane.viewport(), Qt::LeftButton, {}, from - QPoint(100, 0));
    // The pointer is let go at 2.95 s, yet the end is 3: the drag counts from the press, so the 5
    // points between pointer and edge do not enter the result.
    EXPECT_DOUBLE_EQ(pane.document->recipe().segments[0].end.value(), 3);
    EXPECT_FALSE(pane.document->trimLive().state().has_value());
    EXPECT_FALSE(pane.document->trimLive().scrollNudge().has_value()) << "a right trim asks no nudge";
    // A single undo has to restore the recipe, which shows that the moves in between left no steps
    // of their own.
    pane.document->undo();
    EXPECT_EQ(pane.document->recipe(), before) << "one step";
}

TEST(TimelineTrims, TheLeftEndNudgesTheScrollAndEscapeDropsATrim)
{
    TrimRig pane;
    // Clip 1's left end dragged half a second right: the clips before it are drawn moved; after the change a nudge of
    // -50 points puts the view back.
    const QPoint from = pane.at(4, Kind::main) + QPoint(5, 0);
    // The same cut as in the test above, pressed from its right side, so it is clip 1's left end
    // that is taken.
    QTest::mousePress(pane.viewport(), Qt::LeftButton, {}, from);
    ASSERT_TRUE(pane.canvas().trimming().has_value());
    EXPECT_TRUE(pane.canvas().trimming()->second);
    // Pressing an end also selects its block.
    EXPECT_EQ(pane.document->selection(), Selection::segment(1));
    QTest::mouseMove(pane.viewport(), from + QPoint(50, 0));
    ASSERT_TRUE(pane.document->trimLive().state().has_value());
    // During the drag the edge follows the pointer, so the clips before it are shown 0.5 s further
    // right.
    EXPECT_DOUBLE_EQ(pane.document->trimLive().state()->shiftBefore, 0.5);
    QTest::mouseRelease(pane.viewport(), Qt::LeftButton, {}, from + QPoint(50, 0));
    // The clip named no start, so the drag counts from 0. Once committed it begins at 4 s of the
    // film again, which is why the view needs 0.5 s × 100 = 50 points of correction.
    EXPECT_DOUBLE_EQ(pane.document->recipe().segments[1].start.value(), 0.5);
    ASSERT_TRUE(pane.document->trimLive().scrollNudge().has_value());
    EXPECT_DOUBLE_EQ(pane.document->trimLive().scrollNudge()->points, -50);

    // The title's right end: Escape mid-trim leaves it and clears the preview.
    const EditRecipe before = pane.document->recipe();
    // Asked for after the first trim, since the view may have scrolled. The recipe above is also
    // taken after it, so the last comparison concerns the title alone.
    const QPoint end = pane.at(3, Kind::text) - QPoint(4, 0);
    QTest::mousePress(pane.viewport(), Qt::LeftButton, {}, end);
    QTest::mouseMove(pane.viewport(), end + QPoint(80, 0));
    ASSERT_TRUE(pane.document->trimLive().state().has_value());
    // 2 s plus 80 points at 100 per second.
    EXPECT_DOUBLE_EQ(pane.document->trimLive().state()->length, 2.8);
    // The button is still down at this point; the release that follows must find no trim left to
    // commit.
    QTest::keyClick(pane.viewport(), Qt::Key_Escape);
    EXPECT_FALSE(pane.document->trimLive().state().has_value());
    QTest::mouseRelease(pane.viewport(), Qt::LeftButton, {}, end + QPoint(80, 0));
    EXPECT_EQ(pane.document->recipe(), before);
}

// Where a lane's blocks lie on screen: their top and bottom in the viewport.
std::pair<double, double> laneSpan(const TrimRig &pane, Kind kind)
{
    const QList<TimelineLayout::Lane> &lanes = pane.timeline->content().lanes();
    for (qsizetype i = 0; i < lanes.size(); ++i) {
        if (lanes[i].kind == kind) {
            // Blocks begin 2 points below their lane's top.
            const double top = pane.canvas().viewLaneTop(i) + 2;
            return {top, top + timeline::laneContentHeight(kind)};
        }
    }
    return {};
}

TEST(TimelineTrims, AHoveredBlockShowsItsGripsAndKeyframesAreMarkedAlongTheBottom)
{
    TrimRig pane;
    // The title (1 s … 3 s) gets keyframes at 0.5 s and 1.5 s of its own time.
    EditRecipe keyed = pane.document->recipe();
    (*keyed.overlays)[0].keyframes = QList<EditRecipe::Keyframe>{{0.5, 1.2}, {1.5, 1.0}};
    // Goes through the document's own edit call so that the pane hears of the change; the events
    // run next, before any position is read.
    pane.document->editRecipe([&](EditRecipe &recipe) { recipe = keyed; });
    QCoreApplication::processEvents();

    const double top = laneSpan(pane, Kind::main).first;
    // Clip 1's right grip sits 6 points in from its end (8 s); above the cut's badge in the block's middle.
    const QPoint grip(qRound(pane.canvas().viewX(8) - 6), qRound(top + 12));
    // Takes a new picture at each call, so the same point can be compared before, during and after
    // the hover.
    const auto brightness = [&](QPoint at) { return QColor(pane.viewport()->grab().toImage().pixel(at)).lightness(); };
    EXPECT_LT(brightness(grip), 150) << "no grips on a block neither selected nor hovered";
    // Points at the middle of clip 1, which spans 4 to 8 s, well away from the grip: hovering the
    // block is enough to show it.
    QTest::mouseMove(pane.viewport(), QPoint(qRound(pane.canvas().viewX(6)), grip.y()));
    ASSERT_EQ(pane.canvas().hovered(), Selection::segment(1));
    // The limits 150 and 200 lie apart so that a slight change of the clip's own colour does not
    // decide the outcome.
    EXPECT_GT(brightness(grip), 200) << "the hovered block shows its grips";
    // The pointer never really leaves in this test, so the event is sent by hand.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(pane.viewport(), &leave);
    EXPECT_FALSE(pane.canvas().hovered().has_value());
    EXPECT_LT(brightness(grip), 150);

    // Each keyframe's diamond in the accent colour, its centre 5.5 points above the block's bottom at the keyframe's
    // time; nothing between them.
    const double textBottom = laneSpan(pane, Kind::text).second;
    // One picture serves the four samples below. Its pixels are addressed with viewport points,
    // which presumes one pixel per point.
    const QImage shot = pane.viewport()->grab().toImage();
    const QColor accent = studioColor(StudioColor::accentCoral, pane.viewport());
    // Adds up the differences of red, green and blue and accepts less than 60, since smoothed
    // edges rarely give the exact colour.
    const auto nearAccent = [&](double seconds) {
        const QColor c = shot.pixelColor(qRound(pane.canvas().viewX(seconds)), qRound(textBottom - 5.5));
        return std::abs(c.red() - accent.red()) + std::abs(c.green() - accent.green()) +
                   std::abs(c.blue() - accent.blue()) < 60;
    };
    // Keyframe times count from the title's start at 1 s: 0.5 is drawn at 1.5 s and 1.5 at 2.5 s.
    EXPECT_TRUE(nearAccent(1.5));
    EXPECT_TRUE(nearAccent(2.5));
    EXPECT_FALSE(nearAccent(2.0));
    // A mark here would mean that the keyframe's own time had been taken for film time.
    EXPECT_FALSE(nearAccent(0.5)) << "no mark outside the title";
}

TEST(TimelineTrims, ATrimOrAMoveWhoseReleaseNeverComesEndsAsCancelled)
{
    // The ways a drag can lose its release. The failure trace prints the number of the value, 0
    // for deactivate up to 4 for hidden.
    enum class Ending { deactivate, ungrab, focusOut, bareMove, hidden };
    // Delivers one ending while the button still counts as pressed. Window and focus events go to
    // the canvas, mouse events to its viewport; at is used by the bare move alone.
    const auto end = [](TrimRig &pane, Ending ending, QPoint at) {
        switch (ending) {
        case Ending::deactivate: {
            QEvent event(QEvent::WindowDeactivate);
            QCoreApplication::sendEvent(&pane.canvas(), &event);
            break;
        }
        // Qt sends this to a widget whose mouse grab is taken away, for instance by a popup.
        case Ending::ungrab: {
            QEvent event(QEvent::UngrabMouse);
            QCoreApplication::sendEvent(pane.viewport(), &event);
            break;
        }
        case Ending::focusOut: {
            QFocusEvent event(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
            QCoreApplication::sendEvent(&pane.canvas(), &event);
            break;
        }
        case Ending::bareMove: {
            // The release went to a panel: the next move comes without the button.
            QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(pane.viewport()->mapToGlobal(at)), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(pane.viewport(), &move);
            break;
        }
        case Ending::hidden:
            pane.timeline->hide();
            break;
        }
        // Lets queued work run as well, so the checks see the state after the ending has fully
        // settled.
        QCoreApplication::processEvents();
    };
    for (const Ending ending : {Ending::deactivate, Ending::ungrab, Ending::focusOut, Ending::bareMove, Ending::hidden}) {
        SCOPED_TRACE(int(ending));
        {
            // Clip 0's right end pressed and moved 40 points.
            TrimRig pane;
            const EditRecipe before = pane.document->recipe();
            // The number of steps is compared in addition to the recipe: a cancelled trim that
            // recorded a step without effect would leave the recipe equal.
            const qsizetype steps = pane.document->historySize();
            const QPoint from = pane.at(4, Kind::main) - QPoint(5, 0);
            QTest::mousePress(pane.viewport(), Qt::LeftButton, {}, from);
            QTest::mouseMove(pane.viewport(), from - QPoint(40, 0));
            // Makes sure that a trim is really running; otherwise the checks after the ending
            // would pass without testing anything.
            ASSERT_TRUE(pane.document->trimLive().state().has_value());
            end(pane, ending, from - QPoint(40, 0));
            EXPECT_FALSE(pane.document->trimLive().state().has_value());
            // The frame previewed for the dragged edge has to go together with the state.
            EXPECT_TRUE(pane.document->trimLive().edgeFrame().isNull());
            EXPECT_FALSE(pane.canvas().trimming().has_value());
            // Nothing follows the pointer any more, and the late release changes nothing.
            QTest::mouseMove(pane.viewport(), from - QPoint(80, 0));
            EXPECT_FALSE(pane.document->trimLive().state().has_value());
            // Had the cancelled trim still been held, this release would commit 0.8 s.
            QTest::mouseRelease(pane.viewport(), Qt::LeftButton, {}, from - QPoint(80, 0));
            EXPECT_EQ(pane.document->recipe(), before);
            EXPECT_EQ(pane.document->historySize(), steps);
        }
        {
            // The title moved 40 points.
            TrimRig pane;
            // A fresh pane, so that nothing left by the trim above can influence the move.
            const EditRecipe before = pane.document->recipe();
            const qsizetype steps = pane.document->historySize();
            // The middle of the title, 1 s from both ends and so clear of its grips: the press
            // starts a move, not a trim.
            const QPoint from = pane.at(2, Kind::text);
            QTest::mousePress(pane.viewport(), Qt::LeftButton, {}, from);
            QTest::mouseMove(pane.viewport(), from + QPoint(20, 0));
            QTest::mouseMove(pane.viewport(), from + QPoint(40, 0));
            ASSERT_TRUE(pane.canvas().moving().has_value());
            end(pane, ending, from + QPoint(40, 0));
            EXPECT_FALSE(pane.canvas().moving().has_value());
            // The pointer travels on without a new press, which must not pick the title up again.
            QTest::mouseMove(pane.viewport(), from + QPoint(80, 0));
            EXPECT_FALSE(pane.canvas().moving().has_value());
            QTest::mouseRelease(pane.viewport(), Qt::LeftButton, {}, from + QPoint(80, 0));
            EXPECT_EQ(pane.document->recipe(), before);
            EXPECT_EQ(pane.document->historySize(), steps);
        }
    }
}

} // namespace
} // namespace tessary::editstudio
