// The scene card's cut views offscreen: the inline cut strip over a scripted filmstrip (load, pointer, Delete key,
// Reset and Save, saving and its failure), the edge trimmer (nudges saved once after a pause on a test clock, saves
// one at a time, the failure line, several cuts read-only) and the cut watch sheet over a fake player engine.
#include "Tessary/platform/async/Completion.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/storyboard/ui/scenecard/SceneCutWatchSheet.h"
#include "Tessary/storyboard/ui/scenecard/SceneEdgeTrimmer.h"
#include "Tessary/storyboard/ui/scenecard/SceneInlineCuts.h"
#include "Tessary/storyboard/ui/scenecard/TrimPlayhead.h"
#include "Tessary/storyboard/ui/sheets/SheetBlocks.h"

#include "tests/media/support/FakePlayerEngine.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QToolButton>

using namespace tessary;
using namespace std::chrono_literals;

namespace {

using Windows = std::vector<StoryboardCut>;

// Runs ten passes rather than one, because a coroutine that resumes in one pass may queue work for
// a later one. The count is fixed, so a test that waits for nothing still gets control back.
void spin()
{
    for (int turn = 0; turn < 10; ++turn)
        QCoreApplication::processEvents();
}

// An empty cut list stands for the whole clip. The URL is always set here; a test that needs a
// scene without a clip resets it on the returned copy.
StoryboardScene clipScene(Windows cuts = {})
{
    StoryboardScene scene;
    scene.position = 0;
    scene.videoURL = QUrl(QStringLiteral("https://example.test/scene.mp4"));
    scene.cuts = std::move(cuts);
    return scene;
}

// A filmstrip of `duration` seconds with plain frames (none for 0).
auto stripOf(double duration, int *asked = nullptr)
{
    // The duration is captured by value, but `asked` is a plain pointer, so the counter it points
    // to must outlive the loader. The body has no suspension point, so a call runs through to its
    // result at once.
    return [duration, asked](QUrl, int count) -> QCoro::Task<std::optional<FilmstripCache::Strip>> {
        // Counted before the duration check, so a request that ends with no strip is counted too.
        if (asked)
            ++*asked;
        // Written as a negated comparison so that NaN is turned away along with zero and negative
        // lengths.
        if (!(duration > 0))
            co_return std::nullopt;
        FilmstripCache::Strip strip;
        strip.duration = duration;
        // Makes as many frames as the caller asked for; the tests look at the duration, not at the
        // pictures.
        for (int index = 0; index < count; ++index) {
            QImage frame(16, 9, QImage::Format_RGB32);
            frame.fill(Qt::darkGray);
            strip.frames.push_back(frame);
        }
        co_return strip;
    };
}

// Stands in for the server side of a cut save: it records each call's base and new windows and
// answers at once with whatever `failure` holds. The hook captures `this`, so the object has to
// stay in place for as long as the view may save.
struct ScriptedCutSaves {
    std::function<QCoro::Task<std::optional<QString>>(Windows, Windows)> save()
    {
        return [this](Windows base, Windows cuts) -> QCoro::Task<std::optional<QString>> {
            sent.push_back({std::move(base), std::move(cuts)});
            // No value means the save went through, and a text means it failed. The member is read
            // at the time of the call, so a test can switch from success to failure between two
            // saves.
            co_return std::optional<QString>(failure);
        };
    }
    std::vector<std::pair<Windows, Windows>> sent;
    std::optional<QString> failure;
};

// An inline strip 600 px wide over a 6 s clip (100 px a second).
struct InlineFixture {
    // The strip gets its width last, after the events of showing and loading have run, so that a
    // layout pass in between does not replace the 600 px the click positions rely on.
    explicit InlineFixture(Windows cuts = {}, double duration = 6)
        : view(clipScene(std::move(cuts)), hooks(duration))
    {
        view.resize(600, 260);
        view.show();
        view.load();
        spin();
        view.strip()->resize(600, CutStripWidget::kHeight);
    }
    // Called from the initialiser of `view`, so it may touch only members declared before it. The
    // hooks keep `this`, which ties them to this fixture object.
    SceneInlineCuts::Hooks hooks(double duration)
    {
        SceneInlineCuts::Hooks made;
        made.loadStrip = stripOf(duration);
        made.onDuration = [this](double seconds) { durations.push_back(seconds); };
        made.save = saves.save();
        return made;
    }
    // With 100 px a second, x / 100 is the time in the clip: click(300) lands on 3 s and
    // click(450) on 4.5 s.
    void click(int x)
    {
        QTest::mouseClick(view.strip(), Qt::LeftButton, {}, QPoint(x, 20));
    }

