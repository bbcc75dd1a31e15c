#pragma once

#include "Tessary/storyboard/projects/ActionResultReader.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace tessary {

class StoryboardProjects;
class WorkspaceToolHub;

// A caller of the hub's workspace tools for the account `scope` names (the scope read before deciding to call): a
// call made once the hub is gone sends nothing and throws CancellationError.
[[nodiscard]] WorkspaceToolCaller hubToolCaller(QPointer<WorkspaceToolHub> hub, QString scope);

// The same over the hub for a service whose operations read the scope themselves: once the hub is gone nothing more
// is sent (the call throws CancellationError), so a started step keeps its receipt for the next try.
[[nodiscard]] ScopedWorkspaceToolCaller hubScopedToolCaller(QPointer<WorkspaceToolHub> hub);

// The services a sheet's state reads from the program, each asked when called: the hub's account scope, the id of
// the storyboard open now, and the reload of the storyboards. Once the hub or the projects are gone they give none
// (the reload does nothing).
[[nodiscard]] std::function<std::optional<QString>()> hubAccountScope(QPointer<WorkspaceToolHub> hub);
[[nodiscard]] std::function<std::optional<QString>()> openStoryboardID(QPointer<StoryboardProjects> projects);
[[nodiscard]] std::function<QCoro::Task<>()> storyboardsRefresh(QPointer<StoryboardProjects> projects);

} // namespace tessary
