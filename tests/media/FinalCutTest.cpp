/*
 * Checks the file that FinalCut makes by joining windows of a clip, and the time mapping between
 * the two. The clips carry their time in the red level, so a frame of the cut tells which clip
 * second it came from. Each cut is made through the fixture's make, then opened again: shapeOf
 * reads its streams and length, FrameGrabber its pictures. The cuts go to a folder of their own
 * below the temporary one, so its listing shows what a call left behind.
 */
#include "Tessary/media/FinalCut.h"
#include "Tessary/media/FrameGrabber.h"
#include "tests/editlab/support/TestMediaKit.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

extern "C" {
#include <libavformat/avformat.h>
}

using namespace tessary;
using tessary::mediacache::FrameGrabber;

namespace {

using Windows = QList<StoryboardCut>;

// 10 s, 160 x 120 at 25 frames a second, red level 20 + 20·t, with a tone: a frame tells its clip time.
QString redTenSeconds(bool withSound = true)
{
    QStringList arguments{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                          QStringLiteral("color=c=black:size=160x120:rate=25:duration=10,format=rgb24,"
                                         "geq=r='20+20*T':g=0:b=0")};
    // The sound input has to come before the codec options below, because ffmpeg applies options
    // to the next file named after them.
    if (withSound)
        arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                  << QStringLiteral("sine=frequency=440:duration=10") << QStringLiteral("-c:a")
                  << QStringLiteral("aac");
    // A key frame comes at least every 50 frames, or 2 s, so windows can start between key frames.
    arguments << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-crf") << QStringLiteral("12")
              << QStringLiteral("-g") << QStringLiteral("50") << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p");
    return testmedia::makeMedia(arguments, QStringLiteral("mp4"));
}

// Which streams a file has and how long it is.
struct CutShape {
    bool video = false;
    bool audio = false;
    double seconds = 0;
};

// A file that cannot be opened gives the default shape: no streams and 0 s. On that failure
// avformat_open_input frees the context itself, so the early return leaks nothing.
CutShape shapeOf(const QString &path)
{
    CutShape shape;
    AVFormatContext *context = nullptr;
    if (avformat_open_input(&context, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return shape;
    // Reads some packets to fill in what the header may not tell.
    avformat_find_stream_info(context, nullptr);
    for (unsigned index = 0; index < context->nb_streams; ++index) {
        const AVMediaType type = context->streams[index]->codecpar->codec_type;
        shape.video = shape.video || type == AVMEDIA_TYPE_VIDEO;
        shape.audio = shape.audio || type == AVMEDIA_TYPE_AUDIO;
    }
    // The container counts in units of AV_TIME_BASE, a million to the second: 5,000,000 becomes
    // 5.0.
    shape.seconds = double(context->duration) / AV_TIME_BASE;
    avformat_close_input(&context);
    return shape;
}

} // namespace

class FinalCutTest : public ::testing::Test {
protected:
    [[nodiscard]] FinalCut::Settings settings() const { return {m_folder.filePath(QStringLiteral("cuts")), {}, {}}; }
    // Waits for the cut and lets its exceptions through to the test.
    FinalCut make(const QString &clip, const Windows &windows)
    {
        return test::run(FinalCut::make(QUrl::fromLocalFile(clip), windows, settings()));
    }

    QTemporaryDir m_folder;
};

TEST(FinalCutTimes, MapBetweenClipAndCut)
{
    const Windows windows{{2, 4}, {6, 9}};
    struct Case {
        double from;
        double to;
    };
    // The windows last 2 s and 3 s. Cut time 2.5 uses up the first and goes 0.5 into the second,
    // which is 6.5. The seam at 2 belongs to the later window, and times past the end stay at 9.
    for (const Case row : {Case{0, 2}, Case{1, 3}, Case{2, 6}, Case{2.5, 6.5}, Case{4.999, 8.999}, Case{5, 9},
                           Case{7, 9}})
        EXPECT_DOUBLE_EQ(FinalCut::clipTime(row.from, windows), row.to) << "cut " << row.from;
    // Clip times in a gap fall on the seam, so 5 gives 2. Times before the first window give 0 and
    // times after the last give the full length, 5.
    for (const Case row : {Case{0, 0}, Case{1, 0}, Case{2, 0}, Case{3, 1}, Case{4, 2}, Case{5, 2}, Case{6, 2},
                           Case{6.5, 2.5}, Case{9, 5}, Case{10, 5}})
        EXPECT_DOUBLE_EQ(FinalCut::cutTime(row.from, windows), row.to) << "clip " << row.from;
    // No windows: the cut is the clip, and every clip time maps to the cut's start.
    EXPECT_DOUBLE_EQ(FinalCut::clipTime(3.5, {}), 3.5);
    EXPECT_DOUBLE_EQ(FinalCut::cutTime(3.5, {}), 0);
    // A backwards window takes no time.
    EXPECT_DOUBLE_EQ(FinalCut::clipTime(1, Windows{{5, 3}, {6, 8}}), 7);
}

TEST_F(FinalCutTest, KeptWindowsPlayBackToBackFromTheirExactFrames)
{
    const Windows windows{{2, 4}, {6, 9}};
    const FinalCut cut = make(redTenSeconds(), windows);
    EXPECT_EQ(cut.windows, windows);
    ASSERT_TRUE(cut.source.isLocalFile());
    EXPECT_EQ(QFileInfo(cut.source.toLocalFile()).absolutePath(), QDir(settings().folder).absolutePath());
    const CutShape shape = shapeOf(cut.source.toLocalFile());
    EXPECT_TRUE(shape.video);
    EXPECT_TRUE(shape.audio);
    EXPECT_NEAR(shape.seconds, 5.0, 0.05) << "the kept lengths, within a frame";
    FrameGrabber grabber(cut.source);
    struct Case {
        double cutSeconds;
        double clipSeconds;
    };
    // The rows at 1.96 and 2 are the last frame before the seam and the first after it. Red rises
    // by 20 a second, so the tolerance of 3 stands for 0.15 s, while the jump from clip second 4
    // to 6 changes it by 40.
    for (const Case row : {Case{0, 2}, Case{1, 3}, Case{1.96, 3.96}, Case{2, 6}, Case{2.5, 6.5}, Case{4.9, 8.9}}) {
        const auto frame = grabber.frameAt(row.cutSeconds, 640);
        ASSERT_TRUE(frame) << row.cutSeconds;
        EXPECT_NEAR(qRed(frame->pixel(80, 60)), 20 + 20 * row.clipSeconds, 3) << "cut " << row.cutSeconds;
    }
    // Only the cut and nothing half-written is left in the folder.
    EXPECT_EQ(QDir(settings().folder).entryList(QDir::Files), QStringList{QFileInfo(cut.source.toLocalFile()).fileName()});
}

TEST_F(FinalCutTest, WindowsAreShortenedSkippedOrRepeatedInTheGivenOrder)
{
    const QString clip = redTenSeconds();
    struct Case {
        const char *name;
        Windows windows;
        double seconds;
        double firstClipSeconds;
    };
    // The clip is 10 s long, so 8 to 15 gives 2 s. In the second row only 1 to 2 has any length
    // within the clip. The third adds up to 1 + 1 + 0.5 s and starts with second 6, since windows
    // are neither sorted nor merged.
    for (const Case &row : {Case{"past the end", {{8, 15}}, 2, 8},
                            Case{"empty and backwards skipped", {{5, 5}, {7, 6}, {12, 14}, {1, 2}}, 1, 1},
                            Case{"out of order and overlapping", {{6, 7}, {1, 2}, {1.5, 2}}, 2.5, 6}}) {
        const FinalCut cut = make(clip, row.windows);
        EXPECT_NEAR(shapeOf(cut.source.toLocalFile()).seconds, row.seconds, 0.05) << row.name;
        const auto first = FrameGrabber(cut.source).frameAt(0, 640);
        ASSERT_TRUE(first) << row.name;
        EXPECT_NEAR(qRed(first->pixel(80, 60)), 20 + 20 * row.firstClipSeconds, 3) << row.name;
    }
    const FinalCut repeated = make(clip, {{6, 7}, {1, 2}, {1.5, 2}});
    // The first two windows fill 2 s, so the third starts here with a red of 50. Sorted windows
    // would show second 6.5 here, with a red of 150.
    const auto overlap = FrameGrabber(repeated.source).frameAt(2.0, 640); // the second window again from 1.5 s
    ASSERT_TRUE(overlap);
    EXPECT_NEAR(qRed(overlap->pixel(80, 60)), 20 + 20 * 1.5, 3);
}

TEST_F(FinalCutTest, SoundOnlyPictureOnlyAndRotatedClips)
{
    const FinalCut silent = make(redTenSeconds(false), {{1, 3}});
    CutShape shape = shapeOf(silent.source.toLocalFile());
    EXPECT_TRUE(shape.video);
    EXPECT_FALSE(shape.audio);
    EXPECT_NEAR(shape.seconds, 2, 0.05);

    // Two windows of 1 s each, joined without any picture stream.
    const FinalCut sound = make(testmedia::tone(440, 0.5, 44100, 2, 4, false, QStringLiteral("m4a")), {{0.5, 1.5}, {2, 3}});
    shape = shapeOf(sound.source.toLocalFile());
    EXPECT_FALSE(shape.video);
    EXPECT_TRUE(shape.audio);
    EXPECT_NEAR(shape.seconds, 2, 0.05);

    // The clip is stored as 160 x 120 with a quarter turn, so the upright frame has its sides
    // swapped.
    const QString rotated = testmedia::rotated(redTenSeconds(false), 90);
    const FinalCut turned = make(rotated, {{1, 2}});
    const auto frame = FrameGrabber(turned.source).frameAt(0.5, 640);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->size(), QSize(120, 160)) << "upright like the clip";
}

TEST_F(FinalCutTest, NothingKeptGivesAnEmptyCut)
{
    // No windows at all, and windows that leave nothing: one past the end and one without length.
    // Both still give a file, and the windows are reported as they were asked for.
    for (const Windows &windows : {Windows{}, Windows{{12, 14}, {3, 3}}}) {
        const FinalCut cut = make(redTenSeconds(), windows);
        EXPECT_EQ(cut.windows, windows);
        EXPECT_TRUE(QFileInfo(cut.source.toLocalFile()).isFile());
        EXPECT_LT(shapeOf(cut.source.toLocalFile()).seconds, 0.05);
    }
}

TEST_F(FinalCutTest, ExistingCutIsReusedAndFailuresAreReported)
{
    const QString clip = redTenSeconds();
    const Windows windows{{0, 1}};
    const FinalCut first = make(clip, windows);
    const QDateTime written = QFileInfo(first.source.toLocalFile()).lastModified();
    const FinalCut again = make(clip, windows);
    EXPECT_EQ(again, first);
    // An unchanged time of writing shows that the second call did not write the file again.
    EXPECT_EQ(QFileInfo(again.source.toLocalFile()).lastModified(), written);
    // The name depends on the windows, so another selection from the same clip cannot be mistaken
    // for this cut.
    EXPECT_NE(FinalCut::fileNameFor(QUrl::fromLocalFile(clip), {{0, 1}}),
              FinalCut::fileNameFor(QUrl::fromLocalFile(clip), {{0, 1.5}}));
    // An empty file where the cut belongs is no cut: it is made again in its place.
    ASSERT_TRUE(QFile::resize(first.source.toLocalFile(), 0));
    EXPECT_EQ(make(clip, windows), first);
    EXPECT_TRUE(shapeOf(first.source.toLocalFile()).video);
    EXPECT_GT(QFileInfo(first.source.toLocalFile()).size(), 0);

    // Lies beside the cuts folder, not in it, so it does not count in the listing at the end.
    const QString junk = m_folder.filePath(QStringLiteral("junk.mp4"));
    QFile file(junk);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(2048, 'j'));
    file.close();
    try {
        make(junk, windows);
        ADD_FAILURE() << "no error";
    } catch (const FinalCutError &error) {
        EXPECT_FALSE(error.message().isEmpty());
    }
    CancellationSource cancel;
    cancel.cancel();
    // Uses a window not cut before, so there is no finished file to reuse. The token is cancelled
    // before the call, which must end in the exception.
    EXPECT_THROW(test::run(FinalCut::make(QUrl::fromLocalFile(clip), {{2, 3}}, settings(), cancel.token())),
                 CancellationError);
    // The one file is the cut of 0 to 1 s; neither the failed nor the cancelled call adds another.
    EXPECT_EQ(QDir(settings().folder).entryList(QDir::Files).size(), 1) << "nothing half-written stays";
}
