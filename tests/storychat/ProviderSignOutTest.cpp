// The local sign-out of one provider, step by step: what it does to the welcome screen, the selection, the local
// library, the remote library with its totals and the connection state, for the service provider, the selected
// provider and another one.
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"

#include "Tessary/billing/Credits.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/ManagedAccountSignIn.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/storychat/ProviderSignOut.h"
#include "Tessary/ui/ShellRequests.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

// Signs one of three connected providers out of a fully populated model and compares what is left
// with what that provider owned. The fixture first gives each provider a connection, an account, a
// total, a remote asset and more pages to load, and sets the welcome, connection and provider
// manager flags to the opposite of what the service's sign-out should leave. Assets made without a
// provider stand for items that no sign-out of a single provider may take from the remote list.
// Signing out destroys this state, so each case builds a new fixture.
GeneratedAsset signOutAsset(std::optional<QUuid> provider, const char *title)
{
    GeneratedAsset asset;
    asset.id = QUuid::createUuid();
    asset.sourceProviderID = std::move(provider);
    asset.title = QString::fromLatin1(title);
    return asset;
}

// Adds two providers of its own to the service provider that the base fixture supplies, and
// selects one of them. That keeps "is the service" and "is selected" apart, so the effects of each
// can be told from the other.
struct SignOutFixture : StoryboardFixture {
    SignOutFixture()
    {
        WorkspaceToolHub::attach(*model);
        credits = Credits::attach(*model);
        shell = ShellRequests::attach(*model);
        // The callback keeps a pointer to this fixture, so the fixture must stay where it was
        // built.
        credits->recordEvent = [this](const QString &event) { events.push_back(event); };
        // A copy that is extended and set back, which keeps the providers already in the model.
        auto list = model->providers();
        for (const QUuid &id : {selected, other})
            list.push_back(MCPProvider{id, QStringLiteral("Own"), QUrl(QStringLiteral("https://own.example.com/mcp")),
                MCPProvider::Authentication(), false});
        model->setProviders(list);
        for (const QUuid &id : {workspaceProvider(), selected, other}) {
            connect(id, {"list_films"});
            model->setConnectionStatus(id, ConnectionStatus::connected(1));
        }
        features.connections->selectProvider(selected);

        LibraryState &library = model->library();
        library.setLibraryAccountID(QStringLiteral("acct-1"));
        library.setAssets({signOutAsset(std::nullopt, "local")});
        // The id is read back from the library, so the assets have to be set first.
        library.setSelectedAssetID(library.assets().front().id);
        RemoteLibraryCacheSnapshot snapshot;
        snapshot.assets = {signOutAsset(workspaceProvider(), "service"), signOutAsset(selected, "selected"),
            signOutAsset(std::nullopt, "unsourced"), signOutAsset(other, "other")};
        // The totals add up to 23. The unsourced asset belongs to none of them.
        snapshot.totals = {{workspaceProvider(), 5}, {selected, 7}, {other, 11}};
        library.applySnapshot(snapshot);
        for (const QUuid &id : {workspaceProvider(), selected, other}) {
            ConnectedAccountProfile profile;
            profile.providerID = id;
            profile.accountID = id.toString();
            library.setConnectedAccount(id, profile);
        }
        // These pages bring no assets; they give each provider a cursor and more to load. Each
        // repeats its provider's total from the snapshot, so the sum stays 23.
        for (const QUuid &id : {workspaceProvider(), selected, other}) {
            ProviderLibraryPage page;
            page.hasMore = true;
            page.nextCursor = QStringLiteral("next");
            page.totalCount = snapshot.totals.at(id);
            library.applyLibraryPage(page, id);
        }

        model->setRequiresWelcome(false);
        model->setShowingConnection(true);
        shell->setShowingProviderManager(true);
    }

    // Titles come in the library's own order, so comparing them also checks that the remaining
    // assets were not reshuffled.
    [[nodiscard]] QStringList remoteTitles() const
    {
        QStringList titles;
        for (const GeneratedAsset &asset : model->library().remoteLibraryAssets())
            titles.append(asset.title);
        return titles;
    }

    // Both ids are initialised before the constructor's body runs, although they are declared
    // after it, so its loops can use them.
    const QUuid selected = QUuid::createUuid();
    const QUuid other = QUuid::createUuid();
    Credits *credits = nullptr;
    ShellRequests *shell = nullptr;
    std::vector<QString> events;
};

} // namespace

