#pragma once

// The seeded storyboard "Rainy Street" opened the way a person opens it: the storyboards destination, then the film.
#include "Tessary/app/RootView.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/scenedetail/SceneDetailViews.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/storyboard/ui/production/ProductionSheets.h"
#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"
#include "Tessary/storyboard/ui/production/StoryboardWorkspaceView.h"
#include "Tessary/ui/ShellRequests.h"
#include "tests/app/service/ProgramOnStandIn.h"

namespace tessary::test {

// The street film open on the storyboards destination, its six scenes listed; none when it does not open in time.
[[nodiscard]] inline StoryboardProductionView *openStreet(StartedProgramOnStandIn &started)
{
    AppModel &model = started.model();
    StoryboardProjects *projects = StoryboardProjects::of(model);
    ShellRequests *requests = ShellRequests::of(model);
    requests->requestTool(AppTool::storyboards);
    if (!waitUntil([&] { return !projects->storyboardProjects(ProjectOrigin::storyboard).empty(); },
            std::chrono::seconds(30)))
        return nullptr;
    const StoryboardProject street = projects->storyboardProjects(ProjectOrigin::storyboard).front();
    requests->setProjectViewRequest(ProjectViewRequest{ProjectView::storyboard, street});
    auto *workspace = qobject_cast<StoryboardWorkspaceView *>(started.window().root().detail());
    if (!workspace || !waitUntil([&] { return workspace->showsProduction() && projects->storyboardScenes().size() == 6; },
            std::chrono::seconds(30)))
        return nullptr;
    return workspace->production();
}

// The scene's detail sheet opened from the production view, once its details are read; none when it does not open.
[[nodiscard]] inline SceneDetailDialog *openSceneSheet(StoryboardProductionView &production, const StoryboardScene &scene)
{
    production.state().editSheets([&](ProductionState::Sheets &sheets) { sheets.presentedScene = scene; });
    SheetDialog *dialog = production.sheets().sheet(ProductionSheet::scene);
    auto *sheet = dialog ? dialog->findChild<SceneDetailDialog *>() : nullptr;
    if (!sheet || !waitUntil([&] { return sheet->model().detailsLoaded(); }, std::chrono::seconds(30)))
        return nullptr;
    return sheet;
}

} // namespace tessary::test
