/*
 * Runs strips of small ffmpeg-made clips through a FilmstripCache and checks the pictures, the
 * files left on disk, what stays in memory and how loads share the slots. A load is either run to
 * its end with test::run, or started with stripInto and watched through its outcome while the test
 * holds or frees slots of the gate. Caches built from settings() within one test share the disk
 * folder but not memory, so a second cache has to read what the first one wrote. A test that
 * enters the gate itself must leave it as often.
 */
#include "Tessary/media/FilmstripCache.h"
#include "tests/editlab/support/TestMediaKit.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <cmath>
#include <vector>

using namespace tessary;
using Strip = FilmstripCache::Strip;

namespace {

// 2 s at 25 frames a second whose red level is 20 + 100·t: a frame tells the time it was taken at.
QString redTimeClip()
{
    // Over 2 s the red stays between 20 and 220, so no level is cut off at the ends of the byte.
    // The low crf keeps the coded levels near the formula, which a comparison within 5 levels
    // needs.
    return testmedia::makeMedia(
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("color=c=black:size=320x240:rate=25:duration=2,format=rgb24,geq=r='20+100*T':g=0:b=0"),
         QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-bf"), QStringLiteral("0"),
         QStringLiteral("-crf"), QStringLiteral("12"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")},
        QStringLiteral("mp4"));
}

QString testPatternClip(const QString &size = QStringLiteral("320x240"))
{
    return testmedia::makeMedia({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                 QStringLiteral("testsrc2=size=%1:rate=25:duration=2").arg(size),
                                 QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                                 QStringLiteral("yuv420p")},
                                QStringLiteral("mp4"));
}

// One pixel is enough because the red clip has a single colour all over each frame.
double redLevel(const QImage &frame)
{
    return qRed(frame.pixel(frame.width() / 2, frame.height() / 2));
}

// Starts a load without waiting for it. The outer optional stays empty until the load ends; the
// inner one is the strip, or nothing if the load failed or was cancelled. The url is taken by
// value because the coroutine outlives the caller's temporary, while cache and out are references
// that must live until the load is over.
QCoro::Task<> stripInto(FilmstripCache &cache, QUrl url, int count, std::optional<std::optional<Strip>> &out)
{
    out = co_await cache.strip(url, count);
}

} // namespace

class FilmstripCacheTest : public ::testing::Test {
protected:
    [[nodiscard]] FilmstripCache::Settings settings() const
    {
        FilmstripCache::Settings made;
        // The folder is only named here, not created, so a test can tell from its absence that
        // nothing was written.
        made.cache.folder = m_folder.filePath(QStringLiteral("strips"));
        return made;
    }
    // QFile::copy does not overwrite, so a name can be used once per test.
    [[nodiscard]] QString copyOf(const QString &clip, const QString &name) const
    {
        const QString path = m_folder.filePath(name);
        EXPECT_TRUE(QFile::copy(clip, path));
        return path;
    }
    // Sorted by text, so 10.jpg comes before 2.jpg; a list to compare with needs the same sort. A
    // folder that does not exist gives an empty list.
    [[nodiscard]] static QStringList filesIn(const QString &folder)
    {
        QStringList names = QDir(folder).entryList(QDir::Files);
        names.sort();
        return names;
    }

