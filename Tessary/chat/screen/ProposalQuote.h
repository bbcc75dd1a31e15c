#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QString>
#include <QUuid>

#include <optional>

// What a quote of chat_run_proposal names, and the question before a generation of the chat is made again.
namespace tessary::GeneralChat {

// A priced re-run of a chat generation that waits for the person's answer.
struct RetryRun {
    QUuid id = QUuid::createUuid();
    // The message that carries the generation; a failure is filed under it.
    QString messageID;
    // The run's own arguments: the paid road adds confirm, expected_cost (the cost) and op_id (the quote's).
    JSONValue::Object arguments;
    double cost = 0;
    std::optional<QString> opID;

    bool operator==(const RetryRun &) const = default;
};

// The quoted price: "cost_credits", else "expected_cost", each a number or a text that reads wholly as one; a
// figure that is not finite or below zero names no price (it is never taken as free).
[[nodiscard]] std::optional<double> quotedPrice(const JSONValue::Object &reply);
// The quote's "op_id" in its plain form (a text, a number without grouping, a flag); a new upper-case UUID when
// the reply has none that reads.
[[nodiscard]] QString quotedOperationID(const JSONValue::Object &reply);
// The question's title: "Create again for %1 cr?" with the price as every price is written (paidPriceText), or
// "Price unknown" for a price that cannot be shown (nothing is made then).
[[nodiscard]] QString repeatQuestionTitle(double cost, const QString &language);
// Whether a quote stays within the price the person agreed to (paidPriceWithinAgreed): a dearer one (12.5 for a
// card that showed 12.4) is asked about again with its own figure.
[[nodiscard]] bool quoteWithinShownPrice(double quoted, std::optional<double> shown);

} // namespace tessary::GeneralChat
