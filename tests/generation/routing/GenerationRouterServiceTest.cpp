// The router on the real road: the stand-in's generation tools listed with their raw schemas through an MCP
// client, the routing section from the stand-in's configuration route, arguments built for drafts of every kind
// and sent, and the arguments the stand-in received compared whole.
#include "Tessary/generation/routing/GenerationRouter.h"
#include "Tessary/mcp/MCPCallResult.h"
#include "Tessary/mcp/MCPClient.h"
#include "tests/generation/routing/StandInClient.h"
#include "tests/qaservice/QAService.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace tessary;
using namespace tessary::test;

// Outside the anonymous namespace: the test classes derive from it.
class GenerationRouterService : public ::testing::Test {
protected:
    // Prepares the service, the client, the tool list and the router in that order. The scenario
    // has to be set before the session opens, because the tools kept for the test are the ones
    // that opening it returns.
    void SetUp() override
    {
        service.reset();
        // The generation tools with their raw schemas (they replace the workspace's priced generate_video).
        service.setScenario(QJsonObject{{QStringLiteral("rawGenerationTools"), true}});
        client = standInClient(service);
        tools = run(client->initializeSession()).tools;
        const JSONValue document = JSONValue::parse(
            service.controlRequest("GET", QStringLiteral("/config/tessary-config-v1.json?routing=generation")));
        // The router gets an empty policy list, so what the tests see comes from the served
        // routing section and the raw schemas alone. It is built here because the section has to
        // be fetched first.
        router.emplace(RoutingConfiguration::fromJSON(document[QStringLiteral("routing")]), std::vector<MCPToolPolicy>{});
    }

    // Returns a reference into the tools member, valid as long as that vector is not changed. A
    // missing name throws, which ends the test with the name in the message instead of going on
    // with a wrong tool.
    const MCPTool &listedTool(const QString &name) const
    {
        const auto found = std::find_if(tools.begin(), tools.end(), [&name](const MCPTool &tool) { return tool.name == name; });
        if (found == tools.end())
            throw std::runtime_error("not listed: " + name.toStdString());
        return *found;
    }

    // Builds the draft's arguments on the tool the router chooses, calls it and returns what the stand-in got.
    std::pair<QString, QJsonObject> callForDraft(const GenerationDraft &draft)
    {
        // The uploads run before the arguments are built, because the arguments carry the
        // addresses the uploads return for local files.
        const MCPTool tool = router->chooseTool(draft, tools);
        const auto uploads = run(router->uploadReferences(draft.allReferences(), tools, *client));
        const MCPCallResult answer = run(client->callTool(tool.name, router->arguments(draft, tool, uploads)));
        // A failed call is recorded but does not stop here: the fatal checks of GoogleTest need a
        // function returning void. The arguments are still returned, so the comparison in the test
        // shows what was sent.
        EXPECT_FALSE(answer.isError) << answer.text().toStdString();
        return {tool.name, lastCallArguments(tool.name)};
    }

    // Reads the whole log of the MCP route and lets each match overwrite the one before, so the
    // latest call wins. A tool that was not called gives an empty object, which then fails the
    // comparison in the test.
    QJsonObject lastCallArguments(const QString &toolName) const
    {
        QJsonObject found;
        for (const auto &entry : service.log(0, QStringLiteral("/mcp"))) {
            const QJsonObject body = QJsonDocument::fromJson(entry.body).object();
            const QJsonObject params = body.value(QStringLiteral("params")).toObject();
            // The same route also carries requests that are not tool calls, and calls of other
            // tools such as the upload, so both the method and the tool name must match.
            if (body.value(QStringLiteral("method")).toString() == QStringLiteral("tools/call")
                && params.value(QStringLiteral("name")).toString() == toolName)
                found = params.value(QStringLiteral("arguments")).toObject();
        }
        return found;
    }

    // Members are destroyed in reverse order, so the client goes before the service it talks to.
    QAService service;
    std::unique_ptr<MCPClient> client;
    std::vector<MCPTool> tools;
    std::optional<GenerationRouter> router;
};

namespace {

// A reference that already has a web address. The tests expect such an address to arrive
// unchanged, unlike a local file, which is uploaded first. The id is new on each call, so no
// expectation can rest on it.
ReferenceAsset webReference(const char *url, ReferenceRole role)
{
    return {QUuid::createUuid(), QUrl(QString::fromLatin1(url)), role, {}};
}

} // namespace

