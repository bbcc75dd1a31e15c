// The pace of playback behind the film: single steps (on time, a little behind, far behind with and without a key
// frame known, the end), and whole playbacks on a simulated clock with a fake decoder that pays per decode and per
// seek, drawing in parallel with decoding the next frame as the render thread does.

#include "Tessary/editlab/preview/PreviewPace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

namespace tessary::editlab {
namespace {

constexpr qint64 kGroup = 60; // frames from one key frame to the next

PreviewPace::KeyFrameAtOrAfter everyGroup()
{
    return [](qint64 frame) { return std::optional<qint64>((frame + kGroup - 1) / kGroup * kGroup); };
}

TEST(PreviewPace, EachStepDrawsWhatIsReadyUnlessFarBehind)
{
    struct Case {
        const char *name;
        double drawing, decodingPerFrame; // what the step before took, in frames
        qint64 ready, due;
        bool keysKnown;
        PreviewPace::Step expected;
    };
    const Case cases[] = {
        {"on time, drawing and decoding fast: every frame", 0.3, 0.2, 10, 10, true, {10, 11, false}},
        {"ahead of the clock", 0.3, 0.2, 14, 10, true, {14, 15, false}},
        {"drawing takes 2.5 frames: the step that is on time when drawn", 2.5, 0.2, 10, 10, true, {10, 13, false}},
        {"drawing takes nine frames: at most four", 9, 0.2, 10, 10, true, {10, 14, false}},
        {"a little behind, decoding at the film's pace: the next in line", 0.3, 0.95, 10, 16, true, {10, 11, false}},
        {"a little behind, drawing slower: the step the drawing hides", 1, 0.5, 10, 14, true, {10, 12, false}},
        {"far behind: the key frame past the due one and the skip's cost", 0.3, 0.95, 10, 17, true, {60, 61, true}},
        {"far behind, decoding at half the film's time: the key frame", 0.3, 0.5, 10, 40, true, {60, 61, true}},
        {"far behind, decoding well ahead of the film: on to the frame due", 0.3, 0.2, 10, 40, true, {40, 41, false}},
        {"far behind, past the last key frame: the due one", 0.3, 0.95, 250, 290, true, {290, 291, false}},
        {"far behind, no key frame known: the due one", 0.3, 0.95, 10, 40, false, {40, 41, false}},
        {"at the end: nothing follows", 0.3, 0.2, 299, 299, true, {299, 300, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PreviewPace pace(30);
        ASSERT_EQ(pace.behindBound(), 6);
        ASSERT_EQ(pace.skipCost(), 10);
        for (int i = 0; i < 3; ++i)
            pace.drawn({}, {0, c.drawing, c.decodingPerFrame});
        const PreviewPace::Step step = pace.next(c.ready, c.due, 299, c.keysKnown ? everyGroup() : nullptr);
        EXPECT_EQ(step.draw, c.expected.draw);
        EXPECT_EQ(step.following, c.expected.following);
        EXPECT_EQ(step.skipped, c.expected.skipped);
    }
}

TEST(PreviewPace, ASkipLearnsWhatItTookAndTheBoundFollowsTheFrameRate)
{
    PreviewPace pace(30);
    for (int i = 0; i < 2; ++i)
        pace.drawn({}, {0, 0.5, 0.95});
    pace.drawn({60, 61, true}, {21.5, 1, 0.95});
    EXPECT_EQ(pace.skipCost(), 23);
    EXPECT_EQ(pace.next(10, 40, 299, everyGroup()).draw, 120); // 40 + 23 is past 60
    pace.drawn({61, 62, false}, {40, 0.5, 0.9}); // no skip: the cost stays
    EXPECT_EQ(pace.skipCost(), 23);

    EXPECT_EQ(PreviewPace(60).behindBound(), 12);
    EXPECT_EQ(PreviewPace(24).behindBound(), 5);
    EXPECT_EQ(PreviewPace(1).behindBound(), 3);
}

TEST(PreviewPace, OneStallNeitherWidensTheStepNorTurnsGoingOnIntoASkip)
{
    PreviewPace pace(30);
    for (int i = 0; i < 3; ++i)
        pace.drawn({}, {0, 0.3, 0.2});
    pace.drawn({}, {30, 30, 30}); // a second lost in one step
    EXPECT_EQ(pace.next(10, 10, 299, everyGroup()).following, 11);
    EXPECT_FALSE(pace.next(10, 40, 299, everyGroup()).skipped);
    // Slow three times over: it is the decoder's pace now.
    for (int i = 0; i < 2; ++i)
        pace.drawn({}, {1, 0.3, 1.2});
    EXPECT_TRUE(pace.next(10, 40, 299, everyGroup()).skipped);
}

// A decoder reading forward frame by frame, or seeking to the key frame before a target when that saves decoding
// (its rule for a clip whose key frames are known).
struct FakeDecoder {
    double decodeCost = 0; // in frames of the film's clock
    double seekCost = 0;
    qint64 position = -1; // the last frame decoded
    int seeks = 0;
    int decodes = 0;

    // The time reading up to `frame` takes.
    double readTo(qint64 frame)
    {
        double spent = 0;
        const qint64 key = frame / kGroup * kGroup;
        if (position < 0 || frame < position || key - position > 4) {
            spent += seekCost;
            ++seeks;
            position = key - 1;
        }
        spent += decodeCost * double(frame - position);
        decodes += int(frame - position);
        position = std::max(position, frame);
        return spent;
    }
};

struct Playback {
    std::vector<qint64> drawn;
    std::vector<qint64> lateBy; // how far behind the clock each frame was when drawn
    std::vector<std::size_t> skipsAt; // the places in `drawn` of the frames skipped to
    int skips = 0;
    int seeks = 0;
    int decodes = 0;
};

// The render thread's loop on a simulated clock in frames: the sources of the frame drawn come from the one decoded
// ahead (waiting for it) or are decoded then; the next frame's are decoded while this one is drawn; at most four
// frames wait drawn ahead of the clock. The playback starts `behind` frames after the frame ready, as after a stall.
Playback play(double decodeCost, double seekCost, double drawCost, qint64 behind, qint64 last = 299)
{
    FakeDecoder decoder{decodeCost, seekCost};
    PreviewPace pace(30);
    // Playback ran at those costs before the stall.
    for (int i = 0; i < 3; ++i)
        pace.drawn({}, {0, drawCost, decodeCost});
    Playback playback;
    decoder.readTo(0);
    decoder.seeks = 0;
    decoder.decodes = 0;
    double now = double(behind);
    double decodedAt = now;
    std::optional<double> decodingPerFrame; // of the frame ready, decoded ahead
    qint64 ready = 0;
    std::deque<qint64> ahead;
    const auto due = [&] { return std::min(last, qint64(std::floor(now))); };
    while (due() < last) {
        while (!ahead.empty() && ahead.front() <= due())
            ahead.pop_front();
        if (ahead.size() >= 4) {
            now = double(ahead.front());
            continue;
        }
        const double chosenAt = now;
        const PreviewPace::Step step = pace.next(ready, due(), last, everyGroup());
        now = std::max(now, decodedAt);
        const PreviewPace::Took took{0, drawCost, step.draw == ready ? decodingPerFrame : std::nullopt};
        if (step.draw != ready)
            now += decoder.readTo(step.draw);
        const double awaiting = now - chosenAt;
        if (step.following <= last) {
            const double decoding = decoder.readTo(step.following);
            decodedAt = now + decoding;
            decodingPerFrame = decoding / double(step.following - step.draw);
        }
        now += drawCost;
        pace.drawn(step, {awaiting, took.drawing, took.decodingPerFrame});
        playback.drawn.push_back(step.draw);
        playback.lateBy.push_back(std::max<qint64>(0, due() - step.draw));
        if (step.skipped) {
            ++playback.skips;
            playback.skipsAt.push_back(playback.drawn.size() - 1);
        }
        if (step.following > last)
            break;
        ahead.push_back(step.draw);
        ready = step.following;
    }
    playback.seeks = decoder.seeks;
    playback.decodes = decoder.decodes;
    return playback;
}

bool inOrderFrom(const Playback &playback, qint64 first, qint64 last)
{
    const auto start = std::find(playback.drawn.begin(), playback.drawn.end(), first);
    if (start == playback.drawn.end())
        return false;
    for (auto frame = start; frame != playback.drawn.end(); ++frame)
        if (*frame != first + (frame - start))
            return false;
    return playback.drawn.back() == last;
}

TEST(PreviewPacePlayback, DecodingAtTheFilmsPaceFarBehindSkipsOnceThenDrawsEveryFrame)
{
    // Decoding a frame takes 0.95 of a frame's time, a seek three: 18 frames behind, forward decoding never gains
    // more than 5 % on the clock, so the step to the frame due once this one is drawn would stay at 18 for good.
    const Playback playback = play(0.95, 3, 0.3, 18);
    EXPECT_EQ(playback.skips, 1);
    EXPECT_EQ(playback.seeks, 1);
    ASSERT_FALSE(playback.drawn.empty());
    const qint64 landed = playback.drawn.front();
    EXPECT_EQ(landed, 60); // the first key frame past 18 + 10
    EXPECT_TRUE(inOrderFrom(playback, landed, 299));
    // One decode for the skip, then each frame after it once.
    EXPECT_EQ(playback.decodes, 299 - landed + 1);
    for (std::size_t i = 0; i < playback.lateBy.size(); ++i)
        EXPECT_EQ(playback.lateBy.at(i), 0) << "frame " << playback.drawn.at(i);
}

TEST(PreviewPacePlayback, AStallWithDecodingWellAheadOfTheFilmDecodesOnInsteadOfSkipping)
{
    // 30 frames behind with decoding at 0.3 of a frame's time: going on to the frame due twice brings the picture
    // back within the bound sooner than waiting for the key frame at 60; from there every frame is drawn.
    const Playback playback = play(0.3, 3, 0.3, 30);
    EXPECT_EQ(playback.skips, 0);
    EXPECT_EQ(playback.seeks, 0);
    ASSERT_FALSE(playback.drawn.empty());
    EXPECT_EQ(playback.drawn.front(), 30);
    ASSERT_GE(playback.drawn.size(), 3u);
    EXPECT_TRUE(inOrderFrom(playback, playback.drawn.at(2), 299));
    EXPECT_LE(playback.lateBy.at(2), 6);
    EXPECT_EQ(playback.lateBy.back(), 0);
}

TEST(PreviewPacePlayback, ALittleBehindDrawsEveryFrameWithoutSeeking)
{
    // Three frames behind with decoding at 0.95: every frame drawn, the picture trailing by at most those three
    // until the 5 % brings it back to the clock.
    const Playback playback = play(0.95, 3, 0.3, 3);
    EXPECT_EQ(playback.skips, 0);
    EXPECT_EQ(playback.seeks, 0);
    EXPECT_TRUE(inOrderFrom(playback, 0, 299));
    EXPECT_LE(*std::max_element(playback.lateBy.begin(), playback.lateBy.end()), 3);
    EXPECT_EQ(playback.lateBy.back(), 0);
}

TEST(PreviewPacePlayback, SlowDrawingStepsByItsCostAndKeepsPace)
{
    // Drawing takes 2.5 frames and decoding little: a frame in three, never behind by more than a step.
    const Playback playback = play(0.2, 3, 2.5, 0);
    EXPECT_EQ(playback.skips, 0);
    EXPECT_EQ(playback.seeks, 0);
    EXPECT_GE(double(playback.drawn.size()) / 299, 0.3);
    EXPECT_LE(*std::max_element(playback.lateBy.begin(), playback.lateBy.end()), PreviewPace::kLargestStep);
}

TEST(PreviewPacePlayback, DecodingSlowerThanTheFilmSkipsFromKeyFrameToKeyFrame)
{
    // Decoding at 1.5 frames a frame cannot keep up: each time the picture trails by more than the bound it skips
    // once, with a seek for each skip, no frame drawn later than the bound and its own decoding and drawing, until
    // no key frame is left to skip to. Two frames in three is the most the decoding allows.
    const Playback playback = play(1.5, 3, 0.3, 0);
    EXPECT_EQ(playback.skips, 4);
    EXPECT_EQ(playback.seeks, playback.skips);
    for (std::size_t i = 0; i < playback.lateBy.size() && playback.drawn.at(i) < 240; ++i)
        EXPECT_LE(playback.lateBy.at(i), 6 + 2) << "frame " << playback.drawn.at(i);
    EXPECT_GE(double(playback.drawn.size()) / 299, 0.4);
}

TEST(PreviewPacePlayback, ASeekDearerThanGuessedLandsOnTimeFromTheSecondSkip)
{
    // A seek of 20 frames: the first skip aims 10 past the frame due and may land late; the next aims by what it
    // took and lands before its frame is due.
    const Playback playback = play(1.5, 20, 0.3, 40);
    ASSERT_GE(playback.skipsAt.size(), 2u);
    EXPECT_GT(playback.lateBy.at(playback.skipsAt.front()), 0);
    for (std::size_t i = 1; i < playback.skipsAt.size(); ++i)
        EXPECT_EQ(playback.lateBy.at(playback.skipsAt.at(i)), 0) << "skip to " << playback.drawn.at(playback.skipsAt.at(i));
}

} // namespace
} // namespace tessary::editlab
