// The account library refresh with its tool calls scripted in process: which providers are read and with which
// configuration, what a refresh sends, how pages, totals and profiles land in the library state, the problem lines
// and their order, the guard against a second refresh, and an account switch in the middle of a refresh.
#include "LibrarySyncTestSupport.h"

#include "Tessary/model/LocalStores.h"
#include "Tessary/platform/TextForms.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

// The page answers of the two sources in the configuration's shape.
constexpr char kBoardsPage[] = R"({"items": [
    {"id": "b-1", "kind": "image", "url": "https://cdn.example/b1.png"},
    {"id": "b-2", "kind": "video", "url": "https://cdn.example/b2.mp4"},
    {"kind": "image", "url": "https://cdn.example/no-id.png"},
    {"id": "b-local", "kind": "image", "url": "file:///etc/passwd"}],
    "next": "after-2", "more": true, "total": 9})";
// The page names its own account with an id and carries no cursor, so Alpha's account can be read
// without a profile call and Alpha adds 1 to the remote total.
constexpr char kAlphaPage[] = R"({"items": [{"id": "a-1", "kind": "audio", "url": "https://alpha.example/a1.mp3"}],
    "more": false, "total": 1, "account": {"id": "alpha-7", "email": "alpha@example.com"}})";
// The id is the same "acct-1" that several tests set as the library account beforehand, so reading
// this profile there causes no account switch. The balance of 42 is what the workspace's credits
// are checked against.
constexpr char kBoardsProfile[] = R"({"account": {"id": "acct-1", "email": "person@example.com"}, "balance_credits": 42})";

} // namespace

