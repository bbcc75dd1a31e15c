#pragma once

#include "Tessary/chat/core/ChatDraftStore.h"
#include "Tessary/chat/core/ChatMessages.h"
#include "Tessary/chat/core/ChatModels.h"
#include "Tessary/chat/core/ChatStreamClient.h"
#include "Tessary/chat/core/ChatSummaries.h"
#include "Tessary/chat/screen/ChatCardRules.h"
#include "Tessary/chat/screen/ProposalQuote.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/async/KeyedTaskSlot.h"
#include "Tessary/platform/async/TaskSlot.h"

#include <QCoroTask>
#include <QMetaObject>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <vector>

namespace tessary {
class AppModel;
class Clock;
class Defaults;
class FileChooser;
class PaidCall;
class SavedWork;
class Sleeper;
class ShellRequests;
} // namespace tessary

namespace tessary::GeneralChat {

class ChatClientTools;
class ChatSendController;

// A prompt another screen hands to the general chat: a new chat is started with it and sent at once.
struct ChatHandoff {
    QUuid id = QUuid::createUuid(); // new for every hand-off, so two with the same text differ
    QString text;
    std::optional<QString> modelID;
    // Pictures judged by their contents when they were chosen; the chat uploads them when it sends.
    std::vector<QString> pictureFiles;

    bool operator==(const ChatHandoff &) const = default;
};

// The open chat and its newest messages, kept so that the screen shows them again at once.
struct OpenChatCache {
    Summary chat;
    std::vector<Message> messages;

    bool operator==(const OpenChatCache &) const = default;
};

// The state of the general chat screen and its work, kept while its views come and go: the chat list with its
// paging and search, the open chat's thread and turn, the models and the chosen one, the new-chat draft, the unsent
// drafts of every chat, the answer stream of the open chat and the caches shown before the service answers. The
// views only bind to it. Every load runs in a task slot of this object and drops its result when the account
// scope or the selected chat changed meanwhile, so nothing resumes into a screen that has gone. A feature object
// attached after the chat services, the chat streams and the shell's requests. Main thread only.
class GeneralChatController final : public QObject {
    Q_OBJECT

public:
    static constexpr int kPageSize = 40;
    static constexpr int kThreadReadLimit = 12;
    static constexpr int kFirstPageLimit = 60;
    static constexpr int kCachedMessages = 40;
    static constexpr std::chrono::seconds kPollLimit{600};
    static constexpr std::chrono::seconds kImagePoll{3};
    static constexpr std::chrono::seconds kOtherPoll{5};
    // How long a search waits after the last keystroke, and a deletion for its undo.
    static constexpr std::chrono::milliseconds kSearchPause{300};
    static constexpr std::chrono::seconds kUndoPeriod{6};

    using CallTool = std::function<QCoro::Task<JSONValue::Object>(QString name, JSONValue::Object arguments,
        double timeout)>;

    using ScopeReader = std::function<std::optional<QString>()>;
    // Puts a local picture into the service's media storage; its address. Throws on failure.
    using PictureUpload = std::function<QCoro::Task<QUrl>(QString path)>;
    using MarkReader = std::function<std::optional<QString>()>;
    using MarkWriter = std::function<void(std::optional<QString>)>;

    // What the controller works with; attach() fills it from the model's features, tests from fakes.
    struct Services {
        // A general-chat tool call; throws on failure.
        CallTool callTool;
        // The signed-in account's scope; none when signed out.
        ScopeReader accountScope;
        std::shared_ptr<Defaults> defaults;
        std::shared_ptr<Sleeper> sleeper;
        std::shared_ptr<const Clock> clock;
        std::unique_ptr<ChatStreamClient> stream;
        // The model's mark of the chat whose deletion waits for its undo (a quit sends it); kept here when absent.
        MarkReader pendingDeleteID;
        MarkWriter setPendingDeleteID;
        // The pictures of a message (none: attaching shows that it is not possible).
        PictureUpload uploadPicture;
        // Keeps the receipts of confirmed runs across a quit; none: they live in the controller only.
        QPointer<SavedWork> savedWork;
    };

