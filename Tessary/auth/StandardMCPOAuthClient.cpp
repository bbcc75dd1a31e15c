/*
 * Runs an MCP OAuth sign-in as one coroutine, signIn, which the authorize overloads feed with
 * scopes, a known challenge or neither. It goes from the challenge through resource metadata,
 * authorization server and client registration to the browser and the code exchange. The redirect
 * address is part of the registration, so the loopback receiver has to start before it. Refresh
 * stands apart: it is static, needs only a credential, a session and a clock, and shares
 * tokenRequest with the code exchange. Failures leave as exceptions, except that a metadata
 * document which cannot be fetched or read just makes discovery try the next candidate.
 */
#include "Tessary/auth/StandardMCPOAuthClient.h"

#include "Tessary/auth/BrowserOpener.h"
#include "Tessary/auth/LoopbackOAuthReceiver.h"
#include "Tessary/auth/MCPAuthorizationError.h"
#include "Tessary/auth/OAuthAuthorizationRequest.h"
#include "Tessary/auth/OAuthDiscovery.h"
#include "Tessary/auth/OAuthFormEncoding.h"
#include "Tessary/auth/PKCE.h"
#include "Tessary/mcp/HTTPExchange.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/mcp/MCPProvider.h"
#include "Tessary/mcp/MCPStoredCredential.h"
#include "Tessary/platform/Logging.h"
#include "Tessary/platform/PlatformConstants.h"
#include "Tessary/platform/async/NetworkAwait.h"
#include "Tessary/platform/async/Race.h"
#include "Tessary/platform/async/Sleeper.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace tessary {

