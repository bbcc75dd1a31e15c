#pragma once

#include "Tessary/chat/core/PendingChatMessage.h"
#include "Tessary/directors/AccountDirector.h"
#include "Tessary/directors/DirectorBrief.h"
#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/async/KeyedTaskSlot.h"
#include "Tessary/storyboard/projects/ActionResultReader.h"
#include "Tessary/storychat/StoryChatValues.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace tessary {

class AccountScopeWatch;
class AgentRunState;
class Clock;
class Defaults;
class DirectorDecisions;
class SceneFreeAction;
class Sleeper;
class StoryChatIdeaState;
class StoryChatSession;

// A picture attached in the film conversation's composer: the local file and, once uploaded, the service's id.
struct StoryChatAttachment {
    QUuid id = QUuid::createUuid();
    QUrl file;
    std::optional<QString> uploadedID;
    std::optional<QString> failure;
    bool operator==(const StoryChatAttachment &) const = default;
};

// Where a text sent to the director comes from: the composer (its text and uploaded pictures go with it and leave it)
// or a button that sends a text of its own (an answer of the director's message, Regenerate), which leaves the
// composer as it is.
enum class StoryChatTextSource { composer, button };

// The panel the film screen's dock shows over the conversation.
enum class StoryChatDockPanel { decisions, history };

// What the root view hands the film screen: the brief another screen left for it, and its ways back to the root.
struct StoryChatWorkspaceInputs {
    std::optional<StoryChatBrief> brief;
    // Clears the root's brief once the workspace took it over.
    std::function<void()> onBriefConsumed;
    // The start screen in film mode, the film picker closed and the brief cleared.
    std::function<void()> onNewFilm;
    // Opens the root's film picker.
    std::function<void()> onBrowseFilms;
    // The world board of a film's storyboard for the board stage (the shell's); none: that stage shows the Idea stage.
    std::function<QWidget *(const QString &storyboardID, QWidget *parent)> makeFilmBoard;
    // Shows a piece of work in the shell's viewer (the final film, a scene's clip); none: the production view's own
    // sheet.
    std::function<void(const GeneratedAsset &asset)> openAsset;
};

// The work of the film screen that the frame starts but that belongs to other parts of the screen (the film list,
// the director check, the thread reader, the priced send). Each is filled by its part; an empty one does nothing.
struct StoryChatWorkspaceSteps {
    // Drops the workspace provider's connection and makes it again.
    std::function<QCoro::Task<>()> reconnectWorkspace;
    // The first page of the film list; sets sawOutage when the connection is lost.
    std::function<QCoro::Task<>()> reloadThreads;
    // The director of the open film; may set sawOutage.
    std::function<QCoro::Task<>()> loadAgent;
    // Opens a film when none is open, else refreshes the open one.
    std::function<QCoro::Task<>()> restoreFilm;
    // Runs whenever the account changes (and when the screen first shows): the brief, the film list, the director.
    std::function<QCoro::Task<>(CancellationToken token)> handOverBrief;
    // Runs whenever the open film or the ids of its loaded messages change: the director's open decision cards.
    std::function<QCoro::Task<>(QStringList messageIDs, CancellationToken token)> refreshDecisions;
    // Runs whenever the outage starts or ends: the automatic Retry while it lasts.
    std::function<QCoro::Task<>(bool outage, CancellationToken token)> retryWhileOutage;
    // The messages of the film just selected (its first page), for that film only.
    std::function<QCoro::Task<std::vector<StoryChatMessage>>(StoryChatConversation film, CancellationToken token)>
        loadSelectedFilm;
    // Prices the text and hands it to the session.
    std::function<QCoro::Task<>(StoryChatConversation film, QString scope, QString text,
        std::optional<QStringList> imageIDs)>
        sendMessage;
    // Opens a film: its thread, its messages and its stage. Empty: the film is only selected and noted as the one
    // open (see StoryChatBriefHandOver).
    std::function<QCoro::Task<>(StoryChatConversation film)> openThread;
    // Carries the session's pending request to its end and opens the film it finished in.
    std::function<QCoro::Task<>()> resumePendingRequest;
    // Opens the director picker.
    std::function<void()> chooseDirector;
};

