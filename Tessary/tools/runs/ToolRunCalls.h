#pragma once

#include "Tessary/generation/data/ConfirmedCallReceipt.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/model/AppModelTypes.h"
#include "Tessary/platform/async/Cancellation.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace tessary {

// Which list of the catalogue an entry comes from.
enum class CatalogEntryKind { tool, effect };

// The price the service named for a run's parameters.
struct ToolQuote {
    double credits = 0;
    // Sent back with the confirmed run.
    std::optional<QString> opID;
    // The service called the price an estimate.
    bool estimate = false;

    bool operator==(const ToolQuote &) const = default;
};

// One start of a catalogue run.
struct ToolRunRequest {
    enum class Kind {
        // "run_effect", confirmed through the paid road.
        effect,
        // "run_tool" without confirmation or cost (the call gives it an operation id of its own).
        freeTool,
        // "run_tool" with the rights answer, confirmed through the paid road.
        tool,
    };
    Kind kind = Kind::tool;
    // The effect's slug or the tool's id.
    QString id;
    JSONValue::Object params;
    // Of a paid run: the operation id and the cost it was confirmed at (as its receipt names them).
    std::optional<QString> opID;
    std::optional<double> expectedCost;
    // The person confirmed the right to use the face and voice (tools that need it only).
    bool rightsConfirmed = false;

    bool operator==(const ToolRunRequest &) const = default;
};

// A paid run's own arguments, to which the paid road adds its confirmation, cost and operation id: "tool" or
// "slug", "params" and, when confirmed and the run tool takes it, "rights_confirmed".
[[nodiscard]] JSONValue::Object toolRunArguments(const ToolRunRequest &request, bool takesRightsConfirmation);
// The paid run a receipt's arguments describe again (none when they describe none).
[[nodiscard]] std::optional<ToolRunRequest> toolRunRequestOf(const JSONValue::Object &arguments,
    const std::optional<QString> &opID, const std::optional<double> &expectedCost);

// The service calls behind a tool run sheet; the catalogue implements them over the workspace's service.
class ToolRunCalls {
public:
    virtual ~ToolRunCalls() = default;

    // The price of a run with these parameters, asked without confirmation: nothing is charged. Throws the
    // call's error, or one saying the service named no price.
    virtual QCoro::Task<ToolQuote> quote(CatalogEntryKind kind, QString id, JSONValue::Object params,
        CancellationToken token) = 0;
    // Starts a free run; the first answer (finished, or a run id to wait on). Throws the call's error.
    virtual QCoro::Task<ToolOutcome> run(ToolRunRequest request, CancellationToken token) = 0;
    // Starts a confirmed paid run: the receipt's call sent as it is. The first answer, as run() gives it; an answer
    // that names neither a result nor a run to wait on throws PaidAnswerUnreadable (the run may have been taken).
    // By default the run the receipt describes goes to run().
    virtual QCoro::Task<ToolOutcome> runConfirmed(ConfirmedCallReceipt receipt, CancellationToken token);
    // Asks after a run that was still working ("tool_result"). Throws the call's error.
    virtual QCoro::Task<ToolOutcome> poll(QString runID, QString kind, CancellationToken token) = 0;
    // Whether the paid run's tool lists "op_id" in its input: a quote without one then runs under an id of the
    // program's own, so that the run sent again after a lost answer is the same run.
    [[nodiscard]] virtual bool takesOperationID(CatalogEntryKind) const { return false; }
    // Whether the paid tool run takes the person's answer about the rights ("rights_confirmed").
    [[nodiscard]] virtual bool takesRightsConfirmation() const { return true; }
};

} // namespace tessary
