/*
 * Probes generated clips for their facts, checks the arithmetic between seconds and ticks, and
 * runs unsuitable inputs through the probe, the frame source, the audio reader and the still
 * loader. Clips come from the test media kit with known size, rate and length, so expected facts
 * follow from the arguments. The last test crosses all inputs with all readers and wants the same
 * exception type from each pair, within a time limit.
 */
#include "Tessary/editlab/media/AudioReader.h"
#include "Tessary/editlab/media/MediaProbe.h"
#include "Tessary/editlab/media/StillLoader.h"
#include "Tessary/editlab/media/VideoFrameSource.h"
#include "Tessary/editlab/recipe/EditLabError.h"
#include "tests/editlab/support/TestMediaKit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace tessary {
namespace {

TEST(MediaProbe, ReportsTheFactsOfGeneratedClips)
{
    const MediaFacts clip = MediaProbe::probe(testmedia::codedFrames(10, 3));
    EXPECT_TRUE(clip.hasVideo);
    EXPECT_TRUE(clip.hasAudio);
    EXPECT_EQ(clip.naturalSize, QSize(64, 36));
    EXPECT_EQ(clip.displaySize(), QSize(64, 36));
    EXPECT_TRUE(clip.preferredTransform.isIdentity());
    EXPECT_DOUBLE_EQ(clip.nominalFrameRate, 10.0);
    // The coded streams need not end at exactly 3 s, hence the tolerance; the plain tone further
    // down is compared to the tick.
    EXPECT_NEAR(secondsFromTicks(clip.duration), 3.0, 0.05);
    EXPECT_EQ(clip.audioSampleRate, 48000);

    const MediaFacts picture = MediaProbe::probe(testmedia::codedFrames(10, 1, false));
    EXPECT_TRUE(picture.hasVideo);
    EXPECT_FALSE(picture.hasAudio);

    const MediaFacts sound = MediaProbe::probe(testmedia::tone(1000, 0.5, 44100, 1, 1.5));
    EXPECT_FALSE(sound.hasVideo);
    EXPECT_TRUE(sound.hasAudio);
    EXPECT_EQ(sound.audioSampleRate, 44100);
    EXPECT_EQ(sound.audioChannels, 1);
    // Ticks run at 48000 a second whatever the file's own rate: 1.5 s of 44100 Hz sound is 72000
    // ticks.
    EXPECT_EQ(sound.duration, ticksFromSeconds(1.5));
}

TEST(MediaProbe, RotatedClipShowsPortrait)
{
    const MediaFacts facts = MediaProbe::probe(testmedia::rotated(testmedia::codedFrames(10, 1, false), 90));
    // The natural size stays as coded; only the display size has its sides swapped by the
    // rotation.
    EXPECT_EQ(facts.naturalSize, QSize(64, 36));
    EXPECT_EQ(facts.displaySize(), QSize(36, 64));
    // The natural picture's corners land inside the portrait rectangle, turned the way FFmpeg's own player turns
    // this tag (a quarter turn counter-clockwise): top-left goes to the bottom-left corner.
    EXPECT_EQ(facts.preferredTransform.map(QPointF(0, 0)), QPointF(0, 64));
    // Both corners fit x' = y, y' = 64 − x. A clockwise turn would send the origin to (36, 0)
    // instead.
    EXPECT_EQ(facts.preferredTransform.map(QPointF(64, 36)), QPointF(36, 0));
}

TEST(MediaTime, SecondsToTicksRoundsAndSaturates)
{
    EXPECT_EQ(ticksFromSeconds(1.5), 72000);
    EXPECT_EQ(ticksFromSeconds(-0.5 / 48000), -1); // half away from zero
    // Converting NaN or an out-of-range double to an integer is undefined in C++, so these cases
    // must be caught before the cast.
    EXPECT_EQ(ticksFromSeconds(std::nan("")), 0);
    EXPECT_EQ(ticksFromSeconds(1e300), std::numeric_limits<Ticks>::max());
    EXPECT_EQ(ticksFromSeconds(-1e300), std::numeric_limits<Ticks>::min());
    // Signed overflow is undefined too; the sum has to stop at the limit instead of wrapping.
    EXPECT_EQ(addTicks(std::numeric_limits<Ticks>::max(), 5), std::numeric_limits<Ticks>::max());
    EXPECT_EQ(addTicks(std::numeric_limits<Ticks>::min(), -5), std::numeric_limits<Ticks>::min());
}

// Outside files that must fail quickly with a clear error, whichever reader meets them.
TEST(MediaHostileInput, EveryReaderRefusesQuickly)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const QString fifo = folder.filePath(QStringLiteral("pipe.mp4"));
    // Nothing ever writes to this pipe, so an ordinary blocking open for reading would hang
    // instead of failing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString device = folder.filePath(QStringLiteral("zero.png"));
    // A picture name that leads to an endless device: reading to the end of the file would never
    // finish.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), device));
    const QString directory = folder.filePath(QStringLiteral("folder.mp4"));
    ASSERT_TRUE(QDir().mkpath(directory));
    QByteArray garbage(8192, '\0');
    // A fixed formula, so the same bytes are tried on every run.
    for (int index = 0; index < garbage.size(); ++index)
        garbage[index] = char((index * 7919 + 13) % 251);
    QFile real(testmedia::codedFrames(10, 1));
    ASSERT_TRUE(real.open(QIODevice::ReadOnly));
    const QByteArray whole = real.readAll();

    // The playlist and concat texts carry an mp4 name but refer to other files and an address; a
    // reader that picked its demuxer by content would go on to open those.
    const QString files[] = {
        fifo,
        device,
        directory,
        write(QStringLiteral("garbage.mp4"), garbage),
        write(QStringLiteral("truncated.mp4"), whole.left(whole.size() / 3)),
        write(QStringLiteral("playlist.mp4"), "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nhttp://127.0.0.1:9/a.ts\n"
                                              "#EXTINF:1,\n/etc/passwd\n#EXT-X-ENDLIST\n"),
        write(QStringLiteral("concat.mp4"), "ffconcat version 1.0\nfile '/etc/passwd'\n"),
        write(QStringLiteral("empty.mp4"), {}),
        folder.filePath(QStringLiteral("missing.mp4")),
    };
    // Constructing the frame source or the audio reader must be enough to throw; no frame or
    // sample is asked for.
    const std::pair<const char *, std::function<void(const QString &)>> readers[] = {
        {"probe", [](const QString &path) { (void)MediaProbe::probe(path); }},
        {"frames", [](const QString &path) { VideoFrameSource source(path, 2); }},
        {"sound", [](const QString &path) { AudioReader reader(path, 2); }},
        {"still", [](const QString &path) { (void)StillLoader::load(path); }},
    };
    for (const QString &path : files) {
        for (const auto &[readerName, open] : readers) {
            SCOPED_TRACE(QFileInfo(path).fileName().toStdString() + " " + readerName);
            QElapsedTimer timer;
            timer.start();
            // Only EditLabError passes: another exception type fails the check just as no
            // exception does.
            EXPECT_THROW(open(path), EditLabError);
            EXPECT_LT(timer.elapsed(), 2000);
        }
    }
}

} // namespace
} // namespace tessary
