/*
 * Turns the JSON answers of OAuth servers into typed values, all or nothing. Each `fromJSON` makes
 * a `MemberReader`, makes sure that it holds an object, reads the members and asks `failed()` once
 * at the end, so that test must stay behind the last read. A null member counts as missing, and
 * members that are not asked for are ignored.
 */
#include "Tessary/auth/OAuthMetadata.h"

#include "Tessary/mcp/JSONMembers.h"

#include <cmath>

namespace tessary {

namespace {

// One member of a document being read: absent (missing or null), present with the wanted kind, or of the
// wrong kind, which spoils the whole document.
class MemberReader {
public:
    // Keeps a pointer into `json`, not a copy, so the document must outlive the reader.
    explicit MemberReader(const JSONValue &json) : m_object(json.asObject()) {}

    [[nodiscard]] bool isObject() const { return m_object != nullptr; }
    [[nodiscard]] bool failed() const { return m_failed; }

    std::optional<QString> text(const QString &key)
    {
        const JSONValue *value = member(key);
        if (!value)
            return std::nullopt;
        if (auto text = value->asString())
            return text;
        // None is returned for a missing member and for one of the wrong kind; only this flag
        // tells them apart.
        m_failed = true;
        return std::nullopt;
    }

    // An empty array is a present, empty list and not a failure. One element that is not text, as
    // in ["a", 1], spoils the document instead of being skipped.
    std::optional<QStringList> texts(const QString &key)
    {
        const JSONValue *value = member(key);
        if (!value)
            return std::nullopt;
        const auto *array = value->asArray();
        if (!array) {
            m_failed = true;
            return std::nullopt;
        }
        QStringList list;
        for (const auto &element : *array) {
            auto text = element.asString();
            if (!text) {
                m_failed = true;
                return std::nullopt;
            }
            list.append(*text);
        }
        return list;
    }

    // A member of the wrong kind has already set the flag in `text`; what is added here is the
    // failure for text that does not read as a URL.
    std::optional<QUrl> url(const QString &key)
    {
        auto value = text(key);
        if (!value)
            return std::nullopt;
        auto url = oauthURLFromText(*value);
        if (!url)
            m_failed = true;
        return url;
    }

    std::optional<double> number(const QString &key)
    {
        const JSONValue *value = member(key);
        if (!value)
            return std::nullopt;
        auto number = value->asNumber();
        // A number that is not finite is still returned, but the flag makes the caller discard the
        // whole result.
        if (!number || !std::isfinite(*number))
            m_failed = true;
        return number;
    }

    // Keeps three answers apart: true, false and not stated. A plain bool would merge the last
    // two.
    std::optional<bool> flag(const QString &key)
    {
        const JSONValue *value = member(key);
        if (!value)
            return std::nullopt;
        auto flag = value->asBool();
        if (!flag)
            m_failed = true;
        return flag;
    }

    // A required member that is missing spoils the document as well.
    template<typename T>
    T required(std::optional<T> value)
    {
        // The empty T only lets the remaining members be read; the flag ensures that it is never
        // handed out. Being present is enough: an empty text or list passes.
        if (!value) {
            m_failed = true;
            return T{};
        }
        return *value;
    }

private:
    const JSONValue *member(const QString &key) const
    {
        // Uses `m_object` without a test, so `isObject()` must have been true before any member is
        // read.
        const auto found = m_object->find(key);
        if (found == m_object->end() || found->second.isNull())
            return nullptr;
        return &found->second;
    }

    const JSONValue::Object *m_object;
    // Never set back, so one bad member counts however many good ones follow.
    bool m_failed = false;
};

} // namespace

std::optional<QUrl> oauthURLFromText(const QString &text)
{
    return json::parseURL(text);
}

std::optional<OAuthProtectedResourceMetadata> OAuthProtectedResourceMetadata::fromJSON(const JSONValue &json)
{
    MemberReader reader(json);
    if (!reader.isObject())
        return std::nullopt;
    OAuthProtectedResourceMetadata metadata;
    metadata.resource = reader.text(QStringLiteral("resource"));
    // `texts` treats a missing member as harmless, and `required` around it makes that a failure.
    // An empty "authorization_servers" list passes, so users of the result must expect no servers.
    metadata.authorizationServers = reader.required(reader.texts(QStringLiteral("authorization_servers")));
    metadata.scopesSupported = reader.texts(QStringLiteral("scopes_supported"));
    if (reader.failed())
        return std::nullopt;
    return metadata;
}

std::optional<OAuthAuthorizationServerMetadata> OAuthAuthorizationServerMetadata::fromJSON(const JSONValue &json)
{
    MemberReader reader(json);
    if (!reader.isObject())
        return std::nullopt;
    OAuthAuthorizationServerMetadata metadata;
    metadata.issuer = reader.text(QStringLiteral("issuer"));
    // Only the two endpoints must be there. The optional members may be missing, yet one of the
    // wrong kind still rejects the whole document.
    metadata.authorizationEndpoint = reader.required(reader.url(QStringLiteral("authorization_endpoint")));
    metadata.tokenEndpoint = reader.required(reader.url(QStringLiteral("token_endpoint")));
    metadata.registrationEndpoint = reader.url(QStringLiteral("registration_endpoint"));
    metadata.scopesSupported = reader.texts(QStringLiteral("scopes_supported"));
    metadata.codeChallengeMethodsSupported = reader.texts(QStringLiteral("code_challenge_methods_supported"));
    metadata.clientIDMetadataDocumentSupported = reader.flag(QStringLiteral("client_id_metadata_document_supported"));
    if (reader.failed())
        return std::nullopt;
    return metadata;
}

std::optional<OAuthRegistrationResponse> OAuthRegistrationResponse::fromJSON(const JSONValue &json)
{
    MemberReader reader(json);
    if (!reader.isObject())
        return std::nullopt;
    OAuthRegistrationResponse response;
    // The client id is the only member that must be present; without a "client_secret" the answer
    // is accepted and `clientSecret` stays none.
    response.clientID = reader.required(reader.text(QStringLiteral("client_id")));
    response.clientSecret = reader.text(QStringLiteral("client_secret"));
    response.tokenEndpointAuthMethod = reader.text(QStringLiteral("token_endpoint_auth_method"));
    if (reader.failed())
        return std::nullopt;
    return response;
}

std::optional<OAuthTokenResponse> OAuthTokenResponse::fromJSON(const JSONValue &json)
{
    MemberReader reader(json);
    if (!reader.isObject())
        return std::nullopt;
    OAuthTokenResponse response;
    response.accessToken = reader.required(reader.text(QStringLiteral("access_token")));
    response.tokenType = reader.text(QStringLiteral("token_type"));
    response.refreshToken = reader.text(QStringLiteral("refresh_token"));
    // This is a lifetime in seconds as the server sent it, not a point in time; no clock is read
    // here.
    response.expiresIn = reader.number(QStringLiteral("expires_in"));
    // Stays one text as received, unlike "scopes_supported", which is an array in the metadata
    // documents.
    response.scope = reader.text(QStringLiteral("scope"));
    if (reader.failed())
        return std::nullopt;
    return response;
}

} // namespace tessary
