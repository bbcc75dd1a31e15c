// Clips reversed by the media layer through the standard media jobs, on tiny clips the test media kit makes with
// ffmpeg: frame order and progress per chunk, rotation kept, the sound reversed, converted and fitted to the
// picture (silent, unreadable, mono 44.1 kHz, longer), and nothing left behind by a cancellation or a failing writer.

#include "Tessary/editlab/jobs/StandardMediaJobs.h"
#include "Tessary/editlab/media/AudioReader.h"
#include "Tessary/editlab/media/ClipReversal.h"
#include "Tessary/editlab/media/MediaProbe.h"
#include "Tessary/editlab/media/VideoFrameSource.h"
#include "Tessary/editlab/recipe/EditLabError.h"
#include "tests/editlab/support/TestMediaKit.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <mutex>
#include <vector>

namespace tessary::editlab {
namespace {

using testmedia::codedFrames;
using testmedia::frameIndexOf;
using testmedia::makeMedia;

// The level-coded picture of codedFrames at 10 fps with a sound made by `sound` (a lavfi source), muxed as `suffix`.
QString clipWithSound(double seconds, const QString &sound, const QStringList &soundEncoding,
                      const QString &suffix = QStringLiteral("mp4"))
{
    // The upper half of frame N has luma 16 + 6 * (N mod 36) and the lower half 16 + 6 * floor(N /
    // 36), so the two together number the frame. Frame 24 gives 160 over 16, and frame 40 gives 40
    // over 22. Encoding at -qp 0 is lossless, which keeps steps of 6 readable.
    QStringList arguments{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                          QStringLiteral("color=c=black:s=64x36:r=10:d=%1,format=yuv420p,"
                                         "geq=lum='if(lt(Y,H/2),16+6*mod(N,36),16+6*floor(N/36))':cb=128:cr=128")
                              .arg(seconds),
                          QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), sound,
                          QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                          QStringLiteral("ultrafast"), QStringLiteral("-qp"), QStringLiteral("0"),
                          QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")};
    // The sound options go last, just before the output, so a caller can add a bitstream filter or
    // a channel count there. Callers test the returned path for being empty before they use it.
    return makeMedia(arguments + soundEncoding, suffix);
}

// A stream the file lacks stays an empty object. Its values then read as an empty string or 0, so
// a missing track shows up as a failed comparison in the test.
struct Streams {
    QJsonObject picture;
    QJsonObject sound;
};

// ffprobe's reading of a file's first picture and sound streams.
Streams probeStreams(const QString &path)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable(QStringLiteral("ffprobe")),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                   QStringLiteral("stream=codec_type,codec_name,channels,sample_rate,duration"), QStringLiteral("-of"),
                   QStringLiteral("json"), path});
    // This only records a failure and goes on: with ffprobe missing or too slow the JSON is
    // normally empty, and both streams come back empty.
    EXPECT_TRUE(process.waitForFinished(30000));
    Streams streams;
    const QJsonArray all =
        QJsonDocument::fromJson(process.readAllStandardOutput()).object().value(QStringLiteral("streams")).toArray();
    for (const QJsonValue &value : all) {
        const QJsonObject stream = value.toObject();
        // The isEmpty test keeps the first stream of each kind; a later one does not replace it.
        if (stream.value(QStringLiteral("codec_type")) == QStringLiteral("video") && streams.picture.isEmpty())
            streams.picture = stream;
        if (stream.value(QStringLiteral("codec_type")) == QStringLiteral("audio") && streams.sound.isEmpty())
            streams.sound = stream;
    }
    return streams;
}

std::vector<float> soundOf(const QString &path)
{
    // The samples come out interleaved, two values for each 1/48000 s, so callers multiply frame
    // counts by 2. The buffer is filled anew by each read and has to be appended before the next
    // one.
    AudioReader reader(path, 0);
    std::vector<float> all;
    std::vector<float> buffer;
    while (reader.read(buffer))
        all.insert(all.end(), buffer.begin(), buffer.end());
    return all;
}

double rms(const std::vector<float> &samples, std::size_t from, std::size_t to)
{
    // The range is half open and counts single values, not stereo frames. The caller must make
    // sure that `to` is within the vector. An empty range gives 0 instead of a division by zero.
    double sum = 0;
    for (std::size_t i = from; i < to; ++i)
        sum += double(samples[i]) * samples[i];
    return to > from ? std::sqrt(sum / double(to - from)) : 0;
}