    // The order of these members matters. `saves` and `durations` are built before `view`, whose
    // hooks point at them, and are destroyed after it.
    ScriptedCutSaves saves;
    std::vector<double> durations;
    SceneInlineCuts view;
};

} // namespace

TEST(SceneInlineCuts, LoadsTheClipAndFollowsTheUnsavedChange)
{
    InlineFixture fixture;
    // Comparing the whole vector checks the value and also that the length was reported exactly
    // once.
    EXPECT_EQ(fixture.durations, std::vector<double>{6});
    ASSERT_TRUE(fixture.view.interaction().editor().has_value());
    EXPECT_EQ(fixture.view.keptText(), QStringLiteral("Kept 6.0s of 6.0s · 0 cuts"));
    EXPECT_FALSE(fixture.view.resetButton()->isEnabled());
    EXPECT_FALSE(fixture.view.saveButton()->isEnabled());
    EXPECT_FALSE(fixture.view.splitButton()->isEnabled());

    // The click puts the cursor at 3 s, and the split then gives the pieces 0-3 and 3-6. Split was
    // disabled before this, with no cursor placed inside the clip.
    fixture.click(300);
    EXPECT_TRUE(fixture.view.splitButton()->isEnabled());
    fixture.view.splitButton()->click();
    EXPECT_FALSE(fixture.view.saveButton()->isEnabled()) << "a split alone is not a change";
    // 1 s lies in the first piece, so index 0 is picked. Removing it leaves 3-6, which is the 3.0
    // s and the one cut in the text below.
    fixture.click(100);
    ASSERT_EQ(fixture.view.interaction().selectedPiece(), 0);
    fixture.view.removeButton()->click();
    EXPECT_TRUE(fixture.view.resetButton()->isEnabled());
    EXPECT_TRUE(fixture.view.saveButton()->isEnabled());
    EXPECT_EQ(fixture.view.keptText(), QStringLiteral("Kept 3.0s of 6.0s · 1 cuts"));
}

TEST(SceneInlineCuts, DeleteRemovesOnlyAPickedPiece)
{
    // The two windows touch at 3 s, so together they keep the whole clip, yet they are still two
    // pieces that can be picked separately.
    InlineFixture fixture({{0, 3}, {3, 6}});
    fixture.view.activateWindow();
    fixture.view.strip()->setFocus();
    ASSERT_FALSE(fixture.view.interaction().selectedPiece().has_value());
    EXPECT_FALSE(fixture.view.deleteShortcut()->isEnabled()) << "nothing picked: Delete does nothing";
    // 4.5 s falls in the window from 3 to 6, the piece with index 1.
    fixture.click(450);
    ASSERT_EQ(fixture.view.interaction().selectedPiece(), 1);
    EXPECT_TRUE(fixture.view.deleteShortcut()->isEnabled());
    // Emitting the signal runs the connected slot directly, without relying on keyboard focus and
    // without the shortcut's enabled check. That is what lets the second emission below reach the
    // handler while the shortcut is disabled.
    Q_EMIT fixture.view.deleteShortcut()->activated();
    EXPECT_EQ(fixture.view.interaction().cutsToSave(), (Windows{{0, 3}}));
    // Removing a piece also clears the pick, so a repeated Delete has no piece to act on.
    EXPECT_FALSE(fixture.view.deleteShortcut()->isEnabled());
    // Activated with nothing picked (another key path), it still removes nothing.
    Q_EMIT fixture.view.deleteShortcut()->activated();
    EXPECT_EQ(fixture.view.interaction().cutsToSave(), (Windows{{0, 3}}));
}

