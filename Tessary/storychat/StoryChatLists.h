#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/storychat/ChatListValues.h"
#include "Tessary/storychat/StoryChatValues.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace tessary {

class AppModel;
class StoryboardProjects;
class WorkspaceToolHub;

// One page of the film list as a list reply gives it: the films of its `threads` array in their order (elements
// that are no film left out; none when `threads` is no array), and `next_offset` as a whole number (a number or a
// string holding one, its fraction dropped; none when missing, unreadable or out of range).
struct StoryChatFilmPage {
    std::vector<StoryChatConversation> films;
    std::optional<qint64> nextOffset;

    [[nodiscard]] static StoryChatFilmPage fromReply(const JSONValue::Object &reply);
    bool operator==(const StoryChatFilmPage &) const = default;
};

// What the film screen last read of one film thread: its messages, where the page of earlier messages starts, and
// the director's context size.
struct StoryChatThreadSnapshot {
    std::vector<StoryChatMessage> messages;
    std::optional<QString> beforeID;
    std::optional<qint64> contextTokens;
    bool contextHeavy = false;
    bool operator==(const StoryChatThreadSnapshot &) const = default;
};

// The published story-chat lists of the signed-in account: the director chat window's threads (paged, one read
// at a time) and archived threads, the films list (paged), and the chat model menu with its choice; the thread
// operations that change them and the price of admitting a message. A feature object attached after the
// workspace tool hub. Main thread only.
class StoryChatLists final : public QObject {
    Q_OBJECT

public:
    // Attaches the feature once (std::logic_error without StoryboardProjects and WorkspaceToolHub).
    static StoryChatLists *attach(AppModel &model);
    [[nodiscard]] static StoryChatLists *of(const AppModel &model);

    static constexpr int kPageSize = 40;
    static constexpr int kTitleLimit = 120;
    static constexpr double kReadTimeout = 20;

    // The three read-only story-chat tools.
    [[nodiscard]] static const QStringList &readToolNames();

    [[nodiscard]] const std::vector<ChatThread> &chatThreads() const { return m_chatThreads; }
    [[nodiscard]] std::optional<qint64> chatThreadsNextOffset() const { return m_chatThreadsNextOffset; }
    [[nodiscard]] bool chatThreadsLoading() const { return m_chatThreadsLoading; }
    [[nodiscard]] const std::vector<ChatThread> &archivedChatThreads() const { return m_archivedChatThreads; }
    [[nodiscard]] const std::vector<StoryChatConversation> &storyChatFilms() const { return m_storyChatFilms; }
    // The listed film of `threadID`; none when the list does not hold it.
    [[nodiscard]] std::optional<StoryChatConversation> storyChatFilm(const QString &threadID) const;
    [[nodiscard]] std::optional<qint64> storyChatFilmsNextOffset() const { return m_storyChatFilmsNextOffset; }
    [[nodiscard]] bool storyChatFilmsLoading() const { return m_storyChatFilmsLoading; }
    // Whether a first page of films was read for this account (an empty list then means no films).
    [[nodiscard]] bool storyChatFilmsRead() const { return m_storyChatFilmsRead; }
    // Whether the last read of the first page failed (the list keeps what it held).
    [[nodiscard]] bool storyChatFilmsFailed() const { return m_storyChatFilmsFailed; }
    // Whether the last read of a later page failed (until a read of any page succeeds): nobody reads the next page
    // again on their own then, only when the person asks.
    [[nodiscard]] bool storyChatFilmsMoreFailed() const { return m_storyChatFilmsMoreFailed; }
    [[nodiscard]] const std::vector<ChatModelOption> &chatModels() const { return m_chatModels; }
    [[nodiscard]] const std::optional<QString> &selectedChatModel() const { return m_selectedChatModel; }

    // A read-only story-chat tool for the connected account, as a shared read with a 20-second limit. Throws
    // MCPClientError::invalidResponse for another tool or without a workspace; the workspace client's errors;
    // transport(0, "The server does not provide <name> yet. An MCP update is required.") when the server lacks
    // it; CancellationError when the connected account changed during the call; transport(0, text) for an error
    // answer; the storyboard result reader's error.
    QCoro::Task<JSONValue::Object> callStoryChatReadTool(QString name, JSONValue::Object arguments);

