/*
 * Turns stored credentials into keychain text and back, and judges whether one can authenticate.
 * Writing goes from fields to JSON to base64 behind a prefix; reading reverses this, and the
 * prefix alone decides whether the text is taken as that form or as a plain secret. The JSON
 * readers throw, while the keychain reader turns their decode errors into an empty result. An item
 * that reads but holds nothing is a different case: it gives a credential that the usability check
 * then refuses.
 */
#include "Tessary/mcp/MCPStoredCredential.h"

#include "Tessary/mcp/JSONMembers.h"
#include "Tessary/mcp/StrictBase64.h"
#include "Tessary/platform/TextForms.h"

namespace tessary {

MCPOAuthCredential MCPOAuthCredential::fromJSON(const JSONValue &json)
{
    const json::MemberReader reader(json, "MCPOAuthCredential");
    MCPOAuthCredential credential;
    credential.accessToken = reader.string("accessToken");
    credential.tokenType = reader.string("tokenType");
    credential.refreshToken = reader.optionalString("refreshToken");
    // Counted from 2001, not 1970: 86400 means 2001-01-02 00:00:00 UTC. A Unix time stored here
    // would land 978307200 seconds too late.
    if (const auto seconds = reader.optionalNumber("expiresAt"))
        credential.expiresAt = dateFromReferenceSeconds(*seconds);
    credential.scope = reader.optionalString("scope");
    credential.tokenEndpoint = reader.url("tokenEndpoint");
    credential.clientID = reader.string("clientID");
    credential.clientSecret = reader.optionalString("clientSecret");
    credential.resource = reader.string("resource");
    credential.tokenEndpointAuthMethod = reader.optionalString("tokenEndpointAuthMethod");
    return credential;
}

JSONValue MCPOAuthCredential::toJSON() const
{
    JSONValue::Object object;
    object.emplace(QStringLiteral("accessToken"), accessToken);
    object.emplace(QStringLiteral("tokenType"), tokenType);
    if (refreshToken)
        object.emplace(QStringLiteral("refreshToken"), *refreshToken);
    // Must use the same 2001 epoch as the reader, or the expiry would shift with each save and
    // load.
    if (expiresAt)
        object.emplace(QStringLiteral("expiresAt"), referenceSeconds(*expiresAt));
    if (scope)
        object.emplace(QStringLiteral("scope"), *scope);
    object.emplace(QStringLiteral("tokenEndpoint"), json::urlText(tokenEndpoint));
    object.emplace(QStringLiteral("clientID"), clientID);
    if (clientSecret)
        object.emplace(QStringLiteral("clientSecret"), *clientSecret);
    object.emplace(QStringLiteral("resource"), resource);
    if (tokenEndpointAuthMethod)
        object.emplace(QStringLiteral("tokenEndpointAuthMethod"), *tokenEndpointAuthMethod);
    return object;
}

MCPStoredCredential MCPStoredCredential::fromJSON(const JSONValue &json)
{
    const json::MemberReader reader(json, "MCPStoredCredential");
    MCPStoredCredential credential;
    credential.secret = reader.optionalString("secret");
    credential.username = reader.optionalString("username");
    credential.password = reader.optionalString("password");
    // A malformed token set throws and so discards the whole credential, even when a secret was
    // already read.
    if (const JSONValue *oauth = reader.optional("oauth"))
        credential.oauth = MCPOAuthCredential::fromJSON(*oauth);
    credential.mintedBySignIn = reader.optionalBoolean("mintedBySignIn");
    return credential;
}

JSONValue MCPStoredCredential::toJSON() const
{
    JSONValue::Object object;
    if (secret)
        object.emplace(QStringLiteral("secret"), *secret);
    if (username)
        object.emplace(QStringLiteral("username"), *username);
    if (password)
        object.emplace(QStringLiteral("password"), *password);
    if (oauth)
        object.emplace(QStringLiteral("oauth"), oauth->toJSON());
    // Written whenever it is set, so a stored false stays distinct from an absent flag.
    if (mintedBySignIn)
        object.emplace(QStringLiteral("mintedBySignIn"), *mintedBySignIn);
    return object;
}

QString MCPStoredCredential::keychainValue() const
{
    // Base64 is pure ASCII, so the Latin-1 conversion loses nothing. A credential with no fields
    // serializes to {} and gives the prefix followed by "e30=".
    return QLatin1String(kKeychainPrefix) + QString::fromLatin1(toJSON().serialized().toBase64());
}

std::optional<MCPStoredCredential> MCPStoredCredential::fromKeychainValue(QStringView text)
{
    const QLatin1String prefix(kKeychainPrefix);
    // Tested on the text as it came, so a space before the prefix makes the whole item count as a
    // plain secret.
    if (text.startsWith(prefix, Qt::CaseSensitive)) {
        // Nothing is trimmed: a line break after the base64 makes the item unreadable, not a plain secret.
        const auto bytes = decodeStrictBase64(text.sliced(prefix.size()));
        if (!bytes)
            return std::nullopt;
        const auto json = JSONValue::tryParse(*bytes);
        if (!json)
            return std::nullopt;
        try {
            // Valid JSON of the wrong shape ends here as well, with the same empty result as bad
            // base64.
            return fromJSON(*json);
        } catch (const JSONDecodeError &) {
            return std::nullopt;
        }
    }
    MCPStoredCredential credential;
    const QString trimmed = text.trimmed().toString();
    // Blank text leaves the secret unset rather than empty, while a key with spaces or a line
    // break around it is stored without them.
    if (!trimmed.isEmpty())
        credential.secret = trimmed;
    return credential;
}

bool MCPStoredCredential::isUsable() const
{
    // Expiry is not looked at, so a set with an expired access token still counts. One with an
    // empty token falls through to the other fields.
    if (oauth && !oauth->accessToken.isEmpty())
        return true;
    if (secret && !secret->isEmpty())
        return true;
    // A user name whose password is absent is not enough.
    return username && !username->isEmpty() && password.has_value();
}

} // namespace tessary
