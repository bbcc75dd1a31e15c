// Scene renders against the local stand-in: a frame priced on the project engine, confirmed through the quote
// confirmation (which sends the price back), followed until it is ready; the stand-in's ledger charges it once.
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/storyboard/editing/StoryboardEditing.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/storyboard/rendering/StoryboardRendering.h"
#include "tests/storyboard/projects/WorkspaceServiceSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QFileInfo>
#include <QSslConfiguration>

using namespace tessary;
using namespace tessary::test;

namespace {

// Runs the real client parts against the local service: the film is placed there first, then the
// model is started, its parts attached, the account connected and the film opened. Tests change
// the service's behaviour through its control paths and afterwards read its ledger and request
// log, which show what really reached it.
struct RenderServiceFixture : WorkspaceServiceFixture {
    RenderServiceFixture()
    {
        QJsonArray scenes;
        for (int index = 0; index < 3; ++index) {
            // Positions count from zero while uids and prompts count from one: index 1 gives uid
            // "s2", position 1 and "Shot 2.", and the client's messages call it "Scene 2".
            scenes.append(QJsonObject{{QStringLiteral("uid"), QStringLiteral("s%1").arg(index + 1)},
                {QStringLiteral("pos"), index}, {QStringLiteral("image_status"), QStringLiteral("ready")},
                {QStringLiteral("image_prompt"), QStringLiteral("Shot %1.").arg(index + 1)}});
        }
        const QJsonObject film{{QStringLiteral("storyboard_id"), QStringLiteral("film-7")},
            {QStringLiteral("title"), QStringLiteral("Harbour")}, {QStringLiteral("scenes"), scenes}};
        (void)service.controlRequest("POST", QStringLiteral("/__storyboard"),
            QJsonDocument(QJsonObject{{QStringLiteral("films"), QJsonArray{film}}}).toJson(QJsonDocument::Compact));
        (void)service.controlRequest("POST", QStringLiteral("/__scene-starts"), R"({"reset": true})");
        // Creates the model, so the attach calls must follow it; they take the model by reference.
        start();
        projects = StoryboardProjects::attach(*model);
        WorkspaceToolHub::attach(*model);
        rendering = StoryboardRendering::attach(*model);
        runs = GenerationRuns::attach(*model);
        // Joins pricing to confirmation: the quote goes on to the runs, which is why confirmQuote
        // can later start the render that was priced.
        rendering->presentQuote = [this](GenerationQuote quote) { runs->presentQuote(std::move(quote)); };
        connectAndSignIn();
        // The steps depend on each other: loading needs the connection, and selecting takes the
        // first film of the loaded list.
        run(projects->loadStoryboardProjects());
        run(projects->selectStoryboard(projects->storyboardProjects().at(0)));
    }

    [[nodiscard]] QJsonObject ledger() const
    {
        // Fetched anew on each call, so a test sees the state of that moment and keeps a copy when
        // it compares several entries. A missing key reads as an empty array or as zero.
        return QJsonDocument::fromJson(service.controlRequest("GET", QStringLiteral("/__scene-starts"))).object();
    }

    // The arguments of every quote_generation call the stand-in recorded, in order.
    [[nodiscard]] std::vector<QJsonObject> quoteArguments() const
    {
        std::vector<QJsonObject> found;
        for (const auto &entry : service.log(0, QStringLiteral("/mcp"))) {
            const QJsonObject body = QJsonDocument::fromJson(entry.body).object();
            const QJsonObject params = body.value(QStringLiteral("params")).toObject();
            // The same path carries other protocol messages and calls of other tools, so both the
            // method and the tool name have to match.
            if (body.value(QStringLiteral("method")).toString() == QStringLiteral("tools/call")
                && params.value(QStringLiteral("name")).toString() == QStringLiteral("quote_generation"))
                found.push_back(params.value(QStringLiteral("arguments")).toObject());
        }
        return found;
    }