// A job's folders: the target's, and the temporary folder of the job.
struct ReversalRig {
    // The order of the members matters: `jobs` is built from the path of `temporary`, so the
    // folder must come first. On destruction the jobs then go before both folders are deleted.
    QTemporaryDir targets;
    QTemporaryDir temporary;
    StandardMediaJobs jobs{temporary.path()};
    // Guards `progress` while the job runs, so that the callback need not arrive on the test's
    // thread. The tests read the vector without the lock, after reverse() has ended.
    std::mutex mutex;
    std::vector<double> progress;

    QString target() const { return targets.filePath(QStringLiteral("reversed.mp4")); }

    void reverse(const QString &source, CancellationToken cancel = {},
                 std::function<void(double)> onProgress = {})
    {
        // Blocks until the job is done and lets its exception through, which the cancellation and
        // failure tests rely on.
        test::run(jobs.reverse(source, target(),
                                    [this, onProgress](double fraction) {
                                        {
                                            // The fraction is stored before the test's own
                                            // callback runs, so a callback that cancels still
                                            // leaves its fraction counted. The inner block
                                            // releases the lock first, so the callback runs
                                            // without holding it.
                                            const std::lock_guard lock(mutex);
                                            progress.push_back(fraction);
                                        }
                                        if (onProgress)
                                            onProgress(fraction);
                                    },
                                    std::move(cancel)));
    }

    // Every file left in either folder.
    QStringList leftOver() const
    {
        // QDir leaves out names with a leading dot unless Hidden is given, and a work file could
        // have such a name. A clean run therefore gives exactly one name, the target's, from the
        // two lists joined.
        return QDir(targets.path()).entryList(QDir::Files | QDir::Hidden)
               + QDir(temporary.path()).entryList(QDir::Files | QDir::Hidden);
    }
};

TEST(ClipReversal, TheLastFrameComesFirstWithProgressPerChunk)
{
    const QString clip = codedFrames(10, 2.5);
    ASSERT_FALSE(clip.isEmpty());
    ReversalRig rig;
    {
        // A file already stands at the target, so the job has to replace it. The block closes the
        // file, and so flushes it, before the job starts.
        QFile old(rig.target());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an earlier copy");
    }
    rig.reverse(clip);

    // Chunks [1.5, 2.5), [0.5, 1.5), [0, 0.5), then the copy in place.
    ASSERT_EQ(rig.progress.size(), 4u);
    // Encoding counts for 0.9 of the whole, shared out by frames: 10 of 25 gives 0.36, 20 of 25
    // gives 0.72 and all 25 give 0.9. The last step to 1.0 comes with the finished copy.
    const double expected[] = {0.36, 0.72, 0.9, 1.0};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(rig.progress[i], expected[i], 1e-9) << i;

    VideoFrameSource frames(rig.target(), 0);
    // The range reaches well past the 2.5 s of the clip, so surplus pictures at the end would be
    // counted too. Asking for single times below would not reveal them.
    const std::vector<DecodedPicture> all = frames.decodedIn(0, 10 * ticksPerSecond);
    ASSERT_EQ(all.size(), 25u);
    for (int k = 0; k < 25; ++k) {
        // Each time lies in the middle of a 0.1 s frame, away from rounding at its edges: k = 0
        // asks at 0.05 s and expects frame 24, k = 24 asks at 2.45 s and expects frame 0.
        const std::optional<VideoFrame> frame = frames.frameAt(ticksFromSeconds(0.1 * k + 0.05));
        ASSERT_TRUE(frame);
        EXPECT_EQ(frameIndexOf(frame->image), 24 - k) << "at " << k;
    }
    EXPECT_EQ(all.front().time, 0);
    const Streams streams = probeStreams(rig.target());
    EXPECT_EQ(streams.picture.value(QStringLiteral("codec_name")).toString(), QStringLiteral("h264"));
    EXPECT_EQ(streams.sound.value(QStringLiteral("codec_name")).toString(), QStringLiteral("aac"));
    EXPECT_EQ(rig.leftOver(), QStringList{QStringLiteral("reversed.mp4")});
}

