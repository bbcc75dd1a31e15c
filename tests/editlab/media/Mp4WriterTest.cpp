// The film writer and the sound rewrite against ffprobe's reading of the files they write.
#include "Tessary/editlab/media/AudioRewrite.h"
#include "Tessary/editlab/media/LoudnessMeasurement.h"
#include "Tessary/editlab/media/MediaProbe.h"
#include "Tessary/editlab/media/Mp4Writer.h"
#include "Tessary/editlab/media/VideoFrameSource.h"
#include "Tessary/editlab/recipe/EditLabError.h"
#include "tests/editlab/support/TestMediaKit.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

namespace tessary {
namespace {

// ffprobe's JSON about a file (streams and, when asked, packets with their data hashes).
QJsonObject probeJSON(const QString &path, const QStringList &extra = {})
{
    QProcess process;
    process.start(QStringLiteral("ffprobe"), QStringList{QStringLiteral("-v"), QStringLiteral("error"),
                                                         QStringLiteral("-of"), QStringLiteral("json"),
                                                         QStringLiteral("-show_streams")}
                                                 + extra + QStringList{path});
    // waitForFinished is also false when ffprobe could not be started. ADD_FAILURE is used because
    // ASSERT needs a function returning void; the empty object then gives callers empty lists.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << "ffprobe failed on " << path.toStdString();
        return {};
    }
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

// Keeps the streams of one codec type in file order. An object without streams, as after a failed
// probe, gives an empty list, so callers check the size before they index.
QList<QJsonObject> streamsOf(const QJsonObject &probe, const QString &type)
{
    QList<QJsonObject> streams;
    for (const QJsonValue &stream : probe.value(QStringLiteral("streams")).toArray())
        if (stream.toObject().value(QStringLiteral("codec_type")).toString() == type)
            streams.append(stream.toObject());
    return streams;
}

// The data hashes of the picture packets, in order.
QStringList pictureHashes(const QString &path)
{
    // The hashes cover the compressed packet data. Two equal lists therefore mean the same packets
    // in the same order, which a comparison of decoded pictures could not show.
    const QJsonObject probe = probeJSON(path, {QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                                               QStringLiteral("-show_packets"), QStringLiteral("-show_data_hash"),
                                               QStringLiteral("MD5")});
    QStringList hashes;
    for (const QJsonValue &packet : probe.value(QStringLiteral("packets")).toArray())
        hashes.append(packet.toObject().value(QStringLiteral("data_hash")).toString());
    return hashes;
}

// Writes a complete film of coloured frames with a 440 Hz tone on both channels. All pictures go
// in before any sound, and finish comes last, since a writer dropped without it leaves no file.
void writeFilm(const QString &path, int width, int height, int fps, double seconds, double amplitude = 0.25)
{
    Mp4Writer writer(path, width, height, fps);
    const int frames = int(std::lround(seconds * fps));
    for (int index = 0; index < frames; ++index) {
        QImage frame(width, height, QImage::Format_ARGB32_Premultiplied);
        // Red moves by 5 from frame to frame and starts over after 51 frames, so neighbouring
        // frames always differ.
        frame.fill(QColor(index * 5 % 255, 80, 160));
        writer.writeFrame(frame);
    }
    // Two floats a frame: half a second is 24000 frames and 48000 floats. The writer below is
    // given the frame count, hence the division by 2.
    std::vector<float> sound(std::size_t(std::lround(seconds * 48000)) * 2);
    for (std::size_t index = 0; index < sound.size() / 2; ++index) {
        const float value = float(amplitude * std::sin(2 * M_PI * 440 * double(index) / 48000));
        sound[index * 2] = value;
        sound[index * 2 + 1] = value;
    }
    writer.writeSound(sound.data(), sound.size() / 2);
    writer.finish();
}

// Turns a refusal into text that can be compared. An action that succeeds gives a fixed phrase
// matching none of the expected messages; exceptions of other types pass through and fail the
// test.
QString exportMessage(const std::function<void()> &action)
{
    try {
        action();
    } catch (const EditLabError &error) {
        return error.message();
    }
    return QStringLiteral("(no error)");
}

TEST(Mp4Writer, WritesAWebReadyFilmThatProbesBackWithItsSettings)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("film.mp4"));
    writeFilm(path, 64, 36, 25, 2);
    const MediaFacts facts = MediaProbe::probe(path);
    EXPECT_EQ(facts.naturalSize, QSize(64, 36));
    EXPECT_DOUBLE_EQ(facts.nominalFrameRate, 25);
    EXPECT_TRUE(facts.hasAudio);
    EXPECT_EQ(facts.audioSampleRate, 48000);
    EXPECT_EQ(facts.audioChannels, 2);
    // The slack is one AAC frame of 1024 samples, about 21 ms: the sound is coded in whole frames,
    // so 96000 samples take 94 of them and end slightly after 2 s.
    EXPECT_NEAR(secondsFromTicks(facts.duration), 2.0, 1024.0 / 48000);

