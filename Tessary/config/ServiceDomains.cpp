#include "Tessary/config/ServiceDomains.h"

#include "Tessary/mcp/MCPWireConstants.h"

#include <QString>

namespace tessary {

bool isServiceHost(QStringView host)
{
    const QString lowered = host.toString().toLower();
    const QLatin1String international(mcp::kInternationalSiteDomain);
    if (lowered == international || lowered.endsWith(QStringLiteral(".") + international))
        return true;
    return lowered == QLatin1String(mcp::kRegionalSiteDomain);
}

} // namespace tessary
