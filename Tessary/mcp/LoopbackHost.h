#pragma once

#include <QString>

class QUrl;

namespace tessary {

// Whether a host is one of the loopback names 127.0.0.1, ::1 and localhost (any letter case; an IPv6 literal comes
// without its brackets, as QUrl::host() gives it). "*.localhost" names are not: the system resolver may send them
// to DNS.
[[nodiscard]] bool isLoopbackHost(const QString &host);

// Whether a URL is plain http to a loopback host: traffic that never leaves this computer (a service running here,
// such as a local test server). Service endpoints and media links accept it where they otherwise ask for https;
// plain http to any other host never is.
[[nodiscard]] bool isLoopbackHTTPURL(const QUrl &url);

} // namespace tessary
