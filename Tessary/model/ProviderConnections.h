#pragma once

#include "Tessary/auth/OAuthChallenge.h"
#include "Tessary/config/TessaryRemoteConfiguration.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/mcp/MCPClient.h"
#include "Tessary/mcp/MCPCredentialServices.h"
#include "Tessary/mcp/MCPProvider.h"
#include "Tessary/mcp/MCPStoredCredential.h"
#include "Tessary/mcp/MCPTool.h"
#include "Tessary/mcp/OAuthRenewals.h"
#include "Tessary/platform/async/SharedTask.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QPointer>
#include <QUrl>
#include <QUuid>

#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class QNetworkAccessManager;

namespace tessary {

class AppModel;

// The text shown for a failure of a connection: the error's own message for the program's error types, the
// exception's text otherwise.
[[nodiscard]] QString connectionErrorText(const std::exception_ptr &error);

// How the program gets its providers connected and keeps them connected: one road for every connection
// (`connect`), the OAuth sign-in of a provider, tool calls, the restore of kept credentials at launch, the merge
// of the configuration's managed providers, the selection, the stored list and the status. The first feature
// object of the model: `ProviderConnections::attach(model)` makes it, hands it to the model and installs the
// model's connection hooks. Adding services (CustomServices), the managed account sign-in (ManagedAccountSignIn)
// and the test-server override (QAOverride) are features of their own that reach this one through `of(model)`.
// Main thread only.
class ProviderConnections final : public QObject {
    Q_OBJECT

public:
    static ProviderConnections *attach(AppModel &model);
    // The model's feature, or nothing when none was attached.
    [[nodiscard]] static ProviderConnections *of(const AppModel &model);

    [[nodiscard]] AppModel &model() const { return *m_model; }

    // --- Published state
    // Server name, version, instructions and the tool list after the tool policies, per provider.
    [[nodiscard]] const std::map<QUuid, MCPServerInfo> &serverInfo() const { return m_serverInfo; }
    // The error of the latest failed attempt per provider; gone when an attempt succeeds.
    [[nodiscard]] const std::map<QUuid, std::exception_ptr> &connectionFailures() const { return m_connectionFailures; }
    [[nodiscard]] qint64 connectGeneration(const QUuid &id) const;
    [[nodiscard]] bool isAttemptRunning(const QUuid &id) const { return m_connectTasks.count(id) > 0; }
    // The key minted by the latest sign-in of a provider, until an attempt succeeds.
    [[nodiscard]] const std::map<QUuid, QString> &pendingSignInKeys() const { return m_pendingSignInKeys; }
    void setPendingSignInKey(const QUuid &id, std::optional<QString> key);
    // Sets or removes a provider's server information (the connection itself, and the sign-out, set it); every
    // assignment empties the model's memo of generation sources.
    void setServerInfo(const QUuid &id, std::optional<MCPServerInfo> info);
    // Whether a language relaunch is pending or needed after the welcome.
    [[nodiscard]] bool switchingLanguage() const { return m_switchingLanguage; }
    [[nodiscard]] bool languageRestartNeeded() const { return m_languageRestartNeeded; }
    // The shell's notice was closed. Announced as connectionsChanged, like the flag's raising.
    void setLanguageRestartNeeded(bool needed);

    // --- Connecting
    // Starts one attempt for the provider, or joins the running one when neither flag is set. Returns when the
    // attempt it started or joined has ended; never throws; the outcome shows in the connection status.
    QCoro::Task<> connect(QUuid providerID, std::optional<MCPStoredCredential> credential = std::nullopt,
        bool persistCredential = false, bool force = false);
    // Connects with a user name and password (neither trimmed; an empty one is absent), kept on success.
    QCoro::Task<> connect(QUuid providerID, QString username, QString password);
    // With a secret (trimmed; absent when empty): connects with it and keeps it. Without: connects with the
    // stored credential. Never throws.
    QCoro::Task<> setProviderSecret(std::optional<QString> secret, QUuid providerID);
    // A minted sign-in key is pending, or the keychain holds a readable credential.
    [[nodiscard]] bool hasCredential(const QUuid &providerID) const;
    // The server information with the tool list as the configuration's policies for this provider leave it.
    [[nodiscard]] MCPServerInfo applyToolPolicies(MCPServerInfo info, const QUuid &providerID) const;

    // --- OAuth sign-in and tool calls
    // Signs an OAuth provider in through the browser and connects it with the new token set. Never throws:
    // a cancelled sign-in leaves the provider disconnected, a failed one failed with the error's message. With
    // the challenge of a server that asked for the sign-in, its metadata and scopes are the ones used.
    QCoro::Task<> authorizeWithOAuth(QUuid providerID, CancellationToken token = {},
        std::optional<OAuthChallenge> challenge = std::nullopt);
    // The text shown on a provider's row while its sign-in runs (this one's or the managed account sign-in's).
    [[nodiscard]] const std::map<QUuid, QString> &authenticationPhase() const { return m_authenticationPhase; }
    void setAuthenticationPhase(const QUuid &id, std::optional<QString> text);
    // Calls one tool of a connected provider (180 s) and returns the result's payload. Throws MCPClientError:
    // invalidResponse when the provider has no client, transport (code 0, the result's text) for an error result.
    QCoro::Task<JSONValue> callTool(QUuid providerID, QString name, JSONValue::Object arguments);
    // The same, with the server's progress notices handed to `progress` as they come; cancelling `cancellation`
    // stops the call at the server too. The whole result, with the order its structured content was written in.
    // A quit stops every such call under way as its own Stop does (the server told) before the program ends.
    QCoro::Task<MCPCallResult> callToolReportingProgress(QUuid providerID, QString name, JSONValue::Object arguments,
        MCPClient::ProgressHandler progress, CancellationToken cancellation);

