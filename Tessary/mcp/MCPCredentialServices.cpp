/*
 * Holds one program-wide set of credential services, which the setter replaces whole and the
 * getter lends by reference.
 */
#include "Tessary/mcp/MCPCredentialServices.h"

namespace tessary {

namespace {

MCPCredentialServices &standardServices()
{
    // Built on first use; until the setter runs, its functions are empty and `renewals` is null.
    static MCPCredentialServices services;
    return services;
}

} // namespace

void setStandardMCPCredentialServices(MCPCredentialServices services)
{
    standardServices() = std::move(services);
}

const MCPCredentialServices &standardMCPCredentialServices()
{
    return standardServices();
}

} // namespace tessary
