#include "Tessary/config/ServiceDomains.h"

#include "Tessary/mcp/SiteDomain.h"
#include "Tessary/platform/AppInfo.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace tessary {

namespace {

// "vemaris.com" -> "com.vemaris".
QString reversedDomain(const QString &domain)
{
    QStringList labels = domain.toLower().split(u'.');
    std::reverse(labels.begin(), labels.end());
    return labels.join(u'.');
}

} // namespace

bool isServiceHost(QStringView host)
{
    // The site's domains: the program's one instance holds the built-in ones; a test may run the site under test
    // names.
    const SiteDomain::Domains domains = SiteDomain::shared().domains();
    const QString lowered = host.toString().toLower();
    const QString international = domains.international.toLower();
    if (lowered == international || lowered.endsWith(QStringLiteral(".") + international))
        return true;
    return lowered == domains.regional.toLower();
}

bool isOwnCallbackScheme(QStringView scheme)
{
    static const QRegularExpression form(QStringLiteral("^[a-z][a-z0-9+.-]{0,63}$"));
    const QString lowered = scheme.toString().toLower();
    if (!form.match(lowered).hasMatch())
        return false;

    // The built-in domains, not those of a test site: the scheme a build registers does not move with the site.
    const SiteDomain::Domains domains = SiteDomain::builtInDomains();
    const QStringList bundleLabels = AppInfo::current().bundleId.toLower().split(u'.');
    QStringList reverseDomains{reversedDomain(domains.international), reversedDomain(domains.regional)};
    if (bundleLabels.size() > 1)
        reverseDomains.append(bundleLabels.mid(0, bundleLabels.size() - 1).join(u'.'));
    for (const QString &prefix : reverseDomains) {
        if (lowered == prefix || lowered.startsWith(prefix + u'.'))
            return true;
    }

    const QStringList names{bundleLabels.last(), domains.international.toLower().section(u'.', 0, 0)};
    return std::any_of(names.begin(), names.end(), [&](const QString &name) {
        return !name.isEmpty() && lowered.startsWith(name);
    });
}

} // namespace tessary