// The state of the film screen: which film is open and where it stands, the health of the service as the screen
// sees it (error line, outage banner, a Retry under way), the composer's text and pictures, the open film's director,
// the brief of a film about to be made, and the screen's state objects (navigation, request session, compaction,
// director run, idea, decisions), made once over the model's defaults. Lives as long as the screen; main thread
// only.
//
// Four tasks are keyed by a value, started when the screen shows (start()) and started again, cancelling the one
// running, whenever their value changes: the account (handOverBrief), the open film's thread id (loadSelectedFilm,
// whose messages are dropped when another film replaced it), the open film and the ids of its loaded messages (refreshDecisions) and
// the outage (retryWhileOutage). An equal value restarts nothing.
class StoryChatWorkspaceState final : public QObject {
    Q_OBJECT

public:
    StoryChatWorkspaceState(AppModel &model, StoryChatWorkspaceInputs inputs, QObject *parent = nullptr);
    ~StoryChatWorkspaceState() override;

    // Where the stage last shown for a film is kept: "storychat.stage." + the thread id (through defaultsKeyPart).
    [[nodiscard]] static QString stageKey(const QString &threadID);

    [[nodiscard]] const StoryChatWorkspaceInputs &inputs() const { return m_inputs; }
    [[nodiscard]] StoryChatWorkspaceSteps &steps() { return m_steps; }
    // Reads the films again (through the steps, where there is a way) and finds the listed film of `threadID`; none
    // when the list does not hold it or the state went meanwhile.
    QCoro::Task<std::optional<StoryChatConversation>> relistedFilm(QString threadID);
    [[nodiscard]] AppModel &model() const { return *m_model; }
    // The environment's sleeper, for the screen's timed waits.
    [[nodiscard]] const std::shared_ptr<Sleeper> &sleeper() const { return m_sleeper; }
    [[nodiscard]] std::optional<QString> accountScope() const;

    // State objects.
    [[nodiscard]] StoryChatNavigationState *navigationState() const { return m_navigationState; }
    [[nodiscard]] StoryChatSession *session() const { return m_session; }
    [[nodiscard]] SceneFreeAction *compacting() const { return m_compacting; }
    [[nodiscard]] AgentRunState *agentRun() const { return m_agentRun; }
    [[nodiscard]] StoryChatIdeaState *idea() const { return m_idea; }
    [[nodiscard]] DirectorDecisions *decisions() const { return m_decisions; }

    // Starts the keyed tasks for the values in force; later changes restart them. Once; later calls do nothing.
    void start();
    [[nodiscard]] bool isStarted() const { return m_started; }

    // Film group.
    [[nodiscard]] const std::optional<StoryChatConversation> &selected() const { return m_selected; }
    // Starts the film task for a new film (not for the one already open); none cancels it.
    void setSelected(std::optional<StoryChatConversation> film);
    [[nodiscard]] const std::vector<StoryChatMessage> &messages() const { return m_messages; }
    void setMessages(std::vector<StoryChatMessage> messages);
    // Where the next page of earlier messages starts; none when the open thread has no earlier page.
    [[nodiscard]] const std::optional<QString> &beforeID() const { return m_beforeID; }
    void setBeforeID(std::optional<QString> beforeID);
    // The director's context size for the open thread, as its last read gave it, and whether it is heavy.
    [[nodiscard]] std::optional<qint64> contextTokens() const { return m_contextTokens; }
    [[nodiscard]] bool contextHeavy() const { return m_contextHeavy; }
    void setContext(std::optional<qint64> tokens, bool heavy);
    [[nodiscard]] bool isFilmTaskRunning() const { return m_filmTask.isRunning(); }
    [[nodiscard]] const std::optional<std::optional<QString>> &accountTaskKey() const { return m_accountTask.key(); }

    // Opening group: a thread is being opened (busy), the thread whose opening started last, and whether that
    // opening has taken long enough to offer the way out.
    [[nodiscard]] bool busy() const { return m_busy; }
    void setBusy(bool busy);
    [[nodiscard]] const std::optional<QString> &openingThreadID() const { return m_openingThreadID; }
    void setOpeningThreadID(std::optional<QString> threadID);
    [[nodiscard]] bool openingStalled() const { return m_openingStalled; }
    void setOpeningStalled(bool stalled);