    const QJsonObject probe = probeJSON(path);
    const QList<QJsonObject> video = streamsOf(probe, QStringLiteral("video"));
    ASSERT_EQ(video.size(), 1);
    EXPECT_EQ(video[0].value(QStringLiteral("codec_name")).toString(), QStringLiteral("h264"));
    EXPECT_EQ(video[0].value(QStringLiteral("profile")).toString(), QStringLiteral("High"));
    EXPECT_EQ(video[0].value(QStringLiteral("pix_fmt")).toString(), QStringLiteral("yuv420p"));
    EXPECT_EQ(video[0].value(QStringLiteral("color_primaries")).toString(), QStringLiteral("bt709"));
    EXPECT_EQ(video[0].value(QStringLiteral("color_transfer")).toString(), QStringLiteral("bt709"));
    EXPECT_EQ(video[0].value(QStringLiteral("color_space")).toString(), QStringLiteral("bt709"));
    EXPECT_EQ(video[0].value(QStringLiteral("color_range")).toString(), QStringLiteral("tv"));
    const QList<QJsonObject> audio = streamsOf(probe, QStringLiteral("audio"));
    ASSERT_EQ(audio.size(), 1);
    EXPECT_EQ(audio[0].value(QStringLiteral("codec_name")).toString(), QStringLiteral("aac"));

    // The movie box comes before the media data, so a player can start before the whole file arrives.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // indexOf gives −1 for a missing box, which would pass the order check below; presence has to
    // be asserted first.
    ASSERT_GE(bytes.indexOf("moov"), 0);
    EXPECT_LT(bytes.indexOf("moov"), bytes.indexOf("mdat"));
}

TEST(Mp4Writer, PadsOddSizesAndRefusesSizesOutsideTheRange)
{
    QTemporaryDir folder;
    const QString odd = folder.filePath(QStringLiteral("odd.mp4"));
    writeFilm(odd, 65, 37, 10, 0.5);
    // 4:2:0 colour planes have half the width and height, so each odd side grows by one pixel: 65
    // × 37 becomes 66 × 38.
    EXPECT_EQ(MediaProbe::probe(odd).naturalSize, QSize(66, 38));
    // One size for each limit: 15 is under the shortest side, 8193 over the longest, and 4098 ×
    // 2160 has allowed sides but 8,851,680 pixels against at most 8,847,360.
    for (const auto &[width, height] : {std::pair{15, 100}, std::pair{100, 8193}, std::pair{4098, 2160}}) {
        const QString path = folder.filePath(QStringLiteral("refused.mp4"));
        EXPECT_EQ(exportMessage([&] { Mp4Writer(path, width, height, 30); }),
                  QStringLiteral("The film size %1 × %2 is outside 16…8192 pixels a side or over 4096 × 2160 pixels in area.").arg(width).arg(height));
        // The refusal comes from the constructor and must precede the creation of the file.
        EXPECT_FALSE(QFile::exists(path));
    }
    // A writer dropped before it finished leaves no file.
    const QString dropped = folder.filePath(QStringLiteral("dropped.mp4"));
    {
        Mp4Writer writer(dropped, 32, 32, 10);
        QImage frame(32, 32, QImage::Format_RGB32);
        frame.fill(Qt::red);
        writer.writeFrame(frame);
    }
    EXPECT_FALSE(QFile::exists(dropped));
}

