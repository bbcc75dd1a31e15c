// The work feed's items: newest first, a film's clips as one item with its count, repeated media left out, the limit.
#include "Tessary/generation/data/WorkFeed.h"

#include <gtest/gtest.h>

using namespace tessary;

namespace {

// The offset in seconds is added to a fixed time, so the order of the items depends on the table
// alone. Ids are fresh on every call, so two assets can count as repeats by their media but not by
// their id. The name ends the source address, where describe reads it back.
GeneratedAsset feedAsset(const char *name, qint64 second, const char *title = "", const char *prompt = "",
    const char *thumbnail = nullptr)
{
    GeneratedAsset asset;
    asset.id = QUuid::createUuid();
    asset.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000 + second, Qt::UTC);
    asset.title = QString::fromUtf8(title);
    asset.prompt = QString::fromUtf8(prompt);
    asset.sourceURL = QUrl(QStringLiteral("https://cdn.example/%1").arg(QString::fromLatin1(name)));
    if (thumbnail)
        asset.thumbnailURL = QUrl(QString::fromLatin1(thumbnail));
    return asset;
}

// Film title and clip count are written when they are present, so an absent count reads
// differently from a count of zero.
QStringList describe(const std::vector<WorkFeed::Item> &items)
{
    QStringList lines;
    for (const WorkFeed::Item &item : items) {
        QString line = item.asset.sourceURL->fileName();
        if (item.filmTitle)
            line += QStringLiteral(" film=") + *item.filmTitle;
        if (item.clipCount)
            line += QStringLiteral(" clips=%1").arg(*item.clipCount);
        lines.append(line);
    }
    return lines;
}

} // namespace

TEST(WorkFeed, ItemsAreNewestFirstWithOneItemPerFilmAndNoRepeatedMedia)
{
    // Titles are compared after trimming, so both Harbour clips form one film, shown by its newer
    // clip. That clip's prompt gives the count, +7, and not the older clip's 4. A count that is
    // not a number or does not fit is left out, and a film with a blank title gives no item. Of
    // two assets with one thumbnail the newer stays, and equal times keep the given order.
    const std::vector<GeneratedAsset> assets{
        feedAsset("old", 1),
        feedAsset("clip-a1", 10, "Storyboard:  Harbour\t", "4 scenes of the harbour"),
        feedAsset("clip-a2", 20, "Storyboard: Harbour", "+7 clips"),
        feedAsset("clip-b", 15, "Storyboard: Night", "many scenes"),
        feedAsset("blank-film", 16, "Storyboard:   ", "3"),
        feedAsset("same-thumb-1", 5, "", "", "https://cdn.example/thumb.png"),
        feedAsset("same-thumb-2", 6, "", "", "https://cdn.example/thumb.png"),
        feedAsset("equal-1", 3),
        feedAsset("equal-2", 3),
        feedAsset("huge", 2, "Storyboard: Huge", "99999999999999999999 parts"),
    };
    EXPECT_EQ(describe(WorkFeed::items(assets, 24)),
        (QStringList{"clip-a2 film=Harbour clips=7", "clip-b film=Night", "same-thumb-2", "equal-1", "equal-2",
            "huge film=Huge", "old"}));
    // The limit counts finished items: blank-film is newer than clip-b but takes up no place.
    EXPECT_EQ(describe(WorkFeed::items(assets, 2)), (QStringList{"clip-a2 film=Harbour clips=7", "clip-b film=Night"}));
    EXPECT_TRUE(WorkFeed::items(assets, 0).empty());
    EXPECT_TRUE(WorkFeed::items({}, 24).empty());
}
