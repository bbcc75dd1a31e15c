#pragma once

#include "Tessary/auth/OAuthChallenge.h"
#include "Tessary/config/ConnectorsCatalog.h"
#include "Tessary/mcp/MCPProvider.h"
#include "Tessary/mcp/MCPStoredCredential.h"
#include "Tessary/platform/async/Cancellation.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace tessary {

class AppModel;
class ProviderConnections;

// The authentication a new provider gets from the authorization probe's answer: an open server needs none;
// otherwise (a server that refuses, one chosen without sign-in included, and every other kind) the chosen one stays.
[[nodiscard]] MCPProvider::Authentication authenticationAfterProbe(const MCPProvider::Authentication &chosen,
    std::optional<bool> requiresAuthorization);

// The person's own services: adding one by its address (checked, probed, connected, rolled back on failure),
// removing one, and the state a catalogue entry shows. A feature object attached after ProviderConnections,
// which it reaches directly for the connection itself. Main thread only.
class CustomServices final : public QObject {
    Q_OBJECT

public:
    // Attaches the feature once; ProviderConnections must be attached before it (std::logic_error otherwise).
    static CustomServices *attach(AppModel &model);
    // The model's feature, or nothing when none was attached.
    [[nodiscard]] static CustomServices *of(const AppModel &model);

    // Checks the address and the custom headers, lets the server decide between OAuth and no sign-in for those
    // two kinds, adds and connects the provider, rolls it back on failure, and replaces older entries of the same
    // service. Throws MCPClientError (invalidEndpoint, transport), MCPAuthorizationError (invalidHeader) or
    // CancellationError.
    QCoro::Task<> saveProvider(QString name, QString address, MCPProvider::Authentication authentication,
        std::optional<MCPStoredCredential> credential, CancellationToken token = {});
    // Adds an address alone (OAuth unless the server is open) and returns the provider added for it.
    QCoro::Task<MCPProvider> addProvider(QUrl url, std::optional<QString> name = std::nullopt, CancellationToken token = {});
    // Adds a catalogue entry's service by its address and name, as `addProvider` does. Throws
    // MCPClientError::invalidEndpoint at once for an entry that cannot be connected (marked "soon", or without an
    // address); otherwise the errors of `addProvider` pass on unchanged.
    // `token` ends this sign-in only.
    QCoro::Task<> connectCatalogEntry(ConnectorsCatalogConfiguration::Entry entry, CancellationToken token = {});
    // Removes a provider the person added (built-in ones stay), signing it out first.
    void removeProvider(const MCPProvider &provider);
    // A service the person added without sign-in whose server has since asked for one (its connection refused): it
    // becomes one signed in through the browser, with what the server's challenge said, and that sign-in starts
    // (ProviderConnections::authorizeWithOAuth). Nothing for any other service. Never throws.
    QCoro::Task<> signInWhereAsked(QUuid providerID, CancellationToken token = {});

    // The state a catalogue entry shows: connected when one of the person's providers on the entry's host is,
    // signing in when one is connecting, else not connected.
    enum class CatalogConnectionState { notConnected, signingIn, connected };
    [[nodiscard]] CatalogConnectionState connectionState(const ConnectorsCatalogConfiguration::Entry &entry) const;

    // Seam: asks a server, without credentials, whether it demands authorization (the real probe over the
    // environment's network access to begin with).
    std::function<QCoro::Task<std::optional<bool>>(QUrl endpoint)> probeAuthorization;

private:
    CustomServices(AppModel &model, ProviderConnections &connections);

    void removeFromList(const QUuid &id);
    // Makes a provider one signed in through the browser and signs it in, with a server's challenge where it gave one.
    QCoro::Task<> signInThroughBrowser(QUuid providerID, std::optional<OAuthChallenge> challenge, CancellationToken token);
    // Signs a provider out and takes it off the list; the first provider becomes selected when it was.
    void forgetProvider(const QUuid &id);

    QPointer<AppModel> m_model;
    QPointer<ProviderConnections> m_connections;
    QNetworkAccessManager *m_probeNetwork = nullptr;
};

} // namespace tessary
