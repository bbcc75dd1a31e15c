// External scene renders end to end against the stand-in, through the generation runs as the program wires them:
// the scene's frame fetched from the TLS media host reaches each video tool in the form it takes (first frame,
// reference picture, reference, or not at all), the job is followed to its end and attached to the scene, and the
// frame's file is gone afterwards; a clean render packet's fields reach the provider's tool and its id the attach.
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/storyboard/rendering/StoryboardRendering.h"
#include "tests/storyboard/projects/WorkspaceServiceSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslConfiguration>

using namespace tessary;
using namespace tessary::test;

namespace {

constexpr int kFrameBytes = 2000;

// The stand-in as storyboard workspace and video provider at once, with its generation routing, its frame video
// tools, one film of three scenes whose second has its frame on the media host, and the runs serving the renders.
struct ExternalServiceFixture : WorkspaceServiceFixture {
    explicit ExternalServiceFixture(bool packetTool)
        : trustedBefore(QSslConfiguration::defaultConfiguration())
    {
        QSslConfiguration::setDefaultConfiguration(service.sslConfigurationTrustingTestCa());
        QUrl frame = service.httpsBase();
        frame.setPath(QStringLiteral("/media/frames/s2.png"));
        frameURL = frame;
        (void)service.controlRequest("POST", QStringLiteral("/__media/objects/frames/s2.png?bytes=%1").arg(kFrameBytes));
        QJsonArray scenes;
        for (int index = 0; index < 3; ++index) {
            QJsonObject scene{{QStringLiteral("uid"), QStringLiteral("s%1").arg(index + 1)}, {QStringLiteral("pos"), index},
                {QStringLiteral("image_status"), QStringLiteral("ready")}, {QStringLiteral("duration"), 6},
                {QStringLiteral("image_prompt"), QStringLiteral("Shot %1.").arg(index + 1)},
                {QStringLiteral("video_prompt"), QStringLiteral("Shot %1.").arg(index + 1)}};
            if (index == 1)
                scene.insert(QStringLiteral("image_url"), frame.toString());
            scenes.append(scene);
        }
        const QJsonObject film{{QStringLiteral("storyboard_id"), QStringLiteral("film-7")},
            {QStringLiteral("title"), QStringLiteral("Harbour")}, {QStringLiteral("scenes"), scenes}};
        (void)service.controlRequest("POST", QStringLiteral("/__storyboard"),
            QJsonDocument(QJsonObject{{QStringLiteral("films"), QJsonArray{film}}}).toJson(QJsonDocument::Compact));
        (void)service.controlRequest("POST", QStringLiteral("/__scene-starts"),
            QJsonDocument(QJsonObject{{QStringLiteral("reset"), true}, {QStringLiteral("packetTool"), packetTool}})
                .toJson(QJsonDocument::Compact));
        service.setScenario(QJsonObject{{QStringLiteral("rawGenerationTools"), true},
            {QStringLiteral("frameVideoTools"), true}, {QStringLiteral("attachSceneReply"), QStringLiteral("completed")}});

        // The stand-in's routing: the aliases of its tools, its upload tool and its job-status tool.
        TessaryRemoteConfiguration document = storyboardConfiguration();
        document.routing = RoutingConfiguration::fromJSON(JSONValue::parse(
            service.controlRequest("GET", QStringLiteral("/config/tessary-config-v1.json?routing=generation")))[QStringLiteral("routing")]);
        source = std::make_shared<FakeConfigurationSource>(document);
        environment.configurationSource = source;

        start();
        projects = StoryboardProjects::attach(*model);
        WorkspaceToolHub::attach(*model);
        rendering = StoryboardRendering::attach(*model);
        runs = GenerationRuns::attach(*model);
        runs->serveStoryboardRendering(*rendering);
        connectAndSignIn();
        run(projects->loadStoryboardProjects());
        run(projects->selectStoryboard(projects->storyboardProjects().at(0)));
    }

