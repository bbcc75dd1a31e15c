// The one gate of files a person gives: what each file is by its contents (never its name), the type it goes as, and
// the sentence that turns it away; the kinds a chooser offers.
#include "Tessary/media/ChosenFiles.h"
#include "Tessary/platform/pictures/PictureReader.h"
#include "tests/editlab/support/TestMediaKit.h"
#include "tests/support/DamagedMediaFiles.h"
#include "tests/support/ListedPackages.h"
#include "tests/support/PictureKindFiles.h"
#include "tests/support/RefusedPictureFiles.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <limits>

#include <sys/stat.h>

using namespace tessary;

TEST(ChosenFiles, EachFileIsJudgedByItsContentsForTheKindsAsked)
{
    ASSERT_LISTED_INSTALLED("ffmpeg", "heif-enc", "sox");
    QTemporaryDir folder;
    const QDir dir(folder.path());
    const auto write = [&](const char *name, const QByteArray &bytes) {
        return test::writtenTestFile(folder.path(), QString::fromLatin1(name), bytes);
    };
    const QString picture = dir.filePath(QStringLiteral("still.png"));
    ASSERT_TRUE(QImage(4, 4, QImage::Format_RGB32).save(picture));
    const QString named = dir.filePath(QStringLiteral("named.jpeg")); // the name says JPEG, the content is PNG
    ASSERT_TRUE(QImage(4, 4, QImage::Format_RGB32).save(named, "PNG"));
    const QString photo = write("photo.png", test::textNamedAsPicture());
    ASSERT_EQ(QFileInfo(photo).size(), 42);
    const QString pdf = write("paper.png", QByteArrayLiteral("%PDF-1.4\n1 0 obj\n<<>>\nendobj\n"));
    const QString empty = write("empty.png", QByteArray());
    const QString huge = write("huge.png", test::pngHeaderClaiming(100000, 100000));
    // A whole big TIFF, which the system's types do not know by its contents.
    const QString bigTiff = write("big.tif", test::wholeBigTiff(40, 30));
    const QString fifo = dir.filePath(QStringLiteral("pipe.png"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString device = dir.filePath(QStringLiteral("device.png"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), device));
    const QString pictureLink = dir.filePath(QStringLiteral("linked.png"));
    ASSERT_TRUE(QFile::link(picture, pictureLink));
    const QString clip = testmedia::codedFrames(10, 1.0);
    const QString silentClip = testmedia::codedFrames(10, 1.0, false);
    const QString sound = testmedia::tone(440, 0.2, 8000, 1, 1.0);
    // A clip named as a picture is still a clip; a sound named as a clip is a sound.
    const QString clipAsPicture = dir.filePath(QStringLiteral("clip.png"));
    ASSERT_TRUE(QFile::copy(clip, clipAsPicture));
    const QString soundAsClip = dir.filePath(QStringLiteral("song.mp4"));
    ASSERT_TRUE(QFile::copy(sound, soundAsClip));
    const QString heic = testmedia::heicImage(QImage(QSize(64, 48), QImage::Format_RGB32));
    // A recording whose header names no sound: no channels and no rate, or no channels at a rate.
    const QString zeros = test::zeroedWave(folder.path(), QStringLiteral("zeros.wav"));
    const QString noChannels = test::zeroedWave(folder.path(), QStringLiteral("mute.wav"), false);
    // A clip written with its index first and cut after 4,096 bytes (its index lists every sample), and one cut
    // after half (its first pictures and sound are there and decode); a sound in an MP4 box cut the same way.
    const QString cut = test::cutClip(folder.path(), QStringLiteral("clip.mp4"));
    const QString halfCut = test::cutClip(folder.path(), QStringLiteral("half.mp4"),
        QFileInfo(dir.filePath(QStringLiteral("whole-clip.mp4"))).size() / 2);
    const QString cutSong = dir.filePath(QStringLiteral("song.m4a"));
    ASSERT_TRUE(test::ranTool(QStringLiteral("ffmpeg"), {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
        QStringLiteral("error"), QStringLiteral("-i"), dir.filePath(QStringLiteral("whole-clip.mp4")),
        QStringLiteral("-vn"), QStringLiteral("-c:a"), QStringLiteral("copy"), QStringLiteral("-movflags"),
        QStringLiteral("+faststart"), dir.filePath(QStringLiteral("whole-song.m4a"))}));
    {
        QFile whole(dir.filePath(QStringLiteral("whole-song.m4a")));
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        write("song.m4a", whole.read(whole.size() / 2));
    }
    // A clip whose container holds a picture stream that cannot be decoded: its packets are noise.
    const QString noise = dir.filePath(QStringLiteral("noise.mp4"));
    {
        QFile whole(dir.filePath(QStringLiteral("whole-clip.mp4")));
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        QByteArray bytes = whole.readAll();
        const qsizetype data = bytes.indexOf("mdat") + 4;
        ASSERT_GT(data, 4);
        for (qsizetype index = data; index < bytes.size(); ++index)
            bytes[index] = char((index * 7919) & 0xff);
        write("noise.mp4", bytes);
    }
    // A HEIC cut after its describing boxes and the first part of its picture data.
    const QString heicCut = dir.filePath(QStringLiteral("cut.heic"));
    {
        QFile whole(heic);
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        write("cut.heic", whole.read(whole.size() - 64));
    }

    // Pictures cut after their first 2 KB, and whole ones a reader must follow to their end: a JPEG in several scans,
    // a JPEG and a PNG with bytes of something else after their end.
    const QString cutPng = write("cut.png", test::cutPicture("PNG"));
    const QString cutJpeg = write("cut.jpg", test::cutPicture("JPEG"));
    const QString progressive = write("progressive.jpg", test::noisePicture(96, 96, "JPEG", true));
    const QString trailedJpeg = write("trailed.jpg", test::noisePicture(96, 96, "JPEG") + QByteArray(300, '\x55'));
    const QString trailedPng = write("trailed.png", test::noisePicture(96, 96, "PNG") + QByteArray("notes"));
    // Recordings of silence (every sample 0), of a hum at -70 dBFS, and of a whisper at -50 dBFS; a clip whose sound
    // is silence.
    const QString silent = test::quietWave(folder.path(), QStringLiteral("silent.wav"), 10);
    const QString hum = test::quietWave(folder.path(), QStringLiteral("hum.wav"), 2, -70);
    const QString whisper = test::quietWave(folder.path(), QStringLiteral("whisper.wav"), 2, -50);
    const QString mutedClip = dir.filePath(QStringLiteral("muted.mp4"));
    ASSERT_TRUE(test::ranTool(QStringLiteral("ffmpeg"), {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
        QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("testsrc=duration=1:size=160x90:rate=25"), QStringLiteral("-f"), QStringLiteral("lavfi"),
        QStringLiteral("-i"), QStringLiteral("anullsrc=r=44100:cl=mono"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
        QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"),
        QStringLiteral("-shortest"), mutedClip}));

    const ChosenFileKinds pictures = ChosenFileKind::picture;
    const ChosenFileKinds picturesOrVideos = ChosenFileKind::picture | ChosenFileKind::video;
    const ChosenFileKinds sounds = ChosenFileKind::sound;
    struct Case {
        QString path;
        ChosenFileKinds accepted;
        std::optional<ChosenFileKind> kind; // none: refused with `sentence`
        QString mimeType;
        QString sentence;
    };
    const std::vector<Case> cases{
        {picture, pictures, ChosenFileKind::picture, QStringLiteral("image/png"), {}},
        {named, pictures, ChosenFileKind::picture, QStringLiteral("image/png"), {}},
        {pictureLink, pictures, ChosenFileKind::picture, QStringLiteral("image/png"), {}},
        {photo, pictures, std::nullopt, {}, QStringLiteral("photo.png is not a picture")},
        {pdf, pictures, std::nullopt, {}, QStringLiteral("paper.png is not a picture")},
        {empty, pictures, std::nullopt, {}, QStringLiteral("empty.png could not be read: the file is empty")},
        {huge, pictures, std::nullopt, {}, QStringLiteral("huge.png is too large to use (100000 × 100000)")},
        {huge, picturesOrVideos, std::nullopt, {}, QStringLiteral("huge.png is too large to use (100000 × 100000)")},
        {fifo, pictures, std::nullopt, {}, QStringLiteral("pipe.png is not a regular file")},
        {device, pictures, std::nullopt, {}, QStringLiteral("device.png is not a regular file")},
        {folder.path(), pictures, std::nullopt, {}, QFileInfo(folder.path()).fileName() + QStringLiteral(" is not a regular file")},
        {dir.filePath(QStringLiteral("missing.png")), pictures, std::nullopt, {},
            QStringLiteral("missing.png could not be read: the file does not exist")},
        {clipAsPicture, pictures, std::nullopt, {}, QStringLiteral("clip.png is not a picture")},
        {clipAsPicture, picturesOrVideos, ChosenFileKind::video, QStringLiteral("video/mp4"), {}},
        {photo, picturesOrVideos, std::nullopt, {}, QStringLiteral("photo.png is not a picture or a video")},
        {silentClip, ChosenFileKind::video, ChosenFileKind::video, QStringLiteral("video/mp4"), {}},
        {silentClip, sounds, std::nullopt, {}, QFileInfo(silentClip).fileName() + QStringLiteral(" is not a sound")},
        {sound, sounds, ChosenFileKind::sound, QStringLiteral("audio/x-wav"), {}},
        {sound, ChosenFileKind::video, std::nullopt, {}, QFileInfo(sound).fileName() + QStringLiteral(" is not a video")},
        {soundAsClip, ChosenFileKind::sound | ChosenFileKind::video, ChosenFileKind::sound, QStringLiteral("audio/x-wav"), {}},
        {picture, sounds, std::nullopt, {}, QStringLiteral("still.png is not a sound")},
        {photo, ChosenFileKind::picture | ChosenFileKind::sound | ChosenFileKind::video, std::nullopt, {},
            QStringLiteral("photo.png is not a picture, a sound or a video")},
        {heic, pictures, ChosenFileKind::picture, QStringLiteral("image/heif"), {}},
        {heicCut, pictures, std::nullopt, {}, QStringLiteral("cut.heic is cut short")},
        {zeros, sounds, std::nullopt, {}, QStringLiteral("zeros.wav is not a sound")},
        {noChannels, sounds, std::nullopt, {}, QStringLiteral("mute.wav is not a sound")},
        {noChannels, ChosenFileKind::sound | ChosenFileKind::video, std::nullopt, {},
            QStringLiteral("mute.wav is not a sound or a video")},
        {cut, ChosenFileKind::video, std::nullopt, {}, QStringLiteral("clip.mp4 is cut short")},
        {cut, picturesOrVideos, std::nullopt, {}, QStringLiteral("clip.mp4 is cut short")},
        {cut, sounds, std::nullopt, {}, QStringLiteral("clip.mp4 is cut short")},
        {halfCut, ChosenFileKind::video, std::nullopt, {}, QStringLiteral("half.mp4 is cut short")},
        {cutSong, sounds, std::nullopt, {}, QStringLiteral("song.m4a is cut short")},
        {dir.filePath(QStringLiteral("whole-clip.mp4")), ChosenFileKind::video, ChosenFileKind::video,
            QStringLiteral("video/mp4"), {}},
        {noise, ChosenFileKind::video, std::nullopt, {},
            QStringLiteral("noise.mp4 could not be read: its picture cannot be decoded")},
        {cutPng, pictures, std::nullopt, {}, QStringLiteral("cut.png is cut short")},
        {cutPng, picturesOrVideos, std::nullopt, {}, QStringLiteral("cut.png is cut short")},
        {cutJpeg, pictures, std::nullopt, {}, QStringLiteral("cut.jpg is cut short")},
        {progressive, pictures, ChosenFileKind::picture, QStringLiteral("image/jpeg"), {}},
        {trailedJpeg, pictures, ChosenFileKind::picture, QStringLiteral("image/jpeg"), {}},
        {trailedPng, pictures, ChosenFileKind::picture, QStringLiteral("image/png"), {}},
        {bigTiff, pictures, ChosenFileKind::picture, QStringLiteral("image/tiff"), {}},
        {silent, sounds, std::nullopt, {}, QStringLiteral("silent.wav holds no sound")},
        {silent, ChosenFileKind::sound | ChosenFileKind::video, std::nullopt, {}, QStringLiteral("silent.wav holds no sound")},
        {hum, sounds, std::nullopt, {}, QStringLiteral("hum.wav holds no sound")},
        {whisper, sounds, ChosenFileKind::sound, QStringLiteral("audio/x-wav"), {}},
        {mutedClip, sounds, std::nullopt, {}, QStringLiteral("muted.mp4 holds no sound")},
        {mutedClip, ChosenFileKind::video, ChosenFileKind::video, QStringLiteral("video/mp4"), {}},
    };
    for (const Case &each : cases) {
        const ChosenFileJudgement judged = judgeChosenFile(each.path, each.accepted);
        const std::string label = QFileInfo(each.path).fileName().toStdString() + " as " + std::to_string(each.accepted.toInt());
        if (!each.kind) {
            EXPECT_FALSE(judged.file) << label;
            EXPECT_EQ(judged.refusal, each.sentence) << label;
            continue;
        }
        ASSERT_TRUE(judged.file) << label << ": " << judged.refusal.toStdString();
        EXPECT_EQ(judged.file->kind, *each.kind) << label;
        EXPECT_EQ(judged.file->mimeType, each.mimeType) << label;
        EXPECT_EQ(judged.file->size, QFileInfo(each.path).size()) << label;
        EXPECT_EQ(judged.file->fileName, QFileInfo(each.path).fileName()) << label;
    }
    EXPECT_EQ(chosenFileRefusals({judgeChosenFile(picture, pictures), judgeChosenFile(photo, pictures),
                  judgeChosenFile(empty, pictures)}),
        QStringLiteral("photo.png is not a picture. empty.png could not be read: the file is empty."));
    EXPECT_TRUE(chosenFileRefusals({judgeChosenFile(picture, pictures)}).isEmpty());
}

TEST(ChosenFiles, EveryChooserOfPicturesOffersThePictureReadersKindsWithHeic)
{
    const QStringList pictures = chosenFileTypes(ChosenFileKind::picture);
    for (const char *type : {"png", "jpg", "jpeg", "webp", "gif", "heic", "heif", "avif"})
        EXPECT_TRUE(pictures.contains(QString::fromLatin1(type))) << type;
    const QStringList both = chosenFileTypes(ChosenFileKind::picture | ChosenFileKind::video);
    EXPECT_TRUE(both.contains(QStringLiteral("heic")));
    EXPECT_TRUE(both.contains(QStringLiteral("mp4")));
    EXPECT_FALSE(both.contains(QStringLiteral("mp3")));
    EXPECT_FALSE(pictures.contains(QStringLiteral("mp4")));
    EXPECT_TRUE(chosenFileTypes(ChosenFileKind::sound).contains(QStringLiteral("wav")));
}

// Every kind of picture the choosers offer, made by a real writer: whole, it is taken; its first 2 KB (or half of a
// smaller file) as head -c leaves them after a download that stopped, it is refused as cut short. A JPEG without
// its end marker (some cameras write none) is whole when its last scan holds every block; a TIFF may keep its
// directory before its pixels.
TEST(ChosenFiles, EveryKindTheChoosersOfferIsTakenWholeAndRefusedCutShort)
{
    ASSERT_LISTED_INSTALLED("ffmpeg", "heif-enc");
    QTemporaryDir folder;
    const QString in = folder.path();
    const auto qtWritten = [&](const char *name, const char *format) {
        QImage picture = test::noiseImage(96, 96);
        if (qstrcmp(format, "wbmp") == 0)
            picture = picture.convertToFormat(QImage::Format_Mono);
        const QString path = QDir(in).filePath(QString::fromLatin1(name));
        EXPECT_TRUE(picture.save(path, format)) << name;
        return path;
    };
    struct Kind {
        QStringList types; // the chooser's names of it
        QString whole;
        const char *cut = " is cut short"; // what its cut file is refused with, after its name
    };
    const std::vector<Kind> kinds{
        {{QStringLiteral("png")}, test::toolPicture(in, QStringLiteral("front.png"))},
        {{QStringLiteral("jpg"), QStringLiteral("jpeg")}, test::toolPicture(in, QStringLiteral("front.jpg"))},
        {{QStringLiteral("webp")}, test::toolPicture(in, QStringLiteral("front.webp"))},
        {{QStringLiteral("gif")}, test::toolPicture(in, QStringLiteral("front.gif"))},
        {{QStringLiteral("bmp")}, test::toolPicture(in, QStringLiteral("front.bmp"))},
        {{QStringLiteral("tif"), QStringLiteral("tiff")}, test::toolPicture(in, QStringLiteral("front.tif"))},
        {{QStringLiteral("ppm")}, test::toolPicture(in, QStringLiteral("front.ppm"))},
        {{QStringLiteral("pgm")}, test::toolPicture(in, QStringLiteral("front.pgm"), {QStringLiteral("-pix_fmt"), QStringLiteral("gray")})},
        {{QStringLiteral("pbm")}, test::toolPicture(in, QStringLiteral("front.pbm"), {QStringLiteral("-pix_fmt"), QStringLiteral("monob")})},
        {{QStringLiteral("ico")}, qtWritten("front.ico", "ico")},
        {{QStringLiteral("cur")}, qtWritten("front.cur", "cur")},
        // Its header is whole only with all its pixels after it: cut, it is no picture at all.
        {{QStringLiteral("wbmp")}, qtWritten("front.wbmp", "wbmp"), " is not a picture"},
        {{QStringLiteral("xpm")}, qtWritten("front.xpm", "xpm")},
        {{QStringLiteral("heic"), QStringLiteral("heif"), QStringLiteral("avif")},
            testmedia::heicImage(test::noiseImage(96, 96))},
    };
    QStringList judged;
    for (const Kind &kind : kinds) {
        ASSERT_FALSE(kind.whole.isEmpty()) << kind.types.join(u' ').toStdString();
        judged += kind.types;
    }
    for (const QString &offered : chosenFileTypes(ChosenFileKind::picture))
        EXPECT_TRUE(judged.contains(offered)) << offered.toStdString() << " is offered but never judged here";

    struct Case {
        QString path;
        bool taken;
        const char *refusal = " is cut short";
    };
    std::vector<Case> cases;
    for (const Kind &kind : kinds) {
        const qint64 size = QFileInfo(kind.whole).size();
        cases.push_back({kind.whole, true});
        cases.push_back({test::headOf(kind.whole, in, QStringLiteral("cut.") + QFileInfo(kind.whole).suffix(),
                             std::min<qint64>(2048, size / 2)),
            false, kind.cut});
    }
    // A TIFF with its directory first, in strips and in tiles, whole and cut inside its pixels; ffmpeg's in deflated
    // strips.
    for (const bool tiled : {false, true}) {
        const QString name = tiled ? QStringLiteral("tiles.tiff") : QStringLiteral("strips.tiff");
        const QByteArray tiff = test::directoryFirstTiff(64, 48, tiled);
        cases.push_back({test::writtenTestFile(in, name, tiff), true});
        cases.push_back({test::writtenTestFile(in, QStringLiteral("cut-") + name, tiff.left(tiff.size() / 2)), false});
    }
    const QString deflated = test::toolPicture(in, QStringLiteral("deflated.tiff"),
        {QStringLiteral("-compression_algo"), QStringLiteral("deflate")});
    cases.push_back({deflated, true});
    // JPEGs without their end marker: one scan of subsampled colour at a size of no whole blocks, with restart markers
    // (ffmpeg's slices), and one of grey alone; any of them cut inside its data stays cut.
    const QString odd = test::toolPicture(in, QStringLiteral("odd.jpg"), {}, QStringLiteral("161x121"));
    const QString restarts = test::toolPicture(in, QStringLiteral("restarts.jpg"),
        {QStringLiteral("-threads"), QStringLiteral("4"), QStringLiteral("-slices"), QStringLiteral("4")},
        QStringLiteral("161x121"));
    const QString grey = test::toolPicture(in, QStringLiteral("grey.jpg"), {QStringLiteral("-pix_fmt"), QStringLiteral("gray")},
        QStringLiteral("97x61"));
    const QString qtGrey = test::writtenTestFile(in, QStringLiteral("qt-grey.jpg"), [] {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        test::noiseImage(97, 61).convertToFormat(QImage::Format_Grayscale8).save(&buffer, "JPEG");
        return buffer.data();
    }());
    for (const QString &jpeg : {odd, restarts, grey, qtGrey}) {
        const QString stem = QFileInfo(jpeg).completeBaseName();
        cases.push_back({test::withoutLast(jpeg, in, stem + QStringLiteral("-unended.jpg"), 2), true});
        cases.push_back({test::withoutLast(jpeg, in, stem + QStringLiteral("-short.jpg"), 40), false});
    }
    // A progressive JPEG's last scan is not followed: without its end marker it is taken for cut.
    cases.push_back({test::writtenTestFile(in, QStringLiteral("progressive-unended.jpg"),
                         test::noisePicture(96, 96, "JPEG", true).chopped(2)),
        false});

    for (const Case &each : cases) {
        const QString name = QFileInfo(each.path).fileName();
        SCOPED_TRACE(name.toStdString());
        ASSERT_FALSE(each.path.isEmpty());
        const ChosenFileJudgement judged = judgeChosenFile(each.path, ChosenFileKind::picture);
        // The reader of stills that must be whole (the Studio's) reads the same files the same way.
        PictureReadOptions whole;
        whole.whole = true;
        const PictureRead read = readPictureFile(each.path, whole);
        if (each.taken) {
            EXPECT_TRUE(judged.file) << judged.refusal.toStdString();
            EXPECT_FALSE(read.image.isNull()) << read.failure.toStdString();
        } else {
            EXPECT_EQ(judged.refusal, name + QString::fromUtf8(each.refusal));
            EXPECT_TRUE(read.image.isNull());
            EXPECT_FALSE(read.failure.isEmpty());
        }
    }
}

namespace {

// A file that counts the bytes read from it.
class CountingFile final : public QFile {
public:
    using QFile::QFile;
    qint64 bytesRead = 0;

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 read = QFile::readData(data, maxSize);
        bytesRead += std::max<qint64>(read, 0);
        return read;
    }
};

} // namespace

TEST(ChosenFiles, AHeicIsJudgedByTheBoxesThatDescribeItWithoutReadingItsPicture)
{
    ASSERT_LISTED_INSTALLED("heif-enc");
    // A photograph of noise, so its picture data is megabytes (a real photo's share of the file).
    const QString heic = testmedia::heicImage(test::noiseImage(1600, 1200));
    ASSERT_FALSE(heic.isEmpty());
    ASSERT_GT(QFileInfo(heic).size(), 1024 * 1024);
    CountingFile file(heic);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(chosenPictureRefusal(file, QStringLiteral("noise.heic")), std::nullopt);
    EXPECT_LT(file.bytesRead, 64 * 1024) << "of " << file.size();
    EXPECT_EQ(file.pos(), 0) << "the device is left where it was";

    // A file that only claims HEIC is refused as soon as its boxes say so, and one over a road's limit before
    // anything of it is read.
    QTemporaryDir folder;
    QByteArray claim = QByteArray::fromHex("00000018") + "ftypheic" + QByteArray(4, '\0') + "mif1heic";
    claim += QByteArray(8 * 1024 * 1024, '\0'); // a last box of nothing, to the end
    const QString claiming = test::writtenTestFile(folder.path(), QStringLiteral("claims.heic"), claim);
    CountingFile claimed(claiming);
    ASSERT_TRUE(claimed.open(QIODevice::ReadOnly));
    EXPECT_EQ(chosenPictureRefusal(claimed, QStringLiteral("claims.heic")),
        QStringLiteral("claims.heic could not be read: its HEIC picture cannot be decoded"));
    EXPECT_LT(claimed.bytesRead, 64 * 1024);
    const struct {
        qint64 limit;
        const char *sentence; // empty: taken
    } limits[] = {{0, ""}, {4 * 1024 * 1024, ""}, {1024 * 1024, "noise.heic is larger than 1 MB"},
        {1536 * 1024, "noise.heic is larger than 1.5 MB"}};
    const QString named = QDir(folder.path()).filePath(QStringLiteral("noise.heic"));
    ASSERT_TRUE(QFile::copy(heic, named));
    for (const auto &row : limits) {
        const ChosenFileJudgement judged = judgeChosenFile(named, ChosenFileKind::picture, row.limit);
        EXPECT_EQ(judged.refusal, QString::fromUtf8(row.sentence)) << row.limit;
        EXPECT_EQ(bool(judged.file), *row.sentence == '\0') << row.limit;
    }
    EXPECT_EQ(judgeChosenFile(claiming, ChosenFileKind::picture, 1024 * 1024).refusal,
        QStringLiteral("claims.heic is larger than 1 MB"));
}

namespace {

// Little-endian bytes of `value`, `count` of them.
QByteArray littleEndian(quint64 value, int count)
{
    QByteArray bytes;
    for (int index = 0; index < count; ++index)
        bytes.append(char((value >> (8 * index)) & 0xff));
    return bytes;
}

// One entry of a TIFF's directory: its tag, type (3: 16 bits, 4: 32 bits, 16: 64 bits), count and value or offset.
struct TiffEntry {
    quint16 tag;
    quint16 type;
    quint64 count;
    quint64 value;
};

// A TIFF header and one directory right after it, little-endian: classic or big; `next` is where the directory says
// the next one lies; `tail` follows the directory.
QByteArray tiffWithDirectory(bool big, const std::vector<TiffEntry> &entries, quint64 next = 0, const QByteArray &tail = {})
{
    QByteArray tiff = big ? QByteArray(QByteArray("II+\0", 4) + littleEndian(8, 2) + littleEndian(0, 2) + littleEndian(16, 8))
                          : QByteArray(QByteArray("II*\0", 4) + littleEndian(8, 4));
    tiff += littleEndian(entries.size(), big ? 8 : 2);
    for (const TiffEntry &entry : entries) {
        tiff += littleEndian(entry.tag, 2) + littleEndian(entry.type, 2) + littleEndian(entry.count, big ? 8 : 4)
            + littleEndian(entry.value, big ? 8 : 4);
    }
    return tiff + littleEndian(next, big ? 8 : 4) + tail;
}

// The entries of a grey picture of 8 × 8 in one strip of 64 bytes at `pixels`, where the strip lies and how long it is
// in values of `type`.
std::vector<TiffEntry> greyStrip(quint64 pixels, quint64 length = 64, quint16 type = 4)
{
    return {{256, 3, 1, 8}, {257, 3, 1, 8}, {258, 3, 1, 8}, {259, 3, 1, 1}, {262, 3, 1, 1}, {273, type, 1, pixels},
        {277, 3, 1, 1}, {278, 3, 1, 8}, {279, type, 1, length}};
}

// A BMP's file header and information header (40 bytes) for `width` × `height` of `bits` bits, its pixels at
// `pixels`, the file stated `stated` bytes long; `tail` follows the headers.
QByteArray bmpHeaders(qint32 width, qint32 height, quint16 bits, quint32 compression, quint32 stated, quint32 pixels,
    const QByteArray &tail = {})
{
    return QByteArray("BM") + littleEndian(stated, 4) + littleEndian(0, 4) + littleEndian(pixels, 4)
        + littleEndian(40, 4) + littleEndian(quint32(width), 4) + littleEndian(quint32(height), 4) + littleEndian(1, 2)
        + littleEndian(bits, 2) + littleEndian(compression, 4) + littleEndian(0, 4) + littleEndian(2835, 4)
        + littleEndian(2835, 4) + littleEndian(0, 4) + littleEndian(0, 4) + tail;
}

// A GIF's header and screen of 10 × 10 with `flags`, then `rest`.
QByteArray gifWith(quint8 flags, const QByteArray &rest)
{
    return QByteArray("GIF89a") + littleEndian(10, 2) + littleEndian(10, 2) + char(flags) + QByteArray(2, '\0') + rest;
}

} // namespace

// Headers that state counts and offsets at their type's limits, against files of a few bytes: each is refused in a
// sentence, by the gate and by the reader of stills that must be whole, after a walk bounded by the file (a walk that
// never ends fails this test by its time-out). A TIFF whose directory leads back to itself is whole: its picture is
// taken. JPEGs made by ffmpeg whose structure runs whole to their end marker but whose data does not decode are
// damaged.
TEST(ChosenFiles, HostileHeadersAreRefusedAfterAWalkBoundedByTheFile)
{
    ASSERT_LISTED_INSTALLED("ffmpeg");
    QTemporaryDir folder;
    const QByteArray grey(64, '\x80');
    constexpr quint64 kMost64 = std::numeric_limits<quint64>::max();
    const auto bytesOf = [](const QString &path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return file.readAll();
    };
    const QByteArray badHuffman = bytesOf(test::damagedJpeg(folder.path(), QStringLiteral("made-badhuff.jpg"), test::JpegDamage::huffman));
    const QByteArray zeroed = bytesOf(test::damagedJpeg(folder.path(), QStringLiteral("made-zeroed.jpg"), test::JpegDamage::zeroed));
    // A progressive JPEG of more scans than a picture takes (each pass over its blocks costs the time of a whole
    // picture): its first scan (the lowest coefficients but their last bit) and the scan that refines that bit, said
    // again and again, which the decoder takes as a sound progression.
    QByteArray scans = test::noisePicture(96, 96, "JPEG", true);
    {
        // A scan from its marker to the marker after its data.
        const auto scanAt = [&scans](qsizetype marker) {
            qsizetype at = marker + 2 + ((quint8(scans[marker + 2]) << 8) | quint8(scans[marker + 3]));
            while (at + 1 < scans.size()
                && !(quint8(scans[at]) == 0xff && scans[at + 1] != '\0' && (quint8(scans[at + 1]) & 0xf8) != 0xd0))
                ++at;
            return scans.mid(marker, at - marker);
        };
        const qsizetype first = scans.indexOf(QByteArray("\xff\xda", 2));
        ASSERT_GT(first, 0);
        QByteArray refinement;
        for (qsizetype at = scans.indexOf(QByteArray("\xff\xda", 2), first + 2); at > 0 && refinement.isEmpty();
             at = scans.indexOf(QByteArray("\xff\xda", 2), at + 2)) {
            // Its first coefficient, then after the last and the table of bits: the lowest coefficient refined.
            const qsizetype components = quint8(scans[at + 4]);
            const qsizetype spectrum = at + 5 + 2 * components;
            if (scans[spectrum] == '\0' && (quint8(scans[spectrum + 2]) >> 4) == 1)
                refinement = scanAt(at);
        }
        ASSERT_FALSE(refinement.isEmpty());
        const QByteArray pair = scanAt(first) + refinement;
        QByteArray many = scans.left(scans.lastIndexOf(QByteArray("\xff\xd9", 2)));
        for (int index = 0; index < 60; ++index)
            many += pair;
        scans = many + QByteArray("\xff\xd9", 2);
    }
    // A chain of directories each leading to the next, more than the walk follows.
    QByteArray chain = QByteArray("II*\0", 4) + littleEndian(8, 4);
    constexpr int kChained = 1500;
    for (int index = 0; index < kChained; ++index) {
        const quint32 at = quint32(chain.size());
        const quint32 next = index + 1 < kChained ? at + 2 + 2 * 12 + 4 : 0;
        chain += littleEndian(2, 2) + littleEndian(273, 2) + littleEndian(4, 2) + littleEndian(1, 4) + littleEndian(0, 4)
            + littleEndian(279, 2) + littleEndian(4, 2) + littleEndian(1, 4) + littleEndian(1, 4) + littleEndian(next, 4);
    }
    // A directory that leads back to itself, its strip whole after it.
    const std::vector<TiffEntry> looping = greyStrip(8 + 2 + 9 * 12 + 4);
    const QByteArray selfLooped = tiffWithDirectory(false, looping, 8, grey);
    struct Case {
        const char *name;
        QByteArray bytes;
        const char *sentence; // after the name; empty: taken
    };
    const std::vector<Case> cases{
        // A big TIFF of 32 bytes whose directory states 2^62 entries (× 20 bytes wraps to nothing).
        {"tiny.tif", QByteArray("II+\0\x08\0\0\0\x10\0\0\0\0\0\0\0\0\0\0\0\0\0\0@\0\0\0\0\0\0\0\0", 32), " is cut short"},
        {"entries.tif", tiffWithDirectory(false, {}, 0).left(8) + littleEndian(0xffff, 2) + QByteArray(20, '\0'),
            " is cut short"},
        {"big-entries.tif", tiffWithDirectory(true, {}, 0).left(16) + littleEndian(kMost64, 8) + QByteArray(40, '\0'),
            " is cut short"},
        {"far-directory.tif", QByteArray("II+\0", 4) + littleEndian(8, 2) + littleEndian(0, 2) + littleEndian(kMost64, 8),
            " is cut short"},
        {"far-directory-32.tif", QByteArray("II*\0", 4) + littleEndian(0xffffffffu, 4) + QByteArray(16, '\0'),
            " is cut short"},
        // Strips: at the last offset with a length that wraps the sum, as many as a count can say, one past the end.
        {"wrapping-strip.tif", tiffWithDirectory(true, greyStrip(kMost64, 2, 16), 0, grey), " is cut short"},
        {"wrapping-length.tif", tiffWithDirectory(true, greyStrip(200, kMost64 - 100, 16), 0, grey), " is cut short"},
        {"counted-strips.tif",
            tiffWithDirectory(false, {{256, 3, 1, 8}, {257, 3, 1, 8}, {273, 4, 0xffffffffu, 8}, {279, 4, 0xffffffffu, 8}}),
            " is cut short"},
        {"big-counted-strips.tif",
            tiffWithDirectory(true, {{256, 3, 1, 8}, {257, 3, 1, 8}, {273, 16, kMost64 / 8 + 1, 16}, {279, 16, kMost64 / 8 + 1, 16}}),
            " is cut short"},
        {"past-end.tif", tiffWithDirectory(false, greyStrip(8 + 2 + 9 * 12 + 4, 65), 0, grey), " is cut short"},
        {"chained.tif", chain, " cannot be checked: it states too many pictures or parts"},
        {"self-looped.tif", selfLooped, ""},
        // A BMP's sizes: larger than a picture is taken, at the largest a header states, rows and lengths past the end.
        {"huge.bmp", bmpHeaders(100000, 100000, 24, 0, 54, 54), " is too large to use (100000 × 100000)"},
        {"widest.bmp", bmpHeaders(0x7fffffff, 0x7fffffff, 64, 0, 54, 54), " is too large to use (2147483647 × 2147483647)"},
        {"topdown.bmp", bmpHeaders(0x7fffffff, -0x7fffffff, 64, 0, 54, 54), " is too large to use (2147483647 × 2147483647)"},
        {"rows.bmp", bmpHeaders(16000, 16000, 8, 0, 54, 54, QByteArray(1024, '\0')), " is too large to use (16000 × 16000)"},
        {"short-rows.bmp", bmpHeaders(64, 64, 24, 0, 54 + 64 * 64 * 3, 54, QByteArray(100, '\0')), " is cut short"},
        {"stated.bmp", bmpHeaders(8, 8, 24, 0, 0xffffffffu, 54, QByteArray(8 * 8 * 3, '\0')), " is cut short"},
        {"pixels.bmp", bmpHeaders(8, 8, 24, 0, 54 + 192, 0xffffffffu, QByteArray(8 * 8 * 3, '\0')), " is cut short"},
        // Runs that never reach their end: a file of runs of one pixel, and a literal run of 255 bytes at the end.
        {"runs.bmp", bmpHeaders(8, 8, 8, 1, 54 + 1024 + 200, 54 + 1024, QByteArray(1024, '\0') + QByteArray(200, '\x01')),
            " is cut short"},
        {"literal.bmp", bmpHeaders(8, 8, 8, 1, 54 + 1024 + 4, 54 + 1024, QByteArray(1024, '\0') + QByteArray("\0\xff\x01\x02", 4)),
            " is cut short"},
        // A GIF's tables and blocks at their largest: a colour table of 768 bytes past the end, an extension's block
        // of 255 bytes past the end (Qt's reader finds no size in either), a picture's own table past the end, blocks
        // without their end.
        {"table.gif", gifWith(0xf7, QByteArray(20, '\0')), " is not a picture"},
        {"extension.gif", gifWith(0x00, QByteArray("\x21\xf9\xff", 3) + QByteArray(16, '\0')), " is not a picture"},
        {"local.gif", gifWith(0x00, QByteArray("\x2c", 1) + QByteArray(8, '\0') + QByteArray("\xff", 1) + QByteArray(16, '\0')),
            " is cut short"},
        {"blocks.gif", gifWith(0x00, QByteArray("\x2c", 1) + QByteArray(9, '\0') + QByteArray("\x08", 1)
                                 + QByteArray(4000, '\x01')),
            " is cut short"},
        {"badhuff.jpg", badHuffman, " is damaged and cannot be read"},
        {"zeroed.jpg", zeroed, " is damaged and cannot be read"},
        {"scans.jpg", scans, " cannot be checked: it states too many pictures or parts"},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        const QString name = QString::fromLatin1(each.name);
        const QString path = test::writtenTestFile(folder.path(), name, each.bytes);
        const ChosenFileJudgement judged = judgeChosenFile(path, ChosenFileKind::picture);
        PictureReadOptions whole;
        whole.whole = true;
        const PictureRead read = readPictureFile(path, whole);
        if (*each.sentence == '\0') {
            EXPECT_TRUE(judged.file) << judged.refusal.toStdString();
            EXPECT_EQ(read.image.size(), QSize(8, 8)) << read.failure.toStdString();
            continue;
        }
        EXPECT_FALSE(judged.file);
        EXPECT_EQ(judged.refusal.toStdString(), QString(name + QString::fromUtf8(each.sentence)).toStdString());
        // A road of pictures or videos says the same of a file that claims a picture.
        EXPECT_EQ(judgeChosenFile(path, ChosenFileKind::picture | ChosenFileKind::video).refusal.toStdString(),
            judged.refusal.toStdString());
        EXPECT_TRUE(read.image.isNull());
        EXPECT_FALSE(read.failure.isEmpty());
    }
}

// Pictures of the kinds the choosers do not offer, whose readers give a picture for a file that stops short (XBM,
// TGA, SVG), made by ffmpeg or written as text: whole or cut, each is refused by its kind, whatever its name, before
// anything of it is read further.
TEST(ChosenFiles, PicturesOfKindsTheChoosersDoNotOfferAreRefusedByTheirKind)
{
    ASSERT_LISTED_INSTALLED("ffmpeg");
    QTemporaryDir folder;
    const QString in = folder.path();
    const QString xbm = test::toolPicture(in, QStringLiteral("big.xbm"), {QStringLiteral("-pix_fmt"), QStringLiteral("monow")},
        QStringLiteral("400x300"));
    // Uncompressed: Qt's reader reads no runs (such a TGA is no picture to it).
    const QString tga = test::toolPicture(in, QStringLiteral("big.tga"), {QStringLiteral("-rle"), QStringLiteral("0")},
        QStringLiteral("400x300"));
    const QString svg = test::writtenTestFile(in, QStringLiteral("big.svg"),
        QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"300\">"
                   "<rect width=\"400\" height=\"300\" fill=\"teal\"/></svg>\n"));
    for (const QString &whole : {xbm, tga, svg}) {
        ASSERT_FALSE(whole.isEmpty());
        const QString suffix = QFileInfo(whole).suffix();
        const QString cut = test::headOf(whole, in, QStringLiteral("cut-") + QFileInfo(whole).fileName(),
            std::min<qint64>(2048, QFileInfo(whole).size() / 2));
        const QString renamed = QDir(in).filePath(QFileInfo(whole).fileName() + QStringLiteral(".png"));
        ASSERT_TRUE(QFile::copy(whole, renamed));
        for (const QString &path : {whole, cut, renamed}) {
            const QString name = QFileInfo(path).fileName();
            SCOPED_TRACE(name.toStdString());
            const ChosenFileJudgement judged = judgeChosenFile(path, ChosenFileKind::picture);
            EXPECT_FALSE(judged.file);
            EXPECT_EQ(judged.refusal.toStdString(), QString(name + QStringLiteral(": pictures of this kind are not taken here")).toStdString());
            // A road of pictures or videos says the same: the file claims a picture.
            EXPECT_EQ(judgeChosenFile(path, ChosenFileKind::picture | ChosenFileKind::video).refusal.toStdString(),
                judged.refusal.toStdString());
        }
    }
}
