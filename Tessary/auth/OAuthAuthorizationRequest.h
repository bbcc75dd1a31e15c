#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// The browser half of an OAuth sign-in: the authorization URL sent to the browser and the reading of the
// callback that comes back to the loopback receiver.
namespace tessary {

// One item of a URL query, form-decoded ("%2B" is "+", a bare "+" a blank); `value` is none for an item
// without "=".
struct OAuthQueryItem {
    QString name;
    std::optional<QString> value;

    bool operator==(const OAuthQueryItem &) const = default;
};

// The items of a URL's query, in order; none for a URL without a query.
[[nodiscard]] QList<OAuthQueryItem> queryItems(const QUrl &url);

// The value of the first item named exactly `name` (letter case counts); none when there is no such item
// or it has no value.
[[nodiscard]] std::optional<QString> queryValue(const QString &name, const QList<OAuthQueryItem> &items);

// The first list that is not empty, each scope kept at its first position only; empty when all are.
[[nodiscard]] QStringList chooseScopes(const QStringList &challenge, const QStringList &configured,
                                       const QStringList &resourceSupported, const QStringList &serverSupported);

// The resource indicator (RFC 8707): the protected resource's own name when it gives one (trimmed),
// otherwise the MCP endpoint's address.
[[nodiscard]] QString resourceIndicator(const std::optional<QString> &metadataResource, const QUrl &endpoint);

struct OAuthAuthorizationParameters {
    QString clientID;
    QUrl redirectURL;
    QString codeChallenge;
    QString state;
    QString resource;
    QStringList scopes;
};

// The authorization endpoint with the request's parameters: its own query items are kept, except those
// named like one of the eight parameters in any letter case, which are replaced; then response_type, client_id,
// redirect_uri, code_challenge, code_challenge_method (S256), state, resource and scope (left out without
// scopes) are appended in that order, each value encoded outside the unreserved characters. None when no
// URL can be formed.
[[nodiscard]] std::optional<QUrl> authorizationURL(const QUrl &authorizationEndpoint,
                                                   const OAuthAuthorizationParameters &parameters);

// Reads the browser's callback: an "error" item ends in oauthDenied (with error_description, else the
// error code), then a missing or different state (compared exactly) in oauthStateMismatch, then a missing
// or empty code in oauthCallbackInvalid. Returns the authorization code; throws MCPAuthorizationError.
[[nodiscard]] QString authorizationCodeFromCallback(const QUrl &callback, const QString &expectedState);

} // namespace tessary
