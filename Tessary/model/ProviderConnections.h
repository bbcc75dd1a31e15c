#pragma once

#include "Tessary/config/ConnectorsCatalog.h"
#include "Tessary/config/ProviderAccountConfiguration.h"
#include "Tessary/config/TessaryRemoteConfiguration.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/mcp/MCPProvider.h"
#include "Tessary/mcp/MCPStoredCredential.h"
#include "Tessary/mcp/MCPTool.h"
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
class BrowserAuthenticationCoordinator;
class ProviderAccountAPIClient;

// The authentication a new provider gets from the authorization probe's answer: an open server needs none; a
// server that refuses a provider chosen without sign-in needs OAuth; otherwise (and for every other kind) the
// chosen one stays.
[[nodiscard]] MCPProvider::Authentication authenticationAfterProbe(const MCPProvider::Authentication &chosen,
    std::optional<bool> requiresAuthorization);

// The text shown for a failure of a connection: the error's own message for the program's error types, the
// exception's text otherwise.
[[nodiscard]] QString connectionErrorText(const std::exception_ptr &error);

// How the program gets its providers connected and keeps them connected: one road for every connection
// (`connect`), the restore of kept credentials at launch, the merge of the configuration's managed providers,
// the selection, adding and removing services and the test-server override. A feature object of the model:
// `ProviderConnections::attach(model)` makes it, hands it to the model and installs the model's connection hooks.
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
    // Sets or removes a provider's server information (the connection itself, and the sign-out, set it).
    void setServerInfo(const QUuid &id, std::optional<MCPServerInfo> info);
    // Whether a language relaunch is pending or needed after the welcome.
    [[nodiscard]] bool switchingLanguage() const { return m_switchingLanguage; }
    [[nodiscard]] bool languageRestartNeeded() const { return m_languageRestartNeeded; }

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
    // a cancelled sign-in leaves the provider disconnected, a failed one failed with the error's message.
    QCoro::Task<> authorizeWithOAuth(QUuid providerID, CancellationToken token = {});
    // The text shown on a provider's row while its sign-in runs.
    [[nodiscard]] const std::map<QUuid, QString> &authenticationPhase() const { return m_authenticationPhase; }
    // Calls one tool of a connected provider (180 s) and returns the result's payload. Throws MCPClientError:
    // invalidResponse when the provider has no client, transport (code 0, the result's text) for an error result.
    QCoro::Task<JSONValue> callTool(QUuid providerID, QString name, JSONValue::Object arguments);

    // --- Managed account sign-in (the service's own accounts behind managed providers)
    // The account settings of a managed provider in the configuration in use.
    [[nodiscard]] std::optional<ProviderAccountConfiguration> accountConfiguration(const QUuid &providerID) const;
    // Its native OAuth settings, or those of the built-in configuration when the one in use has none.
    [[nodiscard]] std::optional<NativeOAuthConfiguration> nativeOAuthConfiguration(const QUuid &providerID) const;
    // Browser sign-in, then an MCP key is provisioned, kept and the provider connected. Never throws.
    QCoro::Task<> signInWithBrowser(QUuid providerID);
    // E-mail and password (or a new account), then as the browser sign-in. Never throws.
    QCoro::Task<> signInWithPassword(QUuid providerID, QString email, QString password, bool createAccount);
    // Throw ProviderAuthenticationError (invalidConfiguration without password-login settings).
    QCoro::Task<bool> checkEmail(QUuid providerID, QString email);
    QCoro::Task<QString> requestPasswordReset(QUuid providerID, QString email);
    // Providers whose account step succeeded in this run.
    [[nodiscard]] const QSet<QUuid> &signInCompleted() const { return m_signInCompleted; }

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

    // --- Adding and removing services
    // Checks the address and the custom headers, lets the server decide between OAuth and no sign-in for those
    // two kinds, adds and connects the provider, rolls it back on failure, and replaces older entries of the same
    // service. Throws MCPClientError (invalidEndpoint, transport), MCPAuthorizationError (invalidHeader) or
    // CancellationError.
    QCoro::Task<> saveProvider(QString name, QString address, MCPProvider::Authentication authentication,
        std::optional<MCPStoredCredential> credential, CancellationToken token = {});
    // Adds an address alone (OAuth unless the server is open) and returns the provider added for it.
    QCoro::Task<MCPProvider> addProvider(QUrl url, std::optional<QString> name = std::nullopt);
    // The state a catalogue entry shows: connected when one of the person's providers on the entry's host is,
    // signing in when one is connecting, else not connected.
    enum class CatalogConnectionState { notConnected, signingIn, connected };
    [[nodiscard]] CatalogConnectionState connectionState(const ConnectorsCatalogConfiguration::Entry &entry) const;
    // Removes a provider the person added (built-in ones stay), signing it out first.
    void removeProvider(const MCPProvider &provider);
    // Forgets everything kept for a provider: its keychain item, client, server information, status, failure and
    // pending key.
    void signOut(const QUuid &providerID);
    // Points the program at a test server named by VEMARIS_QA_ENDPOINT and VEMARIS_QA_KEY_FILE (and
    // VEMARIS_QA_NAME). Silent: any missing piece leaves everything as it was.
    QCoro::Task<> applyTestServiceOverride();

    // --- Status
    // One object per provider the person added: id, name, kind ("local"/"remote"), tools, status.
    [[nodiscard]] JSONValue providerStatusSummary() const;
    // The one-line connection status of the selected provider, for a status bar.
    [[nodiscard]] QString statusLine() const;

    // --- Seams (later parts of the program and tests replace them)
    // Makes the HTTP session of each new client (the client's own default when empty).
    std::function<QNetworkAccessManager *()> mcpSessionFactory;
    // Asks a server, without credentials, whether it demands authorization.
    std::function<QCoro::Task<std::optional<bool>>(QUrl endpoint)> probeAuthorization;
    // Reads a variable of the process environment; none when unset.
    std::function<std::optional<QString>(const char *name)> environmentVariable;
    // The browser sign-in of an OAuth provider: a credential holding the new token set. The program's own
    // OAuth client when empty (it needs the environment's browser opener, sleeper and clock).
    std::function<QCoro::Task<MCPStoredCredential>(MCPProvider provider, CancellationToken token)> oauthSignIn;
    // The managed sign-in's browser step and account calls (the program's own coordinator and account client
    // when empty; the browser step then needs the environment's web sign-in session and sleeper).
    std::function<QCoro::Task<QString>(NativeOAuthConfiguration configuration)> browserSignIn;
    std::function<QCoro::Task<QString>(QString email, QString password, PasswordLoginConfiguration configuration,
        bool createAccount)>
        accountSignIn;
    std::function<QCoro::Task<QString>(QString accountToken, APIKeyProvisioningConfiguration configuration)> provisionKey;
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
    // Under the test harness the welcome flags in the settings are never touched and no relaunch happens.
    bool underTestHarness;