TEST(SceneInlineCuts, SaveSendsTheNormalisedListAndAFailureKeepsTheWindows)
{
    InlineFixture fixture({{1, 5}});
    // The reset widens the stored window 1-5 back to the full 0-6, a real change against what is
    // saved, so the save has something to send.
    fixture.view.interaction().reset();
    fixture.view.saveTrim();
    spin();
    ASSERT_EQ(fixture.saves.sent.size(), 1u);
    EXPECT_EQ(fixture.saves.sent[0].first, (Windows{{1, 5}})) << "the cuts the editing started from";
    EXPECT_EQ(fixture.saves.sent[0].second, Windows{}) << "the whole clip is sent as the empty list";
    // After a successful save the sent list becomes the saved one. The editor then matches it,
    // which is why Save is disabled again on the next line.
    EXPECT_EQ(fixture.view.interaction().saved(), Windows{});
    EXPECT_FALSE(fixture.view.saveButton()->isEnabled());
    EXPECT_FALSE(fixture.view.error().has_value());

    // Set after the first save has finished, so this text answers the second one.
    fixture.saves.failure = QStringLiteral("The clip changed. Reopen the scene before saving cuts.");
    // Split at 3 s, pick the piece under 1 s and remove it: from the whole clip 0-6 the window 3-6
    // is left.
    fixture.click(300);
    fixture.view.splitAtCursor();
    fixture.click(100);
    fixture.view.removePiece();
    fixture.view.saveTrim();
    spin();
    ASSERT_EQ(fixture.saves.sent.size(), 2u);
    EXPECT_EQ(fixture.saves.sent[1].second, (Windows{{3, 6}}));
    EXPECT_EQ(fixture.view.error(), fixture.saves.failure);
    // The busy state has to end on failure as well, or Save would stay blocked and no retry would
    // be possible.
    EXPECT_FALSE(fixture.view.saving());
    EXPECT_EQ(fixture.view.interaction().editor()->windows(), (Windows{{3, 6}})) << "the unsaved windows stay";
    EXPECT_TRUE(fixture.view.saveButton()->isEnabled()) << "so the person can retry";
}

TEST(SceneInlineCuts, AClipWithoutLengthShowsTheLoadError)
{
    // With a duration of 0 the loader answers with no strip. The view then builds no editor, shows
    // a message and reports no duration.
    InlineFixture fixture({}, 0);
    EXPECT_FALSE(fixture.view.interaction().editor().has_value());
    EXPECT_EQ(fixture.view.error(), QStringLiteral("Could not load clip duration. Reopen the scene to retry."));
    EXPECT_TRUE(fixture.durations.empty());

    int asked = 0;
    // Here the scene has no clip at all, which is a different case from a clip that fails to load:
    // the loader is not asked and no error is shown. The other hooks stay empty because this path
    // does not use them.
    SceneInlineCuts::Hooks hooks;
    hooks.loadStrip = stripOf(6, &asked);
    StoryboardScene withoutClip = clipScene();
    withoutClip.videoURL.reset();
    SceneInlineCuts noClip(withoutClip, hooks);
    noClip.load();
    spin();
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(noClip.error().has_value());
    EXPECT_FALSE(noClip.interaction().editor().has_value());
}

namespace {

// Unlike the inline cut saves, each of these stays pending until the test completes its entry in
// `answers`. That makes it possible to look at the trimmer while a save is running and to choose
// the order of events.
struct ScriptedTrimSaves {
    TrimSaveQueue::Save save()
    {
        return [this](std::optional<StoryboardCut> cut) -> QCoro::Task<bool> {
            sent.push_back(cut);
            // The coroutine waits on its own local object while a copy goes into the vector, and
            // completing the copy wakes the wait. Waiting on the vector's element instead would
            // break when a later save makes the vector grow and move its elements.
            Completion<bool> answer;
            answers.push_back(answer);
            co_return co_await answer.wait();
        };
    }
    std::vector<std::optional<StoryboardCut>> sent;
    std::vector<Completion<bool>> answers;
};

// A trimmer 600 px wide over a 6 s clip (100 px a second; handle centres 7 px inside the window).
struct TrimmerFixture {
    // The sleeper is in manual mode, so time passes only through `advance` and the pause before a
    // save can be tested to the millisecond. As with the inline strip, the width is set after the
    // load has settled.
    explicit TrimmerFixture(Windows cuts = {})
        : sleeper(clock, TestSleeper::Mode::Manual)
        , view(QUrl(QStringLiteral("https://example.test/scene.mp4")), std::move(cuts), &playhead, hooks())
    {
        view.resize(600, 120);
        view.show();
        view.loadStrip();
        spin();
        view.strip()->resize(600, EdgeTrimmerStrip::kHeight);
    }
    // Saves the test left unanswered end, so no coroutine is left waiting.
    ~TrimmerFixture()
    {
        // Indexed, with the size read again on every turn: completing one save can start the next
        // one waiting, which appends to `answers` during the loop. This runs in the destructor
        // body, while the view and its hooks still exist.
        for (size_t index = 0; index < saves.answers.size(); ++index) {
            saves.answers[index].complete(true);
            spin();
        }
    }
    SceneEdgeTrimmer::Hooks hooks()
    {
        SceneEdgeTrimmer::Hooks made;
        made.loadStrip = stripOf(6);
        made.save = saves.save();
        made.editCuts = [this] { ++editCutsCalls; };
        made.sleeper = &sleeper;
        return made;
    }
    // Advancing the clock wakes the sleeper; the spin then lets the woken coroutine go on to its
    // save before the test checks anything.
    void advance(std::chrono::milliseconds by)
    {
        sleeper.advance(by);
        spin();
    }

