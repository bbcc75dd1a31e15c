// The storyboard workspace client against scripted replies: the client and its refusals, the project list and the
// open project, creation, creation options, renaming and web links.
#include "StoryboardProjectsTestSupport.h"

#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/SiteDomain.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/Defaults.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QLocale>

using namespace tessary;
using namespace tessary::test;

namespace {

// The key under which the selected film is kept in the defaults. The tests read and write it
// directly, so it must match the client's key exactly; a different key would also lose the
// selection already saved.
constexpr char kSelectionKey[] = "tessary.selectedStoryboard";

// The message of a storyboard operation's failure.
QString failureText(const std::function<void()> &operation)
{
    // Only an MCPClientError becomes text. Another exception passes through and fails the calling
    // test, so an unexpected kind of error cannot be taken for a refusal.
    try {
        operation();
    } catch (const MCPClientError &error) {
        return error.message();
    }
    // A readable marker and not an empty string, so an operation that wrongly succeeds is plain to
    // see in the failed comparison.
    return QStringLiteral("(no failure)");
}

QString clientFailure(StoryboardFixture &fixture)
{
    // The workspace is dereferenced without a check, so the fixture's configuration must contain
    // one. run passes the coroutine's exception on to failureText.
    return failureText([&] { (void)run(fixture.projects->storyboardClient(*fixture.projects->currentStoryboardWorkspace())); });
}

// A page of films: ids "f<first>"... (the given count), plus the members in `extra`.
QString filmsPage(int first, int count, const QString &extra = {}, const QString &mode = QStringLiteral("video"))
{
    // Each entry uses %1 twice and both are filled by the first arg call, the second call filling
    // %2. filmsPage(47, 4) gives f47 to f50.
    QStringList films;
    for (int index = first; index < first + count; ++index)
        films.append(QStringLiteral(R"({"storyboard_id": "f%1", "title": "Film %1", "output_mode": "%2"})").arg(index).arg(mode));
    QString page = QStringLiteral(R"({"films": [%1])").arg(films.join(u", "));
    // `extra` is a complete JSON member without a leading comma, such as "next_offset": 50; the
    // comma is added here.
    if (!extra.isEmpty())
        page += u", " + extra;
    return page + u'}';
}

StoryboardProject projectNamed(const char *id, const char *mode = "video")
{
    StoryboardProject project;
    project.id = QString::fromLatin1(id);
    project.outputMode = QString::fromLatin1(mode);
    return project;
}

// Keeps the list's order, so a comparison of ids also checks where a project was placed.
std::vector<QString> projectIDs(const std::vector<StoryboardProject> &projects)
{
    std::vector<QString> ids;
    for (const auto &project : projects)
        ids.push_back(project.id);
    return ids;
}

} // namespace

TEST(StoryboardClient, RefusesWithTheMissingToolsInRequiredOrder)
{
    // `tools` is what the service lists once connected. With `toolList` false the service
    // information is removed again after connecting, which leaves a client with no list at all.
    struct Case {
        const char *what;
        std::vector<const char *> tools;
        bool toolList;
        const char *expected;
    };
    // The expected names follow the client's own order of list_films, read_scenes, film_status. In
    // the last case the list is unknown, so all three count as missing rather than as present.
    const Case cases[] = {
        {"one missing", {"list_films", "read_scenes"}, true, "The storyboard service is missing: film_status."},
        {"two missing", {"read_scenes"}, true, "The storyboard service is missing: list_films, film_status."},
        {"no tool list", {}, false, "The storyboard service is missing: list_films, read_scenes, film_status."},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.what);
        StoryboardFixture fixture;
        fixture.connect(fixture.workspaceProvider(), testCase.tools);
        if (!testCase.toolList)
            fixture.features.connections->setServerInfo(fixture.workspaceProvider(), std::nullopt);
        EXPECT_EQ(clientFailure(fixture), QString::fromLatin1(testCase.expected));
        // No credential was stored in these cases, so there is no changed one to reconnect with
        // and the refusal comes directly.
        EXPECT_TRUE(fixture.reconnects.empty());
    }

    StoryboardFixture fixture;
    fixture.connectWorkspace();
    // With the three tools listed, the client handed out is the one the model already holds for
    // the provider, not a new connection.
    EXPECT_EQ(run(fixture.projects->storyboardClient(*fixture.projects->currentStoryboardWorkspace())),
        fixture.model->clients().at(fixture.workspaceProvider()));
}

TEST(StoryboardClient, WithoutAClientAsksForTheConnectionAndSelectsTheWorkspaceProvider)
{
    {
        StoryboardFixture fixture;
        // A null id means that no provider is selected. There is no choice to protect then, so the
        // refusal may select the workspace's provider and open the connection screen.
        fixture.model->setSelectedProviderID(QUuid());
        EXPECT_EQ(clientFailure(fixture), QStringLiteral("Connect the Storyboards service first."));
        EXPECT_EQ(fixture.model->selectedProviderID(), fixture.workspaceProvider());
        EXPECT_TRUE(fixture.model->showingConnection());
    }
    {
        // Another provider is connected and selected: the selection stays and no connection screen is asked for.
        StoryboardFixture fixture;
        const QUuid other = QUuid::createUuid();
        fixture.connect(other, {"echo"});
        fixture.model->setSelectedProviderID(other);
        // The connected provider lists only "echo", so it cannot take over the films, and the
        // workspace's own provider has no client: the read is refused although something is
        // connected.
        EXPECT_EQ(clientFailure(fixture), QStringLiteral("Connect the Storyboards service first."));
        EXPECT_EQ(fixture.model->selectedProviderID(), other);
        EXPECT_FALSE(fixture.model->showingConnection());
    }
    {
        // The selected provider keeps a credential and is not connected yet (a launch restoring it): a read that
        // comes first fails, but the person's choice stays.
        StoryboardFixture fixture;
        const QUuid other = QUuid::createUuid();
        // Only the credential is stored; no client exists for this provider. A kept credential
        // means that the connection may still come back, so the selection must not move to the
        // workspace's provider.
        fixture.storeCredential(other, QStringLiteral("key-other"));
        fixture.model->setSelectedProviderID(other);
        EXPECT_EQ(clientFailure(fixture), QStringLiteral("Connect the Storyboards service first."));
        EXPECT_EQ(fixture.model->selectedProviderID(), other);
    }
    {
        // The chosen service is listed but disconnected, with no credential kept (the person disconnected it): the
        // read fails and says so, Connect is asked for, and the choice stays the person's.
        StoryboardFixture fixture;
        const QUuid other = QUuid::createUuid();
        // setProviders replaces the whole list, so the new entry is added to a copy of the current
        // one; otherwise the configured workspace provider would be lost.
        auto providers = fixture.model->providers();
        providers.push_back(MCPProvider{other, QStringLiteral("Other"), QUrl(QStringLiteral("https://other.example.com/mcp")),
            MCPProvider::Authentication(), false});
        fixture.model->setProviders(providers);
        fixture.model->setSelectedProviderID(other);
        EXPECT_EQ(clientFailure(fixture), QStringLiteral("Connect the Storyboards service first."));
        EXPECT_EQ(fixture.model->selectedProviderID(), other);
        // The difference from the case above is the missing credential: nothing can bring this
        // connection back without the person, so the connection screen is shown.
        EXPECT_TRUE(fixture.model->showingConnection());
    }
}

