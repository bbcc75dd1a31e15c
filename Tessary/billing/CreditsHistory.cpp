// The credits feature's spending history: the account's ledger read page by page.
#include "Tessary/billing/Credits.h"

#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/MCPTool.h"
#include "Tessary/mcp/StoryboardObject.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"

#include <QTimeZone>

namespace tessary {

namespace {

constexpr double kSpendingHistoryTimeout = 20;
constexpr qint64 kSpendingHistoryPageSize = 50;

// The result points into the caller's vector, so that vector has to outlive every use of the
// pointer.
const MCPTool *spendingHistoryTool(const std::vector<MCPTool> &tools)
{
    for (const MCPTool &tool : tools) {
        if (tool.name == QLatin1String("spending_history"))
            return &tool;
    }
    return nullptr;
}

} // namespace

// The pointer is only tested for null within this expression, so nothing is kept that could
// outlast the tool list.
bool Credits::supportsSpendingHistory() const
{
    return m_hub && spendingHistoryTool(m_hub->workspaceTools());
}

// Pages are cut by offset: 0, 50 and 100 ask for three consecutive pages of 50 entries. Turning
// the entries into a page is left to fromJSON.
QCoro::Task<SpendingHistoryPage> Credits::loadSpendingHistory(qint64 offset)
{
    // Numbers travel as doubles, which hold whole numbers exactly up to 2 to the power 53, far
    // beyond a realistic offset.
    JSONValue::Object arguments{
        {QStringLiteral("limit"), JSONValue(double(kSpendingHistoryPageSize))},
        {QStringLiteral("offset"), JSONValue(double(offset))},
    };
    // Older servers refuse arguments they do not declare: the language and time zone go only where asked for.
    const std::vector<MCPTool> tools = m_hub ? m_hub->workspaceTools() : std::vector<MCPTool>();
    // This points into the local list above, which stays alive for the whole coroutine. With no
    // hub the list is empty, the block is skipped and only limit and offset are sent.
    if (const MCPTool *tool = spendingHistoryTool(tools)) {
        const JSONValue *properties = tool->inputSchema.find("properties");
        if (properties && properties->isObject()) {
            if (properties->find("lang"))
                arguments.insert_or_assign(QStringLiteral("lang"), JSONValue(language()));
            if (properties->find("time_zone")) {
                arguments.insert_or_assign(QStringLiteral("time_zone"),
                    JSONValue(QString::fromUtf8(QTimeZone::systemTimeZoneId())));
            }
        }
    }
    StoryboardToolCall call{QStringLiteral("spending_history"), std::move(arguments), kSpendingHistoryTimeout, true,
        false};
    const MCPCallResult result = co_await callAccountToolResult(std::move(call));
    const JSONValue::Object page = storyboardObject(result);
    co_return SpendingHistoryPage::fromJSON(page);
}

} // namespace tessary
