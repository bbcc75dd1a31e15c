#pragma once

#include "Tessary/generation/data/ConfirmedCallReceipt.h"
#include "Tessary/generation/routing/GenerationFailure.h"
#include "Tessary/storyboard/projects/ActionResultReader.h"
#include "Tessary/storychat/StoryChatIntent.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <optional>

namespace tessary {

class Defaults;
class SavedWork;
class Sleeper;

// Carries one request of the person to a film's director from the moment it is accepted to the end of the
// director's turn: creates the film when the request asks for one, binds the director, pins product pictures,
// sends the message and follows the turn. The request is saved before the first call and after every step, and
// every write carries an op_id made from the request id, so a resume skips what is done and the service can
// recognise a repeat. Owned by the view that hosts a director conversation; the view switches it to its scope,
// hands it requests and a tool caller built over the workspace tool hub. Main thread only.
//
// Money: the road sends with "confirm" true. Callers start it only after the person saw the message estimate or a
// spend rule allowed the message. The message is the road's one paid call: its receipt (the call as sent, under the
// request's message op_id and the confirmed price as its expected cost) is written before it goes and kept until an
// answer is read. A lost answer keeps it: the request stays with the lost text, and carrying it on (Check again)
// sends that receipt as it was, also after a quit; Make another sets it aside and gives the request back to be priced
// and confirmed as a new one. A sure refusal gives the request back to be priced anew.
class StoryChatSession final : public QObject {
    Q_OBJECT

public:
    static constexpr int kMaxTurnPolls = 300;
    static constexpr std::chrono::milliseconds kTurnPollInterval{800};
    static constexpr int kTitleLimit = 200;
    static constexpr int kAnswerLineLimit = 160;
    // The longest message a person sends to a director, in characters as typed (every composer that writes to one).
    static constexpr qsizetype kMaxMessageLength = 32'000;

    // The thread and first line of the director's answer of the last request that completed.
    struct Answered {
        QString threadID;
        QString line;
        bool operator==(const Answered &) const = default;
    };

    // Which saved requests a session keeps. Several windows run sessions over the one store, and each restores,
    // overwrites and removes only the records of its own kind: the film screen (and a director's training) one per
    // account, the director chats one per account and thread, restored only while that thread is shown.
    enum class Records { perAccount, perThread };

    // Both must outlive the session.
    StoryChatSession(Defaults &defaults, Sleeper &sleeper, QObject *parent = nullptr);
    StoryChatSession(Defaults &defaults, Sleeper &sleeper, Records records, QObject *parent = nullptr);

    // The road of the paid message's receipts.
    static constexpr char kMessageRoad[] = "storychat.message";
    // The saved work that keeps the message's receipt across a quit (Activity lists it); none: it is held here only.
    void setSavedWork(SavedWork *savedWork);
    // The pending request's message whose answer was lost (also before a quit): the receipt Check again sends. None
    // while it is on its way, once answered, or without a pending request whose message is still to be delivered.
    [[nodiscard]] std::optional<ConfirmedCallReceipt> lostMessage() const;
    // The pending request's message is on its way now.
    [[nodiscard]] bool messageOnItsWay() const;

    [[nodiscard]] const std::optional<StoryChatIntent> &pending() const { return m_pending; }
    [[nodiscard]] bool running() const { return m_running; }
    [[nodiscard]] const QString &status() const { return m_status; }
    [[nodiscard]] const QString &partialText() const { return m_partialText; }
    [[nodiscard]] const std::optional<QString> &error() const { return m_error; }
    [[nodiscard]] const std::optional<QString> &completedThreadID() const { return m_completedThreadID; }
    [[nodiscard]] const std::optional<Answered> &answered() const { return m_answered; }
    [[nodiscard]] bool terminalFailure() const { return m_terminalFailure; }
    [[nodiscard]] bool requiresReview() const { return m_requiresReview; }
    [[nodiscard]] const std::optional<QString> &lastErrorCode() const { return m_lastErrorCode; }
    [[nodiscard]] const std::optional<QString> &warning() const { return m_warning; }
    [[nodiscard]] const std::optional<QString> &scope() const { return m_scope; }

    // Where the request of a scope is kept: "storychat.intent." and the scope through defaultsKeyPart (a derived
    // scope may hold server text).
    [[nodiscard]] static QString storageKey(const QString &scope);
    // Where a director chat keeps the request of a thread: "storychat.threadIntent.", then the scope's and the
    // thread's key parts, the scope's led by its length so that no two pairs meet.
    [[nodiscard]] static QString threadStorageKey(const QString &scope, const QString &threadID);
    // The key a request of this session is kept under.
    [[nodiscard]] QString recordKey(const StoryChatIntent &intent) const;
    [[nodiscard]] Records records() const { return m_records; }

