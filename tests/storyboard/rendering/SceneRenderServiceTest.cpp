// Scene renders against the local stand-in: a frame priced on the project engine, confirmed through the quote
// confirmation (which sends the price back), followed until it is ready; the stand-in's ledger charges it once.
#include "Tessary/generation/runs/GenerationRuns.h"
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

struct RenderServiceFixture : WorkspaceServiceFixture {
    RenderServiceFixture()
    {
        QJsonArray scenes;
        for (int index = 0; index < 3; ++index) {
            scenes.append(QJsonObject{{QStringLiteral("uid"), QStringLiteral("s%1").arg(index + 1)},
                {QStringLiteral("pos"), index}, {QStringLiteral("image_status"), QStringLiteral("ready")},
                {QStringLiteral("image_prompt"), QStringLiteral("Shot %1.").arg(index + 1)}});
        }
        const QJsonObject film{{QStringLiteral("storyboard_id"), QStringLiteral("film-7")},
            {QStringLiteral("title"), QStringLiteral("Harbour")}, {QStringLiteral("scenes"), scenes}};
        (void)service.controlRequest("POST", QStringLiteral("/__storyboard"),
            QJsonDocument(QJsonObject{{QStringLiteral("films"), QJsonArray{film}}}).toJson(QJsonDocument::Compact));
        (void)service.controlRequest("POST", QStringLiteral("/__scene-starts"), R"({"reset": true})");
        start();
        projects = StoryboardProjects::attach(*model);
        WorkspaceToolHub::attach(*model);
        rendering = StoryboardRendering::attach(*model);
        runs = GenerationRuns::attach(*model);
        rendering->presentQuote = [this](GenerationQuote quote) { runs->presentQuote(std::move(quote)); };
        connectAndSignIn();
        run(projects->loadStoryboardProjects());
        run(projects->selectStoryboard(projects->storyboardProjects().at(0)));
    }

    [[nodiscard]] QJsonObject ledger() const
    {
        return QJsonDocument::fromJson(service.controlRequest("GET", QStringLiteral("/__scene-starts"))).object();
    }

    [[nodiscard]] StoryboardAttachmentTarget target(const StoryboardScene &scene) const
    {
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

    StoryboardProjects *projects = nullptr;
    StoryboardRendering *rendering = nullptr;
    GenerationRuns *runs = nullptr;
};

} // namespace

TEST(SceneRenderService, AFrameIsPricedConfirmedOnceAndFollowedUntilReady)
{
    RenderServiceFixture fixture;
    ASSERT_EQ(fixture.projects->storyboardScenes().size(), 3u);
    EXPECT_TRUE(fixture.rendering->supportsLastFrame());
    const StoryboardScene scene = fixture.projects->storyboardScenes().at(1);
    fixture.rendering->startProjectEngineRender(scene, StoryboardMediaType::image, fixture.target(scene));
    ASSERT_TRUE(waitUntil([&] { return fixture.model->generationState().which == GenerationState::Case::needsConfirmation; },
        std::chrono::seconds(10)));
    const GenerationQuote quote = *fixture.model->generationState().quote;
    EXPECT_EQ(quote.expectedCost, 4.0);
    EXPECT_EQ(quote.balanceCredits, 500.0);
    EXPECT_TRUE(quote.message.startsWith(QStringLiteral("Scene 2 · frame · ")));
    EXPECT_TRUE(fixture.model->showingQuote());
    // Priced, nothing started.
    EXPECT_TRUE(fixture.ledger()[QStringLiteral("starts")].toArray().isEmpty());

    fixture.runs->confirmQuote();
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
    EXPECT_EQ(starts[0].toObject()[QStringLiteral("op_id")], quote.arguments.at(QStringLiteral("op_id")).asString().value());
    EXPECT_EQ(starts[0].toObject()[QStringLiteral("charged")].toDouble(), 4.0);
    EXPECT_EQ(ledger[QStringLiteral("quotes")].toArray().size(), 1);
    EXPECT_TRUE(ledger[QStringLiteral("violations")].toArray().isEmpty());
    EXPECT_EQ(ledger[QStringLiteral("statusCalls")].toInt(), 2);
    EXPECT_EQ(fixture.service.toolCalls(QLatin1String("start_scene_generation")), 2);
}

TEST(SceneRenderService, AServerThatStartsOnThePricingCallIsFollowedButNeverQuoted)
{
    RenderServiceFixture fixture;
    (void)fixture.service.controlRequest("POST", QStringLiteral("/__scene-starts"), R"({"startOnPricing": true})");
    const StoryboardScene scene = fixture.projects->storyboardScenes().at(0);
    fixture.rendering->startProjectEngineRender(scene, StoryboardMediaType::image, fixture.target(scene));
    ASSERT_TRUE(waitUntil([&] {
        return fixture.model->activityText() == QStringLiteral("Vemaris finished the active scene generations.");
    }, std::chrono::seconds(20)));
    EXPECT_EQ(fixture.model->generationState(),
        GenerationState::failed(QStringLiteral("The project engine started this render without a price confirmation.")));
    EXPECT_FALSE(fixture.model->showingQuote());
    const QJsonObject ledger = fixture.ledger();
    // The service's fault shows in its own record; the client sent nothing that could start a second one.
    EXPECT_EQ(ledger[QStringLiteral("starts")].toArray().size(), 1);
    EXPECT_EQ(ledger[QStringLiteral("violations")].toArray().size(), 1);
    EXPECT_EQ(fixture.service.toolCalls(QLatin1String("start_scene_generation")), 1);
}

