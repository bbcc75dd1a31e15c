// The edge trimmer's handles over strip coordinates (grab decision and its tie rule, clamps, the 0.5 s gap, the
// whole-clip tolerance, rounding of what is saved, several saved cuts read-only), the serialised saves of one scene,
// and the playhead holding playback inside the trimmed window over a fake engine.
#include "Tessary/platform/async/Completion.h"
#include "Tessary/storyboard/ui/scenecard/EdgeTrimmerRules.h"
#include "Tessary/storyboard/ui/scenecard/TrimPlayhead.h"

#include "tests/media/support/FakePlayerEngine.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <limits>

using namespace tessary;

namespace {

using Edge = EdgeTrimmerModel::Edge;
// A 600-point strip over a 6 s clip: 100 points a second; handle centres 7 points inside the window.
constexpr double kTrimmerWidth = 600;

EdgeTrimmerModel trimmer(std::vector<StoryboardCut> cuts = {}, double duration = 6)
{
    EdgeTrimmerModel model;
    model.setCuts(std::move(cuts));
    model.setDuration(duration);
    return model;
}

void settleSaves()
{
    for (int turn = 0; turn < 10; ++turn)
        QCoreApplication::processEvents();
}

} // namespace

TEST(EdgeTrimmer, AnUncutClipShowsTheWholeClipWithNothingToReset)
{
    EdgeTrimmerModel model = trimmer();
    EXPECT_DOUBLE_EQ(model.start(), 0);
    EXPECT_DOUBLE_EQ(model.end(), 6);
    EXPECT_FALSE(model.isTrimmed());
    EXPECT_FALSE(model.heldWindow().has_value());
    EXPECT_DOUBLE_EQ(model.keptLength(), 6);
    EXPECT_TRUE(model.removedRanges().empty());

    // Before the strip has a length nothing moves and nothing can be dragged.
    EdgeTrimmerModel empty;
    empty.setCuts({{1, 2}});
    EXPECT_FALSE(empty.dragChanged(0, 10, kTrimmerWidth));
    empty.setDuration(0);
    EXPECT_DOUBLE_EQ(empty.end(), 0);
}