TEST(Mp4Writer, PremultipliedFramesEncodeAsTheirStraightColours)
{
    // The compositor hands over premultiplied frames: opaque ones are read as they are, translucent ones are
    // unpremultiplied first. Either way the film is the one their straight RGBA gives, packet for packet.
    QTemporaryDir folder;
    for (const int alpha : {255, 128}) {
        SCOPED_TRACE(alpha);
        const QString premultiplied = folder.filePath(QStringLiteral("premultiplied-%1.mp4").arg(alpha));
        const QString straight = folder.filePath(QStringLiteral("straight-%1.mp4").arg(alpha));
        Mp4Writer first(premultiplied, 64, 36, 10, false);
        Mp4Writer second(straight, 64, 36, 10, false);
        for (int index = 0; index < 5; ++index) {
            QImage frame(64, 36, QImage::Format_RGBA8888_Premultiplied);
            for (int y = 0; y < 36; ++y)
                for (int x = 0; x < 64; ++x)
                    frame.setPixelColor(x, y, QColor((x * 37 + index * 11) % 256, (y * 7) % 256, 200, alpha));
            first.writeFrame(frame);
            // Converted from the premultiplied frame, not rebuilt from the original colours: at
            // alpha 128 premultiplying has already rounded them, and both writers must start from
            // the same loss.
            second.writeFrame(frame.convertToFormat(QImage::Format_RGBA8888));
        }
        first.finish();
        second.finish();
        const QStringList hashes = pictureHashes(premultiplied);
        // Guards the comparison below, which two empty lists from failed probes would also
        // satisfy.
        EXPECT_EQ(hashes.size(), 5);
        EXPECT_EQ(hashes, pictureHashes(straight));
    }
}

// The first decoded picture of a clip, unconverted.
DecodedPicture firstDecodedPicture(const QString &clip)
{
    VideoFrameSource source(clip, 1);
    std::optional<DecodedPicture> picture = source.decodedAt(0);
    // The failure is recorded but does not leave the function, so an empty picture is returned and
    // the caller carries on with it.
    if (!picture)
        ADD_FAILURE() << "nothing decoded from " << clip.toStdString();
    return picture.value_or(DecodedPicture{});
}

