// The work feed: films grouped by their newest clip with the count from its prompt, pieces once per picture,
// newest first up to the limit, kinds merged, and the second line of each item against a fixed now.
#include "Tessary/tools/catalogue/WorkFeed.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::workfeed;

namespace {

// The assets get their ages from this moment and the subtitles are worked out against it, so a
// text such as "5 min ago" does not depend on the clock of the machine.
const QDateTime kNow(QDate(2026, 5, 10), QTime(12, 0), Qt::UTC);

// A larger minutesAgo makes an older asset. Each call draws a new id, so two pieces are never the
// same by id, and without a thumbnail the address stays unset.
GeneratedAsset piece(const char *title, int minutesAgo, MediaKind kind = MediaKind::image, const char *thumbnail = nullptr,
    const char *prompt = "")
{
    GeneratedAsset asset;
    asset.id = QUuid::createUuid();
    asset.kind = kind;
    asset.title = QString::fromUtf8(title);
    asset.prompt = QString::fromUtf8(prompt);
    asset.createdAt = kNow.addSecs(-60 * minutesAgo);
    if (thumbnail)
        asset.thumbnailURL = QUrl(QString::fromLatin1(thumbnail));
    return asset;
}

} // namespace

TEST(WorkFeed, FilmsGroupByTheirNewestClipAndPiecesShowOncePerPicture)
{
    // The order is mixed on purpose for the sort. The Night Ferry clips are 30, 10 and 20 minutes
    // old and their titles differ in spaces and a tab, yet they have to end up as one film.
    const std::vector<GeneratedAsset> library{
        piece("Storyboard: Night Ferry", 30, MediaKind::video, "https://cdn.example.com/f1.jpg", "11 clips"),
        piece("Storyboard:  Night Ferry\t", 10, MediaKind::video, "https://cdn.example.com/f3.jpg", "12 clips"),
        piece("Storyboard: Night Ferry", 20, MediaKind::video, "https://cdn.example.com/f2.jpg", "12 clips"),
        piece("storyboard: Lowercase", 5, MediaKind::video, "https://cdn.example.com/l.jpg"),
        piece("Storyboard:    ", 4),
        piece("Harbour", 3, MediaKind::image, "https://cdn.example.com/same.jpg"),
        piece("Harbour again", 8, MediaKind::image, "https://cdn.example.com/same.jpg"),
        piece("No address", 40),
        piece("No address either", 41),
        piece("Storyboard: Orchard", 50, MediaKind::video, nullptr, "+7 scenes"),
        piece("Storyboard: Empty", 60, MediaKind::video, nullptr, "   "),
    };
    const std::vector<Item> feed = items(library, 400);
    QStringList titles;
    for (const Item &item : feed)
        titles << (item.filmTitle ? QStringLiteral("film:") + *item.filmTitle : item.asset.title);
    // Newest first, with Night Ferry placed by its newest clip at 10 minutes. The lower-case
    // prefix makes no film, and the prefix with only blanks after it, 4 minutes old, is not listed
    // at all. "Harbour again" shares its picture with the newer "Harbour" and drops out, while two
    // pieces without an address both stay.
    EXPECT_EQ(titles, (QStringList{"Harbour", "storyboard: Lowercase", "film:Night Ferry", "No address", "No address either",
                          "film:Orchard", "film:Empty"}));
    const Item &ferry = feed[2];
    // The number is read from the prompt of the newest clip. It is neither the 11 of the oldest
    // one nor the 3 clips that are in the library.
    EXPECT_EQ(ferry.clipCount, 12);
    EXPECT_EQ(ferry.asset.thumbnailURL, QUrl(QStringLiteral("https://cdn.example.com/f3.jpg"))) << "its newest clip";
    EXPECT_EQ(ferry.subtitle(kNow), QStringLiteral("Night Ferry · 12 clips"));
    // The number is also found behind a plus sign and before another word: "+7 scenes" gives 7.
    EXPECT_EQ(feed[5].clipCount, 7);
    // A blank prompt gives no count, and the subtitle is then the film's title alone.
    EXPECT_FALSE(feed[6].clipCount);
    EXPECT_EQ(feed[6].subtitle(kNow), QStringLiteral("Empty"));

    // The limit stops early, newest first.
    const std::vector<Item> three = items(library, 3);
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[0].asset.title, QStringLiteral("Harbour"));
    EXPECT_TRUE(items({}, 24).empty());
}

