#pragma once

#include "Tessary/generation/data/ConfirmedCallReceipt.h"
#include "Tessary/mcp/JSONValue.h"

#include <QString>
#include <QStringList>

#include <optional>

// How the answer to a confirmed paid call is read: one rule per road, kept in one table (paidAnswerRule), the same
// for the road's own sender, for Activity's Check again and for every other place that sends or reads the road's kept
// call. Only an answer that names the road's work (its job, ticket, turn, media or started run) took the call.
namespace tessary {

// What the answer said.
struct PaidAnswerReading {
    enum class Said {
        // It took the call (the road's work is named: a turn, a job, a result): the road takes the answer in.
        tookIt,
        // "accepted" or "started" false: nothing was started and nothing charged.
        notStarted,
        // Nothing was started: the price moved ("price_changed", or the confirmation asked for again). `newPrice` is the
        // figure it named, when it named one; the road's button prices it again.
        priceMoved,
        // The service says the work failed (a failed status, an error member): it did not go through; `reason` is the
        // service's own sentence, when it gave one.
        failed,
        // No work named and no word that nothing started (an empty object, a status alone): the call may have been
        // taken and charged, so it stays held and is asked for again under its operation id.
        unreadable,
    };
    Said said = Said::tookIt;
    std::optional<double> newPrice;
    QString reason;
};

// One road's rule: how its answer names the work it took.
struct PaidAnswerRule {
    enum class Work {
        // A member naming the work (`members`): a job, a ticket, a result.
        named,
        // A turn of a thread ("turn_id"): followed even when the answer says no more; a moved price only with its
        // figure.
        turn,
        // "started": true names the run; an answer that says neither that it started nor that it did not is held.
        started,
    };
    Work work = Work::named;
    // The members that name the work, each in the kind its follower reads: an id ("..._id", "id", "ticket") as a text
    // that is not blank or a number (its plain form), a link or a word as a text that is not blank, "started" and
    // "ready" as true, "result" as any value but false and a blank text. A member of another kind (an id that is an
    // object, a list, true or false) names nothing: the answer names no work.
    QStringList members;
    // An answer that is no JSON object (media, words) took the call.
    bool takesMedia = true;
    // The road's one follower, in words: what it does once an answer names the work (the status it polls, where it
    // keeps the result, what it reads again). Its code is the road's own, set in PaidFollowers under the road's name.
    QString follower;
};

// The rule of `road` (none: the Create screen's, which reads its answers by the Create road's rule; an unknown road
// gets the rule of work named by any of the usual members).
[[nodiscard]] const PaidAnswerRule &paidAnswerRule(const std::optional<QString> &road);
// Every road the table names, in its order.
[[nodiscard]] QStringList paidAnswerRoads();
// Whether the table names `road`.
[[nodiscard]] bool paidAnswerRoadKnown(const QString &road);

// Reads the answer to `sent`, a kept call of its road (`sent.road`; none: the Create screen's), as that road reads it.
// `answer` is the answer's JSON object; none when it is no object (media, plain text), which only a road that takes such
// answers in reads as taken. Throws PaidAnswerMismatch for an answer that names another operation id or another charge
// than the one confirmed. An error result is no answer to read here: the caller reads it as a refusal.
[[nodiscard]] PaidAnswerReading readPaidAnswer(const ConfirmedCallReceipt &sent,
    const std::optional<JSONValue::Object> &answer);
// The same for a road's sender that has the call's road and its arguments as sent (operation id, cost).
[[nodiscard]] PaidAnswerReading readPaidAnswer(const QString &road, const JSONValue::Object &sentArguments,
    const std::optional<JSONValue::Object> &answer);

// The id an answer's member names, read as every follower reads an id: a text that is not blank (as it is: it goes
// back to the service), or a number in its plain form; none for a member of another kind (true, an object, a list),
// blank or missing.
[[nodiscard]] std::optional<QString> paidAnswerID(const JSONValue::Object &answer, const QString &name);

// Throws what a reading that did not take the call ends the call with: a refusal that says all there is to say (a
// moved price, nothing started, a failure: settled, nothing charged) or, for an answer naming nothing, a mismatch that
// keeps the call held. Returns for an answer that took it.
void endUnlessTaken(const PaidAnswerReading &reading);

// What is said of a kept call whose price moved before it started: nothing was charged, and its road's button asks the
// new price (named, when the answer named it).
[[nodiscard]] QString paidCallPriceMovedText(const std::optional<double> &newPrice = std::nullopt);
// What is said of a call whose work the service says failed: its reason, and nothing of a charge.
[[nodiscard]] QString paidCallFailedText(const QString &reason);
// What is said of an answer that named no work: it may have been charged and stays held.
[[nodiscard]] QString paidAnswerNamesNothingText();

} // namespace tessary
