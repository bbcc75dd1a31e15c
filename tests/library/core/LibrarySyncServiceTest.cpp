// The account library refresh against the local stand-in: two providers, each with a library of its own shape and
// an account tool, read page by page; and the stand-in's faults (a tool not published, a failing page, a failing
// profile, more pages without a cursor) as the lines and paging facts they become.
#include "tests/model/connections/ConnectionsServiceSupport.h"

#include "Tessary/library/core/LibrarySync.h"
#include "Tessary/model/ProviderLibraryParser.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace tessary;
using namespace tessary::test;

namespace {

constexpr char kServiceProvider[] = "{5a5a5a5a-0000-4000-8000-00000000000a}";
constexpr char kNotesProvider[] = "{6b6b6b6b-0000-4000-8000-00000000000b}";

// The stand-in's library, with its account profile tool.
ProviderLibraryConfiguration serviceLibrary()
{
    ProviderLibraryConfiguration library = standInLibrary();
    library.profileTool = QStringLiteral("account_profile");
    library.result.accountID = {QStringLiteral("id")};
    return library;
}

ProviderLibraryConfiguration notesLibrary()
{
    ProviderLibraryConfiguration library;
    library.enabled = true;
    library.profileTool = QStringLiteral("get_account");
    library.listTool = QStringLiteral("list_media");
    library.pageSize = 2;
    library.arguments.cursor = QStringLiteral("page");
    library.arguments.limit = QStringLiteral("limit");
    auto &names = library.result;
    names.items = {QStringLiteral("media")};
    names.nextCursor = {QStringLiteral("next")};
    names.hasMore = {QStringLiteral("more")};
    names.totalCount = {QStringLiteral("count")};
    names.account = {QStringLiteral("owner")};
    names.id = {QStringLiteral("id")};
    names.kind = {QStringLiteral("type")};
    names.title = {QStringLiteral("name")};
    names.mediaURL = {QStringLiteral("link")};
    names.createdAt = {QStringLiteral("created")};
    names.accountID = {QStringLiteral("user_id")};
    names.email = {QStringLiteral("email")};
    names.accountName = {QStringLiteral("display_name")};
    return library;
}

// The stand-in's two providers as managed providers with their libraries.
TessaryRemoteConfiguration standInLibraries(const QAService &service)
{
    auto main = managedProvider(kServiceProvider, "Stand-in");
    main.endpoint.url = service.httpEndpoint();
    main.library = serviceLibrary();
    auto notes = managedProvider(kNotesProvider, "Notes");
    notes.endpoint.url = QUrl(service.httpBase().toString() + QStringLiteral("/notes-mcp"));
    notes.library = notesLibrary();
    auto document = configuration("1", {main, notes});
    document.routing.media.allowedSchemes = {QStringLiteral("https")};
    return document;
}

// The arguments of every call of a notes provider's tool, in order.
std::vector<QJsonObject> notesToolArguments(const QAService &service, const char *tool)
{
    std::vector<QJsonObject> calls;
    for (const QAServiceLogEntry &entry : service.log(0, QStringLiteral("/notes-mcp"))) {
        const QJsonObject body = QJsonDocument::fromJson(entry.body).object();
        const QJsonObject params = body.value(QStringLiteral("params")).toObject();
        if (body.value(QStringLiteral("method")).toString() == QLatin1String("tools/call")
            && params.value(QStringLiteral("name")).toString() == QLatin1String(tool))
            calls.push_back(params.value(QStringLiteral("arguments")).toObject());
    }
    return calls;
}

QUuid providerID(const char *text)
{
    return QUuid::fromString(QString::fromLatin1(text));
}

struct LibraryServiceFixture : ServiceFixture {
    LibraryServiceFixture()
        : ServiceFixture(standInLibraries(QAService()))
    {
    }

    // Connects both providers (without keeping the key) and attaches the refresh.
    void connectBoth(const QJsonObject &scenario = {})
    {
        if (!scenario.isEmpty())
            service.setScenario(scenario);
        auto &connections = start();
        sync = LibrarySync::attach(*model);
        for (const char *id : {kServiceProvider, kNotesProvider}) {
            run(connections.connect(providerID(id), key(), false));
            ASSERT_EQ(model->connectionStatus().at(providerID(id)).state, ConnectionStatus::State::connected);
        }
        // A connection starts a refresh of its own; the cases start theirs when those have ended.
        ASSERT_TRUE(waitUntil([&] { return !model->library().libraryIsLoading(); }));
        service.controlRequest("DELETE", QStringLiteral("/__log"));
    }

    [[nodiscard]] QStringList remoteIDs() const
    {
        QStringList ids;
        for (const auto &asset : model->library().remoteLibraryAssets())
            ids.append(asset.remoteID.value_or(QString()));
        return ids;
    }

    LibrarySync *sync = nullptr;
};

} // namespace

