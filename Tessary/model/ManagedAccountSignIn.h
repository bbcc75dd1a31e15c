#pragma once

#include "Tessary/config/ProviderAccountConfiguration.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace tessary {

class AppModel;
class BrowserAuthenticationCoordinator;
class ProviderAccountAPIClient;
class ProviderConnections;
class SiteDomain;

// The sign-in to the service's own accounts behind managed providers: a browser or password sign-in (or a new
// account), then an MCP key is provisioned, kept, and the provider connected with it. A feature object attached
// after ProviderConnections, which it reaches directly (its phase texts show in
// `ProviderConnections::authenticationPhase`). Main thread only.
class ManagedAccountSignIn final : public QObject {
    Q_OBJECT

public:
    // Attaches the feature once; ProviderConnections must be attached before it (std::logic_error otherwise).
    static ManagedAccountSignIn *attach(AppModel &model);
    // The model's feature, or nothing when none was attached.
    [[nodiscard]] static ManagedAccountSignIn *of(const AppModel &model);

    // The account settings of a managed provider in the configuration in use.
    [[nodiscard]] std::optional<ProviderAccountConfiguration> accountConfiguration(const QUuid &providerID) const;
    // Its native OAuth settings, or those of the built-in configuration when the one in use has none.
    [[nodiscard]] std::optional<NativeOAuthConfiguration> nativeOAuthConfiguration(const QUuid &providerID) const;
    // Browser sign-in, then an MCP key is provisioned, kept and the provider connected. Never throws.
    QCoro::Task<> signInWithBrowser(QUuid providerID);
    // True while a browser sign-in waits for the person to finish in the browser.
    [[nodiscard]] bool isBrowserSignInWaiting() const;
    // The person gave up on the browser sign-in: the waiting one ends as cancelled (its provider disconnected, no
    // message). Nothing happens when none waits.
    void cancelBrowserSignIn();
    // E-mail and password (or a new account), then as the browser sign-in. Never throws.
    QCoro::Task<> signInWithPassword(QUuid providerID, QString email, QString password, bool createAccount);
    // Throw ProviderAuthenticationError (invalidConfiguration without password-login settings).
    QCoro::Task<bool> checkEmail(QUuid providerID, QString email);
    QCoro::Task<QString> requestPasswordReset(QUuid providerID, QString email);
    // Providers whose account step succeeded in this run.
    [[nodiscard]] const QSet<QUuid> &signInCompleted() const { return m_signInCompleted; }
    // The provider was signed out: its account step no longer counts.
    void forgetSignIn(const QUuid &providerID) { m_signInCompleted.remove(providerID); }

    // --- Seams: the browser step and the account calls (the program's own coordinator and account client when
    // empty; the browser step then needs the environment's web sign-in session, sleeper and site domains).
    std::function<QCoro::Task<QString>(NativeOAuthConfiguration configuration)> browserSignIn;
    std::function<QCoro::Task<QString>(QString email, QString password, PasswordLoginConfiguration configuration,
        bool createAccount)>
        accountSignIn;
    std::function<QCoro::Task<QString>(QString accountToken, APIKeyProvisioningConfiguration configuration)> provisionKey;

signals:
    void browserWaitingChanged(bool waiting);

private:
    ManagedAccountSignIn(AppModel &model, ProviderConnections &connections);

    QCoro::Task<> finishManagedSignIn(QUuid providerID, QCoro::Task<QString> accountStep,
        APIKeyProvisioningConfiguration provisioning, bool cancellable);
    // The account client over the environment's site domains; throws ProviderAuthenticationError (couldNotStart)
    // when the environment has none.
    ProviderAccountAPIClient &accountAPI();
    [[nodiscard]] SiteDomain &siteDomain() const;
    void setPhase(const QUuid &providerID, std::optional<QString> text);

    QPointer<AppModel> m_model;
    QPointer<ProviderConnections> m_connections;
    QSet<QUuid> m_signInCompleted;
    ProviderAccountAPIClient *m_accountAPI = nullptr;
    BrowserAuthenticationCoordinator *m_browserCoordinator = nullptr;
};

} // namespace tessary