    explicit GeneralChatController(Services services, QObject *parent = nullptr);
    ~GeneralChatController() override;

    static GeneralChatController *attach(AppModel &model);
    [[nodiscard]] static GeneralChatController *of(const AppModel &model);

    // --- The screen's presence. appear() starts the start sequence for the account in force (again after
    // disappear()) and follows the selected chat; disappear() stops the stream and every task and forgets the
    // screen's state, keeping the caches, the drafts and a waiting hand-off.
    void appear();
    void disappear();
    [[nodiscard]] bool isShown() const { return m_shown; }
    // Re-reads the account scope; a new one stops the calls of the chat model's answer still under way on this
    // computer (ChatClientTools::leaveAccount) and runs the start sequence again.
    void accountScopeMayHaveChanged();
    // A window of the program became active: the open thread is read again.
    void windowActivated();

    // --- Sending: the composer's send operation; until it is installed the handed-over text waits in the draft.
    std::function<QCoro::Task<>(GeneralChatController &)> send;
    // Records a usage event of the chat ("chat_message_sent").
    std::function<void(const QString &event, const QVariantMap &properties)> recordEvent;
    // The road of a message (filled by attach; none for a controller made without a model).
    [[nodiscard]] ChatSendController *sending() const { return m_sending; }
    void setSending(ChatSendController *sending) { m_sending = sending; }
    // The chat model's calls of tools on this computer (filled by attach).
    [[nodiscard]] ChatClientTools *clientTools() const { return m_clientTools; }
    void setClientTools(ChatClientTools *tools) { m_clientTools = tools; }
    // A general-chat tool call through the controller's service.
    QCoro::Task<JSONValue::Object> callTool(QString name, JSONValue::Object arguments, double timeout);
    // A chat made for the new-chat draft `draftID`: opened when that draft is still shown, else left alone.
    void adoptCreatedChat(const Summary &chat, const QUuid &draftID);
    // Keeps the model chosen for a chat.
    void rememberModelFor(const QString &chatID, const std::optional<QString> &modelID);
    void setLastCost(std::optional<double> cost);
    void clearError();

    // --- Loading.
    // The start sequence: restores the caches, loads the models and the first page, then takes a waiting hand-off
    // or refreshes the selected chat or opens the first chat. Awaited by appear()'s task.
    QCoro::Task<> prepare(CancellationToken token);
    QCoro::Task<> loadModels(CancellationToken token);
    QCoro::Task<> loadChats(bool more, CancellationToken token);
    QCoro::Task<> open(Summary chat, CancellationToken token);
    // Refreshes the newest messages and the turn of the selected chat; false when nothing was read (no chat, a
    // failed call, or a result dropped because the chat or the account changed).
    QCoro::Task<bool> loadThread(CancellationToken token);
    // Started in the controller's own slots, for the views.
    void requestMoreChats();
    // The search field's text: the loaded chats are narrowed by title at once, and the service is asked for the
    // query once no key came for kSearchPause (on the sleeper).
    void setQuery(const QString &query);
    void requestOpen(const Summary &chat);
    // Loads the models and the first page again after a failed load.
    void retryLoading();