TEST(Mp4WriterAsIs, TakesOnlyA420PictureAtTheFilmSizeReadAsBT709LimitedRange)
{
    QTemporaryDir folder;
    const QStringList bt709 = testmedia::bt709Encoding();
    // Takes name and value pairs and replaces the entry after each name in a copy of the BT.709
    // options. Each name must already be in that list: indexOf gives −1 for an unknown one, and
    // the first entry would be overwritten instead.
    const auto tagged = [&](const QStringList &changes) {
        QStringList encoding = bt709;
        for (qsizetype i = 0; i + 1 < changes.size(); i += 2)
            encoding[encoding.indexOf(changes[i]) + 1] = changes[i + 1];
        return encoding;
    };
    // No colour options at all, so the reader has to settle the matrix from the picture size. The
    // same list serves an HD row that is taken and an SD row that is refused.
    const QStringList untagged = {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                                  QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")};
    // Ends with an open -pix_fmt; the row that uses the list appends the format itself.
    const QStringList lossless = {QStringLiteral("-c:v"), QStringLiteral("ffv1"), QStringLiteral("-colorspace"),
                                  QStringLiteral("bt709"), QStringLiteral("-color_range"), QStringLiteral("tv"),
                                  QStringLiteral("-pix_fmt")};
    // One row of the table: the clip is made at one size and offered to a film of another or the
    // same size. An empty filter leaves the picture as generated.
    struct Case {
        const char *name;
        QSize clip;
        QStringList encoding;
        QString filter;
        QString suffix;
        QSize film;
        bool takes;
    };
    const QString mp4 = QStringLiteral("mp4");
    const QString mkv = QStringLiteral("mkv");
    // The first row meets every condition, and the refused rows each break one. The last row has
    // matching sizes, yet a 65 × 37 film is padded to 66 × 38, so the decoded planes would not
    // cover it.
    const Case cases[] = {
        {"tagged BT.709 at the film size", {64, 36}, bt709, {}, mp4, {64, 36}, true},
        {"untagged HD, read as BT.709", {1280, 720}, untagged, {}, mp4, {1280, 720}, true},
        {"untagged SD, read as BT.601", {64, 36}, untagged, {}, mp4, {64, 36}, false},
        {"tagged BT.601", {64, 36}, tagged({QStringLiteral("-colorspace"), QStringLiteral("smpte170m")}), {}, mp4,
         {64, 36}, false},
        {"full range", {64, 36}, tagged({QStringLiteral("-color_range"), QStringLiteral("pc")}), {}, mp4, {64, 36},
         false},
        {"full-range pixel format", {64, 36}, tagged({QStringLiteral("-pix_fmt"), QStringLiteral("yuvj420p")}), {},
         mp4, {64, 36}, false},
        {"4:4:4", {64, 36}, tagged({QStringLiteral("-pix_fmt"), QStringLiteral("yuv444p")}), {}, mp4, {64, 36}, false},
        {"10 bits", {64, 36}, lossless + QStringList{QStringLiteral("yuv420p10le")}, {}, mkv, {64, 36}, false},
        {"another size", {64, 36}, bt709, {}, mp4, {64, 38}, false},
        {"wide pixels", {64, 36}, bt709, QStringLiteral("setsar=4/3"), mp4, {64, 36}, false},
        {"an odd film size", {65, 37}, lossless + QStringList{QStringLiteral("yuv420p")}, {}, mkv, {65, 37}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString clip = testmedia::codedFramesAs(c.clip, 0.2, c.encoding, c.filter, c.suffix);
        // An empty path would mean that the clip was not made; without this stop the row would
        // test the wrong thing.
        ASSERT_FALSE(clip.isEmpty());
        const DecodedPicture picture = firstDecodedPicture(clip);
        const QString path = folder.filePath(QStringLiteral("as-is.mp4"));
        // This writer is never finished, so it leaves no film behind and one path serves all rows.
        Mp4Writer writer(path, c.film.width(), c.film.height(), 30, false);
        EXPECT_EQ(writer.takesAsIs(picture), c.takes);
        // Asking first is the caller's duty: a picture that is not taken makes writeDecodedFrame
        // throw instead of being converted on the way.
        if (!c.takes) {
            EXPECT_EQ(exportMessage([&] { writer.writeDecodedFrame(picture); }),
                      QStringLiteral("The file could not be written."));
        }
    }
    Mp4Writer writer(folder.filePath(QStringLiteral("none.mp4")), 64, 36, 30, false);
    // A picture that holds nothing must be answered with false too, since decoding can come back
    // empty.
    EXPECT_FALSE(writer.takesAsIs(DecodedPicture{}));
}

TEST(Mp4WriterAsIs, DecodedPlanesAreEncodedAsTheyAreWithTheFilmsOwnKeyFramesAndTags)
{
    // A source with a key frame every 5 frames: its frame types must not carry over into the film, which has one
    // key frame every 2 s (a 1 s film: only the first).
    const QString clip = testmedia::codedFramesAs({64, 36}, 1, testmedia::bt709Encoding(5));
    ASSERT_FALSE(clip.isEmpty());
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("as-is.mp4"));
    {
        VideoFrameSource source(clip, 1);
        Mp4Writer writer(path, 64, 36, 30, false);
        for (int index = 0; index < 30; ++index) {
            // Each step is 48000 / 30 = 1600 ticks, a whole number, so no request falls between
            // two frames through rounding.
            const std::optional<DecodedPicture> picture = source.decodedAt(ticksFromSeconds(index / 30.0));
            ASSERT_TRUE(picture.has_value());
            ASSERT_TRUE(writer.takesAsIs(*picture));
            writer.writeDecodedFrame(*picture);
        }
        // The film is complete only from here on; the enclosing scope also closes source and
        // writer before the path is probed and decoded.
        writer.finish();
    }
    // No stream is selected, because this film was given no sound: the packets are the pictures,
    // one for each frame written.
    const QJsonObject probe = probeJSON(path, {QStringLiteral("-show_packets")});
    const QList<QJsonObject> video = streamsOf(probe, QStringLiteral("video"));
    ASSERT_EQ(video.size(), 1);
    EXPECT_EQ(video[0].value(QStringLiteral("pix_fmt")).toString(), QStringLiteral("yuv420p"));
    EXPECT_EQ(video[0].value(QStringLiteral("color_space")).toString(), QStringLiteral("bt709"));
    EXPECT_EQ(video[0].value(QStringLiteral("color_range")).toString(), QStringLiteral("tv"));
    const QJsonArray packets = probe.value(QStringLiteral("packets")).toArray();
    ASSERT_EQ(packets.size(), 30);
    int keys = 0;
    // ffprobe's flags begin with K for a key frame.
    for (const QJsonValue &packet : packets)
        keys += packet.toObject().value(QStringLiteral("flags")).toString().startsWith(QLatin1Char('K')) ? 1 : 0;
    // The source has 30 / 5 = 6 key frames. If the decoded frame types were passed on to the
    // encoder, the same 6 would turn up here.
    EXPECT_EQ(keys, 1);

    // Every frame is its source frame, within the encoder's loss on flat grey.
    VideoFrameSource written(path, 1);
    // Opened again so that film and source are both decoded from the start, side by side.
    VideoFrameSource source(clip, 1);
    for (int index = 0; index < 30; ++index) {
        SCOPED_TRACE(index);
        const std::optional<VideoFrame> film = written.frameAt(ticksFromSeconds(index / 30.0));
        const std::optional<VideoFrame> original = source.frameAt(ticksFromSeconds(index / 30.0));
        ASSERT_TRUE(film && original);
        // The index is read out of the picture itself, so a dropped, doubled or shifted frame
        // shows even where the grey values are close.
        EXPECT_EQ(testmedia::frameIndexOf(film->image), index);
        int worst = 0;
        // Two points far apart, so that a fault in one part of the picture is not hidden by the
        // other; the larger difference counts.
        for (const QPoint at : {QPoint(10, 5), QPoint(50, 30)})
            worst = std::max(worst, std::abs(qGray(film->image.pixel(at)) - qGray(original->image.pixel(at))));
        EXPECT_LE(worst, 2);
    }
}

TEST(AudioRewrite, CopiesThePicturePacketsAndKeepsTheRotation)
{
    QTemporaryDir folder;
    const QString source = testmedia::rotated(testmedia::codedFrames(10, 2, true, 5), 90);
    const QString target = folder.filePath(QStringLiteral("rewritten.mp4"));
    // Gain 1 leaves the level alone; 0.84139514 is −1.5 dB as a linear amplitude.
    rewriteAudio(source, target, 1.0f, 0.84139514f);
    EXPECT_EQ(pictureHashes(target), pictureHashes(source));
    // Without this, two failed probes with no hashes at all would count as equal.
    EXPECT_FALSE(pictureHashes(target).isEmpty());
    const MediaFacts before = MediaProbe::probe(source);
    const MediaFacts after = MediaProbe::probe(target);
    // The rotation is held in the container, not in the packets, so equal hashes say nothing about
    // it and it is checked separately.
    EXPECT_EQ(after.preferredTransform, before.preferredTransform);
    EXPECT_EQ(after.displaySize(), QSize(36, 64));
    EXPECT_NEAR(secondsFromTicks(after.duration), secondsFromTicks(before.duration), 0.05);
}

TEST(AudioRewrite, KeepsOnlyTheFirstSoundTrack)
{
    QTemporaryDir folder;
    // Both tones are mapped explicitly, because ffmpeg on its own would choose a single sound
    // stream for the output.
    const QString source = testmedia::makeMedia(
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("color=c=gray:s=64x36:r=10:d=1"), QStringLiteral("-f"), QStringLiteral("lavfi"),
         QStringLiteral("-i"), QStringLiteral("sine=frequency=440:sample_rate=48000:duration=1"),
         QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("sine=frequency=880:sample_rate=48000:duration=1"), QStringLiteral("-map"),
         QStringLiteral("0:v"), QStringLiteral("-map"), QStringLiteral("1:a"), QStringLiteral("-map"),
         QStringLiteral("2:a"), QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-c:a"),
         QStringLiteral("aac")},
        QStringLiteral("mp4"));
    // Confirms that the source really has two tracks; otherwise the single one in the result would
    // prove nothing.
    ASSERT_EQ(streamsOf(probeJSON(source), QStringLiteral("audio")).size(), 2);
    const QString target = folder.filePath(QStringLiteral("one-track.mp4"));
    rewriteAudio(source, target, 1.0f, 1.0f);
    EXPECT_EQ(streamsOf(probeJSON(target), QStringLiteral("audio")).size(), 1);
    EXPECT_EQ(streamsOf(probeJSON(target), QStringLiteral("video")).size(), 1);
}

