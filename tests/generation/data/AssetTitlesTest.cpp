// How work is named and ordered on screen: automatic titles, the prompt's excerpt and caption, the library's
// orders and its masonry blocks.
#include "Tessary/generation/data/AssetTitles.h"

#include <gtest/gtest.h>

using namespace tessary;

namespace {

// Makes an asset with a title, a prompt and a fresh id, leaving every other field at its default.
// A test that needs a kind, a date or a provider sets it afterwards.
GeneratedAsset titledAsset(const QString &title, const QString &prompt)
{
    GeneratedAsset asset;
    asset.id = QUuid::createUuid();
    asset.title = title;
    asset.prompt = prompt;
    return asset;
}

// Titles run from "0" to count - 1 in list order, with empty prompts. The masonry test goes by ids
// and positions, so the titles matter only when a failure is read.
std::vector<GeneratedAsset> numberedAssets(int count)
{
    std::vector<GeneratedAsset> assets;
    for (int index = 0; index < count; ++index)
        assets.push_back(titledAsset(QString::number(index), {}));
    return assets;
}

} // namespace

TEST(AssetTitles, AutomaticTitles)
{
    // An empty title counts as automatic. After a word such as Image the rows accept a hyphen, an
    // en dash or an em dash, with or without spaces, but not a space alone. Letter case counts in
    // "at", and the underscore form needs eight digits: 20240501 passes, while 2024050 has seven
    // and fails.
    const std::pair<const char *, bool> cases[] = {
        {"", true},
        {"Image - 2024-05-01", true},
        {"  Bild — 2024-05-01 10:00", true},
        {"Видео–2024-05-01", true},
        {"Video at 9:41", true},
        {"Clip at 12:05 PM", true},
        {"ImageGen_20240501", true},
        {"ImageGen_2024050", false},
        {"video AT 9:41", false},
        {"A rainy street", false},
        {"Image 2024-05-01", false},
        {"Ünïcode_20240501", false},
    };
    // The titles hold Cyrillic letters and long dashes, so they must be decoded as UTF-8. The
    // streamed title tells which row failed.
    for (const auto &[title, automatic] : cases)
        EXPECT_EQ(isAutomaticTitle(QString::fromUtf8(title)), automatic) << title;
}

TEST(AssetTitles, DisplayTitleExcerptAndCaption)
{
    const QString forty = QStringLiteral("A slow pan over a harbour at dawn lights");
    // The rows below test the limit at exactly 40 and 41 characters. If this text changed length
    // they would test something else, so the test stops here.
    ASSERT_EQ(forty.size(), 40);
    struct Case {
        const char *name;
        QString title;
        QString prompt;
        QString display;
        QString caption;
    };
    // An automatic title gives way to an excerpt of the prompt, and the caption then holds only
    // what follows the eighth word. Any other title is shown itself and the caption is the whole
    // prompt. In the 41-character row the first 40 characters end in "lights", and the last space
    // among them follows "dawn", so the display is the 33 characters before it and an ellipsis.
    const Case cases[] = {
        {"a storyboard's name", QStringLiteral("Storyboard:  Night train "), QStringLiteral("x"),
            QStringLiteral("Night train"), QStringLiteral("x")},
        {"a storyboard prefix with blanks falls through with the whole title", QStringLiteral("Storyboard:    "),
            QStringLiteral("p"), QStringLiteral("Storyboard:    "), QStringLiteral("p")},
        {"empty title and prompt", QString(), QString(), QString(), QString()},
        {"empty title with a prompt", QString(), QStringLiteral("  A cat  "), QStringLiteral("A cat"), QString()},
        // Nine words: the caption carries the ninth.
        {"40 characters shown whole", QString(), forty, forty, QStringLiteral("…lights")},
        {"41 characters cut at the last space", QString(), forty + QStringLiteral("s"),
            QStringLiteral("A slow pan over a harbour at dawn…"), QStringLiteral("…lightss")},
        {"no space in the first 40", QStringLiteral("Video at 10:00"), QString(45, u'x'),
            QString(40, u'x') + QStringLiteral("…"), QString()},
        {"leading blanks do not count", QString(), QStringLiteral("\n   ") + forty + QStringLiteral("  \n"), forty,
            QStringLiteral("…lights")},
        {"8 words: no caption", QString(), QStringLiteral("one two three four five six seven eight"),
            QStringLiteral("one two three four five six seven eight"), QString()},
        {"9 words: the ninth on", QString(), QStringLiteral("one two three four five six seven eight\nnine"),
            // Only a space cuts: the line break at the 40th character does not.
            QStringLiteral("one two three four five six seven…"), QStringLiteral("…nine")},
        {"the person's title", QStringLiteral("Harbour"), QStringLiteral("a b c d e f g h i j"),
            QStringLiteral("Harbour"), QStringLiteral("a b c d e f g h i j")},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        const GeneratedAsset asset = titledAsset(test.title, test.prompt);
        EXPECT_EQ(displayTitle(asset), test.display);
        EXPECT_EQ(promptCaption(asset), test.caption);
    }
    // A prompt of nothing but white space has no excerpt, and this is reported as no value, not as
    // an empty string.
    EXPECT_EQ(promptExcerpt(QStringLiteral(" \n "), 40), std::nullopt);
    // User-perceived characters: a flag and an accented letter count once each.
    EXPECT_EQ(promptExcerpt(QStringLiteral("🇩🇪e\u0301xyz"), 3), QStringLiteral("🇩🇪e\u0301x…"));
}