TEST(WorkFeed, SubtitlesKindsAndTexts)
{
    GeneratedAsset clip = piece("Clip", 5, MediaKind::video);
    clip.duration = 65.7;
    // Seconds are cut, not rounded: 65.7 gives 1:05, and 59.9 below gives 0:59 instead of 1:00.
    EXPECT_EQ((Item{clip, std::nullopt, std::nullopt}.subtitle(kNow)), QStringLiteral("Video · 1:05"));
    clip.duration = 59.9;
    EXPECT_EQ((Item{clip, std::nullopt, std::nullopt}.subtitle(kNow)), QStringLiteral("Video · 0:59"));
    clip.duration = 0;
    // A duration of zero counts as unknown, so the age takes its place.
    EXPECT_EQ((Item{clip, std::nullopt, std::nullopt}.subtitle(kNow)), QStringLiteral("Video · 5 min ago"));
    // 30 hours before noon is 06:00 of the day before, hence "yesterday". Audio shows its age even
    // though it has a duration of 120 seconds.
    GeneratedAsset sound = piece("Song", 60 * 30, MediaKind::audio);
    sound.duration = 120;
    EXPECT_EQ((Item{sound, std::nullopt, std::nullopt}.subtitle(kNow)), QStringLiteral("Audio · yesterday"));
    // Twenty days back is too far for a relative text, so a date is shown. The expected one is
    // built with the same default locale, because its short form differs between machines.
    const GeneratedAsset old = piece("Old", 60 * 24 * 20);
    EXPECT_EQ((Item{old, std::nullopt, std::nullopt}.subtitle(kNow)),
        QStringLiteral("Image · ") + QLocale().toString(old.createdAt.date(), QLocale::ShortFormat));

    const GeneratedAsset picture = piece("Picture", 1);
    const std::vector<GeneratedAsset> local{picture, sound};
    const std::vector<GeneratedAsset> library{old, clip};
    // The size is 2, that of library alone; with the two local pieces merged in it would be 4.
    EXPECT_EQ(assets(QStringLiteral("Image"), local, library).size(), library.size()) << "another spelling: everything";
    // The exact spelling filters by kind and merges: the picture comes from local and the old
    // image from library, while the song and the clip drop out.
    const std::vector<GeneratedAsset> pictures = assets(QStringLiteral("image"), local, library);
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures[0].title, QStringLiteral("Picture"));
    EXPECT_EQ(feedTitle(QString()), QStringLiteral("My work"));
    EXPECT_EQ(emptyText(QStringLiteral("video")), QStringLiteral("No videos yet"));
    EXPECT_EQ(samplePrompts().size(), 3);
}

TEST(WorkFeed, TheCachedFeedSortsOncePerRevisionAndLimit)
{
    std::vector<GeneratedAsset> library{piece("Old", 30), piece("New", 1)};
    int reads = 0;
    // Counts how often the cache really asks for the library, which the returned list alone would
    // not show.
    const auto read = [&] {
        ++reads;
        return library;
    };
    CachedItems cache;
    EXPECT_EQ(cache.items(read, 6, 1).front().asset.title, QStringLiteral("New"));
    (void)cache.items(read, 6, 1);
    (void)cache.items(read, 6, 1);
    EXPECT_EQ(reads, 1) << "redraws of one revision read nothing";
    library.push_back(piece("Newest", 0));
    EXPECT_EQ(cache.items(read, 6, 1).size(), 2u) << "the list of the revision it was read at";
    // A new revision makes the cache read again, and only now does the added piece appear.
    EXPECT_EQ(cache.items(read, 6, 2).front().asset.title, QStringLiteral("Newest"));
    EXPECT_EQ(cache.items(read, 1, 2).size(), 1u);
    // One computation for each new pair of limit and revision: 6 with 1, 6 with 2, and 1 with 2.
    EXPECT_EQ(cache.computations(), 3);
}