// The chosen service connected without the storyboard tools (another service's engine picked on Create): the films
// stay with the connected service that keeps them, while the configured one is not connected; once it is, or when no
// connected service keeps them, the configured one.
TEST(StoryboardClient, AChosenServiceWithoutFilmsLeavesThemWithTheConnectedServiceThatKeepsThem)
{
    StoryboardFixture fixture;
    const QUuid keeper = QUuid::createUuid();
    const QUuid pictures = QUuid::createUuid();
    auto providers = fixture.model->providers();
    // Both entries get the same name and address. Only their connections and tools differ, so the
    // workspace cannot be chosen by anything else.
    for (const QUuid &id : {keeper, pictures})
        providers.push_back(MCPProvider{id, QStringLiteral("Service"), QUrl(QStringLiteral("https://service.example.com/mcp")),
            MCPProvider::Authentication(), false});
    fixture.model->setProviders(providers);
    // Connected and selected, but without one of the required storyboard tools. The keeper is
    // listed by now yet has no client, so it does not count.
    fixture.connect(pictures, {"generate_image"});
    fixture.model->setSelectedProviderID(pictures);
    EXPECT_EQ(fixture.projects->currentStoryboardWorkspace()->providerId, fixture.workspaceProvider()) << "none keeps them";

    fixture.connect(keeper, {"list_films", "read_scenes", "film_status"});
    EXPECT_EQ(fixture.projects->currentStoryboardWorkspace()->providerId, keeper);
    // Finding the films with the keeper is a lookup only: the service the person picked for
    // pictures stays selected.
    EXPECT_EQ(fixture.model->selectedProviderID(), pictures);

    fixture.connectWorkspace();
    // The keeper is still connected here, so this shows the precedence: a connected configured
    // provider comes before another service that also lists the tools.
    EXPECT_EQ(fixture.projects->currentStoryboardWorkspace()->providerId, fixture.workspaceProvider());
}

TEST(StoryboardClient, ReconnectsOnceWhenTheKeptCredentialChanged)
{
    // Disconnected with a kept key: one reconnect, which brings the client.
    {
        StoryboardFixture fixture;
        // A stored key with no connection using it counts as a changed credential, which is what
        // sets off the reconnect.
        fixture.storeCredential(fixture.workspaceProvider(), QStringLiteral("key-1"));
        // The hook plays the part of the reconnect. It connects with the same secret as the stored
        // one, so the credential no longer counts as changed afterwards.
        fixture.onReconnect = [&](const QUuid &) {
            MCPStoredCredential kept;
            kept.secret = QStringLiteral("key-1");
            fixture.connect(fixture.workspaceProvider(), {"list_films", "read_scenes", "film_status"}, kept);
        };
        EXPECT_TRUE(run(fixture.projects->storyboardClient(*fixture.projects->currentStoryboardWorkspace())));
        // The whole vector is compared, so a second attempt or an attempt on another provider
        // would fail.
        EXPECT_EQ(fixture.reconnects, std::vector<QUuid>{fixture.workspaceProvider()});
    }
    // Connected with an old key and missing a tool: one reconnect, then the missing tools are counted again.
    {
        StoryboardFixture fixture;
        MCPStoredCredential old;
        old.secret = QStringLiteral("old");
        fixture.connect(fixture.workspaceProvider(), {"list_films"}, old);
        fixture.storeCredential(fixture.workspaceProvider(), QStringLiteral("new"));
        // The reconnect adds read_scenes but not film_status. A count kept from before it would
        // name both; the message names film_status alone, so the tools were read again.
        fixture.onReconnect = [&](const QUuid &id) { fixture.setTools(id, {"list_films", "read_scenes"}); };
        EXPECT_EQ(clientFailure(fixture), QStringLiteral("The storyboard service is missing: film_status."));
        // A tool is still missing after the reconnect, yet no second attempt is made; a service
        // that never gets the tool would otherwise be reconnected over and over.
        EXPECT_EQ(fixture.reconnects.size(), 1u);
    }
    // The reconnect drops the client.
    {
        StoryboardFixture fixture;
        // Connected with no tools and no credential, so the key stored next counts as changed and
        // one reconnect is tried.
        fixture.connect(fixture.workspaceProvider(), {}, std::nullopt);
        fixture.storeCredential(fixture.workspaceProvider(), QStringLiteral("new"));
        fixture.onReconnect = [&](const QUuid &id) {
            fixture.setTools(id, {"list_films", "read_scenes", "film_status"});
            // The tool list is complete at this point but the client is gone. The client must
            // therefore be looked up again after the reconnect; the one fetched before it is out
            // of date, and tools alone are not enough.
            fixture.model->setClient(id, nullptr);
        };
        EXPECT_EQ(clientFailure(fixture), QStringLiteral("The Storyboards connection could not be refreshed."));
    }
    // A provider without authentication is never reconnected.
    {
        StoryboardFixture fixture(storyboardConfiguration(MCPProvider::Authentication::Kind::none));
        // The stored key would set off a reconnect for a provider that uses one. With the kind
        // none it is disregarded.
        fixture.storeCredential(fixture.workspaceProvider(), QStringLiteral("key-1"));
        EXPECT_EQ(clientFailure(fixture), QStringLiteral("Connect the Storyboards service first."));
        EXPECT_TRUE(fixture.reconnects.empty());
    }
    // Disconnected, the credential changed and the last attempt failed: that failure, unchanged.
    {
        StoryboardFixture fixture;
        fixture.storeCredential(fixture.workspaceProvider(), QStringLiteral("key-1"));
        // With the hook emptied there is nothing to reconnect through, although the stored key
        // counts as changed.
        fixture.projects->reconnectProvider = {};
        fixture.features.connections->setServerInfo(fixture.workspaceProvider(), std::nullopt);
        // No recorded failure: the plain refusal.
        EXPECT_EQ(clientFailure(fixture), QStringLiteral("Connect the Storyboards service first."));
    }
}

TEST(StoryboardClient, CredentialChangedAndSaved)
{
    {
        StoryboardFixture fixture;
        // Neither an unknown provider nor one with nothing stored has a changed credential:
        // nothing kept and nothing in use are equal.
        EXPECT_FALSE(fixture.projects->credentialChanged(QUuid::createUuid()));
        EXPECT_FALSE(fixture.projects->credentialChanged(fixture.workspaceProvider()));
        EXPECT_FALSE(fixture.projects->storyboardCredentialSaved());
    }
    StoryboardFixture fixture;
    const QUuid id = fixture.workspaceProvider();
    fixture.storeCredential(id, QStringLiteral("key-1"));
    // key-1 is kept and no connection uses it, so the two differ. A first key counts as a change
    // just as a replaced one does.
    EXPECT_TRUE(fixture.projects->credentialChanged(id));
    EXPECT_TRUE(fixture.projects->storyboardCredentialSaved());
    MCPStoredCredential same;
    same.secret = QStringLiteral("key-1");
    fixture.connect(id, {"list_films", "read_scenes", "film_status"}, same);
    // The credential in use was built separately from the stored one, so they are compared by
    // content.
    EXPECT_FALSE(fixture.projects->credentialChanged(id));
    MCPStoredCredential other;
    other.secret = QStringLiteral("key-0");
    fixture.connect(id, {"list_films", "read_scenes", "film_status"}, other);
    // The stored key is still key-1 while the connection now uses key-0. The tools are the same as
    // before, so the secret alone makes the difference.
    EXPECT_TRUE(fixture.projects->credentialChanged(id));

    // No workspace: nothing is saved for it, whatever other providers keep.
    StoryboardFixture bare(configuration("1", {managedProvider(kWorkspaceProvider, "Plain")}));
    bare.storeCredential(bare.workspaceProvider(), QStringLiteral("key"));
    // This provider has a key but no workspace role. The answer must come from the workspace's
    // provider, and without a workspace it is false, as is the question about a tool.
    EXPECT_FALSE(bare.projects->storyboardCredentialSaved());
    EXPECT_FALSE(bare.projects->storyboardHasTool(QStringLiteral("listProjects"), QStringLiteral("list_films")));
}