    [[nodiscard]] StoryboardAttachmentTarget target(const StoryboardScene &scene) const
    {
        // Needs an open workspace, since the optional is used without a check; the constructor
        // sees to that. The medium set below is a frame, so tests about clips overwrite it.
        const auto workspace = projects->currentStoryboardWorkspace();
        StoryboardAttachmentTarget made;
        made.workspaceID = workspace->id;
        made.workspaceProviderID = workspace->providerId;
        made.storyboardID = QStringLiteral("film-7");
        made.storyboardTitle = QStringLiteral("Harbour");
        made.sceneUID = scene.uid;
        made.scenePosition = scene.position;
        made.mediaType = StoryboardMediaType::image;
        made.destination = StoryboardAttachmentDestination::scene;
        return made;
    }

    // These point to parts attached to the model. A test that replaces the model must attach again
    // before it uses them.
    StoryboardProjects *projects = nullptr;
    StoryboardRendering *rendering = nullptr;
    GenerationRuns *runs = nullptr;
};

} // namespace

// Follows one render through its two calls of the same tool: the first only asks for the price,
// the second carries the confirmation and starts the work.
TEST(SceneRenderService, AFrameIsPricedConfirmedOnceAndFollowedUntilReady)
{
    RenderServiceFixture fixture;
    ASSERT_EQ(fixture.projects->storyboardScenes().size(), 3u);
    EXPECT_TRUE(fixture.rendering->supportsLastFrame());
    const StoryboardScene scene = fixture.projects->storyboardScenes().at(1);
    fixture.rendering->startProjectEngineRender(scene, StoryboardMediaType::image, fixture.target(scene));
    // startProjectEngineRender returns before the price is there, so the test waits for the state
    // and stops here if it does not come; the quote is read only after that.
    ASSERT_TRUE(waitUntil([&] { return fixture.model->generationState().which == GenerationState::Case::needsConfirmation; },
        std::chrono::seconds(10)));
    // A copy, because confirming moves the state on and the operation id in these arguments is
    // compared with the ledger at the end.
    const GenerationQuote quote = *fixture.model->generationState().quote;
    EXPECT_EQ(quote.expectedCost, 4.0);
    EXPECT_EQ(quote.balanceCredits, 500.0);
    // The scene at position 1 is announced as "Scene 2", one more than its position.
    EXPECT_TRUE(quote.message.startsWith(QStringLiteral("Scene 2 · frame · ")));
    EXPECT_TRUE(fixture.model->showingQuote());
    // Priced, nothing started.
    EXPECT_TRUE(fixture.ledger()[QStringLiteral("starts")].toArray().isEmpty());

    fixture.runs->confirmQuote();
    // Waits for the text that ends the following and not merely for the start being accepted, so
    // the ledger read below is final.
    ASSERT_TRUE(waitUntil([&] {
        return fixture.model->activityText() == QStringLiteral("Vemaris finished the active scene generations.");
    }, std::chrono::seconds(20)));
    EXPECT_EQ(fixture.model->generationState(), GenerationState::completed());
    // The frame is on the film (the loaded copy may still be the shared full read of a moment ago).
    const QJsonObject film = QJsonDocument::fromJson(fixture.service.controlRequest("GET", QStringLiteral("/__storyboard")))
                                 .object()[QStringLiteral("films")].toArray().at(0).toObject();
    EXPECT_EQ(film[QStringLiteral("scenes")].toArray().at(1).toObject()[QStringLiteral("image_status")], QStringLiteral("ready"));

    const QJsonObject ledger = fixture.ledger();
    const QJsonArray starts = ledger[QStringLiteral("starts")].toArray();
    ASSERT_EQ(starts.size(), 1);
    // The started operation has the id that came with the quote. This ties the start to the price
    // the person saw and lets the service recognise it as the same operation.
    EXPECT_EQ(starts[0].toObject()[QStringLiteral("op_id")], quote.arguments.at(QStringLiteral("op_id")).asString().value());
    EXPECT_EQ(starts[0].toObject()[QStringLiteral("charged")].toDouble(), 4.0);
    EXPECT_EQ(ledger[QStringLiteral("quotes")].toArray().size(), 1);
    EXPECT_TRUE(ledger[QStringLiteral("violations")].toArray().isEmpty());
    // Two status calls suffice, and the count stays there: following stops as soon as the scene is
    // ready.
    EXPECT_EQ(ledger[QStringLiteral("statusCalls")].toInt(), 2);
    // One call for the price and one for the confirmed start, which matches the single quote and
    // the single start in the ledger.
    EXPECT_EQ(fixture.service.toolCalls(QLatin1String("start_scene_generation")), 2);
}

