/*
 * Builds an MCP client whose provider has the given service's endpoint and whose credential holds
 * its key, so tests can open a session on it directly.
 */
#pragma once

#include "Tessary/mcp/MCPClient.h"
#include "tests/qaservice/QAService.h"

#include <memory>

namespace tessary::test {

// An MCP client of the local stand-in, signed in with its bearer key.
inline std::unique_ptr<MCPClient> standInClient(const QAService &service)
{
    MCPProvider provider;
    provider.id = QUuid::createUuid();
    provider.name = QStringLiteral("Stand-in");
    provider.endpoint = service.httpEndpoint();
    provider.authentication = MCPProvider::Authentication(MCPProvider::Authentication::Kind::bearer);
    MCPStoredCredential credential;
    credential.secret = service.key();
    MCPCredentialServices services = standardMCPCredentialServices();
    // Replaces just the header step of the standard services. It needs a stored credential with a
    // secret, which the one filled above has.
    services.credentialHeaders = [](const MCPProvider::Authentication &, const std::optional<MCPStoredCredential> &stored) {
        return QList<std::pair<QString, QString>>{{QStringLiteral("Authorization"), u"Bearer " + *stored->secret}};
    };
    return std::make_unique<MCPClient>(provider, credential, services);
}

} // namespace tessary::test
