/*
 * Wraps the hub and the projects in small callables that can outlive them. Each holds a QPointer
 * and tests it when called, not when made. Both tool callers end in callHub, and differ in whether
 * the account scope is fixed at creation or given with each call.
 */
#include "Tessary/storyboard/ui/workspace/HubToolCaller.h"

#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"

namespace tessary {

namespace {

// Parameters are taken by value so that they live in the coroutine's frame while the call is
// suspended. The throw reaches the caller where it awaits the task.
QCoro::Task<JSONValue::Object> callHub(QPointer<WorkspaceToolHub> hub, QString scope, QString name,
    JSONValue::Object arguments)
{
    if (!hub)
        throw CancellationError();
    JSONValue::Object answer = co_await hub->callWorkspaceTool(std::move(name), std::move(arguments), std::move(scope));
    co_return answer;
}

} // namespace

WorkspaceToolCaller hubToolCaller(QPointer<WorkspaceToolHub> hub, QString scope)
{
    // The scope is copied for each call, so one caller can be used repeatedly for the same
    // account.
    return [hub, scope = std::move(scope)](QString name, JSONValue::Object arguments) {
        return callHub(hub, scope, std::move(name), std::move(arguments));
    };
}

ScopedWorkspaceToolCaller hubScopedToolCaller(QPointer<WorkspaceToolHub> hub)
{
    return [hub](QString name, JSONValue::Object arguments, QString scope) {
        return callHub(hub, std::move(scope), std::move(name), std::move(arguments));
    };
}

std::function<std::optional<QString>()> hubAccountScope(QPointer<WorkspaceToolHub> hub)
{
    return [hub]() -> std::optional<QString> { return hub ? hub->accountScope() : std::nullopt; };
}

std::function<std::optional<QString>()> openStoryboardID(QPointer<StoryboardProjects> projects)
{
    return [projects]() -> std::optional<QString> { return projects ? projects->selectedStoryboardID() : std::nullopt; };
}

std::function<QCoro::Task<>()> storyboardsRefresh(QPointer<StoryboardProjects> projects)
{
    // This lambda is itself a coroutine, and its capture belongs to the closure, not to the frame.
    // The capture is read only before the suspension, so code added after the co_await must not
    // use it.
    return [projects]() -> QCoro::Task<> {
        if (projects)
            co_await projects->refreshStoryboards();
    };
}

} // namespace tessary
