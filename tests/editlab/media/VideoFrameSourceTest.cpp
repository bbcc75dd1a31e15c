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
