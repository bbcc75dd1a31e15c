// The production view's services over the program's model: the open storyboard's content and loads
// (StoryboardProjects), prices and sources (StoryboardRendering), engine settings (StoryboardProduction) and the
// account scope (WorkspaceToolHub). A feature that is not attached reads as empty and does nothing.
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/actions/StoryboardProduction.h"
#include "Tessary/storyboard/projects/PerfSignposts.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/storyboard/rendering/StoryboardRendering.h"
#include "Tessary/storyboard/ui/production/ProductionController.h"

namespace tessary {

// Each service holds the model through a `QPointer`, so a service called after the model is gone
// finds null and takes its empty path instead of touching a dead object. The features are looked
// up again on each call, so one attached after this function ran is still found.
ProductionServices ProductionServices::of(AppModel &model, QString projectID)
{
    const QPointer<AppModel> owner(&model);
    ProductionServices services;
    services.inputs = [owner, projectID] {
        ProductionInputs inputs;
        inputs.projectID = projectID;
        // With the model gone the inputs carry the project id and defaults for the rest.
        if (!owner)
            return inputs;
        if (const WorkspaceToolHub *hub = WorkspaceToolHub::of(*owner))
            inputs.accountScope = hub->accountScope();
        if (const StoryboardProjects *projects = StoryboardProjects::of(*owner)) {
            inputs.selectedStoryboardID = projects->selectedStoryboardID();
            inputs.selectedSceneID = projects->selectedStoryboardSceneID();
            inputs.snapshot = projects->storyboardSnapshot();
            // The aspect ratio comes from the project list, matched by the id this view was made
            // for, while the snapshot, scenes and cast below are those of the storyboard the model
            // has open. Without a match the ratio stays empty.
            for (const StoryboardProject &project : projects->storyboardProjects()) {
                if (project.id == projectID)
                    inputs.projectAspectRatio = project.aspectRatio;
            }
            inputs.scenes = projects->storyboardScenes();
            inputs.characters = projects->storyboardCharacters();
            inputs.activeWork = projects->hasActiveStoryboardWork();
            inputs.workspaceState = projects->storyboardState();
            if (const auto workspace = projects->currentStoryboardWorkspace())
                inputs.workspaceStages = workspace->stages;
        }
        if (const StoryboardProduction *production = StoryboardProduction::of(*owner)) {
            inputs.projectVideoEngine = production->projectVideo().engine;
            inputs.projectVideoResolution = production->projectVideo().resolution;
        }
        if (const StoryboardRendering *rendering = StoryboardRendering::of(*owner)) {
            inputs.storyboardImageSources = rendering->storyboardGenerationSources(CreationKind::image);
            inputs.storyboardVideoSources = rendering->storyboardGenerationSources(CreationKind::video);
            inputs.providerImageSources = rendering->providerGenerationSources(CreationKind::image);
            inputs.providerSpeechSources = rendering->providerGenerationSources(CreationKind::speech);
        }
        return inputs;
    };
    // A small reading beside `inputs`: three values, without copying scenes, cast or source lists.
    // Without the projects feature it reports the defaults of the struct.
    services.refreshReading = [owner] {
        const StoryboardProjects *projects = owner ? StoryboardProjects::of(*owner) : nullptr;
        if (!projects)
            return ProductionRefreshReading{};
        return ProductionRefreshReading{projects->hasActiveStoryboardWork(), projects->selectedStoryboardID(),
            projects->selectedStoryboardSceneID()};
    };
    // A lambda coroutine does not copy its captures into its frame, so `owner` is read before the
    // first suspension and not after it. The id is a by-value parameter, which does live in the
    // frame and stays valid while the load runs. The loading services below follow the same
    // pattern; without the feature, their task completes without awaiting anything.
    services.loadProjectSettings = [owner](QString storyboardID) -> QCoro::Task<> {
        StoryboardProduction *production = owner ? StoryboardProduction::of(*owner) : nullptr;
        if (production)
            co_await production->loadProjectSettings(std::move(storyboardID));
    };
    services.refreshPricing = [owner](StoryboardMediaType kind, CancellationToken token) -> QCoro::Task<> {
        StoryboardRendering *rendering = owner ? StoryboardRendering::of(*owner) : nullptr;
        if (rendering)
            co_await rendering->refreshStoryboardPricing(kind, std::move(token));
    };
    services.loadStoryboard = [owner](QString id, std::optional<QString> sceneID, bool quietly) -> QCoro::Task<> {
        StoryboardProjects *projects = owner ? StoryboardProjects::of(*owner) : nullptr;
        if (projects)
            co_await projects->loadStoryboard(std::move(id), std::move(sceneID), quietly);
    };
    services.loadStoryboardProjects = [owner]() -> QCoro::Task<> {
        StoryboardProjects *projects = owner ? StoryboardProjects::of(*owner) : nullptr;
        if (projects)
            co_await projects->loadStoryboardProjects();
    };
    services.refreshStoryboards = [owner]() -> QCoro::Task<> {
        StoryboardProjects *projects = owner ? StoryboardProjects::of(*owner) : nullptr;
        if (projects)
            co_await projects->refreshStoryboards();
    };
    // Captures nothing, so it works the same whether or not the model still exists.
    services.performanceEvent = [](const char *name) { PerfSignposts::event(name); };
    // Clock and sleeper are read once, here, and not through `owner`: a later change of the
    // environment does not reach services already made.
    services.clock = model.environment().clock;
    services.sleeper = model.environment().sleeper;
    return services;
}

} // namespace tessary
