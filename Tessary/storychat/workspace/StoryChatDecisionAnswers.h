#pragma once

#include "Tessary/directors/DirectorDecisions.h"
#include "Tessary/storychat/StoryChatIntent.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace tessary {

class StoryChatWorkspaceState;

// The question before a decision option is carried out: "Choose this option?", what it costs and the confirming
// button ("Reshoot · 13 cr", the label alone for a free option, "… · price not given" for one whose price cannot be
// read).
struct DecisionQuestion {
    QString title;
    QString message;
    QString confirmLabel;
    bool operator==(const DecisionQuestion &) const = default;

    // `heldElsewhere`: another option of the card whose resolution is held; the question says it may have gone
    // through.
    [[nodiscard]] static DecisionQuestion forOption(const DirectorDecisions::Option &option, const QString &language,
        const std::optional<DirectorDecisions::Option> &heldElsewhere = std::nullopt);
};

// The answers the person gives to the director's decision cards on the film screen. Every option is asked about
// first (ask); a confirmed one is resolved on the service only when the session can take the director's next step
// (nothing pending or running, the same account), and the command that comes back goes to the director as the next
// message of the thread. A command the session refuses is kept, with the error on the screen's error line, until a
// retry hands the same request (same id, so the same operation ids) to the session: it is never dropped. "Do
// nothing" resolves the card without an option and sends nothing. The dock closes once the decisions panel has no
// card left. A child of the state; main thread only.
class StoryChatDecisionAnswers final : public QObject {
    Q_OBJECT

public:
    using Ask = std::function<QCoro::Task<bool>(DecisionQuestion question)>;

    struct Choice {
        DirectorDecisions::Card card;
        int option = 0;
        bool operator==(const Choice &) const = default;
    };

    static StoryChatDecisionAnswers *install(StoryChatWorkspaceState &state);
    [[nodiscard]] static StoryChatDecisionAnswers *of(const StoryChatWorkspaceState &state);

    // Asks about an option of a card and, once confirmed, resolves it. Nothing while a card is being answered or a
    // choice is being asked about.
    QCoro::Task<> choose(DirectorDecisions::Card card, int option);
    // The card's option whose resolution is held in the selected thread (its answer lost); none.
    [[nodiscard]] std::optional<int> heldOption(const DirectorDecisions::Card &card) const;
    // "Do nothing": resolves the card without an option; nothing goes to the director.
    QCoro::Task<> dismiss(DirectorDecisions::Card card);
    // Resolves a card (none: dismissed) and sends the command it returns.
    QCoro::Task<> resolveDecision(DirectorDecisions::Card card, std::optional<int> option);
    // Hands the kept command to the session again; nothing without one.
    void retryCommand();

    // The choice being asked about.
    [[nodiscard]] const std::optional<Choice> &choosing() const { return m_choosing; }
    // The command of a resolved decision that the session has not taken yet.
    [[nodiscard]] const std::optional<StoryChatIntent> &decisionCommand() const { return m_command; }
    // The one card whose reasons are unfolded.
    [[nodiscard]] const std::optional<QString> &whyOpen() const { return m_whyOpen; }
    void toggleWhy(const QString &cardID);

    // Asks the question (the screen's dialog; a test answers it). Unset: nothing is resolved.
    Ask ask;

signals:
    void choosingChanged();
    void decisionCommandChanged();
    void whyOpenChanged();

private:
    explicit StoryChatDecisionAnswers(StoryChatWorkspaceState &state);

    // Hands a command to the session and starts the request road; kept when the session refuses it.
    void submitCommand(StoryChatIntent intent);
    void setCommand(std::optional<StoryChatIntent> command);
    void setChoosing(std::optional<Choice> choice);

    QPointer<StoryChatWorkspaceState> m_state;
    std::optional<Choice> m_choosing;
    std::optional<StoryChatIntent> m_command;
    std::optional<QString> m_whyOpen;
};

} // namespace tessary
