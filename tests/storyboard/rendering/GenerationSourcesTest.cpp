// The generation sources of a creation kind: the project engine first when the storyboard server can render, the
// providers' tools and models sorted by provider name, and the memo they are kept in.
#include "RenderingTestSupport.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

// Adds two providers next to the workspace and gives the rendering fixed rankings and models, so a
// test can compare complete lists literally. beta goes in before Alpha, so a list in insertion
// order would fail the expected order. The default tools include the start tool; a test passes its
// own list to leave it out or rename it.
struct SourcesFixture : RenderingFixture {
    explicit SourcesFixture(std::vector<MCPTool> extras = {sceneStartTool(), tool("quote_generation")})
        : RenderingFixture(std::move(extras))
    {
        // setProviders takes the whole list, so the present one is read and extended; this keeps
        // the workspace provider, which the base fixture needs.
        auto providers = model->providers();
        providers.push_back(ownProvider("beta", "https://beta.example.com/mcp"));
        providers.push_back(ownProvider("Alpha", "https://alpha.example.com/mcp"));
        model->setProviders(providers);
        rendering->rankedTools = [this](CreationKind kind, QUuid providerID) {
            // Counted before the early return below, so a request for the workspace provider
            // counts too. The memo test therefore compares multiples of its first count instead of
            // a fixed number.
            ++rankings;
            const MCPProvider *provider = model->provider(providerID);
            // The workspace gets no ranked tools, so a source that carries its ID can come only
            // from the project engine.
            if (!provider || provider->id == workspaceProvider())
                return std::vector<MCPTool>{};
            if (kind == CreationKind::video)
                return std::vector<MCPTool>{tool("text_to-video"), tool("animate")};
            // Returned for music and speech as well as for images, so those kinds also have
            // provider sources to look through.
            return std::vector<MCPTool>{tool("generate_image")};
        };
        // Covers the three shapes a tool can take: no models at all (text_to-video), a model
        // without a name of its own, and one with a name. A tool without models gives a single
        // source whose model is empty.
        rendering->modelOptions = [](QUuid, MCPTool tool) {
            std::vector<std::pair<QString, std::optional<QString>>> values;
            if (tool.name == QLatin1String("animate")) {
                values.emplace_back(QStringLiteral("motion_fast-v2"), std::nullopt);
                values.emplace_back(QStringLiteral("m2"), QStringLiteral("Motion Two"));
            }
            return values;
        };
    }

    static QStringList labels(const std::vector<GenerationSourceOption> &sources)
    {
        // Flattens a source to provider/label/model. A trailing slash, as in "Alpha/Text To
        // Video/", means the source names no model.
        QStringList found;
        for (const auto &source : sources)
            found.append(source.providerName + QLatin1Char('/') + source.label + QLatin1Char('/') + source.model);
        return found;
    }

    int rankings = 0;
};

} // namespace

TEST(GenerationSources, ReadableLabels)
{
    // Both separators become spaces and each word gets one capital followed by small letters, so
    // "text_to-video" gives three words and "FAST" gives "Fast". An empty name stays empty.
    EXPECT_EQ(readableSourceLabel(QStringLiteral("text_to-video")), QStringLiteral("Text To Video"));
    EXPECT_EQ(readableSourceLabel(QStringLiteral("FAST")), QStringLiteral("Fast"));
    EXPECT_EQ(readableSourceLabel(QString()), QString());
}