// Here the service breaks the agreement and starts work on the call that should only give a price.
// The client has to report that and still follow the render, since it is running.
TEST(SceneRenderService, AServerThatStartsOnThePricingCallIsFollowedButNeverQuoted)
{
    RenderServiceFixture fixture;
    (void)fixture.service.controlRequest("POST", QStringLiteral("/__scene-starts"), R"({"startOnPricing": true})");
    const StoryboardScene scene = fixture.projects->storyboardScenes().at(0);
    fixture.rendering->startProjectEngineRender(scene, StoryboardMediaType::image, fixture.target(scene));
    ASSERT_TRUE(waitUntil([&] {
        return fixture.model->activityText() == QStringLiteral("Vemaris finished the active scene generations.");
    }, std::chrono::seconds(20)));
    // The render finishes, yet the state stays failed: a finished scene must not hide that nobody
    // confirmed a price.
    EXPECT_EQ(fixture.model->generationState(),
        GenerationState::failed(QStringLiteral("The project engine started this render without a price confirmation.")));
    // With no quote on screen there is nothing to confirm, and so no way to send a second start.
    EXPECT_FALSE(fixture.model->showingQuote());
    const QJsonObject ledger = fixture.ledger();
    // The service's fault shows in its own record; the client sent nothing that could start a second one.
    EXPECT_EQ(ledger[QStringLiteral("starts")].toArray().size(), 1);
    EXPECT_EQ(ledger[QStringLiteral("violations")].toArray().size(), 1);
    // The one call is the pricing call itself; the client neither repeats nor confirms it.
    EXPECT_EQ(fixture.service.toolCalls(QLatin1String("start_scene_generation")), 1);
}

TEST(SceneRenderService, TheFilmIsPricedPageByPageFromTheSecondPagesRowOffset)
{
    RenderServiceFixture fixture;
    (void)fixture.service.controlRequest("POST", QStringLiteral("/__billing"), R"({"quotePageSize": 2, "balance": 300})");
    // A baseline, so that calls made while the fixture was set up do not count against the
    // pricing.
    const int startsBefore = fixture.service.toolCalls(QLatin1String("start_scene_generation"));
    run(fixture.rendering->refreshStoryboardPricing(StoryboardMediaType::video));

    ASSERT_TRUE(fixture.rendering->storyboardPricing().has_value());
    // A reference into the optional, good until the next refresh; the check above guards it, and
    // the frame part below asks the rendering again.
    const StoryboardPricingSnapshot &pricing = *fixture.rendering->storyboardPricing();
    // Five seconds a scene at the film's 1080p on an engine of factor 1: 3 credits a second.
    EXPECT_EQ(pricing.costs, (std::map<QString, double>{{QStringLiteral("s1"), 15.0}, {QStringLiteral("s2"), 15.0},
                                 {QStringLiteral("s3"), 15.0}}));
    EXPECT_TRUE(pricing.errors.empty());
    // The balance set through the billing control above, and not the 500 credits the first test
    // sees.
    EXPECT_EQ(pricing.balance, 300.0);
    EXPECT_EQ(pricing.engine, QStringLiteral("Cinema 2"));
    EXPECT_EQ(pricing.resolutions, (QStringList{QStringLiteral("720p"), QStringLiteral("1080p")}));
    EXPECT_EQ(fixture.rendering->storyboardPricingError(), std::nullopt);
    // Loading has to be over and the error empty once the refresh ends, or a view would keep
    // waiting beside finished prices.
    EXPECT_FALSE(fixture.rendering->storyboardPricingLoading());

    const auto calls = fixture.quoteArguments();
    // Three scenes at two a page need two calls; no third call is made to find out that nothing is
    // left.
    ASSERT_EQ(calls.size(), 2u);
    // The first page is asked for without an offset. The second carries 2, the number of rows
    // already received.
    EXPECT_FALSE(calls[0].contains(QStringLiteral("row_offset")));
    EXPECT_EQ(calls[1][QStringLiteral("row_offset")].toInt(), 2);
    // Checked on the second call because a later page must ask for the same scope and medium as
    // the first; otherwise its offset would count rows of another list.
    EXPECT_EQ(calls[1][QStringLiteral("scope")], QStringLiteral("everything"));
    EXPECT_EQ(calls[1][QStringLiteral("include")].toArray(), QJsonArray{QStringLiteral("video")});
    // The whole film was priced without touching the start tool, so no render could have begun.
    EXPECT_EQ(fixture.service.toolCalls(QLatin1String("start_scene_generation")), startsBefore);

    // Frames: two pages again, the engine named by the first scene's image provider.
    run(fixture.rendering->refreshStoryboardPricing(StoryboardMediaType::image));
    ASSERT_TRUE(fixture.rendering->storyboardPricing().has_value());
    // The bare id appears because this fixture sets no imageEngineLabel; for clips the engine came
    // with the name "Cinema 2".
    EXPECT_EQ(fixture.rendering->storyboardPricing()->engine, QStringLiteral("north_star_pro"));
    EXPECT_EQ(fixture.rendering->storyboardPricing()->costs.at(QStringLiteral("s2")), 4.0);
    // The log keeps the two calls for clips, so two pages of frames bring it to four.
    EXPECT_EQ(fixture.quoteArguments().size(), 4u);
}

