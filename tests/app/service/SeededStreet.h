#pragma once

// The seeded storyboard "Rainy Street" opened the way a person opens it: the storyboards destination, then the film.
#include "Tessary/app/RootView.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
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

} // namespace tessary::test