    // Health group.
    [[nodiscard]] const std::optional<QString> &error() const { return m_error; }
    // Whether the error is why the last Retry failed (shown under the outage banner too).
    [[nodiscard]] bool errorFromRetry() const { return m_errorFromRetry; }
    void setError(std::optional<QString> error);
    [[nodiscard]] bool outage() const { return m_outage; }
    // An outage is also seen by the Retry under way (sawOutage).
    void setOutage(bool outage);
    [[nodiscard]] bool recovering() const { return m_recovering; }
    [[nodiscard]] bool sawOutage() const { return m_sawOutage; }
    void setSawOutage(bool saw);
    // How many Retries have begun. A read notes it as it is sent and hands it back with the lost connection it met:
    // a read sent before the latest Retry began tells nothing of the service as it is now (that Retry reads again
    // what it needs), so its loss changes nothing; a later one's is an outage (setOutage).
    [[nodiscard]] quint64 retryRound() const { return m_retryRound; }
    void reportLostConnection(quint64 sentInRound);

    // Composer group.
    [[nodiscard]] const QString &messageText() const { return m_messageText; }
    void setMessageText(QString text);
    [[nodiscard]] const std::vector<StoryChatAttachment> &attachments() const { return m_attachments; }
    void setAttachments(std::vector<StoryChatAttachment> attachments);
    // The bubble of the text being priced or asked about (or whose price failed): it belongs to the film it was
    // written to (quotingThreadID) and to where its text came from (quotingSource).
    [[nodiscard]] const std::optional<PendingChatMessage> &quotingMessage() const { return m_quotingMessage; }
    [[nodiscard]] const std::optional<QString> &quotingThreadID() const { return m_quotingThreadID; }
    [[nodiscard]] StoryChatTextSource quotingSource() const { return m_quotingSource; }
    // Changes the bubble; a new one belongs to the open film and to the composer.
    void setQuotingMessage(std::optional<PendingChatMessage> message);
    // A new bubble for the film of `threadID` and the text's source.
    void setQuotingMessage(PendingChatMessage message, std::optional<QString> threadID, StoryChatTextSource source);
    // Drops the bubble; a composer's text goes back into an empty composer.
    void dropQuotingMessage();

    // The open dock panel; none while the dock is closed.
    [[nodiscard]] std::optional<StoryChatDockPanel> dockPanel() const { return m_dockPanel; }
    void setDockPanel(std::optional<StoryChatDockPanel> panel);

    // Director group.
    [[nodiscard]] const std::optional<AccountDirector> &agent() const { return m_agent; }
    void setAgent(std::optional<AccountDirector> agent);
    [[nodiscard]] const std::optional<QString> &agentError() const { return m_agentError; }
    void setAgentError(std::optional<QString> error);
    [[nodiscard]] bool agentLoading() const { return m_agentLoading; }
    void setAgentLoading(bool loading);

    // New-film group: the brief of the film about to be made, the style chosen with it (none: the saved style
    // applies; empty: no style at all), and whether the screen is making a new film rather than showing one.
    [[nodiscard]] const std::optional<DirectorBriefDraft> &draft() const { return m_draft; }
    void setDraft(std::optional<DirectorBriefDraft> draft);
    [[nodiscard]] const std::optional<QString> &directionStyle() const { return m_directionStyle; }
    void setDirectionStyle(std::optional<QString> style);
    [[nodiscard]] bool makingNewFilm() const { return m_makingNewFilm; }
    void setMakingNewFilm(bool making);
    // Forgets the brief the screen was opened with and tells the root (onBriefConsumed); nothing without one.
    void consumeBrief();

    // Whether the window of the screen is the active one; its changes are announced.
    [[nodiscard]] bool windowActive() const { return m_windowActive; }
    void setWindowActive(bool active);

    // Opens `stage`: shown when a thread is open, remembered for the selected film.
    void saveStage(StoryChatStage stage);
    // Puts the film of `threadID` on `stage`: remembered for it, and shown now when its thread is the open one.
    void saveStage(const QString &threadID, StoryChatStage stage);
    // The stage remembered for a film; the Idea stage when none is, or what is stored names no stage.
    [[nodiscard]] StoryChatStage storedStage(const QString &threadID) const;