TEST(ClipReversal, ARotatedClipKeepsItsRotation)
{
    const QString clip = testmedia::rotated(codedFrames(10, 1.2, false), 90);
    ASSERT_FALSE(clip.isEmpty());
    ReversalRig rig;
    rig.reverse(clip);
    const MediaFacts source = MediaProbe::probe(clip);
    const MediaFacts copy = MediaProbe::probe(rig.target());
    // Without this check the comparison below would also pass if both files had no rotation at
    // all.
    ASSERT_FALSE(source.preferredTransform.isIdentity());
    EXPECT_EQ(copy.preferredTransform, source.preferredTransform);
    // The quarter turn swaps the sides of the 64x36 picture for display.
    EXPECT_EQ(copy.displaySize(), QSize(36, 64));
    VideoFrameSource frames(rig.target(), 0);
    const std::optional<VideoFrame> first = frames.frameAt(0);
    ASSERT_TRUE(first);
    // 1.2 s at 10 fps are frames 0 to 11, so the copy starts with 11.
    EXPECT_EQ(frameIndexOf(first->image), 11);
}

TEST(ClipReversal, TheSoundComesOutStereo48kHzAsLongAsThePicture)
{
    struct Case {
        const char *name;
        QString clip;
        bool silent;
    };
    const QStringList aac{QStringLiteral("-c:a"), QStringLiteral("aac")};
    // The noise filter damages the AAC packets after encoding: the track is still there but cannot
    // be decoded, and the reversal is expected to go on with silence. In the last case 3 s of
    // sound meet 2 s of picture, and the picture decides the length.
    const Case cases[] = {
        {"no sound", codedFrames(10, 2, false), true},
        {"sound the decoder cannot read",
         clipWithSound(2, QStringLiteral("sine=frequency=440:sample_rate=48000:duration=2"),
                       aac + QStringList{QStringLiteral("-bsf:a"), QStringLiteral("noise=amount=1")},
                       QStringLiteral("mkv")),
         true},
        {"mono at 44.1 kHz",
         clipWithSound(2, QStringLiteral("sine=frequency=440:sample_rate=44100:duration=2"),
                       aac + QStringList{QStringLiteral("-ac"), QStringLiteral("1")}),
         false},
        {"a sound longer than the picture",
         clipWithSound(2, QStringLiteral("sine=frequency=440:sample_rate=48000:duration=3"), aac), false},
    };
    for (const Case &c : cases) {
        // All clips are made while the array is built. A clip that could not be made ends the
        // whole test here, not just its own case.
        ASSERT_FALSE(c.clip.isEmpty()) << c.name;
        ReversalRig rig;
        rig.reverse(c.clip);
        const Streams streams = probeStreams(rig.target());
        EXPECT_EQ(streams.sound.value(QStringLiteral("codec_name")).toString(), QStringLiteral("aac")) << c.name;
        EXPECT_EQ(streams.sound.value(QStringLiteral("channels")).toInt(), 2) << c.name;
        EXPECT_EQ(streams.sound.value(QStringLiteral("sample_rate")).toString(), QStringLiteral("48000")) << c.name;
        // An AAC frame holds 1024 samples, about 21 ms at 48 kHz, so 0.03 s leaves room for one
        // frame of padding.
        EXPECT_NEAR(streams.sound.value(QStringLiteral("duration")).toString().toDouble(), 2.0, 0.03) << c.name;
        const std::vector<float> sound = soundOf(rig.target());
        ASSERT_GE(sound.size(), 2u * 95000) << c.name;
        // Measured from 0.1 s to 1.9 s, which keeps the codec's edges out of the level. The size
        // check above covers this range.
        const double level = rms(sound, 2 * 4800, 2 * 91200);
        // Silence has to be exactly zero in every sample. A tone must keep its level of about
        // 0.088 when one channel becomes two; spreading it at lower power, to about 0.063, would
        // fall outside the tolerance.
        if (c.silent)
            EXPECT_EQ(level, 0) << c.name;
        else
            EXPECT_NEAR(level, 0.125 / std::sqrt(2.0), 0.01) << c.name; // the sine source's 1/8 amplitude
        EXPECT_EQ(rig.leftOver(), QStringList{QStringLiteral("reversed.mp4")}) << c.name;
    }
}

