/*
 * Runs storyboard tool calls in two layers: the inner coroutine obtains the client and returns the
 * raw result, the outer one turns a flagged error into an exception. Two small helpers put
 * failures in the status line and make operation ids.
 */
#include "Tessary/storyboard/editing/StoryboardToolRoad.h"

#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/platform/async/Cancellation.h"

#include <QUuid>

#include <memory>
#include <utility>

namespace tessary {

QCoro::Task<MCPCallResult> storyboardToolResult(QPointer<StoryboardProjects> projects, WorkspaceConfiguration workspace,
    StoryboardToolCall call, CancellationToken cancellation)
{
    if (!projects)
        throw CancellationError();
    auto connecting = projects->storyboardClient(workspace);
    std::shared_ptr<MCPClient> client = co_await connecting;
    // The projects object can be destroyed while the client is awaited; the QPointer is then null,
    // and callTool below would dereference it.
    if (!projects)
        throw CancellationError();
    auto calling = projects->callTool(std::move(client), std::move(call), std::move(cancellation));
    co_return co_await calling;
}

QCoro::Task<MCPCallResult> callStoryboardTool(QPointer<StoryboardProjects> projects, WorkspaceConfiguration workspace,
    StoryboardToolCall call)
{
    auto calling = storyboardToolResult(std::move(projects), std::move(workspace), std::move(call), CancellationToken());
    MCPCallResult result = co_await calling;
    if (result.isError)
        throw MCPClientError::transport(0, result.text());
    co_return result;
}

void showStoryboardFailure(AppModel &model, const char *prefix, const std::exception_ptr &failure)
{
    // Nothing is inserted between the two parts, so the prefix must end with its own separator, as
    // in "Failed: ".
    model.setActivityText(model.localized(QString::fromUtf8(prefix)) + connectionErrorText(failure));
}

QString newStoryboardOperationID()
{
    // QUuid writes lower-case hex digits, hence toUpper; without braces the id has 36 characters.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

} // namespace tessary