// A screen reader hears the kind the card's badge shows: a song is a song, any other sound a sound.
TEST(AssetTitles, TheSpokenKindIsTheBadgesWord)
{
    GeneratedAsset song;
    song.kind = MediaKind::audio;
    song.title = QStringLiteral("Tide");
    // Both sounds have the media kind audio, so the model name is what tells a song from another
    // sound.
    song.modelName = QStringLiteral("kie · kie-music-v4");
    GeneratedAsset sound = song;
    sound.modelName = QStringLiteral("elevenlabs · sound-effects");
    // The copy keeps the music model's name on purpose: for an image the kind must decide, and the
    // word must not become Song.
    GeneratedAsset picture = song;
    picture.kind = MediaKind::image;
    EXPECT_EQ(spokenName(song), QStringLiteral("Tide, Song"));
    EXPECT_EQ(spokenName(sound), QStringLiteral("Tide, Sound"));
    EXPECT_EQ(spokenName(picture), QStringLiteral("Tide, Image"));
    EXPECT_EQ(badgeKindWord(song), QStringLiteral("Song"));
}

TEST(AssetTitles, LibraryOrdersAndProviderNames)
{
    std::vector<GeneratedAsset> assets{titledAsset(QStringLiteral("banana"), {}), titledAsset(QStringLiteral("Apple"), {}),
        titledAsset(QStringLiteral("cherry"), {})};
    // A fixed UTC start keeps the dates independent of the clock and the time zone. The assets
    // follow one second apart in list order, so banana is the oldest and cherry the newest.
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    for (std::size_t index = 0; index < assets.size(); ++index)
        assets[index].createdAt = start.addSecs(qint64(index));
    assets[0].providerName = QStringLiteral("vemaris");
    assets[1].providerName = QStringLiteral("Local");
    assets[2].providerName = QStringLiteral("vemaris");

    const auto titles = [](const std::vector<GeneratedAsset> &list) {
        QStringList names;
        for (const GeneratedAsset &asset : list)
            names << asset.title;
        return names;
    };
    std::vector<GeneratedAsset> sorted = assets;
    // Sorting works in place on the same list, so each later call starts from the order the one
    // before it left.
    sortLibrary(sorted, LibrarySortOrder::newest);
    EXPECT_EQ(titles(sorted), (QStringList{QStringLiteral("cherry"), QStringLiteral("Apple"), QStringLiteral("banana")}));
    sortLibrary(sorted, LibrarySortOrder::oldest);
    EXPECT_EQ(titles(sorted), (QStringList{QStringLiteral("banana"), QStringLiteral("Apple"), QStringLiteral("cherry")}));
    sortLibrary(sorted, LibrarySortOrder::title);
    EXPECT_EQ(titles(sorted), (QStringList{QStringLiteral("Apple"), QStringLiteral("banana"), QStringLiteral("cherry")}));
    // Two assets share vemaris, yet it is listed once, and Local comes first although its asset is
    // second in the list.
    EXPECT_EQ(libraryProviderNames(assets), (QStringList{QStringLiteral("Local"), QStringLiteral("vemaris")}));
    // A piece without a creation time comes last in both time orders.
    sorted = assets;
    // Banana was the oldest, so it led the oldest-first order while it had a date. That order is
    // the telling one here: without a date it must move from the front to the back.
    sorted[0].createdAt = QDateTime();
    for (const LibrarySortOrder order : {LibrarySortOrder::newest, LibrarySortOrder::oldest}) {
        sortLibrary(sorted, order);
        EXPECT_EQ(sorted.back().title, QStringLiteral("banana")) << rawValue(order).toStdString();
    }

    // Stored values are matched with exact letter case, and the two types differ: sort orders are
    // in lower case, kind filters start with a capital. Text that does not match gives no value,
    // not a default.
    EXPECT_EQ(librarySortOrderFromRawValue(QStringLiteral("title")), LibrarySortOrder::title);
    EXPECT_EQ(librarySortOrderFromRawValue(QStringLiteral("Title")), std::nullopt);
    EXPECT_EQ(libraryKindFilterFromRawValue(QStringLiteral("Audio")), LibraryKindFilter::audio);
    EXPECT_EQ(libraryKindFilterFromRawValue(QStringLiteral("audio")), std::nullopt);
}

