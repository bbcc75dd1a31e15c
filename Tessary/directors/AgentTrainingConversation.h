#pragma once

#include "Tessary/directors/DirectorTools.h"
#include "Tessary/generation/data/GenerationDraft.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/storychat/ChatListValues.h"
#include "Tessary/storychat/StoryChatValues.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace tessary {

class Defaults;
class Sleeper;
class StoryChatSession;

// The state behind a director's training conversation: its own story-chat thread (checked to belong to the
// director and to be a training thread), the transcript read page by page with older pages in front, the rest of
// long messages on request, and paid sends carried by a StoryChatSession in the scope "<account>.training.<agent>"
// so that a send survives a restart and is never sent twice. Every send is confirmed; the confirmation shows the
// service's estimate of the reply's admission when one came back, never a made-up price. Main thread only.
class AgentTrainingConversation final : public QObject {
    Q_OBJECT

public:
    using ToolCall = ScopedToolCall;
    // Prices admitting a message on a thread with "confirm" false under its own op_id: no credits when no estimate
    // came back, or word that the service started the message anyway.
    using Estimate = std::function<QCoro::Task<MessageEstimate>(QString threadID, QString content, QString opID)>;

    // `defaults` and `sleeper` must outlive the conversation.
    AgentTrainingConversation(QString agentID, QString name, Defaults &defaults, Sleeper &sleeper,
        std::function<std::optional<QString>()> currentScope, ToolCall call, Estimate estimate,
        QObject *parent = nullptr);

    [[nodiscard]] const QString &agentID() const { return m_agentID; }
    [[nodiscard]] const QString &name() const { return m_name; }
    [[nodiscard]] StoryChatSession &session() const { return *m_session; }
    [[nodiscard]] const std::optional<QString> &threadID() const { return m_threadID; }
    [[nodiscard]] const std::vector<StoryChatMessage> &messages() const { return m_messages; }
    [[nodiscard]] const std::optional<QString> &beforeID() const { return m_beforeID; }
    [[nodiscard]] const QString &text() const { return m_text; }
    [[nodiscard]] const std::optional<QString> &failure() const { return m_failure; }
    [[nodiscard]] bool busy() const { return m_busy; }
    // The paid-send confirmation is up, with the estimate asked for it (none: no estimate came back).
    [[nodiscard]] bool confirming() const { return m_confirming; }
    [[nodiscard]] const std::optional<double> &estimate() const { return m_estimate; }

    // "<account scope>.training.<agent id>"; none without an account.
    [[nodiscard]] std::optional<QString> trainingScope() const;
    // Not busy, no pending request, a thread, and a composer text that is not blank and within its limit.
    [[nodiscard]] bool canSend() const;
    // A message's limit: its count near it, its sentence over it (a longer message is not sent).
    [[nodiscard]] static SentTextLimit textLimit(const QString &text);

    void setText(QString text);
    // Whether the service's message tool takes "expected_cost": then a send carries the estimate the person
    // confirmed (none: it never does).
    void setExpectedCostRule(std::function<bool()> takesExpectedCost);

    QCoro::Task<> openTrainingThread();
    QCoro::Task<> loadThread(bool older);
    QCoro::Task<> readMore(QString messageID);
    // Asks the price of the composer's text, then shows the confirmation (also when no price came back). When the
    // service answers that it started the message already, nothing is confirmed or sent again: the session follows
    // that turn (or, when the reply names none, the thread is read again to show the message).
    QCoro::Task<> requestSend();
    void cancelSend();
    // "Send and pay with credits".
    QCoro::Task<> send();
    // Carries the pending request on (Check again over a lost message sends it as it went). A message the service
    // refused for sure comes back to the composer with the refusal shown; it is never sent again unasked.
    QCoro::Task<> resume();
    // "I reviewed the chat and project — close request".
    void closeReviewedRequest();

signals:
    void changed();

private:
    QCoro::Task<JSONValue::Object> callTool(QString name, JSONValue::Object arguments, QString scope);
    QCoro::Task<> followStartedMessage(std::optional<QString> turnID);
    // Hands the typed text to the chat session as a message of the thread (the turn it continues, if any), then
    // follows the thread; a refused submission is reported and keeps the text.
    QCoro::Task<> submitMessage(QString scope, std::optional<QString> turnID);
    // A message refused for sure: its text back in the composer, the refusal shown, nothing pending.
    void takeBackRefused();
    void setBusy(bool busy);
    void fail(const std::exception_ptr &error);

    QString m_agentID;
    QString m_name;
    std::function<std::optional<QString>()> m_currentScope;
    ToolCall m_call;
    Estimate m_estimateCall;
    StoryChatSession *m_session;
    std::optional<QString> m_threadID;
    std::vector<StoryChatMessage> m_messages;
    std::optional<QString> m_beforeID;
    QString m_text;
    std::optional<QString> m_failure;
    bool m_busy = false;
    bool m_confirming = false;
    std::optional<double> m_estimate;
    // The message the estimate was asked for: its send goes under the operation id its price was asked with.
    std::optional<QString> m_pricedIntentID;
    std::function<bool()> m_takesExpectedCost;
};

// The confirmation's message: the estimate ("≈ N cr", N as every price is written, so the figure read is the one sent)
// when there is one, and always the sentence that the server decides the final cost.
[[nodiscard]] QString trainingSendConfirmationText(const std::optional<double> &estimate);

} // namespace tessary
