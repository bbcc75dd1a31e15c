#pragma once

#include "Tessary/mcp/MCPProvider.h"
#include "Tessary/mcp/MCPStoredCredential.h"

#include <QString>
#include <QStringView>

#include <map>
#include <optional>
#include <vector>

namespace tessary {

// Header fields by name, each name exactly as configured: names that differ only in letter case stay
// separate fields.
using CredentialHeaderFields = std::map<QString, QString>;

// True when the text holds a character below 32 other than the tab, or the character 127.
[[nodiscard]] bool containsControlCharacters(QStringView text);

// Checks a configured or typed header: its name may use only letters, digits and "-" and may not be one
// the transport sets itself (or one that changes how a request is framed); its value may hold no control
// characters. Throws `MCPAuthorizationError::invalidHeader`.
void validateCustomHeader(const QString &name, const QString &value);

// Fills "$SECRET", "$USERNAME", "$PASSWORD" and "$BASIC" in every header from the credential. Throws
// `MCPAuthorizationError::invalidHeader` for an unsafe header, before or after filling, and
// `MCPAuthorizationError::missingCredential` when a value comes out empty or keeps a "$".
[[nodiscard]] CredentialHeaderFields fillCredentialPlaceholders(const std::vector<MCPAuthenticationHeader> &headers,
                                                                const std::optional<MCPStoredCredential> &credential,
                                                                const std::optional<QString> &basicToken);

// The credential header fields of every request to a provider, by its kind of authentication. Throws as
// `fillCredentialPlaceholders`, and `missingCredential` when the credential lacks what the kind needs.
[[nodiscard]] CredentialHeaderFields credentialHeaders(const MCPProvider::Authentication &authentication,
                                                       const std::optional<MCPStoredCredential> &credential);

} // namespace tessary
