// My work's visible list: what each filter keeps (hidden keys, media type, exact service, search over title, prompt
// and service with case and accents ignored), the three orders and their stability, undated pieces last, the
// content-area choice, the stored card width, and when the kept list is made again.
#include "Tessary/library/core/LibraryQuery.h"

#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/TextForms.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cmath>
#include <functional>
#include <limits>

using namespace tessary;

namespace {

const QDateTime kStart = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);

GeneratedAsset queryPiece(const char *remoteID, MediaKind kind, const char *title, const char *prompt, const char *provider,
    qint64 minute)
{
    GeneratedAsset asset;
    asset.id = QUuid::createUuid();
    asset.remoteID = QString::fromUtf8(remoteID);
    asset.kind = kind;
    asset.title = QString::fromUtf8(title);
    asset.prompt = QString::fromUtf8(prompt);
    asset.providerName = QString::fromUtf8(provider);
    asset.createdAt = kStart.addSecs(minute * 60);
    return asset;
}

// A small library in its merged order.
std::vector<GeneratedAsset> library()
{
    std::vector<GeneratedAsset> assets{
        queryPiece("harbour", MediaKind::image, "Harbour at dusk", "Lanterns on the quay", "Vemaris", 5),
        queryPiece("cafe", MediaKind::video, "Café corner", "a slow dolly shot", "Vemaris", 4),
        queryPiece("song", MediaKind::audio, "Morning song", "soft piano", "Studio B", 3),
        queryPiece("odd", MediaKind::unknown, "Strange file", "nothing known", "studio b", 2),
        queryPiece("storm", MediaKind::image, "Untitled", "A Storm over the hills", "Studio B", 1),
    };
    assets[0].modelName = QStringLiteral("Flux");
    assets[0].status = QStringLiteral("completed");
    return assets;
}

QStringList ids(const auto &assets)
{
    QStringList result;
    for (const GeneratedAsset &asset : assets)
        result << asset.remoteID.value_or(QString());
    return result;
}

} // namespace

