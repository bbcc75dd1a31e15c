/*
 * Builds the address that asks an authorization server for a code and takes the code back out of
 * the redirect. `chooseScopes` and `resourceIndicator` settle values that suit the request's
 * parameters, and `authorizationURL` merges the parameters into the endpoint's own query. The
 * caller must keep the state it put into the request, since `authorizationCodeFromCallback`
 * compares the returned one with it. Queries are split while still encoded and decoded piece by
 * piece afterwards.
 */
#include "Tessary/auth/OAuthAuthorizationRequest.h"

#include "Tessary/auth/MCPAuthorizationError.h"
#include "Tessary/auth/OAuthFormEncoding.h"

#include <QSet>

namespace tessary {

namespace {

QString percentDecoded(QStringView encoded)
{
    return QUrl::fromPercentEncoding(encoded.toUtf8());
}

// Query parameters of OAuth redirects are form-encoded (RFC 6749, appendix B): a "+" is a blank. Servers
// write error descriptions that way, and the person would otherwise read "No+thanks".
QString formDecoded(QStringView encoded)
{
    QByteArray bytes = encoded.toUtf8();
    // Blanks must go in before percent-decoding; afterwards a "+" that came from "%2B" would be
    // lost too. "a%2Bb+c" gives "a+b c".
    bytes.replace('+', ' ');
    return QUrl::fromPercentEncoding(bytes);
}

} // namespace

QList<OAuthQueryItem> queryItems(const QUrl &url)
{
    QList<OAuthQueryItem> items;
    if (!url.hasQuery())
        return items;
    const QString query = url.query(QUrl::FullyEncoded);
    // Splitting comes before decoding, so "%26" and "%3D" stay part of their value. The parts are
    // views into `query`, which must therefore outlive the loop.
    for (QStringView part : QStringView(query).split(QLatin1Char('&'))) {
        const auto equals = part.indexOf(QLatin1Char('='));
        if (equals < 0)
            items.append({formDecoded(part), std::nullopt});
        else
            items.append({formDecoded(part.first(equals)), formDecoded(part.sliced(equals + 1))});
    }
    return items;
}

// The first item with the name settles the answer, so "code&code=x" gives none. "code=" gives an
// empty text instead, which callers must test for themselves.
std::optional<QString> queryValue(const QString &name, const QList<OAuthQueryItem> &items)
{
    for (const auto &item : items) {
        if (item.name == name)
            return item.value;
    }
    return std::nullopt;
}

QStringList chooseScopes(const QStringList &challenge, const QStringList &configured,
                         const QStringList &resourceSupported, const QStringList &serverSupported)
{
    // The lists are never merged. With an empty challenge and the configured scopes read, write,
    // read, the result is read, write, and the two supported lists are not looked at.
    for (const QStringList *list : {&challenge, &configured, &resourceSupported, &serverSupported}) {
        if (list->isEmpty())
            continue;
        QStringList unique;
        QSet<QString> seen;
        for (const auto &scope : *list) {
            if (!seen.contains(scope)) {
                seen.insert(scope);
                unique.append(scope);
            }
        }
        return unique;
    }
    return {};
}

QString resourceIndicator(const std::optional<QString> &metadataResource, const QUrl &endpoint)
{
    if (metadataResource) {
        const QString trimmed = metadataResource->trimmed();
        // A name made only of blanks counts as missing and falls back to the endpoint.
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return endpoint.toString(QUrl::FullyEncoded);
}

std::optional<QUrl> authorizationURL(const QUrl &authorizationEndpoint, const OAuthAuthorizationParameters &parameters)
{
    if (!authorizationEndpoint.isValid())
        return std::nullopt;
    // These names must be lower case, because the lookup below lowers the name it searches for.
    static const QSet<QString> replaced = {
        QStringLiteral("response_type"), QStringLiteral("client_id"), QStringLiteral("redirect_uri"),
        QStringLiteral("code_challenge"), QStringLiteral("code_challenge_method"), QStringLiteral("state"),
        QStringLiteral("resource"), QStringLiteral("scope"),
    };
    QStringList parts;
    if (authorizationEndpoint.hasQuery()) {
        const QString query = authorizationEndpoint.query(QUrl::FullyEncoded);
        for (const auto &part : query.split(QLatin1Char('&'))) {
            const auto equals = part.indexOf(QLatin1Char('='));
            const QString name = percentDecoded(equals < 0 ? QStringView(part) : QStringView(part).first(equals));
            // The name is decoded only for the comparison, so "sta%74e=1" is recognised as state
            // and dropped. A kept part goes on in its original encoding: "tenant=a%26b" stays as
            // it is.
            if (!replaced.contains(name.toLower()))
                parts.append(part);
        }
    }
    // Names are written as given and so must need no encoding. Encoded values are plain ASCII, so
    // fromLatin1 loses nothing.
    auto append = [&parts](const char *name, const QString &value) {
        parts.append(QString::fromLatin1(name) + QLatin1Char('=') + QString::fromLatin1(oauthPercentEncoded(value)));
    };
    append("response_type", QStringLiteral("code"));
    append("client_id", parameters.clientID);
    // The address is encoded once as a URL and once more as a value: a "%20" in it is sent as
    // "%2520", which one decoding by the server turns back into "%20".
    append("redirect_uri", parameters.redirectURL.toString(QUrl::FullyEncoded));
    append("code_challenge", parameters.codeChallenge);
    append("code_challenge_method", QStringLiteral("S256"));
    append("state", parameters.state);
    append("resource", parameters.resource);
    // Scopes travel as one value separated by blanks: read and write become "read%20write".
    if (!parameters.scopes.isEmpty())
        append("scope", parameters.scopes.join(QLatin1Char(' ')));

    QUrl url = authorizationEndpoint;
    url.setQuery(parts.join(QLatin1Char('&')), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

QString authorizationCodeFromCallback(const QUrl &callback, const QString &expectedState)
{
    const auto items = queryItems(callback);
    if (auto error = queryValue(QStringLiteral("error"), items))
        throw MCPAuthorizationError::oauthDenied(queryValue(QStringLiteral("error_description"), items).value_or(*error));
    const auto state = queryValue(QStringLiteral("state"), items);
    if (!state || *state != expectedState)
        throw MCPAuthorizationError::oauthStateMismatch();
    const auto code = queryValue(QStringLiteral("code"), items);
    // Both tests are needed: the first catches a missing code or one without "=", the second
    // "code=".
    if (!code || code->isEmpty())
        throw MCPAuthorizationError::oauthCallbackInvalid();
    return *code;
}

} // namespace tessary
