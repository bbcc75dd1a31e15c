// Further library pages from a managed provider served by the local stand-in: the list calls the load sends,
// with the kept cursor, and what arrives in the library.
#include "ConnectionsServiceSupport.h"

#include "Tessary/mcp/MCPClient.h"
#include "Tessary/model/ProviderLibraryParser.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace tessary;
using namespace tessary::test;

namespace {

// The provider's name, "Library", matters beyond this function: it is the prefix of the sync error
// expected in the last test.
ManagedProviderConfiguration standInLibraryProvider(const QUrl &endpoint)
{
    auto provider = managedProvider(kManaged, "Library");
    provider.endpoint.url = endpoint;
    provider.library = standInLibrary();
    return provider;
}

// The arguments of every list call the stand-in received, in order.
std::vector<QJsonObject> listCalls(const QAService &service)
{
    std::vector<QJsonObject> calls;
    for (const auto &entry : service.log()) {
        // A body that is not a JSON object parses to an empty one. Its method is then an empty
        // string, and the entry is skipped without a check of its own.
        const QJsonObject body = QJsonDocument::fromJson(entry.body).object();
        const QJsonObject params = body.value(QStringLiteral("params")).toObject();
        // Connecting sends requests of its own, so both the method and the tool name have to match
        // before an entry counts as a list call.
        if (body.value(QStringLiteral("method")).toString() == QStringLiteral("tools/call")
            && params.value(QStringLiteral("name")).toString() == QStringLiteral("list_library"))
            calls.push_back(params.value(QStringLiteral("arguments")).toObject());
    }
    return calls;
}

std::vector<QString> libraryRemoteIDs(const LibraryState &library)
{
    std::vector<QString> ids;
    // An asset without a remote ID gives an empty string instead of being left out, so length and
    // positions stay those of the library.
    for (const auto &asset : library.remoteLibraryAssets())
        ids.push_back(asset.remoteID.value_or(QString()));
    return ids;
}

} // namespace

TEST(LibraryPagesService, LoadsTheNextPagesWithTheKeptCursorUntilNoneRemain)
{
    // Needed only for the address: the configuration must name the endpoint before the fixture
    // that uses it is built. The log is read later from the second fixture.
    ServiceFixture probe;
    const auto managed = standInLibraryProvider(probe.service.httpEndpoint());
    auto document = configuration("1", {managed});
    document.routing.media.allowedSchemes = {QStringLiteral("https")};
    ServiceFixture fixture(document);
    auto &connections = fixture.start();
    // Connecting comes first because the client fetched below exists only for a connected
    // provider. The assertion on the status stops the test before that lookup.
    run(connections.connect(managed.id, fixture.key(), true));
    ASSERT_EQ(fixture.model->connectionStatus().at(managed.id).state, ConnectionStatus::State::connected);
    auto &library = fixture.model->library();

    // The first page, as a refresh reads it.
    const ProviderLibraryParser parser{managed.id, managed.name, *managed.library, {QStringLiteral("https")}};
    auto client = fixture.model->clients().at(managed.id);
    // No cursor is passed for the first page, so the arguments must leave the key out altogether,
    // which the log check at the end confirms.
    const JSONValue firstArguments = managed.library->listArguments(std::nullopt);
    const auto firstPage = parser.parse(run(client->callTool(QStringLiteral("list_library"), *firstArguments.asObject())));
    library.setRemoteLibraryAssets(firstPage.assets);
    // This call keeps the page's cursor, and loadMoreLibrary sends that cursor next. Without it
    // the load would have nothing to continue from.
    library.applyLibraryPage(firstPage, managed.id);
    ASSERT_EQ(library.libraryCursors().at(managed.id), QStringLiteral("after-2"));

    run(library.loadMoreLibrary());
    // The new page is appended behind the old one: lib-1 and lib-2 were set by hand, lib-3 and
    // lib-4 come with the cursor after-2.
    EXPECT_EQ(libraryRemoteIDs(library), (std::vector<QString>{QStringLiteral("lib-1"), QStringLiteral("lib-2"),
        QStringLiteral("lib-3"), QStringLiteral("lib-4")}));
    EXPECT_EQ(library.libraryCursors().at(managed.id), QStringLiteral("after-4"));

    run(library.loadMoreLibrary());
    // The last page brings a single asset, 4 + 1 = 5, which equals the total the provider reports.
    EXPECT_EQ(libraryRemoteIDs(library).size(), 5u);
    EXPECT_FALSE(library.libraryHasMore());
    EXPECT_EQ(library.libraryRemoteTotal(), 5);
    EXPECT_EQ(library.librarySyncError(), std::nullopt);
    // Index 2 is lib-3, the first asset that loadMoreLibrary parsed itself, so these checks cover
    // its parsing and not that of the parser built above.
    EXPECT_EQ(library.remoteLibraryAssets()[2].id, ProviderLibraryParser::assetID(managed.id, QStringLiteral("lib-3")));
    EXPECT_EQ(library.remoteLibraryAssets()[2].kind, MediaKind::audio);
    EXPECT_EQ(library.remoteLibraryAssets()[2].sourceURL, QUrl(QStringLiteral("https://media.example/lib-3.mp3")));

    // Nothing has more pages now: no further request.
    run(library.loadMoreLibrary());

    const auto calls = listCalls(fixture.service);
    // One call made by hand plus two loads. The third load sent nothing.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_FALSE(calls[0].contains(QStringLiteral("cursor")));
    // Whole objects are compared, so an extra argument would fail as well as a wrong cursor.
    EXPECT_EQ(calls[1], (QJsonObject{{"cursor", "after-2"}, {"limit", 2}, {"kind", "all"}}));
    EXPECT_EQ(calls[2], (QJsonObject{{"cursor", "after-4"}, {"limit", 2}, {"kind", "all"}}));
}

TEST(LibraryPagesService, AProviderRefusingTheCursorBecomesTheSyncError)
{
    ServiceFixture probe;
    const auto managed = standInLibraryProvider(probe.service.httpEndpoint());
    ServiceFixture fixture(configuration("1", {managed}));
    auto &connections = fixture.start();
    run(connections.connect(managed.id, fixture.key(), true));
    auto &library = fixture.model->library();
    library.applyLibraryPage(ProviderLibraryPage{{}, QStringLiteral("stale"), true, std::nullopt, {}}, managed.id);

    run(library.loadMoreLibrary());

    // The refused call is sent once and not repeated.
    EXPECT_EQ(listCalls(fixture.service).size(), 1u);
    EXPECT_EQ(library.librarySyncError(), QStringLiteral("Library: Unknown cursor: stale"));
    EXPECT_TRUE(library.remoteLibraryAssets().empty());
    // The cursor survives the failure, and the failed load does not count as a sync, so no time is
    // recorded.
    EXPECT_EQ(library.libraryCursors().at(managed.id), QStringLiteral("stale"));
    EXPECT_FALSE(library.libraryLastSyncedAt());
}