// When a page fails, the film is priced scene by scene through the start tool's pricing call. The
// test checks that the result is complete, that no render starts and that the calls are limited in
// number at one time.
TEST(SceneRenderService, AnUnusablePageFallsBackToOneQuotePerBatchSceneFourAtATime)
{
    RenderServiceFixture fixture;
    StoryboardEditing::attach(*fixture.model);
    QJsonArray scenes;
    // Six scenes are more than the limit of four, so the limit can show: with four calls under
    // way, two have to wait.
    for (int index = 0; index < 6; ++index)
        scenes.append(QJsonObject{{QStringLiteral("uid"), QStringLiteral("s%1").arg(index + 1)}, {QStringLiteral("pos"), index},
            {QStringLiteral("image_status"), QStringLiteral("ready")}});
    const QJsonObject film{{QStringLiteral("storyboard_id"), QStringLiteral("film-8")},
        {QStringLiteral("title"), QStringLiteral("Quay")}, {QStringLiteral("scenes"), scenes}};
    (void)fixture.service.controlRequest("POST", QStringLiteral("/__storyboard"),
        QJsonDocument(QJsonObject{{QStringLiteral("films"), QJsonArray{film}}}).toJson(QJsonDocument::Compact));
    // The fixture opened another film earlier, so the list must be loaded again before the new one
    // can be found. It is looked up by its id and not by its place in the list.
    run(fixture.projects->loadStoryboardProjects());
    const auto &listed = fixture.projects->storyboardProjects();
    const auto quay = std::find_if(listed.begin(), listed.end(), [](const StoryboardProject &each) {
        return each.id == QStringLiteral("film-8");
    });
    ASSERT_NE(quay, listed.end());
    run(fixture.projects->selectStoryboard(*quay));
    // The counts below rest on six loaded scenes, so the test stops here if the film did not
    // arrive whole.
    ASSERT_EQ(fixture.projects->storyboardScenes().size(), 6u);
    (void)fixture.service.controlRequest("POST", QStringLiteral("/__billing"), R"({"quotePageSize": 2, "quoteFault": "pageTwoError"})");
    (void)fixture.service.controlRequest("POST", QStringLiteral("/__scene-starts"), R"({"quoteDelayMs": 400})");
    // The service now fails the second page and delays each price by 400 ms. The delay makes calls
    // overlap, without which the highest number in flight could stay below the limit.
    const int startsBefore = fixture.service.toolCalls(QLatin1String("start_scene_generation"));
    run(fixture.rendering->refreshStoryboardPricing(StoryboardMediaType::video));

    ASSERT_TRUE(fixture.rendering->storyboardPricing().has_value());
    // The scene start's own price replaces what the first page said.
    std::map<QString, double> expected;
    // The same price for the whole film, s1 and s2 included, although the first page had already
    // priced them. A mixture of two kinds of price would fail here.
    for (int index = 0; index < 6; ++index)
        expected[QStringLiteral("s%1").arg(index + 1)] = 12.5;
    EXPECT_EQ(fixture.rendering->storyboardPricing()->costs, expected);
    // The failed page leaves no error behind, since the single quotes answered for each scene.
    EXPECT_TRUE(fixture.rendering->storyboardPricing()->errors.empty());
    // Two page calls: the good first one and the failed second one. Six scenes at two a page would
    // need a third, but paging is given up at the first failure.
    EXPECT_EQ(fixture.quoteArguments().size(), 2u);
    // One pricing call for each scene, with no repeats.
    EXPECT_EQ(fixture.service.toolCalls(QLatin1String("start_scene_generation")), startsBefore + 6);
    const QJsonObject ledger = fixture.ledger();
    EXPECT_EQ(ledger[QStringLiteral("quotes")].toArray().size(), 6);
    // Exactly four: fewer would mean the calls wait without need, more that the limit is not kept.
    EXPECT_EQ(ledger[QStringLiteral("mostQuotesInFlight")].toInt(), 4);
    EXPECT_TRUE(ledger[QStringLiteral("starts")].toArray().isEmpty());
}