TEST(EdgeTrimmer, SavedCutsPlaceTheHandles)
{
    struct Case {
        const char *name;
        std::vector<StoryboardCut> cuts;
        double start, end;
        bool trimmed;
    };
    const Case cases[] = {
        {"one cut", {{1, 4}}, 1, 4, true},
        {"a cut longer than the clip ends at its end", {{1, 9}}, 1, 6, true},
        {"a negative start shows as 0", {{-2, 4}}, 0, 4, true},
        {"a cut wholly past the clip shows the whole clip", {{7, 9}}, 0, 6, false},
        {"several cuts leave the handles on the whole clip", {{0, 2}, {3, 5}}, 0, 6, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const EdgeTrimmerModel model = trimmer(c.cuts);
        EXPECT_DOUBLE_EQ(model.start(), c.start);
        EXPECT_DOUBLE_EQ(model.end(), c.end);
        EXPECT_EQ(model.isTrimmed(), c.trimmed);
    }
}

TEST(EdgeTrimmer, APressPicksTheNearerHandleWithinItsRadius)
{
    // Handle centres at 7 and 593.
    struct Case {
        const char *name;
        std::vector<StoryboardCut> cuts;
        double press;
        std::optional<Edge> held;
    };
    // Uncut: handle centres at 7 and 593. A saved window 1-1.34 s puts them at 107 and 127, midpoint 117.
    const Case cases[] = {
        {"on the start handle", {}, 7, Edge::start},
        {"on the end handle", {}, 593, Edge::end},
        {"20 points from the start handle", {}, 27, Edge::start},
        {"21 points outside the start handle", {}, 28, std::nullopt},
        {"exactly halfway between close handles", {{1, 1.34}}, 117, Edge::end},
        {"one point left of halfway", {{1, 1.34}}, 116, Edge::start},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EdgeTrimmerModel model = trimmer(c.cuts);
        const double start = model.start();
        const double end = model.end();
        const bool held = model.dragChanged(c.press, c.press, kTrimmerWidth);
        EXPECT_EQ(held, c.held.has_value());
        if (c.held) {
            EXPECT_EQ(model.grab()->edge, *c.held);
        } else {
            EXPECT_DOUBLE_EQ(model.start(), start);
            EXPECT_DOUBLE_EQ(model.end(), end);
            EXPECT_FALSE(model.dragEnded().has_value()) << "an ignored drag saves nothing";
        }
    }
}

TEST(EdgeTrimmer, DraggingClampsAndKeepsHalfASecondBetweenTheHandles)
{
    EdgeTrimmerModel model = trimmer({{1, 4}});
    // The end handle (centre 393) dragged far left stops 0.5 s after the start.
    model.dragChanged(393, 0, kTrimmerWidth);
    EXPECT_DOUBLE_EQ(model.end(), 1.5);
    // ... and dragged past the strip's end stops at the clip's end.
    model.dragChanged(393, 5000, kTrimmerWidth);
    EXPECT_DOUBLE_EQ(model.end(), 6);
    ASSERT_EQ(model.dragEnded(), std::optional<std::optional<StoryboardCut>>(StoryboardCut{1, 6}));

    // The start handle dragged past the end stops 0.5 s before it, and before the strip at 0.
    model.dragChanged(107, 900, kTrimmerWidth);
    EXPECT_DOUBLE_EQ(model.start(), 5.5);
    model.dragChanged(107, -300, kTrimmerWidth);
    EXPECT_DOUBLE_EQ(model.start(), 0);
    // The grab keeps its offset: pressing 3 points right of the handle's edge and moving 100 points moves 1 s.
    EdgeTrimmerModel offset = trimmer({{1, 4}});
    offset.dragChanged(103, 203, kTrimmerWidth);
    EXPECT_NEAR(offset.start(), 2, 1e-9);
}

TEST(EdgeTrimmer, WhatADragSaves)
{
    // Left within 0.05 s of both ends: the whole clip, no cut, handles back on 0 and 6.
    EdgeTrimmerModel model = trimmer();
    model.dragChanged(7, 11, kTrimmerWidth);
    EXPECT_DOUBLE_EQ(model.start(), 0.04);
    (void)model.dragEnded();
    model.dragChanged(593, 590, kTrimmerWidth);
    EXPECT_DOUBLE_EQ(model.end(), 5.97);
    const auto whole = model.dragEnded();
    ASSERT_TRUE(whole.has_value());
    EXPECT_FALSE(whole->has_value());
    model.applyCommit(*whole);
    EXPECT_DOUBLE_EQ(model.start(), 0);
    EXPECT_DOUBLE_EQ(model.end(), 6);

    // Rounded to hundredths, halves away from zero.
    EdgeTrimmerModel rounded = trimmer({{1.234, 4.5678}});
    EXPECT_EQ(rounded.committedCut(), (StoryboardCut{1.23, 4.57}));
    EXPECT_DOUBLE_EQ(EdgeTrimmerModel::roundToHundredth(0.125), 0.13);
    // Pressing and releasing a handle saves the unchanged window again.
    rounded.dragChanged(130, 130, kTrimmerWidth);
    EXPECT_EQ(rounded.dragEnded(), std::optional<std::optional<StoryboardCut>>(StoryboardCut{1.23, 4.57}));

    // A 0.4 s clip cannot be trimmed: every drag ends saving no cut.
    EdgeTrimmerModel shortClip = trimmer({}, 0.4);
    shortClip.dragChanged(590, 300, kTrimmerWidth);
    const auto untrimmed = shortClip.dragEnded();
    ASSERT_TRUE(untrimmed.has_value());
    EXPECT_FALSE(untrimmed->has_value());
    shortClip.applyCommit(*untrimmed);
    EXPECT_DOUBLE_EQ(shortClip.start(), 0);
    EXPECT_DOUBLE_EQ(shortClip.end(), 0.4);
}

TEST(EdgeTrimmer, SeveralCutsAreReadOnly)
{
    EdgeTrimmerModel model = trimmer({{3, 4}, {0.5, 2}, {4.5, 7}});
    EXPECT_FALSE(model.isEditable());
    EXPECT_FALSE(model.dragChanged(7, 100, kTrimmerWidth));
    model.nudge(Edge::start, 1);
    EXPECT_DOUBLE_EQ(model.start(), 0);
    EXPECT_DOUBLE_EQ(model.shownStart(), 3) << "the first cut in the list";
    EXPECT_DOUBLE_EQ(model.shownEnd(), 7) << "the last cut in the list";
    EXPECT_DOUBLE_EQ(model.keptLength(), 1 + 1.5 + 2.5);
    EXPECT_FALSE(model.heldWindow().has_value());
    EXPECT_EQ(model.removedRanges(), (std::vector<TimeRange>{{0, 0.5}, {2, 3}, {4, 4.5}}));
}

TEST(EdgeTrimmer, NudgesMoveByATenthWithinTheLimits)
{
    EdgeTrimmerModel model = trimmer({{1, 1.6}});
    model.nudge(Edge::start, 1);
    EXPECT_DOUBLE_EQ(model.start(), 1.1);
    model.nudge(Edge::start, 1);
    EXPECT_DOUBLE_EQ(model.start(), 1.1) << "the 0.5 s gap holds";
    model.nudge(Edge::end, 1);
    EXPECT_NEAR(model.end(), 1.7, 1e-9);
    EdgeTrimmerModel edge = trimmer();
    edge.nudge(Edge::start, -1);
    EXPECT_DOUBLE_EQ(edge.start(), 0);
    edge.nudge(Edge::end, 1);
    EXPECT_DOUBLE_EQ(edge.end(), 6);
}

// Saves that answer when the test says.
struct ScriptedSaves {
    TrimSaveQueue::Save save()
    {
        return [this](std::optional<StoryboardCut> cut) -> QCoro::Task<bool> {
            sent.push_back(cut);
            Completion<bool> answer;
            answers.push_back(answer);
            const bool stored = co_await answer.wait();
            if (stored)
                server = cut;
            co_return stored;
        };
    }

    std::vector<std::optional<StoryboardCut>> sent;
    std::vector<Completion<bool>> answers;
    std::optional<StoryboardCut> server;
};

TEST(TrimSaveQueue, SavesRunOneAtATimeAndTheLastCommitWins)
{
    ScriptedSaves saves;
    TrimSaveQueue queue(saves.save());
    queue.submit(StoryboardCut{1, 4});
    queue.submit(StoryboardCut{1, 3});
    queue.submit(StoryboardCut{2, 3}); // replaces the one still waiting
    ASSERT_EQ(saves.sent.size(), 1u) << "one save in flight";
    EXPECT_TRUE(queue.saving());
    saves.answers[0].complete(true);
    settleSaves();
    ASSERT_EQ(saves.sent.size(), 2u);
    EXPECT_EQ(saves.sent[1], (StoryboardCut{2, 3}));
    EXPECT_TRUE(queue.saving()) << "until every save has ended";
    saves.answers[1].complete(true);
    settleSaves();
    EXPECT_FALSE(queue.saving());
    EXPECT_EQ(saves.server, (StoryboardCut{2, 3}));
    EXPECT_EQ(saves.sent.size(), 2u);
}

TEST(TrimSaveQueue, AFailureShowsUntilTheNextCommit)
{
    ScriptedSaves saves;
    TrimSaveQueue queue(saves.save());
    queue.submit(std::nullopt);
    saves.answers[0].complete(false);
    settleSaves();
    EXPECT_TRUE(queue.failed());
    EXPECT_FALSE(queue.saving());
    queue.submit(StoryboardCut{1, 2});
    EXPECT_FALSE(queue.failed()) << "hidden by the next commit while it runs";
    saves.answers[1].complete(true);
    settleSaves();
    EXPECT_FALSE(queue.failed());
    EXPECT_EQ(saves.sent, (std::vector<std::optional<StoryboardCut>>{std::nullopt, StoryboardCut{1, 2}}));
}

TEST(TrimPlayhead, HoldsPlaybackInsideTheWindow)
{
    std::vector<test::FakePlayerEngine *> made;
    TrimPlayhead::Services services;
    services.makeEngine = [&made] {
        auto engine = std::make_unique<test::FakePlayerEngine>();
        engine->runsWhenPlayed = true;
        made.push_back(engine.get());
        return engine;
    };
    services.localClipURL = [](const QUrl &url) { return url; };
    TrimPlayhead playhead(services);
    const QUrl clip(QStringLiteral("https://example.test/clip.mp4"));
    PlayerEngine *player = playhead.player(clip);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(playhead.player(clip), player) << "the same clip keeps its player";
    test::FakePlayerEngine &engine = *made.front();
    playhead.setWindow(TimeRange{2, 4});

    // A play at 0 jumps to the window's start.
    engine.calls.clear();
    player->play();
    EXPECT_TRUE(playhead.playing());
    EXPECT_EQ(engine.calls, (QStringList{QStringLiteral("play"), QStringLiteral("seek 2")}));
    // Reaching the end (a frame early still counts) pauses and returns to the start.
    engine.calls.clear();
    playhead.timeChanged(3.5);
    EXPECT_TRUE(engine.calls.isEmpty());
    playhead.timeChanged(3.98);
    EXPECT_EQ(engine.calls, (QStringList{QStringLiteral("pause"), QStringLiteral("seek 2")}));
    EXPECT_FALSE(playhead.playing());
    EXPECT_DOUBLE_EQ(playhead.time(), 2);
    // A play at 3 goes on from there.
    engine.reportPosition(3);
    engine.calls.clear();
    player->play();
    EXPECT_EQ(engine.calls, QStringList{QStringLiteral("play")});
    // Not finite positions are ignored.
    playhead.timeChanged(std::numeric_limits<double>::quiet_NaN());
    EXPECT_DOUBLE_EQ(playhead.time(), 2);

    // Another clip pauses and drops the old player first.
    engine.calls.clear();
    playhead.player(QUrl(QStringLiteral("https://example.test/other.mp4")));
    EXPECT_EQ(made.size(), 2u);
    EXPECT_EQ(playhead.url(), QUrl(QStringLiteral("https://example.test/other.mp4")));
}