TEST(StoryboardProjectList, FirstPageKeepsSupportedProjectsAndPagesOn)
{
    StoryboardFixture fixture;
    fixture.connectWorkspace();
    // 48 supported films, to which the replacement below adds two unsupported ones at the front,
    // making 50 entries in the reply.
    QString page = filmsPage(1, 48);
    page.replace(QStringLiteral(R"("films": [)"),
        QStringLiteral(R"("films": [{"storyboard_id": "y", "output_mode": "yarnloom"}, {"storyboard_id": "m", "output_mode": "music_clip"}, )"));
    fixture.server.handlers[QStringLiteral("list_films")] = [&](const StoryboardToolCall &) { return textResult(page); };

    run(fixture.projects->loadStoryboardProjects());
    ASSERT_EQ(fixture.server.calls.size(), 1u);
    // The first page is asked for without an offset, not with an offset of 0.
    EXPECT_EQ(JSONValue(fixture.server.calls[0].arguments), JSONValue::parse(R"({"limit": 50})"));
    EXPECT_FALSE(fixture.server.calls[0].shared);
    EXPECT_EQ(fixture.projects->storyboardProjects().size(), 48u);
    // The two unsupported entries count towards the 50 that decide the next page.
    EXPECT_EQ(fixture.projects->storyboardProjectsNextOffset(), 50);
    EXPECT_EQ(fixture.projects->storyboardState(), StoryboardWorkspaceState::ready());
    // No film is selected, so loading the list opens none.
    EXPECT_TRUE(fixture.loads.empty());

    // The next page: known ids are skipped, the offset goes on from the request.
    fixture.server.handlers[QStringLiteral("list_films")] = [&](const StoryboardToolCall &) {
        // The reply holds f47 to f50. f47 and f48 are listed already, so two films are added: 48 +
        // 2 = 50.
        return textResult(filmsPage(47, 4));
    };
    run(fixture.projects->loadMoreStoryboardProjects());
    ASSERT_EQ(fixture.server.calls.size(), 2u);
    // The offset sent is the 50 entries received, not the 48 projects shown.
    EXPECT_EQ(JSONValue(fixture.server.calls[1].arguments), JSONValue::parse(R"({"limit": 50, "offset": 50})"));
    EXPECT_EQ(fixture.projects->storyboardProjects().size(), 50u);
    EXPECT_EQ(fixture.projects->storyboardProjects().back().id, QStringLiteral("f50"));
    // Four entries are fewer than the 50 asked for, and the reply names no next offset, so this
    // was the last page.
    EXPECT_EQ(fixture.projects->storyboardProjectsNextOffset(), std::nullopt);

    // Without a next page, loading more makes no call.
    run(fixture.projects->loadMoreStoryboardProjects());
    EXPECT_EQ(fixture.server.calls.size(), 2u);

    // A reply without films: an empty list, ready, no further page.
    fixture.server.handlers[QStringLiteral("list_films")] = [](const StoryboardToolCall &) { return jsonResult(R"({"films": 3})"); };
    run(fixture.projects->loadStoryboardProjects());
    // A first page replaces the list, so the 50 projects from before are gone. A wrong type under
    // "films" counts as no films; a reply that is no object at all is a failure, as
    // FailuresCancellationAndNoWorkspace shows.
    EXPECT_TRUE(fixture.projects->storyboardProjects().empty());
    EXPECT_EQ(fixture.projects->storyboardProjectsNextOffset(), std::nullopt);
    EXPECT_EQ(fixture.projects->storyboardState(), StoryboardWorkspaceState::ready());
}

TEST(StoryboardProjectList, TheSelectionIsKeptAppendedOrCleared)
{
    StoryboardFixture fixture;
    fixture.connectWorkspace();
    QString reply = filmsPage(1, 3);
    // The handler captures `reply` by reference, so assigning a new page to it below changes the
    // next answer without a new handler.
    fixture.server.handlers[QStringLiteral("list_films")] = [&](const StoryboardToolCall &) { return textResult(reply); };
    run(fixture.projects->loadStoryboardProjects());

    // Selected f2, loaded: the first load after launch opens it once, and it is not reloaded while loaded.
    fixture.onLoad = [&](const QString &) { fixture.projects->setStoryboardScenes({StoryboardScene{}}); };
    // Index 1 is f2. Opening it runs onLoad, which leaves one scene; a selected film without
    // scenes would be opened again by the next list load.
    run(fixture.projects->selectStoryboard(fixture.projects->storyboardProjects()[1]));
    // A load records the film's id, the scene to stay on and whether it is quiet. This one names
    // no scene and is not quiet.
    EXPECT_EQ(fixture.loads, (std::vector<StoryboardFixture::Load>{{QStringLiteral("f2"), std::nullopt, false}}));
    EXPECT_EQ(fixture.environment.defaults->string(QString::fromLatin1(kSelectionKey)), QStringLiteral("f2"));
    // The scenes were set through the client and are read here from the model's open storyboard,
    // so both work on the same state.
    EXPECT_EQ(fixture.model->openStoryboard().storyboardScenes().size(), 1u);
    ASSERT_NE(fixture.projects->selectedStoryboardProject(), nullptr);
    EXPECT_EQ(fixture.projects->selectedStoryboardProject()->id, QStringLiteral("f2"));

    // Missing from the first page but known before: appended at the end.
    reply = filmsPage(5, 2);
    run(fixture.projects->loadStoryboardProjects());
    // The new page holds only f5 and f6. f2 comes from the previous list, because dropping it
    // would leave the open film without an entry.
    EXPECT_EQ(projectIDs(fixture.projects->storyboardProjects()),
        (std::vector<QString>{QStringLiteral("f5"), QStringLiteral("f6"), QStringLiteral("f2")}));
    EXPECT_EQ(fixture.projects->selectedStoryboardID(), QStringLiteral("f2"));
    EXPECT_EQ(fixture.loads.size(), 1u);

    // Gone from the list and unknown, with more pages: it stays selected.
    fixture.projects->closeStoryboard();
    // One scene makes the film count as loaded, so the list load below has no reason to open it.
    fixture.projects->setStoryboardScenes({StoryboardScene{}});
    // Set directly on the model and not through selectStoryboard, which would add f9 to the list
    // and so make it known.
    fixture.model->openStoryboard().setSelectedStoryboardID(QStringLiteral("f9"));
    // The reply names its own next offset although it holds two films only. f9 may be on a later
    // page, so its absence here does not prove that it is gone.
    reply = filmsPage(5, 2, QStringLiteral(R"("next_offset": 50)"));
    run(fixture.projects->loadStoryboardProjects());
    EXPECT_EQ(fixture.projects->selectedStoryboardID(), QStringLiteral("f9"));

    // Gone with no further page: the selection, the key and the scenes are cleared.
    fixture.environment.defaults->setValue(QString::fromLatin1(kSelectionKey), QStringLiteral("f9"));
    // Setting the selection directly saved no key and chose no scene. Both are put in place by
    // hand so that the checks below can show them being cleared.
    fixture.projects->setSelectedStoryboardSceneID(QStringLiteral("s1"));
    reply = filmsPage(5, 2);
    run(fixture.projects->loadStoryboardProjects());
    EXPECT_EQ(fixture.projects->selectedStoryboardID(), std::nullopt);
    EXPECT_FALSE(fixture.environment.defaults->contains(QString::fromLatin1(kSelectionKey)));
    EXPECT_TRUE(fixture.projects->storyboardScenes().empty());
    EXPECT_EQ(fixture.projects->selectedStoryboardSceneID(), std::nullopt);
}

