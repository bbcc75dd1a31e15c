// My work's query over the program's library as the composition root builds it: the local and the remote library
// merged, a piece hidden through the library actions leaving the list at once, model changes that leave the library
// as it was making nothing again, and the card width kept in the program's standard settings.
#include "Tessary/app/Program.h"
#include "Tessary/library/core/LibraryActions.h"
#include "Tessary/library/core/LibraryQuery.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/platform/Defaults.h"
#include "tests/app/ProgramOnTestFolder.h"
#include "tests/app/RuntimeFolder.h"
#include "tests/model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

using namespace tessary;
using namespace tessary::test;

namespace {

GeneratedAsset seededPiece(const char *remoteID, MediaKind kind, const char *title, const char *provider, int day)
{
    GeneratedAsset asset;
    asset.id = QUuid::createUuid();
    if (remoteID)
        asset.remoteID = QString::fromLatin1(remoteID);
    asset.kind = kind;
    asset.title = QString::fromUtf8(title);
    asset.prompt = QStringLiteral("seeded");
    asset.providerName = QString::fromUtf8(provider);
    asset.createdAt = QDateTime(QDate(2026, 5, day), QTime(12, 0), Qt::UTC);
    asset.sourceURL = QUrl(QStringLiteral("https://media.example/%1-%2").arg(day).arg(QString::fromUtf8(title)));
    return asset;
}

QStringList titles(const auto &assets)
{
    QStringList result;
    for (const GeneratedAsset &asset : assets)
        result << asset.title;
    return result;
}

} // namespace

TEST(ProgramLibraryQuery, FollowsTheProgramsLibraryHiddenKeysAndSettings)
{
    ProgramOnTestFolder stand;
    const AppEnvironment &environment = stand.environment;
    Program &program = stand.program;
    ASSERT_NE(program.model(), nullptr);
    AppModel &model = *program.model();
    LibraryState &library = model.library();

    library.setAssets({seededPiece(nullptr, MediaKind::image, "Sketch of the quay", "Local", 3)});
    library.setRemoteLibraryAssets({seededPiece("r-1", MediaKind::video, "Night drive", "Stand-in", 1),
        seededPiece("r-2", MediaKind::audio, "Rain loop", "Notes", 4), seededPiece("r-3", MediaKind::image, "Café sign", "Stand-in", 2)});

    LibraryQuery query(model);
    EXPECT_EQ(titles(query.visibleAssets()), (QStringList{"Rain loop", "Sketch of the quay", "Café sign", "Night drive"}));
    EXPECT_EQ(query.providerNames(), (QStringList{"Local", "Notes", "Stand-in"}));
    query.setSearchText(QStringLiteral(" CAFE "));
    EXPECT_EQ(titles(query.visibleAssets()), (QStringList{"Café sign"}));
    query.clearFilters();
    (void)query.visibleAssets();
    const quint64 built = query.rebuildCount();

    // Changes of the model that leave the library and hidden keys as they were make nothing again.
    QSignalSpy changed(&query, &LibraryQuery::visibleAssetsChanged);
    library.setLibraryIsLoading(true);
    library.setLibraryIsLoading(false);
    (void)query.visibleAssets();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(query.rebuildCount(), built);

    // A piece hidden through the library actions leaves the list at once; a new remote page joins it.
    LibraryActions::of(model)->setHidden(query.visibleAssets().front(), true);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(titles(query.visibleAssets()), (QStringList{"Sketch of the quay", "Café sign", "Night drive"}));
    std::vector<GeneratedAsset> remote = library.remoteLibraryAssets();
    remote.push_back(seededPiece("r-4", MediaKind::image, "Red door", "Stand-in", 5));
    library.setRemoteLibraryAssets(remote);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(titles(query.visibleAssets()), (QStringList{"Red door", "Sketch of the quay", "Café sign", "Night drive"}));

    // The card width lives in the program's standard settings.
    query.setTileWidth(260);
    EXPECT_EQ(environment.standardDefaults->value(QString::fromLatin1(kLibraryTileWidthKey)).toDouble(), 260);
    EXPECT_EQ(LibraryQuery(model).tileWidth(), 260);
}
