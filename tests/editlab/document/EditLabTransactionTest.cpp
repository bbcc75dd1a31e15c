// The edit transaction: coalescing, the history's bound, redo, no-op changes, gestures quiet and loud, and the
// choice between swapping the frame plan and rebuilding the preview.

#include "Tessary/editlab/document/EditStudioLive.h"

#include "tests/editlab/document/EditLabDocumentTestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tessary::editlab {
namespace {

using test::DocumentRig;

EditRecipe transactionRecipe()
{
    EditRecipe recipe;
    EditRecipe::Segment still;
    still.file = QStringLiteral("a.png");
    recipe.segments = {still, still};
    recipe.music = EditRecipe::Music{.file = QStringLiteral("m.mp3")};
    return recipe;
}

void setGain(EditLabDocument &document, const std::optional<QString> &key, double gain)
{
    document.edit(key, [gain](EditRecipe &recipe) { recipe.music->gainDB = gain; });
}

TEST(EditLabTransaction, SameKeyWithinOneSecondIsOneStep)
{
    struct Case {
        qint64 gapMilliseconds;
        qsizetype steps;
    };
    for (const Case c : {Case{900, 1}, Case{1000, 1}, Case{1100, 2}}) {
        DocumentRig rig;
        auto document = rig.make(transactionRecipe());
        setGain(*document, QStringLiteral("m-gain"), -1);
        rig.pass(c.gapMilliseconds);
        setGain(*document, QStringLiteral("m-gain"), -2);
        EXPECT_EQ(document->historySize(), c.steps) << c.gapMilliseconds;
    }

    // The window moves with every change: a long run 0.5 s apart is one step back to before its first change.
    DocumentRig rig;
    auto document = rig.make(transactionRecipe());
    for (int i = 1; i <= 10; ++i) {
        setGain(*document, QStringLiteral("m-gain"), -i);
        rig.pass(500);
    }
    EXPECT_EQ(document->historySize(), 1);
    document->undo();
    EXPECT_EQ(document->recipe(), transactionRecipe());
}

TEST(EditLabTransaction, RunsBreakOnANilKeyUndoRedoAndGestures)
{
    DocumentRig rig;
    auto document = rig.make(transactionRecipe());
    const QString key = QStringLiteral("m-gain");
    setGain(*document, key, -1);
    setGain(*document, std::nullopt, -2);
    setGain(*document, key, -3);
    EXPECT_EQ(document->historySize(), 3);

    document->undo();
    setGain(*document, key, -4);
    EXPECT_EQ(document->historySize(), 3);
    document->undo();
    document->redo();
    setGain(*document, key, -5);
    EXPECT_EQ(document->historySize(), 4);

    document->beginGesture(false);
    setGain(*document, key, -6);
    document->endGesture();
    setGain(*document, key, -7);
    EXPECT_EQ(document->historySize(), 6);
}

TEST(EditLabTransaction, HistoryKeepsTwoHundredStepsAndACommitEmptiesRedo)
{
    DocumentRig rig;
    auto document = rig.make(transactionRecipe());
    for (int i = 1; i <= 201; ++i)
        setGain(*document, std::nullopt, i);
    EXPECT_EQ(document->historySize(), 200);
    while (document->canUndo())
        document->undo();
    // The first change can no longer be undone.
    EXPECT_EQ(document->recipe().music->gainDB, 1.0);
    EXPECT_EQ(document->futureSize(), 200);
    EXPECT_TRUE(document->canRedo());

    document->redo();
    QSignalSpy history(document.get(), &EditLabDocument::historyChanged);
    setGain(*document, std::nullopt, -50);
    EXPECT_FALSE(document->canRedo());
    EXPECT_EQ(document->futureSize(), 0);
    EXPECT_EQ(history.count(), 1);
}

TEST(EditLabTransaction, AnEqualChangeLeavesNoTrace)
{
    DocumentRig rig;
    auto document = rig.make(transactionRecipe(), rig.path(QStringLiteral("p.editlab.json")));
    setGain(*document, QStringLiteral("m-gain"), -1);
    rig.pass(700); // the save of that change is written
    ASSERT_FALSE(document->hasPendingSave());
    QSignalSpy changed(document.get(), &EditLabDocument::recipeChanged);
    rig.pass(900);
    setGain(*document, std::nullopt, -1); // equal: must not clear the key nor move the window
    rig.pass(100);
    setGain(*document, QStringLiteral("m-gain"), -3);
    EXPECT_EQ(document->historySize(), 2); // 1.0 s after the first change, not 0.1 s after the no-op
    EXPECT_EQ(changed.count(), 1);

    document->beginGesture(true);
    rig.pass(900);
    setGain(*document, std::nullopt, -3); // equal: the gesture's idle time is not extended
    rig.pass(200);
    setGain(*document, std::nullopt, -4); // 1.1 s after the gesture opened: it closes (unchanged), then commits
    EXPECT_FALSE(document->inGesture());
    EXPECT_EQ(document->historySize(), 3);
    EXPECT_TRUE(document->hasPendingSave());
}

TEST(EditLabTransaction, AQuietGesturePublishesOnlyTheTickAndEndsAsOneStep)
{
    DocumentRig rig;
    auto document = rig.make(transactionRecipe(), rig.path(QStringLiteral("q.editlab.json")));
    const int rebuildsBefore = rig.preview->rebuilds;
    QSignalSpy changed(document.get(), &EditLabDocument::recipeChanged);
    QSignalSpy selection(document.get(), &EditLabDocument::selectionChanged);
    QSignalSpy history(document.get(), &EditLabDocument::historyChanged);
    QSignalSpy ticks(&document->canvasLive(), &EditStudioCanvasLive::tickChanged);

    document->beginGesture(true);
    for (int i = 1; i <= 5; ++i) {
        setGain(*document, QStringLiteral("drag"), -i);
        rig.pass(100);
    }
    EXPECT_EQ(document->recipe().music->gainDB, -5.0);
    EXPECT_EQ(ticks.count(), 5);
    EXPECT_EQ(document->canvasLive().tick(), 5);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(history.count(), 0);
    EXPECT_EQ(selection.count(), 0);
    EXPECT_EQ(rig.preview->adopts, 0); // no preview yet: no frame plan is built
    EXPECT_FALSE(document->hasPendingSave());
    rig.pass(1000);
    EXPECT_EQ(rig.preview->rebuilds, rebuildsBefore);

    document->endGesture();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(document->historySize(), 1);
    // The music level belongs to the mix: the end of a gesture rebuilds at once.
    EXPECT_EQ(rig.preview->rebuilds, rebuildsBefore + 1);
    document->undo();
    EXPECT_EQ(document->recipe(), transactionRecipe());

    // With a live plan each quiet step swaps the plan and redraws the paused frame.
    rig.preview->livePlan = true;
    document->beginGesture(true);
    document->edit([](EditRecipe &recipe) { recipe.background = QStringLiteral("#112233"); });
    EXPECT_EQ(rig.preview->adopts, 1);
    EXPECT_EQ(rig.preview->redraws, 1);
    // Back where it began: no step, no rebuild.
    document->edit([](EditRecipe &recipe) { recipe.background.reset(); });
    const int rebuilds = rig.preview->rebuilds;
    const qsizetype steps = document->historySize();
    document->endGesture();
    EXPECT_EQ(document->historySize(), steps);
    EXPECT_EQ(rig.preview->rebuilds, rebuilds);
}

TEST(EditLabTransaction, ALoudGesturePublishesAndRefreshesPlacements)
{
    DocumentRig rig;
    auto document = rig.make(transactionRecipe());
    ASSERT_EQ(document->totalDuration(), 0); // placements come with commits
    QSignalSpy changed(document.get(), &EditLabDocument::recipeChanged);
    document->beginGesture(false);
    document->beginGesture(true); // one is open: nothing changes
    EXPECT_FALSE(document->gestureQuiet());
    document->edit([](EditRecipe &recipe) { recipe.segments[0].end = 1; });
    EXPECT_EQ(changed.count(), 1);
    // Stills without a transition: 1 s and the default 3 s.
    EXPECT_DOUBLE_EQ(document->totalDuration(), 4.0);
    EXPECT_EQ(document->historySize(), 0);
    document->endGesture();
    EXPECT_EQ(document->historySize(), 1);
}

TEST(EditLabTransaction, AnAbandonedGestureIsCommittedBeforeTheNextChange)
{
    DocumentRig rig;
    auto document = rig.make(transactionRecipe());
    document->beginGesture(true);
    setGain(*document, QStringLiteral("drag"), -3);
    rig.pass(1100);
    const int rebuilds = rig.preview->rebuilds;
    setGain(*document, QStringLiteral("drag"), -9);
    EXPECT_FALSE(document->inGesture());
    EXPECT_EQ(document->historySize(), 2);
    // The gesture's rebuild ran at once; the change's own waits for the quiet time and replaces it.
    EXPECT_EQ(rig.preview->rebuilds, rebuilds + 1);
    rig.pass(250);
    EXPECT_EQ(rig.preview->rebuilds, rebuilds + 2);
    document->undo();
    EXPECT_EQ(document->recipe().music->gainDB, -3.0);
    document->undo();
    EXPECT_EQ(document->recipe(), transactionRecipe());
}

TEST(EditLabTransaction, PerFrameChangesSwapThePlanTimelineChangesRebuild)
{
    EditRecipe recipe = transactionRecipe();
    recipe.overlays = QList<EditRecipe::Overlay>{EditRecipe::Overlay{.text = QStringLiteral("Hi"), .duration = 2}};
    recipe.effects = QList<EditRecipe::Effect>{EditRecipe::Effect{.kind = QStringLiteral("shake"), .duration = 1}};
    recipe.segments[1].transition = EditRecipe::Transition{QStringLiteral("none"), 0.5};

    struct Case {
        const char *name;
        EditLabDocument::Change change;
        bool rebuilds;
    };
    const Case cases[] = {
        {"title text", [](EditRecipe &r) { (*r.overlays)[0].text = QStringLiteral("Bye"); }, false},
        {"effect intensity", [](EditRecipe &r) { (*r.effects)[0].intensity = 0.7; }, false},
        {"segment look", [](EditRecipe &r) { r.segments[0].look = EditRecipe::Look{.warmth = 0.2}; }, false},
        {"in point", [](EditRecipe &r) { r.segments[0].start = 1; }, true},
        {"speed", [](EditRecipe &r) { r.segments[0].speed = 2; }, true},
        {"none to dissolve with a duration",
            [](EditRecipe &r) { r.segments[1].transition->kind = QStringLiteral("dissolve"); }, true},
    };
    for (const Case &c : cases) {
        DocumentRig rig;
        rig.preview->livePlan = true;
        auto document = rig.make(recipe);
        const int rebuilds = rig.preview->rebuilds;
        document->edit(c.change);
        EXPECT_EQ(rig.preview->adopts, c.rebuilds ? 0 : 1) << c.name;
        EXPECT_EQ(rig.preview->redraws, c.rebuilds ? 0 : 1) << c.name;
        rig.pass(249);
        EXPECT_EQ(rig.preview->rebuilds, rebuilds) << c.name;
        rig.pass(1);
        EXPECT_EQ(rig.preview->rebuilds, rebuilds + (c.rebuilds ? 1 : 0)) << c.name;
    }

    // Without a live plan a per-frame change rebuilds too; a burst of changes rebuilds once.
    DocumentRig rig;
    auto document = rig.make(recipe);
    const int rebuilds = rig.preview->rebuilds;
    for (int i = 0; i < 4; ++i) {
        document->edit([i](EditRecipe &r) { (*r.overlays)[0].start = i + 1; });
        rig.pass(200);
    }
    rig.pass(50);
    EXPECT_EQ(rig.preview->rebuilds, rebuilds + 1);
}

} // namespace
} // namespace tessary::editlab
