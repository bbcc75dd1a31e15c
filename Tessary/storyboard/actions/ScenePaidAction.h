#pragma once

#include "Tessary/mcp/MCPTool.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/storyboard/actions/StoryChatActionProtocol.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tessary {

class Defaults;
class SavedWork;
class Sleeper;

// One production action that costs credits: the quote asks the service for the price without starting anything
// and keeps an unconfirmed receipt in memory; the confirmed run goes through the program's paid call (road
// "scene.paid", keyed by receiptKey): its receipt is written to the saved work's receipts before the paid request,
// the quoted op_id goes with the confirmation, the turn is followed and the receipt goes once the request has
// ended. A request whose answer (or whose turn's end) was lost stays held, on disk and in Activity: the next quote
// under the same four parts picks it up, and a run then checks it again (the same op_id and expected cost, or the
// turn it was answered with) instead of paying for it twice; makeAnother() lets it go for a new, charged request.
// Every action of the same four parts holds the same request: one held by another (a batch and a card drawing one
// reference) shows held here too, and once it is checked and settled there this one is priced anew.
// An action that goes away while its turn is followed stops following it; the receipt stays with the turn.
// A refused request is priced anew. A receipt that earlier versions kept in the defaults is moved into the saved
// work by the first quote that finds it. A plain object owned by its caller; the defaults, the sleeper and the saved
// work must outlive it. Main thread only.
class ScenePaidAction final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool complete READ complete NOTIFY completeChanged)
    Q_PROPERTY(bool pending READ pending NOTIFY pendingChanged)
    Q_PROPERTY(bool priceChanged READ priceChanged NOTIFY priceChangedChanged)

public:
    // What the action costs, as far as it is known.
    struct Price {
        enum class Kind { credits, estimate, unavailable, unknown, loading, notNamed, unpriced };
        Kind kind = Kind::unknown;
        // The credits of `credits` and `estimate`; 0 otherwise.
        double amount = 0;
        // Why no price can be had (`unavailable`); empty otherwise.
        QString reason;

        [[nodiscard]] static Price exactly(double credits) { return {Kind::credits, credits, {}}; }
        [[nodiscard]] static Price estimated(double credits) { return {Kind::estimate, credits, {}}; }
        [[nodiscard]] static Price unavailableBecause(QString reason) { return {Kind::unavailable, 0, std::move(reason)}; }
        [[nodiscard]] static Price of(Kind kind) { return {kind, 0, {}}; }

        bool operator==(const Price &) const = default;
    };

    // The record of one paid request. Stored (always confirmed) as compact JSON under the request's key.
    struct Receipt {
        // The op_id of the price request; the confirmed request sends the same one.
        QString id;
        // The parameters exactly as the price request sent them; the confirmed request sends these.
        JSONValue::Object parameters;
        // The quoted credits: the admission estimate, the exact price, or 0 for an unpriced action.
        double credits = 0;
        std::optional<bool> estimate;
        std::optional<bool> unpriced;
        bool confirmed = false;
        std::optional<QString> turn;

        // Compact JSON with "id", "parameters", "credits", "confirmed" and, when present, "estimate", "unpriced",
        // "turn". Throws JSONEncodeError when the credits or a parameter is not a finite number.
        [[nodiscard]] QByteArray encoded() const;
        // None unless the data is such an object with "id", "parameters", "credits" (a usable price: finite, from
        // 0 up to the largest price) and "confirmed".
        [[nodiscard]] static std::optional<Receipt> decoded(const QByteArray &data);

        bool operator==(const Receipt &) const = default;
    };

    // Asked before every paid request: whether the service takes "expected_cost".
    using ExpectedCostPredicate = std::function<bool()>;

    // `savedWork` keeps the receipts across a quit; none: only in memory (tests of the logic).
    ScenePaidAction(Defaults &defaults, Sleeper &sleeper, SavedWork *savedWork, QObject *parent = nullptr);

    // The 13 actions the quote and the run accept, in their table order.
    [[nodiscard]] static const QStringList &knownActions();
    // The actions offered without a price when the service names none.
    [[nodiscard]] static const QSet<QString> &unpricedActions();
    // "scene.paid.<scope>.<thread>.<key>.<action>", joined as given.
    [[nodiscard]] static QString receiptKey(const QString &action, const QString &threadID, const QString &scope,
        const QString &key);

    // The predicate the application installs where it builds the model (none: never send "expected_cost").
    static void setAcceptsExpectedCost(ExpectedCostPredicate predicate);
    [[nodiscard]] static bool acceptsExpectedCost();
    [[nodiscard]] static bool hasAcceptsExpectedCostPredicate();
    // What the installed predicate asks of the workspace's tools: a "storychat_production_action" whose input
    // schema is an object with a "properties" object naming "expected_cost".
    [[nodiscard]] static bool toolsAcceptExpectedCost(const std::vector<MCPTool> &tools);

    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] bool complete() const { return m_complete; }
    // A confirmed request is held: lost (or its answer unreadable) or on its way.
    [[nodiscard]] bool pending() const { return m_pending; }
    // The held request's answer was lost (or could not be taken): a run checks it again.
    [[nodiscard]] bool lost() const;
    [[nodiscard]] bool priceChanged() const { return m_priceChanged; }
    [[nodiscard]] const std::optional<QString> &error() const { return m_error; }
    [[nodiscard]] const Price &price() const { return m_price; }
    [[nodiscard]] const std::optional<double> &usuallyUpTo() const { return m_usuallyUpTo; }
    [[nodiscard]] const std::optional<Receipt> &receipt() const { return m_receipt; }

    // Prices the action, or resumes the confirmed request stored under these four parts without asking the
    // service. Never fails: every failure ends as an unavailable price with its reason. Writes nothing to the
    // defaults. An unknown action or a call while a run is busy changes nothing. Each quote supersedes the ones
    // still waiting: their replies change neither price, receipt nor typical high.
    QCoro::Task<> quote(QString action, JSONValue::Object parameters, QString threadID, QString scope, QString key,
        WorkspaceToolCaller call);

    // Runs the quoted request once the person confirmed `credits`, which must equal the receipt's; a held request
    // is checked again instead (the same call, or the turn it was answered with). The receipt names the work's
    // `place` (the film, the scene or slot). Never fails: the outcome is in the properties and the kept receipts; a
    // refusal prices the action anew (the refusal stays the error). Does nothing for an unknown action, while busy,
    // without a receipt or for other credits.
    QCoro::Task<> run(QString action, double credits, QString threadID, QString scope, QString key,
        WorkspaceToolCaller call, PaidWorkPlace place = {});

    // Whether a confirmed request under these four parts is held in the saved work (its answer lost, kept for Check
    // again), other than one set aside by Make another.
    [[nodiscard]] static bool holdsRequest(const SavedWork *savedWork, const QString &action, const QString &threadID,
        const QString &scope, const QString &key);

    // Checks a kept request of this road away from its buttons (Activity's Check again): sent again exactly as it was
    // kept, or the turn it was answered with followed, to the turn's end as a button's own run follows it. An answer
    // that moved the price ends it refused with that price's sentence. A button that shows the request learns that
    // it went through (complete, as after its own run), never offering it as a new paid request. `owner` going away
    // stops the following (the receipt stays with its turn); the sleeper and the saved work must outlive the check.
    [[nodiscard]] static QCoro::Task<PaidCallOutcome> checkKept(QPointer<SavedWork> savedWork,
        ConfirmedCallReceipt receipt, WorkspaceToolCaller call, std::shared_ptr<Sleeper> sleeper, QPointer<QObject> owner);

    // "Make another": the held request is let go (its receipt stays kept in Activity) and the price is unknown
    // until the next quote, which asks under a new op_id. Only while a held request is lost.
    void makeAnother();

    // "The price changed to <n> cr. Confirm again to go on.", n as paidPriceText writes it.
    [[nodiscard]] static QString priceChangedText(double credits);

    // The quote a run confirms and sends: the receipt's credits (an exact price, or the admission of a variable one
    // with the typical high as its ceiling) and its op_id; a zero quote without a receipt. Every button and question
    // writes its price from this (paidPriceText).
    [[nodiscard]] PaidCallQuote paidQuote() const;

