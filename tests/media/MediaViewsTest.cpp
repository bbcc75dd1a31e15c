/*
 * Tests the widgets that show remote or local pictures and clip posters, together with the
 * brightness rule that picks a poster frame. The poster-choice tests call plain functions on flat
 * pictures, while the others use a fixture that gives each test its own disk-backed pipeline and
 * strip cache in a temporary folder. A view is handed one of these caches and a URL, is shown, and
 * then gets its answer through the event loop, so the tests poll with waitUntil before checking
 * state or drawn pixels. The fixture's slow poster callback and its call counter let a test
 * replace a URL while a load is known to be running.
 */
#include "Tessary/media/CachedImageView.h"
#include "Tessary/media/ClipPoster.h"
#include "Tessary/media/FilmstripCache.h"
#include "Tessary/media/ImagePipeline.h"
#include "tests/editlab/support/TestMediaKit.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>

using namespace tessary;

namespace {

// A single colour makes the expected mean exact and lets one pixel stand for the whole picture.
// The one shared format also matters, since the tests compare whole images with ==.
QImage flatPicture(QColor color, QSize size = QSize(40, 30))
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(color);
    return picture;
}

// PNG is lossless, so a colour read back after loading can be compared exactly. A failed save is
// reported but does not stop the test, and the path is returned either way.
QString writePNG(const QTemporaryDir &folder, const QString &name, const QImage &picture)
{
    const QString path = folder.filePath(name);
    EXPECT_TRUE(picture.save(path, "PNG"));
    return path;
}

} // namespace

class MediaViewsTest : public ::testing::Test {
protected:
    MediaViewsTest()
    {
        ImagePipeline::Settings settings;
        // Both caches start in an empty folder for each test, so no answer kept by an earlier test
        // can bypass the poster callback and upset its count.
        settings.cache.folder = m_folder.filePath(QStringLiteral("images"));
        settings.cache.storage = ContentStorage::service();
        settings.cache.interfaceLanguage = [] { return QStringLiteral("en"); };
        // A clip's poster that takes its time: its answer comes after a picture asked later.
        settings.posterFrame = [this](const QUrl &, double, int, const CancellationToken &) -> std::optional<QImage> {
            // Counted before the sleep: once a test sees the number rise, the load is running and
            // still has about 300 ms to go, which is its window for setting another URL.
            ++m_posterCalls;
            QThread::msleep(300);
            return flatPicture(Qt::red);
        };
        m_pipeline = std::make_unique<ImagePipeline>(settings);
        FilmstripCache::Settings strips;
        strips.cache.folder = m_folder.filePath(QStringLiteral("strips"));
        m_strips = std::make_unique<FilmstripCache>(strips);
    }
    ~MediaViewsTest() override
    {
        // The poster callback captures this fixture, so running loads are waited for while the
        // counter and the folder still exist.
        test::waitUntil([this] { return m_pipeline->inFlightCount() == 0 && m_strips->inFlightCount() == 0; });
    }

    // Declared first and so destroyed last: the folder is removed after the pipeline and the strip
    // cache that keep files in it.
    QTemporaryDir m_folder;
    std::atomic<int> m_posterCalls = 0;
    std::unique_ptr<ImagePipeline> m_pipeline;
    std::unique_ptr<FilmstripCache> m_strips;
};

TEST(MediaPosterChoice, MeanLuminanceWeighsTheChannels)
{
    struct Case {
        QColor color;
        double luminance;
    };
    // The weights apply to the channel values as stored, without undoing gamma: grey 20 gives 20 /
    // 255 ≈ 0.078. The three primaries add up to 1, which is white's value. The odd 33 by 17 size
    // keeps the mean from depending on round dimensions.
    for (const Case &row : {Case{Qt::black, 0.0}, Case{Qt::white, 1.0}, Case{Qt::red, 0.2126},
                            Case{Qt::green, 0.7152}, Case{Qt::blue, 0.0722}, Case{QColor(20, 20, 20), 20 / 255.0}})
        EXPECT_NEAR(meanLuminance(flatPicture(row.color, QSize(33, 17))), row.luminance, 1e-3)
            << row.color.name().toStdString();
    // White fills 8 of 16 columns, 128 of 256 pixels, so the mean is 0.5. This shows that the
    // whole area counts, which flat pictures cannot.
    QImage half = flatPicture(Qt::black, QSize(16, 16));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
            half.setPixel(x, y, qRgb(255, 255, 255));
    EXPECT_NEAR(meanLuminance(half), 0.5, 1e-3);
    EXPECT_EQ(meanLuminance(QImage()), 0.0);
}

