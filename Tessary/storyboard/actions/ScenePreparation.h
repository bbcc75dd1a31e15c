#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/mcp/MCPTool.h"
#include "Tessary/storyboard/projects/ActionResultReader.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <exception>
#include <optional>
#include <vector>

namespace tessary {

class PaidCall;
class SavedWork;

// Prices and starts the preparation of one scene through the workspace tool `prepare_scene`: an estimate-only call
// that charges nothing, then, once the person confirmed that price, the confirmed start through the program's paid
// road (road "scene.prepare", keyed by the film and the scene under the account signed in): its receipt is written
// before it is sent, with the quote's operation id and exactly the credits shown as the expected cost. A start whose
// answer was lost is held (on disk too, across a quit): every quote of the same film and scene picks it up instead of
// asking a new price, and the next start checks it again (the same operation id and cost), never a new charge.
// Overlapping quotes are settled by a token renewed by every quote and reset: a quote's reply is applied only while
// its token is still in force. A start is never superseded: while it waits no quote or start goes out, a reset keeps
// it waiting, and its answer is applied. A plain object owned by its caller. Main thread only.
class ScenePreparation final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool starting READ starting NOTIFY startingChanged)
    Q_PROPERTY(bool started READ started NOTIFY startedChanged)

public:
    enum class Availability { unknown, unsupported, ready };

    struct Quote {
        // A usable price: finite, from 0 up to the largest price.
        double credits = 0;
        QStringList lines;
        std::optional<double> shareOfBalance;
        std::optional<double> budgetRemaining;

        bool operator==(const Quote &) const = default;
    };

    // `savedWork` keeps the receipts of confirmed starts across a quit; none: they live here only (tests of the logic).
    explicit ScenePreparation(SavedWork *savedWork = nullptr, QObject *parent = nullptr);

    // "<film>|<scene uid>": the key a start's receipt is kept under (with the account it names).
    [[nodiscard]] static QString receiptKey(const QString &storyboardID, const QString &sceneUID);

    [[nodiscard]] Availability availability() const { return m_availability; }
    [[nodiscard]] const std::optional<Quote> &quote() const { return m_quote; }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] bool starting() const { return m_starting; }
    [[nodiscard]] bool started() const { return m_started; }
    [[nodiscard]] const std::optional<QString> &error() const { return m_error; }
    // A confirmed start is held, its answer lost: the quote is the one it was sent at, and start checks it again.
    [[nodiscard]] bool held() const;
    // The operation id of the quote in force (upper-case UUID text), sent with its start, so that a start sent
    // again for the same quote is one preparation to the service; empty before the first quote.
    [[nodiscard]] const QString &operationID() const { return m_operationID; }

    // Back to the initial state under a new token, so every quote in flight is superseded. A start in flight stays
    // (`starting` true) until its answer, which is applied.
    void reset();

    // Whether the server can price a preparation: the first tool named "prepare_scene" has an input schema whose
    // "properties" object names "estimate_only".
    [[nodiscard]] static bool availability(const std::vector<MCPTool> &tools);

    // Asks the price of preparing the scene. Never fails; the outcome is in availability, quote, loading and
    // error. Does nothing while a start waits.
    QCoro::Task<> quote(QString storyboardID, QString sceneUID, std::vector<MCPTool> tools, WorkspaceToolCaller call);
    // Starts the preparation at the confirmed price, with the quote's operation id, or checks the held start again.
    // Never fails; the outcome is in starting, started, held and error. Does nothing while starting or once started,
    // without a quote, or for a cost other than the quote's credits. The scene's position, where it is known, names
    // the held start as the person knows the scene ("Scene 3").
    QCoro::Task<> start(QString storyboardID, QString sceneUID, double expectedCost, WorkspaceToolCaller call,
        std::optional<qint64> scenePosition = std::nullopt);

    // The text a person sees for a failure: the two budget codes get their own sentences, anything else its
    // message.
    [[nodiscard]] static QString message(const std::exception_ptr &failure);
    // One line of a quote's breakdown: a text, a number (interface locale), a bool, or an object's "item" with
    // ": <credits>" when it names credits; none for anything else.
    [[nodiscard]] static std::optional<QString> breakdownLine(const JSONValue &entry);

Q_SIGNALS:
    void availabilityChanged();
    void quoteChanged();
    void loadingChanged();
    void startingChanged();
    void startedChanged();
    void errorChanged();

private:
    void setAvailability(Availability availability);
    void setQuote(std::optional<Quote> quote);
    void setLoading(bool loading);
    void setStarting(bool starting);
    void setStarted(bool started);
    void setError(std::optional<QString> error);
    // The paid call of the film and scene, made anew (and its held start picked up) when they change; true when a
    // start is held.
    bool usePaidCall(const QString &storyboardID, const QString &sceneUID);
    void showHeld();

    Availability m_availability = Availability::unknown;
    std::optional<Quote> m_quote;
    bool m_loading = false;
    bool m_starting = false;
    bool m_started = false;
    std::optional<QString> m_error;
    QString m_identity;
    QString m_operationID;
    QPointer<SavedWork> m_savedWork;
    PaidCall *m_paid = nullptr;
    // The last quote's request, asked again after a refusal.
    struct QuoteRequest {
        QString storyboardID;
        QString sceneUID;
        std::vector<MCPTool> tools;
        WorkspaceToolCaller call;
    };
    std::optional<QuoteRequest> m_lastQuote;
};

} // namespace tessary
