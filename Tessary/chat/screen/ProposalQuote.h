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
    // The confirmed call's arguments, op_id included, without confirm and expected_cost.
    JSONValue::Object arguments;
    double cost = 0;

    bool operator==(const RetryRun &) const = default;
};

// The quoted price: "cost_credits", else "expected_cost", each a number or a text that reads wholly as one; a
// figure that is not finite or below zero names no price (it is never taken as free).
[[nodiscard]] std::optional<double> quotedPrice(const JSONValue::Object &reply);
// The quote's "op_id" in its plain form (a text, a number without grouping, a flag); a new upper-case UUID when
// the reply has none that reads.
[[nodiscard]] QString quotedOperationID(const JSONValue::Object &reply);
// The question's title: "Create again for %1 cr?" with the price as every price is written, or "Price unknown"
// for a price that cannot be shown (nothing is made then).
[[nodiscard]] QString repeatQuestionTitle(double cost, const QString &language);
// The confirmed call's arguments: the run's, with "confirm" true and "expected_cost" the price.
[[nodiscard]] JSONValue::Object confirmedRunArguments(const RetryRun &run);

} // namespace tessary::GeneralChat
