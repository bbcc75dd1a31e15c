#pragma once

#include <QStringView>

namespace tessary {

// A host on the service's own domains (those of SiteDomain): the international site domain or any subdomain of it, or the
// regional site domain itself (its subdomains do not count). Compared in lower case.
[[nodiscard]] bool isServiceHost(QStringView host);

// A sign-in callback scheme of this program's own, which it may register itself to handle without taking a scheme
// over from other programs: a well-formed scheme (a letter, then letters, digits, "+", "-" or ".") that is the
// reverse-domain form of the program's or the service's domains ("com.vemaris", "com.vemaris.tessary",
// "eu.vemaris.signin"), or that begins with the program's or the service's name ("tessary-signin",
// "vemaris-tessary"). Compared in lower case. Well-known schemes (http, ssh, mailto, file, ...) never qualify.
[[nodiscard]] bool isOwnCallbackScheme(QStringView scheme);

} // namespace tessary
