#include "Tessary/editlab/media/FrameGrabberCache.h"
#include "tests/editlab/support/TestMediaKit.h"

#include <gtest/gtest.h>

#include <vector>

namespace tessary {
namespace {

TEST(FrameGrabberCache, KeepsFourGrabbersAndClosesTheLeastRecentlyUsed)
{
    std::vector<QString> clips;
    for (int fps = 10; fps < 15; ++fps)
        clips.push_back(testmedia::codedFrames(fps, 1, false));
    QStringList opened;
    FrameGrabberCache cache(
        [&](const QString &path) {
            opened.append(path);
            return std::make_unique<FrameGrabber>(path, QSize(960, 960), true);
        },
        4);

    for (int index = 0; index < 4; ++index)
        ASSERT_TRUE(cache.grab(clips[std::size_t(index)], 0.5, 0.1));
    // Using the first again makes the second the oldest; a fifth file closes it.
    ASSERT_TRUE(cache.grab(clips[0], 0.2, 0.1));
    ASSERT_TRUE(cache.grab(clips[4], 0.2, 0.1));
    EXPECT_EQ(cache.openFiles(), (std::list<QString>{clips[4], clips[0], clips[3], clips[2]}));
    EXPECT_EQ(opened.size(), 5);

    // The closed grabber is made anew when its file comes back; an open one is reused.
    ASSERT_TRUE(cache.grab(clips[1], 0.2, 0.1));
    ASSERT_TRUE(cache.grab(clips[4], 0.3, 0.1));
    EXPECT_EQ(opened.size(), 6);
    EXPECT_EQ(opened.count(clips[1]), 2);
}

TEST(FrameGrabberCache, FilesThatCannotBeOpenedGiveNothingAndAreNotKept)
{
    FrameGrabberCache cache(QSize(960, 960));
    const QString sound = testmedia::tone(440, 0.5, 48000, 2, 0.5);
    EXPECT_FALSE(cache.grab(sound, 0, 0.1));
    EXPECT_FALSE(cache.grab(QStringLiteral("/nonexistent/clip.mp4"), 0, 0.1));
    EXPECT_TRUE(cache.openFiles().empty());
}

TEST(FrameGrabberCache, GrabsTheFrameWithinTheToleranceUprightAndWithinTheSize)
{
    const QString clip = testmedia::rotated(testmedia::codedFrames(10, 2, false, 5), 90);
    FrameGrabberCache cache(QSize(18, 18));
    // A negative time counts as 0; exact tolerance 0 decodes the frame shown at 1.25 s.
    const std::optional<QImage> first = cache.grab(clip, -3, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), QSize(10, 18)); // 36 × 64 upright, fitted into 18 × 18
    FrameGrabberCache full(QSize(960, 960));
    const std::optional<QImage> exact = full.grab(testmedia::codedFrames(10, 2, false, 5), 1.25, 0);
    ASSERT_TRUE(exact);
    EXPECT_EQ(testmedia::frameIndexOf(*exact), 12);
}

} // namespace
} // namespace tessary
