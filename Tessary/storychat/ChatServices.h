#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/platform/async/SharedTask.h"
#include "Tessary/platform/async/TaskSlot.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QWebSocket;

namespace tessary {

class AppModel;
class MCPClient;
class StoryboardProjects;
class WorkspaceToolHub;

// Why a film made from a chat message could not be linked to its hand-off card, kept so the card can try again.
struct HandoffMarkFailure {
    QString storyboardID;
    QString mode;
    QString reason;
    bool operator==(const HandoffMarkFailure &) const = default;
};

// A chat deletion kept for an account until the service confirms it.
struct KeptChatDeletion {
    QString chatID;
    // When it was first kept; none for one an older version kept (it is dated at its next attempt).
    std::optional<QDateTime> keptAt;
    // How often the service refused it.
    int refusals = 0;
    bool operator==(const KeptChatDeletion &) const = default;
};
// The kept deletions of an account as stored: a JSON array of {"chat_id", "kept_at" (ISO 8601 with milliseconds,
// UTC), "refusals"}.
// The plain ids an older version stored read as deletions without a date; anything else is passed over.
[[nodiscard]] std::vector<KeptChatDeletion> keptChatDeletionsFromData(const QByteArray &data);
[[nodiscard]] QByteArray keptChatDeletionsData(const std::vector<KeptChatDeletion> &kept);

// What a failed chat_delete means for the deletion: the chat is gone already (an answer that the chat was not
// found), the service refused it (another error answer, a JSON-RPC error, an HTTP 4xx but 401, 408 and 429), or
// the service was not reached (no connection, time-out, 5xx, authorisation, no workspace, cancellation).
enum class ChatDeletionFailure { gone, refused, unreached };
[[nodiscard]] ChatDeletionFailure classifyChatDeletionFailure(const std::exception_ptr &error);

// Removes "install_token" from an analytics batch unless the app_event schema declares it among its properties.
[[nodiscard]] JSONValue::Object analyticsBatchForSchema(JSONValue::Object batch, const JSONValue *appEventSchema);

// The timeouts, in seconds, that callers of ChatServices::callChatTool pass.
struct ChatToolTimeouts {
    // Reads, creating, renaming, pinning and deleting a chat, a message's estimate, a proposal's quote, a local
    // tool's result, stopping an answer, and a film linked by the model.
    static constexpr double standard = 60;
    // A confirmed chat_send or chat_run_proposal.
    static constexpr double confirmed = 90;
    // chat_make_film from the chat screen.
    static constexpr double filmFromChat = 120;
    static constexpr double connectionStatus = 30;
    // The pending deletion a quit finishes.
    static constexpr double quitDeletion = 3;
};

// The general chat's service side that needs no screen: the chat tool gateway, the analytics sender, the chat
// deletion a quit waits for (a deletion that fails is kept for the account and sent again at the next launch, until
// the service confirms it or says the chat is gone; one the service refuses is given up after kMostRefusals
// refusals or once it was kept kKeptDeletionLifetime), the link of a film to the chat message it was made from, and
// the home composer's chat models. A feature object attached after the story-chat lists. Main thread only.
class ChatServices final : public QObject {
    Q_OBJECT

public:
    static constexpr int kMostRefusals = 3;
    static constexpr qint64 kKeptDeletionLifetimeSeconds = 7 * 24 * 3600;

    // Attaches the feature once and adds its quit work (the chat deletion and the revocation) to the model.
    static ChatServices *attach(AppModel &model);
    [[nodiscard]] static ChatServices *of(const AppModel &model);

    // The thirteen general-chat tools.
    [[nodiscard]] static const QStringList &chatToolNames();
    // The user defaults key of the chat deletions kept for an account.
    [[nodiscard]] static QString keptDeletionsKey(const QString &scope);

    // Calls a general-chat tool on the workspace's provider with the arguments unchanged (a paid call's op_id
    // included) and the caller's timeout (ChatToolTimeouts). Throws MCPClientError::invalidResponse for another name
    // (compared exactly) or without a workspace, before anything is sent; the client's errors (only the three reads
    // are sent again after a lost connection; no call is shared); and transport(0, text) for an error answer, which
    // changes nothing. A tool other than the three reads that answers forgets the balance's fetch time and the home
    // chat models before its answer is read, so an unreadable answer has forgotten them too.
    QCoro::Task<JSONValue::Object> callChatTool(QString name, JSONValue::Object arguments, double timeout);