Q_SIGNALS:
    void busyChanged();
    void errorChanged();
    void completeChanged();
    void pendingChanged();
    void priceChangedChanged();
    void currentPriceChanged();
    void usuallyUpToChanged();

private:
    // One tool call of the quote with token `serial`: its answer, or none once the price was made unavailable
    // with the failure's message (only while the quote is still the newest).
    QCoro::Task<std::optional<JSONValue::Object>> askForQuote(WorkspaceToolCaller call, QString tool,
        JSONValue::Object arguments, quint64 serial);
    struct QuoteRequest {
        QString action;
        JSONValue::Object parameters;
        QString threadID;
        QString scope;
        QString key;
        WorkspaceToolCaller call;
    };
    // The paid call of the stored key, made anew (and the held request picked up) when the key changes.
    void usePaidCall(const QString &storedKey);
    // The paid call's held request changed by another button's doing: shown held, or priced anew once settled.
    void followPaidCall();
    // Moves a confirmed receipt an earlier version kept in the defaults into the saved work; false when it is there
    // and could not be moved (nothing may be sent then).
    bool takeUpStoredReceipt(const QString &storedKey, const QString &action, const QString &threadID);
    // Shows the held request of the paid call: its price, pending, and why it is held.
    void showHeld();
    void fail(QString message);

    void setBusy(bool busy);
    void setError(std::optional<QString> error);
    void setComplete(bool complete);
    void setPending(bool pending);
    void setPriceChanged(bool changed);
    void setPrice(Price price);
    void setUsuallyUpTo(std::optional<double> credits);

    Defaults &m_defaults;
    Sleeper &m_sleeper;
    QPointer<SavedWork> m_savedWork;
    PaidCall *m_paid = nullptr;
    // The last quote's request, asked again after a refusal.
    std::optional<QuoteRequest> m_lastQuote;
    bool m_busy = false;
    std::optional<QString> m_error;
    bool m_complete = false;
    bool m_pending = false;
    bool m_priceChanged = false;
    Price m_price;
    std::optional<double> m_usuallyUpTo;
    std::optional<Receipt> m_receipt;
    // The token of the newest quote.
    quint64 m_quoteSerial = 0;
    // The kept receipt shown held, while it is: once it is settled elsewhere, whether it went through there.
    std::optional<QUuid> m_heldReceiptID;
};

} // namespace tessary
