#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/mcp/MCPTool.h"
#include "Tessary/tools/runs/CatalogEntries.h"
#include "Tessary/ui/ShellRequests.h"

#include <QString>

#include <optional>
#include <vector>

namespace tessary {

class AppModel;

// The rules of the All tools screen, apart from the screen so that they are checked without one.
namespace allTools {

// A catalogue tool passes when no group is chosen or its group is exactly the chosen one, and the query (as typed,
// spaces included) is empty or found in its title or summary without regard to case.
[[nodiscard]] bool matches(const CatalogTool &tool, const QString &query, const std::optional<QString> &group);
[[nodiscard]] std::vector<CatalogTool> shownTools(const std::vector<CatalogTool> &tools, const QString &query,
    const std::optional<QString> &group);
// Another service's tools that pass the query by name or description; the group does not apply to them.
[[nodiscard]] std::vector<MCPTool> shownProviderTools(const std::vector<MCPTool> &tools, const QString &query);
// A group's chip label: the four known groups through the text tables, any other name with its first character
// upper-cased.
[[nodiscard]] QString groupTitle(const QString &group, const AppModel *model);
// The program's own destination a catalogue tool opens instead of its run sheet; none for the run sheet.
[[nodiscard]] std::optional<AppTool> screenDestination(const CatalogTool &tool);
// What the screen offers while the catalogue is empty: image, video, films, storyboards, music and speech when
// enabled, chat, library.
[[nodiscard]] std::vector<AppTool> destinations(const std::vector<CreationKind> &enabledKinds);

} // namespace allTools

// Opens a catalogue tool: its destination through the shell's requests, else its run sheet with `prefill`.
void launchCatalogTool(AppModel &model, const CatalogTool &tool, JSONValue::Object prefill);

} // namespace tessary