TEST(AssetTitles, MasonryBlocksKeepTheirIdsWhenWorkIsAddedAtTheFront)
{
    EXPECT_TRUE(LibraryMasonry::blocks({}).empty());
    std::vector<GeneratedAsset> assets = numberedAssets(65);
    std::vector<LibraryMasonry::Block> blocks = LibraryMasonry::blocks(assets);
    // Blocks of 30 are filled from the end of the list, so 65 assets leave 5 for the first block:
    // 5 + 30 + 30. Ids count from the end too, hence 2, 1, 0. The test stops on a wrong count
    // because the next lines index all three blocks.
    ASSERT_EQ(blocks.size(), 3U);
    EXPECT_EQ((std::vector<qsizetype>{blocks[0].id, blocks[1].id, blocks[2].id}), (std::vector<qsizetype>{2, 1, 0}));
    EXPECT_EQ((std::vector<std::size_t>{blocks[0].assets.size(), blocks[1].assets.size(), blocks[2].assets.size()}),
        (std::vector<std::size_t>{5, 30, 30}));
    EXPECT_EQ(blocks[2].assets.back().id, assets.back().id);

    // One more asset at the front only grows the first block, from 5 to 6. Had the blocks been
    // filled from the front, each full block would have pushed its last asset into the next one.
    assets.insert(assets.begin(), titledAsset(QStringLiteral("new"), {}));
    const std::vector<LibraryMasonry::Block> after = LibraryMasonry::blocks(assets);
    ASSERT_EQ(after.size(), 3U);
    EXPECT_EQ(after[0].assets.size(), 6U);
    // Every older asset stays in the block it was in.
    for (std::size_t block = 0; block < blocks.size(); ++block) {
        EXPECT_EQ(after[block].id, blocks[block].id);
        // Looks for each earlier asset by id instead of comparing whole blocks, since the first
        // block now holds the new asset as well.
        for (const GeneratedAsset &asset : blocks[block].assets) {
            EXPECT_NE(std::find_if(after[block].assets.begin(), after[block].assets.end(),
                          [&asset](const GeneratedAsset &kept) { return kept.id == asset.id; }),
                after[block].assets.end());
        }
    }
}
