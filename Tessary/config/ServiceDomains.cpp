#include "Tessary/config/ServiceDomains.h"

#include "Tessary/mcp/SiteDomain.h"

#include <QString>

namespace tessary {

bool isServiceHost(QStringView host)
{
#ifdef TESSARY_TEST_HOOKS
    // Test builds may run the site under test names; the host rule follows whatever the site uses.
    const SiteDomain::Domains domains = SiteDomain::shared().domains();
#else
    const SiteDomain::Domains domains = SiteDomain::builtInDomains();
#endif
    const QString lowered = host.toString().toLower();
    const QString international = domains.international.toLower();
    if (lowered == international || lowered.endsWith(QStringLiteral(".") + international))
        return true;
    return lowered == domains.regional.toLower();
}

} // namespace tessary
