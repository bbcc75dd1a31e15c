// What a clip cutter reads of a clip, on tiny clips made with ffmpeg: the length and frame rate of a clip with a
// picture, the sound's length and the assumed rate of a clip without one, the fallback length of a file that is no
// clip, thirty pictures each from the middle of its thirtieth inside 200 × 120, upright for a turned clip, and a read
// that leaves the main thread free.
#include "Tessary/media/ClipInfo.h"
#include "tests/editlab/support/TestMediaKit.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>

using namespace tessary;
using namespace tessary::test;
using namespace tessary::mediacache;

TEST(MediaClipInfo, TheLengthAndRateOfAClipOrTheFallbacks)
{
    const ClipInfo clip = readClipInfo(QUrl::fromLocalFile(testmedia::codedFrames(25, 1)), 4.5, {});
    EXPECT_NEAR(clip.duration, 1.0, 0.05);
    EXPECT_DOUBLE_EQ(clip.frameRate, 25);
    EXPECT_EQ(clip.thumbnails.size(), kClipThumbnailCount);

    // Sound only: its own length, 24 frames a second, no pictures.
    const ClipInfo sound =
        readClipInfo(QUrl::fromLocalFile(testmedia::tone(440, 0.5, 44100, 1, 2, false, QStringLiteral("mp4"))), 4.5, {});
    EXPECT_NEAR(sound.duration, 2, 0.1);
    EXPECT_DOUBLE_EQ(sound.frameRate, kFallbackFrameRate);
    EXPECT_TRUE(sound.thumbnails.isEmpty());

    // No clip at all: the fallback length.
    QTemporaryDir folder;
    QFile text(folder.filePath(QStringLiteral("clip.mp4")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a clip\n");
    text.close();
    const ClipInfo unreadable = readClipInfo(QUrl::fromLocalFile(text.fileName()), 4.5, {});
    EXPECT_EQ(unreadable.duration, 4.5);
    EXPECT_DOUBLE_EQ(unreadable.frameRate, kFallbackFrameRate);
    EXPECT_TRUE(unreadable.thumbnails.isEmpty());
}

TEST(MediaClipInfo, ThirtyPicturesFromTheMiddleOfEachThirtiethUprightInsideTheBox)
{
    // 10 frames a second for 10 s: the picture for time t is the first frame at or after it, frame ⌈10·t⌉.
    const ClipInfo clip = readClipInfo(QUrl::fromLocalFile(testmedia::codedFrames(10, 10, false)), 1, {});
    ASSERT_EQ(clip.thumbnails.size(), 30);
    const std::vector<double> times = clipThumbnailTimes(clip.duration);
    for (int index = 0; index < 30; ++index) {
        SCOPED_TRACE(index);
        const QImage &picture = clip.thumbnails[index];
        EXPECT_LE(picture.width(), kClipThumbnailBox.width());
        EXPECT_LE(picture.height(), kClipThumbnailBox.height());
        EXPECT_EQ(testmedia::frameIndexOf(picture), int(std::ceil(times[size_t(index)] * 10 - 1e-6)));
    }

    const ClipInfo turned =
        readClipInfo(QUrl::fromLocalFile(testmedia::rotated(testmedia::codedFrames(10, 1, false), 90)), 1, {});
    ASSERT_FALSE(turned.thumbnails.isEmpty());
    EXPECT_GT(turned.thumbnails.front().height(), turned.thumbnails.front().width());
}

TEST(MediaClipInfo, TheReadRunsOffTheMainThread)
{
    const QUrl clip = QUrl::fromLocalFile(testmedia::codedFrames(10, 10, false));
    int turns = 0;
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&turns] { ++turns; });
    tick.start();
    const ClipInfo info = run(loadClipInfo(clip, 1, {}));
    tick.stop();
    EXPECT_EQ(info.thumbnails.size(), 30);
    EXPECT_GT(turns, 0) << "the event loop turned while the pictures were made";
}

TEST(MediaClipInfo, ThumbnailsComeFromTheMiddleOfEachThirtiethOfTheClip)
{
    const std::vector<double> times = clipThumbnailTimes(10);
    ASSERT_EQ(times.size(), 30u);
    EXPECT_NEAR(times.front(), 1.0 / 6, 1e-9);
    EXPECT_NEAR(times[1], 0.5, 1e-9);
    EXPECT_NEAR(times.back(), 9 + 5.0 / 6, 1e-9);
    EXPECT_TRUE(clipThumbnailTimes(0).empty());
    EXPECT_TRUE(clipThumbnailTimes(std::numeric_limits<double>::quiet_NaN()).empty());
}