    // --- The row menu. Each change is made on the service and then the first page is loaded again, the open chat
    // taken from it (or closed when the page no longer holds it); a failure sets the error with a retry.
    void togglePin(const Summary &chat);
    QCoro::Task<> setPinned(Summary chat, bool pinned);
    // The rename sheet: shown while renaming() holds a chat; its field edits newTitle().
    void beginRename(const Summary &chat);
    void cancelRename();
    void setNewTitle(const QString &title) { m_newTitle = title; }
    [[nodiscard]] const QString &newTitle() const { return m_newTitle; }
    [[nodiscard]] const std::optional<Summary> &renaming() const { return m_renaming; }
    // Sends newTitle() as renameTitle() makes it (nothing for a blank one) and closes the sheet when it ends.
    QCoro::Task<> saveRename(Summary chat);
    void requestSaveRename();
    // Reads the page before the first loaded message and puts it in front (a second press reads again); dropped when
    // another chat opened meanwhile. A failure shows as the error with its retry.
    void requestEarlierMessages();
    QCoro::Task<> loadEarlierMessages(CancellationToken token);
    // Shows a failure that has no retry in the error line (a picture that could not be fetched, for instance).
    void showFailure(const QString &text, std::function<void()> retry = {});
    // Whether the weekly free chat was offered by this or an earlier load of the models.
    [[nodiscard]] bool freeChatOffered() const;
    // The credits quoted for the last message sent in the open chat; none until one is priced.
    [[nodiscard]] const std::optional<double> &lastCost() const { return m_lastCost; }
    // The last failed action can be tried again (its error is shown).
    [[nodiscard]] bool canRetry() const { return bool(m_retryLast); }
    // Clears the error and runs the last failed action again.
    void retryLast();

    // --- Deleting with undo: the chat leaves the list at once and is deleted on the service after kUndoPeriod
    // unless undone; a second deletion sends the waiting one first. Not tied to the screen: leaving it does not stop
    // the wait.
    void requestDelete(const Summary &chat);
    QCoro::Task<> deleteChat(Summary chat, CancellationToken token = {});
    // Takes the deletion back (none when nothing waits any more) and opens the chat.
    std::optional<Summary> undoPendingDelete();
    // Sends the deletion now (the mark cleared when it holds this chat).
    QCoro::Task<> deleteChatNow(Summary chat);
    // The chat whose deletion waits, while the model's mark holds it.
    [[nodiscard]] std::optional<Summary> pendingDelete() const;

    // --- New chat, commands, hand-off and the model.
    // Starts a new chat draft unless the screen already shows an empty conversation; focuses the composer.
    void startNewChat();
    // Acts on the shell's menu command when it concerns this screen (find, new chat) and clears it; any other
    // command is left for its screen.
    void handleMenuCommand(ShellRequests &requests);
    void setHandoff(std::optional<ChatHandoff> handoff);
    [[nodiscard]] const std::optional<ChatHandoff> &handoff() const { return m_handoff; }
    QCoro::Task<> takeHandoff(CancellationToken token);
    // The model chosen for the next message; remembered globally and, with a chat selected, for that chat.
    void setModelID(std::optional<QString> modelID);

    // --- Drafts: the entry of the chat on screen (the selected chat's id; the empty key otherwise).
    [[nodiscard]] QString draftKey() const;
    [[nodiscard]] QString draftText() const;
    void setDraftText(const QString &text);
    [[nodiscard]] std::vector<ChatAttachment> draftAttachments() const;
    [[nodiscard]] ChatDraftStore &drafts() { return m_drafts; }
    // Adds pictures to the draft on screen, judged by their contents first (the one gate of chosen files, off the main
    // thread): files that are no pictures, too large to use, above 20 MB, folders or special files are named in the
    // attach problem, each with its sentence, and never leave this computer. Nothing is uploaded before the message
    // is sent.
    void attachPictures(const QStringList &paths);
    // Whether chosen files are still being judged (the message waits for them).
    [[nodiscard]] bool judgingPictures() const { return m_judgingPictures > 0; }
    // Why the last chosen files were not attached, shown beside the composer; none once it no longer holds (the next
    // choice, a send, another chat).
    [[nodiscard]] const std::optional<QString> &attachProblem() const { return m_attachProblem; }
    // The send's first step: uploads the pictures of the draft on screen that have no address yet, one after another,
    // each address going to the draft it was attached to. True once every picture of that draft has its address and
    // that draft is still the one on screen; a failed upload keeps the draft as it is and shows its message (false).
    QCoro::Task<bool> uploadDraftPictures();
    // Whether the draft's pictures are being uploaded (the message waits for them).
    [[nodiscard]] bool uploadingPictures() const { return m_uploadingPictures; }
    // Removes the draft's picture at a position (nothing for a position that is not there).
    void removeAttachment(qsizetype index);

