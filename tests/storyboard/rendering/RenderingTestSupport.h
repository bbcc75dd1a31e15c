/*
 * Builds the state a rendering test starts from and catches what the rendering hands outward. The
 * base fixture supplies the model and the workspace provider; the constructor attaches the
 * rendering, announces the tools, then selects film "sb-1" and loads its scenes. Tool calls go
 * through the base fixture's server, where answer sets a reply and callsOf reads back what was
 * asked. Quotes, balances and notices land in vectors in the order they arrive. Targets and batch
 * items built here name the same film, so they match the open one.
 */
#pragma once

// The storyboard fixture with the rendering attached, the workspace connected with the start, quote and status
// tools, one open project with three scenes, and recorders behind the rendering's seams.
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"

#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/OpenStoryboard.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/storyboard/rendering/StoryboardRendering.h"
#include "tests/support/TestSupport.h"

namespace tessary::test {

inline JSONValue renderingJSON(const char *json)
{
    return JSONValue::parse(QByteArray(json));
}

// The start tool as the service lists it: kinds with or without the last frame, the re-shoot properties.
inline MCPTool sceneStartTool(bool lastFrame = true)
{
    // One flag switches two things: without the last frame the schema also loses edit and force,
    // so a test with false sees a server that cannot re-shoot either.
    return tool("start_scene_generation",
        renderingJSON(lastFrame ? R"({"type":"object","properties":{"kind":{"enum":["image","video","last_frame"]},
                                     "edit":{"type":"boolean"},"force":{"type":"boolean"}}})"
                                : R"({"type":"object","properties":{"kind":{"enum":["image","video"]}}})"));
}

inline StoryboardScene renderScene(const char *uid, qint64 position, const char *imageStatus = "ready",
    const char *videoStatus = "")
{
    StoryboardScene scene;
    // uid and id get the same text, so a test built on these scenes cannot tell which of the two
    // the code used.
    scene.uid = scene.id = QString::fromLatin1(uid);
    scene.position = position;
    scene.imageStatus = QString::fromLatin1(imageStatus);
    scene.videoStatus = QString::fromLatin1(videoStatus);
    return scene;
}

// Lets queued work run for a moment.
inline void settle()
{
    (void)waitUntil([] { return false; }, std::chrono::milliseconds(50));
}

struct RenderingFixture : StoryboardFixture {
    // A list passed by a test replaces these three tools entirely, so it has to name the start
    // tool itself if it wants the engine.
    explicit RenderingFixture(std::vector<MCPTool> extras = {sceneStartTool(), tool("quote_generation"), tool("generation_status")})
        : rendering(StoryboardRendering::attach(*model))
    {
        offer(std::move(extras));
        model->openStoryboard().setSelectedStoryboardID(QStringLiteral("sb-1"));
        projects->setStoryboardScenes({renderScene("s1", 0), renderScene("s2", 1), renderScene("s3", 2)});
        // The seams capture this fixture, so it must stay in place for as long as the rendering
        // may call them. A quote is only recorded here and not shown; tests look at the vector.
        rendering->presentQuote = [this](GenerationQuote quote) { quotes.push_back(std::move(quote)); };
        rendering->publishStoryChatBalance = [this](std::optional<double> balance) { balances.push_back(balance); };
        // The prefix makes it visible in a label that the name went through this seam and is not
        // the bare id.
        rendering->imageEngineLabel = [](const QString &id) -> QString { return QStringLiteral("Label of ") + id; };
        rendering->notifyScenesReady = [this](std::vector<qint64> numbers, QString title) {
            notices.push_back({std::move(numbers), std::move(title)});
        };
    }

    void offer(std::vector<MCPTool> tools)
    {
        // Appended to whatever a test passes, even to an empty list, so a test names just the
        // tools it is about.
        for (const char *required : {"list_films", "read_scenes", "film_status"})
            tools.push_back(tool(required));
        // Used without a check, so the workspace provider must already be in the model when offer
        // is called. A test may call offer again later to announce another list.
        const MCPProvider *provider = model->provider(workspaceProvider());
        model->setClient(workspaceProvider(), std::make_shared<MCPClient>(*provider, std::nullopt));
        features.connections->setServerInfo(workspaceProvider(), serverWithTools(std::move(tools)));
    }

    void answer(const char *name, const char *json)
    {
        const QString text = QString::fromUtf8(json);
        // The text is captured by value, so the handler does not depend on the caller's string. It
        // ignores the arguments and gives the same reply to each call; another answer for the same
        // name replaces it.
        server.handlers[QString::fromLatin1(name)] = [text](const auto &) { return textResult(text); };
    }

    [[nodiscard]] std::vector<StoryboardToolCall> callsOf(const char *name) const
    {
        // Copies in the order of the calls, so a result kept by a test does not grow when further
        // calls are made.
        std::vector<StoryboardToolCall> found;
        for (const auto &call : server.calls) {
            if (call.name == QString::fromLatin1(name))
                found.push_back(call);
        }
        return found;
    }

    StoryboardAttachmentTarget target(const StoryboardScene &scene, StoryboardMediaType media) const
    {
        StoryboardAttachmentTarget made;
        // The workspace is named by its provider alone; workspaceID keeps its default, so a test
        // that needs it has to set it.
        made.workspaceProviderID = workspaceProvider();
        made.storyboardID = QStringLiteral("sb-1");
        made.storyboardTitle = QStringLiteral("Harbour");
        made.sceneUID = scene.uid;
        made.scenePosition = scene.position;
        made.mediaType = media;
        made.destination = StoryboardAttachmentDestination::scene;
        return made;
    }

    // A batch of one item for the scene's medium in the open film, the item marked as the one under way.
    QUuid activeBatchItem(const char *sceneUID, StoryboardBatchTargetKind kind = StoryboardBatchTargetKind::sceneVideo)
    {
        StoryboardBatchItem item;
        item.id = QUuid::createUuid();
        item.storyboardID = QStringLiteral("sb-1");
        item.targetKind = kind;
        item.targetUID = QString::fromLatin1(sceneUID);
        auto &saved = model->savedWork();
        // Replaces the whole queue with this one item. The list is set before the active ID, so
        // that the ID names an item that is already stored.
        saved.setStoryboardBatchItems({item});
        saved.setActiveStoryboardBatchItemID(item.id);
        return item.id;
    }

    struct Notice {
        std::vector<qint64> numbers;
        QString title;
    };

    // A plain pointer from attach, which the fixture does not delete; it is used only while the
    // model exists.
    StoryboardRendering *rendering;
    std::vector<GenerationQuote> quotes;
    std::vector<std::optional<double>> balances;
    std::vector<Notice> notices;
};

} // namespace tessary::test
