/*
 * Checks ImagePipeline on local files: scaling, cache keys, the memory and disk copies, refused
 * input and the rules for resized addresses. The fixture writes source pictures into a temporary
 * folder and gives the pipeline an images folder inside it, so the pipeline's own files can be
 * counted apart from the sources. Video posters come from a fake that records what it was asked.
 * Making the pipeline again empties the memory cache but keeps the disk copies, which is how a
 * test tells the two apart.
 */
#include "Tessary/media/ImagePipeline.h"
#include "tests/editlab/support/TestMediaKit.h"
#include "tests/support/FileBytes.h"
#include "tests/support/PictureFiles.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>

#include <atomic>

using namespace tessary;

namespace {

// The colour is 0xAARRGGBB, so the default is opaque; a transparent picture needs both an alpha
// format and a colour with lower alpha.
QImage solidPicture(int width, int height, QImage::Format format = QImage::Format_RGB32, QRgb color = 0xff3080c0)
{
    QImage picture(width, height, format);
    picture.fill(color);
    return picture;
}

// The transformation is written as a tag beside the pixels, which are stored as given. That is how
// a picture that needs turning on reading is made.
QString writePicture(const QString &path, const QImage &picture, const char *format,
                     QImageIOHandler::Transformations transformation = QImageIOHandler::TransformationNone)
{
    QImageWriter writer(path, format);
    writer.setTransformation(transformation);
    EXPECT_TRUE(writer.write(picture)) << writer.errorString().toStdString();
    return path;
}

} // namespace

// Each test gets a fresh folder and pipeline. A test may call makePipeline again to start with
// empty memory on the same folder, or with another memory limit.
class ImagePipelineFiles : public ::testing::Test {
protected:
    void SetUp() override { makePipeline(); }

    // The default limit is 160 MiB (160 × 1024 × 1024 bytes), far more than these tests fill, so
    // nothing is evicted unless a test asks for a smaller limit.
    void makePipeline(qsizetype memoryLimit = 167'772'160)
    {
        ImagePipeline::Settings settings;
        settings.cache = {m_folder.filePath(QStringLiteral("images")), ContentStorage::service(),
            [] { return QStringLiteral("en"); }};
        settings.memoryLimit = memoryLimit;
        // Stands in for the frame grabber: keeps the arguments for the test to check and returns
        // an opaque picture of box × box / 2, so a box of 320 gives 320 × 160.
        settings.posterFrame = [this](const QUrl &source, double seconds, int box,
                                      const CancellationToken &) -> std::optional<QImage> {
            ++m_posterCalls;
            m_posterSeconds = seconds;
            m_posterBox = box;
            m_posterSource = source;
            return solidPicture(box, box / 2, QImage::Format_ARGB32, 0xff20a040);
        };
        // Hands the address back unchanged, so no clip is downloaded and the fake sees the address
        // that was asked for.
        settings.localClipURL = [](const QUrl &clip) { return clip; };
        m_pipeline = std::make_unique<ImagePipeline>(std::move(settings));
    }

    [[nodiscard]] QUrl sourceFile(const QString &name, const QImage &picture, const char *format = "png",
                                  QImageIOHandler::Transformations transformation = QImageIOHandler::TransformationNone)
    {
        return QUrl::fromLocalFile(writePicture(m_folder.filePath(name), picture, format, transformation));
    }
    // Hidden files count too, so a leftover scratch file with a leading dot would be noticed.
    [[nodiscard]] QStringList diskCopies() const
    {
        return QDir(m_folder.filePath(QStringLiteral("images"))).entryList(QDir::Files | QDir::Hidden);
    }

    // Declared before the pipeline and so destroyed after it: the folder is still there while the
    // pipeline closes.
    QTemporaryDir m_folder;
    std::unique_ptr<ImagePipeline> m_pipeline;
    // Atomic, so the poster callback may count from a thread other than the test's.
    std::atomic<int> m_posterCalls{0};
    double m_posterSeconds = 0;
    int m_posterBox = 0;
    QUrl m_posterSource;
};

