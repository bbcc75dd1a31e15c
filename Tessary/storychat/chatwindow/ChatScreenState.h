#pragma once

#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/async/KeyedTaskSlot.h"
#include "Tessary/storyboard/projects/ActionResultReader.h"
#include "Tessary/storychat/ChatListValues.h"
#include "Tessary/storychat/StoryChatIntent.h"
#include "Tessary/storychat/StoryChatValues.h"
#include "Tessary/storychat/chatwindow/ChatScreenRules.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tessary {

class AccountScopeWatch;
class AppModel;
class Clock;
class Defaults;
class SceneFreeAction;
class Sleeper;
class StoryChatIdeaState;
class StoryChatLists;
class StoryChatSession;

// The state of one director chat window: the open thread and its first page, the thread list's search, pins and
// archived block, the window's error line, the composer's text, and the window's own state objects (request
// session, decisions, idea, compaction), made once over the model's defaults. Lives as long as its view; main
// thread only.
//
// Two tasks are keyed by a value and started when the window shows (start()), and again, cancelling the one running,
// whenever it changes: the account (the session's scope, the thread list, the chat models, then the thread to open)
// and the ids of the loaded messages (the director's open decision cards). When the account changes, the open
// thread, its messages and everything said about them go before the new account's list is read, so another account's
// conversation never stays on screen.
class ChatScreenState final : public QObject {
    Q_OBJECT

public:
    // What the window that hosts the screen offers: opening a thread's film (empty: the window offers none) and
    // opening a thread in a chat window of its own.
    struct Actions {
        std::function<void(const ChatThread &thread)> openFilm;
        std::function<void(const QString &threadID)> openWindow;
    };

    static constexpr char kPinnedKey[] = "chat.pinned";

    ChatScreenState(AppModel &model, std::optional<QString> initialThreadID, Actions actions,
        QObject *parent = nullptr);
    ~ChatScreenState() override;

    [[nodiscard]] AppModel &model() const { return *m_model; }
    [[nodiscard]] StoryChatLists *lists() const;
    [[nodiscard]] std::optional<QString> accountScope() const;
    [[nodiscard]] const std::optional<QString> &initialThreadID() const { return m_initialThreadID; }
    // The workspace tools under `scope`, as an operation of the window captured it when it started.
    [[nodiscard]] WorkspaceToolCaller toolCaller(const QString &scope) const;

    // State objects.
    [[nodiscard]] StoryChatSession *session() const { return m_session; }
    [[nodiscard]] DirectorDecisions *decisions() const { return m_decisions; }
    [[nodiscard]] StoryChatIdeaState *idea() const { return m_idea; }
    [[nodiscard]] SceneFreeAction *compacting() const { return m_compacting; }

    // Starts the keyed tasks for the values in force; later changes restart them. Once.
    void start();

    // The open thread.
    [[nodiscard]] const std::optional<ChatThread> &selected() const { return m_selected; }
    [[nodiscard]] const std::vector<StoryChatMessage> &messages() const { return m_messages; }
    void setMessages(std::vector<StoryChatMessage> messages);
    [[nodiscard]] const std::optional<QString> &beforeID() const { return m_beforeID; }
    void setBeforeID(std::optional<QString> beforeID);
    [[nodiscard]] std::optional<qint64> contextTokens() const { return m_contextTokens; }
    [[nodiscard]] bool contextHeavy() const { return m_contextHeavy; }
    [[nodiscard]] const std::optional<QString> &compactNote() const { return m_compactNote; }
    void setCompactNote(std::optional<QString> note);
    // A page of the thread or a piece of a long message is being read; opening a thread then does nothing.
    [[nodiscard]] bool busy() const { return m_busy; }
    void setBusy(bool busy);
    [[nodiscard]] const std::optional<QString> &error() const { return m_error; }
    void setError(std::optional<QString> error);
    [[nodiscard]] const std::optional<double> &estimate() const { return m_estimate; }
    void setEstimate(std::optional<double> estimate);