    // The sleeper refers to the clock, and the view uses the sleeper, the playhead and the saves,
    // so each is declared after what it depends on and destroyed before it.
    TestClock clock;
    TestSleeper sleeper;
    TrimPlayhead playhead{TrimPlayhead::Services{}};
    ScriptedTrimSaves saves;
    int editCutsCalls = 0;
    SceneEdgeTrimmer view;
};

} // namespace

TEST(SceneEdgeTrimmer, AnUncutClipShowsHandlesOnTheWholeClip)
{
    TrimmerFixture fixture;
    EXPECT_EQ(fixture.view.startLabel()->text(), QStringLiteral("0.0s"));
    EXPECT_EQ(fixture.view.keptLabel()->text(), QStringLiteral("6.0s"));
    EXPECT_EQ(fixture.view.endLabel()->text(), QStringLiteral("6.0s"));
    EXPECT_FALSE(fixture.view.resetButton()->isVisible());
    EXPECT_FALSE(fixture.view.editCutsButton()->isVisible());
    EXPECT_TRUE(fixture.view.strip()->startHandle()->isVisible());
    // An uncut clip sets no window on the playhead, rather than a window from 0 to 6.
    EXPECT_FALSE(fixture.playhead.window().has_value());
}

TEST(SceneEdgeTrimmer, NudgesSaveOnceAfterAPause)
{
    TrimmerFixture fixture;
    fixture.view.strip()->endHandle()->setFocus();
    // Each Left press moves the end by 0.1 s, so four of them take it from 6 to 5.6. The 800 ms
    // that pass in total are longer than the pause, yet nothing is sent, because every nudge
    // starts the wait again.
    for (int nudge = 0; nudge < 4; ++nudge) {
        QTest::keyClick(fixture.view.strip()->endHandle(), Qt::Key_Left);
        fixture.advance(200ms);
    }
    EXPECT_TRUE(fixture.saves.sent.empty());
    // Compared with a tolerance, since repeated steps of 0.1 need not add up exactly in floating
    // point.
    EXPECT_NEAR(fixture.view.model().end(), 5.6, 1e-9);
    EXPECT_EQ(fixture.playhead.window(), (TimeRange{0, fixture.view.model().end()}));
    // The loop already let 200 ms pass after the last nudge, so this makes 599 ms, and the next
    // millisecond reaches the 600 ms at which the save goes out.
    fixture.advance(399ms);
    EXPECT_TRUE(fixture.saves.sent.empty()) << "0.599 s after the last nudge";
    fixture.advance(1ms);
    ASSERT_EQ(fixture.saves.sent.size(), 1u);
    EXPECT_EQ(fixture.saves.sent[0], (StoryboardCut{0, 5.6}));
    EXPECT_TRUE(fixture.view.resetButton()->isVisible());
}

TEST(SceneEdgeTrimmer, QuickCommitsSaveInOrderAndTheFailureShowsUntilTheNext)
{
    TrimmerFixture fixture;
    // Two drags of the end handle in quick succession.
    fixture.view.dragChanged(593, 493);
    // The end handle's centre sits at 600 - 7 = 593 px, so moving 100 px left takes the end from 6
    // s to 5 s. The next drag starts at 493 and brings it to 4 s. Ending a drag commits without
    // the pause that nudges have.
    fixture.view.dragEnded();
    fixture.view.dragChanged(493, 393);
    fixture.view.dragEnded();
    ASSERT_EQ(fixture.saves.sent.size(), 1u) << "the second waits for the first";
    EXPECT_TRUE(fixture.view.saves().saving());
    // Even a failed save has to release the queue: the waiting one starts now and carries the
    // window 0-4.
    fixture.saves.answers[0].complete(false);
    spin();
    ASSERT_EQ(fixture.saves.sent.size(), 2u);
    EXPECT_EQ(fixture.saves.sent[1], (StoryboardCut{0, 4}));
    EXPECT_TRUE(fixture.view.saves().saving());
    EXPECT_FALSE(fixture.view.failureLabel()->isVisible()) << "the first failure is replaced by the last save";
    fixture.saves.answers[1].complete(false);
    spin();
    EXPECT_FALSE(fixture.view.saves().saving());
    EXPECT_TRUE(fixture.view.failureLabel()->isVisible());
    EXPECT_EQ(fixture.view.failureLabel()->text(), QStringLiteral("The trim could not be saved."));
    EXPECT_DOUBLE_EQ(fixture.view.model().end(), 4) << "the handles stay where they were left";

    fixture.view.resetButton()->click();
    EXPECT_FALSE(fixture.view.failureLabel()->isVisible()) << "hidden by the next commit";
    ASSERT_EQ(fixture.saves.sent.size(), 3u);
    // Reset sends no cut at all, which is how the whole clip is written here, not a cut from 0 to
    // 6.
    EXPECT_EQ(fixture.saves.sent[2], std::nullopt);
    EXPECT_DOUBLE_EQ(fixture.view.model().end(), 6);
    EXPECT_FALSE(fixture.playhead.window().has_value());
}

