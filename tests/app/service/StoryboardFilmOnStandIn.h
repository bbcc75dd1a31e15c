#pragma once

// A seeded storyboard film opened on the storyboards destination of the started program, as the palette opens it,
// and the wait until the stand-in hears nothing new.
#include "Tessary/app/RootView.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"
#include "Tessary/storyboard/ui/production/StoryboardWorkspaceView.h"
#include "Tessary/ui/ShellRequests.h"
#include "tests/app/service/ProgramOnStandIn.h"

namespace tessary::test {

// The film of that title on the storyboards destination, once its scenes and snapshot are in; none (and a failure
// added) when it does not come.
inline StoryboardProductionView *openSeededStoryboard(StartedProgramOnStandIn &started, const QString &title)
{
    StoryboardProjects *projects = StoryboardProjects::of(started.model());
    ShellRequests *requests = ShellRequests::of(started.model());
    if (!projects || !requests) {
        ADD_FAILURE() << "no storyboard workspace";
        return nullptr;
    }
    requests->requestTool(AppTool::storyboards);
    if (!waitUntil([&] { return !projects->storyboardProjects(ProjectOrigin::storyboard).empty(); }, std::chrono::seconds(30))) {
        ADD_FAILURE() << "no storyboard listed";
        return nullptr;
    }
    const std::vector<StoryboardProject> made = projects->storyboardProjects(ProjectOrigin::storyboard);
    const auto found = std::find_if(made.begin(), made.end(), [&](const StoryboardProject &project) { return project.title == title; });
    if (found == made.end()) {
        ADD_FAILURE() << "no storyboard " << title.toStdString();
        return nullptr;
    }
    requests->setProjectViewRequest(ProjectViewRequest{ProjectView::storyboard, *found});
    StoryboardProductionView *production = nullptr;
    const bool opened = waitUntil([&] {
        auto *workspace = qobject_cast<StoryboardWorkspaceView *>(started.window().root().detail());
        production = workspace && workspace->showsProduction() ? workspace->production() : nullptr;
        return production && projects->storyboardSnapshot() && !projects->storyboardScenes().empty()
            && production->state().stage().didResolveInitialStage;
    }, std::chrono::seconds(30));
    if (!opened)
        ADD_FAILURE() << "the production view of " << title.toStdString() << " did not open";
    return opened ? production : nullptr;
}

// Waits until the stand-in has heard nothing new for a while (at most ten seconds).
inline void waitForQuietStandIn(const QAService &qa)
{
    qsizetype heard = -1;
    for (int round = 0; round < 40 && heard != qa.log().size(); ++round) {
        heard = qa.log().size();
        QTest::qWait(250);
    }
}

} // namespace tessary::test
