#pragma once

#include "Tessary/generation/data/ConfirmedCallReceipt.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/mcp/MCPTool.h"
#include "Tessary/storyboard/projects/ActionResultReader.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tessary {

class Defaults;
class PaidCall;
class SavedWork;
class Sleeper;

// The decision cards ("agent_stop") a director leaves in a chat, and their resolution through the production action
// "agent_stop_resolve". Choosing an option goes through the program's paid call (road "director.stop", keyed by
// receiptKey): its receipt (the call as sent, its op_id and, once answered, its turn) is written before it goes, a
// lost one stays held, on disk and in Activity, and the next press checks it again (following its turn) instead of
// paying twice; an error answer or a turn that ended is a refusal, and the next press sends a new request.
// Dismissing charges nothing and is sent as it is. Owned by the view that shows the chat. Main thread only.
//
// Money: a priced option is sent with "expected_cost" when the service takes it, so that a changed price is refused;
// the views confirm every option whose price is not zero (an unknown price included) before resolving it.
class DirectorDecisions final : public QObject {
    Q_OBJECT

public:
    static constexpr int kMaxPresentationPages = 32;
    static constexpr int kMaxTurnPolls = 60;
    static constexpr std::chrono::milliseconds kTurnPollInterval{1000};

    struct Option {
        QString label; // never empty
        QString command;
        // The price in credits: 0 when the card names none; none when it names one that cannot be read.
        std::optional<double> credits = 0.0;
        bool primary = false;

        // None for a non-object or one without a label text.
        [[nodiscard]] static std::optional<Option> fromJSON(const JSONValue &value);
        // Whether the person must confirm it: a price above zero or an unknown one.
        [[nodiscard]] bool needsConfirmation() const { return !credits || *credits > 0; }
        bool operator==(const Option &) const = default;
    };

    struct Card {
        QString id; // the message that carries it
        QString title;
        QString text;
        std::optional<qint64> scene;
        QStringList why;
        std::vector<Option> options;

        // The open "agent_stop" card of a message's presentation; none otherwise.
        [[nodiscard]] static std::optional<Card> fromJSON(const JSONValue &value, const QString &messageID);
        bool operator==(const Card &) const = default;
    };

    // Both must outlive the object.
    DirectorDecisions(Defaults &defaults, Sleeper &sleeper, QObject *parent = nullptr);
    ~DirectorDecisions() override;

    // The saved work that keeps the receipts across a quit (Activity lists them); none: held here only.
    void setSavedWork(SavedWork *savedWork);

    [[nodiscard]] const std::vector<Card> &open() const { return m_open; }
    // The resolution whose answer (or turn) was lost, held for the next press; none.
    [[nodiscard]] std::optional<ConfirmedCallReceipt> heldResolution() const;
    // The option of the card whose confirmed resolution is held (its answer lost, kept for the account signed in
    // now) in that scope and thread: it reads Check again and is sent again without a question. None when none is.
    [[nodiscard]] std::optional<int> heldOption(const Card &card, const QString &threadID, const QString &scope) const;
    [[nodiscard]] const std::optional<QString> &busyCard() const { return m_busyCard; }
    [[nodiscard]] const std::optional<QString> &error() const { return m_error; }

    // Whether the service takes "expected_cost" on production actions; asked anew for every priced resolution.
    // Until set, it answers false.
    std::function<bool()> acceptsExpectedCost;

    // "director.stop.<scope>.<thread>.<card>", thread and card through defaultsKeyPart.
    [[nodiscard]] static QString receiptKey(const QString &scope, const QString &threadID, const QString &cardID);

    void reset();
    // Reads every stop message's presentation and publishes the open cards; a newer load or a reset drops it. A held
    // resolution of a card the service now shows resolved is settled by the read.
    QCoro::Task<> load(QString threadID, QStringList messageIDs, WorkspaceToolCaller toolCaller);
    // Resolves a card with an option (none dismisses it). Returns the command to send to the director next, or none.
    // Never throws; failures go to `error`.
    QCoro::Task<std::optional<QString>> resolve(Card card, std::optional<int> option, QString threadID, QString scope,
        WorkspaceToolCaller toolCaller);

signals:
    void openChanged();
    void busyCardChanged();
    void errorChanged();
    // A held resolution was answered with its work wherever it was checked (Activity): its owner reads the film's
    // decisions again, which shows the card resolved.
    void resolvedElsewhere();

private:
    struct Receipt {
        QString id;
        std::optional<int> option;
        std::optional<QString> turn;
    };
    // A resolution an earlier version kept in the settings.
    [[nodiscard]] std::optional<Receipt> readReceipt(const QString &key) const;
    PaidCall &paidCallFor(const QString &key);
    [[nodiscard]] static bool isResolvedStop(const JSONValue &presentation);
    void settleResolved(const QString &threadID, const QSet<QString> &resolved);
    // Follows a resolution's turn to its end and reads its result.
    QCoro::Task<JSONValue> followTurn(QString turn, WorkspaceToolCaller toolCaller);
    QCoro::Task<JSONValue> sendPaidResolution(Card card, int option, std::optional<Option> chosen, QString threadID,
        QString key, WorkspaceToolCaller toolCaller);
    QCoro::Task<JSONValue> readPresentation(QString threadID, QString messageID, WorkspaceToolCaller toolCaller);
    QCoro::Task<std::optional<QString>> runResolution(Card card, std::optional<int> option, QString threadID,
        QString key, WorkspaceToolCaller toolCaller);

    void setOpen(std::vector<Card> open);
    void setBusyCard(std::optional<QString> card);
    void setError(std::optional<QString> error);

    Defaults &m_defaults;
    Sleeper &m_sleeper;
    QPointer<SavedWork> m_savedWork;
    std::unique_ptr<PaidCall> m_paid;
    // The turns confirmed resolutions were answered with, by receipt.
    std::map<QUuid, QString> m_answeredTurns;
    std::vector<Card> m_open;
    std::optional<QString> m_busyCard;
    std::optional<QString> m_error;
    QString m_identity;
};

// A decision option's price after its label ("· 12.5 cr", written as every price is, from the figure sent as
// "expected_cost"); "· price not given" when the card names a price that cannot be read; empty for a free option;
// "· Check again" for the option whose resolution is held.
[[nodiscard]] QString decisionOptionPrice(const DirectorDecisions::Option &option, const QString &language,
    bool held = false);
// The option's button in the confirmation: its label, and for a priced option "label · 12.5 cr"; a price that cannot
// be read says so.
[[nodiscard]] QString decisionConfirmationLabel(const DirectorDecisions::Option &option, const QString &language);
// Said in the question of another option while `held` is held: the first choice may have gone through.
[[nodiscard]] QString decisionHeldElsewhereText(const DirectorDecisions::Option &held);

// Whether the workspace's production action declares "expected_cost" among its input schema's properties.
[[nodiscard]] bool productionActionAcceptsExpectedCost(const std::vector<MCPTool> &workspaceTools);

} // namespace tessary