namespace {

// Every OAuth request: 60 s per request; the sign-in session waits at most 30 s for more data.
constexpr HTTPExchangeLimits kSignInLimits{std::chrono::seconds(30), std::chrono::seconds(60)};
// Counts hops, not requests: the loop in fetchDocument runs from 0 to 10, so up to 11 GETs go out
// before it gives up.
constexpr int kMaximumMetadataRedirects = 10;
// Metadata documents are a few kilobytes; a server sending more is not one to sign in with.
constexpr qint64 kMaximumMetadataBytes = 1024 * 1024;

// The probe states this version twice, in a header from here and inside the body below; the two
// have to be changed together.
constexpr char kProbeProtocolVersion[] = "2025-11-25";
constexpr char kProbeBody[] = R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-11-25",)"
                              R"("capabilities":{},"clientInfo":{"name":"Vemaris","version":"0.1.0"}}})";

bool isSuccess(int status)
{
    return status >= 200 && status <= 299;
}

// An empty content type, as for a GET, leaves that header out. Callers may set Accept again
// afterwards, since setRawHeader replaces an earlier value; probeChallenge relies on this.
QNetworkRequest jsonRequest(const QUrl &url, const QByteArray &contentType)
{
    QNetworkRequest request(url);
    if (!contentType.isEmpty())
        request.setRawHeader("Content-Type", contentType);
    request.setRawHeader("Accept", "application/json");
    return request;
}

// A GET of a metadata document, following same-origin redirects only. None for anything but a 2xx answer or
// when no answer came: discovery skips such candidates silently.
QCoro::Task<std::optional<QByteArray>> fetchDocument(QNetworkAccessManager *session, QUrl url)
{
    QPointer<QNetworkAccessManager> guardedSession(session);
    for (int redirects = 0; redirects <= kMaximumMetadataRedirects; ++redirects) {
        // Tested again for each hop: the address must be https, and the session may have gone
        // while the previous reply was awaited. If either fails, nothing more is sent.
        if (!guardedSession || !isHTTPS(url))
            co_return std::nullopt;
        QNetworkRequest request = jsonRequest(url, {});
        // Redirects are followed by the loop itself, so that each target can be compared with the
        // address that sent it. Under an automatic policy Qt would have followed them before this
        // code saw them.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        request.setTransferTimeout(int(std::chrono::milliseconds(kSignInLimits.totalTimeout).count()));
        // Released with deleteLater because the coroutine may resume from within the reply's own
        // finished signal, where Qt does not allow a direct delete.
        std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(guardedSession->get(request),
                                                                         [](QNetworkReply *r) { r->deleteLater(); });
        bool tooLarge = false;
        QNetworkReply *running = reply.get();
        QObject::connect(running, &QNetworkReply::downloadProgress, running, [running, &tooLarge](qint64 received, qint64) {
            // Aborting finishes the reply and so wakes the coroutine below. The flag is needed
            // there because a status of 200 may already have arrived, and the cut-off body would
            // then pass for a whole document. It also keeps abort() from being called twice.
            if (received > kMaximumMetadataBytes && !tooLarge) {
                tooLarge = true;
                running->abort();
            }
        });
        co_await awaitReply(running);
        if (tooLarge)
            co_return std::nullopt;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // No status means that no HTTP answer came at all, for instance because the connection was
        // refused.
        if (!status.isValid())
            co_return std::nullopt;
        const int code = status.toInt();
        if (code >= 300 && code <= 399) {
            // Location may be relative: "/b" is resolved against the current address. A missing
            // header would resolve to the current address itself, so without the hasRawHeader test
            // the same document would be asked for until the hops ran out.
            const QUrl target = url.resolved(QUrl::fromEncoded(reply->rawHeader("Location")));
            if (!reply->hasRawHeader("Location") || !isSameOriginRedirect(url, target))
                co_return std::nullopt;
            url = target;
            continue;
        }
        if (!isSuccess(code))
            co_return std::nullopt;
        co_return reply->readAll();
    }
    co_return std::nullopt;
}

// The body of a metadata document read by `reader`. A JSON null means "nothing here", like a document that
// does not read.
template<typename Metadata>
std::optional<Metadata> readDocument(const std::optional<QByteArray> &body)
{
    if (!body)
        return std::nullopt;
    const auto json = JSONValue::tryParse(*body);
    if (!json || json->isNull())
        return std::nullopt;
    return Metadata::fromJSON(*json);
}

// RFC 8414: an issuer must be the address the metadata was asked for, so that one server cannot speak for
// another. A single trailing "/" does not count.
bool issuerMatches(const std::optional<QString> &issuer, const QUrl &server)
{
    if (!issuer)
        return true;
    auto withoutTrailingSlash = [](QString text) {
        if (text.endsWith(QLatin1Char('/')))
            text.chop(1);
        return text;
    };
    // A plain text comparison. The issuer is not parsed, so an upper-case host in it does not
    // match the lower-case one QUrl produces. One slash is cut from each side: a path "/t/"
    // matches "/t", but "/t//" does not.
    return withoutTrailingSlash(*issuer) == withoutTrailingSlash(server.toString(QUrl::FullyEncoded));
}

// The first entry of the resource's authorization servers that reads as a URL: only this one is tried.
QUrl chosenAuthorizationServer(const OAuthProtectedResourceMetadata &metadata)
{
    for (const auto &entry : metadata.authorizationServers) {
        if (auto url = oauthURLFromText(entry)) {
            // A first readable entry that is not https ends discovery at once, even if https
            // entries follow. Only entries that do not read as a URL are passed over.
            if (!isHTTPS(*url))
                throw MCPAuthorizationError::oauthDiscoveryFailed();
            return *url;
        }
    }
    throw MCPAuthorizationError::oauthDiscoveryFailed();
}

void checkServerMetadata(const OAuthAuthorizationServerMetadata &metadata)
{
    // The browser is sent to the first endpoint and the code to the second, so both must be https.
    // The registration endpoint is left to registerClient, because a sign-in with a configured
    // client id does not use it.
    if (!isHTTPS(metadata.authorizationEndpoint) || !isHTTPS(metadata.tokenEndpoint))
        throw MCPAuthorizationError::oauthDiscoveryFailed();
    const auto &methods = metadata.codeChallengeMethodsSupported;
    // A server that lists no methods counts as unsupported, just like one that lists only "plain",
    // since signIn always sends an S256 challenge.
    const bool supportsS256 = methods && std::any_of(methods->begin(), methods->end(), [](const QString &method) {
                                  return method.compare(QLatin1String("S256"), Qt::CaseInsensitive) == 0;
                              });
    if (!supportsS256)
        throw MCPAuthorizationError::oauthPKCEUnsupported();
}

} // namespace

