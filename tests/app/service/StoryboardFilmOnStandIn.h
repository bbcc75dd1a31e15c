#pragma once

// A seeded storyboard film opened on the storyboards destination of the started program, as the palette opens it,
// and the wait until the stand-in hears nothing new.
#include "Tessary/app/RootView.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"
#include "Tessary/storyboard/ui/production/StoryboardWorkspaceView.h"
#include "Tessary/ui/ShellRequests.h"
#include "tests/app/service/ProgramOnStandIn.h"

#include <functional>

namespace tessary::test {

// The storyboards destination shown, once its list of storyboards is read; false (and a failure added) when the list
// does not come.
[[nodiscard]] inline bool listStoryboards(StartedProgramOnStandIn &started)
{
    StoryboardProjects *projects = StoryboardProjects::of(started.model());
    ShellRequests *requests = ShellRequests::of(started.model());
    if (!projects || !requests) {
        ADD_FAILURE() << "no storyboard workspace";
        return false;
    }
    requests->requestTool(AppTool::storyboards);
    if (!waitUntil([&] { return !projects->storyboardProjects(ProjectOrigin::storyboard).empty(); }, std::chrono::seconds(30))) {
        ADD_FAILURE() << "no storyboard listed";
        return false;
    }
    return true;
}

// The project opened in the storyboards destination's production view, once `ready` holds for that view (as soon as
// it shows when none is given); none (and a failure added) when it does not come.
inline StoryboardProductionView *openInProduction(StartedProgramOnStandIn &started, const StoryboardProject &project,
    const std::function<bool(StoryboardProductionView &)> &ready = {})
{
    ShellRequests::of(started.model())->setProjectViewRequest(ProjectViewRequest{ProjectView::storyboard, project});
    StoryboardProductionView *production = nullptr;
    const bool opened = waitUntil([&] {
        auto *workspace = qobject_cast<StoryboardWorkspaceView *>(started.window().root().detail());
        production = workspace && workspace->showsProduction() ? workspace->production() : nullptr;
        return production && (!ready || ready(*production));
    }, std::chrono::seconds(30));
    if (!opened)
        ADD_FAILURE() << "the production view of " << project.title.toStdString() << " did not open";
    return opened ? production : nullptr;
}

// The film of that title on the storyboards destination, once its scenes and snapshot are in; none (and a failure
// added) when it does not come.
inline StoryboardProductionView *openSeededStoryboard(StartedProgramOnStandIn &started, const QString &title)
{
    if (!listStoryboards(started))
        return nullptr;
    StoryboardProjects &projects = *StoryboardProjects::of(started.model());
    const std::vector<StoryboardProject> made = projects.storyboardProjects(ProjectOrigin::storyboard);
    const auto found = std::find_if(made.begin(), made.end(), [&](const StoryboardProject &project) { return project.title == title; });
    if (found == made.end()) {
        ADD_FAILURE() << "no storyboard " << title.toStdString();
        return nullptr;
    }
    return openInProduction(started, *found, [&projects](StoryboardProductionView &production) {
        return projects.storyboardSnapshot() && !projects.storyboardScenes().empty()
            && production.state().stage().didResolveInitialStage;
    });
}

// "Rainy Street", the seeded storyboard listed first, open in its production view once `ready` holds (by default once
// its six scenes are in); none (and a failure added) when it does not come.
inline StoryboardProductionView *openStreet(StartedProgramOnStandIn &started,
    const std::function<bool(StoryboardProductionView &)> &ready = {})
{
    if (!listStoryboards(started))
        return nullptr;
    StoryboardProjects &projects = *StoryboardProjects::of(started.model());
    const StoryboardProject street = projects.storyboardProjects(ProjectOrigin::storyboard).front();
    if (street.title != QLatin1String("Rainy Street")) {
        ADD_FAILURE() << "listed first: " << street.title.toStdString();
        return nullptr;
    }
    if (ready)
        return openInProduction(started, street, ready);
    return openInProduction(started, street, [&projects](StoryboardProductionView &) { return projects.storyboardScenes().size() == 6; });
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
