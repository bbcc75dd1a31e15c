// The scene renders reach the generation runs only through seams, because the rendering is built before the runs;
// the program and the tests that render end to end fill them here, the same way.
#include "Tessary/generation/runs/GenerationRuns.h"

#include "Tessary/model/AppModel.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/storyboard/rendering/StoryboardRendering.h"

namespace tessary {

void GenerationRuns::serveStoryboardRendering(StoryboardRendering &rendering)
{
    QPointer<GenerationRuns> runs(this);
    rendering.presentQuote = [runs](GenerationQuote quote) {
        if (runs)
            runs->presentQuote(std::move(quote));
    };
    rendering.rankedTools = [runs](CreationKind kind, QUuid providerID) {
        return runs ? runs->rankedTools(kind, providerID) : std::vector<MCPTool>{};
    };
    rendering.modelOptions = [runs](QUuid providerID, MCPTool tool) {
        std::vector<std::pair<QString, std::optional<QString>>> values;
        if (!runs)
            return values;
        const GenerationRouter router = runs->generationRouter(providerID);
        for (const QString &value : router.modelOptions(tool))
            values.emplace_back(value, router.modelLabel(value, tool));
        return values;
    };
    rendering.sourceDraft = [runs](CreationKind kind, QUuid providerID, QString toolName, QString model) {
        if (!runs) {
            GenerationDraft draft = GenerationDraft::defaultDraft();
            draft.kind = kind;
            draft.toolName = toolName;
            draft.model = model;
            return draft;
        }
        return runs->sourceDraft(kind, providerID, toolName, model);
    };
    rendering.runGeneration = [runs](GenerationDraft draft, QUuid providerID, StoryboardAttachmentTarget target,
                                  CancellationToken token) -> QCoro::Task<> {
        if (!runs)
            co_return;
        // What to avoid in a render comes from the storyboard's packet, not from the person: an engine with no place
        // for it renders without it.
        if (!draft.negativePrompt.isEmpty() && !runs->takesAvoidWords(draft, providerID))
            draft.negativePrompt.clear();
        auto generating = runs->generate(std::move(draft), providerID, std::move(target), token);
        co_await generating;
    };
    rendering.videoCapabilities = [runs](QUuid providerID, MCPTool tool, QString model) {
        return runs ? runs->generationRouter(providerID).capabilities(tool, model) : VideoToolCapabilities{};
    };
    rendering.notifyScenesReady = [runs](std::vector<qint64> sceneNumbers, QString filmTitle) {
        if (runs && runs->notices())
            runs->notices()->notifyScenesReady(QList<qint64>(sceneNumbers.begin(), sceneNumbers.end()), filmTitle);
    };
    QPointer<StoryboardRendering> imports(&rendering);
    uploadGeneratedMedia = [imports](GeneratedAsset asset, std::shared_ptr<MCPClient> client,
                               WorkspaceConfiguration workspace) -> QCoro::Task<QUrl> {
        if (!imports)
            throw CancellationError();
        auto uploading = imports->uploadGeneratedMedia(std::move(asset), std::move(client), std::move(workspace));
        co_return co_await uploading;
    };
}

} // namespace tessary