StandardMCPOAuthClient::StandardMCPOAuthClient(QNetworkAccessManager *session, BrowserOpener &opener, Sleeper &sleeper,
                                               Clock &clock)
    : m_session(session)
    , m_opener(opener)
    , m_sleeper(sleeper)
    , m_clock(clock)
{
}

QNetworkAccessManager *StandardMCPOAuthClient::makeSession(QObject *parent)
{
    auto *session = new QNetworkAccessManager(parent);
    // No cookie jar worth keeping and no cache: every sign-in starts clean.
    session->setCookieJar(nullptr);
    session->setCache(nullptr);
    // The default for requests that set no policy of their own. fetchDocument sets the same policy
    // itself, so its check of each hop does not depend on the session having been made here.
    session->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    return session;
}

QCoro::Task<StandardMCPOAuthClient::Challenge> StandardMCPOAuthClient::probeChallenge(QUrl endpoint) const
{
    QNetworkRequest request = jsonRequest(endpoint, "application/json");
    // Replaces the JSON-only value set by jsonRequest: over MCP's HTTP transport a server may
    // answer a POST with JSON or with an event stream, and a client has to accept both.
    request.setRawHeader("Accept", "application/json, text/event-stream");
    request.setRawHeader("MCP-Protocol-Version", kProbeProtocolVersion);
    // The status does not matter: a 401 with a challenge, a 200 or anything else all say what they say.
    const HTTPResponse response = co_await performHTTPExchange(m_session, request, QByteArray(kProbeBody), kSignInLimits);
    std::optional<QString> header;
    if (auto value = response.header("WWW-Authenticate"))
        header = QString::fromUtf8(*value);
    co_return Challenge::fromHeader(header);
}

QCoro::Task<std::optional<OAuthProtectedResourceMetadata>> StandardMCPOAuthClient::fetchProtectedResourceMetadata(
    QUrl url) const
{
    auto document = co_await fetchDocument(m_session, url);
    co_return readDocument<OAuthProtectedResourceMetadata>(std::move(document));
}

QCoro::Task<std::optional<OAuthAuthorizationServerMetadata>> StandardMCPOAuthClient::fetchAuthorizationServerMetadata(
    QUrl url) const
{
    auto document = co_await fetchDocument(m_session, url);
    co_return readDocument<OAuthAuthorizationServerMetadata>(std::move(document));
}

QCoro::Task<OAuthProtectedResourceMetadata> StandardMCPOAuthClient::discoverProtectedResource(
    QUrl endpoint, std::optional<QUrl> resourceMetadataURL) const
{
    // Candidates one after the other; which one failed and why is nobody's business but ours.
    for (const auto &candidate : protectedResourceMetadataCandidates(endpoint, resourceMetadataURL)) {
        auto metadata = co_await fetchProtectedResourceMetadata(candidate);
        if (!metadata)
            continue;
        // Metadata of another resource is no metadata of this one: a token is never asked for another resource.
        if (metadata->resource && !metadata->resource->trimmed().isEmpty()
            && !resourceIdentifiesEndpoint(*metadata->resource, endpoint)) {
            qCWarning(lcAuth) << "protected-resource metadata at" << candidate.host()
                              << "names another resource; skipped";
            continue;
        }
        // Also reached when the metadata leaves its resource out or blank; only a named, different
        // resource is a reason to go on to the next candidate.
        co_return *metadata;
    }
    const auto origin = httpsOrigin(endpoint);
    if (!origin)
        throw MCPAuthorizationError::oauthDiscoveryFailed();
    qCInfo(lcAuth) << "no protected-resource metadata for" << endpoint.host() << "- using its origin";
    // Only the server list is filled, so the sign-in goes on as if the endpoint's own origin were
    // its authorization server. For an endpoint at path "/mcp" the server is then the same host
    // and port without that path.
    OAuthProtectedResourceMetadata fallback;
    fallback.authorizationServers = {origin->toString(QUrl::FullyEncoded)};
    co_return fallback;
}

