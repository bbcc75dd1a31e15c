#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/mcp/MCPTool.h"
#include "Tessary/model/ModelRules.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <map>
#include <optional>
#include <vector>

namespace tessary {

class AppModel;
class StoryboardProjects;

// The address of a director's avatar: an avatar text holding "://" counts only as an https address with a host;
// a short name (at most 64 ASCII letters, digits, "_" or "-") becomes "https://<base host>/images/agents/<name>.png" when
// the base is an https address with a host; none otherwise.
[[nodiscard]] std::optional<QUrl> accountDirectorAvatarURL(const std::optional<QString> &avatar,
    const std::optional<QUrl> &base);

// The one gateway of the story-chat, director and production tools of the storyboard workspace, for the
// signed-in account: the account scope that keys every per-account state, the 31 tools it serves with their
// refusals, the caches of ensured threads (600 s) and action schemas (1800 s), shared reads, and the stale mark
// of the story-chat balance after calls that may charge. An answer that arrives after the scope changed is
// dropped (CancellationError). A feature object attached after StoryboardProjects. Main thread only.
class WorkspaceToolHub final : public QObject {
    Q_OBJECT

public:
    // Attaches the feature once (std::logic_error when StoryboardProjects is not attached).
    static WorkspaceToolHub *attach(AppModel &model);
    [[nodiscard]] static WorkspaceToolHub *of(const AppModel &model);

    // The 31 tools the hub serves, in no particular order.
    [[nodiscard]] static const QStringList &toolNames();

    // 64 lower-case hex digits of SHA-256 over "<PROVIDER ID>|<account id>|<credential identity>" for the
    // workspace in effect; none without a workspace, a connected account with an id, or a readable stored
    // credential. The credential's identity is what stays across a token refresh: the key itself, the user name
    // of a basic credential, the token endpoint and client id of OAuth; never a password or a token. Reads the
    // keychain through its memo and reuses the last digest while its inputs are unchanged.
    [[nodiscard]] std::optional<QString> accountScope() const;

    // Calls a workspace tool for the account `scope` names (the accountScope() the caller read before deciding
    // to call). Throws MCPClientError::invalidResponse for a tool outside the 31, a scope that is not the current
    // one, or no workspace; the errors of the workspace client; MCPClientError::transport(0, ...) when the tool
    // is not offered (or the scope changed while connecting) and for a project creation on a server that cannot
    // assign a director; the call's own MCPClientError; CancellationError when the scope changed during the
    // call; StoryChatRemoteError for an error answer with a readable object, else transport(0, its text). A
    // "STATE_CHANGED" refusal also makes the workspace client forget its shared reads, so that a read started over
    // reaches the service.
    QCoro::Task<JSONValue::Object> callWorkspaceTool(QString name, JSONValue::Object arguments, QString scope);

    // The tools of the workspace provider's server information; empty without a workspace or information.
    [[nodiscard]] std::vector<MCPTool> workspaceTools() const;
    // A director's avatar (its avatar text) with the workspace provider's endpoint as base; none without a
    // workspace or avatar.
    [[nodiscard]] std::optional<QUrl> directorAvatarURL(const std::optional<QString> &avatar) const;

    // One cached answer and when it arrived.
    struct CachedAnswer {
        QDateTime at;
        JSONValue::Object result;
    };
    [[nodiscard]] const std::map<QString, CachedAnswer> &ensuredThreads() const { return m_ensuredThreads; }
    [[nodiscard]] const std::map<QString, CachedAnswer> &actionSchemas() const { return m_actionSchemas; }

private:
    WorkspaceToolHub(AppModel &model, StoryboardProjects &projects);

    [[nodiscard]] bool isCurrentScope(const QString &scope) const;

    QPointer<AppModel> m_model;
    QPointer<StoryboardProjects> m_projects;
    std::map<QString, CachedAnswer> m_ensuredThreads;
    std::map<QString, CachedAnswer> m_actionSchemas;

    // The last digest and what it was made of, so that a read with unchanged inputs hashes nothing.
    struct ScopeMemo {
        QUuid providerID;
        QString accountID;
        QString storedCredential;
        std::optional<QString> scope;
    };
    mutable std::optional<ScopeMemo> m_scopeMemo;
};

} // namespace tessary
