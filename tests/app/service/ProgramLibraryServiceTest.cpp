// The account library in the program as main() puts it together, against the stand-in's two providers: a
// connection starts the refresh, both libraries arrive and load further pages, a failing provider shows its
// problem line, and after a restart the cached library shows before any server has answered; a synced piece
// favoured and deleted on the service, a deletion whose answer is lost, and the workspace's reconnection; My work's
// query following both libraries page by page; an account switch whose cache is read while the window goes on.
#include "Tessary/app/Program.h"
#include "Tessary/auth/KeychainStore.h"
#include "Tessary/library/core/LibraryActions.h"
#include "Tessary/library/core/LibraryQuery.h"
#include "Tessary/mcp/MCPCallResult.h"
#include "Tessary/mcp/MCPClient.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/DataFolders.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/LocalStores.h"
#include "Tessary/model/ProviderConnections.h"
#include "tests/app/RuntimeFolder.h"
#include "tests/model/HeldCacheRead.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/app/service/StandInLibraries.h"
#include "tests/qaservice/QAService.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

using namespace tessary;
using namespace tessary::test;

namespace {

QStringList programTitles(const auto &assets)
{
    QStringList titles;
    for (const GeneratedAsset &asset : assets)
        titles.append(asset.title);
    return titles;
}

QUuid programID(const char *text)
{
    return QUuid::fromString(QString::fromLatin1(text));
}

QStringList programRemoteIDs(const LibraryState &library)
{
    QStringList ids;
    for (const auto &asset : library.remoteLibraryAssets())
        ids.append(asset.remoteID.value_or(QString()));
    return ids;
}

MCPStoredCredential programKey(const QAService &service)
{
    MCPStoredCredential credential;
    credential.secret = service.key();
    return credential;
}

} // namespace

TEST(ProgramLibraryService, ConnectingSyncsBothLibrariesLoadsMoreShowsProblemsAndRestartsFromTheCache)
{
    QAService qa;
    qa.reset();
    const RuntimeFolder runtime;
    QTemporaryDir folder;
    AppEnvironment environment = AppEnvironment::forTests(folder.path());
    environment.configurationSource = std::make_shared<FakeConfigurationSource>(standInLibraries(qa));
    const QUuid main = programID(kStandInLibraryService);
    const QUuid notes = programID(kStandInLibraryNotes);

    {
        Program program(environment);
        ASSERT_NE(program.model(), nullptr);
        AppModel &model = *program.model();
        LibraryState &library = model.library();
        ProviderConnections &connections = *ProviderConnections::of(model);
        connections.selectProvider(main);

        // A provider connecting starts the refresh; the key is not kept, so the restart below connects nothing.
        run(connections.connect(main, programKey(qa), false));
        ASSERT_TRUE(waitUntil([&] { return qa.toolCalls(QLatin1String("list_library")) == 1 && !library.libraryIsLoading(); }));
        EXPECT_EQ(programRemoteIDs(library), (QStringList{"lib-1", "lib-2"}));
        EXPECT_EQ(library.libraryAccountID(), QStringLiteral("acct-1"));
        run(connections.connect(notes, programKey(qa), false));
        ASSERT_TRUE(waitUntil([&] { return qa.toolCalls(QLatin1String("list_media")) == 1 && !library.libraryIsLoading(); }));
        EXPECT_EQ(programRemoteIDs(library), (QStringList{"lib-1", "lib-2", "note-media-1", "note-media-2"}));
        EXPECT_EQ(library.libraryRemoteTotal(), 8);
        EXPECT_EQ(library.connectedAccounts().at(notes).accountID, QStringLiteral("notes-user-7"));

        run(library.loadMoreLibrary());
        run(library.loadMoreLibrary());
        EXPECT_EQ(programRemoteIDs(library).size(), qsizetype(8));
        EXPECT_FALSE(library.libraryHasMore());

        // The second provider fails: its line shows, its pieces stay, the first provider is back at its first page.
        qa.setScenario(QJsonObject{{"libraryFailingPages", QJsonArray{"list_media"}}});
        run(connections.refreshRemoteLibrary());
        EXPECT_EQ(library.librarySyncError(), QStringLiteral("Notes: The library is not available right now."));
        QStringList shown = programRemoteIDs(library);
        shown.sort();
        EXPECT_EQ(shown, (QStringList{"lib-1", "lib-2", "note-media-1", "note-media-2", "note-media-3"}));

        // The sync's end writes the account's cache.
        ASSERT_TRUE(waitUntil([&] {
            const auto cached = library.remoteLibraryStore()->load();
            return cached && cached->assets.size() == 5;
        }));
    }

    // The restart: the launch restore shows the cached library without a single request to the providers.
    qa.setScenario(QJsonObject{{"libraryFailingPages", QJsonArray{}}});
    const int callsBefore = qa.toolCalls(QLatin1String("list_library")) + qa.toolCalls(QLatin1String("list_media"));
    Program program(environment);
    ASSERT_NE(program.model(), nullptr);
    AppModel &model = *program.model();
    LibraryState &library = model.library();
    EXPECT_TRUE(library.remoteLibraryAssets().empty());
    run(model.restoreSavedWork());
    EXPECT_EQ(library.libraryAccountID(), QStringLiteral("acct-1"));
    QStringList cached = programRemoteIDs(library);
    cached.sort();
    EXPECT_EQ(cached, (QStringList{"lib-1", "lib-2", "note-media-1", "note-media-2", "note-media-3"}));
    EXPECT_EQ(library.connectedAccounts().at(notes).email, QStringLiteral("notes@example.com"));
    EXPECT_EQ(library.libraryRemoteTotal(), 8);
    EXPECT_FALSE(library.libraryHasMore());
    EXPECT_EQ(qa.toolCalls(QLatin1String("list_library")) + qa.toolCalls(QLatin1String("list_media")), callsBefore);

    // The first answer then brings the first page.
    const int mediaCallsBefore = qa.toolCalls(QLatin1String("list_media"));
    ProviderConnections &connections = *ProviderConnections::of(model);
    run(connections.connect(notes, programKey(qa), false));
    ASSERT_TRUE(waitUntil(
        [&] { return qa.toolCalls(QLatin1String("list_media")) == mediaCallsBefore + 1 && !library.libraryIsLoading(); }));
    EXPECT_EQ(library.librarySyncError(), std::nullopt);
    EXPECT_TRUE(library.libraryHasMore());
}