TEST(MediaPosterChoice, PicksTheFirstBrightFrameElseTheBrightest)
{
    const QImage black = flatPicture(Qt::black);
    const QImage dim = flatPicture(QColor(10, 10, 10));
    const QImage dimmer = flatPicture(QColor(5, 5, 5));
    const QImage bright = flatPicture(QColor(200, 200, 200));
    const QImage alsoBright = flatPicture(QColor(250, 250, 250));
    const QImage justEnough = flatPicture(QColor(21, 21, 21)); // 21 / 255 ≥ 0.08
    // Order beats brightness once a frame reaches the threshold: 21 / 255 ≈ 0.082 wins over the
    // later 200. Below it the brightest wins, so 10 / 255 ≈ 0.039 beats 5 / 255 ≈ 0.020. An
    // all-black list still yields a frame; an empty list yields none.
    struct Case {
        const char *name;
        QList<QImage> frames;
        std::optional<QImage> chosen;
    };
    for (const Case &row : {Case{"black start", {black, black, bright, alsoBright}, bright},
                            Case{"at the threshold", {black, justEnough, bright}, justEnough},
                            Case{"dark throughout", {dimmer, dim, black, dim}, dim},
                            Case{"all black", {black, black}, black},
                            Case{"empty", {}, std::nullopt}}) {
        const std::optional<QImage> chosen = posterFrame(row.frames);
        // Fatal on a mismatch, because the comparison below dereferences both optionals.
        ASSERT_EQ(chosen.has_value(), row.chosen.has_value()) << row.name;
        if (chosen) {
            EXPECT_EQ(*chosen, *row.chosen) << row.name;
        }
    }
    // The earliest among equally bright frames: tell two equal-brightness frames apart by their size.
    const QImage first = flatPicture(QColor(10, 10, 10), QSize(10, 10));
    const QImage second = flatPicture(QColor(10, 10, 10), QSize(12, 12));
    EXPECT_EQ(posterFrame({black, first, second})->size(), QSize(10, 10));
}