    // Never fail; failures keep the lists (the archived list is emptied) and the loading flags return to false.
    QCoro::Task<> loadChatThreads(bool more);
    QCoro::Task<> loadArchivedChatThreads();
    // Passes the read's error on; the list keeps what it held.
    QCoro::Task<> loadStoryChatFilms(bool more);
    // Forgets the films of the account that was signed in (the shell does it when the account changes).
    void clearStoryChatFilms();
    // The thread of the film opened last in the film workspace (kept while the program runs, across accounts);
    // the workspace opens it again when it is asked for no film.
    [[nodiscard]] const std::optional<QString> &lastStoryChatThreadID() const { return m_lastStoryChatThreadID; }
    void setLastStoryChatThreadID(std::optional<QString> threadID) { m_lastStoryChatThreadID = std::move(threadID); }
    // The threads read last while the program runs (not published), for one account at a time: a snapshot kept
    // for another account scope is never handed out, and keeping one for a new scope forgets the old scope's.
    // clearStoryChatFilms forgets them too.
    [[nodiscard]] std::optional<StoryChatThreadSnapshot> storyChatThreadSnapshot(const QString &scope,
        const QString &threadID) const;
    void keepStoryChatThreadSnapshot(const QString &scope, const QString &threadID, StoryChatThreadSnapshot snapshot);
    // Replaces the films and the next offset with a first page read by someone else (the film screen's reload).
    void replaceStoryChatFilms(StoryChatFilmPage page);

    // Throw MCPClientError::invalidResponse when signed out; the hub's errors pass through.
    QCoro::Task<> renameThread(QString threadID, QString title);
    QCoro::Task<> setThreadArchived(QString threadID, bool archived);
    // The new thread's id; invalidResponse when the reply names none (the lists are then not reloaded).
    QCoro::Task<QString> createFilmThread();

    // What admitting a message would cost, asked with "confirm" false: no credits when the reply names no readable
    // estimate (callers treat that as "price not given", never as free), or `started` when the service started the
    // message anyway (the caller follows its turn instead of sending it again).
    QCoro::Task<MessageEstimate> estimateMessageAdmission(QString threadID, QString content,
        std::optional<QString> model, std::optional<QString> creativity, QStringList imageIDs, QString opID);

    // Never fail.
    QCoro::Task<> loadChatModels();
    // Shows the choice at once and records it with the service (the free set_model_preference action). Never
    // throws: a call the service refuses or that fails brings the earlier choice back (unless another was made
    // meanwhile) and returns its message; none when it was recorded or there is no account to record it for.
    QCoro::Task<std::optional<QString>> setChatModelPreference(QString modelID, std::optional<QString> threadID);

signals:
    void chatThreadsChanged();
    void archivedChatThreadsChanged();
    void storyChatFilmsChanged();
    void chatModelsChanged();

private:
    // Calls a thread tool of the account of `scope`, then reads the thread list again; false when the lists went
    // meanwhile. Throws what either call throws.
    QCoro::Task<bool> changeThread(QString tool, JSONValue::Object arguments, QString scope);
    StoryChatLists(AppModel &model, StoryboardProjects &projects, WorkspaceToolHub &hub);

    [[nodiscard]] std::optional<QString> connectedAccountID(const QUuid &providerID) const;
    // The open film's entry counts the scenes last read of it (one added or deleted in the film shows in the rail
    // and the pickers at once, not only once the list is read again).
    void followOpenFilmScenes();
    void setChatThreadsLoading(bool loading);
    void setStoryChatFilmsLoading(bool loading);

    QPointer<AppModel> m_model;
    QPointer<StoryboardProjects> m_projects;
    QPointer<WorkspaceToolHub> m_hub;

    std::vector<ChatThread> m_chatThreads;
    std::optional<qint64> m_chatThreadsNextOffset;
    bool m_chatThreadsLoading = false;
    std::vector<ChatThread> m_archivedChatThreads;
    std::vector<StoryChatConversation> m_storyChatFilms;
    std::optional<qint64> m_storyChatFilmsNextOffset;
    bool m_storyChatFilmsLoading = false;
    bool m_storyChatFilmsRead = false;
    bool m_storyChatFilmsFailed = false;
    bool m_storyChatFilmsMoreFailed = false;
    std::optional<QString> m_lastStoryChatThreadID;
    QString m_threadSnapshotScope;
    std::map<QString, StoryChatThreadSnapshot> m_threadSnapshots;
    std::vector<ChatModelOption> m_chatModels;
    std::optional<QString> m_selectedChatModel;
};

// The usable chat threads of a list reply's array: unreadable entries skipped, training threads left out.
[[nodiscard]] std::vector<ChatThread> listedChatThreads(const JSONValue::Array *entries);

// The next offset of a chat thread page: none for an empty page; the reply's `next_offset` when readable; else
// offset + 40 for a full page of 40, none otherwise.
[[nodiscard]] std::optional<qint64> nextChatThreadsOffset(const JSONValue::Object &reply, size_t pageCount,
    qint64 offset);

} // namespace tessary