QCoro::Task<OAuthAuthorizationServerMetadata> StandardMCPOAuthClient::discoverAuthorizationServer(QUrl server) const
{
    for (const auto &candidate : authorizationServerMetadataCandidates(server)) {
        auto metadata = co_await fetchAuthorizationServerMetadata(candidate);
        if (!metadata)
            continue;
        if (!issuerMatches(metadata->issuer, server)) {
            qCWarning(lcAuth) << "authorization server metadata at" << candidate.host()
                              << "names another issuer; skipped";
            continue;
        }
        co_return *metadata;
    }
    // Unlike discoverProtectedResource, this step has no fallback: without metadata there is no
    // authorization or token endpoint to go on with.
    throw MCPAuthorizationError::oauthDiscoveryFailed();
}

QCoro::Task<StandardMCPOAuthClient::ClientRegistration> StandardMCPOAuthClient::registerClient(
    std::optional<MCPOAuthClientConfiguration> configuration, OAuthAuthorizationServerMetadata metadata,
    QUrl redirectURL) const
{
    // A configured id wins over the other two ways and sends nothing. Blanks alone are no id: "  "
    // is trimmed to nothing and falls through.
    if (configuration && configuration->clientID) {
        const QString clientID = configuration->clientID->trimmed();
        if (!clientID.isEmpty())
            co_return ClientRegistration{clientID, std::nullopt, configuration->tokenEndpointAuthMethod};
    }
    // Here the https address of the client's metadata document is itself the client id. Both sides
    // are needed: the server must announce support, where silence counts as no, and the
    // configuration must hold an address.
    if (metadata.clientIDMetadataDocumentSupported.value_or(false) && configuration && configuration->clientMetadataURL
        && isHTTPS(*configuration->clientMetadataURL))
        co_return ClientRegistration{configuration->clientMetadataURL->toString(QUrl::FullyEncoded), std::nullopt,
                                     std::nullopt};

    // The last way is dynamic registration. A missing endpoint, a refusal, an unreadable answer
    // and an empty client id all become the same error, while an exception thrown by the exchange
    // itself passes through unchanged.
    if (!metadata.registrationEndpoint || !isHTTPS(*metadata.registrationEndpoint))
        throw MCPAuthorizationError::oauthClientRegistrationRequired();
    // RFC 7591 lists are arrays, "response_types" included: a bare "code" is refused by real servers.
    const JSONValue body = JSONValue::object({
        {QStringLiteral("client_name"), JSONValue(platform::kOAuthClientName)},
        {QStringLiteral("redirect_uris"), JSONValue::array({JSONValue(redirectURL.toString(QUrl::FullyEncoded))})},
        {QStringLiteral("grant_types"),
         JSONValue::array({JSONValue("authorization_code"), JSONValue("refresh_token")})},
        {QStringLiteral("response_types"), JSONValue::array({JSONValue("code")})},
        {QStringLiteral("token_endpoint_auth_method"), JSONValue("none")},
    });
    const HTTPResponse response = co_await performHTTPExchange(
        m_session, jsonRequest(*metadata.registrationEndpoint, "application/json"), body.serialized(), kSignInLimits);
    if (!isSuccess(response.statusCode))
        throw MCPAuthorizationError::oauthClientRegistrationRequired();
    const auto json = JSONValue::tryParse(response.body);
    const auto registration = json ? OAuthRegistrationResponse::fromJSON(*json) : std::nullopt;
    if (!registration || registration->clientID.isEmpty())
        throw MCPAuthorizationError::oauthClientRegistrationRequired();
    // The server may register the client with another method than asked for; its answer is what holds.
    co_return ClientRegistration{registration->clientID, registration->clientSecret,
                                 registration->tokenEndpointAuthMethod};
}