TEST(ClipReversal, AToneRampReadsBackwards)
{
    // The amplitude grows from 0 to 0.5 over 2.5 s: reversed, it falls, and its half-second windows in order have
    // the levels of the source's windows taken from the end.
    const QString clip = clipWithSound(2.5, QStringLiteral("aevalsrc=exprs='0.2*t*sin(2*PI*440*t)':s=48000:d=2.5"),
                                       {QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"),
                                        QStringLiteral("192k")});
    ASSERT_FALSE(clip.isEmpty());
    ReversalRig rig;
    rig.reverse(clip);
    const std::vector<float> source = soundOf(clip);
    const std::vector<float> copy = soundOf(rig.target());
    // Five windows of 48000 values end at exactly 240000, so both size checks are needed before
    // rms indexes the vectors.
    ASSERT_GE(copy.size(), 2u * 120000);
    ASSERT_GE(source.size(), 2u * 120000);
    constexpr std::size_t window = 2 * 24000;
    // Above any level the ramp can reach, so the first window passes the falling test. The levels
    // expected run from about 0.32 in window 0 down to about 0.04 in window 4.
    double before = 1;
    for (std::size_t w = 0; w < 5; ++w) {
        const double level = rms(copy, w * window, (w + 1) * window);
        const double mirrored = rms(source, (4 - w) * window, (5 - w) * window);
        EXPECT_LT(level, before) << "window " << w;
        EXPECT_NEAR(level, mirrored, 0.01) << "window " << w;
        before = level;
    }
}

TEST(ClipReversal, CancellationAndFailuresLeaveTheTargetAndNoWorkFile)
{
    const QString clip = codedFrames(10, 3);
    ASSERT_FALSE(clip.isEmpty());
    // An ASSERT inside a lambda returns from the lambda only, so the test itself would go on after
    // a failed preparation.
    auto prepare = [](ReversalRig &rig) {
        QFile old(rig.target());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an earlier copy");
    };
    auto untouched = [](ReversalRig &rig, const char *name) {
        QFile old(rig.target());
        ASSERT_TRUE(old.open(QIODevice::ReadOnly)) << name;
        EXPECT_EQ(old.readAll(), QByteArray("an earlier copy")) << name;
        EXPECT_EQ(rig.leftOver(), QStringList{QStringLiteral("reversed.mp4")}) << name;
    };

    {
        // Cancelled after the first chunk: no further chunk is read.
        ReversalRig rig;
        prepare(rig);
        CancellationSource cancelling;
        // The callback cancels from within the first progress report. At 3 s the clip has further
        // chunks, and reading one of them would have added a second fraction to `progress`.
        EXPECT_THROW(rig.reverse(clip, cancelling.token(), [&cancelling](double) { cancelling.cancel(); }),
                     CancellationError);
        EXPECT_EQ(rig.progress.size(), 1u);
        untouched(rig, "cancelled");
    }
    {
        // The sound encoder fails on its third frame.
        ReversalRig rig;
        prepare(rig);
        int frames = 0;
        // The options are passed straight to reverseClip, because the rig's reverse() does not
        // take them. The temporary folder must be the rig's own, or leftOver() would not see a
        // forgotten work file.
        ClipReversalOptions options;
        options.tempFolder = rig.temporary.path();
        // Returns 0 twice, then -5 on the third call. The counter is captured by reference and so
        // has to outlive the call.
        options.encoderFault = [&frames] { return ++frames == 3 ? -5 : 0; };
        EXPECT_THROW(reverseClip(clip, rig.target(), {}, {}, options), EditLabError);
        untouched(rig, "failing writer");
    }
    {
        // A file without picture.
        ReversalRig rig;
        prepare(rig);
        const QString sound = testmedia::tone(440, 0.5, 48000, 2, 1);
        // A try block instead of EXPECT_THROW, because the message is checked as well as the type.
        try {
            rig.reverse(sound);
            ADD_FAILURE() << "a sound file was reversed";
        } catch (const EditLabError &error) {
            EXPECT_EQ(error.message(), QStringLiteral("No picture to reverse."));
        }
        untouched(rig, "no picture");
    }
}

} // namespace
} // namespace tessary::editlab