    // --- Launch restore
    QCoro::Task<> restoreProviderConnections();
    [[nodiscard]] bool needsConnectionRestore(const MCPProvider &provider) const;
    QCoro::Task<> restoreConnection(MCPProvider provider);

    // --- Configuration
    // Installs a configuration, merges its managed providers before the person's own, keeps the selection and
    // the draft valid, and returns, in order, the ids of managed providers whose connections were dropped.
    std::vector<QUuid> reconcileManagedProviders(TessaryRemoteConfiguration configuration);

    // --- Selection and the stored list
    void selectProvider(const QUuid &providerID);
    // Writes the provider list ("tessary.providers") and the selection ("tessary.selectedProvider").
    void saveProviders();

    // --- Signing out
    // Forgets everything kept for a provider: its keychain item, client, server information, status, failure and
    // pending key.
    void signOut(const QUuid &providerID);

    // --- Status
    // One object per provider the person added: id, name, kind ("local"/"remote"), tools, status.
    [[nodiscard]] JSONValue providerStatusSummary() const;
    // The one-line connection status of the selected provider, for a status bar.
    [[nodiscard]] QString statusLine() const;

    // --- Seams (later parts of the program and tests replace them)
    // Makes the HTTP session of each new client (the client's own default when empty).
    std::function<QNetworkAccessManager *()> mcpSessionFactory;
    // The browser sign-in of an OAuth provider (with the server's challenge when it asked for the sign-in): a
    // credential holding the new token set. The program's own OAuth client when empty (it needs the
    // environment's browser opener, sleeper and clock).
    std::function<QCoro::Task<MCPStoredCredential>(MCPProvider provider, std::optional<OAuthChallenge> challenge,
        CancellationToken token)>
        oauthSignIn;
    // The same sign-in asking for the scopes a server refused a call for (step-up); the program's own OAuth
    // client when empty.
    std::function<QCoro::Task<MCPStoredCredential>(MCPProvider provider, QStringList scopes, CancellationToken token)>
        oauthScopeSignIn;
    // Later parts: the create form's source selection and the account library.
    std::function<void()> applySourceSelection;
    std::function<QCoro::Task<>()> refreshRemoteLibrary;
    // Whether the provider is the one of the storyboard workspace in effect.
    std::function<bool(const QUuid &providerID)> isStoryboardWorkspaceProvider;
    // The welcome's language check: the in-program language choice, the language the program started in, and
    // the relaunch (which calls the failure handler when it cannot relaunch).
    std::function<std::optional<QString>()> languageOverride;
    std::function<QString()> launchLanguage;
    std::function<void(std::function<void()> onFailure)> relaunch;
    // Under the test harness the welcome flags in the settings are never touched and no relaunch happens (the
    // environment's `testRun` to begin with).
    bool underTestHarness;

signals:
    void serverInfoChanged();
    void connectionsChanged();
    // An attempt of `connect` succeeded: the provider's new client and server information are in place.
    void providerConnected(const QUuid &providerID);

private:
    explicit ProviderConnections(AppModel &model);

    QCoro::Task<> connectProvider(QUuid providerID, std::optional<MCPStoredCredential> credential,
        bool persistCredential, qint64 generation, CancellationToken stop);
    // What a client of an OAuth provider calls for a step-up sign-in.
    [[nodiscard]] MCPCredentialServices::AuthorizeScopes stepUpSignIn() const;
    void keepCredential(const QUuid &providerID, const std::optional<MCPStoredCredential> &credential,
        bool persistCredential) const;
    void recordFailure(const QUuid &providerID, const MCPProvider &provider, std::exception_ptr error);
    void completeWelcome();
    void forgetConnection(const QUuid &id);
    void endRunningAttempt(const QUuid &id);
    void refreshLibraryInBackground();
    // The quit's part: stops the calls under way, waits until their servers were told, then ends the sessions the
    // person's own services handed out.
    QCoro::Task<> stopCallsForQuit();
    QCoro::Task<> endOwnSessionsForQuit();
    // The clients whose sessions a quit ends: those of the person's own services that hold one, except the service the
    // program works with (selected), whose reads in the background may still go out on it.
    [[nodiscard]] std::vector<std::shared_ptr<MCPClient>> sessionsToEndAtQuit() const;

    QPointer<AppModel> m_model;
    std::map<QUuid, MCPServerInfo> m_serverInfo;
    std::map<QUuid, std::exception_ptr> m_connectionFailures;
    struct Attempt {
        qint64 generation = 0;
        SharedTask<> task;
        // Ends the attempt's exchanges when it is superseded by settings that changed or a sign-out.
        CancellationSource stop;
    };
    std::map<QUuid, Attempt> m_connectTasks;
    std::map<QUuid, qint64> m_connectGenerations;
    // The renewals of stored OAuth credentials, shared by every client made here.
    std::shared_ptr<OAuthRenewals> m_renewals = std::make_shared<OAuthRenewals>();
    std::map<QUuid, QString> m_pendingSignInKeys;
    std::map<QUuid, QString> m_authenticationPhase;
    bool m_switchingLanguage = false;
    bool m_languageRestartNeeded = false;
    // The calls of callToolReportingProgress under way, by a number of their own, each with what stops it.
    std::map<qint64, CancellationSource> m_runningCalls;
    qint64 m_callNumbers = 0;
    // Who waits for the last running call to end.
    std::vector<std::function<void()>> m_callsEndedWaiters;
};

} // namespace tessary
