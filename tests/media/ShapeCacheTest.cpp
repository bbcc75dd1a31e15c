/*
 * Checks how a ShapeCache learns, remembers, saves and reloads picture ratios, with its file in a
 * temporary folder and its waits on a clock the tests move by hand. The fixture's picture loader
 * counts its calls and answers 10 ms later by that clock with whatever m_picture holds. Moving the
 * clock only wakes the sleeping coroutines; they finish in the event loop turns that follow.
 * Results are read through the cache, from the JSON file itself, and from a second cache opened
 * over the same file.
 */
#include "Tessary/media/ShapeCache.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

using namespace tessary;
using namespace std::chrono_literals;

namespace {

// The asset has no size, ratio text or address, so a test adds just the source of shape it is
// about.
GeneratedAsset shapeAsset(std::optional<QString> remoteID = std::nullopt)
{
    GeneratedAsset asset;
    asset.id = QUuid::createUuid();
    asset.remoteID = std::move(remoteID);
    asset.kind = MediaKind::image;
    return asset;
}

// A missing file and JSON that is not an object both give an empty object, so a later lookup fails
// its comparison instead of stopping the test.
QJsonObject shapesFileObject(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

class ShapeCacheFiles : public ::testing::Test {
protected:
    void SetUp() override { reopen(); }
    // The cache goes while the sleeper and the counters its callbacks use are still alive, and the
    // turns after it let ended sleeps unwind.
    void TearDown() override
    {
        m_cache.reset();
        settle();
    }

    // Lets the sleeps that the clock woke (or a cancellation ended) resume.
    static void settle()
    {
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
    }
    void advance(std::chrono::milliseconds by)
    {
        m_sleeper.advance(by);
        settle();
    }

    // The old cache is destroyed before the new one reads the file, so a save it flushes on the
    // way out is already there. Zeroing m_saves after that keeps the flush out of the new cache's
    // count.
    void reopen()
    {
        m_cache.reset();
        settle();
        m_saves = 0;
        ShapeCache::Settings settings;
        settings.file = file();
        settings.sleeper = &m_sleeper;
        // The address is taken by value because the coroutine still needs its parameters after
        // suspending, when a reference could dangle.
        settings.loadPicture = [this](QUrl url, double maxPixel) -> QCoro::Task<std::optional<QImage>> {
            ++m_loads;
            m_lastLoad = url;
            m_lastMaxPixel = maxPixel;
            co_await m_sleeper.sleepFor(10ms);
            if (m_picture.isNull())
                co_return std::nullopt;
            QImage picture = m_picture; // a copy: GCC 12 moves a member named in co_return
            co_return picture;
        };
        m_cache = std::make_unique<ShapeCache>(std::move(settings));
        QObject::connect(m_cache.get(), &ShapeCache::saved, [this] { ++m_saves; });
    }
    // The fixture does not create the "shapes" folder, so a first save has to.
    [[nodiscard]] QString file() const { return m_folder.filePath(QStringLiteral("shapes/shapes.json")); }

    QTemporaryDir m_folder;
    // Members are destroyed in reverse order, so the clock stands before the sleeper built on it,
    // and both before the cache.
    TestClock m_clock;
    TestSleeper m_sleeper{m_clock, TestSleeper::Mode::Manual};
    std::unique_ptr<ShapeCache> m_cache;
    QImage m_picture;
    int m_loads = 0;
    int m_saves = 0;
    QUrl m_lastLoad;
    double m_lastMaxPixel = 0;
};

TEST_F(ShapeCacheFiles, ShapeRules)
{
    GeneratedAsset sized = shapeAsset(QStringLiteral("r-1"));
    sized.pixelWidth = 1920;
    sized.pixelHeight = 1080;
    // The remembered 0.25 contradicts the pixel size on purpose: the size wins.
    m_cache->remember(QStringLiteral("r-1"), 0.25);
    EXPECT_EQ(m_cache->shape(sized), 1920.0 / 1080.0);

    // A zero width does not count as a size, so "9:16" gives 9 / 16 = 0.5625 until a remembered
    // ratio, here 1.5, takes precedence over the text.
    GeneratedAsset zeroWide = shapeAsset(QStringLiteral("r-2"));
    zeroWide.pixelWidth = 0;
    zeroWide.pixelHeight = 1080;
    zeroWide.aspectRatio = QStringLiteral("9:16");
    EXPECT_EQ(m_cache->shape(zeroWide), 0.5625);
    m_cache->remember(QStringLiteral("r-2"), 1.5);
    EXPECT_EQ(m_cache->shape(zeroWide), 1.5);

    GeneratedAsset unknown = shapeAsset();
    unknown.aspectRatio = QStringLiteral("wide");
    EXPECT_FALSE(m_cache->shape(unknown));
    // Without a remote id the key is the local id's upper-case text; two assets of one remote id share a shape.
    EXPECT_EQ(ShapeCache::shapeKey(unknown), unknown.id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(m_cache->shape(shapeAsset(QStringLiteral("r-2"))), 1.5);
}

TEST_F(ShapeCacheFiles, BurstIsSavedOnceAfterTheQuietAndReloads)
{
    for (int index = 0; index < 10; ++index) {
        m_cache->remember(QStringLiteral("k%1").arg(index), 1.0 + index / 7.0);
        advance(100ms);
    }
    // Refused ratios and a repeat change nothing and restart no wait.
    for (const double refused : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan("")})
        m_cache->remember(QStringLiteral("bad"), refused);
    m_cache->remember(QStringLiteral("k9"), 1.0 + 9 / 7.0);
    // The last change is 100 ms old here, so this reaches 1.4 s of quiet without a save, and the
    // next 200 ms reach 1.6 s with one.
    advance(1'300ms);
    EXPECT_EQ(m_saves, 0);
    EXPECT_FALSE(QFile::exists(file()));
    advance(200ms);
    EXPECT_EQ(m_saves, 1);
    const QJsonObject saved = shapesFileObject(file());
    EXPECT_EQ(saved.size(), 10);
    // Compared exactly: the ratio must survive being written as JSON text without losing digits.
    EXPECT_EQ(saved.value(QStringLiteral("k3")).toDouble(), 1.0 + 3 / 7.0);
    advance(5'000ms);
    EXPECT_EQ(m_saves, 1);

    reopen();
    EXPECT_EQ(m_cache->shapes().size(), 10);
    EXPECT_EQ(m_cache->shapes().value(QStringLiteral("k6")), 1.0 + 6 / 7.0);
    EXPECT_EQ(m_saves, 0);
}

TEST_F(ShapeCacheFiles, PendingSaveIsFlushedAtQuitAndAtDestruction)
{
    m_cache->remember(QStringLiteral("quit"), 2.0);
    // Posted as a timer because quit() has no effect before exec() runs. The clock stands still,
    // so the save can only come from the quit.
    QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    EXPECT_EQ(m_saves, 1);
    EXPECT_EQ(shapesFileObject(file()).value(QStringLiteral("quit")).toDouble(), 2.0);
    // The flushed save does not write again when its wait would have ended.
    advance(2'000ms);
    EXPECT_EQ(m_saves, 1);

    m_cache->remember(QStringLiteral("late"), 0.5);
    m_cache.reset();
    EXPECT_EQ(shapesFileObject(file()).value(QStringLiteral("late")).toDouble(), 0.5);
}

TEST_F(ShapeCacheFiles, UnreadableFileIsMovedAsideAndIgnored)
{
    // A list, an object with one value that is no number, and broken JSON. In the second, the good
    // "a" is given up along with "b".
    const QList<QByteArray> unreadable = {"[1.5, 2]", R"({"a": 1.5, "b": "wide"})", "{not json"};
    for (const QByteArray &content : unreadable) {
        m_cache.reset();
        // This also clears the file set aside in the previous round, so the single match expected
        // below belongs to this content.
        QDir(m_folder.path()).removeRecursively();
        QDir().mkpath(QFileInfo(file()).absolutePath());
        QFile written(file());
        ASSERT_TRUE(written.open(QIODevice::WriteOnly));
        written.write(content);
        written.close();
        reopen();
        EXPECT_TRUE(m_cache->shapes().isEmpty()) << content.constData();
        EXPECT_FALSE(QFile::exists(file()));
        const QStringList aside = QDir(QFileInfo(file()).absolutePath()).entryList({QStringLiteral("shapes.json.unreadable-*")});
        ASSERT_EQ(aside.size(), 1) << content.constData();
    }
}

TEST_F(ShapeCacheFiles, LearningLoadsOncePerKey)
{
    m_picture = QImage(640, 360, QImage::Format_RGB32);
    GeneratedAsset asset = shapeAsset(QStringLiteral("r-7"));
    asset.thumbnailURL = QUrl(QStringLiteral("https://example.org/t.png"));
    // The task starts running at the call and stays in its 10 ms sleep, so the second call meets a
    // load already under way.
    auto first = m_cache->learn(asset);
    auto second = m_cache->learn(asset);
    EXPECT_TRUE(m_cache->isLearning(QStringLiteral("r-7")));
    advance(10ms);
    test::run(std::move(first));
    test::run(std::move(second));
    EXPECT_EQ(m_loads, 1);
    EXPECT_EQ(m_lastLoad, *asset.thumbnailURL);
    // This is the size limit handed to the loader; the picture's width merely equals it.
    EXPECT_EQ(m_lastMaxPixel, 640);
    EXPECT_EQ(m_cache->shape(asset), 640.0 / 360.0);
    EXPECT_FALSE(m_cache->isLearning(QStringLiteral("r-7")));
    // Known now: no second load.
    test::run(m_cache->learn(asset));
    EXPECT_EQ(m_loads, 1);

    // A clip without a thumbnail waits for its first frame; a sized asset needs nothing.
    GeneratedAsset clip = shapeAsset(QStringLiteral("r-8"));
    clip.kind = MediaKind::video;
    clip.sourceURL = QUrl(QStringLiteral("https://example.org/c.mp4"));
    // The clock is not moved, so this finishes only if no load was started.
    test::run(m_cache->learn(clip));
    GeneratedAsset sized = shapeAsset(QStringLiteral("r-9"));
    sized.pixelWidth = 100;
    sized.pixelHeight = 50;
    sized.thumbnailURL = QUrl(QStringLiteral("https://example.org/s.png"));
    test::run(m_cache->learn(sized));
    EXPECT_EQ(m_loads, 1);
    EXPECT_FALSE(m_cache->shapes().contains(QStringLiteral("r-9")));

    // A picture that does not load leaves the key free for a later try.
    m_picture = QImage();
    GeneratedAsset broken = shapeAsset(QStringLiteral("r-10"));
    broken.thumbnailURL = QUrl(QStringLiteral("https://example.org/b.png"));
    auto failing = m_cache->learn(broken);
    advance(10ms);
    test::run(std::move(failing));
    EXPECT_EQ(m_loads, 2);
    EXPECT_FALSE(m_cache->isLearning(QStringLiteral("r-10")));
    EXPECT_FALSE(m_cache->shape(broken));
}