TEST_F(MediaViewsTest, CachedImageShowsItsPlaceholderUntilThePictureArrives)
{
    const QString path = writePNG(m_folder, QStringLiteral("blue.png"), flatPicture(Qt::blue));
    CachedImageView view(640);
    view.setPipeline(m_pipeline.get());
    auto *placeholder = new QLabel(QStringLiteral("waiting"));
    view.setPlaceholder(placeholder);
    view.resize(120, 90);
    view.setURL(QUrl::fromLocalFile(path));
    EXPECT_FALSE(view.hasImage()) << "nothing loads before the view is shown";
    view.show();
    EXPECT_TRUE(placeholder->isVisible());
    ASSERT_TRUE(test::waitUntil([&] { return view.hasImage(); }));
    EXPECT_EQ(view.image().pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_FALSE(placeholder->isVisible());
    // Checks what is painted as well as what is stored. The middle comes from the grabbed image's
    // own size, which can differ from 120 by 90 on a scaled screen.
    const QImage drawn = view.grab().toImage();
    EXPECT_EQ(drawn.pixelColor(drawn.width() / 2, drawn.height() / 2), QColor(Qt::blue));

    // A picture that cannot be had leaves the placeholder.
    view.setURL(QUrl::fromLocalFile(m_folder.filePath(QStringLiteral("missing.png"))));
    // Checked before the event loop runs: setting a URL drops the old picture at once, so blue is
    // not left standing for the new address.
    EXPECT_FALSE(view.hasImage());
    EXPECT_TRUE(placeholder->isVisible());
    // A failed load changes nothing visible here, so its end is recognised by the pipeline having
    // no load left.
    ASSERT_TRUE(test::waitUntil([&] { return m_pipeline->inFlightCount() == 0; }));
    EXPECT_FALSE(view.hasImage());
    EXPECT_TRUE(placeholder->isVisible());
}

TEST_F(MediaViewsTest, CachedImageWithoutURLNeverAsks)
{
    CachedImageView view(640);
    view.setPipeline(m_pipeline.get());
    view.setPlaceholderColor(Qt::green);
    view.resize(20, 20);
    view.show();
    EXPECT_EQ(m_pipeline->inFlightCount(), 0);
    EXPECT_FALSE(view.hasImage());
    EXPECT_EQ(view.grab().toImage().pixelColor(10, 10), QColor(Qt::green));
}

TEST_F(MediaViewsTest, LateAnswerForAReplacedURLIsDropped)
{
    const QString path = writePNG(m_folder, QStringLiteral("blue.png"), flatPicture(Qt::blue));
    CachedImageView view(640);
    view.setPipeline(m_pipeline.get());
    view.show();
    // The clip's poster (slow, red) is asked first, the blue picture second.
    view.setURL(QUrl::fromLocalFile(m_folder.filePath(QStringLiteral("slow.mp4"))));
    // Without this wait the URL could be replaced before the slow load began, and there would be
    // no late answer to drop.
    ASSERT_TRUE(test::waitUntil([&] { return m_posterCalls.load() == 1; }));
    view.setURL(QUrl::fromLocalFile(path));
    ASSERT_TRUE(test::waitUntil([&] { return view.hasImage(); }));
    // Blue is already showing at this point; the red answer is still to come. Waiting for the
    // pipeline to empty and then running the event loop gives that answer its chance to overwrite
    // the picture.
    ASSERT_TRUE(test::waitUntil([&] { return m_pipeline->inFlightCount() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(view.image().pixelColor(0, 0), QColor(Qt::blue));

    CachedPhaseImage phased(640, [](const CachedImagePhase &, QWidget *parent) { return new QWidget(parent); });
    phased.setPipeline(m_pipeline.get());
    phased.show();
    // A different clip name, so a poster kept for the first one cannot answer without a call. The
    // counter runs on through the test, hence 2 below.
    phased.setURL(QUrl::fromLocalFile(m_folder.filePath(QStringLiteral("slow-too.mp4"))));
    ASSERT_TRUE(test::waitUntil([&] { return m_posterCalls.load() == 2; }));
    phased.setURL(QUrl::fromLocalFile(path));
    ASSERT_TRUE(test::waitUntil([&] { return m_pipeline->inFlightCount() == 0; }));
    QCoreApplication::processEvents();
    ASSERT_EQ(phased.phase().kind, CachedImagePhase::Kind::success);
    EXPECT_EQ(phased.phase().image.pixelColor(0, 0), QColor(Qt::blue));
}

TEST_F(MediaViewsTest, PhaseImageGoesThroughItsPhases)
{
    const QString path = writePNG(m_folder, QStringLiteral("blue.png"), flatPicture(Qt::blue));
    QList<CachedImagePhase::Kind> seen;
    QList<QString> built;
    // The builder makes the widget for a phase under the parent it is given. The list it writes to
    // is declared before the view and so outlives it.
    CachedPhaseImage view(640, [&built](const CachedImagePhase &phase, QWidget *parent) {
        built << (phase.kind == CachedImagePhase::Kind::success ? QStringLiteral("picture") : QStringLiteral("other"));
        return new QLabel(parent);
    });
    view.setPipeline(m_pipeline.get());
    // Connected before show(), since the failure for a missing URL is reported during that call.
    QObject::connect(&view, &CachedPhaseImage::phaseChanged, [&] { seen << view.phase().kind; });
    using Kind = CachedImagePhase::Kind;

    view.show(); // no URL: failure at once
    EXPECT_EQ(seen, (QList<Kind>{Kind::failure}));
    EXPECT_EQ(m_pipeline->inFlightCount(), 0);

    seen.clear();
    view.setURL(QUrl::fromLocalFile(path));
    ASSERT_TRUE(test::waitUntil([&] { return view.phase().kind == Kind::success; }));
    // The exact list also proves that each phase is announced once and that the earlier failure
    // gives way to empty before the picture arrives.
    EXPECT_EQ(seen, (QList<Kind>{Kind::empty, Kind::success}));
    EXPECT_EQ(built.last(), QStringLiteral("picture"));

    seen.clear();
    view.setURL(QUrl::fromLocalFile(m_folder.filePath(QStringLiteral("missing.png"))));
    ASSERT_TRUE(test::waitUntil([&] { return view.phase().kind == Kind::failure; }));
    EXPECT_EQ(seen, (QList<Kind>{Kind::empty, Kind::failure}));
}

TEST_F(MediaViewsTest, ClipPosterPicksTheFirstBrightFrameAndReportsItsShape)
{
    // Two seconds of moving test pattern, painted fully black for the first half second, so the
    // clip's opening frames are too dark for a poster.
    const QString clip = testmedia::makeMedia(
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("testsrc2=size=320x180:rate=25:duration=2,drawbox=color=black:t=fill:enable='lt(t,0.5)'"),
         QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")},
        QStringLiteral("mp4"));
    const QUrl url = QUrl::fromLocalFile(clip);
    ClipPoster poster;
    poster.setCache(m_strips.get());
    QList<double> shapes;
    poster.setOnShape([&shapes](double shape) { shapes << shape; });
    poster.resize(160, 90);
    poster.setURL(url);
    poster.show();
    ASSERT_TRUE(test::waitUntil([&] { return poster.hasPoster(); }, std::chrono::seconds(20)));
    // The expected frame comes from the same strip cache the poster used, which allows an exact
    // comparison. Ten frames over 2 s lie 0.2 s apart, starting at 0.1 s, so index 2 is 0.5 s.
    const std::optional<FilmstripCache::Strip> strip = test::run(m_strips->strip(url, ClipPoster::kStripFrames));
    ASSERT_TRUE(strip);
    ASSERT_EQ(strip->frames.size(), 10);
    // Frames at 0.1 and 0.3 s are black; the one at 0.5 s is the first bright one.
    EXPECT_LT(meanLuminance(strip->frames[1]), kPosterMinimumLuminance);
    EXPECT_EQ(poster.poster(), strip->frames[2]);
    // The shape is told once, as width over height: 320 / 180 ≈ 1.778.
    ASSERT_EQ(shapes.size(), 1);
    EXPECT_NEAR(shapes.first(), 16.0 / 9.0, 1e-9);
}

TEST_F(MediaViewsTest, ClipPosterWithoutStripStaysBlackWithItsBadge)
{
    QFile corrupt(m_folder.filePath(QStringLiteral("corrupt.mp4")));
    ASSERT_TRUE(corrupt.open(QIODevice::WriteOnly));
    // Repeated bytes are no media container, so no strip can be made. Closing the file flushes
    // them before the poster reads it.
    corrupt.write(QByteArray(2048, 'z'));
    corrupt.close();
    ClipPoster poster;
    poster.setCache(m_strips.get());
    bool told = false;
    poster.setOnShape([&told](double) { told = true; });
    int settled = 0;
    // This signal marks the end of the attempt even when there is no poster, which gives the test
    // something definite to wait for.
    QObject::connect(&poster, &ClipPoster::posterSettled, [&settled] { ++settled; });
    poster.resize(100, 100);
    poster.setURL(QUrl::fromLocalFile(corrupt.fileName()));
    poster.show();
    ASSERT_TRUE(test::waitUntil([&] { return settled == 1; }));
    EXPECT_FALSE(poster.hasPoster());
    EXPECT_FALSE(told);
    const QImage drawn = poster.grab().toImage();
    EXPECT_EQ(drawn.pixelColor(2, 2), QColor(Qt::black));
    // The badge: darkened black is still black; its white glyph sits in the middle.
    int whiteish = 0;
    // Looks at the central 20 by 20 of the 100 by 100 widget. More than 10 light pixels out of 400
    // show that a glyph is there without fixing its exact outline or edge smoothing.
    for (int y = 40; y < 60; ++y)
        for (int x = 40; x < 60; ++x)
            whiteish += qGray(drawn.pixel(x, y)) > 200 ? 1 : 0;
    EXPECT_GT(whiteish, 10);
}
