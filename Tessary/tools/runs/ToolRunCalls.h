#pragma once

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
        // "run_effect" with confirmation, the expected cost and the quote's operation id.
        effect,
        // "run_tool" without confirmation or cost (the call gives it an operation id of its own).
        freeTool,
        // "run_tool" with confirmation, the expected cost, the quote's operation id and the rights answer.
        tool,
    };
    Kind kind = Kind::tool;
    // The effect's slug or the tool's id.
    QString id;
    JSONValue::Object params;
    std::optional<QString> opID;
    std::optional<double> expectedCost;
    // The person confirmed the right to use the face and voice (tools that need it only).
    bool rightsConfirmed = false;

    bool operator==(const ToolRunRequest &) const = default;
};

// The arguments of a paid run as its receipt keeps them: "tool" or "slug", "params", "confirm", "expected_cost",
// "op_id" and, when confirmed, "rights_confirmed".
[[nodiscard]] JSONValue::Object toolRunReceiptArguments(const ToolRunRequest &request);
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
    // Starts the run; the first answer (finished, or a run id to wait on). Throws the call's error.
    virtual QCoro::Task<ToolOutcome> run(ToolRunRequest request, CancellationToken token) = 0;
    // Asks after a run that was still working ("tool_result"). Throws the call's error.
    virtual QCoro::Task<ToolOutcome> poll(QString runID, QString kind, CancellationToken token) = 0;
    // Whether the paid run's tool lists "op_id" in its input: a quote without one then runs under an id of the
    // program's own, so that the run sent again after a lost answer is the same run.
    [[nodiscard]] virtual bool takesOperationID(CatalogEntryKind) const { return false; }
};

} // namespace tessary
