#pragma once

#include "Tessary/config/ProviderAccountConfiguration.h"
#include "Tessary/mcp/JSONValue.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// The pure steps of a managed account's browser sign-in: the values made for one sign-in, the state that the
// sign-in page receives, the authorization address, and the checks and lookups of the callback address.
namespace tessary {

class SiteDomain;

// The values made for one sign-in, all lower case and never stored.
struct NativeOAuthSecrets {
    // A random UUID's text: 36 characters.
    QString stateNonce;
    // Two random UUIDs' texts joined: 72 characters.
    QString codeVerifier;
    // The S256 challenge of the verifier: 43 characters.
    QString codeChallenge;

    [[nodiscard]] static NativeOAuthSecrets make();
    bool operator==(const NativeOAuthSecrets &) const = default;
};

// The state template with its placeholders replaced in every string value at any depth (member names and other
// values stay): "$CALLBACK_URL" by the callback address, then "$STATE_NONCE", then "$CODE_CHALLENGE".
[[nodiscard]] JSONValue filledStatePayload(const JSONValue &payload, const QString &callbackURL,
                                           const NativeOAuthSecrets &secrets);

// The state as it is sent: the filled payload as compact JSON (slashes unescaped). Throws
// ProviderAuthenticationError::authorizationStateTooLarge past `maxStateBytes` (512 when absent), and the
// encoder's JSONEncodeError for a number that is not finite.
[[nodiscard]] QByteArray encodedNativeOAuthState(const NativeOAuthConfiguration &configuration,
                                                 const NativeOAuthSecrets &secrets);

// The address the browser opens: `authorizationURL` moved to the site domain in use, with its own query kept and
// the state appended as the parameter `stateParameter`. Every byte outside the unreserved set is
// percent-encoded, so "+", "&" and "=" in the state survive. Throws ProviderAuthenticationError
// (authorizationStateTooLarge, invalidConfiguration).
[[nodiscard]] QUrl nativeAuthorizationURL(const NativeOAuthConfiguration &configuration,
                                          const NativeOAuthSecrets &secrets, SiteDomain &siteDomain);

// Whether a callback address belongs to the sign-in: its scheme equals `callbackScheme` without regard to
// letter case, and its host and path equal those of `callbackURL` exactly (no host on both sides counts as
// equal). Query and fragment are not looked at.
[[nodiscard]] bool isExpectedCallback(const QUrl &callback, const NativeOAuthConfiguration &configuration);

// The percent-decoded value of the first callback parameter whose name (without letter case) is one of `keys`:
// the query's parameters first, then the fragment's read as a query. None when no parameter matches or the
// matching one has no value.
[[nodiscard]] std::optional<QString> callbackValue(const QUrl &callback, const QStringList &keys);

// What a verified callback carries.
struct NativeOAuthCallbackResult {
    enum class Kind { credential, code };
    Kind kind = Kind::credential;
    QString value;
    bool operator==(const NativeOAuthCallbackResult &) const = default;
};

// Reads a callback address: it must be the expected one and carry the sign-in's nonce as "state" on both paths
// (any program can open a custom-scheme address on this system, so an address without the nonce is never
// trusted, not even its error text); then the provider's error, then the credential (no exchange) or the
// one-time code (with an exchange). Throws ProviderAuthenticationError: invalidCallback, provider,
// missingCredential, missingAuthorizationCode.
[[nodiscard]] NativeOAuthCallbackResult readNativeOAuthCallback(const QUrl &callback,
                                                                const NativeOAuthConfiguration &configuration,
                                                                const QString &stateNonce);

} // namespace tessary