TEST(SceneEdgeTrimmer, SeveralCutsAreReadOnlyWithEditCuts)
{
    TrimmerFixture fixture({{0.5, 2}, {3, 4.3}});
    EXPECT_FALSE(fixture.view.strip()->startHandle()->isVisible());
    EXPECT_TRUE(fixture.view.editCutsButton()->isVisible());
    // The start label takes the first window's start and the end label the last window's end. The
    // kept time is the sum of the windows, 1.5 + 1.3 = 2.8 s, not the 3.8 s between the two ends.
    EXPECT_EQ(fixture.view.startLabel()->text(), QStringLiteral("0.5s"));
    EXPECT_EQ(fixture.view.keptLabel()->text(), QStringLiteral("2.8s"));
    EXPECT_EQ(fixture.view.endLabel()->text(), QStringLiteral("4.3s"));
    // Calls the drag entry points directly, past the hidden handles, to check that the trimmer
    // itself refuses to edit several cuts.
    fixture.view.dragChanged(7, 200);
    fixture.view.dragEnded();
    EXPECT_TRUE(fixture.saves.sent.empty());
    fixture.view.editCutsButton()->click();
    EXPECT_EQ(fixture.editCutsCalls, 1);
}

TEST(SceneCutWatchSheet, PlaysTheSavedCutsOrTheSourceAndSwitches)
{
    test::FakePlayerEngine *engine = nullptr;
    // Captured by reference in the services, so it is declared before the sheets that may still
    // call them.
    std::vector<QList<StoryboardCut>> cutsMade;
    TessaryVideoPlayer::Services services;
    services.makeEngine = [&engine] {
        auto fake = std::make_unique<test::FakePlayerEngine>();
        engine = fake.get();
        return fake;
    };
    // Hands the URL back as if the clip were already local, so nothing has to be fetched.
    services.localClipURL = [](const QUrl &url) { return url; };
    // Answers at once with a file path that nothing writes to; the player runs on the fake engine,
    // so the path is just a value here.
    services.makeCut = [&cutsMade](QUrl, QList<StoryboardCut> windows) -> QCoro::Task<FinalCut> {
        cutsMade.push_back(windows);
        co_return FinalCut{QUrl::fromLocalFile(QStringLiteral("/tmp/cut.mp4")), windows};
    };
    services.fetchClip = [](const QUrl &) {};
    SceneCutWatchSheet sheet(clipScene({{0, 2}, {3, 5}}), nullptr, services);
    EXPECT_EQ(sheet.size(), QSize(860, 560));
    EXPECT_EQ(sheet.titleText(), QStringLiteral("Scene 1"));
    EXPECT_EQ(sheet.subtitleText(), QStringLiteral("As it goes into the film: dropped pieces are skipped"));
    ASSERT_NE(sheet.player(), nullptr);
    EXPECT_EQ(sheet.player()->controller().keep(), (QList<StoryboardCut>{{0, 2}, {3, 5}}));

    // Segment 1 is the source and segment 0 the cut. Playing the source means an empty keep list,
    // and switching back has to restore the scene's own windows.
    sheet.picker()->segment(1)->click();
    EXPECT_TRUE(sheet.playsSource());
    EXPECT_EQ(sheet.subtitleText(), QStringLiteral("The whole source clip"));
    EXPECT_TRUE(sheet.player()->controller().keep().isEmpty());
    sheet.picker()->segment(0)->click();
    EXPECT_EQ(sheet.player()->controller().keep(), (QList<StoryboardCut>{{0, 2}, {3, 5}}));
    spin();
    EXPECT_FALSE(cutsMade.empty()) << "the final cut is made to play the kept windows";

    // Without a clip the sheet still opens and has its title but creates no player. The title
    // counts from one, so position 4 reads as Scene 5.
    StoryboardScene withoutClip = clipScene();
    withoutClip.videoURL.reset();
    withoutClip.position = 4;
    SceneCutWatchSheet empty(withoutClip, nullptr, services);
    EXPECT_EQ(empty.player(), nullptr);
    EXPECT_EQ(empty.titleText(), QStringLiteral("Scene 5"));
}
