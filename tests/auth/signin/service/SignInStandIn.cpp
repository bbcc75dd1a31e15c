#include "tests/auth/signin/service/SignInStandIn.h"

#include "Tessary/auth/ProviderAuthenticationError.h"
#include "Tessary/platform/async/NetworkAwait.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

namespace tessary::test {

namespace {

ConfigurationURL at(const QUrl &base, const QString &pathAndQuery)
{
    return *ConfigurationURL::parse(base.toString(QUrl::FullyEncoded) + pathAndQuery);
}

} // namespace

// The callback check is left unnamed, so the scheme alone decides what counts as the callback.
// Only the starting address goes into opened, not the redirects after it.
QCoro::Task<QUrl> FollowingWebAuthSession::authenticate(QUrl url, QString callbackScheme, CallbackCheck,
                                                        CancellationToken token)
{
    opened.append(url);
    // Bounds a redirect loop at five requests; a callback in the fifth answer is still returned.
    for (int step = 0; step < 5; ++step) {
        QNetworkRequest request(url);
        // Qt would otherwise follow http(s) redirects itself and the loop would not see each
        // Location.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        // QNetworkReply must not be deleted directly while its finished signal is being handled,
        // so the deleter leaves that to the event loop on every way out, exceptions included.
        std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(m_network.get(request),
                                                                        [](QNetworkReply *r) { r->deleteLater(); });
        co_await awaitReply(reply.get(), token);
        // Location may be relative. Resolving an empty one gives the current page back, which is
        // why the raw header is tested for the end of the chain.
        const QUrl location = url.resolved(QUrl::fromEncoded(reply->rawHeader("Location")));
        if (reply->rawHeader("Location").isEmpty())
            break;
        if (location.scheme().compare(callbackScheme, Qt::CaseInsensitive) == 0)
            co_return location;
        url = location;
    }
    throw ProviderAuthenticationError(ProviderAuthenticationError::Case::couldNotStart);
}

NativeOAuthConfiguration nativeOAuthSettings(const QUrl &base, const QString &authorizeQuery, bool withExchange)
{
    NativeOAuthConfiguration c;
    c.authorizationURL = at(base, QStringLiteral("/native/authorize?client=tessary&") + authorizeQuery);
    c.callbackURL = *ConfigurationURL::parse(QStringLiteral("tessary-signin://auth/done"));
    c.callbackScheme = QStringLiteral("tessary-signin");
    c.stateParameter = QStringLiteral("state");
    c.statePayload = JSONValue::object(
        {{"callback", "$CALLBACK_URL"}, {"nonce", "$STATE_NONCE"}, {"challenge", "$CODE_CHALLENGE"}, {"app", "Tessary"}});
    c.credentialKeys = {QStringLiteral("token")};
    c.errorKeys = {QStringLiteral("error"), QStringLiteral("error_description")};
    // Without the exchange, c.exchange keeps its default and only the callback's own keys are
    // configured.
    if (withExchange) {
        OAuthExchangeConfiguration exchange;
        exchange.endpoint = at(base, QStringLiteral("/native/exchange"));
        exchange.codeField = QStringLiteral("code");
        exchange.verifierField = QStringLiteral("code_verifier");
        exchange.stateField = QStringLiteral("state");
        exchange.credentialKeys = {QStringLiteral("token")};
        exchange.errorKeys = {QStringLiteral("error")};
        c.exchange = exchange;
    }
    return c;
}

PasswordLoginConfiguration passwordLoginSettings(const QUrl &base)
{
    PasswordLoginConfiguration c;
    c.endpoint = at(base, QStringLiteral("/api/login?from=app"));
    c.emailField = QStringLiteral("email");
    c.passwordField = QStringLiteral("password");
    // The email key is also the one emailField names, so a test can tell which value reaches the
    // request.
    c.additionalFields = JSONValue::object({{"remember", true}, {"email", "replaced@example.com"}});
    c.credentialKeys = {QStringLiteral("token")};
    c.errorKeys = {QStringLiteral("error")};
    return c;
}

APIKeyProvisioningConfiguration provisioningSettings(const QUrl &base, const QString &shape, bool withCookie)
{
    APIKeyProvisioningConfiguration c;
    c.endpoint = at(base, QStringLiteral("/graphql"));
    c.query = QStringLiteral("mutation CreateKey($name: String!) { createMcpKey(name: $name) { rawKey errors } }");
    JSONValue::Object variables{{QStringLiteral("name"), JSONValue("Tessary on Linux")}};
    // An empty shape leaves the variable out altogether rather than sending an empty string.
    if (!shape.isEmpty())
        variables.emplace(QStringLiteral("shape"), JSONValue(shape));
    c.variables = JSONValue(std::move(variables));
    c.authorizationHeader = QStringLiteral("Authorization");
    c.authorizationPrefix = QStringLiteral("Bearer ");
    if (withCookie)
        c.cookieName = QStringLiteral("session");
    // Steps from the root of the answer, matching the mutation's selection:
    // {"data":{"createMcpKey":{"rawKey":"k"}}} leads to k.
    c.rawKeyPath = {QStringLiteral("data"), QStringLiteral("createMcpKey"), QStringLiteral("rawKey")};
    c.errorsPath = {QStringLiteral("data"), QStringLiteral("createMcpKey"), QStringLiteral("errors")};
    return c;
}

} // namespace tessary::test