    ~ExternalServiceFixture() { QSslConfiguration::setDefaultConfiguration(trustedBefore); }

    // The arguments of every call of a tool the stand-in recorded, in order.
    [[nodiscard]] std::vector<QJsonObject> argumentsOf(const char *tool) const
    {
        std::vector<QJsonObject> found;
        for (const auto &entry : service.log(0, QStringLiteral("/mcp"))) {
            const QJsonObject body = QJsonDocument::fromJson(entry.body).object();
            const QJsonObject params = body.value(QStringLiteral("params")).toObject();
            if (body.value(QStringLiteral("method")).toString() == QStringLiteral("tools/call")
                && params.value(QStringLiteral("name")).toString() == QLatin1String(tool))
                found.push_back(params.value(QStringLiteral("arguments")).toObject());
        }
        return found;
    }

    [[nodiscard]] int frameFetches() const
    {
        int count = 0;
        for (const auto &entry : service.log()) {
            if (entry.method == QStringLiteral("GET") && entry.path == frameURL.path())
                ++count;
        }
        return count;
    }

    // Starts the scene's clip on a tool of the stand-in and waits until the run, the job's follow and the attach
    // are over.
    void renderClip(const char *tool, const char *modelName = "")
    {
        const StoryboardScene scene = projects->storyboardScenes().at(1);
        const int attachesBefore = service.toolCalls(QLatin1String("attach_scene_media"));
        rendering->generateForScene(scene, StoryboardMediaType::video,
            GenerationSourceOption{standInID, QStringLiteral("Stand-in"), QString::fromLatin1(tool),
                QString::fromLatin1(modelName), QString::fromLatin1(tool)},
            std::nullopt, {}, {}, {}, false);
        ASSERT_TRUE(waitUntil([&] {
            const auto state = model->generationState().which;
            return state == GenerationState::Case::completed || state == GenerationState::Case::failed;
        }, std::chrono::seconds(20)));
        ASSERT_EQ(model->generationState(), GenerationState::completed()) << model->generationState().text.toStdString();
        ASSERT_TRUE(waitUntil([&] {
            return model->savedWork().pendingGenerations().empty()
                && service.toolCalls(QLatin1String("attach_scene_media")) == attachesBefore + 1;
        }, std::chrono::seconds(20)));
    }

    QSslConfiguration trustedBefore;
    QUrl frameURL;
    StoryboardProjects *projects = nullptr;
    StoryboardRendering *rendering = nullptr;
    GenerationRuns *runs = nullptr;
};

// Where a frame sent up under this file name was kept while its run lasted.
QString keptFramePath(const QString &fileName)
{
    return QDir(privateFrameFolder()).filePath(fileName);
}

} // namespace