    // The conversation: the message on its way (being priced or confirmed, or a failed send), the one sent last, and
    // the message the pending bubble shows now (chatPendingMessage).
    [[nodiscard]] const std::optional<PendingChatMessage> &outgoing() const { return m_outgoing; }
    void setOutgoing(std::optional<PendingChatMessage> outgoing);
    [[nodiscard]] const std::optional<LastSentChatMessage> &lastSent() const { return m_lastSent; }
    void setLastSent(std::optional<LastSentChatMessage> lastSent);
    [[nodiscard]] std::optional<PendingChatMessage> pendingMessage() const;

    // The page before the loaded messages ("Earlier messages"): put in front without the messages already listed,
    // the cursor replaced (none ends the paging). Nothing while busy, without a thread or a cursor; a page for a thread
    // no longer open is dropped; a failure shows its message and changes nothing else.
    QCoro::Task<> loadEarlier();
    // The next piece of a long message ("Read the rest"), appended to that message of the open thread only; its
    // next offset read with the checked whole-number reader (unreadable: the message is complete). Nothing while busy
    // or when the message has no more; a piece for a message no longer shown is dropped.
    QCoro::Task<> readRest(QString messageID);
    // Asks the service to stop the director's running turn ("Stop"); nothing without an account.
    QCoro::Task<> stopTurn();
    // Carries the session's pending request to its end under `scope`.
    QCoro::Task<> runSession(QString scope);

    // A director's decision. Picking an option only asks for the confirmation (every option, free ones too), except
    // the option whose resolution is held: it is checked again at once.
    struct PendingDecision {
        DirectorDecisions::Card card;
        int option = 0;
        bool operator==(const PendingDecision &) const = default;
    };
    [[nodiscard]] const std::optional<PendingDecision> &pendingDecision() const { return m_pendingDecision; }
    void pickDecisionOption(const DirectorDecisions::Card &card, int option);
    // The card's option whose resolution is held in the selected thread (its answer lost); none.
    [[nodiscard]] std::optional<int> heldDecisionOption(const DirectorDecisions::Card &card) const;
    void cancelDecision();
    // The confirmation's option button: resolves the card with the option picked.
    QCoro::Task<> confirmDecision();
    // "Do nothing": resolves the card as dismissed at once; nothing goes to the director.
    QCoro::Task<> dismissDecision(DirectorDecisions::Card card);
    // Resolves a card. An option is resolved only while the session can take a request (else the error line says so
    // and nothing is resolved); the command the resolution returns goes to the director as a new request, or, when
    // the session refuses it, is kept with the error line's Retry, which sends the same request (the same op_id).
    QCoro::Task<> resolveDecision(DirectorDecisions::Card card, int option, bool dismiss);
    // The command of a resolved decision that waits to be sent, and its retry.
    [[nodiscard]] const std::optional<StoryChatIntent> &heldCommand() const { return m_heldCommand; }
    QCoro::Task<> retryHeldCommand();

    // The composer.
    [[nodiscard]] const QString &text() const { return m_text; }
    void setText(QString text);
    [[nodiscard]] const QString &creativity() const { return m_creativity; }
    // The manner of the next requests: the idea state keeps it per thread of a film, and on a film's thread the
    // window's manner follows the film's Creativity; every request sends it.
    void setCreativity(QString creativity);
    // The pictures attached in the composer, in drop order. A file is read by its header first (off the main thread):
    // one that is no picture, or too large to use, is not attached and the error says so by its name. Nothing of a
    // picture leaves the computer before Send: the send uploads the pictures not uploaded yet, one after another; a
    // failed upload keeps them all and the text, shows its message and sends nothing.
    [[nodiscard]] const std::vector<StoryChatAttachment> &attachments() const { return m_attachments; }
    QCoro::Task<> attach(QUrl file);
    void removeAttachment(const QUuid &id);
    // Whether a send is uploading its pictures.
    [[nodiscard]] bool uploadingPictures() const { return m_uploadingPictures; }
    // How a picture is uploaded: the storyboard editing's reference upload unless set (tests).
    std::function<QCoro::Task<QString>(QString path)> uploadPicture;