// An import outlives the program that began it: the first half gives up after one poll and leaves
// it saved, the second half builds a new model over the same folder and finishes it. The poll and
// attachment counts in the ledger show that no work was done twice.
TEST(SceneRenderService, AnImportFollowedAfterARestartCompletesOnce)
{
    RenderServiceFixture fixture;
    (void)fixture.service.controlRequest("POST", QStringLiteral("/__scene-starts"),
        R"({"imports": {"import-7": {"readyAfter": 3, "outcome": "completed", "storyboard_id": "film-7", "scene_uid": "s3"}}})");
    TessaryRemoteConfiguration configuration = fixture.model->configuration();
    // One attempt against an import that is ready after three polls, so the first half is certain
    // to end with the import unfinished.
    configuration.routing.polling.maxAttempts = 1;
    configuration.routing.polling.steadyIntervalSeconds = 1;
    fixture.model->setConfiguration(configuration);

    PendingStoryboardImport pending;
    pending.id = QUuid::createUuid();
    pending.createdAt = QDateTime::currentDateTimeUtc();
    pending.workspaceProviderID = fixture.standInID;
    pending.importID = QStringLiteral("import-7");
    pending.target = fixture.target(fixture.projects->storyboardScenes().at(2));
    // The fixture's target is for a frame; this import brings a clip, so the medium is changed
    // before the entry is saved.
    pending.target.mediaType = StoryboardMediaType::video;
    // Kept in the saved entry because the closing message names the source, and after the restart
    // nothing else remembers it.
    pending.sourceProviderName = QStringLiteral("Alpha Video");
    pending.sourceModelName = QStringLiteral("alpha-2");
    fixture.model->savedWork().setPendingStoryboardImports({pending});
    // The queue has to be in the store before the model goes away, since the second half knows it
    // only from there.
    fixture.rendering->savePendingStoryboardImports();

    // One poll is allowed: the import is still running and stays saved.
    run(fixture.rendering->followStoryboardImport(pending, {}));
    EXPECT_EQ(fixture.model->activityText(),
        QStringLiteral("The storyboard import is still saved and will continue next time Vemaris opens."));
    // A copy of the path, which must survive the model it was read from.
    const QString queueFile = fixture.model->savedWork().pendingStoryboardImportStore().fileURL();

    // A new program over the same account folder restores the queue and follows the same import to its end.
    const MCPProvider standIn = *fixture.model->provider(fixture.standInID);
    // Ends the first program. The provider was copied out beforehand because it belonged to this
    // model, and the fixture's pointers to attached parts are not usable until they are attached
    // again.
    fixture.model.reset();
    fixture.start();
    // Shows that the new model reads the same file; with another one, the restored queue would say
    // nothing about a restart.
    ASSERT_EQ(fixture.model->savedWork().pendingStoryboardImportStore().fileURL(), queueFile);
    auto providers = fixture.model->providers();
    // Put back under its old ID, because the saved import names its workspace provider by that ID.
    providers.push_back(standIn);
    fixture.model->setProviders(providers);
    // Leaves room for the polls still due: one was spent before the restart, so the second and
    // third are enough.
    configuration.routing.polling.maxAttempts = 5;
    fixture.model->setConfiguration(configuration);
    fixture.projects = StoryboardProjects::attach(*fixture.model);
    WorkspaceToolHub::attach(*fixture.model);
    fixture.rendering = StoryboardRendering::attach(*fixture.model);
    fixture.model->savedWork().restoreQueues();
    // The restored entry equals the saved one in full, target and source names included, and it is
    // there once.
    ASSERT_EQ(fixture.model->savedWork().pendingStoryboardImports(), (std::vector<PendingStoryboardImport>{pending}));
    fixture.connections->selectProvider(fixture.standInID);
    run(fixture.connections->connect(fixture.standInID, fixture.key(), true));
    // Called twice on purpose: the second call must see that the import is already being followed.
    // A second follower would raise the poll count checked below.
    fixture.model->savedWork().resumePendingStoryboardImports(fixture.standInID);
    fixture.model->savedWork().resumePendingStoryboardImports(fixture.standInID);
    ASSERT_TRUE(waitUntil([&] {
        return fixture.model->activityText() == QStringLiteral("Scene 3 now uses the render from Alpha Video.");
    }, std::chrono::seconds(20)));
    // Waited for separately, because the closing text may be set before the import leaves the set
    // of active ones.
    ASSERT_TRUE(waitUntil([&] { return fixture.model->savedWork().activeStoryboardImportIDs().isEmpty(); }));
    EXPECT_TRUE(fixture.model->savedWork().pendingStoryboardImports().empty());
    // The store is read as well as the memory, so a further start would find nothing to resume.
    EXPECT_TRUE(fixture.model->savedWork().pendingStoryboardImportStore().load().empty());
    const QJsonObject imports = fixture.ledger()[QStringLiteral("imports")].toObject();
    // One poll before the restart and two after it make the three after which the import is ready;
    // the count starts neither anew nor twice.
    EXPECT_EQ(imports[QStringLiteral("import-7")].toObject()[QStringLiteral("polls")].toInt(), 3);
    // The render reached its scene once, and only through the import: nothing attached it again.
    EXPECT_EQ(imports[QStringLiteral("import-7")].toObject()[QStringLiteral("attached")].toInt(), 1);
    EXPECT_EQ(fixture.service.toolCalls(QLatin1String("scene_media_import_status")), 3);
    // The service attaches the clip as part of the import, so an attach call from the client would
    // put the same render on the scene a second time.
    EXPECT_EQ(fixture.service.toolCalls(QLatin1String("attach_scene_media")), 0);
}