// Each case edits a copy of the test configuration, builds a fixture from it and compares
// librarySources() by name and list tool. No refresh runs. A borrowing source keeps its own name
// but reads with the lender's list tool, which is why both vectors are checked.
TEST(LibrarySources, ManagedLibrariesInOrderThenTheWorkspaceProviderWithABorrowedConfiguration)
{
    // configured leaves the document's workspace role as it is, selectedProvider adds a provider
    // of the user's own and selects it, and none removes the role from the first provider.
    enum class Workspace { configured, selectedProvider, none };
    struct Case {
        const char *what;
        Workspace workspace;
        // Runs on the document before the fixture is built from it. It is empty where the case
        // needs no edit, and calling an empty std::function would throw, so the loop tests it
        // first.
        std::function<void(TessaryRemoteConfiguration &)> change;
        std::vector<QString> names;
        // The list tool each source reads with.
        std::vector<QString> listTools;
    };
    const Case cases[] = {
        {"the workspace's provider is a source itself", Workspace::configured, {}, {"Boards", "Alpha"},
            {"list_generations", "list_alpha"}},
        {"no workspace", Workspace::none, {}, {"Boards", "Alpha"}, {"list_generations", "list_alpha"}},
        {"the selected provider serves the workspace: it borrows the configured workspace provider's library, even a "
         "disabled one",
            Workspace::selectedProvider,
            [](TessaryRemoteConfiguration &document) { document.providers[0].library->enabled = false; },
            {"Alpha", "Own"}, {"list_alpha", "list_generations"}},
        {"the configured workspace provider has no library: the first enabled library is borrowed",
            Workspace::selectedProvider,
            [](TessaryRemoteConfiguration &document) { document.providers[0].library.reset(); }, {"Alpha", "Own"},
            {"list_alpha", "list_alpha"}},
        {"the first enabled library is borrowed even from a disabled provider", Workspace::selectedProvider,
            [](TessaryRemoteConfiguration &document) {
                // With the first two libraries out of the way, the third provider's is the first
                // enabled one. It lends its list_closed to Own, yet that provider does not appear
                // as a source itself.
                document.providers[0].library.reset();
                document.providers[1].library->enabled = false;
            },
            {"Own"}, {"list_closed"}},
        {"no enabled library to borrow", Workspace::selectedProvider,
            [](TessaryRemoteConfiguration &document) {
                // All three libraries are now missing or disabled. Own has nothing to borrow and
                // is left out of the sources altogether, rather than listed without a library.
                document.providers[0].library.reset();
                document.providers[1].library->enabled = false;
                document.providers[2].library->enabled = false;
            },
            {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TessaryRemoteConfiguration document = libraryTestConfiguration();
        if (c.change)
            c.change(document);
        // Without the role there is no workspace provider, but Boards still has an enabled library
        // of its own, so the expected sources are the same as in the first case.
        if (c.workspace == Workspace::none)
            document.providers[0].roles.reset();
        // The fixture takes the document when it is constructed, so every edit to the
        // configuration has to come before this line.
        LibrarySyncFixture fixture(document);
        // The provider must be in the model before it is connected and selected. The three tools
        // it publishes do not include the list tool it borrows, so the expected sources show that
        // a source is named whether or not its server lists the tool.
        if (c.workspace == Workspace::selectedProvider) {
            const MCPProvider own = ownProvider("Own", "https://own.example.com/mcp");
            auto providers = fixture.model->providers();
            providers.push_back(own);
            fixture.model->setProviders(providers);
            fixture.connect(own.id, {"list_films", "read_scenes", "film_status"});
            fixture.features.connections->selectProvider(own.id);
            // Checks the setup itself: if the selection had not moved the workspace to Own, the
            // expectations below would be about another situation.
            ASSERT_EQ(fixture.projects->currentStoryboardWorkspace()->providerId, own.id);
        }
        std::vector<QString> names;
        std::vector<QString> listTools;
        for (const LibrarySource &source : fixture.sync->librarySources()) {
            names.push_back(source.name);
            // Guards the dereference in the next line; a failed ASSERT leaves the whole test, not
            // just this case.
            ASSERT_TRUE(source.library);
            listTools.push_back(source.library->listTool);
        }
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(listTools, c.listTools);
    }
}

// The starting list holds pieces of two sources, of a provider that is no source and of none at
// all. The old Boards and Alpha pieces go, the others keep their relative order, and the new first
// pages follow them in source order: gone-1, local, then b-1, b-2 and a-1.
TEST(LibrarySync, ARefreshReplacesEachProvidersPartByItsFirstPageAndKeepsTheOthersInPlace)
{
    LibrarySyncFixture fixture;
    const QUuid boards = fixture.workspaceProvider();
    const QUuid alpha = libraryID(kAlphaProvider);
    const QUuid gone = QUuid::createUuid();
    fixture.connectBoards();
    fixture.connectLibrary(alpha, {"list_alpha"});
    fixture.storeWorkspaceKey();
    LibraryState &library = fixture.model->library();
    // The account the workspace answers for is the one shown.
    library.setLibraryAccountID(QStringLiteral("acct-1"));
    // Pages one to three of Boards from before, between the other providers' pieces.
    library.setRemoteLibraryAssets({keptAsset(gone, "gone-1"), keptAsset(boards, "b-old-1"), keptAsset(std::nullopt, "local"),
        keptAsset(boards, "b-old-2"), keptAsset(alpha, "a-old"), keptAsset(boards, "b-old-3")});
    // An empty page gives the vanished provider a total of 4 and leaves gone-1 in the list. As no
    // refresh reads this provider, both must outlast the one below.
    library.applyLibraryPage(ProviderLibraryPage{{}, std::nullopt, false, 4, {}}, gone);
    fixture.answerJSON("list_generations", kBoardsPage);
    fixture.answerJSON("account_profile", kBoardsProfile);
    fixture.answerJSON("list_alpha", kAlphaPage);

    fixture.refresh();

    // One provider after the other, each with its page call and (where listed) its profile call.
    EXPECT_EQ(fixture.calledTools(), (std::vector<QString>{"account_profile", "list_generations", "list_alpha"}));
    // The profile call goes out before the page call of the same provider and has no arguments.
    EXPECT_EQ(fixture.calls[0], (LibraryToolCall{"account_profile", {}, 20.0, true}));
    EXPECT_EQ(fixture.calls[1], (LibraryToolCall{"list_generations",
                                    {{"limit", JSONValue(2)}, {"kind", JSONValue(QStringLiteral("all"))}}, std::nullopt, false}));
    // Alpha asks for 3 items where Boards asked for 2: each source sends its own limit.
    EXPECT_EQ(fixture.calls[2].arguments, (JSONValue::Object{{"limit", JSONValue(3)}, {"kind", JSONValue(QStringLiteral("all"))}}));

    // The item without id and the one whose media lies in a local file are left out.
    EXPECT_EQ(fixture.remoteIDs(), (QStringList{"gone-1", "local", "b-1", "b-2", "a-1"}));
    // Alpha has no entry because its page says there is no more and names no cursor.
    EXPECT_EQ(library.libraryCursors(), (std::map<QUuid, QString>{{boards, QStringLiteral("after-2")}}));
    EXPECT_EQ(library.libraryProvidersWithMore(), QSet<QUuid>{boards});
    EXPECT_TRUE(library.libraryHasMore());
    // The total of a provider that is no longer a source still counts.
    EXPECT_EQ(library.libraryRemoteTotal(), 9 + 1 + 4);
    EXPECT_EQ(library.librarySyncError(), std::nullopt);
    EXPECT_TRUE(library.libraryLastSyncedAt().has_value());
    EXPECT_FALSE(library.libraryIsLoading());
    // The accounts: Boards' from its profile call, Alpha's from its page.
    EXPECT_EQ(library.connectedAccounts().at(boards).accountID, QStringLiteral("acct-1"));
    EXPECT_EQ(library.connectedAccounts().at(alpha).email, QStringLiteral("alpha@example.com"));
    // The workspace's profile carried the balance.
    EXPECT_EQ(fixture.credits->storyChatBalance(), 42.0);
}

// Two refreshes run over the same state, the first with Alpha failing and the second with Alpha
// answering. This shows that a failure deletes nothing and that the kept pieces do not pile up
// beside the new ones later.
TEST(LibrarySync, AProviderWhosePageFailsKeepsItsPiecesInPlaceUntilItsNextReadablePageReplacesThem)
{
    LibrarySyncFixture fixture;
    const QUuid boards = fixture.workspaceProvider();
    const QUuid alpha = libraryID(kAlphaProvider);
    fixture.connectBoards();
    fixture.connectLibrary(alpha, {"list_alpha"});
    fixture.storeWorkspaceKey();
    LibraryState &library = fixture.model->library();
    library.setLibraryAccountID(QStringLiteral("acct-1"));
    // Three pages of Boards and two of Alpha from before.
    library.setRemoteLibraryAssets({keptAsset(boards, "b-old-1"), keptAsset(alpha, "a-old-1"), keptAsset(boards, "b-old-2"),
        keptAsset(alpha, "a-old-2"), keptAsset(boards, "b-old-3")});
    // Alpha starts with a cursor, more pages and a total of 6, so the checks after the failed page
    // can tell what is kept from what is dropped.
    library.applyLibraryPage(ProviderLibraryPage{{}, QStringLiteral("a-page-3"), true, 6, {}}, alpha);
    fixture.answerJSON("list_generations", kBoardsPage);
    fixture.answerJSON("account_profile", kBoardsProfile);
    fixture.answerError("list_alpha", "Library offline");

    fixture.refresh();
    // Boards' part is its first page; Alpha's pieces and total stay, its next page waits for a readable one.
    EXPECT_EQ(fixture.remoteIDs(), (QStringList{"a-old-1", "a-old-2", "b-1", "b-2"}));
    EXPECT_EQ(library.librarySyncError(), QStringLiteral("Alpha: Library offline"));
    EXPECT_EQ(library.libraryTotals().at(alpha), 6);
    // Alpha had more pages before, but after its failed page it is no longer offered for loading
    // further ones, although its pieces and its total stay.
    EXPECT_EQ(library.libraryProvidersWithMore(), QSet<QUuid>{boards});

    fixture.answerJSON("list_alpha", kAlphaPage);
    fixture.refresh();
    // Both old Alpha pieces give way to a-1, which lands behind the Boards pieces although the old
    // ones stood in front of them. The total drops from 6 to 1 and the problem line disappears.
    EXPECT_EQ(fixture.remoteIDs(), (QStringList{"b-1", "b-2", "a-1"}));
    EXPECT_EQ(library.librarySyncError(), std::nullopt);
    EXPECT_EQ(library.libraryTotals().at(alpha), 1);
}

// A provider counts as having more only if its page both says so and names a cursor; either one
// alone ends the paging. The total is handled apart from that and is only replaced when the page
// brings one.
TEST(LibrarySync, PagingFactsFollowTheLastPageOfEachProvider)
{
    struct Case {
        const char *what;
        const char *page;
        bool more;
        // The expected sum over both providers: 7 from the page plus Alpha's 1 gives 8, and
        // without a total in the page the earlier 50 plus 1 gives 51.
        qint64 total;
    };
    // Boards had a cursor and a total of 50 before; Alpha's total of 1 stays throughout.
    const Case cases[] = {
        {"more with a cursor", R"({"items": [], "more": true, "next": "c-2", "total": 7})", true, 8},
        {"more without a cursor is the last page", R"({"items": [], "more": true, "total": 7})", false, 8},
        {"a cursor without more is the last page", R"({"items": [], "more": false, "next": "c-2"})", false, 51},
        {"a page without a total keeps the last one", R"({"items": [], "more": true, "next": "c-2"})", true, 51},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LibrarySyncFixture fixture;
        const QUuid boards = fixture.workspaceProvider();
        // Only the list tool is published, so no profile call is made and none has to be scripted.
        fixture.connectBoards({"list_generations"});
        LibraryState &library = fixture.model->library();
        // The earlier cursor and total make leftovers visible: in the two cases that end the
        // paging, the cursor "old" must be gone as well.
        library.applyLibraryPage(ProviderLibraryPage{{}, QStringLiteral("old"), true, 50, {}}, boards);
        library.applyLibraryPage(ProviderLibraryPage{{}, std::nullopt, false, 1, {}}, libraryID(kAlphaProvider));
        // The lambda copies the pointer, not the text. That is enough because the pages are string
        // literals, which live as long as the program.
        fixture.answers[QStringLiteral("list_generations")] = [page = c.page] { return jsonResult(page); };
        fixture.refresh();
        EXPECT_EQ(library.libraryHasMore(), c.more);
        EXPECT_EQ(library.libraryProvidersWithMore().contains(boards), c.more);
        // In the third case the page does name a cursor, but it is not stored, since the page says
        // there is no more.
        EXPECT_EQ(library.libraryCursors().count(boards), c.more ? 1u : 0u);
        EXPECT_EQ(library.libraryRemoteTotal(), c.total);
        qint64 sum = 0;
        // The remote total has to agree with the totals per provider, whatever the page left out.
        for (const auto &[id, total] : library.libraryTotals())
            sum += total;
        EXPECT_EQ(library.libraryRemoteTotal(), sum);
    }
}

// Each script runs on a state that already has a Boards piece and a total of 5. Lines follow the
// sources, and within one source the page's line precedes the account's, although the profile call
// is sent first.
TEST(LibrarySync, ProblemLinesComeInSourceOrderAndOnlyAReadablePageStampsTheSync)
{
    const QUuid boards = libraryID(kWorkspaceProvider);
    struct Case {
        const char *what;
        // Runs after the kept state is set and before the refresh. It may also connect Alpha,
        // which decides whether Alpha can add a line or a readable page.
        std::function<void(LibrarySyncFixture &)> script;
        QString error;
        bool stamped;
    };
    const Case cases[] = {
        {"page and profile fail, the other provider lacks its list tool",
            [](LibrarySyncFixture &fixture) {
                // A call that fails in transport, as opposed to an answer marked as an error: its
                // line is built from the status and the text, giving "Server error 503: down"
                // behind the provider's name.
                fixture.answerFailure("list_generations", MCPClientError::transport(503, QStringLiteral("down")));
                fixture.answerError("account_profile", "The account is locked.");
                // Alpha is connected but publishes only another tool, so it gets the line about
                // the unpublished list tool instead of a failed call.
                fixture.connectLibrary(libraryID(kAlphaProvider), {"alpha_profile"});
            },
            "Boards: Server error 503: down\nBoards account: The account is locked.\nAlpha has not published list_alpha "
            "yet. Reconnect after it is updated.",
            false},
        {"a page that is no list and an unreadable profile",
            [](LibrarySyncFixture &fixture) {
                // The answer is valid JSON, but "items" is a string and not a list, so the page
                // counts as unreadable and not as an empty one that would clear the kept piece.
                fixture.answerJSON("list_generations", R"({"items": "none"})");
                // An error without text still makes a line, which then ends right after the prefix
                // "Boards account: ".
                fixture.answerError("account_profile", "");
                // This one readable page is enough to stamp the sync, although both Boards calls
                // fail.
                fixture.answerJSON("list_alpha", kAlphaPage);
                fixture.connectLibrary(libraryID(kAlphaProvider), {"list_alpha"});
            },
            "Boards: The server's answer could not be read.\nBoards account: ", true},
        {"a page marked as an error; a provider without client or server information says nothing",
            [](LibrarySyncFixture &fixture) {
                fixture.answerError("list_generations", "Library offline");
                // The profile is readable here and the page is not; the case expects no stamp, so
                // a profile alone does not count as a sync.
                fixture.answerJSON("account_profile", kBoardsProfile);
                // Server information is set without connecting the provider. Alpha is then passed
                // over without a line, unlike a connected provider that lacks the tool.
                fixture.features.connections->setServerInfo(libraryID(kAlphaProvider), serverWithTools({tool("list_alpha")}));
            },
            "Boards: Library offline", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LibrarySyncFixture fixture;
        fixture.connectBoards();
        LibraryState &library = fixture.model->library();
        library.setLibraryAccountID(QStringLiteral("acct-1"));
        library.setRemoteLibraryAssets({keptAsset(boards, "kept")});
        // The total of 5 is there to be checked after the refresh; a failed page must not reset
        // it.
        library.applyLibraryPage(ProviderLibraryPage{{}, std::nullopt, false, 5, {}}, boards);
        c.script(fixture);
        fixture.refresh();
        EXPECT_EQ(library.librarySyncError(), c.error);
        EXPECT_EQ(library.libraryLastSyncedAt().has_value(), c.stamped);
        // A provider whose page failed keeps what it had.
        EXPECT_TRUE(fixture.remoteIDs().contains(QStringLiteral("kept")));
        EXPECT_EQ(library.libraryTotals().at(boards), 5);
        EXPECT_FALSE(library.libraryIsLoading());
    }
}

// Even with nothing to read, the refresh clears the paging facts and writes the totals it holds to
// the account's cache.
TEST(LibrarySync, WithoutSourcesARefreshEndsAtOnceAndStillSavesTheCache)
{
    TessaryRemoteConfiguration document = libraryTestConfiguration();
    // Removing the role as well as both libraries matters: a workspace provider without a library
    // could otherwise borrow one, as the source cases show.
    document.providers[0].roles.reset();
    document.providers[0].library.reset();
    document.providers[1].library.reset();
    LibrarySyncFixture fixture(document);
    LibraryState &library = fixture.model->library();
    library.setLibraryAccountID(QStringLiteral("acct-1"));
    // Gives Alpha a cursor, more pages and a total of 3 although it is no longer a source.
    // Afterwards the offer of more pages is gone, while the 3 must reach the saved file.
    library.applyLibraryPage(ProviderLibraryPage{{}, QStringLiteral("c"), true, 3, {}}, libraryID(kAlphaProvider));
    fixture.refresh();
    EXPECT_TRUE(fixture.calls.empty());
    EXPECT_EQ(library.librarySyncError(), std::nullopt);
    EXPECT_FALSE(library.libraryHasMore());
    EXPECT_FALSE(library.libraryLastSyncedAt().has_value());
    // The file may appear only after the refresh has ended, so the test waits for it. The ASSERT
    // also protects the dereference that follows.
    ASSERT_TRUE(waitUntil([&] { return library.remoteLibraryStore()->load().has_value(); }));
    EXPECT_EQ(library.remoteLibraryStore()->load()->totals.at(libraryID(kAlphaProvider)), 3);
}

// The loading flag is the guard: a refresh that finds it set returns without a call, whether
// another refresh or a load of further pages set it.
TEST(LibrarySync, ARefreshAskedForWhileALibraryLoadRunsSendsNothing)
{
    LibrarySyncFixture fixture;
    // With the list tool alone, a refresh makes exactly one call, so any second call counted below
    // would come from a refresh that got past the guard.
    fixture.connectBoards({"list_generations"});
    fixture.answerJSON("list_generations", kBoardsPage);
    // The gate holds back the scripted answer, which keeps the first refresh open in the middle of
    // its call.
    fixture.gate.emplace();
    // The refresh has already reached its tool call when this returns, as the next check shows.
    // The task is kept so that it can be run to its end once the gate opens.
    auto first = fixture.sync->refreshRemoteLibrary();
    ASSERT_EQ(fixture.calls.size(), 1u);
    EXPECT_TRUE(fixture.model->library().libraryIsLoading());

    // Through the connections' hook too, as a provider connecting starts it.
    run(fixture.sync->refreshRemoteLibrary());
    run(fixture.features.connections->refreshRemoteLibrary());
    EXPECT_EQ(fixture.calls.size(), 1u);

    // The gate has to open before the first refresh is run to its end, which would otherwise wait
    // for an answer that never comes.
    fixture.gate->complete();
    run(std::move(first));
    EXPECT_EQ(fixture.remoteIDs(), (QStringList{"b-1", "b-2"}));
    EXPECT_FALSE(fixture.model->library().libraryIsLoading());
    // A load of further pages keeps it out as well.
    fixture.model->library().setLibraryIsLoading(true);
    run(fixture.sync->refreshRemoteLibrary());
    EXPECT_EQ(fixture.calls.size(), 1u);
}

// The page's account wins only if it has an id. The two answers are never mixed: the first case
// expects no email although the profile has one, and the second takes both id and email from the
// profile and drops the page's email.
TEST(LibrarySync, TheAccountComesFromThePageWhenItNamesOneElseFromTheProfileCall)
{
    struct Case {
        const char *what;
        const char *page;
        // Every case sets it, and the loop dereferences it without a check, so a new case must
        // give a profile text too.
        std::optional<const char *> profile;
        ConnectedAccountProfile expected;
    };
    const QUuid boards = libraryID(kWorkspaceProvider);
    // Builds the expected record with the provider's id and name filled in. In the last case that
    // is all there is: a profile that names no account still leaves a record for the provider.
    const auto profile = [&](std::optional<QString> id, std::optional<QString> email) {
        return ConnectedAccountProfile{boards, QStringLiteral("Boards"), std::move(id), std::move(email), std::nullopt, std::nullopt};
    };
    const Case cases[] = {
        {"the page names the account", R"({"items": [], "account": {"id": "page-acct"}})", kBoardsProfile,
            profile(QStringLiteral("page-acct"), std::nullopt)},
        {"the page's account has no id", R"({"items": [], "account": {"email": "page@example.com"}})", kBoardsProfile,
            profile(QStringLiteral("acct-1"), QStringLiteral("person@example.com"))},
        {"the profile names no account", R"({"items": []})", R"({"credits": {"balance": 3}})", profile(std::nullopt, std::nullopt)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LibrarySyncFixture fixture;
        fixture.connectBoards();
        fixture.answers[QStringLiteral("list_generations")] = [page = c.page] { return jsonResult(page); };
        fixture.answers[QStringLiteral("account_profile")] = [text = *c.profile] { return jsonResult(text); };
        fixture.refresh();
        EXPECT_EQ(fixture.model->library().connectedAccounts().at(boards), c.expected);
    }
}

// The switch happens inside the refresh, when the profile names another account. Boards' page is
// already part of that refresh, so it must end up in the second account's library and not be lost
// when that account's cache is read.
TEST(LibrarySync, AnAccountSwitchDuringARefreshShowsNothingOfTheFirstAccount)
{
    LibrarySyncFixture fixture;
    const QUuid boards = fixture.workspaceProvider();
    const QUuid alpha = libraryID(kAlphaProvider);
    fixture.model->setSelectedProviderID(boards);
    fixture.connectBoards();
    fixture.connectLibrary(alpha, {"list_alpha"});
    LibraryState &library = fixture.model->library();

    // Each account's cached library on disk.
    const auto cached = [&](const char *account, std::vector<GeneratedAsset> assets, qint64 alphaTotal) {
        RemoteLibraryCacheSnapshot snapshot;
        snapshot.assets = std::move(assets);
        snapshot.totals = {{alpha, alphaTotal}};
        RemoteLibraryStore(fixture.model->folders().accountFolder(QString::fromLatin1(account)), {}).save(snapshot);
    };
    // The two caches differ in every id and in Alpha's total, 11 against 22, so anything left over
    // from the wrong account shows up. Neither gives a total for Boards.
    cached("acct-1", {keptAsset(alpha, "first-alpha"), keptAsset(boards, "first-boards")}, 11);
    cached("acct-2", {keptAsset(alpha, "second-alpha"), keptAsset(boards, "second-boards")}, 22);
    // Setting the account starts reading its cache from disk, so both files must have been written
    // before this, and the list is only compared once the reading has ended.
    library.setLibraryAccountID(QStringLiteral("acct-1"));
    ASSERT_TRUE(waitUntil([&] { return !library.isReadingAccountCache(); }));
    ASSERT_EQ(fixture.remoteIDs(), (QStringList{"first-alpha", "first-boards"}));

    // The workspace now answers for the second account; Alpha's page fails.
    fixture.answerJSON("list_generations", kBoardsPage);
    // This id differs from the current "acct-1" and is what triggers the switch.
    fixture.answerJSON("account_profile", R"({"account": {"id": "acct-2"}})");
    fixture.answerError("list_alpha", "Alpha is down");
    fixture.refresh();

    EXPECT_EQ(library.libraryAccountID(), QStringLiteral("acct-2"));
    // The switch starts another cache read that can outlast the refresh, so the list is final only
    // after this wait.
    ASSERT_TRUE(waitUntil([&] { return !library.isReadingAccountCache(); }));
    // The second account's cache with the page just fetched in place of its Boards part; nothing of the first.
    EXPECT_EQ(fixture.remoteIDs(), (QStringList{"second-alpha", "b-1", "b-2"}));
    // Alpha's 22 comes from the second account's cache because its page failed, and Boards' 9 from
    // the page just fetched.
    EXPECT_EQ(library.libraryTotals(), (std::map<QUuid, qint64>{{alpha, 22}, {boards, 9}}));
    EXPECT_EQ(library.libraryCursors(), (std::map<QUuid, QString>{{boards, QStringLiteral("after-2")}}));
    EXPECT_EQ(library.connectedAccounts().at(boards).accountID, QStringLiteral("acct-2"));
    // The refresh's problem line survives the switch and the reading of the new cache.
    EXPECT_EQ(library.librarySyncError(), QStringLiteral("Alpha: Alpha is down"));
    // The refresh's save goes to the second account's file; the first account's stays as it was.
    ASSERT_TRUE(waitUntil([&] { return library.remoteLibraryStore()->load()->assets.size() == 3; }));
    // Reads the first account's folder through a store of its own, as the library's store now
    // belongs to the second account. Two pieces, not three, show that the refresh did not save
    // here.
    const auto first = RemoteLibraryStore(fixture.model->folders().accountFolder(QStringLiteral("acct-1")), {}).load();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->assets.size(), 2u);
}