    // Sending with a price. A message may go when nothing runs or waits in the session, no message of this window is
    // on its way, nothing is being read, a thread is open, the text is not blank and no send is uploading its
    // pictures (a message never leaves without a picture the person attached).
    [[nodiscard]] bool canSend() const;
    [[nodiscard]] bool quoting() const { return m_quoting; }
    [[nodiscard]] bool confirming() const { return m_confirming; }
    [[nodiscard]] const std::optional<StoryChatIntent> &outgoingIntent() const { return m_outgoingIntent; }
    // "Sent under your rule…" after a message a spend rule let go without asking; cleared by the next send.
    [[nodiscard]] const QString &spendNotice() const { return m_spendNotice; }
    // The send button's label: the price when one is known, else "Send".
    [[nodiscard]] QString sendLabel() const;
    // The confirmation's send button: the price, or "Send and pay with credits" without one.
    [[nodiscard]] QString confirmationLabel() const;
    // Uploads the composer's pictures, prices its message (asked with "confirm" false under the op_id its delivery
    // uses), then sends it when a spend rule covers the price or asks the person (every other case, also without a
    // readable price).
    QCoro::Task<> send();
    QCoro::Task<> quoteAndSend(StoryChatIntent intent);
    // The confirmation's send button.
    void confirmSend();
    // The confirmation's Cancel and the failed bubble's discard: the text goes back into an empty composer.
    void discardPending();
    // The pending bubble's retry: prices the kept message again (the same request and op_id), or carries the
    // session's pending request on.
    void retryPending();

    // Saves the open film's settings changed in the composer's compact controls; nothing without account or thread.
    QCoro::Task<> saveFilmSettings();
    // Reads the open film's settings again, over what is shown (after an unfinished save was discarded); nothing
    // without account, thread or film.
    QCoro::Task<> reloadFilmSettings();
    // The model menu's choice, recorded with the service; a refusal brings the earlier choice back and shows why.
    QCoro::Task<> chooseChatModel(QString modelID);
    // The free "Compact": folds the open thread's older messages; its note shows for a few seconds; a failure shows
    // in the error line.
    QCoro::Task<> compactContext();

    // The thread list.
    [[nodiscard]] const QString &query() const { return m_query; }
    void setQuery(QString query);
    [[nodiscard]] bool showArchived() const { return m_showArchived; }
    [[nodiscard]] QString pinnedRaw() const;
    [[nodiscard]] QSet<QString> pinnedIDs() const;
    // The listed threads in their sections for the search text, at `now`.
    [[nodiscard]] std::vector<ChatThread::Section> sections(const QDateTime &now) const;
    // A rename, archive or unarchive of the thread is under way (its actions send nothing meanwhile).
    [[nodiscard]] bool isChangingThread(const QString &threadID) const { return m_changing.contains(threadID); }
    [[nodiscard]] bool canOpenFilm(const ChatThread &thread) const;
    // Whether the window can open films at all.
    [[nodiscard]] bool opensFilms() const { return bool(m_actions.openFilm); }

    // Selects the thread and reads its first page, then its film's settings. Nothing while busy. Never throws: a
    // failed read shows its message and leaves the thread selected without messages.
    QCoro::Task<> open(ChatThread thread);
    // The thread read last when listed, else the first; nothing for an empty list.
    QCoro::Task<> openDefaultThread();
    // The open thread's first page again.
    QCoro::Task<> reloadSelected();
    // The next page of the thread list.
    QCoro::Task<> loadMoreThreads();
    // Makes a thread and opens it when the reloaded list holds it, then asks for the composer's focus. A failure
    // shows its message.
    QCoro::Task<> newChat();

    void togglePin(const ChatThread &thread);
    // Sends the trimmed title (nothing for a blank one); the open thread follows the reloaded list. A failure
    // shows its message. Nothing while a change of the thread runs.
    QCoro::Task<> rename(ChatThread thread, QString title);
    // Nothing while a change of the thread runs; a failure shows its message in the error line.
    QCoro::Task<> archive(ChatThread thread);
    QCoro::Task<> unarchive(ChatThread thread);
    // Expands or collapses the archived block; expanding reads the archived threads again.
    void toggleArchived();
    void openInNewWindow(const ChatThread &thread);
    void openFilm(const ChatThread &thread);

