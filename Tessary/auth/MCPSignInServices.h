#pragma once

#include "Tessary/auth/KeychainStore.h"
#include "Tessary/mcp/MCPCredentialServices.h"
#include "Tessary/platform/async/Sleeper.h"

namespace tessary {

// What the MCP client needs from the sign-in library: the credential headers of each kind of
// authentication, the OAuth token refresh (expiry reckoned on `clock`, which must outlive the services), and
// saving a renewed credential to `keychain`.
[[nodiscard]] MCPCredentialServices signInCredentialServices(KeychainStore keychain, const Clock &clock = systemClock());

// Makes them the services of every MCP client; called once at start-up.
void installSignInCredentialServices(KeychainStore keychain);

} // namespace tessary