QCoro::Task<OAuthTokenResponse> StandardMCPOAuthClient::tokenRequest(std::map<QString, QString> fields,
                                                                     QUrl tokenEndpoint,
                                                                     QNetworkAccessManager *session,
                                                                     std::optional<QByteArray> authorization)
{
    // Needed although signIn has checked the server's metadata, because refresh brings an endpoint
    // out of a stored credential.
    if (!isHTTPS(tokenEndpoint))
        throw MCPAuthorizationError::oauthTokenResponseInvalid();
    QNetworkRequest request = jsonRequest(tokenEndpoint, "application/x-www-form-urlencoded");
    // The caller decides how the client authenticates. Without this header, anything that
    // identifies the client has to be among the form fields already.
    if (authorization)
        request.setRawHeader("Authorization", *authorization);
    const HTTPResponse response =
        co_await performHTTPExchange(session, request, formURLEncodedBody(fields), kSignInLimits);
    // The server's own error text (error, error_description) is not shown: the person sees our message.
    if (!isSuccess(response.statusCode))
        throw MCPAuthorizationError::oauthTokenResponseInvalid();
    const auto json = JSONValue::tryParse(response.body);
    const auto token = json ? OAuthTokenResponse::fromJSON(*json) : std::nullopt;
    if (!token)
        throw MCPAuthorizationError::oauthTokenResponseInvalid();
    co_return *token;
}

QCoro::Task<MCPOAuthCredential> StandardMCPOAuthClient::exchangeCode(OAuthCodeExchange exchange) const
{
    std::optional<QByteArray> authorization =
        tokenRequestAuthorization(exchange.clientID, exchange.clientSecret, exchange.tokenEndpointAuthMethod);
    auto request = tokenRequest(authorizationCodeGrantFields(exchange), exchange.tokenEndpoint, m_session,
                                std::move(authorization));
    const OAuthTokenResponse response = co_await request;
    // The clock is read once the reply is there, so the time handed over is that of the answer,
    // not of the request.
    co_return credentialFromCodeGrant(response, exchange, m_clock.currentDateTime());
}

QCoro::Task<MCPOAuthCredential> StandardMCPOAuthClient::refresh(MCPOAuthCredential credential,
                                                                QNetworkAccessManager *session)
{
    return refresh(std::move(credential), session, systemClock());
}

// The credential is copied or moved into the coroutine frame, but the session and the clock are
// held by pointer and reference, so both must live until the task is done.
QCoro::Task<MCPOAuthCredential> StandardMCPOAuthClient::refresh(MCPOAuthCredential credential,
                                                                QNetworkAccessManager *session, const Clock &clock)
{
    // Since this is a coroutine, the error is kept in the task and surfaces when it is awaited,
    // not at the call.
    if (!credential.refreshToken || credential.refreshToken->isEmpty())
        throw MCPAuthorizationError::oauthRefreshFailed();
    std::optional<OAuthTokenResponse> response;
    try {
        // Built inside the try block, so that an exception from here also ends as
        // oauthRefreshFailed. In exchangeCode the same call lets its exception through.
        std::optional<QByteArray> authorization = tokenRequestAuthorization(
            credential.clientID, credential.clientSecret, credential.tokenEndpointAuthMethod);
        auto request = tokenRequest(refreshTokenGrantFields(credential), credential.tokenEndpoint, session,
                                    std::move(authorization));
        response = co_await request;
    } catch (const CancellationError &) {
        // Passed on ahead of the catch-all below, which would otherwise report a cancelled refresh
        // as a failed one and send the person off to connect again.
        throw;
    } catch (...) {
        // Whatever went wrong, the person can only connect again.
        response.reset();
    }
    if (!response)
        throw MCPAuthorizationError::oauthRefreshFailed();
    // The old credential goes in along with the answer because OAuth leaves a new refresh token
    // optional in a refresh reply.
    co_return refreshedCredential(credential, *response, clock.currentDateTime());
}

