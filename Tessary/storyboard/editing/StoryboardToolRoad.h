#pragma once

#include "Tessary/config/WorkspaceConfiguration.h"
#include "Tessary/mcp/MCPCallResult.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"

#include <QCoroTask>
#include <QString>

#include <exception>

namespace tessary {

class AppModel;

// One storyboard tool call on the common road: the workspace's client, the call through the projects' seam, and a
// result flagged as an error raised as MCPClientError::transport(0, its text). Throws the client's and the call's
// errors as they are, CancellationError when the projects went away meanwhile.
QCoro::Task<MCPCallResult> callStoryboardTool(QPointer<StoryboardProjects> projects, WorkspaceConfiguration workspace,
    StoryboardToolCall call);

// "<prefix><the failure's message>" in the status line, the prefix translated.
void showStoryboardFailure(AppModel &model, const char *prefix, const std::exception_ptr &failure);

// A new operation id: a UUID in upper-case canonical form, made for each write.
[[nodiscard]] QString newStoryboardOperationID();

} // namespace tessary