namespace {

// A clip of the film's second scene made on the stand-in's own video tool, with one reference of the caller's.
ExternalRenderRequest packetRenderRequest(const RenderServiceFixture &fixture)
{
    ExternalRenderRequest made;
    made.source = GenerationSourceOption{fixture.standInID, QStringLiteral("Stand-in"), QStringLiteral("generate_video"),
        QStringLiteral("veo-3"), QStringLiteral("Veo 3")};
    // Prompt, format and duration differ on purpose from what the render packet answers, so a test
    // can see which of the two reached the generation.
    made.prompt = QStringLiteral("A harbour at dusk.");
    made.aspectRatio = QStringLiteral("9:16");
    made.durationSeconds = 4;
    made.references = {ReferenceAsset{QUuid::createUuid(), QUrl(QStringLiteral("https://cdn.example.com/mine.png")),
        ReferenceRole::referenceImage, QStringLiteral("mine")}};
    made.target = fixture.target(fixture.projects->storyboardScenes().at(1));
    // The medium is set on the target and again on the request; both must say clip, because the
    // fixture's target starts as a frame.
    made.target.mediaType = StoryboardMediaType::video;
    made.media = StoryboardMediaType::video;
    made.firstFrame = QUrl(QStringLiteral("https://cdn.vemaris.com/frames/s2.png"));
    return made;
}

} // namespace