TEST_F(GenerationRouterService, RawSchemasAreListedBesideTheRegisteredTools)
{
    // Only the absence of an exception matters here, so the returned tool is discarded. Both names
    // show that the raw generation tools did not push out the registered ones.
    EXPECT_NO_THROW((void)listedTool(QStringLiteral("echo")));
    EXPECT_NO_THROW((void)listedTool(QStringLiteral("upload_reference")));
    const MCPTool &video = listedTool(QStringLiteral("generate_video"));
    EXPECT_EQ(router->defaultModel(video), QStringLiteral("kling-2.6"));
    EXPECT_EQ(router->modelLabel(QStringLiteral("veo-3"), video), QStringLiteral("Veo 3"));
    // The same tool is read for two models, so the differences below come from the rules for each
    // model and not from the schema as a whole.
    const VideoToolCapabilities veo = router->capabilities(video, QStringLiteral("veo-3"));
    EXPECT_TRUE(veo.supportsFirstFrame);
    EXPECT_FALSE(veo.supportsLastFrame);
    EXPECT_EQ(veo.maximumReferenceImages, 3);
    EXPECT_EQ(veo.durations, (std::vector<qint64>{4, 6, 8}));
    const VideoToolCapabilities kling = router->capabilities(video, QStringLiteral("kling-2.6"));
    EXPECT_TRUE(kling.supportsElements);
    EXPECT_EQ(kling.maximumElements, 3);
    EXPECT_EQ(kling.maximumVoiceReferences, 2);

    const MCPTool &image = listedTool(QStringLiteral("generate_image"));
    EXPECT_EQ(router->defaultModel(image), QStringLiteral("imagen-4"));
    EXPECT_EQ(router->modelHint(QStringLiteral("seedream-4"), image), QStringLiteral("Fast drafts"));
    const MCPTool &music = listedTool(QStringLiteral("generate_music"));
    // The picker offers the V6 names only, yet further down V4_5_PLUS still gets a label:
    // labelling a model does not depend on its being offered.
    EXPECT_EQ(router->modelOptions(music), (QStringList{"V6", "V6_WILD", "V6_MINI"}));
    EXPECT_EQ(router->defaultModel(music), QStringLiteral("V6"));
    EXPECT_EQ(router->modelLabel(QStringLiteral("V4_5_PLUS"), music), QStringLiteral("v4.5 Plus"));
}