TEST(ProgramLibraryService, AChangeOfTheLibraryJustBeforeTheProgramEndsIsInTheCacheAndNothingIsLeftRunning)
{
    QAService qa;
    qa.reset();
    const RuntimeFolder runtime;
    QTemporaryDir folder;
    AppEnvironment environment = AppEnvironment::forTests(folder.path());
    environment.configurationSource = std::make_shared<FakeConfigurationSource>(standInLibraries(qa));
    const QUuid main = programID(kStandInLibraryService);

    // Each round changes the library and ends the program at once: while the save is still due (even rounds), or
    // while its write is under way (odd ones). The next round's program starts from what the file holds.
    QString file;
    for (int round = 0; round < 20; ++round) {
        const QString title = QStringLiteral("changed in round %1").arg(round);
        {
            Program program(environment);
            ASSERT_NE(program.model(), nullptr);
            AppModel &model = *program.model();
            LibraryState &library = model.library();
            if (round == 0) {
                ProviderConnections &connections = *ProviderConnections::of(model);
                connections.selectProvider(main);
                run(connections.connect(main, programKey(qa), false));
                ASSERT_TRUE(waitUntil([&] { return qa.toolCalls(QLatin1String("list_library")) == 1 && !library.libraryIsLoading(); }));
                // The account's cache is read first: a save due while that read still runs is not written at
                // teardown (it would lose what the read brings), so the change below comes once it is in.
                ASSERT_TRUE(waitUntil([&] { return !library.isReadingAccountCache(); }));
                file = library.remoteLibraryStore()->fileURL();
            } else {
                run(model.restoreSavedWork());
                ASSERT_EQ(library.remoteLibraryStore()->fileURL(), file);
                ASSERT_EQ(library.remoteLibraryAssets().size(), std::size_t(2 + round)) << round;
            }
            std::vector<GeneratedAsset> assets = library.remoteLibraryAssets();
            ASSERT_FALSE(assets.empty());
            GeneratedAsset piece = assets.front();
            piece.id = QUuid::createUuid();
            piece.remoteID = QStringLiteral("added-%1").arg(round);
            piece.title = title;
            assets.push_back(piece);
            library.setRemoteLibraryAssets(std::move(assets));
            library.finishLibrarySync(true, {});
            if (round % 2)
                QCoreApplication::processEvents();
        }
        const RemoteLibraryStore::ReadOutcome cached = RemoteLibraryStore::read(file);
        ASSERT_TRUE(cached.snapshot.has_value()) << round;
        ASSERT_FALSE(cached.snapshot->assets.empty());
        EXPECT_EQ(cached.snapshot->assets.back().title, title) << round;
    }
}