TEST(StoryboardProjectList, FailuresCancellationAndNoWorkspace)
{
    {
        StoryboardFixture fixture;
        fixture.connectWorkspace();
        // The entry has an id and no output_mode, and it is still kept: a film without a mode
        // counts as supported.
        fixture.server.handlers[QStringLiteral("list_films")] = [](const StoryboardToolCall &) { return jsonResult(R"({"films": [{"storyboard_id": "a"}]})"); };
        run(fixture.projects->loadStoryboardProjects());
        fixture.server.handlers[QStringLiteral("list_films")] = [](const StoryboardToolCall &) -> MCPCallResult {
            throw CancellationError();
        };
        // A marker text: if the cancelled load wrote anything to the activity line, it would be
        // overwritten.
        fixture.model->setActivityText(QStringLiteral("before"));
        run(fixture.projects->loadStoryboardProjects());
        // A cancelled load returns to idle and is not reported as a failure; the list loaded
        // before stays.
        EXPECT_EQ(fixture.projects->storyboardState(), StoryboardWorkspaceState::idle());
        EXPECT_EQ(fixture.model->activityText(), QStringLiteral("before"));
        EXPECT_EQ(fixture.projects->storyboardProjects().size(), 1u);

        fixture.server.handlers[QStringLiteral("list_films")] = [](const StoryboardToolCall &) {
            return textResult(QStringLiteral(R"({"error": "RATE_LIMITED", "detail": "Slow down."})"), true);
        };
        run(fixture.projects->loadStoryboardProjects());
        EXPECT_EQ(fixture.projects->storyboardState(), StoryboardWorkspaceState::failed(QStringLiteral("Slow down.")));
        EXPECT_EQ(fixture.model->activityText(), QStringLiteral("Slow down."));
        // A failed load keeps the last good list, so the person can go on working with it.
        EXPECT_EQ(fixture.projects->storyboardProjects().size(), 1u);

        // Valid JSON, but an array where an object is needed. That is told apart from an object
        // without films, which gives an empty list.
        fixture.server.handlers[QStringLiteral("list_films")] = [](const StoryboardToolCall &) { return textResult(QStringLiteral("[1]")); };
        run(fixture.projects->loadStoryboardProjects());
        EXPECT_EQ(fixture.projects->storyboardState(),
            StoryboardWorkspaceState::failed(QStringLiteral("The storyboard service's answer could not be read.")));
    }
    {
        // This configuration has no provider with a workspace, so the load fails before a tool is
        // called.
        StoryboardFixture fixture(configuration("1"));
        run(fixture.projects->loadStoryboardProjects());
        EXPECT_EQ(fixture.projects->storyboardState(),
            StoryboardWorkspaceState::failed(QStringLiteral("This app configuration does not expose a storyboard workspace.")));
        EXPECT_TRUE(fixture.server.calls.empty());
    }
}

TEST(StoryboardProjectList, SelectingRefreshesOrOpensAfreshAndClosingForgets)
{
    StoryboardFixture fixture;
    fixture.connectWorkspace();
    const auto project = projectNamed("p1");
    run(fixture.projects->selectStoryboard(project));
    // Not listed before: added; opened loudly; no scenes, so it is watched.
    EXPECT_EQ(projectIDs(fixture.projects->storyboardProjects()), std::vector<QString>{QStringLiteral("p1")});
    EXPECT_EQ(fixture.loads.back(), (StoryboardFixture::Load{QStringLiteral("p1"), std::nullopt, false}));

    std::vector<QString> watched;
    fixture.projects->storyboardWatcher = [&watched](QString id, CancellationToken) -> QCoro::Task<> {
        watched.push_back(id);
        co_return;
    };
    // Scenes present and a ready state are what make the next selection of the same film a refresh
    // and not a fresh opening.
    fixture.projects->setStoryboardScenes({StoryboardScene{}});
    fixture.projects->setSelectedStoryboardSceneID(QStringLiteral("s2"));
    fixture.projects->setStoryboardState(StoryboardWorkspaceState::ready());
    run(fixture.projects->selectStoryboard(project));
    // The refresh is quiet and asks to stay on s2, so the person keeps the place in the film.
    EXPECT_EQ(fixture.loads.back(), (StoryboardFixture::Load{QStringLiteral("p1"), QStringLiteral("s2"), true}));
    EXPECT_EQ(fixture.projects->storyboardScenes().size(), 1u);
    // A film that has scenes needs no watching; the watcher was set before this selection, so a
    // call would have been recorded.
    EXPECT_TRUE(watched.empty());

    // Failed: opened afresh, the open state reset first.
    fixture.projects->setStoryboardState(StoryboardWorkspaceState::failed(QStringLiteral("x")));
    // The load leaves a snapshot and no scenes, like a film whose scenes are still being written.
    // The status is spelled with a capital here and is recognised all the same.
    StoryboardProjectSnapshot writing;
    writing.status = QStringLiteral("Writing");
    fixture.onLoad = [&](const QString &) { fixture.projects->setStoryboardSnapshot(writing); };
    run(fixture.projects->selectStoryboard(project));
    // s2 was still selected when the film was opened again. The load carries no scene, so the
    // reset came before the load was made.
    EXPECT_EQ(fixture.loads.back(), (StoryboardFixture::Load{QStringLiteral("p1"), std::nullopt, false}));
    EXPECT_TRUE(fixture.projects->storyboardScenes().empty());
    EXPECT_EQ(fixture.projects->selectedStoryboardSceneID(), std::nullopt);
    EXPECT_TRUE(fixture.projects->isStoryboardBeingWritten());
    EXPECT_EQ(watched, std::vector<QString>{QStringLiteral("p1")});

    fixture.projects->closeStoryboard();
    EXPECT_EQ(fixture.projects->selectedStoryboardID(), std::nullopt);
    EXPECT_FALSE(fixture.environment.defaults->contains(QString::fromLatin1(kSelectionKey)));
    EXPECT_FALSE(fixture.projects->storyboardSnapshot());
    // Closing ends in ready and not in idle, and the snapshot and scenes go with the selection.
    EXPECT_EQ(fixture.projects->storyboardState(), StoryboardWorkspaceState::ready());
    EXPECT_TRUE(fixture.model->openStoryboard().storyboardScenes().empty());
}