TEST(LibrarySyncService, TwoProvidersSyncTheirFirstPagesAndLoadTheRestPageByPage)
{
    LibraryServiceFixture fixture;
    fixture.connectBoth();
    LibraryState &library = fixture.model->library();
    const QUuid main = providerID(kServiceProvider);
    const QUuid notes = providerID(kNotesProvider);

    run(fixture.sync->refreshRemoteLibrary());
    EXPECT_EQ(fixture.remoteIDs(), (QStringList{"lib-1", "lib-2", "note-media-1", "note-media-2"}));
    EXPECT_EQ(library.libraryRemoteTotal(), 5 + 3);
    EXPECT_EQ(library.libraryCursors(),
        (std::map<QUuid, QString>{{main, QStringLiteral("after-2")}, {notes, QStringLiteral("page-2")}}));
    EXPECT_EQ(library.librarySyncError(), std::nullopt);
    EXPECT_EQ(library.connectedAccounts().at(main).email, QStringLiteral("person@example.com"));
    const ConnectedAccountProfile &notesAccount = library.connectedAccounts().at(notes);
    EXPECT_EQ(notesAccount.accountID, QStringLiteral("notes-user-7"));
    EXPECT_EQ(notesAccount.name, QStringLiteral("Notes person"));
    EXPECT_EQ(library.remoteLibraryAssets()[2].kind, MediaKind::image);
    EXPECT_EQ(library.remoteLibraryAssets()[3].title, QStringLiteral("Whiteboard pan"));
    EXPECT_EQ(fixture.service.toolArguments(QLatin1String("list_library")),
        (std::vector<QJsonObject>{{{"limit", 2}, {"kind", "all"}}}));
    EXPECT_EQ(notesToolArguments(fixture.service, "list_media"), (std::vector<QJsonObject>{{{"limit", 2}}}));
    EXPECT_EQ(fixture.service.toolCalls(QLatin1String("get_account")), 1);

    // Further pages follow the first ones (the providers with more in no particular order).
    run(library.loadMoreLibrary());
    run(library.loadMoreLibrary());
    QStringList further = fixture.remoteIDs().mid(4);
    further.sort();
    EXPECT_EQ(fixture.remoteIDs().mid(0, 4), (QStringList{"lib-1", "lib-2", "note-media-1", "note-media-2"}));
    EXPECT_EQ(further, (QStringList{"lib-3", "lib-4", "lib-5", "note-media-3"}));
    EXPECT_EQ(fixture.remoteIDs().indexOf(QStringLiteral("lib-5")), 7);
    EXPECT_FALSE(library.libraryHasMore());
    EXPECT_EQ(notesToolArguments(fixture.service, "list_media"),
        (std::vector<QJsonObject>{{{"limit", 2}}, {{"limit", 2}, {"page", "page-2"}}}));

    // A refresh brings each provider back to its first page.
    run(fixture.sync->refreshRemoteLibrary());
    EXPECT_EQ(fixture.remoteIDs(), (QStringList{"lib-1", "lib-2", "note-media-1", "note-media-2"}));
    EXPECT_TRUE(library.libraryHasMore());
}

TEST(LibrarySyncService, TheStandInsFaultsBecomeProblemLinesInOrder)
{
    struct Case {
        const char *what;
        QJsonObject scenario;
        // Set before the connections: a hidden tool is left out of the tool list a session is opened with.
        bool beforeConnecting;
        std::optional<QString> error;
        QStringList ids;
        bool more;
    };
    const Case cases[] = {
        {"the second provider has not published its list tool",
            QJsonObject{{"libraryHiddenTools", QJsonArray{"list_media"}}}, true,
            QStringLiteral("Notes has not published list_media yet. Reconnect after it is updated."),
            {"lib-1", "lib-2"}, true},
        {"the second provider's page and profile fail",
            QJsonObject{{"libraryFailingPages", QJsonArray{"list_media"}}, {"libraryFailingProfiles", QJsonArray{"get_account"}}},
            false,
            QStringLiteral("Notes: The library is not available right now.\nNotes account: The account could not be read."),
            {"lib-1", "lib-2"}, true},
        {"pages say more without naming a cursor", QJsonObject{{"libraryMoreWithoutCursor", true}}, false, std::nullopt,
            {"lib-1", "lib-2", "note-media-1", "note-media-2"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LibraryServiceFixture fixture;
        fixture.connectBoth(c.beforeConnecting ? c.scenario : QJsonObject());
        if (!c.beforeConnecting)
            fixture.service.setScenario(c.scenario);
        // Whatever the connections' own refreshes brought is replaced by this one's first pages.
        fixture.model->library().setRemoteLibraryAssets({});
        run(fixture.sync->refreshRemoteLibrary());
        const LibraryState &library = fixture.model->library();
        EXPECT_EQ(library.librarySyncError(), c.error);
        EXPECT_EQ(fixture.remoteIDs(), c.ids);
        EXPECT_EQ(library.libraryHasMore(), c.more);
        EXPECT_TRUE(library.libraryLastSyncedAt().has_value());
    }
}