TEST(ProgramLibraryService, ASyncedPieceIsFavouredAndDeletedOnTheServiceAndALostDeletionComesBack)
{
    QAService qa;
    qa.reset();
    const RuntimeFolder runtime;
    QTemporaryDir folder;
    AppEnvironment environment = AppEnvironment::forTests(folder.path());
    // The stand-in is the storyboard workspace and publishes the library.
    environment.configurationSource = std::make_shared<FakeConfigurationSource>(standInWorkspaceLibrary(qa));

    Program program(environment);
    ASSERT_NE(program.model(), nullptr);
    AppModel &model = *program.model();
    LibraryState &library = model.library();
    ProviderConnections &connections = *ProviderConnections::of(model);
    LibraryActions &actions = *LibraryActions::of(model);
    const QUuid id = programID(kStandInLibraryService);
    connections.selectProvider(id);
    run(connections.connect(id, programKey(qa), true));
    ASSERT_TRUE(waitUntil([&] { return qa.toolCalls(QLatin1String("list_library")) == 1 && !library.libraryIsLoading(); }));
    ASSERT_EQ(programRemoteIDs(library), (QStringList{"lib-1", "lib-2"}));
    ASSERT_TRUE(actions.supportsDeleteMedia());
    const auto synced = [&library](const char *remoteID) {
        for (const GeneratedAsset &asset : library.remoteLibraryAssets()) {
            if (asset.remoteID == QLatin1String(remoteID))
                return asset;
        }
        return GeneratedAsset();
    };
    const auto listedOnService = [&] {
        const JSONValue payload = run(connections.callTool(id, QStringLiteral("list_library"),
            JSONValue::Object{{QStringLiteral("limit"), JSONValue(10.0)}}));
        const JSONValue page = JSONValue::parse(MCPCallResult::fromPayload(payload).text().toUtf8());
        QStringList ids;
        for (const JSONValue &item : page["data"]["items"].asArray() ? *page["data"]["items"].asArray() : JSONValue::Array())
            ids.append(item["id"].plainText().value_or(QString()) + (item["favorite"].asBool().value_or(false) ? "*" : ""));
        return ids;
    };

    // The favourite mark goes to the service, which lists the piece as favoured from then on.
    const GeneratedAsset second = synced("lib-2");
    actions.toggleFavorite(second);
    EXPECT_TRUE(actions.isFavorite(second));
    ASSERT_TRUE(waitUntil([&] { return qa.toolCalls(QLatin1String("favorite_media")) == 1; }));
    EXPECT_EQ(qa.toolArguments(QLatin1String("favorite_media")).front(),
        (QJsonObject{{"media_id", "lib-2"}, {"favorite", true}}));
    EXPECT_EQ(listedOnService(), (QStringList{"lib-1", "lib-2*", "lib-3", "lib-4", "lib-5"}));
    run(connections.refreshRemoteLibrary());
    EXPECT_EQ(synced("lib-2").favorite, std::optional<bool>(true));

    // The deletion: hidden at once, sent once its wait is over (the test sleeper waits no real time), gone from the
    // service's library and from the next refresh.
    actions.deleteFromLibrary(second);
    EXPECT_TRUE(library.hiddenAssetKeys().contains(QStringLiteral("lib-2")));
    ASSERT_TRUE(waitUntil([&] { return qa.toolCalls(QLatin1String("delete_media")) == 1 && actions.pendingDeletes().isEmpty(); }));
    EXPECT_EQ(qa.toolArguments(QLatin1String("delete_media")).front(), (QJsonObject{{"media_id", "lib-2"}, {"confirm", true}}));
    EXPECT_EQ(listedOnService(), (QStringList{"lib-1", "lib-3", "lib-4", "lib-5"}));
    run(connections.refreshRemoteLibrary());
    EXPECT_EQ(programRemoteIDs(library), (QStringList{"lib-1", "lib-3"}));
    EXPECT_TRUE(library.hiddenAssetKeys().contains(QStringLiteral("lib-2")));

    // A deletion whose answer is lost on the way brings the piece back with the line.
    qa.setScenario(QJsonObject{{"deleteMediaDroppedReplies", 1}});
    actions.deleteFromLibrary(synced("lib-3"));
    ASSERT_TRUE(waitUntil([&] { return qa.toolCalls(QLatin1String("delete_media")) == 2 && !library.hiddenAssetKeys().contains(QStringLiteral("lib-3")); }));
    EXPECT_EQ(model.activityText(), QStringLiteral("The piece could not be deleted on the server; it is back in My work."));

    // A credential changed in the keychain: the workspace is connected again with it.
    const std::shared_ptr<MCPClient> before = model.clients().at(id);
    run(actions.reconnectWorkspace());
    EXPECT_EQ(model.clients().at(id), before);
    MCPStoredCredential minted = programKey(qa);
    minted.mintedBySignIn = true;
    model.keychain().save(minted.keychainValue(), KeychainStore::providerAccount(id));
    run(actions.reconnectWorkspace());
    ASSERT_TRUE(model.hasClient(id));
    EXPECT_NE(model.clients().at(id), before);
    EXPECT_EQ(model.clients().at(id)->credential(), std::optional<MCPStoredCredential>(minted));
    EXPECT_EQ(model.connectionStatus().at(id).state, ConnectionStatus::State::connected);
    EXPECT_FALSE(actions.isWorkspaceConnecting());
}