    // The Retry of the outage banner: reconnects, reloads what failed, and only when nothing was lost again clears
    // the error and the outage and restores the film. A step that throws ends it as a lost connection does (the
    // failure's text on the error line, unless it was a lost connection or a cancellation). A Retry while one runs
    // does nothing.
    QCoro::Task<> retryAfterOutage();

    // Whether a text may go to the director now, whatever the composer holds: a film is open, an account is signed
    // in, no message waits for its price or confirmation, no request is pending or running and the film settings
    // are saved (none being saved, none waiting to be, none changed).
    [[nodiscard]] bool canSend() const;
    // Sends a text (trimmed): refused (false, nothing happens) without an account, without an open film, without the
    // sendMessage step or when canSend is false. A composer's text clears the composer and takes the pictures
    // uploaded so far; a button's text goes alone and leaves the composer's text and pictures where they are.
    bool send(const QString &text, StoryChatTextSource source = StoryChatTextSource::composer);

    // Calls the model's workspace tools under `scope` (cancelled once the model is gone).
    [[nodiscard]] WorkspaceToolCaller workspaceToolCaller(const QString &scope) const;

    // Loads the open film's idea state through the workspace tools under the current account; nothing without an
    // account or an open film.
    QCoro::Task<> loadIdea(bool force);
    // Saves the open film's changed settings (or resumes its waiting save) under the current account; nothing
    // without an account or an open film.
    QCoro::Task<> saveIdeaSettings();

signals:
    // The signed-in account changed; sent before the account's task starts again.
    void accountChanged();
    void windowStateChanged();
    void filmChanged();
    void messagesChanged();
    void healthChanged();
    void composerChanged();
    void directorChanged();
    void newFilmChanged();
    // beforeID, contextTokens and contextHeavy.
    void threadChanged();
    // busy, openingThreadID and openingStalled.
    void openingChanged();
    void dockChanged();

private:
    void startAccountTask();
    void startFilmTask();
    void startDecisionsTask();
    void startOutageTask();

    QPointer<AppModel> m_model;
    StoryChatWorkspaceInputs m_inputs;
    StoryChatWorkspaceSteps m_steps;
    std::shared_ptr<Defaults> m_defaults;
    std::shared_ptr<Sleeper> m_sleeper;
    std::shared_ptr<Clock> m_bootClock;

    StoryChatNavigationState *m_navigationState;
    StoryChatSession *m_session;
    SceneFreeAction *m_compacting;
    AgentRunState *m_agentRun;
    StoryChatIdeaState *m_idea;
    DirectorDecisions *m_decisions;

    std::optional<StoryChatConversation> m_selected;
    std::vector<StoryChatMessage> m_messages;
    bool m_started = false;
    AccountScopeWatch *m_scopeWatch;
    KeyedTaskSlot<std::optional<QString>> m_accountTask;
    KeyedTaskSlot<QString> m_filmTask;
    KeyedTaskSlot<QStringList> m_decisionsTask;
    KeyedTaskSlot<bool> m_outageTask;
    std::optional<QString> m_beforeID;
    std::optional<qint64> m_contextTokens;
    bool m_contextHeavy = false;
    bool m_busy = false;
    std::optional<QString> m_openingThreadID;
    bool m_openingStalled = false;
    std::optional<QString> m_error;
    bool m_errorFromRetry = false;
    bool m_outage = false;
    bool m_recovering = false;
    bool m_sawOutage = false;
    quint64 m_retryRound = 0;
    QString m_messageText;
    std::vector<StoryChatAttachment> m_attachments;
    std::optional<PendingChatMessage> m_quotingMessage;
    std::optional<QString> m_quotingThreadID;
    StoryChatTextSource m_quotingSource = StoryChatTextSource::composer;
    std::optional<StoryChatDockPanel> m_dockPanel;
    std::optional<AccountDirector> m_agent;
    std::optional<QString> m_agentError;
    bool m_agentLoading = false;
    std::optional<DirectorBriefDraft> m_draft;
    std::optional<QString> m_directionStyle;
    bool m_makingNewFilm = false;
    bool m_windowActive = false;
};

} // namespace tessary
