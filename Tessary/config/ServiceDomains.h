#pragma once

#include <QStringView>

namespace tessary {

// A host on the service's own domains (those of SiteDomain): the international site domain or any subdomain of it, or the
// regional site domain itself (its subdomains do not count). Compared in lower case.
[[nodiscard]] bool isServiceHost(QStringView host);

} // namespace tessary
