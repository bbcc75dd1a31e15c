#pragma once

#include "Tessary/config/WorkspaceConfiguration.h"
#include "Tessary/mcp/MCPCallResult.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <utility>

namespace tessary {

class AppModel;

// One storyboard tool call on the common road: the workspace's client, the call through the projects' seam, and a
// result flagged as an error raised as MCPClientError::transport(0, its text). Throws the client's and the call's
// errors as they are, CancellationError when the projects went away meanwhile.
QCoro::Task<MCPCallResult> callStoryboardTool(QPointer<StoryboardProjects> projects, WorkspaceConfiguration workspace,
    StoryboardToolCall call);

// The call itself: the workspace's client, then the call through the projects' seam under `cancellation`; the result
// as the service gave it (one flagged as an error is not raised). CancellationError when the projects went away
// meanwhile.
QCoro::Task<MCPCallResult> storyboardToolResult(QPointer<StoryboardProjects> projects, WorkspaceConfiguration workspace,
    StoryboardToolCall call, CancellationToken cancellation);

// "<prefix><the failure's message>" in the status line, the prefix translated.
void showStoryboardFailure(AppModel &model, const char *prefix, const std::exception_ptr &failure);

// Awaits `task`: whether it went through. Its failure shows as showStoryboardFailure shows it, unless `owner` went
// away meanwhile: then the answer is false and nothing shows.
template <typename Result>
QCoro::Task<bool> wentThroughShowingFailure(QCoro::Task<Result> task, QPointer<QObject> owner, AppModel &model,
    const char *prefix)
{
    std::exception_ptr failure;
    try {
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!owner)
        co_return false;
    if (failure) {
        showStoryboardFailure(model, prefix, failure);
        co_return false;
    }
    co_return true;
}

// A new operation id: a UUID in upper-case canonical form, made for each write.
[[nodiscard]] QString newStoryboardOperationID();

} // namespace tessary