TEST(StoryboardProjectList, ProjectsByOrigin)
{
    StoryboardFixture fixture;
    fixture.connectWorkspace();
    fixture.server.handlers[QStringLiteral("list_films")] = [](const StoryboardToolCall &) {
        // Each film covers one rule: a has neither sign and counts as storyboard, b has only a
        // chat thread, c only a named origin, and d has both, where the named origin wins over the
        // thread.
        return jsonResult(R"({"films": [{"storyboard_id": "a"}, {"storyboard_id": "b", "storychat_thread_id": "t"},
            {"storyboard_id": "c", "origin": "storychat"}, {"storyboard_id": "d", "origin": "storyboard", "storychat_thread_id": "t"}]})");
    };
    run(fixture.projects->loadStoryboardProjects());
    EXPECT_EQ(projectIDs(fixture.projects->storyboardProjects(ProjectOrigin::storychat)),
        (std::vector<QString>{QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(projectIDs(fixture.projects->storyboardProjects(ProjectOrigin::storyboard)),
        (std::vector<QString>{QStringLiteral("a"), QStringLiteral("d")}));
}

TEST(StoryboardCreation, SendsCleanArgumentsUnderTheCallersOperationAndOpensTheFilm)
{
    // German grouping would turn 12345 into "12.345": the id must stay plain.
    const QLocale previous;
    // The default locale belongs to the whole process. `previous` was taken before the change and
    // is set back after the creation, or later tests would format numbers the German way.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    StoryboardFixture fixture;
    fixture.connectWorkspace();
    fixture.server.handlers[QStringLiteral("create_film")] = [](const StoryboardToolCall &) {
        // The id is a number here and a text in the list reply. Both must become "12345", or the
        // new film would not be found in the list.
        return jsonResult(R"({"storyboard_id": 12345, "writing_started": true})");
    };
    fixture.server.handlers[QStringLiteral("list_films")] = [](const StoryboardToolCall &) {
        return jsonResult(R"({"films": [{"storyboard_id": "12345", "title": "New"}]})");
    };
    std::vector<std::pair<QString, CancellationToken>> watches;
    fixture.projects->storyboardWatcher = [&watches](QString id, CancellationToken token) -> QCoro::Task<> {
        watches.emplace_back(id, token);
        co_return;
    };
    // The empty title and the null style are to be left out of the call. "mine" must lose to the
    // operation given as a separate argument, since a repeat is recognised by that one.
    const auto values = *JSONValue::parse(R"({"title": "", "style": null, "op_id": "mine", "duration": 30})").asObject();
    EXPECT_TRUE(run(fixture.projects->createStoryboard(values, QStringLiteral("OP-1"))));
    QLocale::setDefault(previous);

    // After the creation the list is loaded again, which is where the new film's title comes from.
    ASSERT_EQ(fixture.server.names(), (std::vector<QString>{QStringLiteral("create_film"), QStringLiteral("list_films")}));
    EXPECT_EQ(JSONValue(fixture.server.calls[0].arguments), JSONValue::parse(R"({"duration": 30, "op_id": "OP-1"})"));
    EXPECT_EQ(fixture.projects->selectedStoryboardID(), QStringLiteral("12345"));
    EXPECT_EQ(fixture.loads, (std::vector<StoryboardFixture::Load>{{QStringLiteral("12345"), std::nullopt, false}}));
    EXPECT_EQ(fixture.model->activityText(), QStringLiteral("Storyboard created. Vemaris is writing its scenes in the background."));
    // Opening watches the film without scenes, and the creation watches it again: one watch runs on.
    ASSERT_FALSE(watches.empty());
    for (size_t index = 0; index < watches.size(); ++index) {
        EXPECT_EQ(watches[index].first, QStringLiteral("12345"));
        // Only the last watch may still run. With two watches, index 0 must be cancelled and index
        // 1 not; with a single one, it runs on.
        EXPECT_EQ(watches[index].second.isCancelled(), index + 1 < watches.size());
    }
}

TEST(StoryboardCreation, OpensAnUnlistedFilmByIDAndReportsFailures)
{
    {
        StoryboardFixture fixture;
        fixture.connectWorkspace();
        fixture.server.handlers[QStringLiteral("create_film")] = [](const StoryboardToolCall &) {
            // The flag is the text "true" and not a JSON true. It does not count as writing
            // started, so the activity text below speaks of the first scene.
            return jsonResult(R"({"storyboard_id": "new-1", "writing_started": "true"})");
        };
        fixture.server.handlers[QStringLiteral("list_films")] = [](const StoryboardToolCall &) {
            // The mode is one the list leaves out, so the new film is missing from the projects
            // after the reload and has to be opened by the id in the creation's answer.
            return jsonResult(R"({"films": [{"storyboard_id": "new-1", "output_mode": "yarnloom"}]})");
        };
        // Leaves one scene after each load, so the film counts as loaded.
        fixture.onLoad = [&](const QString &) { fixture.projects->setStoryboardScenes({StoryboardScene{}}); };
        EXPECT_TRUE(run(fixture.projects->createStoryboard({}, QStringLiteral("OP-2"))));
        EXPECT_EQ(fixture.projects->selectedStoryboardID(), QStringLiteral("new-1"));
        EXPECT_EQ(fixture.environment.defaults->string(QString::fromLatin1(kSelectionKey)), QStringLiteral("new-1"));
        // The list load opened the selected project (it had no scenes); opening by id loads it once more.
        EXPECT_EQ(fixture.loads.back(), (StoryboardFixture::Load{QStringLiteral("new-1"), std::nullopt, false}));
        EXPECT_EQ(fixture.model->activityText(), QStringLiteral("Storyboard created. It is ready for your first scene."));
    }
    struct Case {
        const char *what;
        MCPCallResult reply;
        const char *expected;
    };
    // A usable id is a non-empty text or a number; an object or a flag is refused like a missing
    // one. The error result has a code and no detail, so the code itself is turned into words:
    // INSUFFICIENT_CREDITS becomes "Insufficient Credits".
    const Case cases[] = {
        {"no id", jsonResult(R"({"writing_started": true})"), "Vemaris created the project without returning its id."},
        {"empty id", jsonResult(R"({"storyboard_id": ""})"), "Vemaris created the project without returning its id."},
        {"object id", jsonResult(R"({"storyboard_id": {"a": 1}})"), "Vemaris created the project without returning its id."},
        {"flag id", jsonResult(R"({"storyboard_id": true})"), "Vemaris created the project without returning its id."},
        {"error result", textResult(QStringLiteral(R"({"error": "INSUFFICIENT_CREDITS"})"), true), "Insufficient Credits"},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.what);
        StoryboardFixture fixture;
        fixture.connectWorkspace();
        fixture.server.handlers[QStringLiteral("create_film")] = [&](const StoryboardToolCall &) { return testCase.reply; };
        EXPECT_FALSE(run(fixture.projects->createStoryboard({}, QStringLiteral("OP-3"))));
        EXPECT_EQ(fixture.projects->storyboardState(), StoryboardWorkspaceState::failed(QString::fromLatin1(testCase.expected)));
        EXPECT_EQ(fixture.model->activityText(), QString::fromLatin1(testCase.expected));
        // The creation is the only call: after a failure the list is not loaded again.
        EXPECT_EQ(fixture.server.calls.size(), 1u);
    }
    {
        StoryboardFixture fixture(configuration("1"));
        EXPECT_FALSE(run(fixture.projects->createStoryboard({}, QStringLiteral("OP-4"))));
        EXPECT_TRUE(fixture.server.calls.empty());
        // Without a workspace the creation returns false and leaves the state idle, whereas
        // loading the list reports a failure.
        EXPECT_EQ(fixture.projects->storyboardState(), StoryboardWorkspaceState::idle());
    }
}

TEST(StoryboardCreation, APricedCreationIsDecidedFirstAndTheConfirmedCallRepeatsItsOperation)
{
    // `decider` tells whether a confirmation function is passed at all, `accept` what it answers,
    // and `calls` how many create_film requests must go out.
    struct Case {
        const char *what;
        const char *quote;
        bool decider;
        bool accept;
        bool created;
        size_t calls;
        const char *failure; // none: no failure
    };
    // The price may come as a number or as text: "12.5" is read as 12.5. With a price missing or
    // below zero there is nothing to ask about, so no second call follows even though the decider
    // would accept.
    const Case cases[] = {
        {"accepted", R"({"confirm_required": true, "cost_credits": "12.5"})", true, true, true, 2, nullptr},
        {"declined", R"({"confirm_required": true, "cost_credits": 12.5})", true, false, false, 1, nullptr},
        {"no price", R"({"confirm_required": true})", true, true, false, 1, "The server did not return a price"},
        {"negative price", R"({"confirm_required": true, "cost_credits": -3})", true, true, false, 1,
            "The server did not return a price"},
        {"nobody to decide", R"({"confirm_required": true, "cost_credits": 4})", false, true, false, 1,
            "The server requested payment. Nothing was confirmed."},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.what);
        StoryboardFixture fixture;
        fixture.connectWorkspace();
        fixture.server.handlers[QStringLiteral("create_film")] = [&](const StoryboardToolCall &call) {
            // The presence of "confirm" tells the two calls apart: without it the quote is
            // returned, with it the film is made.
            if (call.arguments.count(QStringLiteral("confirm")))
                return jsonResult(R"({"storyboard_id": "new-9"})");
            return jsonResult(each.quote);
        };
        std::vector<double> asked;
        // Stays empty when there is nobody to decide. The quote must then end in a refusal, never
        // in an assumed yes.
        StoryboardProjects::CreationConfirmation decide;
        if (each.decider) {
            decide = [&](double credits) -> QCoro::Task<bool> {
                asked.push_back(credits);
                co_return each.accept;
            };
        }
        // The caller's values already hold a confirmation and a cost of 1. Sent along, they would
        // accept a price nobody had been asked about.
        const auto values = *JSONValue::parse(R"({"idea": "Harbour", "confirm": true, "expected_cost": 1})").asObject();
        EXPECT_EQ(run(fixture.projects->createStoryboard(values, QStringLiteral("OP-9"), decide)), each.created);
        // Counted by name, because a successful creation is followed by a list_films call.
        const auto creations = std::count_if(fixture.server.calls.begin(), fixture.server.calls.end(),
            [](const StoryboardToolCall &call) { return call.name == QLatin1String("create_film"); });
        EXPECT_EQ(size_t(creations), each.calls);
        // The first call never carries a confirmation of its own, whatever the caller's values held.
        EXPECT_EQ(JSONValue(fixture.server.calls[0].arguments), JSONValue::parse(R"({"idea": "Harbour", "op_id": "OP-9"})"));
        if (each.calls == 2) {
            // Quoted 12.5: the credits asked about are the credits sent, fraction and all.
            EXPECT_EQ(asked, std::vector<double>{12.5});
            // The confirmed call repeats the first one, with the same operation, and adds only the
            // confirmation and the quoted price.
            EXPECT_EQ(JSONValue(fixture.server.calls[1].arguments),
                JSONValue::parse(R"({"idea": "Harbour", "op_id": "OP-9", "confirm": true, "expected_cost": 12.5})"));
            EXPECT_EQ(fixture.projects->selectedStoryboardID(), QStringLiteral("new-9"));
        }
        // Declining is a decision and not an error, so it ends in idle with no failure text. The
        // accepted case is not checked for a state here.
        if (each.failure)
            EXPECT_EQ(fixture.projects->storyboardState(), StoryboardWorkspaceState::failed(QString::fromLatin1(each.failure)));
        else if (!each.created)
            EXPECT_EQ(fixture.projects->storyboardState(), StoryboardWorkspaceState::idle());
    }
}

