#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QHashFunctions>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <optional>
#include <vector>

namespace tessary {

// One header template of a provider. The value may hold "$SECRET", "$USERNAME", "$PASSWORD" and "$BASIC", filled
// from the stored credential when a request is built.
struct MCPAuthenticationHeader {
    QString name;
    QString value;

    bool operator==(const MCPAuthenticationHeader &) const = default;
    friend size_t qHash(const MCPAuthenticationHeader &header, size_t seed = 0)
    {
        return qHashMulti(seed, header.name, header.value);
    }

    // Throws JSONDecodeError.
    static MCPAuthenticationHeader fromJSON(const JSONValue &json);
    [[nodiscard]] JSONValue toJSON() const;
};

// OAuth client settings of a provider, read by the OAuth sign-in.
struct MCPOAuthClientConfiguration {
    std::optional<QString> clientID;
    std::optional<QUrl> clientMetadataURL;
    std::optional<QStringList> scopes;
    // How a pre-registered client authenticates at the token endpoint ("client_secret_basic", "none", ...).
    std::optional<QString> tokenEndpointAuthMethod;

    bool operator==(const MCPOAuthClientConfiguration &) const = default;
    friend size_t qHash(const MCPOAuthClientConfiguration &configuration, size_t seed = 0)
    {
        return qHashMulti(seed, configuration.clientID.value_or(QString()), configuration.clientID.has_value(),
                          configuration.clientMetadataURL.value_or(QUrl()), configuration.scopes.value_or(QStringList()),
                          configuration.scopes.has_value(), configuration.tokenEndpointAuthMethod.value_or(QString()));
    }

    // Throws JSONDecodeError.
    static MCPOAuthClientConfiguration fromJSON(const JSONValue &json);
    [[nodiscard]] JSONValue toJSON() const;
};

// One MCP server the program talks to.
struct MCPProvider {
    // How requests to a provider are authenticated.
    struct Authentication {
        // The strategies, in this order. Their stored (raw) values: "oauth", "providerBootstrap", "bearerToken",
        // "apiKeyHeader", "basic", "none".
        enum class Kind { oauth, providerBootstrap, bearer, apiKey, basic, none };

        Kind type = Kind::none;
        // Header templates; empty means the strategy's default headers.
        std::vector<MCPAuthenticationHeader> headers;
        std::optional<MCPOAuthClientConfiguration> oauth;

        Authentication() = default;
        // A strategy alone: no headers, no OAuth settings.
        Authentication(Kind kind) : type(kind) {}
        Authentication(Kind kind, std::vector<MCPAuthenticationHeader> templates,
                       std::optional<MCPOAuthClientConfiguration> oauthSettings = std::nullopt)
            : type(kind), headers(std::move(templates)), oauth(std::move(oauthSettings))
        {
        }

        bool operator==(const Authentication &) const = default;
        friend size_t qHash(const Authentication &authentication, size_t seed = 0)
        {
            seed = qHashMulti(seed, int(authentication.type), authentication.oauth.has_value());
            seed = qHashRange(authentication.headers.begin(), authentication.headers.end(), seed);
            return authentication.oauth ? qHash(*authentication.oauth, seed) : seed;
        }

        static const std::vector<Kind> &allKinds();
        [[nodiscard]] static QString rawValue(Kind kind);
        [[nodiscard]] static std::optional<Kind> kindFromRawValue(QStringView text);
        // True for `bearer` and `apiKey`.
        [[nodiscard]] static bool usesKey(Kind kind) { return kind == Kind::bearer || kind == Kind::apiKey; }

        // Reads the object form ({"type": raw value, "headers"?, "oauth"?}) or a bare string naming the strategy
        // ("Bearer key", "apiKey", "OAuth", ...). Throws JSONDecodeError; an unknown string gives
        // "Unsupported MCP authentication strategy <string>".
        static Authentication fromJSON(const JSONValue &json);
        // Always the object form; "headers" only when not empty, "oauth" only when present.
        [[nodiscard]] JSONValue toJSON() const;
    };

    QUuid id;
    QString name;
    QUrl endpoint;
    Authentication authentication;
    bool isBuiltIn = false;

    bool operator==(const MCPProvider &) const = default;
    friend size_t qHash(const MCPProvider &provider, size_t seed = 0)
    {
        return qHashMulti(seed, provider.id, provider.name, provider.endpoint, provider.authentication,
                          provider.isBuiltIn);
    }

    // Throws JSONDecodeError naming the member at fault.
    static MCPProvider fromJSON(const JSONValue &json);
    [[nodiscard]] JSONValue toJSON() const;
};

// Whether a URL may be used as an MCP or service endpoint (or probed): https to any host, http only to the
// loopback addresses 127.0.0.1, ::1 and localhost. Every other scheme, a URL without a host, and http to any
// other name are refused; "*.localhost" names are refused too, since the system resolver may send them to DNS and
// a key would then travel in clear text.
[[nodiscard]] bool isAllowedEndpointURL(const QUrl &url);

} // namespace tessary