TEST(SceneRenderService, AnImportFollowedAfterARestartCompletesOnce)
{
    RenderServiceFixture fixture;
    (void)fixture.service.controlRequest("POST", QStringLiteral("/__scene-starts"),
        R"({"imports": {"import-7": {"readyAfter": 3, "outcome": "completed"}}})");
    TessaryRemoteConfiguration configuration = fixture.model->configuration();
    configuration.routing.polling.maxAttempts = 1;
    configuration.routing.polling.steadyIntervalSeconds = 1;
    fixture.model->setConfiguration(configuration);

    PendingStoryboardImport pending;
    pending.id = QUuid::createUuid();
    pending.createdAt = QDateTime::currentDateTimeUtc();
    pending.workspaceProviderID = fixture.standInID;
    pending.importID = QStringLiteral("import-7");
    pending.target = fixture.target(fixture.projects->storyboardScenes().at(2));
    pending.target.mediaType = StoryboardMediaType::video;
    pending.sourceProviderName = QStringLiteral("Alpha Video");
    pending.sourceModelName = QStringLiteral("alpha-2");
    fixture.model->savedWork().setPendingStoryboardImports({pending});
    fixture.rendering->savePendingStoryboardImports();

    // One poll is allowed: the import is still running and stays saved.
    run(fixture.rendering->followStoryboardImport(pending, {}));
    EXPECT_EQ(fixture.model->activityText(),
        QStringLiteral("The storyboard import is still saved and will continue next time Vemaris opens."));
    const QString queueFile = fixture.model->savedWork().pendingStoryboardImportStore().fileURL();

    // A new program over the same account folder restores the queue and follows the same import to its end.
    const MCPProvider standIn = *fixture.model->provider(fixture.standInID);
    fixture.model.reset();
    fixture.start();
    ASSERT_EQ(fixture.model->savedWork().pendingStoryboardImportStore().fileURL(), queueFile);
    auto providers = fixture.model->providers();
    providers.push_back(standIn);
    fixture.model->setProviders(providers);
    configuration.routing.polling.maxAttempts = 5;
    fixture.model->setConfiguration(configuration);
    fixture.projects = StoryboardProjects::attach(*fixture.model);
    WorkspaceToolHub::attach(*fixture.model);
    fixture.rendering = StoryboardRendering::attach(*fixture.model);
    fixture.model->savedWork().restoreQueues();
    ASSERT_EQ(fixture.model->savedWork().pendingStoryboardImports(), (std::vector<PendingStoryboardImport>{pending}));
    fixture.connections->selectProvider(fixture.standInID);
    run(fixture.connections->connect(fixture.standInID, fixture.key(), true));
    fixture.model->savedWork().resumePendingStoryboardImports(fixture.standInID);
    fixture.model->savedWork().resumePendingStoryboardImports(fixture.standInID);
    ASSERT_TRUE(waitUntil([&] {
        return fixture.model->activityText() == QStringLiteral("Scene 3 now uses the render from Alpha Video.");
    }, std::chrono::seconds(20)));
    ASSERT_TRUE(waitUntil([&] { return fixture.model->savedWork().activeStoryboardImportIDs().isEmpty(); }));
    EXPECT_TRUE(fixture.model->savedWork().pendingStoryboardImports().empty());
    EXPECT_TRUE(fixture.model->savedWork().pendingStoryboardImportStore().load().empty());
    const QJsonObject imports = fixture.ledger()[QStringLiteral("imports")].toObject();
    EXPECT_EQ(imports[QStringLiteral("import-7")].toObject()[QStringLiteral("polls")].toInt(), 3);
    EXPECT_EQ(fixture.service.toolCalls(QLatin1String("scene_media_import_status")), 3);
}

TEST(SceneRenderService, FramesAreFetchedOnlyAsPicturesWithinTheLimit)
{
    QAService service;
    service.reset();
    const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
    QSslConfiguration::setDefaultConfiguration(service.sslConfigurationTrustingTestCa());
    for (const char *key : {"frame.png?bytes=100", "frame.webp?bytes=100", "exact.png?bytes=1000", "big.png?bytes=1001",
             "gone.png?bytes=10", "text.png?bytes=10"})
        (void)service.controlRequest("POST", QStringLiteral("/__media/objects/") + QString::fromLatin1(key));
    (void)service.controlRequest("POST", QStringLiteral("/__media/rules"), R"({"path": "/media/gone.png", "status": 404, "html": true})");
    (void)service.controlRequest("POST", QStringLiteral("/__media/rules"), R"({"path": "/media/text.png", "wrongType": true})");
    struct Case {
        const char *key;
        const char *extension; // nullptr: left out
    } cases[] = {{"frame.png", "png"}, {"frame.webp", "webp"}, {"exact.png", "png"}, {"big.png", nullptr},
        {"gone.png", nullptr}, {"text.png", nullptr}};
    for (const auto &each : cases) {
        SCOPED_TRACE(each.key);
        QUrl url = service.httpsBase();
        url.setPath(QStringLiteral("/media/") + QString::fromLatin1(each.key));
        const auto path = run(fetchStoryboardFrame(url, 1000));
        EXPECT_EQ(path.has_value(), each.extension != nullptr);
        if (path) {
            EXPECT_EQ(QFileInfo(*path).suffix(), QString::fromLatin1(each.extension));
            QFile::remove(*path);
        }
    }
    QSslConfiguration::setDefaultConfiguration(before);
}
