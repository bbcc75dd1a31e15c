// The document's selection rules, its repair after removals, the clipboard and the live trim state.

#include "Tessary/editlab/document/EditStudioLive.h"

#include "tests/editlab/document/EditLabDocumentTestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <limits>

namespace tessary::editlab {
namespace {

using test::DocumentRig;
using Sel = EditLabSelection;

// Clips, titles and layers come in threes, so index 2 is the last of each and stops naming
// anything after one `removeLast`. There is one sound cue and one music bed.
EditRecipe selectionDocumentRecipe()
{
    EditRecipe recipe;
    EditRecipe::Segment clip;
    clip.file = QStringLiteral("a.png");
    recipe.segments = {clip, clip, clip};
    recipe.overlays = QList<EditRecipe::Overlay>(3, EditRecipe::Overlay{.text = QStringLiteral("t"), .duration = 1});
    recipe.layers = QList<EditRecipe::Layer>(3, EditRecipe::Layer{.file = QStringLiteral("l.png")});
    recipe.audio = QList<EditRecipe::AudioCue>{EditRecipe::AudioCue{.file = QStringLiteral("s.wav")}};
    recipe.music = EditRecipe::Music{.file = QStringLiteral("m.mp3")};
    return recipe;
}

TEST(EditLabDocumentSelection, AssigningEmptiesAlsoExtendingKeepsIt)
{
    DocumentRig rig;
    auto document = rig.make(selectionDocumentRecipe());

    // With only the project selected there is nothing to add to, so the item becomes the primary
    // selection instead of joining `also`.
    document->extendSelection(Sel::layer(2));
    EXPECT_EQ(document->selection(), Sel::layer(2));
    EXPECT_TRUE(document->also().isEmpty());

    document->setSelection(Sel::segment(0));
    document->extendSelection(Sel::overlay(1));
    document->extendSelection(Sel::cue(0));
    EXPECT_EQ(document->also(), (QSet<Sel>{Sel::overlay(1), Sel::cue(0)}));
    EXPECT_TRUE(document->isSelected(Sel::cue(0)));
    EXPECT_TRUE(document->isSelected(Sel::segment(0)));
    // Extending by an item that is already in `also` takes it out again; the primary selection is
    // not touched.
    document->extendSelection(Sel::overlay(1));
    EXPECT_EQ(document->also(), (QSet<Sel>{Sel::cue(0)}));
    EXPECT_EQ(document->selection(), Sel::segment(0));

    // The primary clicked again: the member takes its place; with none left, the project.
    document->extendSelection(Sel::segment(0));
    EXPECT_EQ(document->selection(), Sel::cue(0));
    EXPECT_TRUE(document->also().isEmpty());
    document->extendSelection(Sel::cue(0));
    EXPECT_EQ(document->selection(), Sel::project());

    // The first item of the list becomes the primary selection and the rest go into `also`, a set,
    // so their order is lost.
    document->selectItems({Sel::layer(1), Sel::layer(0), Sel::overlay(2)});
    EXPECT_EQ(document->selection(), Sel::layer(1));
    EXPECT_EQ(document->also(), (QSet<Sel>{Sel::layer(0), Sel::overlay(2)}));
    QSignalSpy selection(document.get(), &EditLabDocument::selectionChanged);
    // The primary is already layer 1, but emptying `also` is a change in itself and is announced
    // once. Only the repeated call, with nothing left to empty, is silent.
    document->setSelection(Sel::layer(1));
    EXPECT_TRUE(document->also().isEmpty());
    EXPECT_EQ(selection.count(), 1);
    document->setSelection(Sel::layer(1));
    EXPECT_EQ(selection.count(), 1); // unchanged: nothing sent
    document->selectItems({});
    EXPECT_EQ(document->selection(), Sel::project());
}

TEST(EditLabDocumentSelection, CommitsRepairAPrimarySelectionThatNamesNothing)
{
    DocumentRig rig;
    auto document = rig.make(selectionDocumentRecipe());
    // This is the cut between the second and third clip. Removing the third clip leaves cut 0 as
    // the only one, so the selection names nothing, even though clip 1 itself is still there.
    document->setSelection(Sel::transition(1));
    document->extendSelection(Sel::layer(2));
    document->edit([](EditRecipe &recipe) { recipe.segments.removeLast(); });
    EXPECT_EQ(document->selection(), Sel::project());
    // Falling back to the project empties `also` too, although layer 2 still exists.
    EXPECT_TRUE(document->also().isEmpty());

    document->undo();
    document->setSelection(Sel::music());
    // Layer 2 is the last layer, so the next edit removes exactly the item held in `also`. Code
    // that reads `also` therefore has to ask `isValid` before using a member as an index.
    document->extendSelection(Sel::layer(2));
    document->edit([](EditRecipe &recipe) { recipe.layers->removeLast(); });
    // The primary still names something; members of `also` are left as they are.
    EXPECT_EQ(document->selection(), Sel::music());
    EXPECT_TRUE(document->also().contains(Sel::layer(2)));
    EXPECT_FALSE(document->isValid(Sel::layer(2)));
    document->edit([](EditRecipe &recipe) { recipe.music.reset(); });
    EXPECT_EQ(document->selection(), Sel::project());
    document->undo();
    EXPECT_TRUE(document->isValid(Sel::music()));
}

TEST(EditLabDocumentSelection, ClipboardAndTrimStatePublishOnlyChanges)
{
    DocumentRig rig;
    auto document = rig.make(selectionDocumentRecipe());
    QSignalSpy clipboard(document.get(), &EditLabDocument::clipboardChanged);
    const EditLabClipboard copied = document->recipe().segments[0];
    document->setClipboard(copied);
    // An equal value is not a change: the signal was sent for the first call only.
    document->setClipboard(copied);
    EXPECT_EQ(clipboard.count(), 1);
    EXPECT_EQ(std::get<EditRecipe::Segment>(*document->clipboard()).file, QStringLiteral("a.png"));

    EditStudioTrimLive &trim = document->trimLive();
    QSignalSpy state(&trim, &EditStudioTrimLive::stateChanged);
    QImage frame(4, 4, QImage::Format_RGB32);
    // An edge frame belongs to a trim, so it is accepted only once a state has been set; the same
    // frame is kept further down.
    trim.setEdgeFrame(frame); // no trim in progress: dropped
    EXPECT_TRUE(trim.edgeFrame().isNull());
    const EditStudioTrimLive::State live{.selection = Sel::segment(1), .start = 2, .length = 3};
    trim.setState(live);
    trim.setState(live);
    EXPECT_EQ(state.count(), 1);
    trim.setEdgeFrame(frame);
    EXPECT_FALSE(trim.edgeFrame().isNull());
    EditStudioTrimLive::State notANumber = live;
    // Equality decides whether a state is new, and NaN makes the comparison fail even against the
    // same state. Both calls are therefore announced: one signal from before plus two.
    notANumber.start = std::numeric_limits<double>::quiet_NaN();
    trim.setState(notANumber);
    trim.setState(notANumber); // a NaN equals nothing: each is a new state
    EXPECT_EQ(state.count(), 3);

    QSignalSpy nudges(&trim, &EditStudioTrimLive::scrollNudged);
    trim.nudge(12);
    const QUuid first = trim.scrollNudge()->id;
    // The same distance twice must still reach the listener twice. Each nudge has its own id,
    // which tells a repeat from the one already handled.
    trim.nudge(12);
    EXPECT_EQ(nudges.count(), 2);
    EXPECT_NE(trim.scrollNudge()->id, first);
}

} // namespace
} // namespace tessary::editlab