TEST(AudioRewrite, RefusesFilmsWithoutPictureOrSoundBeforeWriting)
{
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("never.mp4"));
    // The first source has a picture and no sound, the second sound and no picture; both must end
    // in the same message.
    for (const QString &source : {testmedia::codedFrames(10, 1, false), testmedia::tone(440, 0.5, 48000, 2, 1)}) {
        EXPECT_EQ(exportMessage([&] { rewriteAudio(source, target, 1.0f, 1.0f); }),
                  QStringLiteral("The render has no picture or no sound."));
        EXPECT_FALSE(QFile::exists(target));
    }
    // An existing destination is never written over.
    QFile existing(target);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("keep");
    existing.close();
    // This source has both picture and sound, so the refusal can only be due to the file already
    // at the target.
    EXPECT_EQ(exportMessage([&] { rewriteAudio(testmedia::codedFrames(10, 1, true), target, 1.0f, 1.0f); }),
              QStringLiteral("The file could not be written."));
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    // The old content must be intact: opening the target for writing would empty it even if the
    // rewrite then failed.
    EXPECT_EQ(existing.readAll(), QByteArray("keep"));
}

TEST(AudioRewrite, ALimiterOrEncoderFailureFailsTheRewriteAndLeavesNoFile)
{
    QTemporaryDir folder;
    const QString source = testmedia::codedFrames(10, 2, true);
    const QString target = folder.filePath(QStringLiteral("failed.mp4"));
    AudioRewriteOptions limiterFails;
    int buffers = 0;
    // True for the first two buffers and false from the third on, so the failure comes in the
    // middle of the work, when there is already output to clean up.
    limiterFails.soundStage = [&](float *, std::size_t) { return ++buffers < 3; };
    EXPECT_EQ(exportMessage([&] { rewriteAudio(source, target, 1.0f, 1.0f, limiterFails); }),
              QStringLiteral("The sound could not be processed."));
    EXPECT_FALSE(QFile::exists(target));

    AudioRewriteOptions encoderFails;
    int frames = 0;
    // Five calls succeed and the sixth fails. Two seconds of sound make over 90 AAC frames, so the
    // fault is reached well before the end.
    encoderFails.encoderFault = [&] { return ++frames > 5 ? -5 : 0; }; // FFmpeg's AVERROR(EIO)
    EXPECT_TRUE(exportMessage([&] { rewriteAudio(source, target, 1.0f, 1.0f, encoderFails); })
                    .startsWith(QStringLiteral("The file could not be written")));
    // The same target served the first failure; that it was absent then means this check concerns
    // the second rewrite alone.
    EXPECT_FALSE(QFile::exists(target));
}