TEST(StoryboardCreation, TheConfirmedCreationGoesThroughThePaidCallAndALostOneIsAskedForAgainAsItWasSent)
{
    // How the confirmed call is answered the first time; a second call (Check again) is answered with the film.
    struct Case {
        const char *what;
        std::function<MCPCallResult()> first;
        PaidCall::State after;
        // The state's failure after the first answer (none: created).
        const char *failure;
    };
    // An empty `failure` in a case stands for this text, while a null one means that the film was
    // created.
    const QString lost = paidCallLostText();
    // The paid call is let go only after a clear answer: a film with a usable id, or a refusal. A
    // lost connection, an answer without a usable id or one naming OP-1 instead of OP-9 leaves
    // open whether a film was made and paid for, so the call is held.
    const Case cases[] = {
        {"answered", [] { return jsonResult(R"({"storyboard_id": "new-9", "op_id": "OP-9"})"); }, PaidCall::State::unpriced, nullptr},
        {"refused", [] { return textResult(QStringLiteral(R"({"error": "INSUFFICIENT_CREDITS"})"), true); },
            PaidCall::State::unpriced, "Insufficient Credits"},
        {"lost", []() -> MCPCallResult { throw MCPClientError::connectionLost(QStringLiteral("reset")); }, PaidCall::State::lost, ""},
        {"no id", [] { return jsonResult(R"({"writing_started": true})"); }, PaidCall::State::lost,
            "Vemaris created the project without returning its id."},
        // A film called "true" is no film: held, and Check again opens the film it made.
        {"a flag for its id", [] { return jsonResult(R"({"storyboard_id": true})"); }, PaidCall::State::lost,
            "Vemaris created the project without returning its id."},
        {"another operation", [] { return jsonResult(R"({"storyboard_id": "new-9", "op_id": "OP-1"})"); }, PaidCall::State::lost,
            "The answer names another request than the one sent. Check again asks for the one sent."},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.what);
        StoryboardFixture fixture;
        fixture.connectWorkspace();
        int confirmed = 0;
        fixture.server.handlers[QStringLiteral("create_film")] = [&](const StoryboardToolCall &call) {
            if (!call.arguments.count(QStringLiteral("confirm")))
                return jsonResult(R"({"confirm_required": true, "cost_credits": 30})");
            // The counter rises with confirmed calls only. The first gets the case's answer, the
            // second always a film.
            return ++confirmed == 1 ? each.first() : jsonResult(R"({"storyboard_id": "new-9"})");
        };
        int asked = 0;
        const StoryboardProjects::CreationConfirmation decide = [&](double) -> QCoro::Task<bool> {
            ++asked;
            co_return true;
        };
        // The two texts together are the key of the receipt; keptReceipt below must be given the
        // same pair to find it.
        PaidCall paid(&fixture.model->savedWork(), QStringLiteral("storyboard.create"), QStringLiteral("wizard"));
        const auto values = *JSONValue::parse(R"({"idea": "Harbour"})").asObject();
        // The same PaidCall object is passed to both creations in this case, so the second one
        // finds the state left by the first.
        const bool created = run(fixture.projects->createStoryboard(values, QStringLiteral("OP-9"), decide, &paid));
        EXPECT_EQ(created, each.failure == nullptr);
        EXPECT_EQ(paid.state(), each.after);
        if (each.failure) {
            const QString expected = *each.failure ? QString::fromLatin1(each.failure) : lost;
            EXPECT_EQ(fixture.projects->storyboardState(), StoryboardWorkspaceState::failed(expected));
        }
        // Kept on disk while lost, under the wizard's key, with the confirmed call as it was sent.
        const std::optional<ConfirmedCallReceipt> kept
            = fixture.model->savedWork().keptReceipt(QStringLiteral("storyboard.create"), QStringLiteral("wizard"));
        // A receipt exists exactly when the call is held. An answered or refused call must leave
        // none, or it could be sent a second time.
        ASSERT_EQ(kept.has_value(), each.after == PaidCall::State::lost);
        if (!kept)
            continue;
        EXPECT_EQ(kept->operationID, QStringLiteral("OP-9"));
        EXPECT_EQ(kept->expectedCost, 30.0);
        // The kept arguments are the complete confirmed call, so it can be sent again without a
        // new quote.
        EXPECT_EQ(JSONValue(kept->arguments),
            JSONValue::parse(R"({"idea": "Harbour", "op_id": "OP-9", "confirm": true, "expected_cost": 30})"));

        // Check again: only the kept call goes again, nothing priced or asked; the film opens and the receipt goes.
        const size_t before = fixture.server.calls.size();
        // The new operation name is not used: the kept call goes out under OP-9, so the service
        // can recognise it as the same request.
        EXPECT_TRUE(run(fixture.projects->createStoryboard(values, QStringLiteral("OP-other"), decide, &paid)));
        EXPECT_EQ(asked, 1);
        // Must hold before the call at index `before` is read, since that index is past the end if
        // nothing was sent.
        ASSERT_GT(fixture.server.calls.size(), before);
        EXPECT_EQ(fixture.server.calls[before].name, QStringLiteral("create_film"));
        EXPECT_EQ(JSONValue(fixture.server.calls[before].arguments), JSONValue(kept->arguments));
        // Three in all: the quote, the first confirmed call and the repeated one. A fourth would
        // mean that the price had been asked for again.
        EXPECT_EQ(fixture.server.sent("create_film"), 3);
        EXPECT_EQ(fixture.projects->selectedStoryboardID(), QStringLiteral("new-9"));
        EXPECT_EQ(paid.state(), PaidCall::State::unpriced);
        EXPECT_TRUE(fixture.model->savedWork().confirmedCallReceipts().empty());
    }
}

