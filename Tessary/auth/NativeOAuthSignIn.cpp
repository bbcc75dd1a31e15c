/*
 * Carries a browser sign-in from fresh random values to a checked callback. The nonce and the
 * challenge are filled into the configured state template, which travels as one JSON text in a
 * single query parameter of the authorization address; the verifier itself is not put there. The
 * callback is then tested for address, nonce and provider error, in that order, before a
 * credential or code is taken from it. The secrets used to build the address must be kept until
 * the callback arrives, because its nonce is compared with theirs.
 */
#include "Tessary/auth/NativeOAuthSignIn.h"

#include "Tessary/auth/OAuthFormEncoding.h"
#include "Tessary/auth/PKCE.h"
#include "Tessary/auth/ProviderAuthenticationError.h"
#include "Tessary/mcp/SiteDomain.h"

#include <QSet>
#include <QUrlQuery>
#include <QUuid>

namespace tessary {

namespace {

using Case = ProviderAuthenticationError::Case;

QString lowercaseUUIDText()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

// Builds a filled copy by recursion and leaves the template unchanged. The three replacements run
// one after another on the same string, so placeholder text inside the inserted callback address
// would be filled by the later two. A string may mix text and placeholders: "n=$STATE_NONCE"
// becomes "n=" followed by the nonce.
JSONValue replacingPlaceholders(const JSONValue &value, const QString &callbackURL, const NativeOAuthSecrets &secrets)
{
    if (const auto text = value.asString()) {
        QString replaced = *text;
        replaced.replace(QStringLiteral("$CALLBACK_URL"), callbackURL);
        replaced.replace(QStringLiteral("$STATE_NONCE"), secrets.stateNonce);
        replaced.replace(QStringLiteral("$CODE_CHALLENGE"), secrets.codeChallenge);
        return JSONValue(replaced);
    }
    if (const auto *array = value.asArray()) {
        JSONValue::Array elements;
        elements.reserve(array->size());
        for (const JSONValue &element : *array)
            elements.push_back(replacingPlaceholders(element, callbackURL, secrets));
        return JSONValue(std::move(elements));
    }
    if (const auto *object = value.asObject()) {
        JSONValue::Object members;
        for (const auto &[name, member] : *object)
            members.emplace(name, replacingPlaceholders(member, callbackURL, secrets));
        return JSONValue(std::move(members));
    }
    return value;
}

// The parameters of a query text in order, names and values percent-decoded; none for a missing text.
QList<std::pair<QString, QString>> queryItems(const QString &encodedQuery)
{
    return QUrlQuery(encodedQuery).queryItems(QUrl::FullyDecoded);
}

} // namespace

NativeOAuthSecrets NativeOAuthSecrets::make()
{
    NativeOAuthSecrets secrets;
    secrets.stateNonce = lowercaseUUIDText();
    // PKCE wants a verifier of 43 to 128 characters. One UUID text has only 36, two give 72, and
    // hex digits and hyphens are all allowed in it.
    secrets.codeVerifier = lowercaseUUIDText() + lowercaseUUIDText();
    secrets.codeChallenge = pkceChallenge(secrets.codeVerifier);
    return secrets;
}

JSONValue filledStatePayload(const JSONValue &payload, const QString &callbackURL, const NativeOAuthSecrets &secrets)
{
    return replacingPlaceholders(payload, callbackURL, secrets);
}

QByteArray encodedNativeOAuthState(const NativeOAuthConfiguration &configuration, const NativeOAuthSecrets &secrets)
{
    const QByteArray encoded =
        filledStatePayload(configuration.statePayload, configuration.callbackURL.text, secrets).serialized();
    const qint64 limit = configuration.maxStateBytes.value_or(NativeOAuthConfiguration::kDefaultMaxStateBytes);
    // The limit counts the bytes of the filled JSON before percent-encoding, and a state of
    // exactly the limit passes: with 512, 512 bytes are sent and 513 throw. The parameter in the
    // address can be longer, since a quote is one byte here and three as "%22".
    if (encoded.size() > limit)
        throw ProviderAuthenticationError(Case::authorizationStateTooLarge);
    return encoded;
}

QUrl nativeAuthorizationURL(const NativeOAuthConfiguration &configuration, const NativeOAuthSecrets &secrets,
                            SiteDomain &siteDomain)
{
    const QByteArray state = encodedNativeOAuthState(configuration, secrets);
    // The encoder writes UTF-8 from valid text, so this only guards against a writer fault.
    const QString stateText = QString::fromUtf8(state);
    if (stateText.toUtf8() != state)
        throw ProviderAuthenticationError(Case::invalidConfiguration);

    QUrl url = siteDomain.rewrite(configuration.authorizationURL.url);
    if (!url.isValid() || url.scheme().isEmpty())
        throw ProviderAuthenticationError(Case::invalidConfiguration);
    // The query is taken in encoded form so that an escape such as "%26" in a configured value
    // stays an escape and does not become a separator.
    QByteArray query = url.query(QUrl::FullyEncoded).toLatin1();
    if (!query.isEmpty())
        query += '&';
    query += oauthPercentEncoded(configuration.stateParameter) + '=' + oauthPercentEncoded(stateText);
    // Strict mode expects text that is already encoded and makes the URL invalid on a character
    // that may not stand there; the check below turns that into an error.
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    if (!url.isValid())
        throw ProviderAuthenticationError(Case::invalidConfiguration);
    return url;
}

bool isExpectedCallback(const QUrl &callback, const NativeOAuthConfiguration &configuration)
{
    // The empty scheme is refused on its own, because it would otherwise equal an empty
    // `callbackScheme`.
    if (callback.scheme().isEmpty()
        || callback.scheme().compare(configuration.callbackScheme, Qt::CaseInsensitive) != 0)
        return false;
    const QUrl &expected = configuration.callbackURL.url;
    // QUrl gives an empty host both for none and for an empty one; either way both sides must agree.
    if (callback.host(QUrl::FullyEncoded) != expected.host(QUrl::FullyEncoded))
        return false;
    // Nothing is normalised here: "/done" and "/done/" are different paths.
    return callback.path(QUrl::FullyEncoded) == expected.path(QUrl::FullyEncoded);
}

// The order of the address decides, not the order of `keys`: with the keys a and b, "?b=2&a=1"
// gives "2". The first matching name ends the search even when its value is empty, so
// "?code=&code=x" gives none. QUrlQuery leaves a "+" as it is, so a "+" in a value is not read as
// a blank.
std::optional<QString> callbackValue(const QUrl &callback, const QStringList &keys)
{
    QSet<QString> names;
    for (const QString &key : keys)
        names.insert(key.toLower());
    auto items = queryItems(callback.query(QUrl::FullyEncoded));
    if (callback.hasFragment())
        items += queryItems(callback.fragment(QUrl::FullyEncoded));
    for (const auto &[name, value] : items) {
        if (names.contains(name.toLower()))
            return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
    }
    return std::nullopt;
}

NativeOAuthCallbackResult readNativeOAuthCallback(const QUrl &callback, const NativeOAuthConfiguration &configuration,
                                                  const QString &stateNonce)
{
    if (!isExpectedCallback(callback, configuration))
        throw ProviderAuthenticationError(Case::invalidCallback);
    // What must come back as "state" is the bare nonce, not the whole JSON text that was sent. The
    // comparison counts letter case.
    const auto state = callbackValue(callback, {QStringLiteral("state")});
    if (!state || *state != stateNonce)
        throw ProviderAuthenticationError(Case::invalidCallback);
    // An error parameter with an empty value counts as none, and reading goes on to the credential
    // or code.
    if (const auto error = callbackValue(callback, configuration.errorKeys))
        throw ProviderAuthenticationError::provider(*error);
    // Whether an exchange is configured decides which keys are searched, so a callback that
    // carries only the other kind of value ends in the missing error.
    if (!configuration.exchange) {
        const auto credential = callbackValue(callback, configuration.credentialKeys);
        if (!credential)
            throw ProviderAuthenticationError(Case::missingCredential);
        return {NativeOAuthCallbackResult::Kind::credential, *credential};
    }
    // "code" stands in only when `codeKeys` is absent. A list that is present but empty matches no
    // name and ends in missingAuthorizationCode.
    const auto code = callbackValue(callback, configuration.codeKeys.value_or(QStringList{QStringLiteral("code")}));
    if (!code)
        throw ProviderAuthenticationError(Case::missingAuthorizationCode);
    return {NativeOAuthCallbackResult::Kind::code, *code};
}

} // namespace tessary