// Before an outside provider is asked, the workspace prepares a packet for the scene and may
// report issues. An issue has to end the render while it is still free of charge.
TEST(SceneRenderService, APreflightStopEndsTheRenderBeforeTheProviderIsAsked)
{
    RenderServiceFixture fixture;
    (void)fixture.service.controlRequest("POST", QStringLiteral("/__scene-starts"), R"({"packetPreflight": "issues"})");
    int generations = 0;
    // Takes the place of the real generation and counts. The lambda refers to local variables,
    // which is sound because run waits for the render to end before they go out of scope.
    fixture.rendering->runGeneration = [&](GenerationDraft, QUuid, StoryboardAttachmentTarget, CancellationToken) -> QCoro::Task<> {
        ++generations;
        co_return;
    };
    int downloads = 0;
    fixture.rendering->downloadStoryboardFrame = [&](QUrl) -> QCoro::Task<std::optional<QString>> {
        ++downloads;
        co_return std::nullopt;
    };
    // The render is the batch's item under way: the stop frees it for the runner.
    const ExternalRenderRequest request = packetRenderRequest(fixture);
    StoryboardBatchItem item;
    item.id = QUuid::createUuid();
    item.storyboardID = request.target.storyboardID;
    // Film, kind and scene uid repeat the request's target, so the item under way and the render
    // are the same piece of work.
    item.targetKind = StoryboardBatchTargetKind::sceneVideo;
    item.targetUID = request.target.sceneUID;
    fixture.model->savedWork().setStoryboardBatchItems({item});
    fixture.model->savedWork().setActiveStoryboardBatchItemID(item.id);
    const int videosBefore = fixture.service.toolCalls(QLatin1String("generate_video"));

    run(fixture.rendering->startExternalRender(request, {}));

    // The message joins the client's sentence with the issue as the service worded it, so the
    // person learns what is missing.
    EXPECT_EQ(fixture.model->generationState(),
        GenerationState::failed(QStringLiteral(
            "Vemaris stopped this external render before it could spend credits: The character sheet for Mara is missing.")));
    // Without this release the batch would keep waiting for a render that will not come.
    EXPECT_EQ(fixture.model->savedWork().activeStoryboardBatchItemID(), std::nullopt);
    EXPECT_EQ(generations, 0);
    EXPECT_EQ(downloads, 0);
    // The packet is asked for once: an issue is an answer and not a failure to try again.
    EXPECT_EQ(fixture.service.toolCalls(QLatin1String("prepare_scene_render")), 1);
    // Compared with the count before the render, this shows on the service's side too that the
    // provider's tool was not called.
    EXPECT_EQ(fixture.service.toolCalls(QLatin1String("generate_video")), videosBefore);
}

TEST(SceneRenderService, ACleanPacketReachesTheGenerationWithItsOwnFields)
{
    RenderServiceFixture fixture;
    std::vector<std::pair<GenerationDraft, StoryboardAttachmentTarget>> generations;
    fixture.rendering->runGeneration = [&](GenerationDraft draft, QUuid, StoryboardAttachmentTarget target, CancellationToken) -> QCoro::Task<> {
        // Draft and target are kept whole, since the packet changes both: the draft takes its
        // texts and measures, the target its ID.
        generations.emplace_back(std::move(draft), std::move(target));
        co_return;
    };
    int downloads = 0;
    fixture.rendering->downloadStoryboardFrame = [&](QUrl) -> QCoro::Task<std::optional<QString>> {
        ++downloads;
        co_return std::nullopt;
    };

    // The request is a temporary, which lives until this statement ends; run waits inside the
    // statement, so the render can use it throughout.
    run(fixture.rendering->startExternalRender(packetRenderRequest(fixture), {}));

    // Must hold before front() is read below.
    ASSERT_EQ(generations.size(), 1u);
    const auto &[draft, target] = generations.front();
    // The packet's ID travels with the target, so the finished clip can still be traced to the
    // packet it was made from.
    EXPECT_EQ(target.renderPacketID, QStringLiteral("packet-1"));
    // The packet's fields win over the request's: its prompt replaces "A harbour at dusk.", 16:9
    // replaces 9:16 and six seconds replace four. The negative prompt was not in the request at
    // all.
    EXPECT_EQ(draft.prompt, QStringLiteral("Shot 2. (continuity from the board)"));
    EXPECT_EQ(draft.negativePrompt, QStringLiteral("blurry, extra fingers"));
    EXPECT_EQ(draft.aspectRatio, QStringLiteral("16:9"));
    EXPECT_EQ(draft.durationSeconds, 6);
    // The caller's reference first, then the packet's usable ones; the unknown role and the plain http link are left out.
    std::vector<QUrl> urls;
    for (const auto &reference : draft.references)
        urls.push_back(reference.url);
    EXPECT_EQ(urls, (std::vector<QUrl>{QUrl(QStringLiteral("https://cdn.example.com/mine.png")),
                        QUrl(QStringLiteral("https://cdn.vemaris.com/packets/packet-1/character.png")),
                        QUrl(QStringLiteral("https://cdn.vemaris.com/packets/packet-1/previous.png"))}));
    // The request names a first frame, yet nothing is downloaded: this render gets by with the
    // links alone.
    EXPECT_EQ(downloads, 0);
    EXPECT_EQ(fixture.service.toolCalls(QLatin1String("prepare_scene_render")), 1);
}