TEST(StoryboardCreationOptions, StylesAndPricesWhenTheServerListsTheirTools)
{
    {
        StoryboardFixture fixture;
        fixture.connectWorkspace();
        // The default connection does not list the style and price tools, so neither is called and
        // the wizard goes without them.
        run(fixture.projects->loadCreationOptions());
        EXPECT_TRUE(fixture.server.calls.empty());
        EXPECT_TRUE(fixture.projects->serverStyles().empty());
    }
    StoryboardFixture fixture;
    fixture.connectWorkspace({"list_styles", "list_script_models"});
    fixture.server.handlers[QStringLiteral("list_styles")] = [](const StoryboardToolCall &) {
        // Two of the four entries are usable: the empty name and the bare number 4 are dropped.
        // The slug 12 is a number and becomes the id "12".
        return jsonResult(R"({"styles": [{"name": "Noir"}, {"name": ""}, 4, {"name": "Anime", "slug": 12}]})");
    };
    fixture.server.handlers[QStringLiteral("list_script_models")] = [](const StoryboardToolCall &) {
        // One price is text and the other a number; both are read, as 40 and 90.
        return jsonResult(R"({"models": [{"id": "fast", "typical_credits": "40", "high_credits": 90}]})");
    };
    run(fixture.projects->loadCreationOptions());
    ASSERT_EQ(fixture.server.calls.size(), 2u);
    // Both reads go out in the same way. They change nothing on the server, so repeating one after
    // a lost connection does no harm, in contrast to a creation.
    for (const auto &call : fixture.server.calls) {
        EXPECT_TRUE(call.arguments.empty());
        EXPECT_EQ(call.timeout, 20.0);
        EXPECT_TRUE(call.shared);
        EXPECT_TRUE(call.retryOnLostConnection);
    }
    ASSERT_EQ(fixture.projects->serverStyles().size(), 2u);
    EXPECT_EQ(fixture.projects->serverStyles()[1].id, QStringLiteral("12"));
    EXPECT_EQ(fixture.projects->scriptModelPrices().at(QStringLiteral("fast")), (ScriptModelPrice{40, 90}));

    // A failing style list keeps the styles and does not stop the prices.
    fixture.server.handlers[QStringLiteral("list_styles")] = [](const StoryboardToolCall &) {
        return textResult(QStringLiteral("down"), true);
    };
    fixture.server.handlers[QStringLiteral("list_script_models")] = [](const StoryboardToolCall &) {
        // A valid but empty list is an answer and replaces the prices. The failed style call
        // brought no answer, so the two styles from before stay.
        return jsonResult(R"({"models": []})");
    };
    run(fixture.projects->loadCreationOptions());
    // Two more calls: the failed style list did not keep the price call from going out.
    EXPECT_EQ(fixture.server.calls.size(), 4u);
    EXPECT_EQ(fixture.projects->serverStyles().size(), 2u);
    EXPECT_TRUE(fixture.projects->scriptModelPrices().empty());
}