    // Switches to a scope and restores its saved request (unreadable data counts as none and is left alone).
    // The same scope again changes nothing. A road still running for the old scope ends silently at its next step.
    void setScope(std::optional<QString> scope);
    // The thread a director chat shows: while nothing runs, its saved request (if any) becomes the pending one in
    // place of another thread's, which stays saved. Nothing for a per-account session or the same thread again.
    void showThread(std::optional<QString> threadID);
    // Accepts a request as pending and saves it; the road is not started. Throws
    // MCPClientError::invalidResponse, changing nothing, while a request runs or is pending, or when the intent
    // belongs to another scope than the session's.
    void submit(StoryChatIntent intent);
    // The request road: carries the pending request as far as it can. Never throws; reports through the
    // published state. Returns at once while running, without a pending request or for another scope.
    QCoro::Task<> perform(WorkspaceToolCaller toolCaller);
    // Drops a request whose turn ended in a terminal failure (with `force` also one that requires review).
    void dismissPending(bool force);
    // A request given back by withdrawRefused, with the refusal (its text and the amount it named).
    struct Refused {
        StoryChatIntent intent;
        GenerationFailure failure;
    };
    // Gives back and forgets the pending request when the service refused its message for sure (for credits, a
    // changed price, any error it answered) before the message had a turn: the caller prices it and asks again
    // before handing it over once more, so a retry or a purchase never sends it on unasked; it comes back under a new
    // id (its message priced and sent under a new operation id) without its confirmed price. None while running,
    // without such a refusal, while its message is held lost, or once the message's turn exists.
    [[nodiscard]] std::optional<Refused> withdrawRefused();
    // "Make another" over a lost message: its receipt is set aside (kept in Activity; it may have been charged) and
    // the pending request is given back and forgotten under a new id, so that its message is priced, confirmed and
    // sent as a new one. None while running or without a lost message.
    [[nodiscard]] std::optional<StoryChatIntent> makeAnother();
    // Forgets the director's last answer (its notice was opened or closed).
    void dismissAnswered();

    // Asks the service to stop the pending request's turn (the message turn, else the creation turn). Never
    // throws: the outcome is in `status` or `error`.
    QCoro::Task<> cancel(WorkspaceToolCaller toolCaller);
    // Follows a turn to its end, every 0.8 s and at most 300 times, publishing the partial answer and the status
    // line. Returns when it completed; throws CancellationError when the scope changed, the status call's error,
    // MCPClientError::invalidResponse for an unknown status, transport(0, text) for a turn that ended without
    // completing (after publishing terminalFailure, lastErrorCode and requiresReview) and after 300 polls.
    QCoro::Task<> followTurn(QString turnID, QString scope, WorkspaceToolCaller toolCaller);

    // Saves the pending request under its own key; nothing without one or when it cannot be encoded.
    void savePending();
    // The saved record of the scope (and, for a director chat, of the thread shown).
    [[nodiscard]] std::optional<QByteArray> savedIntentData(const QString &scope) const;
    // Publishes and saves the request; CancellationError, changing nothing, when the session left its scope.
    void updatePending(StoryChatIntent intent);

    // The first non-empty line of an answer, trimmed of horizontal white space and cut to 160 characters.
    [[nodiscard]] static QString answerLine(const QString &text);

signals:
    void pendingChanged();
    void runningChanged();
    void statusChanged();
    void partialTextChanged();
    void errorChanged();
    // completedThreadID and answered.
    void completionChanged();
    // terminalFailure, requiresReview and lastErrorCode.
    void failureChanged();
    void warningChanged();
    // lostMessage (the saved work's receipts changed, or the message was sent).
    void lostMessageChanged();
    // The held message's call was answered elsewhere (Activity) with its turn: the pending request now holds that
    // turn, and its owner runs it again (perform), which follows the turn as after its own delivery.
    void deliveredElsewhere();

private:
    QCoro::Task<> runRoad(StoryChatIntent intent, WorkspaceToolCaller toolCaller);
    // Delivers the request's message on the paid road; its turn id. Throws the refusal, or the lost text while the
    // receipt stays held.
    // `project`: the film the message is about, named in its receipt.
    QCoro::Task<QString> deliverMessage(StoryChatIntent asked, QString thread, std::optional<QString> project,
        WorkspaceToolCaller toolCaller);
    // The pending request's message receipt held here or kept in the saved work, unless it is on its way.
    [[nodiscard]] std::optional<ConfirmedCallReceipt> keptMessage() const;
    // A lost message found among the saved receipts (after a launch's restore) shows as lost.
    void noteKeptMessage();
    [[nodiscard]] bool hasScope(const QString &scope) const { return m_scope && *m_scope == scope; }
    void throwUnlessScope(const QString &scope) const;
    // The saved request under `key`, none when there is none or it cannot be read.
    [[nodiscard]] std::optional<StoryChatIntent> savedIntent(const QString &key) const;
    // Removes the record of `intent`, only while it still holds that request (another window may have saved its own
    // since).
    void removeRecord(const StoryChatIntent &intent);
    // Makes the saved request of the scope (and thread shown) the pending one, the published state cleared.
    void restoreSaved();

    void setPending(std::optional<StoryChatIntent> pending);
    void setRunning(bool running);
    void setStatus(QString status);
    void setPartialText(QString text);
    void setError(std::optional<QString> error);
    void setFailure(bool terminalFailure, bool requiresReview, std::optional<QString> lastErrorCode);
    void setWarning(std::optional<QString> warning);

    Defaults &m_defaults;
    Sleeper &m_sleeper;
    Records m_records = Records::perAccount;
    std::optional<QString> m_shownThread;
    std::optional<StoryChatIntent> m_pending;
    bool m_running = false;
    QString m_status;
    QString m_partialText;
    std::optional<QString> m_error;
    std::optional<QString> m_completedThreadID;
    std::optional<Answered> m_answered;
    bool m_terminalFailure = false;
    bool m_requiresReview = false;
    std::optional<QString> m_lastErrorCode;
    std::optional<QString> m_warning;
    std::optional<QString> m_scope;
    QPointer<SavedWork> m_savedWork;
    // The message's receipt while it is sent or held lost, for a session without saved work.
    std::optional<ConfirmedCallReceipt> m_heldMessage;
    // The last delivery of the message was refused for sure.
    bool m_messageRefused = false;
    // What the last road's failure was (its kind and the credits it named), read when it was shown as `error`.
    std::optional<std::pair<QString, GenerationFailure>> m_errorRead;
};

} // namespace tessary