TEST(ProviderSignOut, EachStepTouchesOnlyWhatBelongsToTheProviderSignedOut)
{
    enum class Which { service, selected, other };
    struct Case {
        Which which;
        bool welcome;
        bool localLibraryReset;
        bool selectionMovesToService;
        QStringList remoteLeft;
        qint64 remoteTotal;
    };
    // Each remote total is 23 less the provider's own share: 23 - 5 = 18, 23 - 7 = 16 and 23 - 11
    // = 12. Only the service's sign-out resets the local library and asks for the welcome screen.
    // The selection moves only when the selected provider itself goes, and then to the service.
    const Case cases[] = {
        {Which::service, true, true, false, {"selected", "unsourced", "other"}, 18},
        {Which::selected, false, false, true, {"service", "unsourced", "other"}, 16},
        {Which::other, false, false, false, {"service", "selected", "unsourced"}, 12},
    };
    for (const Case &c : cases) {
        SignOutFixture fixture;
        // Checked before the sign-out, since the first case means nothing unless the model takes
        // this provider for the service.
        ASSERT_EQ(serviceProviderID(*fixture.model), fixture.workspaceProvider());
        const QUuid target = c.which == Which::service ? fixture.workspaceProvider()
            : c.which == Which::selected                ? fixture.selected
                                                        : fixture.other;
        SCOPED_TRACE(static_cast<int>(c.which));
        signOutProvider(*fixture.model, target);

        AppModel &model = *fixture.model;
        const LibraryState &library = model.library();
        // The provider's own connection state, whichever it is.
        EXPECT_FALSE(model.hasClient(target));
        EXPECT_EQ(fixture.features.connections->serverInfo().count(target), 0u);
        // Unlike the server info, the status entry is kept and set to disconnected; at() would
        // throw if it had been erased.
        EXPECT_EQ(model.connectionStatus().at(target), ConnectionStatus::disconnected());
        EXPECT_EQ(library.connectedAccounts().count(target), 0u);
        EXPECT_EQ(library.connectedAccounts().size(), 2u);
        EXPECT_EQ(library.libraryCursors().count(target), 0u);
        EXPECT_EQ(library.libraryTotals().count(target), 0u);
        EXPECT_EQ(library.libraryRemoteTotal(), c.remoteTotal);
        // The two providers left still have pages to load, so the flag must outlive the removal of
        // one cursor.
        EXPECT_TRUE(library.libraryHasMore());
        EXPECT_EQ(fixture.remoteTitles(), c.remoteLeft);

        EXPECT_EQ(model.requiresWelcome(), c.welcome);
        EXPECT_EQ(model.showingConnection(), !c.welcome);
        EXPECT_EQ(fixture.shell->showingProviderManager(), !c.welcome);
        // The third argument was left out above, and then the service's sign-out records the event
        // itself. The other two record nothing.
        EXPECT_EQ(fixture.events, c.welcome ? std::vector<QString>{QStringLiteral("sign_out")} : std::vector<QString>{});
        EXPECT_EQ(library.libraryAccountID(), c.localLibraryReset ? std::nullopt : std::optional(QStringLiteral("acct-1")));
        EXPECT_EQ(library.assets().size(), c.localLibraryReset ? 0u : 1u);
        EXPECT_EQ(library.selectedAssetID().has_value(), !c.localLibraryReset);
        EXPECT_EQ(model.selectedProviderID(), c.selectionMovesToService ? fixture.workspaceProvider() : fixture.selected);
    }
}

TEST(ProviderSignOut, TheLastProviderWithMoreGoneLeavesNothingToLoad)
{
    SignOutFixture fixture;
    LibraryState &library = fixture.model->library();
    // A default page ends loading for these two, which leaves the service as the last provider
    // with more.
    for (const QUuid &id : {fixture.selected, fixture.other})
        library.applyLibraryPage(ProviderLibraryPage{}, id);
    // False keeps the sign-out from recording its event, where the same call without it records
    // "sign_out" once for this provider.
    signOutProvider(*fixture.model, fixture.workspaceProvider(), false);
    EXPECT_FALSE(library.libraryHasMore());
    EXPECT_TRUE(library.libraryProvidersWithMore().isEmpty());
    // An account deletion has recorded the sign-out already.
    EXPECT_TRUE(fixture.events.empty());
}