TEST(ProgramLibraryService, MyWorksQueryFollowsBothLibrariesPageByPage)
{
    QAService qa;
    qa.reset();
    const RuntimeFolder runtime;
    QTemporaryDir folder;
    AppEnvironment environment = AppEnvironment::forTests(folder.path());
    TessaryRemoteConfiguration document = standInLibraries(qa);
    for (ManagedProviderConfiguration &provider : document.providers)
        provider.library->result.createdAt = {QStringLiteral("created_at"), QStringLiteral("created")};
    environment.configurationSource = std::make_shared<FakeConfigurationSource>(document);
    const QUuid main = programID(kStandInLibraryService);
    const QUuid notes = programID(kStandInLibraryNotes);

    Program program(environment);
    ASSERT_NE(program.model(), nullptr);
    AppModel &model = *program.model();
    LibraryState &library = model.library();
    ProviderConnections &connections = *ProviderConnections::of(model);
    LibraryQuery query(model);
    EXPECT_EQ(query.content(), LibraryContent::emptyLibrary);
    QSignalSpy changed(&query, &LibraryQuery::visibleAssetsChanged);

    connections.selectProvider(main);
    run(connections.connect(main, programKey(qa), false));
    ASSERT_TRUE(waitUntil([&] { return qa.toolCalls(QLatin1String("list_library")) == 1 && !library.libraryIsLoading(); }))
        << "list_library calls: " << qa.toolCalls(QLatin1String("list_library"))
        << ", loading: " << library.libraryIsLoading();
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(programTitles(query.visibleAssets()), (QStringList{"Night drive", "Harbour at dawn"}));
    run(connections.connect(notes, programKey(qa), false));
    ASSERT_TRUE(waitUntil([&] { return qa.toolCalls(QLatin1String("list_media")) == 1 && !library.libraryIsLoading(); }));
    run(library.loadMoreLibrary());
    run(library.loadMoreLibrary());
    ASSERT_FALSE(library.libraryHasMore());

    // Every page joined the list, newest first; each service by its own name.
    EXPECT_EQ(programTitles(query.visibleAssets()), (QStringList{"Margin doodle", "Whiteboard pan", "Sticker sheet",
        "Waves", "Red door", "Rain loop", "Night drive", "Harbour at dawn"}));
    EXPECT_EQ(query.providerNames(), (QStringList{"Notes", "Stand-in"}));
    query.setSelectedProvider(QStringLiteral("Stand-in"));
    query.setSelectedKind(LibraryKindFilter::images);
    EXPECT_EQ(programTitles(query.visibleAssets()), (QStringList{"Red door", "Harbour at dawn"}));
    query.setSortOrder(LibrarySortOrder::title);
    query.setSelectedKind(LibraryKindFilter::all);
    query.setSearchText(QStringLiteral("  R "));
    EXPECT_EQ(programTitles(query.visibleAssets()), (QStringList{"Harbour at dawn", "Night drive", "Rain loop", "Red door"}));

    // A piece hidden on this computer leaves at once; clearing the filters keeps the title order.
    LibraryActions::of(model)->setHidden(query.visibleAssets().front(), true);
    EXPECT_EQ(programTitles(query.visibleAssets()), (QStringList{"Night drive", "Rain loop", "Red door"}));
    query.clearFilters();
    EXPECT_EQ(query.visibleAssets().size(), 7u);
    EXPECT_EQ(query.content(), LibraryContent::grid);
}

