#pragma once

#include "Tessary/config/StoryboardCreationConfiguration.h"
#include "Tessary/config/WorkspaceConfiguration.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/mcp/MCPTool.h"
#include "Tessary/model/AppModelTypes.h"
#include "Tessary/storyboard/data/StoryboardProject.h"

#include <QString>
#include <QStringList>
#include <QUuid>

#include <map>
#include <optional>

// Pure rules of the storyboard workspace client: which workspace and tool names are in effect, how a project page
// ends, how creation arguments are cleaned, and how the server's styles and script-model prices are read.
namespace tessary {

// The project list's page size.
inline constexpr qint64 kStoryboardProjectsPageSize = 50;

// The workspace in effect for a selection: the configured one, moved to the selected provider when that provider
// is connected (it has a client and a tool list) and lists every one of the workspace's required tools (a
// workspace that requires none never moves).
[[nodiscard]] std::optional<WorkspaceConfiguration> followSelectedProvider(std::optional<WorkspaceConfiguration> workspace,
    const QUuid &selectedProviderID, bool selectedHasClient, const MCPServerInfo *selectedServerInfo);

// The tool name of a role: the workspace's table entry, else the default name.
[[nodiscard]] QString storyboardToolName(const WorkspaceConfiguration &workspace, const QString &role,
    const QString &defaultName);

// The required tools a server does not list, in the workspace's order (all of them without a tool list).
[[nodiscard]] QStringList missingRequiredTools(const WorkspaceConfiguration &workspace, const MCPServerInfo *serverInfo);

// The offset of the next project page from a page's "next_offset": its whole part for a number or a decimal
// text; no further page for null, a bool or anything unreadable, and for a number that is not finite or does not
// fit in 64 bits. Without the key: `requestedOffset` + 50 when the raw page had 50 or more entries.
[[nodiscard]] std::optional<qint64> nextProjectsOffset(const JSONValue::Object &page, qint64 rawEntryCount,
    qint64 requestedOffset);

// The wizard's values as the creation tool gets them: "op_id", "confirm" and "expected_cost" dropped, nulls and
// empty strings dropped, then "op_id" set to the caller's operation id.
[[nodiscard]] JSONValue::Object creationArguments(JSONValue::Object values, const QString &operationID);

// One wizard option of a server style: none unless an object with a non-empty "name" text.
[[nodiscard]] std::optional<StoryboardCreationOptionConfiguration> styleOption(const JSONValue &style);

// The prices of a `list_script_models` answer by model id; later entries with the same id win.
[[nodiscard]] std::map<QString, ScriptModelPrice> scriptModelPrices(const JSONValue::Object &answer);

// Whether the service is still writing a project of this status (any letter case).
[[nodiscard]] bool isStatusBeingWritten(const QString &status);

// Where a project was started: its own origin, else story chat when it names a story-chat thread, else storyboard.
[[nodiscard]] ProjectOrigin projectOrigin(const StoryboardProject &project);

// The site's path kind of a project's workflow ("clipboard", "yarnloom" or "storyboard").
[[nodiscard]] QString webProjectKind(const QString &outputMode);

// Whether a host is one of the service's domains or below one of them.
[[nodiscard]] bool isHostOnDomains(const QString &host, const QStringList &domains);

} // namespace tessary