TEST(GenerationSources, TheProjectEngineLeadsFramesAndClipsWhenTheServerCanRender)
{
    SourcesFixture fixture;
    StoryboardProjectSnapshot snapshot;
    // The blanks and the line break around the id are deliberate: the expected model is the bare
    // "cinema_v2", so the engine id has to be trimmed before it is offered.
    snapshot.engine = QStringLiteral(" cinema_v2\n");
    fixture.projects->setStoryboardSnapshot(snapshot);
    // Seven entries: the engine, then three for each of the two providers. Within a provider the
    // ranking order holds, and a tool with models is replaced by its models in their order.
    // "motion_fast-v2" has no name and gets the readable form "Motion Fast V2", while "m2" keeps
    // "Motion Two".
    EXPECT_EQ(SourcesFixture::labels(fixture.rendering->storyboardGenerationSources(CreationKind::video)),
        (QStringList{QStringLiteral("Vemaris project/Cinema V2/cinema_v2"), QStringLiteral("Alpha/Text To Video/"),
            QStringLiteral("Alpha/Motion Fast V2/motion_fast-v2"), QStringLiteral("Alpha/Motion Two/m2"),
            QStringLiteral("beta/Text To Video/"), QStringLiteral("beta/Motion Fast V2/motion_fast-v2"),
            QStringLiteral("beta/Motion Two/m2")}));
    // The project's engines by the names the project lists; the id stays the model a start sends.
    fixture.rendering->videoEngineLabel = [](const QString &id) { return id == u"cinema_v2" ? QStringLiteral("Cinema 2") : id; };
    // The provider part for video was already memoised by the call above, yet the new engine name
    // appears at once, because the engine entry is not held in the memo.
    const auto named = fixture.rendering->storyboardGenerationSources(CreationKind::video);
    ASSERT_FALSE(named.empty());
    EXPECT_EQ(named.front().label, QStringLiteral("Cinema 2"));
    EXPECT_EQ(named.front().model, QStringLiteral("cinema_v2"));
    const auto images = fixture.rendering->storyboardGenerationSources(CreationKind::image);
    ASSERT_FALSE(images.empty());
    EXPECT_TRUE(images.front().isProjectEngine());
    // The snapshot names no image provider yet. The general label appears without the "Label of "
    // prefix of the base fixture's imageEngineLabel, so an empty id does not get its name from
    // there.
    EXPECT_EQ(images.front().label, QStringLiteral("Project image engine"));
    snapshot.imageProvider = QStringLiteral("north_star_pro");
    fixture.projects->setStoryboardSnapshot(snapshot);
    fixture.rendering->imageEngineLabel = [](const QString &id) { return id == u"north_star_pro" ? QStringLiteral("North Star Pro") : id; };
    EXPECT_EQ(fixture.rendering->storyboardGenerationSources(CreationKind::image).front().label, QStringLiteral("North Star Pro"));
    // images is a copy taken before the image provider was set, so this still looks at the earlier
    // list. The engine's source is started through the workspace's own provider.
    EXPECT_EQ(images.front().providerID, fixture.workspaceProvider());
    // The start tool covers frames and clips, so sound kinds must not offer the engine even though
    // it is available in this fixture.
    for (const CreationKind kind : {CreationKind::music, CreationKind::speech}) {
        for (const auto &source : fixture.rendering->storyboardGenerationSources(kind))
            EXPECT_FALSE(source.isProjectEngine());
    }

    // The same providers without the start tool: the engine disappears and the list begins with a
    // provider's source. The check for an empty list comes first because front() on an empty
    // vector is undefined.
    SourcesFixture without({tool("quote_generation")});
    const auto plain = without.rendering->storyboardGenerationSources(CreationKind::video);
    ASSERT_FALSE(plain.empty());
    EXPECT_FALSE(plain.front().isProjectEngine());
}

TEST(GenerationSources, ProviderSourcesAreKeptInTheMemoUntilItIsEmptied)
{
    SourcesFixture fixture;
    (void)fixture.rendering->storyboardGenerationSources(CreationKind::image);
    // Taken after the first call, this is the cost of one complete filling; the second call must
    // leave it unchanged.
    const int once = fixture.rankings;
    (void)fixture.rendering->storyboardGenerationSources(CreationKind::image);
    EXPECT_EQ(fixture.rankings, once);
    ASSERT_EQ(fixture.model->generationSourcesMemo().count(CreationKind::image), 1u);
    // The memo holds provider sources only. The engine depends on the open project, so keeping it
    // here could show the engine of an earlier one.
    for (const auto &source : fixture.model->generationSourcesMemo().at(CreationKind::image))
        EXPECT_FALSE(source.isProjectEngine());
    // Emptied by the configuration and by a provider's new tool list, and filled anew on the next use.
    fixture.model->setConfiguration(fixture.model->configuration());
    // The configuration set was the current one, unchanged. The memo is emptied all the same, so
    // no comparison of old and new may skip it.
    EXPECT_TRUE(fixture.model->generationSourcesMemo().empty());
    (void)fixture.rendering->storyboardGenerationSources(CreationKind::image);
    EXPECT_EQ(fixture.rankings, 2 * once);
    const QUuid workspace = fixture.workspaceProvider();
    // Again the same value is set back; a provider's tool list counts as new whenever it is set.
    fixture.features.connections->setServerInfo(workspace, fixture.features.connections->serverInfo().at(workspace));
    EXPECT_TRUE(fixture.model->generationSourcesMemo().empty());
    (void)fixture.rendering->storyboardGenerationSources(CreationKind::image);
    EXPECT_EQ(fixture.rankings, 3 * once);
}

