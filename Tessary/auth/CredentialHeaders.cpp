#include "Tessary/auth/CredentialHeaders.h"

#include "Tessary/auth/MCPAuthorizationError.h"

#include <array>

namespace tessary {

namespace {

using Kind = MCPProvider::Authentication::Kind;

constexpr char kControlCharactersReason[] = "control characters are not allowed";

// Headers the MCP transport sets itself, and headers that change how a request is framed or travels
// (a typed header must never smuggle a second body or end the connection early). Lower case.
constexpr std::array<const char *, 17> kReservedHeaderNames = {
    "accept", "content-length", "content-type", "cookie", "host", "mcp-protocol-version", "mcp-session-id",
    "origin", "user-agent",
    "transfer-encoding", "connection", "keep-alive", "te", "trailer", "upgrade", "expect", "content-encoding",
};
// Every "Proxy-…" header is for the proxy on the way, never for the server.
constexpr char kReservedHeaderPrefix[] = "proxy-";

bool isAllowedNameCharacter(QChar character)
{
    const char16_t unit = character.unicode();
    return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') || (unit >= u'0' && unit <= u'9')
        || unit == u'-';
}

bool isReservedHeaderName(const QString &name)
{
    const QString lowered = name.toLower();
    if (lowered.startsWith(QLatin1String(kReservedHeaderPrefix)))
        return true;
    return std::any_of(kReservedHeaderNames.begin(), kReservedHeaderNames.end(),
                       [&](const char *reserved) { return lowered == QLatin1String(reserved); });
}

bool isAllowedHeaderName(const QString &name)
{
    return !name.isEmpty() && std::all_of(name.begin(), name.end(), isAllowedNameCharacter) && !isReservedHeaderName(name);
}

// A secret, user name or token may bring control characters of its own (a key file ending in CR LF, a
// pasted key): a filled value is checked again, so nothing reaches a request line unchecked.
void requireNoControlCharacters(const QString &value)
{
    if (containsControlCharacters(value))
        throw MCPAuthorizationError::invalidHeader(QString::fromLatin1(kControlCharactersReason));
}

QString basicToken(const QString &username, const QString &password)
{
    return QString::fromLatin1((username + QLatin1Char(':') + password).toUtf8().toBase64());
}

const std::vector<MCPAuthenticationHeader> &headersOrDefault(const std::vector<MCPAuthenticationHeader> &headers,
                                                             const std::vector<MCPAuthenticationHeader> &fallback)
{
    return headers.empty() ? fallback : headers;
}

bool hasNonEmptySecret(const std::optional<MCPStoredCredential> &credential)
{
    return credential && credential->secret && !credential->secret->isEmpty();
}

} // namespace

bool containsControlCharacters(QStringView text)
{
    // Every control character lies below U+0080, so UTF-16 units stand for scalars here.
    return std::any_of(text.begin(), text.end(), [](QChar character) {
        const char16_t unit = character.unicode();
        return (unit < 32 && unit != u'\t') || unit == 127;
    });
}

void validateCustomHeader(const QString &name, const QString &value)
{
    if (!isAllowedHeaderName(name))
        throw MCPAuthorizationError::invalidHeader(name);
    requireNoControlCharacters(value);
}

CredentialHeaderFields fillCredentialPlaceholders(const std::vector<MCPAuthenticationHeader> &headers,
                                                  const std::optional<MCPStoredCredential> &credential,
                                                  const std::optional<QString> &basic)
{
    const auto part = [&](std::optional<QString> MCPStoredCredential::*member) {
        return credential ? (*credential).*member : std::nullopt;
    };
    // In this order, each on the result of the one before.
    const std::array<std::pair<QLatin1String, QString>, 4> replacements = {{
        {QLatin1String("$SECRET"), part(&MCPStoredCredential::secret).value_or(QString())},
        {QLatin1String("$USERNAME"), part(&MCPStoredCredential::username).value_or(QString())},
        {QLatin1String("$PASSWORD"), part(&MCPStoredCredential::password).value_or(QString())},
        {QLatin1String("$BASIC"), basic.value_or(QString())},
    }};

    CredentialHeaderFields fields;
    for (const MCPAuthenticationHeader &header : headers) {
        validateCustomHeader(header.name, header.value);
        QString value = header.value;
        for (const auto &[placeholder, replacement] : replacements)
            value.replace(placeholder, replacement);
        if (value.isEmpty() || value.contains(QLatin1Char('$')))
            throw MCPAuthorizationError::missingCredential();
        requireNoControlCharacters(value);
        fields.insert_or_assign(header.name, value);
    }
    return fields;
}

CredentialHeaderFields credentialHeaders(const MCPProvider::Authentication &authentication,
                                         const std::optional<MCPStoredCredential> &credential)
{
    static const std::vector<MCPAuthenticationHeader> bearerDefault = {
        {QStringLiteral("Authorization"), QStringLiteral("Bearer $SECRET")}};
    static const std::vector<MCPAuthenticationHeader> apiKeyDefault = {
        {QStringLiteral("X-Api-Key"), QStringLiteral("$SECRET")}};
    static const std::vector<MCPAuthenticationHeader> basicDefault = {
        {QStringLiteral("Authorization"), QStringLiteral("Basic $BASIC")}};

    switch (authentication.type) {
    case Kind::oauth: {
        // The token set alone decides: custom headers are not sent to an OAuth provider.
        if (!credential || !credential->oauth || credential->oauth->accessToken.isEmpty())
            throw MCPAuthorizationError::missingCredential();
        const QString &accessToken = credential->oauth->accessToken;
        requireNoControlCharacters(accessToken);
        return {{QStringLiteral("Authorization"), QStringLiteral("Bearer ") + accessToken}};
    }
    case Kind::providerBootstrap:
    case Kind::bearer:
        if (!hasNonEmptySecret(credential))
            throw MCPAuthorizationError::missingCredential();
        return fillCredentialPlaceholders(headersOrDefault(authentication.headers, bearerDefault), credential,
                                          std::nullopt);
    case Kind::apiKey:
        if (!hasNonEmptySecret(credential))
            throw MCPAuthorizationError::missingCredential();
        return fillCredentialPlaceholders(headersOrDefault(authentication.headers, apiKeyDefault), credential,
                                          std::nullopt);
    case Kind::basic:
        if (!credential || !credential->username || !credential->password)
            throw MCPAuthorizationError::missingCredential();
        return fillCredentialPlaceholders(headersOrDefault(authentication.headers, basicDefault), credential,
                                          basicToken(*credential->username, *credential->password));
    case Kind::none:
        return {};
    }
    return {};
}

} // namespace tessary
