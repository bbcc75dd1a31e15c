// The home screen's stills of clips without a poster: their key and file, the kept file answering later requests
// without the clip, one frame for requests at once, nothing kept when no frame comes, and the folder's limit.
#include "Tessary/create/home/HomeStills.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

using namespace tessary;

namespace {

MediaCacheSettings settingsIn(const QString &folder)
{
    // Starts from the program's own settings for this cache and changes two: the folder, so that a
    // test writes into its own temporary directory, and the language, which is fixed so that no
    // result depends on the machine.
    MediaCacheSettings settings = MediaCacheSettings::program(u"home-stills");
    settings.folder = folder;
    settings.interfaceLanguage = [] { return QStringLiteral("en"); };
    return settings;
}

QImage frame(QColor color, QSize size = {64, 36})
{
    // A new QImage holds uninitialised pixels, so it is filled before use.
    QImage made(size, QImage::Format_RGB32);
    made.fill(color);
    return made;
}

} // namespace

TEST(HomeStills, KeysAndFileNames)
{
    const QUrl clip(QStringLiteral("https://media.example/clips/a%20b.mp4"));
    // The escaped space stays %20 in the key, and the time is added after a #.
    EXPECT_EQ(homeStillKey(clip, 1.5), QStringLiteral("https://media.example/clips/a%20b.mp4#1.5"));
    // A whole number of seconds is written with one decimal, so 2 gives #2.0.
    EXPECT_EQ(homeStillKey(clip, 2), QStringLiteral("https://media.example/clips/a%20b.mp4#2.0"));
    // The hash covers the whole key, time included, so two moments of one clip get two files.
    EXPECT_EQ(homeStillFileName(clip, 1.5), sha256Hex(QStringLiteral("https://media.example/clips/a%20b.mp4#1.5")) + QStringLiteral(".jpg"));
    EXPECT_NE(homeStillFileName(clip, 1.5), homeStillFileName(clip, 2));
}

TEST(HomeStills, TheKeptFileAnswersAndRequestsAtOnceTakeOneFrame)
{
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("home-stills"));
    // Atomic, so the count holds even when frames are taken on another thread.
    std::atomic<int> grabs = 0;
    HomeStills stills(settingsIn(folder), [&grabs](const QUrl &, double seconds) -> std::optional<QImage> {
        ++grabs;
        EXPECT_EQ(seconds, 1.5);
        QThread::msleep(50); // long enough for the second request to find the first one running
        return frame(Qt::darkCyan, {1920, 1080});
    });
    const QUrl clip(QStringLiteral("https://media.example/loop.mp4"));
    // Both requests are made before either is waited for; waiting in between would let the second
    // be answered by the kept file and prove nothing about sharing.
    auto first = stills.still(clip, 1.5);
    auto second = stills.still(clip, 1.5);
    const std::optional<QImage> a = test::run(std::move(first));
    const std::optional<QImage> b = test::run(std::move(second));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(grabs.load(), 1);
    // 1920 × 1080 brought to a width of 540 gives a height of 303.75, cut to 303.
    EXPECT_EQ(a->size(), QSize(540, 303)) << "kept at most 540 px";
    const QString file = QDir(folder).filePath(homeStillFileName(clip, 1.5));
    ASSERT_TRUE(QFile::exists(file));
    // Both read bits, the group's and everyone else's, must be clear.
    EXPECT_EQ(QFile::permissions(file) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());

    // Later, also from another object (a restart): the file, not the clip.
    HomeStills later(settingsIn(folder), [&grabs](const QUrl &, double) -> std::optional<QImage> {
        // This grabber gives no frame, so a still can come from the file alone, and a count above
        // 1 would show that the clip was asked after all.
        ++grabs;
        return std::nullopt;
    });
    const std::optional<QImage> kept = test::run(later.still(clip, 1.5));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->size(), QSize(540, 303));
    EXPECT_EQ(grabs.load(), 1);
    // Another time of the clip is another still.
    EXPECT_FALSE(test::run(later.still(clip, 2)));
    // The kept file is for 1.5 s, so 2 s goes to the grabber, which raises the count to 2.
    EXPECT_EQ(grabs.load(), 2);
}

TEST(HomeStills, NoFrameKeepsNothingAndAnUnwritableFolderStillGivesTheFrame)
{
    QTemporaryDir root;
    int grabs = 0;
    const QString folder = root.filePath(QStringLiteral("home-stills"));
    HomeStills none(settingsIn(folder), [&grabs](const QUrl &, double) -> std::optional<QImage> {
        ++grabs;
        return std::nullopt;
    });
    const QUrl clip(QStringLiteral("https://media.example/broken.mp4"));
    EXPECT_FALSE(test::run(none.still(clip, 1.5)));
    EXPECT_FALSE(test::run(none.still(clip, 1.5)));
    EXPECT_EQ(grabs, 2) << "the next request tries again";
    // The folder may be missing or empty; a file left in it would fail here.
    EXPECT_FALSE(QDir(folder).exists() && !QDir(folder).isEmpty());

    // A folder in place of a file: the write fails, the frame still comes, every time.
    QFile blocker(root.filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    grabs = 0;
    // The path runs through blocked, a plain file, so the folder cannot be created and nothing can
    // be stored.
    HomeStills blocked(settingsIn(root.filePath(QStringLiteral("blocked/home-stills"))),
        [&grabs](const QUrl &, double) -> std::optional<QImage> {
            ++grabs;
            return frame(Qt::red);
        });
    EXPECT_TRUE(test::run(blocked.still(clip, 1.5)));
    EXPECT_TRUE(test::run(blocked.still(clip, 1.5)));
    // With no file to answer the second request, each one takes its own frame.
    EXPECT_EQ(grabs, 2);
}

TEST(HomeStills, TheFolderKeepsTheMostRecentlyReadStills)
{
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("home-stills"));
    // The last argument is the limit: two stills.
    HomeStills stills(settingsIn(folder), [](const QUrl &, double) -> std::optional<QImage> { return frame(Qt::blue); }, 2);
    const QUrl a(QStringLiteral("https://media.example/a.mp4"));
    const QUrl b(QStringLiteral("https://media.example/b.mp4"));
    const QUrl c(QStringLiteral("https://media.example/c.mp4"));
    ASSERT_TRUE(test::run(stills.still(a, 1.5)));
    ASSERT_TRUE(test::run(stills.still(b, 1.5)));
    // Read a again, so b is the one read longest ago.
    const QString fileA = QDir(folder).filePath(homeStillFileName(a, 1.5));
    const QString fileB = QDir(folder).filePath(homeStillFileName(b, 1.5));
    // An ASSERT that fails in here leaves this lambda, not the test. ReadWrite opens the file
    // without emptying it, so the still remains readable.
    const auto age = [](const QString &path, int seconds) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-seconds), QFileDevice::FileModificationTime));
    };
    // Going by these times alone, a (900 s old) would be dropped before b (600 s old). The read of
    // a below has to renew its time for b to become the oldest.
    age(fileB, 600);
    age(fileA, 900);
    ASSERT_TRUE(test::run(stills.still(a, 1.5)));
    // A third still exceeds the limit of two, so one has to go.
    ASSERT_TRUE(test::run(stills.still(c, 1.5)));
    EXPECT_TRUE(QFile::exists(fileA));
    EXPECT_FALSE(QFile::exists(fileB));
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath(homeStillFileName(c, 1.5))));
}