    // The menu command posted now, when it is this window's (Find or New chat) and the window is in front: taken
    // and acted on. Returns whether it was taken.
    bool takeMenuCommand(bool windowActive);

    // The account task's body: the session's scope, the first page of threads, the chat models, then the thread
    // the window was opened for, else the default one, unless a thread is selected.
    QCoro::Task<> loadAccount(CancellationToken token);
    // The decisions task's body: the open decision cards of the loaded "agent_stop" messages.
    QCoro::Task<> refreshDecisions(CancellationToken token);

signals:
    void selectionChanged();
    void messagesChanged();
    // beforeID, contextTokens, contextHeavy, compactNote and estimate.
    void threadChanged();
    void busyChanged();
    void errorChanged();
    void composerChanged();
    // The search text, the pins, the archived block or the threads being changed.
    void listChanged();
    // The outgoing and last-sent messages.
    void pendingChanged();
    // The decision waiting for its confirmation and the held command.
    void decisionChanged();
    // quoting, confirming, the outgoing intent, the spend notice and the attachments.
    void sendingChanged();
    void searchFocusRequested();
    void composerFocusRequested();

private:
    // Uploads the attached pictures not uploaded yet; false (with the error shown) when one could not be.
    QCoro::Task<bool> uploadAttachments();
    void accountChanged();
    void startAccountTask();
    void startDecisionsTask();
    void setSelected(std::optional<ChatThread> thread);
    void setChanging(const QString &threadID, bool changing);
    QCoro::Task<> setArchived(ChatThread thread, bool archived);
    // Hands a decision's command to the session and runs it; kept for a retry when the session refuses it.
    void submitCommand(StoryChatIntent intent, QString scope);
    // Hands the outgoing message's request to the session and runs it.
    void submitOutgoing();
    void setQuoting(bool quoting);
    void setConfirming(bool confirming);

    QPointer<AppModel> m_model;
    std::optional<QString> m_initialThreadID;
    Actions m_actions;
    std::shared_ptr<Defaults> m_defaults;
    std::shared_ptr<Sleeper> m_sleeper;
    std::shared_ptr<Clock> m_bootClock;

    StoryChatSession *m_session;
    DirectorDecisions *m_decisions;
    StoryChatIdeaState *m_idea;
    SceneFreeAction *m_compacting;
    AccountScopeWatch *m_scopeWatch;

    bool m_started = false;
    KeyedTaskSlot<std::optional<QString>> m_accountTask;
    KeyedTaskSlot<QStringList> m_decisionsTask;

    std::optional<ChatThread> m_selected;
    std::vector<StoryChatMessage> m_messages;
    std::optional<QString> m_beforeID;
    std::optional<qint64> m_contextTokens;
    bool m_contextHeavy = false;
    std::optional<QString> m_compactNote;
    bool m_busy = false;
    std::optional<QString> m_error;
    std::optional<double> m_estimate;
    QString m_text;
    QString m_creativity = QStringLiteral("balanced");
    QString m_query;
    bool m_showArchived = false;
    QSet<QString> m_changing;
    std::optional<PendingChatMessage> m_outgoing;
    std::optional<LastSentChatMessage> m_lastSent;
    std::optional<PendingDecision> m_pendingDecision;
    std::optional<StoryChatIntent> m_heldCommand;
    std::vector<StoryChatAttachment> m_attachments;
    bool m_uploadingPictures = false;
    std::optional<StoryChatIntent> m_outgoingIntent;
    bool m_quoting = false;
    bool m_confirming = false;
    QString m_spendNotice;
    quint64 m_compactions = 0;
    // Counts account changes, so that an opening that began for another account leaves what it read.
    quint64 m_accountSerial = 0;
};

} // namespace tessary
