// The clip cutter's state without its widgets, over a fake clip reader, a fake save and a recording player: the
// selection marks, edge nudges held to their range as one undo step each, what Remove piece takes, the Clip menu's
// commands (taken only while shown; others left posted), the discard question, the save (the whole clip as [], a
// failure kept with its message, one at a time), the menu flag's life and the strip's pointer.
#include "Tessary/config/AppLanguage.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/ui/scenedetail/TrimClipLoading.h"
#include "Tessary/storyboard/ui/scenedetail/TrimSheetModel.h"
#include "Tessary/ui/ShellRequests.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QSignalSpy>

using namespace tessary;
using namespace tessary::test;

namespace {

using Windows = std::vector<StoryboardCut>;

// What the cutter asked of its player, in order.
struct RecordingPlayback final : TrimPlayback {
    QStringList calls;
    void setSource(const QUrl &source) override { calls << QStringLiteral("source ") + source.toString(); }
    void seek(double seconds) override { calls << QStringLiteral("seek %1").arg(seconds); }
    void scrub(double seconds) override { calls << QStringLiteral("scrub %1").arg(seconds); }
    void pause() override { calls << QStringLiteral("pause"); }
    void windowsEdited() override { calls << QStringLiteral("edited"); }
};

struct Save {
    StoryboardScene scene;
    Windows base;
    Windows cuts;
};

// A cutter on a 6 s clip read at 25 frames a second, its saves answered with `saveAnswer` (none: stored) once
// `release` is set.
struct Cutter {
    explicit Cutter(Windows stored = {}, double clipLength = 6)
    {
        AppLanguage::setChosen(QStringLiteral("en"));
        requests = ShellRequests::attach(*model);
        scene.id = scene.uid = QStringLiteral("scene-1");
        scene.videoURL = QUrl(QStringLiteral("https://media.example.com/scene-1.mp4"));
        scene.hasVideo = true;
        scene.duration = 5;
        scene.cuts = std::move(stored);
        TrimSheetModel::Services services;
        services.loadClip = [this, clipLength](QUrl clip, double fallback, CancellationToken) -> QCoro::Task<TrimClipLoad> {
            askedFallback = fallback;
            co_return TrimClipLoad{QUrl(QStringLiteral("file:///cache/clip.mp4")), mediacache::ClipInfo{clipLength, 25, {}}};
        };
        services.saveCuts = [this](StoryboardScene saved, Windows base, Windows cuts) -> QCoro::Task<std::optional<QString>> {
            saves.push_back(Save{saved, base, cuts});
            while (!release)
                co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            std::optional<QString> answer = saveAnswer;
            co_return answer;
        };
        services.requests = requests;
        cutter = std::make_unique<TrimSheetModel>(scene, std::move(services));
        cutter->setPlayback(&playback);
    }
    ~Cutter()
    {
        cutter.reset();
        AppLanguage::setChosen(std::nullopt);
    }

    void load() { run(cutter->load()); }
    [[nodiscard]] const Windows &windows() const { return cutter->editor()->windows(); }
    void click(double seconds)
    {
        // A 600-point strip over the 6 s clip: 100 points a second.
        cutter->stripDragChanged(seconds * 100, seconds * 100, 600);
        cutter->stripDragEnded();
    }

    ModelFixture fixture;
    std::unique_ptr<AppModel> model = fixture.makeModel();
    ShellRequests *requests = nullptr;
    StoryboardScene scene;
    RecordingPlayback playback;
    std::vector<Save> saves;
    std::optional<QString> saveAnswer;
    bool release = true;
    double askedFallback = 0;
    std::unique_ptr<TrimSheetModel> cutter;
};

} // namespace