    // --- Following.
    [[nodiscard]] ChatStreamClient &stream() { return *m_stream; }
    // The selected chat's id and the kind of its newest generation still being made; none otherwise.
    [[nodiscard]] std::optional<QString> generationPollID() const;

    // --- State.
    [[nodiscard]] const std::vector<Summary> &chats() const { return m_chats; }
    [[nodiscard]] const std::optional<qint64> &nextOffset() const { return m_nextOffset; }
    [[nodiscard]] const QString &query() const { return m_query; }
    [[nodiscard]] const QString &listedQuery() const { return m_listedQuery; }
    [[nodiscard]] const std::optional<Summary> &selected() const { return m_selected; }
    [[nodiscard]] const std::vector<Message> &messages() const { return m_messages; }
    [[nodiscard]] bool hasOlder() const { return m_hasOlder; }
    // The open chat's turn as the program takes it (`turnAsTaken`: one that waits only for a call the person
    // stopped is over).
    [[nodiscard]] const std::optional<Turn> &turn() const { return m_turn; }
    // Takes the held turn again after the calls of the chat's tools changed (a stop); tells the views when that
    // ends it.
    void takeTurnAgain();
    [[nodiscard]] const std::vector<Model> &models() const { return m_models; }
    [[nodiscard]] const std::optional<QString> &modelID() const { return m_modelID; }
    [[nodiscard]] const std::optional<QString> &serverDefaultModel() const { return m_serverDefault; }
    [[nodiscard]] const std::optional<FreeChat> &freeChat() const { return m_freeChat; }
    [[nodiscard]] bool loadingThread() const { return m_loadingThread; }
    [[nodiscard]] bool openingFirst() const { return m_openingFirst; }
    [[nodiscard]] bool isDraft() const { return m_isDraft; }
    [[nodiscard]] const QUuid &draftID() const { return m_draftID; }
    [[nodiscard]] bool listFailed() const { return m_listFailed; }
    [[nodiscard]] bool loadedChats() const { return m_loadedChats; }
    [[nodiscard]] const std::optional<QString> &error() const { return m_error; }

    // --- Making a chat generation again: the quote names the price, the person is asked ("Create again for …
    // cr?") while retrying() holds the priced run, and only the confirmed call, with the quote's op_id, makes it.
    [[nodiscard]] const std::optional<RetryRun> &retrying() const { return m_retrying; }
    void cancelRetry();
    // Failure texts of re-runs by the id of the generation's message.
    [[nodiscard]] const std::map<QString, QString> &retryFailures() const { return m_retryFailures; }
    // Asks for the price of running `arguments` (chat_id, message_id, provider, …) again; a quote without a price
    // files "The server did not name a price for this" under `messageID` and asks nothing.
    void requestRetryQuote(const QString &messageID, JSONValue::Object arguments);
    QCoro::Task<> quoteRetry(QString messageID, JSONValue::Object arguments);
    // The person said "Create": the question closes and the confirmed call is sent.
    void confirmRetry();
    QCoro::Task<> runConfirmedRetry(RetryRun run);
    // Whether the confirmed run filed under a message lost its answer: the next run of that message (Retry on its
    // frame, the card's Create) sends exactly that call again, under the same op_id, without a new quote.
    [[nodiscard]] bool hasUnansweredRun(const QString &messageID) const;

