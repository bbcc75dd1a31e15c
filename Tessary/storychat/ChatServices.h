#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/platform/async/SharedTask.h"
#include "Tessary/platform/async/TaskSlot.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>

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

// Removes "install_token" from an analytics batch unless the app_event schema declares it among its properties.
[[nodiscard]] JSONValue::Object analyticsBatchForSchema(JSONValue::Object batch, const JSONValue *appEventSchema);

// The general chat's service side that needs no screen: the chat tool gateway, the analytics sender, the chat
// deletion a quit waits for (a deletion that fails is kept for the account and sent again at the next launch), the
// link of a film to the chat message it was made from, and the home composer's chat models. A feature object
// attached after the story-chat lists. Main thread only.
class ChatServices final : public QObject {
    Q_OBJECT

public:
    // Attaches the feature once and adds its quit work (the chat deletion and the revocation) to the model.
    static ChatServices *attach(AppModel &model);
    [[nodiscard]] static ChatServices *of(const AppModel &model);

    // The thirteen general-chat tools.
    [[nodiscard]] static const QStringList &chatToolNames();
    // The user defaults key of the chat deletions kept for an account.
    [[nodiscard]] static QString keptDeletionsKey(const QString &scope);

    // Calls a general-chat tool on the workspace's provider. Throws MCPClientError::invalidResponse for another
    // name or without a workspace, the client's errors, and transport(0, text) for an error answer. A tool other
    // than the three reads that answers forgets the balance's fetch time and the home chat models.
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
    // Sends the chat deletions kept for the signed-in account; each one the service confirms is forgotten.
    QCoro::Task<> resendKeptDeletions();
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
    void keepDeletion(const QString &scope, const QString &chatID);
    void forgetDeletion(const QString &scope, const QString &chatID);
    void followWorkspace();
    // The client of the open workspace, connected; no projects or no workspace is an invalid response.
    QCoro::Task<std::shared_ptr<MCPClient>> workspaceClient();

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
