#pragma once

#include "Tessary/generation/data/ConfirmedCallReceipt.h"
#include "Tessary/mcp/JSONValue.h"

#include <QString>

#include <optional>

// How the answer to a confirmed paid call is read: one rule per road, the same for the road's own sender and for
// every other place that sends the road's kept call (Activity's Check again).
namespace tessary {

// What the answer said.
struct PaidAnswerReading {
    enum class Said {
        // It took the call (the road's work is named: a turn, a job, a result): the road takes the answer in.
        tookIt,
        // "accepted" or "started" false (or, on a road whose answer must say it started, no word that it did): nothing
        // was started and nothing charged.
        notStarted,
        // Nothing was started: the price moved ("price_changed", or the confirmation asked for again). `newPrice` is the
        // figure it named, when it named one; the road's button prices it again.
        priceMoved,
        // No work named and no word that nothing started (an empty object, a job without its id): the call may have
        // been taken and charged, so it stays held.
        unreadable,
    };
    Said said = Said::tookIt;
    std::optional<double> newPrice;
};

// Reads the answer to `sent`, a kept call of its road (`sent.road`; none: the Create screen's), as that road reads it.
// `answer` is the answer's JSON object; none when it is no object (media, plain text), which only a road that takes such
// answers in reads as taken. Throws PaidAnswerMismatch for an answer that names another operation id or another charge
// than the one confirmed. An error result is no answer to read here: the caller reads it as a refusal.
[[nodiscard]] PaidAnswerReading readPaidAnswer(const ConfirmedCallReceipt &sent,
    const std::optional<JSONValue::Object> &answer);

// What is said of a kept call whose price moved before it started: nothing was charged, and its road's button asks the
// new price.
[[nodiscard]] QString paidCallPriceMovedText();

} // namespace tessary