TEST_F(GenerationRouterService, DraftsOfEveryKindReachTheirToolsWithExactlyTheBuiltArguments)
{
    // The folder is removed when this object goes out of scope, so it has to live until the upload
    // has read the picture.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString picturePath = QDir(folder.path()).filePath(QStringLiteral("harbour.png"));
    {
        // The inner block closes the file, which flushes its bytes to disk before the router reads
        // it.
        QFile out(picturePath);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // A PNG by its first bytes: the type sent is the one its contents read as.
        out.write(QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(292, 'p'));
    }

    GenerationDraft image;
    image.prompt = QStringLiteral("A lighthouse at dusk");
    image.negativePrompt = QStringLiteral("fog");
    image.model = QStringLiteral("flux-pro");
    image.aspectRatio = QStringLiteral("16:9");
    image.imageQuality = QStringLiteral("high");
    image.imageCount = 2;
    // One local file and one web address, in this order: the first must be replaced by its
    // uploaded address, the second passed on, and the order kept.
    image.references = {{QUuid::createUuid(), QUrl::fromLocalFile(picturePath), ReferenceRole::reference, {}},
        webReference("https://cdn.example/sky.jpg", ReferenceRole::reference)};
    const auto [imageTool, imageArguments] = callForDraft(image);
    EXPECT_EQ(imageTool, QStringLiteral("generate_image"));
    const QJsonArray references = imageArguments.value(QStringLiteral("reference_image_urls")).toArray();
    // Fatal, because the lines below index both entries.
    ASSERT_EQ(references.size(), 2);
    // The end of the uploaded address is made up by the service, so only its start is checked. The
    // received value is then reused in the full comparison.
    EXPECT_TRUE(references[0].toString().startsWith(QLatin1String("https://media.vemaris.test/uploads/upl-")));
    // Whole objects are compared, so an argument too many fails just like a missing one. The
    // negative prompt and the count arrive under the names negative_prompt and num_images.
    EXPECT_EQ(imageArguments, (QJsonObject{{"prompt", "A lighthouse at dusk"}, {"negative_prompt", "fog"},
                                  {"model", "flux-pro"}, {"aspect_ratio", "16:9"}, {"quality", "high"}, {"num_images", 2},
                                  {"reference_image_urls", QJsonArray{references[0], "https://cdn.example/sky.jpg"}}}));
    const QJsonObject upload = lastCallArguments(QStringLiteral("upload_reference"));
    // The content is the full 300 bytes, 8 of signature and 292 of filling, and the name is the
    // last part of the path without its folder.
    EXPECT_EQ(upload, (QJsonObject{{"file_base64",
                              QString::fromLatin1(QByteArray(QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(292, 'p')).toBase64())},
                          {"file_name", "harbour.png"}, {"mime_type", "image/png"}}));

    GenerationDraft video;
    video.kind = CreationKind::video;
    video.prompt = QStringLiteral("A chase over rooftops");
    video.model = QStringLiteral("kling-2.6");
    video.aspectRatio = QStringLiteral("16:9");
    video.durationSeconds = 10;
    video.references = {webReference("https://cdn.example/start.png", ReferenceRole::firstFrame)};
    // One element with two pictures. It must arrive as one object with the name and both addresses
    // in order, without its id.
    video.klingElements = {{QUuid::createUuid(), QStringLiteral("Element 1"),
        {webReference("https://cdn.example/front.png", ReferenceRole::klingElementImage),
            webReference("https://cdn.example/side.png", ReferenceRole::klingElementImage)}}};
    video.klingVoices = {webReference("https://cdn.example/voice.mp3", ReferenceRole::klingVoice)};
    const auto [videoTool, videoArguments] = callForDraft(video);
    EXPECT_EQ(videoTool, QStringLiteral("generate_video"));
    // The prompt travels as text_prompt because this tool names it so. generate_audio is sent as
    // false although the draft leaves it alone.
    EXPECT_EQ(videoArguments, (QJsonObject{{"text_prompt", "A chase over rooftops"}, {"model", "kling-2.6"},
                                  {"aspect_ratio", "16:9"}, {"duration", 10}, {"generate_audio", false},
                                  {"first_frame_url", "https://cdn.example/start.png"},
                                  {"kling_elements", QJsonArray{QJsonObject{{"name", "Element 1"},
                                                         {"image_urls", QJsonArray{"https://cdn.example/front.png",
                                                                            "https://cdn.example/side.png"}}}}},
                                  {"kling_voice_urls", QJsonArray{"https://cdn.example/voice.mp3"}}}));

    GenerationDraft music;
    music.kind = CreationKind::music;
    music.prompt = QStringLiteral("A calm theme for strings");
    music.model = QStringLiteral("V6_MINI");
    music.durationSeconds = 90;
    const auto [musicTool, musicArguments] = callForDraft(music);
    EXPECT_EQ(musicTool, QStringLiteral("generate_music"));
    // make_instrumental is sent as true although the draft does not set it.
    EXPECT_EQ(musicArguments, (QJsonObject{{"prompt", "A calm theme for strings"}, {"model", "V6_MINI"},
                                  {"make_instrumental", true}, {"duration", 90}}));

    // The copy keeps the music kind and the music prompt. The mode alone must lead to the other
    // tool, and soundPrompt must win over the copied prompt.
    GenerationDraft sound = music;
    sound.musicMode = MusicMode::sounds;
    sound.soundPrompt = QStringLiteral("Rain on a tin roof");
    sound.soundLoop = true;
    // Above the range on purpose: 400 must arrive as 300.
    sound.soundTempo = 400;
    sound.soundKey = QStringLiteral("C minor");
    // Clears the music model taken over by the copy, and the expected arguments hold no model.
    sound.model.clear();
    sound.durationSeconds = 12;
    const auto [soundTool, soundArguments] = callForDraft(sound);
    EXPECT_EQ(soundTool, QStringLiteral("generate_sound"));
    EXPECT_EQ(soundArguments, (QJsonObject{{"prompt", "Rain on a tin roof"}, {"duration", 12}, {"loop", true},
                                  {"tempo", 300}, {"key", "C minor"}}));

    GenerationDraft speech;
    speech.kind = CreationKind::speech;
    speech.prompt = QStringLiteral("Welcome aboard.");
    speech.voiceID = QStringLiteral("bright");
    const auto [speechTool, speechArguments] = callForDraft(speech);
    EXPECT_EQ(speechTool, QStringLiteral("generate_speech"));
    // The draft's prompt goes out as "text" for this tool, and no model is sent since none is set.
    EXPECT_EQ(speechArguments, (QJsonObject{{"text", "Welcome aboard."}, {"voice_id", "bright"}}));

    // The started job is polled by the status tool with the id under the configured field.
    GenerationDraft plainVideo = video;
    // Without references, elements and voices there is nothing to upload, so the arguments can be
    // built with an empty upload result.
    plainVideo.references.clear();
    plainVideo.klingElements.clear();
    plainVideo.klingVoices.clear();
    // Called directly because the answer itself is needed for its job id, and callForDraft returns
    // only the tool name and the arguments.
    const MCPCallResult startedAnswer = run(client->callTool(QStringLiteral("generate_video"),
        router->arguments(plainVideo, listedTool(QStringLiteral("generate_video")), {})));
    const JSONValue started = JSONValue::parse(startedAnswer.text().toUtf8());
    const QString jobID = started[QStringLiteral("job_id")].stringValue().value_or(QString());
    // A missing or non-text job_id becomes an empty string above, and the test stops here before
    // it polls with it.
    ASSERT_FALSE(jobID.isEmpty());
    const auto status = router->statusTool(CreationKind::video, tools);
    // Fatal, because the optional is dereferenced next.
    ASSERT_TRUE(status);
    const MCPCallResult polled = run(client->callTool(status->name, router->statusArguments(status->inputSchema, jobID)));
    EXPECT_FALSE(polled.isError);
    // The id is the only argument sent. Its field name was chosen from the input schema of the
    // status tool.
    EXPECT_EQ(lastCallArguments(QStringLiteral("get_generation_status")), (QJsonObject{{"job_id", jobID}}));
}