    // --- Running a proposal from its card: the quote, then the confirmed call with the quoted price and op_id, then
    // the thread read again and its turn followed. `shownPrice` is what the card showed and the person agreed to;
    // a quote above it (by more than the rounding of a shown price) is not confirmed. Each proposal message runs
    // once at a time; its failure text stays until its next run.
    void requestRunProposal(const QString &messageID, const QString &provider, const QString &aspect,
        const QString &resolution, std::optional<double> shownPrice);
    QCoro::Task<std::optional<QString>> runProposal(QString messageID, QString provider, QString aspect,
        QString resolution, std::optional<double> shownPrice);
    [[nodiscard]] bool runningProposal(const QString &messageID) const { return m_runningProposals.contains(messageID); }
    [[nodiscard]] std::optional<QString> proposalFailure(const QString &messageID) const;
    // The price question of a card ("Create for … cr?"): open while askingProposal() holds the run; Create starts it
    // with that price as the one agreed to. A quote dearer than the price agreed asks again with the new price.
    struct ProposalRunRequest {
        QString messageID;
        QString provider;
        QString aspect;
        QString resolution;
        double price = 0;

        bool operator==(const ProposalRunRequest &) const = default;
    };
    [[nodiscard]] const std::optional<ProposalRunRequest> &askingProposal() const { return m_askingProposal; }

    // --- Making a film of a chat's script (one at a time for the screen): a script with a storyboard opens it;
    // otherwise chat_make_film, then the films list and the thread read again and the storyboard named opened. A
    // failure stays under the message until its next attempt.
    void requestMakeFilm(const QString &messageID, const Script &script, FilmOpening opening);
    QCoro::Task<> makeFilm(QString messageID, Script script, FilmOpening opening);
    [[nodiscard]] const std::optional<QString> &makingFilm() const { return m_makingFilm; }
    [[nodiscard]] std::optional<QString> filmFailure(const QString &messageID) const;
    void askRunProposal(ProposalRunRequest request);
    void confirmProposal();
    void cancelProposal();

    // --- Exporting the open chat as Markdown: the person picks the place (the downloads folder first, "<title>.md"),
    // the file is written whole; a failed write shows as the error. Nothing without a chooser or when cancelled.
    void requestExport(std::shared_ptr<FileChooser> chooser, QString downloadsFolder);
    QCoro::Task<> exportChat(std::shared_ptr<FileChooser> chooser, QString downloadsFolder);

    // The time of the controller's clock (the sidebar's sections are made at it).
    [[nodiscard]] QDateTime now() const;

    // What the right-hand pane shows.
    enum class Pane { thread, placeholder, noChat };
    [[nodiscard]] Pane pane() const;

    // --- The caches that outlive the screen. They belong to the account they were loaded for: signing out empties
    // them, and the start sequence of another account does not show them.
    [[nodiscard]] const std::vector<Summary> &listCache() const { return m_listCache; }
    [[nodiscard]] const std::optional<OpenChatCache> &openCache() const { return m_openCache; }
    // Both for the account signed in now.
    void setListCache(std::vector<Summary> chats);
    void setOpenCache(std::optional<OpenChatCache> cache);
    void clearCaches();

signals:
    void listChanged();
    void threadChanged();
    void modelsChanged();
    void handoffChanged();
    void searchFocusRequested();
    void composerFocusRequested();
    void renamingChanged();
    void retryingChanged();
    void askingProposalChanged();
    void uploadingPicturesChanged();
    void attachProblemChanged();
    // A deletion began to wait for its undo (the views offer it in the window's Edit menu), and it was sent (the
    // undo is no longer offered).
    void deletionPending(const GeneralChat::Summary &chat);
    void deletionSent(const QString &chatID);

private:
    [[nodiscard]] QString scopeKey() const;
    [[nodiscard]] bool stillFor(const QString &scope, const CancellationToken &token) const;
    [[nodiscard]] bool stillSelected(const QString &chatID) const;
    void select(std::optional<Summary> chat);
    void setMessages(std::vector<Message> messages);
    [[nodiscard]] std::optional<Turn> takenTurn(std::optional<Turn> turn) const;
    void changeModelID(std::optional<QString> modelID);
    void followSelectedChat();
    void reloadAfterStreamRead();
    void followGeneration();
    QCoro::Task<> pollGeneration(CancellationToken token);
    void resetScreenState();
    // The drafts the last quit kept for an account, into the chats that have none typed now (once per account in a
    // run); and the drafts of now kept for the account of the screen, at the end.
    void restoreKeptDrafts(const QString &scope);
    void keepDrafts();
    // The screen's reads: the start, the list, the open chat, its pages and polls.
    void cancelScreenReads();
    QCoro::Task<> searchAfterPause(CancellationToken token);
    QCoro::Task<> reloadAfterChange(QString chatID);
    void setError(const std::exception_ptr &failure, std::function<void()> retry);
    // Sends a confirmed run through the message's paid call (its lost run again, when one is held); none when it
    // went through, else the failure text (a lost answer keeps the run).
    QCoro::Task<std::optional<QString>> sendConfirmedRun(RetryRun run);
    [[nodiscard]] PaidCall &paidRun(const QString &messageID);
    [[nodiscard]] std::optional<QString> pendingDeleteID() const;
    void setPendingDeleteMark(std::optional<Summary> chat);

