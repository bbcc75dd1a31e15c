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