signals:
    void serverInfoChanged();
    void connectionsChanged();

private:
    explicit ProviderConnections(AppModel &model);

    QCoro::Task<> connectProvider(QUuid providerID, std::optional<MCPStoredCredential> credential,
        bool persistCredential, qint64 generation);
    void keepCredential(const QUuid &providerID, const std::optional<MCPStoredCredential> &credential,
        bool persistCredential) const;
    void recordFailure(const QUuid &providerID, const MCPProvider &provider, std::exception_ptr error);
    void completeWelcome();
    void forgetConnection(const QUuid &id);
    void removeFromList(const QUuid &id);
    void refreshLibraryInBackground();
    void setAuthenticationPhase(const QUuid &id, std::optional<QString> text);
    QCoro::Task<> finishManagedSignIn(QUuid providerID, QCoro::Task<QString> accountStep,
        APIKeyProvisioningConfiguration provisioning, bool cancellable);
    ProviderAccountAPIClient &accountAPI();
    [[nodiscard]] const MCPProvider *firstProviderWithEndpoint(const QUrl &endpoint) const;

    QPointer<AppModel> m_model;
    QNetworkAccessManager *m_probeNetwork = nullptr;
    std::map<QUuid, MCPServerInfo> m_serverInfo;
    std::map<QUuid, std::exception_ptr> m_connectionFailures;
    struct Attempt {
        qint64 generation = 0;
        SharedTask<> task;
    };
    std::map<QUuid, Attempt> m_connectTasks;
    std::map<QUuid, qint64> m_connectGenerations;
    std::map<QUuid, QString> m_pendingSignInKeys;
    std::map<QUuid, QString> m_authenticationPhase;
    QSet<QUuid> m_signInCompleted;
    ProviderAccountAPIClient *m_accountAPI = nullptr;
    BrowserAuthenticationCoordinator *m_browserCoordinator = nullptr;
    bool m_switchingLanguage = false;
    bool m_languageRestartNeeded = false;
};

} // namespace tessary