    // Each test gets a new fixture and so a new folder, which keeps strips of one test from being
    // found by the next.
    QTemporaryDir m_folder;
};

TEST_F(FilmstripCacheTest, FramesAreTakenInTheMiddleOfEvenIntervals)
{
    const QUrl clip = QUrl::fromLocalFile(redTimeClip());
    FilmstripCache cache(settings());
    for (const int count : {10, 14}) {
        const std::optional<Strip> strip = test::run(cache.strip(clip, count));
        ASSERT_TRUE(strip) << count;
        EXPECT_NEAR(strip->duration, 2.0, 0.05);
        ASSERT_EQ(strip->frames.size(), count);
        for (int index = 0; index < count; ++index) {
            // The grabber gives the first frame shown at or after the time.
            const double asked = (index + 0.5) * strip->duration / count;
            // For 10 pictures of 2 s the first is asked at 0.1 s, which is frame 2.5, so frame 3
            // at 0.12 s is shown and its red is 32. The small subtraction keeps rounding noise
            // from pushing a time that lies on a frame to the next one.
            const double shown = std::ceil(asked * 25 - 1e-9) / 25;
            EXPECT_NEAR(redLevel(strip->frames[index]), 20 + 100 * shown, 5) << count << " frame " << index;
            // The height limits the fit: 110 / 240 of 320 is 146.7, rounded to 147.
            EXPECT_EQ(strip->frames[index].size(), QSize(147, 110)) << "inside 160 x 110, aspect kept";
        }
        const QString folder = cache.folderFor(FilmstripCache::keyFor(clip, count));
        QStringList expected{QStringLiteral("duration.txt")};
        for (int index = 0; index < count; ++index)
            expected << QString::number(index) + QStringLiteral(".jpg");
        expected.sort();
        EXPECT_EQ(filesIn(folder), expected);
        EXPECT_TRUE(cache.isInMemory(FilmstripCache::keyFor(clip, count)));
    }
    // The count is part of the key, so strips of different lengths for one clip do not overwrite
    // each other.
    EXPECT_NE(cache.folderFor(FilmstripCache::keyFor(clip, 10)), cache.folderFor(FilmstripCache::keyFor(clip, 14)));
}

TEST_F(FilmstripCacheTest, DurationTextIsPlainInEveryLocale)
{
    // Holds the default locale of the moment, to be put back below.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QUrl clip = QUrl::fromLocalFile(testmedia::makeMedia(
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("testsrc2=size=160x120:rate=25:duration=1.5"), QStringLiteral("-c:v"),
         QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")},
        QStringLiteral("mp4")));
    FilmstripCache cache(settings());
    const std::optional<Strip> strip = test::run(cache.strip(clip, 10));
    // Put back before the first assertion that can end the test, so a failure there does not leave
    // German set for later tests.
    QLocale::setDefault(before);
    ASSERT_TRUE(strip);
    QFile file(QDir(cache.folderFor(FilmstripCache::keyFor(clip, 10))).filePath(QStringLiteral("duration.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // About 1.5 s (the container's length may run a frame longer): a point, never a comma, and read back exactly.
    EXPECT_TRUE(text.startsWith("1.5")) << text.constData();
    EXPECT_EQ(parseFilmstripDuration(text), strip->duration);

    struct Case {
        QByteArray text;
        std::optional<double> value;
    };
    // The whole text must be a finite number above zero with a point: a comma, a trailing space or
    // a unit makes it nothing rather than a shortened number.
    for (const Case &row : {Case{"8", 8.0}, Case{"8.25", 8.25}, Case{"8,25", {}}, Case{"", {}}, Case{"8 ", {}},
                            Case{"0", {}}, Case{"-2", {}}, Case{"nan", {}}, Case{"inf", {}}, Case{"2s", {}}})
        EXPECT_EQ(parseFilmstripDuration(row.text), row.value) << row.text.constData();
    EXPECT_EQ(filmstripDurationText(8.0), QByteArrayLiteral("8"));
}

TEST_F(FilmstripCacheTest, RotatedClipGivesUprightFrames)
{
    // The stored picture is 320 x 240 with a quarter turn; without applying the turn the frames
    // would come out as 147 x 110.
    const QUrl clip = QUrl::fromLocalFile(testmedia::rotated(testPatternClip(), 90));
    FilmstripCache cache(settings());
    const std::optional<Strip> strip = test::run(cache.strip(clip, 10));
    ASSERT_TRUE(strip);
    ASSERT_EQ(strip->frames.size(), 10);
    // 240 x 320 upright, fitted by its height.
    EXPECT_EQ(strip->frames.first().size(), QSize(83, 110));
}

TEST_F(FilmstripCacheTest, CompleteStripOnDiskNeedsNoSlotAndNoClip)
{
    const QString clip = copyOf(testPatternClip(), QStringLiteral("kept.mp4"));
    const QUrl url = QUrl::fromLocalFile(clip);
    {
        // The maker goes out of scope before the read, so the reader below can find the strip only
        // on disk.
        FilmstripCache maker(settings());
        ASSERT_TRUE(test::run(maker.strip(url, 14)));
    }
    // The key must still lead to the same folder once the clip is gone.
    ASSERT_TRUE(QFile::remove(clip));

    FilmstripCache reader(settings());
    // Both slots taken: a read that needed one would wait for good.
    test::run(reader.gate().enter());
    test::run(reader.gate().enter());
    const std::optional<Strip> strip = test::run(reader.strip(url, 14));
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->frames.size(), 14);
    EXPECT_NEAR(strip->duration, 2.0, 0.05);
    EXPECT_EQ(strip->frames.first().size(), QSize(147, 110));
    EXPECT_EQ(reader.gate().waiting(), 0);
    reader.gate().leave();
    reader.gate().leave();
}

TEST_F(FilmstripCacheTest, IncompleteFolderIsMadeAgain)
{
    const QUrl url = QUrl::fromLocalFile(testPatternClip());
    const QString key = FilmstripCache::keyFor(url, 10);
    {
        FilmstripCache maker(settings());
        ASSERT_TRUE(test::run(maker.strip(url, 10)));
    }
    const QDir folder(FilmstripCache(settings()).folderFor(key));
    // The second round damages the folder that the first round repaired. Either a missing picture
    // or a missing duration makes the whole strip count as incomplete.
    for (const char *damage : {"3.jpg", "duration.txt"}) {
        ASSERT_TRUE(QFile::remove(folder.filePath(QString::fromLatin1(damage)))) << damage;
        // A new cache each round, since one that still held the strip in memory would not look at
        // the folder.
        FilmstripCache cache(settings());
        test::run(cache.gate().enter());
        test::run(cache.gate().enter());
        std::optional<std::optional<Strip>> outcome;
        stripInto(cache, url, 10, outcome);
        // The damaged strip waits for a slot to be made again.
        ASSERT_TRUE(test::waitUntil([&] { return cache.gate().waiting() == 1; }));
        // Frees one of the two slots for the waiting load. The load gives it back when done, so
        // one holder, the test's own, is left at the end.
        cache.gate().leave();
        ASSERT_TRUE(test::waitUntil([&] { return outcome.has_value(); }, std::chrono::seconds(20)));
        ASSERT_TRUE(*outcome) << damage;
        EXPECT_EQ((*outcome)->frames.size(), 10);
        // Ten pictures and the duration.
        EXPECT_EQ(filesIn(folder.path()).size(), 11) << damage;
        EXPECT_EQ(cache.gate().holders(), 1);
        cache.gate().leave();
    }
}

TEST_F(FilmstripCacheTest, AtMostTwoStripsAreMadeAtOnceAndOneKeySharesOneLoad)
{
    const QString source = testPatternClip();
    FilmstripCache cache(settings());
    // Sized up front because the running loads keep references to the elements, which a growing
    // vector would move.
    std::vector<std::optional<std::optional<Strip>>> outcomes(6);
    for (int index = 0; index < 5; ++index)
        stripInto(cache, QUrl::fromLocalFile(copyOf(source, QStringLiteral("copy-%1.mp4").arg(index))), 10,
                  outcomes[index]);
    // The same URL and count as the first copy, so this sixth call joins that load and five are in
    // flight.
    stripInto(cache, QUrl::fromLocalFile(m_folder.filePath(QStringLiteral("copy-0.mp4"))), 10, outcomes[5]);
    // Read before the test waits, while none of the loads has been able to finish.
    EXPECT_EQ(cache.inFlightCount(), 5);
    ASSERT_TRUE(test::waitUntil([&] { return std::all_of(outcomes.begin(), outcomes.end(), [](const auto &o) { return o.has_value(); }); },
                                std::chrono::seconds(60)));
    for (const auto &outcome : outcomes) {
        ASSERT_TRUE(*outcome);
        EXPECT_EQ((*outcome)->frames.size(), 10);
    }
    EXPECT_LE(cache.peakMaking(), 2);
    EXPECT_GE(cache.peakMaking(), 1);
    EXPECT_EQ(cache.gate().holders(), 0);
    EXPECT_EQ(cache.inFlightCount(), 0);
}

TEST_F(FilmstripCacheTest, LoadCancelledWhileWaitingGivesItsSlotBack)
{
    const QUrl url = QUrl::fromLocalFile(testPatternClip());
    FilmstripCache cache(settings());
    test::run(cache.gate().enter());
    test::run(cache.gate().enter());
    std::optional<std::optional<Strip>> outcome;
    stripInto(cache, url, 10, outcome);
    ASSERT_TRUE(test::waitUntil([&] { return cache.gate().waiting() == 1; }));
    // Cancelled first and freed second, so the slot becomes available to a load that no longer
    // wants it. The load must end with nothing and must not keep the slot.
    cache.cancelLoads();
    cache.gate().leave();
    ASSERT_TRUE(test::waitUntil([&] { return outcome.has_value(); }));
    EXPECT_FALSE(*outcome);
    // The remaining holder is the second enter of this test.
    EXPECT_EQ(cache.gate().holders(), 1);
    EXPECT_FALSE(QDir(cache.folderFor(FilmstripCache::keyFor(url, 10))).exists());
    cache.gate().leave();
}

TEST_F(FilmstripCacheTest, UnreadableClipsGiveNothingAndWriteNothing)
{
    QFile corrupt(m_folder.filePath(QStringLiteral("corrupt.mp4")));
    ASSERT_TRUE(corrupt.open(QIODevice::WriteOnly));
    corrupt.write(QByteArray(4096, 'x'));
    corrupt.close();
    const QString audioOnly = testmedia::tone(440, 0.5, 44100, 2, 1, false, QStringLiteral("m4a"));
    FilmstripCache cache(settings());
    // In turn: bytes that are no container, sound without a picture, a file that does not exist
    // and a URL that is not local. Each ends as an empty result, not as an exception.
    for (const QUrl &url : {QUrl::fromLocalFile(corrupt.fileName()), QUrl::fromLocalFile(audioOnly),
                            QUrl::fromLocalFile(m_folder.filePath(QStringLiteral("missing.mp4"))),
                            QUrl(QStringLiteral("ftp://example.org/a.mp4"))}) {
        EXPECT_FALSE(test::run(cache.strip(url, 10))) << url.toString().toStdString();
        EXPECT_FALSE(cache.isInMemory(FilmstripCache::keyFor(url, 10)));
    }
    EXPECT_FALSE(QDir(settings().cache.folder).exists()) << "nothing written";
    EXPECT_EQ(cache.gate().holders(), 0);
}

TEST_F(FilmstripCacheTest, CountZeroGivesTheDurationOnlyAndIsNotKept)
{
    const QUrl url = QUrl::fromLocalFile(testPatternClip());
    FilmstripCache cache(settings());
    const std::optional<Strip> strip = test::run(cache.strip(url, 0));
    ASSERT_TRUE(strip);
    EXPECT_NEAR(strip->duration, 2.0, 0.05);
    EXPECT_TRUE(strip->frames.isEmpty());
    EXPECT_FALSE(cache.isInMemory(FilmstripCache::keyFor(url, 0)));
    // The duration is still written to disk although no strip is kept in memory.
    EXPECT_EQ(filesIn(cache.folderFor(FilmstripCache::keyFor(url, 0))), QStringList{QStringLiteral("duration.txt")});
    // A negative count is refused, unlike zero.
    EXPECT_FALSE(test::run(cache.strip(url, -1)));
}