TEST(ProgramLibraryService, AnAccountSwitchReadsTheNewAccountsCacheWhileTheWindowGoesOn)
{
    QAService qa;
    qa.reset();
    const RuntimeFolder runtime;
    QTemporaryDir folder;
    AppEnvironment environment = AppEnvironment::forTests(folder.path());
    environment.configurationSource = std::make_shared<FakeConfigurationSource>(standInLibraries(qa));
    const QUuid main = programID(kStandInLibraryService);
    // Each account's cache holds pieces of a provider no server answers for now, so they stay as cached.
    const QUuid elsewhere = QUuid::fromString(QStringLiteral("{9e9e9e9e-0000-4000-8000-00000000000e}"));
    const auto cacheOf = [&](const char *account, const char *title, int count) {
        RemoteLibraryCacheSnapshot snapshot;
        for (int i = 0; i < count; ++i) {
            GeneratedAsset asset;
            asset.id = QUuid::createUuid();
            asset.sourceProviderID = elsewhere;
            asset.title = QString::fromLatin1(title);
            snapshot.assets.push_back(std::move(asset));
        }
        snapshot.totals = {{elsewhere, count}};
        const DataFolders folders(environment.dataRoot, environment.appInfo.bundleId);
        RemoteLibraryStore(folders.accountFolder(QString::fromLatin1(account)), {}).save(snapshot);
    };
    cacheOf("acct-1", "first account's", 1);
    cacheOf("acct-2", "second account's", 10000);

    Program program(environment);
    ASSERT_NE(program.model(), nullptr);
    AppModel &model = *program.model();
    LibraryState &library = model.library();
    ProviderConnections &connections = *ProviderConnections::of(model);
    connections.selectProvider(main);
    run(connections.connect(main, programKey(qa), false));
    ASSERT_TRUE(waitUntil([&] {
        return qa.toolCalls(QLatin1String("list_library")) == 1 && !library.libraryIsLoading()
            && !library.isReadingAccountCache();
    }));
    ASSERT_EQ(library.libraryAccountID(), QStringLiteral("acct-1"));
    EXPECT_EQ(programTitles(library.remoteLibraryAssets()).count(QStringLiteral("first account's")), 1);

    // The service now answers for the second account; its cache's read is held on its worker.
    HeldCacheRead read;
    library.beforeCacheRead = read.hook();
    qa.controlRequest("POST", QStringLiteral("/__workspace"), R"({"accountID": "acct-2"})");
    run(connections.refreshRemoteLibrary());
    ASSERT_TRUE(read.entered());
    EXPECT_EQ(library.libraryAccountID(), QStringLiteral("acct-2"));
    EXPECT_EQ(programRemoteIDs(library), (QStringList{"lib-1", "lib-2"})) << "the refresh ended while the read waits";
    bool fired = false;
    QTimer::singleShot(16, &library, [&fired] { fired = true; });
    EXPECT_TRUE(waitUntil([&] { return fired; })) << "the event loop turns while the cache is read";
    EXPECT_TRUE(library.isReadingAccountCache());

    // The cache arrives beside the page fetched meanwhile, and nothing of the first account.
    read.release();
    ASSERT_TRUE(waitUntil([&] { return !library.isReadingAccountCache() && !library.isApplyingSnapshot(); }));
    const QStringList titles = programTitles(library.remoteLibraryAssets());
    EXPECT_EQ(titles.size(), 10002);
    EXPECT_EQ(titles.count(QStringLiteral("second account's")), 10000);
    EXPECT_EQ(titles.count(QStringLiteral("first account's")), 0);
    EXPECT_EQ(library.libraryTotals().at(elsewhere), 10000);
}
