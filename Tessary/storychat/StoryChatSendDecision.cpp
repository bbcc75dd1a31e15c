/*
 * Settles how a priced message to a director goes out, from the estimate, the spend rules and the
 * balance: whether it waits for confirmation, what the send button reads and which expected cost
 * travels with it.
 */
#include "Tessary/storychat/StoryChatSendDecision.h"

#include "Tessary/billing/SpendRules.h"
#include "Tessary/config/AppLanguage.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/PaidCall.h"

namespace tessary {

DirectorSendDecision directorSendDecision(std::optional<double> estimate, const SpendRules &rules,
    std::optional<double> balance, const QString &language)
{
    DirectorSendDecision decision;
    // A fresh decision already asks for confirmation, so leaving here is the cautious answer; it
    // also covers a missing estimate before it is dereferenced below.
    if (!estimate || !rules.allowsWithoutAsking(SpendKind::directorMessage, estimate, balance))
        return decision;
    decision.confirm = false;
    decision.spendNotice = mcp::fillFormat(
        AppLanguage::localized(QStringLiteral("Sent under your rule for messages to the director: \u2248 %@ cr.")),
        {paidPriceText(PaidCallQuote{*estimate}, language)});
    return decision;
}

QString directorSendLabel(std::optional<double> estimate, const QString &language)
{
    if (!estimate)
        return AppLanguage::localized(QStringLiteral("Send and pay with credits"));
    return mcp::fillFormat(AppLanguage::localized(QStringLiteral("Send \u00b7 \u2248 %@ cr")),
        {paidPriceText(PaidCallQuote{*estimate}, language)});
}

std::optional<double> directorMessageExpectedCost(std::optional<double> estimate,
    const std::vector<MCPTool> &workspaceTools)
{
    if (!estimate)
        return std::nullopt;
    for (const MCPTool &tool : workspaceTools) {
        // The first tool of this name settles the answer: with expected_cost among its schema's
        // properties the estimate passes through, otherwise none.
        if (tool.name != QLatin1String("storychat_send_message"))
            continue;
        const JSONValue *properties = tool.inputSchema.find("properties");
        if (properties && properties->isObject() && properties->find("expected_cost"))
            return estimate;
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace tessary