QCoro::Task<QUrl> StandardMCPOAuthClient::waitForBrowser(LoopbackOAuthReceiver &receiver, CancellationToken token) const
{
    // The wait listens to the token that withTimeout hands it, not to the sign-in's own. The
    // receiver is captured by reference; signIn owns it and keeps it alive across this await.
    auto callback = [&receiver](CancellationToken waitToken) { return receiver.waitForCallback(std::move(waitToken)); };
    auto result = co_await withTimeout(callback, kBrowserWait, m_sleeper, std::move(token));
    // No value means that the 300 seconds ran out; a cancellation arrives as an exception instead.
    if (!result)
        throw MCPAuthorizationError::oauthTimedOut();
    co_return *result;
}

QCoro::Task<MCPStoredCredential> StandardMCPOAuthClient::authorize(MCPProvider provider, CancellationToken token) const
{
    return authorize(std::move(provider), QStringList(), std::move(token));
}

QCoro::Task<MCPStoredCredential> StandardMCPOAuthClient::authorize(MCPProvider provider, QStringList scopes,
                                                                   CancellationToken token) const
{
    return signIn(std::move(provider), std::move(scopes), std::nullopt, std::move(token));
}

QCoro::Task<MCPStoredCredential> StandardMCPOAuthClient::authorize(MCPProvider provider, Challenge challenge,
                                                                   CancellationToken token) const
{
    // What counts is that a challenge is given, not what is in it: even an empty one replaces the
    // probe.
    return signIn(std::move(provider), QStringList(), std::move(challenge), std::move(token));
}

