#pragma once

#include "Tessary/auth/OAuthChallenge.h"
#include "Tessary/auth/OAuthMetadata.h"
#include "Tessary/auth/OAuthTokenExchange.h"
#include "Tessary/platform/async/Cancellation.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>
#include <map>
#include <optional>

class QNetworkAccessManager;
class QObject;

namespace tessary {

class BrowserOpener;
class Clock;
class LoopbackOAuthReceiver;
class Sleeper;
struct MCPOAuthClientConfiguration;
struct MCPOAuthCredential;
struct MCPProvider;
struct MCPStoredCredential;

// Signs the person in to an MCP server protected by OAuth 2.1: asks the server how it is protected, finds and
// checks its authorization server, obtains a client id, sends the browser to the authorization page (PKCE S256,
// state, resource indicator), takes the redirect on a loopback receiver and exchanges the code for tokens.
// It keeps nothing between sign-ins, so sign-ins of different providers may overlap. Main thread only.
class StandardMCPOAuthClient final {
public:
    using Challenge = OAuthChallenge;

    struct ClientRegistration {
        QString clientID;
        std::optional<QString> clientSecret;
        // How the client authenticates at the token endpoint: the registration answer's, or the configured one.
        std::optional<QString> tokenEndpointAuthMethod;
        bool operator==(const ClientRegistration &) const = default;
    };

    // How long the browser may take to come back to the loopback receiver.
    static constexpr std::chrono::seconds kBrowserWait{300};

    // `session` carries the probe, discovery, registration and code exchange (see makeSession); `opener`,
    // `sleeper` and `clock` must outlive the client.
    StandardMCPOAuthClient(QNetworkAccessManager *session, BrowserOpener &opener, Sleeper &sleeper, Clock &clock);

    // A session for sign-ins: nothing kept on disk, no cache; redirects are followed by our own code, same
    // origin only.
    [[nodiscard]] static QNetworkAccessManager *makeSession(QObject *parent = nullptr);

    // The whole sign-in of an OAuth provider. Returns a stored credential holding only the new OAuth token
    // set. Throws MCPAuthorizationError, a URLError of the probe, registration or code exchange, or
    // CancellationError when `token` is cancelled (the wait for the browser ends at once).
    [[nodiscard]] QCoro::Task<MCPStoredCredential> authorize(MCPProvider provider, CancellationToken token = {}) const;
    // The same sign-in asking for exactly `scopes` (a step-up after a refusal that named them); empty chooses as
    // a first sign-in does.
    [[nodiscard]] QCoro::Task<MCPStoredCredential> authorize(MCPProvider provider, QStringList scopes,
                                                             CancellationToken token) const;
    // The same sign-in for a server whose challenge is known already (its 401 to a request that carried no
    // credential): its metadata address and scopes are taken from it, and the server is not asked again.
    [[nodiscard]] QCoro::Task<MCPStoredCredential> authorize(MCPProvider provider, Challenge challenge,
                                                             CancellationToken token) const;

    // Posts an unauthenticated initialize to the endpoint and reads its WWW-Authenticate answer, whatever the
    // status.
    [[nodiscard]] QCoro::Task<Challenge> probeChallenge(QUrl endpoint) const;
    // The first protected-resource metadata among the candidates; without any, the endpoint's https origin as
    // the only authorization server. Throws oauthDiscoveryFailed for an endpoint that is not https.
    [[nodiscard]] QCoro::Task<OAuthProtectedResourceMetadata> discoverProtectedResource(
        QUrl endpoint, std::optional<QUrl> resourceMetadataURL) const;
    // The first authorization-server metadata among the candidates whose issuer, when given, is the server
    // itself; throws oauthDiscoveryFailed when there is none.
    [[nodiscard]] QCoro::Task<OAuthAuthorizationServerMetadata> discoverAuthorizationServer(QUrl server) const;
    // The client id: configured, a client metadata document, or dynamic registration.
    [[nodiscard]] QCoro::Task<ClientRegistration> registerClient(std::optional<MCPOAuthClientConfiguration> configuration,
                                                                 OAuthAuthorizationServerMetadata metadata,
                                                                 QUrl redirectURL) const;
    // The code grant at the server's token endpoint; throws a URLError or oauthTokenResponseInvalid.
    [[nodiscard]] QCoro::Task<MCPOAuthCredential> exchangeCode(OAuthCodeExchange exchange) const;

    // One token request: the fields sorted and form-encoded, posted to an https endpoint, with the client's
    // Authorization header when it has one. Throws a URLError, or oauthTokenResponseInvalid for anything but a
    // readable 2xx reply (nothing is sent to a non-https endpoint).
    [[nodiscard]] static QCoro::Task<OAuthTokenResponse> tokenRequest(std::map<QString, QString> fields,
                                                                      QUrl tokenEndpoint,
                                                                      QNetworkAccessManager *session,
                                                                      std::optional<QByteArray> authorization = std::nullopt);
    // Renews a token set over the caller's session. Every failure is oauthRefreshFailed; without a refresh
    // token nothing is sent.
    [[nodiscard]] static QCoro::Task<MCPOAuthCredential> refresh(MCPOAuthCredential credential,
                                                                 QNetworkAccessManager *session);
    [[nodiscard]] static QCoro::Task<MCPOAuthCredential> refresh(MCPOAuthCredential credential,
                                                                 QNetworkAccessManager *session, const Clock &clock);

private:
    [[nodiscard]] QCoro::Task<MCPStoredCredential> signIn(MCPProvider provider, QStringList scopes,
                                                          std::optional<Challenge> known, CancellationToken token) const;
    [[nodiscard]] QCoro::Task<std::optional<OAuthProtectedResourceMetadata>> fetchProtectedResourceMetadata(QUrl url) const;
    [[nodiscard]] QCoro::Task<std::optional<OAuthAuthorizationServerMetadata>> fetchAuthorizationServerMetadata(
        QUrl url) const;
    [[nodiscard]] QCoro::Task<QUrl> waitForBrowser(LoopbackOAuthReceiver &receiver, CancellationToken token) const;

    QNetworkAccessManager *m_session;
    BrowserOpener &m_opener;
    Sleeper &m_sleeper;
    Clock &m_clock;
};

} // namespace tessary