// Fetches frames straight from the service with no model involved. Each object differs from an
// ordinary picture in one point: its size, its status or its content type.
TEST(SceneRenderService, FramesAreFetchedOnlyAsPicturesWithinTheLimit)
{
    QAService service;
    service.reset();
    // The default configuration holds for the whole process. It is kept here and put back at the
    // end, so later tests do not go on trusting the test authority.
    const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
    QSslConfiguration::setDefaultConfiguration(service.sslConfigurationTrustingTestCa());
    // The number after bytes sets the size of each object. exact.png and big.png lie on either
    // side of the limit of 1000 used below.
    for (const char *key : {"frame.png?bytes=100", "frame.webp?bytes=100", "exact.png?bytes=1000", "big.png?bytes=1001",
             "gone.png?bytes=10", "text.png?bytes=10", "untyped.png?bytes=10"})
        (void)service.controlRequest("POST", QStringLiteral("/__media/objects/") + QString::fromLatin1(key));
    (void)service.controlRequest("POST", QStringLiteral("/__media/rules"), R"({"path": "/media/gone.png", "status": 404, "html": true})");
    (void)service.controlRequest("POST", QStringLiteral("/__media/rules"), R"({"path": "/media/text.png", "wrongType": true})");
    (void)service.controlRequest("POST", QStringLiteral("/__media/rules"), R"({"path": "/media/untyped.png", "noType": true})");
    struct Case {
        const char *key;
        // The extension follows the content type and not the address: untyped.png is sent without
        // a type and is saved as jpg. A wrong type, by contrast, refuses the picture.
        const char *extension; // nullptr: left out
    } cases[] = {{"frame.png", "png"}, {"frame.webp", "webp"}, {"exact.png", "png"}, {"big.png", nullptr},
        {"gone.png", nullptr}, {"text.png", nullptr}, {"untyped.png", "jpg"}};
    for (const auto &each : cases) {
        SCOPED_TRACE(each.key);
        QUrl url = service.httpsBase();
        url.setPath(QStringLiteral("/media/") + QString::fromLatin1(each.key));
        // The limit is inclusive, so 1000 bytes pass and 1001 do not. A refused picture gives no
        // path, and the loop goes on to the next case.
        const auto path = run(fetchStoryboardFrame(url, 1000));
        EXPECT_EQ(path.has_value(), each.extension != nullptr);
        if (path) {
            EXPECT_EQ(QFileInfo(*path).suffix(), QString::fromLatin1(each.extension));
            // The fetched file is left to the caller, so the test removes it itself.
            QFile::remove(*path);
        }
    }
    // A limit of nothing takes nothing.
    QUrl small = service.httpsBase();
    // The same picture was accepted above with a limit of 1000, so the limit alone makes the
    // difference here.
    small.setPath(QStringLiteral("/media/frame.png"));
    EXPECT_FALSE(run(fetchStoryboardFrame(small, 0)));
    QSslConfiguration::setDefaultConfiguration(before);
}
