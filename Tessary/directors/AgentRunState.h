#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/mcp/MCPTool.h"
#include "Tessary/storyboard/projects/ActionResultReader.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tessary {

class PaidCall;
class SavedWork;

// What is behind "Shoot all" for one film: what is left to shoot, whether a director is assigned and whether a run
// is going; assigning a director, asking for the price of a run and starting it at exactly the price the person
// confirmed, through the program's paid call (a start whose answer was lost is held with its receipt until Check
// again reads an answer, or a status read shows the run going). It owns no connection: every operation gets the
// call-action function of the workspace that made it.
// A token renewed by refresh() and reset() drops replies meant for an earlier film; each busy flag belongs to the
// operation that set it, which clears it on every path. Main thread only.
class AgentRunState final : public QObject {
    Q_OBJECT

public:
    struct Phase {
        enum class Kind { waiting, finished, none, running };
        Kind kind = Kind::none;
        // The hold reason of `waiting`, the status of `finished`; empty otherwise.
        QString text;

        bool operator==(const Phase &) const = default;
    };

    // The price of a run as the service quoted it; `total` goes back unchanged as the expected cost.
    struct Quote {
        qint64 scenes = 0;
        double total = 0;
        std::optional<double> ceiling;
        std::optional<double> shareOfBalance;
        std::optional<double> etaMinutes;

        bool operator==(const Quote &) const = default;
    };

    // Where a start keeps its receipt (its arguments, operation id and expected cost) until the service answers, so
    // that a start sent again after a lost reply is the same start to the service, also after a quit.
    struct StartRepeat {
        // Keeps the receipt across a quit; none: it lives only in this state.
        SavedWork *savedWork = nullptr;
        QString scope;
        // Whether agent_run's input schema declares "op_id"; nothing is added when it does not.
        bool declaresOpID = false;
    };

    explicit AgentRunState(QObject *parent = nullptr);
    ~AgentRunState() override;

    [[nodiscard]] const std::optional<qint64> &pendingScenes() const { return m_pendingScenes; }
    [[nodiscard]] const std::optional<double> &remainingCredits() const { return m_remainingCredits; }
    [[nodiscard]] const Phase &phase() const { return m_phase; }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] bool quoting() const { return m_quoting; }
    [[nodiscard]] bool starting() const { return m_starting; }
    [[nodiscard]] bool assigning() const { return m_assigning; }
    [[nodiscard]] const std::optional<QString> &error() const { return m_error; }
    [[nodiscard]] const std::optional<Quote> &quote() const { return m_quote; }
    [[nodiscard]] const std::optional<bool> &agentAssigned() const { return m_agentAssigned; }
    // A start whose answer was lost is held: Shoot all sends it again as it was (Check again), unpriced.
    [[nodiscard]] bool hasLostStart() const;

    // Back to the state at creation, with a new token: replies to earlier calls are dropped.
    void reset();
    [[nodiscard]] bool isRunning() const;
    // Why a run cannot start now; none when it can.
    [[nodiscard]] std::optional<QString> blockReason() const;

    QCoro::Task<> refresh(QString storyboardID, WorkspaceToolCaller callAction);
    // The run's status read again without showing a load (the follow of a run that goes on): true when it was
    // read and applied. A reply meant for an earlier film (a reset or refresh since) is dropped, and a failure
    // keeps what is shown.
    QCoro::Task<bool> pollStatus(QString storyboardID, WorkspaceToolCaller callAction);
    QCoro::Task<> assign(QString agentID, QString storyboardID, WorkspaceToolCaller callAction);
    QCoro::Task<> requestQuote(QString storyboardID, WorkspaceToolCaller callAction);
    // Starts the run at `expected`; while a lost start of the film is held, sends that one again instead (the same
    // arguments, operation id and expected cost), whatever `expected` says. A held start that carries no operation
    // id is sent again only after a status read shows no run and scenes still to shoot (lostStartReading); a read
    // that fails keeps it held.
    QCoro::Task<> start(QString storyboardID, Quote expected, WorkspaceToolCaller callAction,
        std::optional<StartRepeat> repeat = std::nullopt);
    // Finds the film's start lost before (the film opened again, the program started again): it is held, and its
    // lost text shown, until Check again or a status read that shows the run going.
    void pickUpLostStart(const QString &storyboardID, const StartRepeat &repeat);

    // The text shown for a failed call with this description.
    [[nodiscard]] static QString message(const QString &description);
    // A price reply read as a quote; none when it is not a price.
    [[nodiscard]] static std::optional<Quote> quoteFrom(const JSONValue::Object &reply);
    // A run status reply's phase.
    [[nodiscard]] static Phase phaseFrom(const JSONValue::Object &reply);
    // What a status read says of a held start sent without an operation id: a run going or ended (or nothing left to
    // shoot) settles it; no run with scenes still pending starts it again; a status naming neither is no answer.
    enum class LostStartReading { settled, startAgain, unknown };
    [[nodiscard]] static LostStartReading lostStartReading(const JSONValue::Object &status);
    // "agent.run.op.<scope>.<storyboard id>", both through defaultsKeyPart: the key of a film's start among the
    // paid calls' receipts.
    [[nodiscard]] static QString opIDKey(const QString &scope, const QString &storyboardID);
    [[nodiscard]] static bool agentRunDeclaresOpID(const std::vector<MCPTool> &workspaceTools);

signals:
    void changed();

private:
    void applyStatus(const JSONValue::Object &reply);
    void setError(std::optional<QString> error);
    QCoro::Task<> runRefresh(QString storyboardID, WorkspaceToolCaller callAction);
    // The paid call of the film's start under `repeat`, a kept lost start picked up when it is made.
    PaidCall &paidCallFor(const QString &storyboardID, const StartRepeat &repeat);

    std::optional<qint64> m_pendingScenes;
    std::optional<double> m_remainingCredits;
    Phase m_phase;
    bool m_loading = false;
    bool m_quoting = false;
    bool m_starting = false;
    bool m_assigning = false;
    std::optional<QString> m_error;
    std::optional<Quote> m_quote;
    std::optional<bool> m_agentAssigned;
    std::unique_ptr<PaidCall> m_paid;

    QString m_identity;
    // The operation that owns each busy flag: only it clears the flag, whatever happened to the identity.
    quint64 m_nextOwner = 0;
    quint64 m_quotingOwner = 0;
    quint64 m_startingOwner = 0;
    quint64 m_assigningOwner = 0;
};

// A reply value as a whole number: a number (or numeric text) truncated toward zero; none when not finite or
// outside the 64-bit range.
[[nodiscard]] std::optional<qint64> truncatedWholeNumber(const JSONValue *value);

} // namespace tessary
