/*
 * Checks which frame FrameGrabber serves, at what size and from which inputs, and then the poster
 * ImagePipeline makes from a clip. The clips are generated, and testmedia::frameIndexOf reads a
 * frame's number back from its picture, so a test can name the exact frame it expects. The
 * constructor throws FrameGrabError for an input it refuses, while the static grab opens and reads
 * in one step and gives an empty result instead.
 */
#include "Tessary/media/FrameGrabber.h"
#include "Tessary/media/ImagePipeline.h"
#include "tests/editlab/support/TestMediaKit.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTransform>

using namespace tessary;
using tessary::mediacache::FrameGrabber;
using tessary::mediacache::FrameGrabError;

namespace {

QUrl grabberClip(const QString &path)
{
    return QUrl::fromLocalFile(path);
}

QString writeGrabberText(const QTemporaryDir &folder, const QString &name, const QByteArray &text)
{
    QFile file(folder.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    return file.fileName();
}

} // namespace

TEST(MediaFrameGrabber, OneContextServesFramesForwardAndBack)
{
    // 25 frames a second, a key frame every 10: frame n starts at n / 25 s.
    FrameGrabber grabber(grabberClip(testmedia::codedFrames(25, 2, false, 10)));
    struct Case {
        double seconds;
        int frame;
    };
    // At 25 frames a second, 0.5 s is position 12.5, between frame 12 (0.48 s) and frame 13 (0.52
    // s), and the later one is expected. 9.0 s lies past the 2-second clip and gives the last of
    // its 50 frames, 49. The times go back as well as forward, so one open grabber has to seek
    // both ways.
    for (const Case row : {Case{0.5, 13}, Case{1.2, 30}, Case{0.0, 0}, Case{0.44, 11}, Case{9.0, 49}}) {
        const auto frame = grabber.frameAt(row.seconds, 640);
        ASSERT_TRUE(frame) << row.seconds;
        EXPECT_EQ(frame->size(), QSize(64, 36)) << "never enlarged";
        EXPECT_EQ(testmedia::frameIndexOf(*frame), row.frame) << row.seconds;
    }
    EXPECT_EQ(grabber.frameAt(0.5, 32)->size(), QSize(32, 18));
}

TEST(MediaFrameGrabber, RotatedClipComesOutUpright)
{
    const QString clip = testmedia::rotated(testmedia::codedFrames(10, 1, false), 90);
    FrameGrabber grabber(grabberClip(clip));
    const auto frame = grabber.frameAt(0.5, 640);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->size(), QSize(36, 64));
    // The tag turns the picture a quarter counter-clockwise (as ffmpeg shows it): turning it back clockwise gives the
    // stored picture, whose halves tell the frame.
    EXPECT_EQ(testmedia::frameIndexOf(frame->transformed(QTransform().rotate(90))), 5);
    // The box bounds the longer side after turning: 36 × 64 becomes 18 × 32.
    EXPECT_EQ(grabber.frameAt(0.5, 32)->size(), QSize(18, 32));
}

TEST(MediaFrameGrabber, RefusesWhatCouldOpenOtherInputs)
{
    QTemporaryDir folder;
    const QString clip = testmedia::codedFrames(10, 1, false);
    // The clip lies beside both lists, so a refusal cannot come from a missing entry.
    QFile::copy(clip, folder.filePath(QStringLiteral("inner.mp4")));
    const QString playlist = writeGrabberText(folder, QStringLiteral("list.m3u8"),
        "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\ninner.mp4\n#EXT-X-ENDLIST\n");
    // Named mp4 but holding a concat script: the extension must not decide.
    const QString concat = writeGrabberText(folder, QStringLiteral("list.mp4"), "ffconcat version 1.0\nfile 'inner.mp4'\n");
    const QString junk = writeGrabberText(folder, QStringLiteral("junk.mp4"), "no media here");
    for (const QString &path : {playlist, concat, junk, folder.path()})
        EXPECT_THROW(FrameGrabber(grabberClip(path)), FrameGrabError) << path.toStdString();
    EXPECT_THROW(FrameGrabber(QUrl(QStringLiteral("ftp://example.org/a.mp4"))), FrameGrabError);
    EXPECT_THROW(FrameGrabber(QUrl(QStringLiteral("data:video/mp4;base64,AAAA"))), FrameGrabError);
    EXPECT_FALSE(FrameGrabber::grab(grabberClip(playlist), 0.5, 640));
    // The listed clip itself opens.
    EXPECT_TRUE(FrameGrabber::grab(grabberClip(folder.filePath(QStringLiteral("inner.mp4"))), 0.5, 640));
}

TEST(MediaFrameGrabber, PipelinePosterOfAClipNamedInCapitals)
{
    QTemporaryDir folder;
    const QString clip = folder.filePath(QStringLiteral("Take.MP4"));
    ASSERT_TRUE(QFile::copy(testmedia::codedFrames(25, 2, false, 10), clip));
    // Only the cache is replaced, so the poster is made the way the program makes it.
    ImagePipeline::Settings settings = ImagePipeline::programSettings();
    settings.cache = {folder.filePath(QStringLiteral("images")), ContentStorage::service(),
        [] { return QStringLiteral("en"); }};
    ImagePipeline pipeline(std::move(settings));
    const auto poster = test::run(pipeline.image(QUrl::fromLocalFile(clip), 320));
    ASSERT_TRUE(poster);
    // Matches a poster taken at 0.5 s, as in the first test.
    EXPECT_EQ(testmedia::frameIndexOf(*poster), 13);
    QFile copy(pipeline.diskCopyPath(ImagePipeline::keyFor(QUrl::fromLocalFile(clip), 320)));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    // A JPEG file starts with the bytes ff d8.
    EXPECT_TRUE(copy.readAll().startsWith("\xff\xd8"));
}
