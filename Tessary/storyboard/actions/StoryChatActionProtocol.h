#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/storyboard/projects/ActionResultReader.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace tessary {

class Sleeper;

// What protects one production request across retries and restarts: the op_id the service deduplicates on, the
// parameters exactly as sent, and the turn once the service has started it.
struct ActionReceipt {
    QString id;
    JSONValue::Object parameters;
    std::optional<QString> turn;

    // A fresh receipt: a new UUID in upper-case canonical form, the parameters, no turn.
    [[nodiscard]] static ActionReceipt fresh(JSONValue::Object parameters);

    // Compact JSON with "id", "parameters" and, once known, "turn". Throws JSONEncodeError for parameters JSON
    // cannot hold (a number that is not finite).
    [[nodiscard]] QByteArray encoded() const;
    // None for anything that is not such an object (empty data included).
    [[nodiscard]] static std::optional<ActionReceipt> decoded(const QByteArray &data);
    // The same members as an object, for records that add their own; none when "id" or "parameters" is missing or
    // "turn" is neither text nor null.
    [[nodiscard]] JSONValue::Object toObject() const;
    [[nodiscard]] static std::optional<ActionReceipt> fromObject(const JSONValue::Object &object);

    bool operator==(const ActionReceipt &) const = default;
};

// Persists a receipt before the request goes further; throws when it could not be stored.
using ActionReceiptSaver = std::function<void(const ActionReceipt &receipt)>;

// One production action on a film's story-chat thread, as the service runs it: a turn of the thread.
struct StoryChatActionRequest {
    QString action;
    QString threadID;
    WorkspaceToolCaller call;
    Sleeper *sleeper = nullptr;
    ActionReceiptSaver saveReceipt;
};

// Failure texts of the protocol, translated (the English text is the key).
namespace actiontext {
[[nodiscard]] QString unsupported();
[[nodiscard]] QString paymentRequested();
[[nodiscard]] QString stillProcessing();
[[nodiscard]] QString stopped();
[[nodiscard]] QString failed();
[[nodiscard]] QString notSaved();
} // namespace actiontext

// Runs one request to its end: schema check, receipt saved, production request (or the receipt's turn resumed),
// the turn polled once at once and then every second up to 45 status requests, the result read and judged.
// Returns the result object; throws MCPClientError::transport(0, text) for the protocol's own failures,
// invalidResponse for an unreadable production answer, and the tool caller's, saver's and sleeper's errors as they
// are. A DUPLICATE answer that names the turn adopts it (saved into the receipt) and polls it; one without a turn
// is rethrown for the caller to drop the receipt. Never removes a receipt.
QCoro::Task<JSONValue::Object> runStoryChatAction(StoryChatActionRequest request, ActionReceipt receipt);

// Polls a started turn until it leaves "queued"/"running" and returns the last status answer (any other status);
// the first status request goes out at once, the next a second after each answer; throws the still-processing
// text after `statusRequests` status requests (45 for a free action).
QCoro::Task<JSONValue::Object> followTurnToEnd(QString turnID, WorkspaceToolCaller call, Sleeper *sleeper);
QCoro::Task<JSONValue::Object> followTurnToEnd(QString turnID, WorkspaceToolCaller call, Sleeper *sleeper,
    int statusRequests);

// A stopped turn's "error" as a person may read it: the service's sentence; for a bare code, the program's words
// (a credits code says there were not enough credits; none for any other code, a JSON document or no text).
[[nodiscard]] std::optional<QString> turnErrorWords(const JSONValue *error);
// Why a turn that left "queued"/"running" did not complete: none for the status "completed" (exactly); else the
// answer's "error" as turnErrorWords reads it, or the stopped text.
[[nodiscard]] std::optional<QString> turnStopText(const JSONValue::Object &lastStatus);

// Whether an action schema answer lets the parameters be sent: not empty, "available" not the boolean false, and an
// "input_schema" the parameters match.
[[nodiscard]] bool actionSchemaAccepts(const JSONValue::Object &reply, const JSONValue::Object &parameters);

// The verdict on a finished action's result object: failed when "success" is the boolean false, "errors" is a
// non-empty array or "error" holds anything but null.
[[nodiscard]] bool actionResultFailed(const JSONValue::Object &result);

// The message a person sees for a failed action step.
[[nodiscard]] QString actionFailureMessage(const std::exception_ptr &error);

} // namespace tessary