TEST(GenerationSources, ARenamedStartToolOffersTheEngineOnlyUnderItsNewName)
{
    // listed is the one name the server announces for the start tool; offered says whether the
    // engine must then lead the list.
    struct Case {
        const char *listed;
        bool offered;
    } cases[] = {{"begin_scene_render", true}, {"start_scene_generation", false}};
    for (const auto &each : cases) {
        SCOPED_TRACE(each.listed);
        // A fresh fixture for each name, so neither the tool list nor the memo of the first case
        // reaches the second.
        SourcesFixture fixture({tool(each.listed)});
        TessaryRemoteConfiguration document = fixture.model->configuration();
        WorkspaceConfiguration workspace = *fixture.projects->currentStoryboardWorkspace();
        // Maps the start tool to the name the workspace uses for it. In the second case the server
        // still lists the usual name, and the engine stays away: once a tool is renamed there is
        // no falling back.
        workspace.tools = {{QStringLiteral("startSceneGeneration"), QStringLiteral("begin_scene_render")}};
        document.workspaces = std::vector<WorkspaceConfiguration>{workspace};
        fixture.model->setConfiguration(document);
        const auto sources = fixture.rendering->storyboardGenerationSources(CreationKind::video);
        // The providers' sources remain in both cases, so a missing engine shows as another first
        // entry and not as an empty list.
        ASSERT_FALSE(sources.empty());
        EXPECT_EQ(sources.front().isProjectEngine(), each.offered);
    }
}

TEST(GenerationSources, AManagedProviderServesTheKindsOfItsRolesAndAnOwnProviderEvery)
{
    SourcesFixture fixture;
    // A copy, since alpha is an iterator into it and must stay valid while the loop below sets new
    // configurations on the model.
    const auto providers = fixture.model->providers();
    const auto alpha = std::find_if(providers.begin(), providers.end(),
        [](const MCPProvider &provider) { return provider.name == QLatin1String("Alpha"); });
    ASSERT_NE(alpha, providers.end());
    struct Case {
        std::optional<std::vector<MCPProviderRole>> roles; // none: the person's own provider
        bool image;
        // An empty role list limits nothing and serves both kinds, just like a provider with no
        // managed entry. A single role limits the provider to that role's kind.
        bool video;
    } cases[] = {{std::nullopt, true, true}, {std::vector<MCPProviderRole>{}, true, true},
        {std::vector<MCPProviderRole>{MCPProviderRole::videoGeneration}, false, true},
        {std::vector<MCPProviderRole>{MCPProviderRole::imageGeneration}, true, false}};
    // Each case starts from this copy, so the managed entry of one case does not pile up in the
    // next.
    const TessaryRemoteConfiguration base = fixture.model->configuration();
    for (const auto &each : cases) {
        SCOPED_TRACE(each.roles ? int(each.roles->size()) : -1);
        TessaryRemoteConfiguration document = base;
        if (each.roles) {
            ManagedProviderConfiguration managed = managedProvider("{77777777-7777-7777-7777-777777777777}", "Alpha");
            // Replaces the id just given, so the managed entry describes the Alpha already in the
            // model instead of adding another provider.
            managed.id = alpha->id;
            managed.roles = *each.roles;
            document.providers.push_back(managed);
        }
        fixture.model->setConfiguration(document);
        EXPECT_EQ(fixture.rendering->providerServes(*alpha, CreationKind::image), each.image);
        EXPECT_EQ(fixture.rendering->providerServes(*alpha, CreationKind::video), each.video);
        const auto images = fixture.rendering->providerGenerationSources(CreationKind::image);
        // Checks the same rule through the list: with the video role alone, providerServes is
        // false for images and Alpha's image tool must be gone too.
        EXPECT_EQ(std::any_of(images.begin(), images.end(), [&](const auto &source) { return source.providerID == alpha->id; }),
            each.image);
    }
}

TEST(GenerationSources, BusyWhileARunIsUnderWayOrItsQuoteIsShown)
{
    SourcesFixture fixture;
    EXPECT_FALSE(fixture.rendering->isGenerationBusy());
    fixture.model->setGenerationState(GenerationState::quoting(QStringLiteral("Checking")));
    EXPECT_TRUE(fixture.rendering->isGenerationBusy());
    fixture.model->setGenerationState(GenerationState::needsConfirmation({}));
    // Waiting for a confirmation is not busy by itself; it becomes so once the quote is on screen,
    // as the next step shows.
    EXPECT_FALSE(fixture.rendering->isGenerationBusy());
    fixture.model->setShowingQuote(true);
    EXPECT_TRUE(fixture.rendering->isGenerationBusy());
}