TEST_F(ImagePipelineFiles, EachSizeHasItsOwnEntryAndFileAndLaterComesFromMemoryThenDisk)
{
    const QUrl url = sourceFile(QStringLiteral("wide.png"), solidPicture(2000, 1000));
    const auto small = test::run(m_pipeline->image(url, 320));
    // The size is cut to its whole part: 640.9 shares the key #640, as the check below and the
    // later request for 640 rely on.
    const auto large = test::run(m_pipeline->image(url, 640.9));
    ASSERT_TRUE(small && large);
    EXPECT_EQ(small->size(), QSize(320, 160));
    EXPECT_EQ(large->size(), QSize(640, 320));
    EXPECT_TRUE(m_pipeline->isInMemory(ImagePipeline::keyFor(url, 320)));
    EXPECT_TRUE(m_pipeline->isInMemory(url.toString() + QStringLiteral("#640")));
    EXPECT_EQ(diskCopies().size(), 2);
    EXPECT_EQ(m_pipeline->inFlightCount(), 0);

    // The source is gone: the same pipeline answers from memory, a new one from the disk copy.
    ASSERT_TRUE(QFile::remove(url.toLocalFile()));
    EXPECT_EQ(test::run(m_pipeline->image(url, 320))->size(), QSize(320, 160));
    // The new pipeline has nothing in memory and the source is deleted, so the next picture can
    // come only from the disk copy.
    makePipeline();
    const auto fromDisk = test::run(m_pipeline->image(url, 640));
    ASSERT_TRUE(fromDisk);
    EXPECT_EQ(fromDisk->size(), QSize(640, 320));
    // A size never asked for has no copy and no source left.
    EXPECT_FALSE(test::run(m_pipeline->image(url, 1024)));
    EXPECT_EQ(diskCopies().size(), 2);
}

TEST_F(ImagePipelineFiles, SmallBoxesDecodeAtTheMinimumButKeepTheirKey)
{
    const QUrl url = sourceFile(QStringLiteral("square.png"), solidPicture(500, 500));
    // The box of 30 is raised to 64 for decoding, while the key and the file name keep the 30 that
    // was asked for. A caller therefore finds its entry under its own size.
    const auto picture = test::run(m_pipeline->image(url, 30));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size(), QSize(64, 64));
    EXPECT_TRUE(m_pipeline->isInMemory(url.toString() + QStringLiteral("#30")));
    EXPECT_TRUE(QFile::exists(m_pipeline->diskCopyPath(url.toString() + QStringLiteral("#30"))));
    // Small pictures are never enlarged.
    const QUrl tiny = sourceFile(QStringLiteral("tiny.png"), solidPicture(40, 20));
    EXPECT_EQ(test::run(m_pipeline->image(tiny, 640))->size(), QSize(40, 20));
}

