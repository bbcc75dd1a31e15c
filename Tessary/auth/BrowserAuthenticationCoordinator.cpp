/*
 * Runs one browser sign-in as a coroutine, from building the authorization address to returning
 * the account token. authenticate() checks the configuration, marks the sign-in as running and
 * awaits waitForCallback(), which races the browser against a time limit. The callback then holds
 * either the credential itself or a one-time code that exchangeCode() trades over HTTPS. One set
 * of secrets serves all steps, so the state nonce and verifier belong to the same attempt.
 * m_running and m_generation tie the shared waiting flag to the newest sign-in.
 */
#include "Tessary/auth/BrowserAuthenticationCoordinator.h"

#include "Tessary/auth/NativeOAuthSignIn.h"
#include "Tessary/auth/ProviderAccountAPIClient.h"
#include "Tessary/auth/ProviderAuthenticationError.h"
#include "Tessary/auth/ProviderReplySearch.h"
#include "Tessary/auth/WebAuthSession.h"
#include "Tessary/mcp/HTTPExchange.h"
#include "Tessary/mcp/MCPWireConstants.h"
#include "Tessary/mcp/SiteDomain.h"
#include "Tessary/platform/Logging.h"
#include "Tessary/platform/async/Race.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>

#include <memory>

namespace tessary {

namespace {

using Case = ProviderAuthenticationError::Case;

// Bounds the code exchange alone; the wait for the browser has its own limit, kBrowserWait.
constexpr HTTPExchangeLimits kExchangeLimits{std::chrono::seconds(60), std::chrono::seconds(60)};

bool isHTTPS(const QUrl &url)
{
    return url.scheme().toLower() == QLatin1String("https");
}

} // namespace

// An empty factory is replaced here, so exchangeCode() can call m_makeExchangeSession without a
// check.
BrowserAuthenticationCoordinator::BrowserAuthenticationCoordinator(WebAuthSession &session, Sleeper &sleeper,
                                                                   SiteDomain &siteDomain,
                                                                   SessionFactory makeExchangeSession, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_sleeper(sleeper)
    , m_siteDomain(siteDomain)
    , m_makeExchangeSession(makeExchangeSession ? std::move(makeExchangeSession)
                                                : SessionFactory(&ProviderAccountAPIClient::makeSession))
{
}

BrowserAuthenticationCoordinator::~BrowserAuthenticationCoordinator()
{
    // A discarded coordinator does not keep its sign-in alive: the waiting caller ends with `cancelled`.
    cancel();
}

void BrowserAuthenticationCoordinator::setWaiting(bool waiting)
{
    // A sign-in that replaces a waiting one finds the flag already true, so listeners get no
    // second signal.
    if (m_waiting == waiting)
        return;
    m_waiting = waiting;
    Q_EMIT waitingChanged(waiting);
}

void BrowserAuthenticationCoordinator::cancel()
{
    // m_running stays set here; the cancelled sign-in clears it through finishWaiting() once its
    // wait unwinds.
    if (m_running)
        m_running->cancel();
}

QCoro::Task<QUrl> BrowserAuthenticationCoordinator::waitForCallback(QUrl url, NativeOAuthConfiguration configuration,
                                                                    QString stateNonce, CancellationToken token)
{
    // The lambdas capture this pointer and copies, not the coordinator, which may be destroyed
    // while the browser is out. For the same reason no member is used after the co_await below.
    WebAuthSession *session = &m_session;
    // Only this sign-in's own address ends the wait: a made-up one (another program, a web page) is dropped
    // and the genuine one can still arrive.
    WebAuthSession::CallbackCheck accepts = [configuration, stateNonce](const QUrl &callback) {
        return isExpectedCallback(callback, configuration)
            && callbackValue(callback, {QStringLiteral("state")}) == stateNonce;
    };
    const QString callbackScheme = configuration.callbackScheme;
    auto browser = [session, url, callbackScheme, accepts](CancellationToken browserToken) {
        return session->authenticate(url, callbackScheme, accepts, std::move(browserToken));
    };
    std::optional<QUrl> callback;
    try {
        callback = co_await withTimeout(std::move(browser), kBrowserWait, m_sleeper, std::move(token));
    } catch (const CancellationError &) {
        // Cancel, or a newer sign-in took over: the closed sign-in window of other systems.
        throw ProviderAuthenticationError(Case::cancelled);
    }
    // No value means that the 300 seconds ran out; callers see the same case as for Cancel.
    if (!callback) {
        qCInfo(lcAuth) << "The browser sign-in was not finished in time.";
        throw ProviderAuthenticationError(Case::cancelled);
    }
    co_return *callback;
}

QCoro::Task<QString> BrowserAuthenticationCoordinator::authenticate(NativeOAuthConfiguration configuration)
{
    // Should a check below throw, no new generation has begun, so the older sign-in still clears
    // the waiting state itself.
    cancel();

    // Every configuration fault ends the sign-in before anything is shown or sent.
    const NativeOAuthSecrets secrets = NativeOAuthSecrets::make();
    const QUrl url = nativeAuthorizationURL(configuration, secrets, m_siteDomain);
    if (configuration.exchange && !isHTTPS(configuration.exchange->endpoint.url))
        throw ProviderAuthenticationError(Case::invalidConfiguration);

    CancellationSource running;
    m_running = running;
    // Example: sign-in 1 waits and sign-in 2 starts, making m_generation 2. When 1 unwinds, its 1
    // no longer matches, so it leaves the m_running and waiting flag of 2 alone.
    const quint64 generation = ++m_generation;
    setWaiting(true);
    // The coordinator may be gone when the wait ends; then only the outcome is delivered.
    const QPointer<BrowserAuthenticationCoordinator> self(this);
    const auto finishWaiting = [self, generation] {
        if (self && generation == self->m_generation) {
            self->m_running.reset();
            self->setWaiting(false);
        }
    };
    QUrl callback;
    try {
        callback = co_await waitForCallback(url, configuration, secrets.stateNonce, running.token());
    } catch (...) {
        // Clears the waiting state before the caller sees the failure.
        finishWaiting();
        throw;
    }
    finishWaiting();
    // The steps below use members, so a sign-in whose coordinator is gone must stop here even with
    // a genuine callback.
    if (!self)
        throw ProviderAuthenticationError(Case::cancelled);

    const NativeOAuthCallbackResult result = readNativeOAuthCallback(callback, configuration, secrets.stateNonce);
    if (result.kind == NativeOAuthCallbackResult::Kind::credential)
        co_return result.value;
    // m_running is already cleared, so cancel() does not reach the exchange; kExchangeLimits
    // bounds it.
    co_return co_await exchangeCode(*configuration.exchange, result.value, secrets);
}

QCoro::Task<QString> BrowserAuthenticationCoordinator::exchangeCode(OAuthExchangeConfiguration exchange, QString code,
                                                                    NativeOAuthSecrets secrets)
{
    // Checked here too, because this method is public and can be called without authenticate().
    if (!isHTTPS(exchange.endpoint.url))
        throw ProviderAuthenticationError(Case::invalidConfiguration);
    QNetworkRequest request(m_siteDomain.rewrite(exchange.endpoint.url));
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("User-Agent", mcp::kUserAgent);
    // The body carries the code and verifier, so a redirect is not followed: a 302 ends in the
    // failure branch below.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);

    JSONValue::Object body;
    body.insert_or_assign(exchange.codeField, JSONValue(code));
    body.insert_or_assign(exchange.verifierField, JSONValue(secrets.codeVerifier));
    body.insert_or_assign(exchange.stateField, JSONValue(secrets.stateNonce));

    // A private session per exchange: nothing of one sign-in is kept for the next.
    std::unique_ptr<QNetworkAccessManager> session(m_makeExchangeSession(nullptr));
    // The session has no parent and is owned by this coroutine's frame, which keeps it alive until
    // the reply is in.
    const HTTPResponse response =
        co_await performHTTPExchange(session.get(), request, JSONValue(std::move(body)).serialized(), kExchangeLimits);
    if (response.statusCode < 100 || response.bodyTooLarge)
        throw ProviderAuthenticationError(Case::invalidResponse);
    // Parsed before the status is judged, so a reply that is not JSON ends with the parse error,
    // even for a 502.
    const JSONValue reply = JSONValue::parse(response.body);
    if (response.statusCode < 200 || response.statusCode > 299) {
        // The provider's own words are preferred; an absent or empty text falls back to the status
        // number.
        if (const auto text = findCredential(reply, exchange.errorKeys); text && !text->isEmpty())
            throw ProviderAuthenticationError::provider(*text);
        throw ProviderAuthenticationError::provider(
            QStringLiteral("Authorization exchange failed (HTTP %1).").arg(response.statusCode));
    }
    if (const auto credential = findCredential(reply, exchange.credentialKeys); credential && !credential->isEmpty())
        co_return *credential;
    throw ProviderAuthenticationError(Case::missingCredential);
}

} // namespace tessary