TEST(AudioRewrite, LoudnessFollowsTheGainAndNoSampleExceedsTheCeiling)
{
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("tone.mp4"));
    writeFilm(source, 32, 32, 10, 4, 0.1);
    const QString louder = folder.filePath(QStringLiteral("louder.mp4"));
    // 0.1 · 2 = 0.2 stays far below the ceiling of 0.841. The limiter has nothing to do, so the
    // loudness must rise by the full 6.02 dB.
    rewriteAudio(source, louder, 2.0f, 0.84139514f);
    const FileLoudness before = loudnessOfFile(source);
    const FileLoudness after = loudnessOfFile(louder);
    ASSERT_TRUE(before.loudness && after.loudness);
    EXPECT_NEAR(*after.loudness - *before.loudness, 20 * std::log10(2.0), 0.1);
    EXPECT_LE(after.peakDB, 20 * std::log10(0.84139514));

    // Driven far over the ceiling, the limiter holds the decoded peaks near it.
    const QString limited = folder.filePath(QStringLiteral("limited.mp4"));
    // 0.1 · 30 = 3.0 is about 11 dB over the ceiling. The limiter works before the lossy AAC
    // encoding, which can push decoded peaks slightly past it, hence the extra 0.5 dB.
    rewriteAudio(source, limited, 30.0f, 0.84139514f);
    EXPECT_LE(loudnessOfFile(limited).peakDB, 20 * std::log10(0.84139514) + 0.5);

    // The render's mixed sound can come from a float PCM file instead of the film's own.
    const QString mixed = folder.filePath(QStringLiteral("mixed.mp4"));
    AudioRewriteOptions fromMix;
    // The mix has half the amplitude of the film's own tone, 6 dB less, so the 0.1 dB tolerance
    // below tells clearly which of the two was used. It lasts 4 s like the film.
    fromMix.soundFrom = testmedia::tone(440, 0.05, 48000, 2, 4);
    rewriteAudio(source, mixed, 1.0f, 0.84139514f, fromMix);
    const FileLoudness mix = loudnessOfFile(*fromMix.soundFrom);
    const FileLoudness film = loudnessOfFile(mixed);
    ASSERT_TRUE(mix.loudness && film.loudness);
    EXPECT_NEAR(*film.loudness, *mix.loudness, 0.1);
}

} // namespace
} // namespace tessary
