#pragma once

#include "Tessary/mcp/MCPTool.h"

#include <QString>

#include <optional>
#include <vector>

namespace tessary {

class SpendRules;

// What happens to a priced message to a director: it goes at once only when the person's rule for messages to the
// director covers its price (up to the ceiling and half a credit, with a balance known to hold it), and then the
// screen says so; every other message, one without a readable price too, waits for the person's confirmation.
struct DirectorSendDecision {
    bool confirm = true;
    // The line shown when it went under the rule; empty otherwise.
    QString spendNotice;
    bool operator==(const DirectorSendDecision &) const = default;
};

[[nodiscard]] DirectorSendDecision directorSendDecision(std::optional<double> estimate, const SpendRules &rules,
    std::optional<double> balance, const QString &language);

// The label of the button that sends a priced message: "Send · ≈ 12.5 cr" (the figure sent as its expected cost, as
// paidPriceText writes it in `language`), or "Send and pay with credits" without a price.
[[nodiscard]] QString directorSendLabel(std::optional<double> estimate, const QString &language);

// The expected cost a confirmed message to a director carries: the estimate the person saw or the rule allowed, when
// the workspace's `storychat_send_message` declares expected_cost; none otherwise (a service that does not know the
// member is sent none, and no price is never sent as 0).
[[nodiscard]] std::optional<double> directorMessageExpectedCost(std::optional<double> estimate,
    const std::vector<MCPTool> &workspaceTools);

} // namespace tessary