TEST_F(ImagePipelineFiles, RefusedRequests)
{
    const QUrl url = sourceFile(QStringLiteral("any.png"), solidPicture(10, 10));
    // NaN compares false with everything, so a check such as "not above zero" and one such as
    // "zero or less" treat it differently; infinity passes both and has no whole part to use in a
    // key.
    for (const double maxPixel : {0.0, -5.0, std::nan(""), std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(test::run(m_pipeline->image(url, maxPixel))) << maxPixel;
    const QUrl missing = QUrl::fromLocalFile(m_folder.filePath(QStringLiteral("missing.png")));
    EXPECT_FALSE(test::run(m_pipeline->image(missing, 320)));
    QFile junk(m_folder.filePath(QStringLiteral("junk.png")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("this is no picture");
    junk.close();
    // The name ends in png but the content does not decode, so the answer is empty.
    EXPECT_FALSE(test::run(m_pipeline->image(QUrl::fromLocalFile(junk.fileName()), 320)));
    // Nothing is left behind by a request that gave nothing.
    EXPECT_TRUE(diskCopies().isEmpty());
}

TEST_F(ImagePipelineFiles, TransparencyIsKeptAsPNGUnderTheJpgName)
{
    // The left half becomes half-transparent red and the right half stays fully transparent. At
    // 200 × 100 the picture fits the box of 640 and is not scaled, which allows the exact
    // comparison further down.
    QImage picture = solidPicture(200, 100, QImage::Format_ARGB32, 0x00000000);
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < 100; ++y)
            picture.setPixel(x, y, 0x80ff0000);
    const QUrl url = sourceFile(QStringLiteral("alpha.png"), picture);
    ASSERT_TRUE(test::run(m_pipeline->image(url, 640)));
    const QString copy = m_pipeline->diskCopyPath(ImagePipeline::keyFor(url, 640));
    EXPECT_TRUE(copy.endsWith(QStringLiteral(".jpg")));
    // JPEG cannot hold transparency, so the bytes are PNG although the name ends in .jpg. Whoever
    // reads a disk copy has to go by its content.
    EXPECT_TRUE(test::fileBytes(copy).startsWith("\x89PNG"));
    const auto readBack = ImagePipeline::decodedImage(copy);
    ASSERT_TRUE(readBack);
    EXPECT_TRUE(readBack->hasAlphaChannel());
    // Pictures in different pixel formats do not compare as equal, so the copy is brought to the
    // source's format first.
    EXPECT_EQ(readBack->convertToFormat(QImage::Format_ARGB32), picture);

    const QUrl opaque = sourceFile(QStringLiteral("opaque.png"), solidPicture(200, 100));
    ASSERT_TRUE(test::run(m_pipeline->image(opaque, 640)));
    EXPECT_TRUE(test::fileBytes(m_pipeline->diskCopyPath(ImagePipeline::keyFor(opaque, 640))).startsWith("\xff\xd8"));
}

TEST_F(ImagePipelineFiles, OrientationTagIsApplied)
{
    // Stored 400 × 200 with the tag "turn 90° clockwise" (EXIF orientation 6): shown 200 × 400.
    QImage stored = solidPicture(400, 200, QImage::Format_RGB32, 0xff0000ff);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 40; ++x)
            stored.setPixel(x, y, 0xffff0000); // red on the stored left edge
    const QUrl url = sourceFile(QStringLiteral("turned.jpg"), stored, "jpeg", QImageIOHandler::TransformationRotate90);
    const auto picture = test::run(m_pipeline->image(url, 200));
    ASSERT_TRUE(picture);
    // Turned, the picture is 200 × 400, and fitting that into 200 halves it to 100 × 200. The red
    // stripe of 40 columns becomes the top 20 rows, so row 5 is red and row 190 blue.
    EXPECT_EQ(picture->size(), QSize(100, 200));
    // The stored left edge is now at the top.
    EXPECT_GT(qRed(picture->pixel(50, 5)), 200);
    // The thresholds leave room for the small colour changes JPEG makes.
    EXPECT_LT(qRed(picture->pixel(50, 190)), 60);
}

// A person's own HEIC picture (the reference sheet's preview) is read through the program's libheif decoder.
TEST_F(ImagePipelineFiles, AHeicPictureIsReadAndScaled)
{
    QImage picture = solidPicture(400, 200, QImage::Format_RGB32, 0xff0000ff);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            picture.setPixel(x, y, 0xffff0000); // red on the left half
    const QString heic = testmedia::heicImage(picture);
    ASSERT_FALSE(heic.isEmpty());
    const auto shown = test::run(m_pipeline->image(QUrl::fromLocalFile(heic), 200));
    ASSERT_TRUE(shown);
    // 400 × 200 is halved, which puts the edge between red and blue at x = 100. The samples at 40
    // and 160 stay well away from it, where lossy coding could mix the colours.
    EXPECT_EQ(shown->size(), QSize(200, 100));
    EXPECT_GT(qRed(shown->pixel(40, 50)), 200);
    EXPECT_GT(qBlue(shown->pixel(160, 50)), 200);
}

TEST_F(ImagePipelineFiles, OversizedHeaderIsRefusedBeforeDecoding)
{
    // The pixel count is modest: 20,000 × 100 is the same 2 million as the 2000 × 1000 source used
    // above. What stands out is one long side, first the width and then the height.
    EXPECT_FALSE(ImagePipeline::decodeScaled(test::pngHeaderOnly(20'000, 100, true), 640));
    EXPECT_FALSE(ImagePipeline::decodeScaled(test::pngHeaderOnly(100, 16'385, true), 640));
    QFile file(m_folder.filePath(QStringLiteral("huge.png")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(test::pngHeaderOnly(30'000, 30'000, true));
    file.close();
    EXPECT_FALSE(ImagePipeline::decodedImage(file.fileName()));
    // The same refusal has to hold through the whole pipeline, not just in the decoding functions.
    EXPECT_FALSE(test::run(m_pipeline->image(QUrl::fromLocalFile(file.fileName()), 640)));
}

TEST_F(ImagePipelineFiles, MemoryEvictsByDecodedBytes)
{
    // Room for two 100 × 100 pictures (40,000 bytes each), not three.
    makePipeline(100'000);
    QList<QUrl> urls;
    for (int index = 0; index < 3; ++index) {
        urls.append(sourceFile(QStringLiteral("p%1.png").arg(index), solidPicture(100, 100)));
        // The box equals the picture's side, so nothing is scaled and each entry holds 100 × 100 ×
        // 4 = 40,000 bytes. The third brings the total to 120,000, over the limit of 100,000;
        // dropping the oldest leaves 80,000.
        ASSERT_TRUE(test::run(m_pipeline->image(urls.last(), 100)));
    }
    EXPECT_FALSE(m_pipeline->isInMemory(ImagePipeline::keyFor(urls.at(0), 100)));
    EXPECT_TRUE(m_pipeline->isInMemory(ImagePipeline::keyFor(urls.at(1), 100)));
    EXPECT_TRUE(m_pipeline->isInMemory(ImagePipeline::keyFor(urls.at(2), 100)));
}

TEST_F(ImagePipelineFiles, VideoAddressGivesItsPosterStoredAsJPEG)
{
    // Capitals in the extension and a query after it: the clip must be recognised from the path,
    // whatever the case.
    const QUrl clip(QStringLiteral("https://example.org/clips/Take.MP4?x=1"));
    const auto poster = test::run(m_pipeline->image(clip, 320));
    ASSERT_TRUE(poster);
    EXPECT_EQ(poster->size(), QSize(320, 160));
    EXPECT_EQ(m_posterCalls.load(), 1);
    EXPECT_EQ(m_posterSeconds, 0.5);
    EXPECT_EQ(m_posterBox, 320);
    EXPECT_EQ(m_posterSource, clip);
    // The fake's picture has an alpha format but only opaque pixels, and it is still stored as
    // JPEG.
    EXPECT_TRUE(test::fileBytes(m_pipeline->diskCopyPath(ImagePipeline::keyFor(clip, 320))).startsWith("\xff\xd8"));
    // A second pipeline finds the copy on disk and asks for no frame.
    makePipeline();
    ASSERT_TRUE(test::run(m_pipeline->image(clip, 320)));
    // Still 1, because the counter belongs to the fixture and survives the change of pipeline.
    EXPECT_EQ(m_posterCalls.load(), 1);
}

TEST(ImagePipelineRules, ResizedContentURL)
{
    struct Case {
        const char *url;
        double maxPixel;
        const char *expected;
    };
    // The size goes up to the next step: 96 and 320 give 320, 321 gives 640, and 5000 stops at the
    // largest, 1024. The result is https without query or fragment. An address that is already
    // resized stays as it is, even when a smaller size is asked for, and so do other hosts.
    const Case cases[] = {
        {"https://media.vemaris.com/u/a.png", 320, "https://media.vemaris.com/resized/320/u/a.png"},
        {"https://media.vemaris.com/u/a.png", 321, "https://media.vemaris.com/resized/640/u/a.png"},
        {"https://media.vemaris.com/u/a.png", 1024, "https://media.vemaris.com/resized/1024/u/a.png"},
        {"https://media.vemaris.com/u/a.png", 5000, "https://media.vemaris.com/resized/1024/u/a.png"},
        {"http://media.vemaris.com/u/a.png?v=2#top", 96, "https://media.vemaris.com/resized/320/u/a.png"},
        {"https://media.vemaris.com/resized/640/u/a.png", 320, "https://media.vemaris.com/resized/640/u/a.png"},
        {"https://cdn.vemaris.com/u/a.png", 320, "https://cdn.vemaris.com/u/a.png"},
        {"https://example.org/u/a.png", 320, "https://example.org/u/a.png"},
    };
    for (const Case &row : cases) {
        EXPECT_EQ(ImagePipeline::resizedContentURL(QUrl(QString::fromLatin1(row.url)), row.maxPixel),
            QUrl(QString::fromLatin1(row.expected)))
            << row.url << " " << row.maxPixel;
    }
}

TEST(ImagePipelineRules, KeyTakesTheWholePartOfTheSize)
{
    const QUrl url(QStringLiteral("https://example.org/a.png"));
    EXPECT_EQ(ImagePipeline::keyFor(url, 96.0), QStringLiteral("https://example.org/a.png#96"));
    // 96.9 is cut, not rounded, so it shares the entry of 96 rather than that of 97.
    EXPECT_EQ(ImagePipeline::keyFor(url, 96.9), ImagePipeline::keyFor(url, 96.0));
}
