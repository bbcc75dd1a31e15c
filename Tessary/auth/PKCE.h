#pragma once

#include <QString>

// Random values and the S256 code challenge of OAuth sign-ins (RFC 7636).
namespace tessary {

// `byteCount` bytes of the system's secure random generator as base64url without padding
// (32 bytes give 43 characters, 48 bytes give 64).
[[nodiscard]] QString randomURLSafeString(int byteCount);

// The S256 challenge of a PKCE verifier: SHA-256 of its UTF-8 bytes as base64url without padding.
[[nodiscard]] QString pkceChallenge(const QString &verifier);

} // namespace tessary