TEST(TrimSheetModel, LoadingMakesTheCutModelFromTheClipAndItsStoredCuts)
{
    Cutter plain;
    EXPECT_TRUE(plain.cutter->loading());
    EXPECT_FALSE(plain.cutter->editor());
    plain.load();
    EXPECT_FALSE(plain.cutter->loading());
    ASSERT_TRUE(plain.cutter->editor());
    EXPECT_EQ(plain.windows(), (Windows{{0, 6}}));
    EXPECT_DOUBLE_EQ(plain.cutter->frameStep(), 1.0 / 25);
    EXPECT_EQ(plain.askedFallback, 5);
    EXPECT_EQ(plain.playback.calls, (QStringList{"source file:///cache/clip.mp4", "seek 0"}));
    // Nothing to save, nothing to reset.
    EXPECT_FALSE(plain.cutter->hasUnsavedChanges());
    EXPECT_FALSE(plain.cutter->canSave());
    EXPECT_FALSE(plain.cutter->canReset());

    // Stored cuts: the playhead starts on the first one; a stored cut past the scene's length widens the fallback.
    Cutter trimmed({{1.5, 3}, {4, 6.4}});
    EXPECT_EQ(trimmed.cutter->playhead(), 1.5);
    trimmed.load();
    EXPECT_EQ(trimmed.askedFallback, 6.4);
    EXPECT_EQ(trimmed.windows(), (Windows{{1.5, 3}, {4, 6.4}}));
    // Held to the 6 s clip, the stored list is not what would be saved: a change from the start.
    EXPECT_TRUE(trimmed.cutter->hasUnsavedChanges());

    // Touching stored windows merge when saved, so they count as a change too.
    Cutter touching({{0, 2}, {2, 6}});
    touching.load();
    EXPECT_TRUE(touching.cutter->hasUnsavedChanges());
}

