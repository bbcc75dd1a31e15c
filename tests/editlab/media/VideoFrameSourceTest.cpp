#include "Tessary/editlab/media/FrameGrabber.h"
#include "Tessary/editlab/media/VideoFrameSource.h"
#include "tests/editlab/support/TestMediaKit.h"

#include <gtest/gtest.h>

namespace tessary {
namespace {

int shownIndex(VideoFrameSource &source, double seconds)
{
    const std::optional<VideoFrame> frame = source.frameAt(ticksFromSeconds(seconds));
    return frame ? testmedia::frameIndexOf(frame->image) : -1;
}

TEST(VideoFrameSource, ReturnsTheFrameShownAtEachTimeInAnyOrder)
{
    VideoFrameSource source(testmedia::codedFrames(10, 3), 0);
    // time → frame index at 10 fps; backwards and far jumps seek, small steps decode on.
    const std::pair<double, int> steps[] = {{0.0, 0},   {0.05, 0},  {0.1, 1},   {0.149, 1}, {1.43, 14},
                                            {0.7, 7},   {2.95, 29}, {0.0, 0},   {2.6, 26},  {2.61, 26},
                                            {5.0, 29}};
    for (const auto &[seconds, index] : steps) {
        SCOPED_TRACE(seconds);
        EXPECT_EQ(shownIndex(source, seconds), index);
    }
    const std::optional<VideoFrame> frame = source.frameAt(ticksFromSeconds(1.25));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->time, ticksFromSeconds(1.2));
    EXPECT_EQ(frame->image.size(), QSize(64, 36));
}

TEST(VideoFrameSource, LongClipCodesIndexesPastOneBand)
{
    VideoFrameSource source(testmedia::codedFrames(25, 2.4, false, 25), 2);
    EXPECT_EQ(shownIndex(source, 1.0), 25);
    EXPECT_EQ(shownIndex(source, 2.2), 55);
}

TEST(VideoFrameSource, SourceTimeZeroIsTheFirstFrameWhateverTheTimestamps)
{
    VideoFrameSource source(testmedia::delayed(testmedia::codedFrames(10, 2), 0.5), 2);
    const std::optional<VideoFrame> first = source.frameAt(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->time, 0);
    EXPECT_EQ(testmedia::frameIndexOf(first->image), 0);
    EXPECT_EQ(shownIndex(source, 1.0), 10);
}

// 30 frames a second for 4 s, a key frame every 30, with B-frames (a key frame is shown after it is decoded).
QString keyedClip()
{
    return testmedia::codedFramesAs(
        QSize(64, 36), 4,
        {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("veryfast"),
         QStringLiteral("-qp"), QStringLiteral("0"), QStringLiteral("-bf"), QStringLiteral("2"), QStringLiteral("-g"),
         QStringLiteral("30"), QStringLiteral("-keyint_min"), QStringLiteral("30"), QStringLiteral("-sc_threshold"),
         QStringLiteral("0"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")});
}

Ticks frameTime(int frame)
{
    return Ticks(frame) * ticksPerSecond / 30;
}

TEST(VideoFrameSource, KnowsItsKeyFramesAndSeeksAheadPastOneInsteadOfDecodingOn)
{
    const QString clip = keyedClip();
    ASSERT_FALSE(clip.isEmpty());
    VideoFrameSource source(clip, 2);
    EXPECT_EQ(source.keyFrameAtOrAfter(0), frameTime(0));
    EXPECT_EQ(source.keyFrameAtOrAfter(frameTime(1)), frameTime(30));
    EXPECT_EQ(source.keyFrameAtOrAfter(frameTime(30)), frameTime(30));
    EXPECT_EQ(source.keyFrameAtOrAfter(frameTime(91)), std::nullopt);

    struct Told {
        int frames = 0;
        int seeks = 0;
    } told;
    source.setOnDecoded([&](const DecodedPicture &, bool continues) {
        ++told.frames;
        told.seeks += continues ? 0 : 1;
    });
    // From where the decoder is to a frame ahead: which frame shows, and whether it went there by a seek. Every
    // target around a key frame is exact either way.
    struct Case {
        int from, to;
        bool seeks;
    };
    const Case cases[] = {
        {5, 31, true},   // past the key frame at 30: a seek and two frames, not 26
        {5, 30, true},   // onto it
        {5, 29, false},  // just before it: decoding on
        {5, 28, false},
        {27, 31, false}, // from just before the key frame: the frames between cost less than a seek
        {29, 30, false}, // the next frame is a key frame: decoding on
        {35, 62, true},  // the next group's key frame at 60 is far past the current frame
        {5, 59, true},   // the frames just before a key frame, decoded before they are shown
        {5, 58, true},
        {62, 89, false}, // ahead within the group: on, though nearly a second
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
        ASSERT_TRUE(source.frameAt(0));
        ASSERT_EQ(testmedia::frameIndexOf(source.frameAt(frameTime(c.from))->image), c.from);
        told = {};
        const std::optional<VideoFrame> frame = source.frameAt(frameTime(c.to));
        ASSERT_TRUE(frame);
        EXPECT_EQ(testmedia::frameIndexOf(frame->image), c.to);
        EXPECT_EQ(frame->time, frameTime(c.to));
        EXPECT_EQ(told.seeks, c.seeks ? 1 : 0);
        if (c.seeks && c.to % 30 < 5)
            EXPECT_LE(told.frames, 4); // the key frame, those up to the target and the one read past it
    }
}

TEST(FrameGrabber, ExactGrabDecodesOnAndTolerantGrabTakesTheKeyFrame)
{
    const QString clip = testmedia::codedFrames(10, 3); // key frames at 0, 1, 2 s
    FrameGrabber grabber(clip, {}, false);
    const std::optional<VideoFrame> exact = grabber.grab(ticksFromSeconds(1.4), 0, 0);
    ASSERT_TRUE(exact);
    EXPECT_EQ(testmedia::frameIndexOf(exact->image), 14);
    const std::optional<VideoFrame> tolerant
        = grabber.grab(ticksFromSeconds(1.4), ticksFromSeconds(0.5), ticksFromSeconds(0.5));
    ASSERT_TRUE(tolerant);
    EXPECT_EQ(testmedia::frameIndexOf(tolerant->image), 10);
    EXPECT_EQ(tolerant->time, ticksFromSeconds(1.0));
    // A tolerance that does not reach back to the key frame decodes to the covering frame.
    const std::optional<VideoFrame> narrow
        = grabber.grab(ticksFromSeconds(1.7), ticksFromSeconds(0.1), ticksFromSeconds(0.1));
    ASSERT_TRUE(narrow);
    EXPECT_EQ(testmedia::frameIndexOf(narrow->image), 17);
}

TEST(FrameGrabber, TurnsRotatedClipsUprightAndFitsTheSize)
{
    const QString clip = testmedia::rotated(testmedia::codedFrames(10, 1, false), 90);
    FrameGrabber upright(clip, QSize(32, 32), true);
    const std::optional<VideoFrame> frame = upright.grab(ticksFromSeconds(0.3), 0, 0);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->image.size(), QSize(18, 32));
    FrameGrabber natural(clip, {}, false);
    EXPECT_EQ(natural.grab(0, 0, 0)->image.size(), QSize(64, 36));
}

} // namespace
} // namespace tessary