TEST(LibraryQuery, EachFilterKeepsWhatItShould)
{
    struct Case {
        const char *name;
        QSet<QString> hidden;
        LibraryKindFilter kind = LibraryKindFilter::all;
        std::optional<QString> provider;
        QString search;
        QStringList expected;
    };
    const Case cases[] = {
        {"nothing narrowed", {}, LibraryKindFilter::all, {}, {}, {"harbour", "cafe", "song", "odd", "storm"}},
        {"hidden keys", {"cafe", "odd"}, LibraryKindFilter::all, {}, {}, {"harbour", "song", "storm"}},
        {"images leave out an unknown kind", {}, LibraryKindFilter::images, {}, {}, {"harbour", "storm"}},
        {"videos", {}, LibraryKindFilter::videos, {}, {}, {"cafe"}},
        {"audio", {}, LibraryKindFilter::audio, {}, {}, {"song"}},
        {"exact service name, case included", {}, LibraryKindFilter::all, QStringLiteral("Studio B"), {},
            {"song", "storm"}},
        {"a service nobody used", {}, LibraryKindFilter::all, QStringLiteral("Studio"), {}, {}},
        {"search in the title", {}, LibraryKindFilter::all, {}, QStringLiteral("HARBOUR"), {"harbour"}},
        {"search in the prompt, capital initial", {}, LibraryKindFilter::all, {}, QStringLiteral("storm"), {"storm"}},
        {"search in the service name only", {}, LibraryKindFilter::all, {}, QStringLiteral("studio"),
            {"song", "odd", "storm"}},
        {"trimmed query without its accent", {}, LibraryKindFilter::all, {}, QStringLiteral("  cafe \n"), {"cafe"}},
        {"an accent typed finds the plain word too", {}, LibraryKindFilter::all, {}, QStringLiteral("PIÁNO"), {"song"}},
        {"blank query filters nothing", {}, LibraryKindFilter::all, {}, QStringLiteral(" \n\t "),
            {"harbour", "cafe", "song", "odd", "storm"}},
        {"the model name and other fields are not searched", {}, LibraryKindFilter::all, {}, QStringLiteral("flux"), {}},
        {"all at once", {"song"}, LibraryKindFilter::all, QStringLiteral("Studio B"), QStringLiteral("o"), {"storm"}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        LibraryQuery query;
        query.setLibraryAssets(library());
        query.setHiddenAssetKeys(test.hidden);
        query.setSelectedKind(test.kind);
        query.setSelectedProvider(test.provider);
        query.setSearchText(test.search);
        EXPECT_EQ(ids(query.visibleAssets()), test.expected);
        EXPECT_EQ(query.visibleKeys(), test.expected);
    }
}

TEST(LibraryQuery, OrdersAreStableAndPutUndatedPiecesLast)
{
    std::vector<GeneratedAsset> assets{
        queryPiece("a", MediaKind::image, "apple", "", "Vemaris", 1),
        queryPiece("b", MediaKind::image, "Cherry", "", "Vemaris", 2),
        queryPiece("c", MediaKind::image, "Apple", "", "Vemaris", 1),
        queryPiece("d", MediaKind::image, "banana", "", "Vemaris", 0),
        queryPiece("e", MediaKind::image, "apple", "", "Vemaris", 0),
    };
    assets[4].createdAt = QDateTime();
    LibraryQuery query;
    query.setLibraryAssets(assets);

    // Equal times ("a", "c") and equal titles ("apple", "Apple", "apple") keep the library's order.
    EXPECT_EQ(ids(query.visibleAssets()), (QStringList{"b", "a", "c", "d", "e"}));
    query.setSortOrder(LibrarySortOrder::oldest);
    EXPECT_EQ(ids(query.visibleAssets()), (QStringList{"d", "a", "c", "b", "e"}));
    query.setSortOrder(LibrarySortOrder::title);
    EXPECT_EQ(ids(query.visibleAssets()), (QStringList{"a", "c", "e", "d", "b"}));

    // The same orders as the library's own sort.
    for (const LibrarySortOrder order : {LibrarySortOrder::newest, LibrarySortOrder::oldest, LibrarySortOrder::title}) {
        std::vector<GeneratedAsset> sorted = assets;
        sortLibrary(sorted, order);
        query.setSortOrder(order);
        EXPECT_EQ(query.visibleAssets(), sorted) << rawValue(order).toStdString();
    }
}

TEST(LibraryQuery, ClearFiltersKeepsTheOrderAndTheProviderListKeepsHiddenServices)
{
    LibraryQuery query;
    query.setLibraryAssets(library());
    query.setHiddenAssetKeys({QStringLiteral("song"), QStringLiteral("odd"), QStringLiteral("storm")});
    // A service whose every piece is hidden is still offered, and choosing it shows nothing.
    EXPECT_EQ(query.providerNames(), (QStringList{"Studio B", "studio b", "Vemaris"}));
    query.setSelectedProvider(QStringLiteral("Studio B"));
    EXPECT_EQ(query.content(), LibraryContent::noMatches);

    query.setSortOrder(LibrarySortOrder::title);
    query.setSelectedKind(LibraryKindFilter::videos);
    query.setSearchText(QStringLiteral("x"));
    QSignalSpy viewState(&query, &LibraryQuery::viewStateChanged);
    query.clearFilters();
    EXPECT_EQ(viewState.count(), 1);
    EXPECT_EQ(query.searchText(), QString());
    EXPECT_EQ(query.selectedKind(), LibraryKindFilter::all);
    EXPECT_EQ(query.selectedProvider(), std::nullopt);
    EXPECT_EQ(query.sortOrder(), LibrarySortOrder::title);
    EXPECT_EQ(ids(query.visibleAssets()), (QStringList{"cafe", "harbour"}));
    EXPECT_EQ(query.content(), LibraryContent::grid);

    // Everything hidden: nothing matches, and clearing the filters brings nothing back.
    query.setHiddenAssetKeys({"harbour", "cafe", "song", "odd", "storm"});
    query.clearFilters();
    EXPECT_EQ(query.content(), LibraryContent::noMatches);
}

TEST(LibraryQuery, ContentChoice)
{
    EXPECT_EQ(libraryContent(0, 0), LibraryContent::emptyLibrary);
    EXPECT_EQ(libraryContent(3, 0), LibraryContent::noMatches);
    EXPECT_EQ(libraryContent(3, 2), LibraryContent::grid);

    // An empty library shows "Nothing here yet" whatever the filters.
    LibraryQuery query;
    query.setSelectedKind(LibraryKindFilter::audio);
    query.setSearchText(QStringLiteral("nothing"));
    EXPECT_EQ(query.content(), LibraryContent::emptyLibrary);
}

TEST(LibraryQuery, TheKeptListIsMadeAgainOnlyWhenSomethingItDependsOnChanged)
{
    const std::vector<GeneratedAsset> assets = library();
    LibraryQuery query;
    query.setLibraryAssets(assets);
    QSignalSpy changed(&query, &LibraryQuery::visibleAssetsChanged);
    query.setSearchText(QStringLiteral("o"));
    (void)query.visibleAssets();
    const quint64 built = query.rebuildCount();

    // Reads, the same query again, the same query with other spaces around it, the same library and hidden keys.
    (void)query.visibleAssets();
    query.setSearchText(QStringLiteral("o"));
    query.setSearchText(QStringLiteral(" o "));
    query.setSortOrder(LibrarySortOrder::newest);
    query.setLibraryAssets(assets);
    query.setHiddenAssetKeys({});
    (void)query.visibleKeys();
    EXPECT_EQ(query.rebuildCount(), built);
    EXPECT_EQ(changed.count(), 1);

    // A hidden key changes the list: announced once, made once on the next read.
    query.setHiddenAssetKeys({QStringLiteral("harbour")});
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(ids(query.visibleAssets()), (QStringList{"cafe", "song", "odd", "storm"}));
    (void)query.visibleAssets();
    EXPECT_EQ(query.rebuildCount(), built + 1);

    // Several changes between two reads are made into one list.
    query.setSearchText(QStringLiteral("or"));
    query.setSearchText(QStringLiteral("orm"));
    EXPECT_EQ(ids(query.visibleAssets()), (QStringList{"storm"}));
    EXPECT_EQ(query.rebuildCount(), built + 2);
    // A shorter query widens the list again from the whole library.
    query.setSearchText(QStringLiteral("o"));
    EXPECT_EQ(ids(query.visibleAssets()), (QStringList{"cafe", "song", "odd", "storm"}));
}

// The revision moves when a list is made that differs from the one made before it (other pieces, another order, or
// pieces of another library at the same places), and stays when the list made again is the same.
TEST(LibraryQuery, TheRevisionMovesOnlyWhenTheListMadeDiffersFromTheOneBefore)
{
    std::vector<GeneratedAsset> assets = library();
    LibraryQuery query;
    query.setLibraryAssets(assets);
    (void)query.visibleAssets();
    struct Step {
        const char *what;
        std::function<void()> change;
        bool moves;
    };
    const std::vector<Step> steps{
        {"a search every piece holds", [&] { query.setSearchText(QStringLiteral("o")); }, false},
        {"a search that keeps three", [&] { query.setSearchText(QStringLiteral("or")); }, true},
        {"the same search with a space after it", [&] { query.setSearchText(QStringLiteral("or ")); }, false},
        {"another order", [&] { query.setSortOrder(LibrarySortOrder::oldest); }, true},
        {"a hidden piece that was not shown", [&] { query.setHiddenAssetKeys({QStringLiteral("harbour")}); }, false},
        {"the same library again", [&] { query.setLibraryAssets(assets); }, false},
        {"a library whose shown piece has another title at the same place",
            [&] {
                assets[1].title = QStringLiteral("Corner café");
                query.setLibraryAssets(assets);
            },
            true},
        {"a hidden piece that was shown", [&] { query.setHiddenAssetKeys({QStringLiteral("cafe")}); }, true},
    };
    for (const Step &step : steps) {
        const quint64 before = query.visibleRevision();
        step.change();
        (void)query.visibleAssets();
        EXPECT_EQ(query.visibleRevision() != before, step.moves) << step.what;
    }
}

TEST(LibraryQuery, APieceWhoseTextsChangeIsFoldedAfresh)
{
    LibraryQuery query;
    std::vector<GeneratedAsset> assets = library();
    query.setLibraryAssets(assets);
    query.setSearchText(QStringLiteral("renamed"));
    EXPECT_TRUE(query.visibleAssets().empty());
    assets[0].title = QStringLiteral("Renamed harbour");
    query.setLibraryAssets(assets);
    EXPECT_EQ(ids(query.visibleAssets()), (QStringList{"harbour"}));
}

// The visible list is read where the library holds it: a reader that kept it across a new library finds it empty
// (never the released library) until the query is read again.
TEST(LibraryQuery, AVisibleListKeptAcrossANewLibraryIsEmptyUntilReadAgain)
{
    LibraryQuery query;
    query.setLibraryAssets(library());
    query.setSearchText(QStringLiteral("o"));
    const LibraryPieces &visible = query.visibleAssets();
    ASSERT_EQ(ids(visible), (QStringList{"harbour", "cafe", "song", "odd", "storm"}));

    std::vector<GeneratedAsset> renamed = library();
    for (GeneratedAsset &asset : renamed)
        asset.remoteID = QStringLiteral("new-") + *asset.remoteID;
    query.setLibraryAssets(std::move(renamed));
    EXPECT_TRUE(visible.empty());
    EXPECT_EQ(ids(query.visibleAssets()), (QStringList{"new-harbour", "new-cafe", "new-song", "new-odd", "new-storm"}));
    EXPECT_EQ(ids(visible), ids(query.visibleAssets()));
    EXPECT_EQ(query.visibleKeys(), (QStringList{"new-harbour", "new-cafe", "new-song", "new-odd", "new-storm"}));
}

TEST(LibraryQuery, SearchFoldingIgnoresCaseAccentsAndCompatibilityForms)
{
    EXPECT_EQ(searchFolded(QStringLiteral("Café")), searchFolded(QStringLiteral("CAFE")));
    EXPECT_EQ(searchFolded(QStringLiteral("ﬁlm")), QStringLiteral("film"));
    EXPECT_EQ(searchFolded(QStringLiteral("Ｆｉｌｍ")), QStringLiteral("film"));
}

TEST(LibraryQuery, CardWidthIsKeptWithinItsRange)
{
    struct Case {
        const char *name;
        QVariant stored;
        double expected;
    };
    const Case cases[] = {
        {"nothing stored", QVariant(), 300},
        {"a number", QVariant(240.5), 240.5},
        {"a number as text", QVariant(QStringLiteral("200")), 200},
        {"below the range", QVariant(12), 180},
        {"above the range", QVariant(9000), 420},
        {"not a number", QVariant(QStringLiteral("wide")), 300},
        {"not finite", QVariant(std::numeric_limits<double>::quiet_NaN()), 300},
        {"infinite", QVariant(std::numeric_limits<double>::infinity()), 300},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        MemoryDefaults defaults;
        if (test.stored.isValid())
            defaults.setValue(QString::fromLatin1(kLibraryTileWidthKey), test.stored);
        EXPECT_EQ(storedLibraryTileWidth(&defaults), test.expected);
    }
    EXPECT_EQ(storedLibraryTileWidth(nullptr), 300);

    MemoryDefaults defaults;
    EXPECT_EQ(storeLibraryTileWidth(defaults, 500), 420);
    EXPECT_EQ(defaults.value(QString::fromLatin1(kLibraryTileWidthKey)).toDouble(), 420);
    EXPECT_EQ(storeLibraryTileWidth(defaults, 250), 250);
    EXPECT_EQ(defaults.value(QString::fromLatin1(kLibraryTileWidthKey)).toDouble(), 250);
}

// A keystroke filters the ordered list kept from the last change of the filters, narrows the list shown when the
// query grows, and shares the kept list when every piece matches: over a run of mixed changes the visible list is
// always what filtering and ordering the library from scratch gives, whether it is read after each change or, as the
// screen reads it, as soon as the change is announced.
TEST(LibraryQuery, KeystrokesAfterAnyChangeShowWhatAFreshQueryShows)
{
    for (const bool readWhenAnnounced : {false, true}) {
        SCOPED_TRACE(readWhenAnnounced ? "read when announced" : "read after each step");
        std::vector<GeneratedAsset> assets = library();
        assets.push_back(queryPiece("dusk2", MediaKind::image, "Dusk again", "harbour lights", "Vemaris", 5));
        assets.push_back(queryPiece("undated", MediaKind::video, "Quay", "harbour at dawn", "Studio B", 0));
        assets.back().createdAt = QDateTime();
        // Texts longer than a stretch the search reads at once, with the typed words on both sides of its edges.
        assets.push_back(queryPiece("long", MediaKind::image, "A title of thirty-one letters h",
            "ar and then a prompt that runs a long way before the harbour shows, then the hot sand, then a storm", "Vemaris",
            6));
        // A new query over the library with the filters and order of `like` (and its search when `searched`).
        const auto newLike = [&assets](LibraryQuery &query, const LibraryQuery &like, bool searched) {
            query.setLibraryAssets(assets);
            query.setHiddenAssetKeys(like.hiddenAssetKeys());
            query.setSelectedKind(like.selectedKind());
            query.setSelectedProvider(like.selectedProvider());
            query.setSortOrder(like.sortOrder());
            if (searched)
                query.setSearchText(like.searchText());
        };
        const auto fresh = [&newLike](const LibraryQuery &like) {
            LibraryQuery query;
            newLike(query, like, true);
            return query.visibleKeys();
        };
        LibraryQuery query;
        query.setLibraryAssets(assets);
        // As the screen does: the list read the moment it is announced as changed.
        if (readWhenAnnounced) {
            QObject::connect(
                &query, &LibraryQuery::visibleAssetsChanged, &query, [&query] { (void)query.visibleAssets(); });
        }
        const std::vector<std::function<void()>> steps = {
            [&] { query.setSearchText(QStringLiteral("h")); },
            [&] { query.setSearchText(QStringLiteral("ha")); },
            [&] { query.setSearchText(QStringLiteral("harbour")); },
            [&] { query.setSelectedKind(LibraryKindFilter::images); },
            [&] { query.setSearchText(QStringLiteral("harbour l")); },
            [&] { query.setSearchText(QStringLiteral("h")); },
            [&] { query.setSortOrder(LibrarySortOrder::oldest); },
            [&] { query.setSelectedKind(LibraryKindFilter::all); },
            [&] { query.setSearchText(QStringLiteral("  ")); },
            [&] { query.setSortOrder(LibrarySortOrder::title); },
            [&] { query.setSearchText(QStringLiteral("qua")); },
            [&] { query.setHiddenAssetKeys({QStringLiteral("harbour")}); },
            [&] { query.setSearchText(QStringLiteral("quay")); },
            [&] { query.setSelectedProvider(QStringLiteral("Studio B")); },
            [&] { query.setSearchText(QStringLiteral("o")); },
            [&] { query.clearFilters(); },
            [&] { query.setSearchText(QStringLiteral("a")); },
            [&] {
                assets.push_back(queryPiece("late", MediaKind::audio, "A late harbour song", "", "Vemaris", 9));
                query.setLibraryAssets(assets);
            },
            [&] { query.setSearchText(QStringLiteral("ar")); },
            // Typed letter by letter, a letter taken back, one put in the middle and one in front, the library changing
            // between two letters, and letters across the boundary of two texts.
            [&] { query.setSearchText(QStringLiteral("arb")); },
            [&] { query.setSearchText(QStringLiteral("arbo")); },
            [&] { query.setSearchText(QStringLiteral("arb")); },
            [&] { query.setSearchText(QStringLiteral("harb")); },
            [&] { query.setSearchText(QStringLiteral("hxarb")); },
            [&] { query.setSearchText(QStringLiteral("h")); },
            [&] { query.setSearchText(QStringLiteral("ho")); },
            [&] {
                assets.push_back(queryPiece("hot", MediaKind::image, "Hot sand", "a shore", "Vemaris", 7));
                assets.erase(assets.begin() + 1);
                query.setLibraryAssets(assets);
            },
            [&] { query.setSearchText(QStringLiteral("hot")); },
            [&] { query.setSearchText(QStringLiteral("hot ")); },
            [&] { query.setSearchText(QStringLiteral("hot s")); },
            [&] { query.setSearchText(QStringLiteral("s")); },
            [&] { query.setSearchText(QStringLiteral("st")); },
            [&] { query.setSearchText(QStringLiteral("stu")); },
            [&] { query.setSearchText(QStringLiteral("Stud")); },
            [&] { query.setSearchText(QStringLiteral("studio\x1f")); },
            [&] { query.setSearchText(QStringLiteral("d")); },
            [&] { query.setSearchText(QStringLiteral("d\x1fv")); },
            [&] { query.setSearchText(QStringLiteral("d\x1fve")); },
            [&] { query.setSearchText(QStringLiteral("é")); },
            [&] { query.setSearchText(QStringLiteral("ée")); },
        };
        // The search alone, told plainly: the pieces of the unsearched list whose title, prompt or service holds it.
        const auto plainly = [&newLike](const LibraryQuery &like) {
            LibraryQuery query;
            newLike(query, like, false);
            const QString needle = searchFolded(like.searchText().trimmed());
            QStringList keys;
            for (const GeneratedAsset &asset : query.visibleAssets()) {
                if (needle.isEmpty() || searchFolded(asset.title).contains(needle)
                    || searchFolded(asset.prompt).contains(needle) || searchFolded(asset.providerName).contains(needle))
                    keys << asset.remoteID.value_or(QString());
            }
            return keys;
        };
        for (std::size_t step = 0; step < steps.size(); ++step) {
            steps[step]();
            const QStringList keys = query.visibleKeys();
            EXPECT_EQ(keys, fresh(query)) << "after step " << step;
            EXPECT_EQ(keys, plainly(query)) << "after step " << step;
            EXPECT_EQ(ids(query.visibleAssets()), keys) << "after step " << step;
        }
    }
}