TEST(TrimSheetModel, MarkInAndOutKeepTheSelectionInOrder)
{
    struct Case {
        const char *name;
        double from, to;
        double playhead;
        bool in;
        double wantFrom, wantTo;
    };
    const Case cases[] = {
        {"mark in before the end", 1, 4, 2, true, 2, 4},
        {"mark in after the end moves the end along", 1, 2, 3, true, 3, 3},
        {"mark out after the start", 1, 2, 3, false, 1, 3},
        {"mark out before the start moves the start along", 2, 4, 1, false, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Cutter cut;
        cut.load();
        cut.cutter->seek(c.from);
        cut.cutter->markIn();
        cut.cutter->seek(c.to);
        cut.cutter->markOut();
        cut.cutter->seek(c.playhead);
        c.in ? cut.cutter->markIn() : cut.cutter->markOut();
        EXPECT_EQ(cut.cutter->selectionFrom(), c.wantFrom);
        EXPECT_EQ(cut.cutter->selectionTo(), c.wantTo);
    }
    // The marks work before the clip is read.
    Cutter early;
    early.cutter->markOut();
    EXPECT_EQ(early.cutter->selectionTo(), 0);
}

TEST(TrimSheetModel, ArrowsMoveThePickedEdgeWithinItsRangeOneUndoStepAPress)
{
    Cutter cut;
    cut.load();
    cut.cutter->seek(3);
    cut.cutter->splitAtPlayhead();
    ASSERT_EQ(cut.windows(), (Windows{{0, 3}, {3, 6}}));
    // Pick the first window's end by pressing on it (the split point belongs to the earlier window).
    cut.click(3);
    ASSERT_EQ(cut.cutter->selectedEdge(), (CutEdgeRef{0, CutEdge::end}));
    const size_t undoBefore = cut.cutter->editor()->undoStack().size();

    cut.cutter->stepPlayhead(-1, false);
    EXPECT_DOUBLE_EQ(cut.windows()[0].end, 3 - 1.0 / 25);
    EXPECT_DOUBLE_EQ(cut.cutter->playhead(), 3 - 1.0 / 25);
    cut.cutter->stepPlayhead(-1, true);
    EXPECT_DOUBLE_EQ(cut.windows()[0].end, 2 - 1.0 / 25);
    EXPECT_EQ(cut.cutter->editor()->undoStack().size(), undoBefore + 2);

    // Pushed past its neighbour's start, the edge stops where its range ends, and so does the playhead.
    const std::optional<CutDragRange> range = cut.cutter->editor()->dragRange({0, CutEdge::end});
    ASSERT_TRUE(range);
    EXPECT_LT(range->high, 3);
    for (int press = 0; press < 3; ++press)
        cut.cutter->stepPlayhead(+1, true);
    EXPECT_DOUBLE_EQ(cut.windows()[0].end, range->high);
    EXPECT_DOUBLE_EQ(cut.cutter->playhead(), range->high);
    EXPECT_EQ(cut.windows()[1], (StoryboardCut{3, 6}));
    // Back below half a second of length it cannot go; presses that change nothing are no undo steps.
    for (int press = 0; press < 5; ++press)
        cut.cutter->stepPlayhead(-1, true);
    EXPECT_DOUBLE_EQ(cut.windows()[0].end, SceneCutEditor::kShortestDraggedWindow);
    cut.cutter->undo();
    EXPECT_DOUBLE_EQ(cut.windows()[0].end, range->high - 2);

    // Without a picked edge the playhead moves, held to the clip.
    Cutter free;
    free.load();
    free.cutter->stepPlayhead(-1, true);
    EXPECT_EQ(free.cutter->playhead(), 0);
    free.cutter->seek(5.5);
    free.cutter->stepPlayhead(+1, true);
    EXPECT_EQ(free.cutter->playhead(), 6);
    EXPECT_EQ(free.windows(), (Windows{{0, 6}}));
}

TEST(TrimSheetModel, RemovePieceTakesThePickElseARangeOfAFifthOfASecond)
{
    struct Case {
        const char *name;
        std::optional<double> pickAt;
        double from, to;
        Windows want;
        bool removable;
    };
    const Case cases[] = {
        {"picked piece", 4.5, 0, 0, {{0, 3}}, true},
        {"0.15 s selection", std::nullopt, 1, 1.15, {{0, 3}, {3, 6}}, false},
        {"0.25 s selection", std::nullopt, 1, 1.25, {{0, 1}, {1.25, 3}, {3, 6}}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Cutter cut;
        cut.load();
        cut.cutter->seek(3);
        cut.cutter->splitAtPlayhead();
        if (c.pickAt)
            cut.click(*c.pickAt);
        cut.cutter->seek(c.from);
        cut.cutter->markIn();
        cut.cutter->seek(c.to);
        cut.cutter->markOut();
        EXPECT_EQ(cut.cutter->canRemove(), c.removable);
        EXPECT_EQ(cut.cutter->showsSelection(), !c.pickAt && c.removable);
        cut.cutter->removePicked();
        EXPECT_EQ(cut.windows(), c.want);
        EXPECT_FALSE(cut.cutter->selectedPiece());
    }

    // The only window stays, and its pick is dropped.
    Cutter single;
    single.load();
    single.click(2);
    ASSERT_EQ(single.cutter->selectedPiece(), 0);
    single.cutter->removePicked();
    EXPECT_EQ(single.windows(), (Windows{{0, 6}}));
    EXPECT_FALSE(single.cutter->selectedPiece());
}

TEST(TrimSheetModel, ANewWindowCountDropsThePicksAndAPieceComesBackWithItsChip)
{
    Cutter cut;
    cut.load();
    cut.cutter->seek(2);
    cut.cutter->markIn();
    cut.cutter->seek(3.5);
    cut.cutter->markOut();
    cut.cutter->removePicked();
    ASSERT_EQ(cut.windows(), (Windows{{0, 2}, {3.5, 6}}));
    EXPECT_EQ(cut.cutter->shownDroppedPieces(), (Windows{{2, 3.5}}));
    EXPECT_EQ(cut.cutter->keptText(QLocale(QLocale::English)), QStringLiteral("Kept 4.5 s of 6.0 s · 2 pieces"));
    EXPECT_TRUE(cut.cutter->hasUnsavedChanges());

    cut.click(4);
    ASSERT_EQ(cut.cutter->selectedPiece(), 1);
    cut.cutter->undo();
    EXPECT_EQ(cut.windows(), (Windows{{0, 6}}));
    EXPECT_FALSE(cut.cutter->selectedPiece());
    cut.cutter->redo();
    cut.cutter->restorePiece(2, 3.5);
    EXPECT_EQ(cut.windows(), (Windows{{0, 6}}));
    EXPECT_TRUE(cut.cutter->shownDroppedPieces().empty());
    EXPECT_FALSE(cut.cutter->hasUnsavedChanges());
}

TEST(TrimSheetModel, TheClipMenuCommandsReachTheCutterOnlyWhileItIsShown)
{
    Cutter cut;
    cut.load();
    cut.cutter->seek(2);
    // Not on screen: the command stays for whoever is in front.
    cut.requests->post(AppCommand::splitClip);
    EXPECT_EQ(cut.windows(), (Windows{{0, 6}}));
    EXPECT_EQ(cut.requests->menuCommand(), AppCommand::splitClip);
    cut.requests->setMenuCommand(std::nullopt);

    EXPECT_FALSE(cut.requests->clipEditing());
    cut.cutter->appear();
    EXPECT_TRUE(cut.requests->clipEditing());
    cut.requests->post(AppCommand::splitClip);
    EXPECT_EQ(cut.windows(), (Windows{{0, 2}, {2, 6}}));
    EXPECT_EQ(cut.requests->menuCommand(), std::nullopt);

    cut.cutter->seek(1);
    cut.requests->post(AppCommand::markIn);
    cut.cutter->seek(1.5);
    cut.requests->post(AppCommand::markOut);
    EXPECT_EQ(cut.cutter->selectionFrom(), 1);
    EXPECT_EQ(cut.cutter->selectionTo(), 1.5);
    cut.requests->post(AppCommand::removePiece);
    EXPECT_EQ(cut.windows(), (Windows{{0, 1}, {1.5, 2}, {2, 6}}));
    EXPECT_EQ(cut.requests->menuCommand(), std::nullopt);

    cut.requests->post(AppCommand::find);
    EXPECT_EQ(cut.requests->menuCommand(), AppCommand::find);

    cut.cutter->disappear();
    EXPECT_FALSE(cut.requests->clipEditing());
    // A cutter that goes while shown lowers the flag too.
    cut.cutter->appear();
    cut.cutter.reset();
    EXPECT_FALSE(cut.requests->clipEditing());
}

TEST(TrimSheetModel, ClosingAsksOnlyWithUnsavedChanges)
{
    Cutter clean;
    clean.load();
    QSignalSpy cleanClosed(clean.cutter.get(), &TrimSheetModel::closeRequested);
    clean.cutter->attemptClose();
    EXPECT_EQ(cleanClosed.count(), 1);
    EXPECT_FALSE(clean.cutter->confirmingDiscard());

    Cutter edited;
    edited.load();
    edited.cutter->seek(2);
    edited.cutter->splitAtPlayhead();
    edited.cutter->removePicked();
    edited.click(1);
    edited.cutter->removePicked();
    const Windows before = edited.windows();
    QSignalSpy closed(edited.cutter.get(), &TrimSheetModel::closeRequested);
    edited.cutter->attemptClose();
    EXPECT_TRUE(edited.cutter->confirmingDiscard());
    EXPECT_EQ(closed.count(), 0);
    edited.cutter->keepEditing();
    EXPECT_FALSE(edited.cutter->confirmingDiscard());
    EXPECT_EQ(edited.windows(), before);
    EXPECT_EQ(closed.count(), 0);
    edited.cutter->attemptClose();
    edited.cutter->discardChanges();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(edited.saves.empty());
}

TEST(TrimSheetModel, SavingSendsTheNormalisedTrimOnceAndKeepsAFailure)
{
    // An untouched whole clip is saved as the empty list.
    Cutter whole;
    whole.load();
    QSignalSpy wholeClosed(whole.cutter.get(), &TrimSheetModel::closeRequested);
    run(whole.cutter->saveTrim());
    ASSERT_EQ(whole.saves.size(), 1u);
    EXPECT_TRUE(whole.saves[0].cuts.empty());
    EXPECT_EQ(wholeClosed.count(), 1);

    // Two presses while the first save runs send one; it pauses the player and closes only on success.
    Cutter cut({{0, 2}, {3, 6}});
    cut.load();
    cut.cutter->restorePiece(2, 3);
    cut.cutter->seek(4);
    cut.cutter->splitAtPlayhead();
    cut.release = false;
    cut.saveAnswer = QStringLiteral("The clip changed. Reopen the scene before saving cuts.");
    QSignalSpy closed(cut.cutter.get(), &TrimSheetModel::closeRequested);
    cut.playback.calls.clear();
    auto first = cut.cutter->saveTrim();
    EXPECT_TRUE(cut.cutter->saving());
    EXPECT_FALSE(cut.cutter->canSave());
    run(cut.cutter->saveTrim());
    cut.release = true;
    run(std::move(first));
    ASSERT_EQ(cut.saves.size(), 1u);
    EXPECT_EQ(cut.saves[0].base, (Windows{{0, 2}, {3, 6}}));
    // Touching windows are merged: the split at 4 is no cut, the restored piece joins its neighbours.
    EXPECT_TRUE(cut.saves[0].cuts.empty());
    EXPECT_EQ(cut.playback.calls, QStringList{"pause"});
    EXPECT_FALSE(cut.cutter->saving());
    EXPECT_EQ(cut.cutter->error(), cut.saveAnswer);
    EXPECT_EQ(closed.count(), 0);
    // The edits stay for another try.
    EXPECT_EQ(cut.windows(), (Windows{{0, 4}, {4, 6}}));
    EXPECT_TRUE(cut.cutter->canSave());
}

TEST(TrimSheetModel, TheStripPicksSelectsAndDragsAnEdgeThatSnapsToThePlayhead)
{
    Cutter cut;
    cut.load();
    // A click seeks there and picks the window under it.
    cut.click(2.5);
    EXPECT_EQ(cut.cutter->playhead(), 2.5);
    EXPECT_EQ(cut.cutter->selectedPiece(), 0);
    // A drag away from any edge selects a range (either way round) and drops the pick.
    cut.cutter->stripDragChanged(400, 150, 600);
    cut.cutter->stripDragEnded();
    EXPECT_EQ(cut.cutter->selectionFrom(), 1.5);
    EXPECT_EQ(cut.cutter->selectionTo(), 4);
    EXPECT_FALSE(cut.cutter->selectedPiece());

    // A press within 6 points of the clip's end grabs it; moved to within a tenth of the playhead it lands on it.
    cut.playback.calls.clear();
    const size_t undoBefore = cut.cutter->editor()->undoStack().size();
    cut.cutter->stripDragChanged(596, 596, 600);
    cut.cutter->stripDragChanged(596, 258, 600);
    EXPECT_EQ(cut.windows(), (Windows{{0, 2.5}}));
    cut.cutter->stripDragEnded();
    EXPECT_EQ(cut.cutter->editor()->undoStack().size(), undoBefore + 1);
    EXPECT_EQ(cut.cutter->selectedEdge(), (CutEdgeRef{0, CutEdge::end}));
    // Scrubbed while dragged, sought exactly once at the end.
    EXPECT_EQ(cut.playback.calls.filter(QStringLiteral("seek")), QStringList{"seek 2.5"});
    EXPECT_FALSE(cut.playback.calls.filter(QStringLiteral("scrub")).isEmpty());
}