QCoro::Task<MCPStoredCredential> StandardMCPOAuthClient::signIn(MCPProvider provider, QStringList scopes,
                                                                std::optional<Challenge> known,
                                                                CancellationToken token) const
{
    const QUrl endpoint = provider.endpoint;
    const std::optional<MCPOAuthClientConfiguration> configuration = provider.authentication.oauth;

    // Discovery: nothing local is held yet.
    Challenge challenge;
    if (known)
        challenge = std::move(*known);
    else
        challenge = co_await probeChallenge(endpoint);
    // The discovery and registration steps do not take the token, so a cancellation during one of
    // them is noticed only at the next check: the running request finishes first and its result is
    // dropped. The wait for the browser does take the token.
    token.throwIfCancelled();
    // Declared outside the try block so that the results outlive it. Both hold a value whenever
    // the block is left without an exception, which the dereferences below rely on.
    std::optional<OAuthProtectedResourceMetadata> foundResource;
    std::optional<OAuthAuthorizationServerMetadata> foundServer;
    try {
        foundResource = co_await discoverProtectedResource(endpoint, challenge.resourceMetadataURL);
        token.throwIfCancelled();
        const QUrl server = chosenAuthorizationServer(*foundResource);
        foundServer = co_await discoverAuthorizationServer(server);
    } catch (const MCPAuthorizationError &error) {
        // A server that asked for a Bearer token without naming its metadata did say it wants a sign-in; only where
        // is missing.
        if (error.errorCase() == MCPAuthorizationError::Case::oauthDiscoveryFailed && challenge.asksForBearer
            && !challenge.resourceMetadataURL)
            throw MCPAuthorizationError::oauthSignInPlaceUnsaid();
        throw;
    }
    token.throwIfCancelled();
    const OAuthProtectedResourceMetadata &resourceMetadata = *foundResource;
    const OAuthAuthorizationServerMetadata &serverMetadata = *foundServer;
    // Done before the port opens and before registration, so that no client gets registered at a
    // server whose sign-in would be refused anyway.
    checkServerMetadata(serverMetadata);

    // The state exists before the port opens: whatever reaches the receiver before the browser does (during
    // the registration, say) is refused without ending the attempt.
    const QString state = randomURLSafeString(32);
    // The verifier is held here and goes out only with the code exchange; the browser carries just
    // the challenge derived from it. Whoever sees the redirect therefore has a code but not the
    // verifier that belongs to it.
    const QString verifier = randomURLSafeString(48);

    // From here on the receiver listens; it closes on every way out (its destructor stops it).
    const std::unique_ptr<LoopbackOAuthReceiver> receiver = LoopbackOAuthReceiver::start(state);
    // Read once and used three times: in the registration, the authorization request and the code
    // exchange. OAuth servers compare these addresses, so they must not differ.
    const QUrl redirectURL = receiver->redirectURL();

    const ClientRegistration client = co_await registerClient(configuration, serverMetadata, redirectURL);
    token.throwIfCancelled();

    OAuthAuthorizationParameters parameters;
    parameters.clientID = client.clientID;
    parameters.redirectURL = redirectURL;
    parameters.codeChallenge = pkceChallenge(verifier);
    parameters.state = state;
    // The exchange below reuses this value, so that the code and the token are asked for the same
    // resource.
    parameters.resource = resourceIndicator(resourceMetadata.resource, endpoint);
    const QStringList configuredScopes = configuration ? configuration->scopes.value_or(QStringList()) : QStringList();
    // Scopes given by the caller silence the other sources: for a step-up with "files.write", the
    // configured and the advertised lists are passed as empty. Otherwise chooseScopes gets the
    // challenge's scopes, the configured ones, the resource's and the server's, in that order.
    parameters.scopes = !scopes.isEmpty()
        ? chooseScopes(scopes, {}, {}, {})
        : chooseScopes(challenge.scopes, configuredScopes, resourceMetadata.scopesSupported.value_or(QStringList()),
                       serverMetadata.scopesSupported.value_or(QStringList()));
    const auto url = authorizationURL(serverMetadata.authorizationEndpoint, parameters);
    // An address that cannot be built ends the same way as a browser that does not open.
    if (!url)
        throw MCPAuthorizationError::oauthBrowserFailed();
    // Only the host is logged; the full address also carries the state of this attempt.
    qCInfo(lcAuth) << "opening the authorization page of" << url->host();
    if (!m_opener.open(*url))
        throw MCPAuthorizationError::oauthBrowserFailed();

    // The receiver has been listening since before the browser was opened, so a redirect that
    // comes back at once is not missed.
    const QUrl callback = co_await waitForBrowser(*receiver, token);
    // The expected state goes along so that the callback can be tied to this attempt.
    const QString code = authorizationCodeFromCallback(callback, state);

    OAuthCodeExchange exchange;
    exchange.code = code;
    exchange.redirectURL = redirectURL;
    exchange.clientID = client.clientID;
    // Only a registration answer can bring a secret; with a configured id or a client metadata
    // document this stays empty.
    exchange.clientSecret = client.clientSecret;
    exchange.codeVerifier = verifier;
    exchange.resource = parameters.resource;
    exchange.tokenEndpoint = serverMetadata.tokenEndpoint;
    exchange.tokenEndpointAuthMethod = client.tokenEndpointAuthMethod;
    // No cancellation check follows. An authorization code works only once, so after the exchange
    // the tokens are returned even if the sign-in was cancelled meanwhile.
    MCPOAuthCredential oauth = co_await exchangeCode(exchange);
    // Closes the port as soon as the tokens are there, without waiting for the end of the
    // coroutine; if the exchange throws, the destructor does it.
    receiver->stop();

    MCPStoredCredential credential;
    credential.oauth = std::move(oauth);
    co_return credential;
}

} // namespace tessary