TEST(ExternalRenderService, TheScenesFrameReachesEachVideoToolInTheFormItTakes)
{
    ExternalServiceFixture fixture(false);
    ASSERT_FALSE(fixture.projects->storyboardHasTool(QStringLiteral("prepareSceneRender"), QStringLiteral("prepare_scene_render")));
    struct Case {
        const char *tool;
        const char *argument; // where the uploaded frame goes; nullptr: the tool takes no picture
        bool list;
    } cases[] = {{"video_from_first_frame", "first_frame_url", false}, {"video_from_pictures", "reference_image_urls", true},
        {"video_from_references", "style_references", true}, {"video_from_text", nullptr, false}};
    int uploads = 0;
    for (const auto &each : cases) {
        SCOPED_TRACE(each.tool);
        const int fetchesBefore = fixture.frameFetches();
        fixture.renderClip(each.tool);
        if (HasFatalFailure())
            return;
        // Fetched once from the media host, whatever the tool takes.
        EXPECT_EQ(fixture.frameFetches(), fetchesBefore + 1);
        const auto calls = fixture.argumentsOf(each.tool);
        ASSERT_EQ(calls.size(), 1u);
        const QJsonObject &sent = calls.front();
        EXPECT_EQ(sent.value(QStringLiteral("text_prompt")), QStringLiteral("Shot 2."));
        for (const char *key : {"first_frame_url", "reference_image_urls", "style_references"}) {
            if (!each.argument || QLatin1String(key) != QLatin1String(each.argument)) {
                EXPECT_FALSE(sent.contains(QLatin1String(key))) << key;
            }
        }
        const auto uploaded = fixture.argumentsOf("upload_reference");
        if (!each.argument) {
            EXPECT_EQ(uploaded.size(), size_t(uploads));
            continue;
        }
        ASSERT_EQ(uploaded.size(), size_t(++uploads));
        const QJsonObject &upload = uploaded.back();
        const QString fileName = upload.value(QStringLiteral("file_name")).toString();
        EXPECT_TRUE(fileName.startsWith(QStringLiteral("vemaris-storyboard-")));
        EXPECT_TRUE(fileName.endsWith(QStringLiteral(".png")));
        EXPECT_EQ(QByteArray::fromBase64(upload.value(QStringLiteral("file_base64")).toString().toLatin1()).size(), kFrameBytes);
        // The frame's file lasted only as long as its run.
        EXPECT_FALSE(QFile::exists(keptFramePath(fileName)));
        const QJsonValue frame = sent.value(QLatin1String(each.argument));
        const QString link = each.list ? frame.toArray().at(0).toString() : frame.toString();
        EXPECT_TRUE(link.startsWith(QStringLiteral("https://media.vemaris.test/uploads/"))) << link.toStdString();
        if (each.list) {
            EXPECT_EQ(frame.toArray().size(), 1);
        }
    }
    // Each job was followed once to its end and attached to the scene, without a render packet.
    const QJsonObject jobs = QJsonDocument::fromJson(fixture.service.controlRequest("GET", QStringLiteral("/__generation")))
                                 .object()[QStringLiteral("jobs")].toObject();
    ASSERT_EQ(jobs.size(), 4);
    for (const auto &job : jobs)
        EXPECT_EQ(job.toObject()[QStringLiteral("polls")].toInt(), 1);
    const auto attaches = fixture.argumentsOf("attach_scene_media");
    ASSERT_EQ(attaches.size(), 4u);
    for (const auto &attach : attaches)
        EXPECT_FALSE(attach.contains(QStringLiteral("render_packet_id")));
    EXPECT_EQ(fixture.service.toolCalls(QLatin1String("prepare_scene_render")), 0);
}

TEST(ExternalRenderService, ACleanPacketsFieldsReachTheProviderAndItsIdTheAttach)
{
    ExternalServiceFixture fixture(true);
    fixture.renderClip("generate_video", "veo-3");
    if (HasFatalFailure())
        return;
    EXPECT_EQ(fixture.service.toolCalls(QLatin1String("prepare_scene_render")), 1);
    // The packet route never fetches the scene's frame.
    EXPECT_EQ(fixture.frameFetches(), 0);
    const auto calls = fixture.argumentsOf("generate_video");
    ASSERT_EQ(calls.size(), 1u);
    const QJsonObject &sent = calls.front();
    EXPECT_EQ(sent.value(QStringLiteral("text_prompt")), QStringLiteral("Shot 2. (continuity from the board)"));
    EXPECT_EQ(sent.value(QStringLiteral("duration")).toInt(), 6);
    EXPECT_EQ(sent.value(QStringLiteral("first_frame_url")), QStringLiteral("https://cdn.vemaris.com/packets/packet-1/previous.png"));
    EXPECT_EQ(sent.value(QStringLiteral("reference_image_urls")).toArray(),
        (QJsonArray{QStringLiteral("https://cdn.vemaris.com/packets/packet-1/character.png")}));
    EXPECT_TRUE(fixture.argumentsOf("upload_reference").empty());
    const auto attaches = fixture.argumentsOf("attach_scene_media");
    ASSERT_EQ(attaches.size(), 1u);
    EXPECT_EQ(attaches.front().value(QStringLiteral("render_packet_id")), QStringLiteral("packet-1"));
}