    // Delivers one analytics batch to app_event (30 s); throws on every failure so the queue keeps its rows.
    QCoro::Task<> sendAppEvent(JSONValue::Object batch);

    // A running revocation of the service key the quit waits for (briefly); empty: none.
    void setPendingRevoke(SharedTask<> revoke) { m_pendingRevoke = std::move(revoke); }
    // A chat deletion not yet sent, or a revocation still running.
    [[nodiscard]] bool hasPendingQuitWork() const;
    // Sends the pending chat deletion (3 s) and waits for a running revocation until 3 s after the start, at
    // least 0.2 s. A deletion that fails is kept for its account. Never throws.
    QCoro::Task<> finishPendingWorkBeforeQuit();
    // Sends the chat deletions kept for the signed-in account; each one the service confirms, or answers that the
    // chat is gone, is forgotten, and a refused one counts a refusal (and is given up at the limits).
    QCoro::Task<> resendKeptDeletions();
    // The chat ids of the deletions kept for the signed-in account.
    [[nodiscard]] QStringList keptDeletions() const;

    // Tells the service which film was made from which chat message; false (and a mark) when it failed.
    QCoro::Task<bool> linkChatFilm(QString chatID, QString messageID, QString storyboardID, QString mode);
    [[nodiscard]] const std::map<QString, HandoffMarkFailure> &handoffMarkFailures() const { return m_handoffFailures; }

    // The chat stream's socket, opening (its credential renewed first when near expiry); aborted when its handshake
    // has not finished 60 s later on the environment's sleeper. The provider's credential goes with it only when
    // the provider's endpoint is loopback or on a site domain. Throws MCPClientError::invalidResponse without a
    // workspace; connection, credential and header errors pass through.
    QCoro::Task<std::unique_ptr<QWebSocket>> openChatSocket();

    // Whether the workspace offers the general chat list.
    [[nodiscard]] bool supportsChatList() const;
    // chat_models, kept 600 s per account scope.
    QCoro::Task<JSONValue::Object> loadHomeChatModels();

signals:
    void handoffMarkFailuresChanged();

private:
    explicit ChatServices(AppModel &model, StoryboardProjects &projects, WorkspaceToolHub &hub);
    [[nodiscard]] std::vector<KeptChatDeletion> keptDeletionsOf(const QString &scope) const;
    void saveKeptDeletions(const QString &scope, const std::vector<KeptChatDeletion> &kept);
    // Records the outcome of a failed deletion for the account: kept, counted as refused, or dropped when the chat
    // is gone or the refusals reached their limits.
    void recordFailedDeletion(const QString &scope, const QString &chatID, ChatDeletionFailure failure);
    void forgetDeletion(const QString &scope, const QString &chatID);
    void followWorkspace();
    // The client of the open workspace, connected; no projects or no workspace is an invalid response.
    QCoro::Task<std::shared_ptr<MCPClient>> workspaceClient();
    // callChatTool on a connected client.
    QCoro::Task<JSONValue::Object> callChatToolOn(std::shared_ptr<MCPClient> client, QString name,
        JSONValue::Object arguments, double timeout);
    // Sends one chat_delete: none when the service confirmed it, else what the failure means (a failure to connect
    // the workspace never reached the service).
    QCoro::Task<std::optional<ChatDeletionFailure>> sendChatDeletion(QString chatID, double timeout);

    struct HomeChatModels {
        QDateTime at;
        std::optional<QString> scope;
        JSONValue::Object payload;
    };

    QPointer<AppModel> m_model;
    QPointer<StoryboardProjects> m_projects;
    QPointer<WorkspaceToolHub> m_hub;
    SharedTask<> m_pendingRevoke;
    std::map<QString, HandoffMarkFailure> m_handoffFailures;
    std::optional<HomeChatModels> m_homeChatModels;
    std::optional<QString> m_resentScope;
    TaskSlot m_resendSlot;
};

} // namespace tessary