    Services m_services;
    std::unique_ptr<ChatStreamClient> m_stream;
    ChatDraftStore m_drafts;
    bool m_shown = false;
    QString m_scope; // the key of the start sequence in force
    std::set<QString> m_draftsRestored; // the accounts whose kept drafts were read in this run

    std::vector<Summary> m_chats;
    std::optional<qint64> m_nextOffset;
    QString m_query;
    QString m_listedQuery;
    std::optional<Summary> m_selected;
    std::vector<Message> m_messages;
    bool m_hasOlder = false;
    std::optional<Turn> m_turn;
    std::vector<Model> m_models;
    std::optional<QString> m_modelID;
    std::optional<QString> m_serverDefault;
    std::optional<FreeChat> m_freeChat;
    bool m_loadingThread = false;
    bool m_openingFirst = false;
    bool m_isDraft = false;
    QUuid m_draftID = QUuid::createUuid();
    bool m_listFailed = false;
    bool m_loadedChats = false;
    std::optional<QString> m_error;
    std::optional<double> m_lastCost;
    ChatSendController *m_sending = nullptr;
    ChatClientTools *m_clientTools = nullptr;
    std::function<void()> m_retryLast;
    std::optional<Summary> m_renaming;
    std::optional<RetryRun> m_retrying;
    std::map<QString, QString> m_retryFailures;
    // The paid call of each message's run (the program's paid road), made on first use.
    std::map<QString, std::unique_ptr<PaidCall>> m_paidRuns;
    std::set<QString> m_runningProposals;
    std::map<QString, QString> m_proposalFailures;
    std::optional<ProposalRunRequest> m_askingProposal;
    std::optional<QString> m_makingFilm;
    std::map<QString, QString> m_filmFailures;
    QString m_newTitle;
    // The chat whose deletion waits (its id is the model's mark when the model keeps one, else this one's).
    std::optional<Summary> m_pendingDelete;
    std::optional<QString> m_localPendingDeleteID;

    std::optional<ChatHandoff> m_handoff;
    std::vector<Summary> m_listCache;
    std::optional<OpenChatCache> m_openCache;
    QString m_cacheScope; // the account the caches were loaded for

    KeyedTaskSlot<QString> m_prepare;
    TaskSlot m_list;
    TaskSlot m_open;
    TaskSlot m_earlier;
    TaskSlot m_streamRead;
    TaskSlot m_windowRead;
    TaskSlot m_handoffTask;
    KeyedTaskSlot<QString> m_poll;
    // Menu changes and deletions, one task per change: kept while the screen goes, cancelled only with the
    // controller.
    KeyedTaskSlots<QString> m_changes;
    bool m_uploadingPictures = false;
    int m_judgingPictures = 0;
    std::optional<QString> m_attachProblem;
    void setAttachProblem(std::optional<QString> problem);
    // Expires first thing in the destructor: a read awaited by a caller whose token nothing cancels (the send road,
    // the cards) finds the controller gone when its answer comes.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace tessary::GeneralChat