TEST(StoryboardProjectTitle, RenamesThenReloadsTheList)
{
    {
        StoryboardFixture fixture(configuration("1"));
        // A rename with no workspace throws to the caller before any call, so the screen that
        // asked can show the reason.
        EXPECT_EQ(failureText([&] { run(fixture.projects->saveProjectTitle(QStringLiteral("p"), QStringLiteral("T"))); }),
            MCPClientError::invalidResponse().message());
        EXPECT_TRUE(fixture.server.calls.empty());
    }
    StoryboardFixture fixture;
    fixture.connectWorkspace();
    fixture.server.handlers[QStringLiteral("set_project_settings")] = [](const StoryboardToolCall &) {
        return textResult(QStringLiteral(R"({"error": "INVALID_TITLE", "detail": "A film needs a title."})"), true);
    };
    EXPECT_EQ(failureText([&] { run(fixture.projects->saveProjectTitle(QStringLiteral("p"), QStringLiteral(" "))); }),
        QStringLiteral("A film needs a title."));
    // The refused rename is the only call. The list is loaded again after a successful rename, not
    // after a failed one.
    EXPECT_EQ(fixture.server.names(), std::vector<QString>{QStringLiteral("set_project_settings")});

    fixture.server.handlers[QStringLiteral("set_project_settings")] = [](const StoryboardToolCall &) { return jsonResult("{}"); };
    fixture.server.handlers[QStringLiteral("list_films")] = [](const StoryboardToolCall &) {
        return jsonResult(R"({"films": [{"storyboard_id": "p", "title": "Renamed"}]})");
    };
    run(fixture.projects->saveProjectTitle(QStringLiteral("p"), QStringLiteral("Renamed")));
    // The refused rename, the accepted one and the reload of the list, in this order; index 1
    // below is the accepted rename.
    ASSERT_EQ(fixture.server.calls.size(), 3u);
    const auto &arguments = fixture.server.calls[1].arguments;
    EXPECT_EQ(arguments.at(QStringLiteral("storyboard_id")), JSONValue(QStringLiteral("p")));
    EXPECT_EQ(arguments.at(QStringLiteral("title")), JSONValue(QStringLiteral("Renamed")));
    // The caller passes no operation here, so the client makes one itself: a UUID in upper case.
    // fromString gives a null UUID for text it cannot read, which the check below rules out.
    const auto opID = arguments.at(QStringLiteral("op_id")).asString();
    ASSERT_TRUE(opID);
    EXPECT_EQ(*opID, opID->toUpper());
    EXPECT_FALSE(QUuid::fromString(*opID).isNull());
    EXPECT_EQ(fixture.projects->storyboardProjects().at(0).title, QStringLiteral("Renamed"));
}

TEST(StoryboardWebLink, TemplatesElseTheSitePathOnTheServicesOwnProvider)
{
    StoryboardFixture fixture;
    // Read from the environment, so the expected addresses follow the site domain in use and not a
    // fixed one.
    const QString domain = fixture.environment.siteDomain->current();
    struct Case {
        const char *what;
        std::optional<std::map<QString, QString>> templates;
        const char *id;
        const char *mode;
        std::optional<QString> expected;
    };
    // The template names another host than the expected address: only its path is taken over, on
    // the current site domain.
    const std::map<QString, QString> defaultOnly{{QStringLiteral("default"), QStringLiteral("https://www.vemaris.eu/boards/{id}")}};
    // A template with plain http is passed over, and the address falls back to the path for the
    // film's mode.
    const std::map<QString, QString> insecure{{QStringLiteral("default"), QStringLiteral("http://vemaris.com/boards/{id}")}};
    // Without a template the mode picks the path: video goes to storyboard, music_clip to
    // clipboard and yarnloom to yarnloom. An id with slashes, dots or a question mark would lead
    // to a different page, so it gives no address at all.
    const Case cases[] = {
        {"default template for any mode", defaultOnly, "p-1", "music_clip", u"https://" + domain + u"/boards/p-1"},
        {"insecure template, site path", insecure, "p-1", "video", u"https://" + domain + u"/create/storyboard/p-1"},
        {"music clip", std::nullopt, "p_2", "music_clip", u"https://" + domain + u"/create/clipboard/p_2"},
        {"yarnloom", std::nullopt, "p3", "yarnloom", u"https://" + domain + u"/create/yarnloom/p3"},
        {"id that would change the address", std::nullopt, "p/../x?y", "video", std::nullopt},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.what);
        // Works on copies of the workspace and the configuration and sets the whole configuration
        // again, so each case sees its own templates and none from the case before.
        WorkspaceConfiguration workspace = *storyboardWorkspace(fixture.model->configuration());
        workspace.projectURLTemplates = testCase.templates;
        auto document = fixture.model->configuration();
        document.workspaces = std::vector<WorkspaceConfiguration>{workspace};
        fixture.model->setConfiguration(document);
        const auto url = fixture.projects->webProjectURL(projectNamed(testCase.id, testCase.mode));
        // A missing address is compared as an empty optional, so it cannot be mistaken for an
        // empty address.
        EXPECT_EQ(url ? std::optional(url->toString()) : std::nullopt, testCase.expected);
    }

    // Another company's server: no address.
    auto foreign = managedProvider(kWorkspaceProvider, "Boards");
    // The role is the storyboard one, so a workspace exists. The host of the endpoint is the
    // reason that no address is given.
    foreign.endpoint = *ConfigurationURL::parse(QStringLiteral("https://mcp.example.org/boards"));
    foreign.roles = std::vector<MCPProviderRole>{MCPProviderRole::storyboardWorkspace};
    StoryboardFixture elsewhere(configuration("1", {foreign}));
    EXPECT_FALSE(elsewhere.projects->webProjectURL(projectNamed("p1")));
}

TEST(StoryboardProjectList, OriginFromTheStoryChatFilmsAndTheProjectTheWorkspaceShows)
{
    StoryboardFixture fixture;
    fixture.connectWorkspace();
    fixture.server.handlers[QStringLiteral("list_films")] = [](const StoryboardToolCall &) {
        return jsonResult(R"({"films": [{"storyboard_id": "a"}, {"storyboard_id": "b"},
            {"storyboard_id": "c", "origin": "storyboard"}, {"storyboard_id": "d", "storychat_thread_id": "t"}]})");
    };
    run(fixture.projects->loadStoryboardProjects());
    // The hook claims a and c. For a, which has no sign of its own, that decides; c names its
    // origin as storyboard and keeps it. d is a chat film through its thread although the hook
    // does not claim it.
    fixture.projects->isStoryChatFilm = [](const QString &id) { return id == QLatin1String("a") || id == QLatin1String("c"); };
    EXPECT_EQ(projectIDs(fixture.projects->storyboardProjects(ProjectOrigin::storychat)),
        (std::vector<QString>{QStringLiteral("a"), QStringLiteral("d")}));
    EXPECT_EQ(projectIDs(fixture.projects->storyboardProjects(ProjectOrigin::storyboard)),
        (std::vector<QString>{QStringLiteral("b"), QStringLiteral("c")}));

    // A storyboard film such as b is shown whenever it is selected. A chat film is shown only if
    // the storyboard view was asked for that same film: with a selected and the view set for b,
    // nothing is shown.
    const struct {
        std::optional<QString> selected;
        std::optional<QString> viewedAsStoryboard;
        std::optional<QString> shown;
    } cases[] = {
        {std::nullopt, std::nullopt, std::nullopt},
        {QStringLiteral("b"), std::nullopt, QStringLiteral("b")},
        {QStringLiteral("a"), std::nullopt, std::nullopt},
        {QStringLiteral("a"), QStringLiteral("b"), std::nullopt},
        {QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("a")},
        {QStringLiteral("d"), QStringLiteral("d"), QStringLiteral("d")},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.selected.value_or(QStringLiteral("-")).toStdString() + "/"
            + each.viewedAsStoryboard.value_or(QStringLiteral("-")).toStdString());
        // The selection is set on the model directly, so no film is loaded and each row depends
        // only on its two ids.
        fixture.model->openStoryboard().setSelectedStoryboardID(each.selected);
        fixture.projects->setStoryboardViewOfFilm(each.viewedAsStoryboard);
        // The pointer is null when there is nothing to show; it is turned into an optional id so
        // that one comparison covers both outcomes.
        const StoryboardProject *shown = fixture.projects->storyboardWorkspaceProject();
        EXPECT_EQ(shown ? std::optional(shown->id) : std::nullopt, each.shown);
    }
}
