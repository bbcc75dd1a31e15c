#pragma once

#include "Tessary/mcp/SiteDomain.h"

#include <QNetworkRequest>
#include <QUrl>

#include <map>

namespace tessary {

inline constexpr char kChatSocketUserAgent[] = "Vemaris/0.1.0";
inline constexpr qint64 kChatSocketLargestMessage = 4 * 1024 * 1024;
inline constexpr int kChatSocketTimeoutMs = 60000;

// Whether a host is a loopback name the QA override may point at (127.0.0.1, ::1, localhost).
[[nodiscard]] bool isLoopbackHost(const QString &host);

// The chat stream's socket address for a (site-domain rewritten) endpoint: "wss://ws.<site domain>/cable" on the
// regional domain when the endpoint's host ends with it, else on the international one; an endpoint on a loopback
// host (the QA override) keeps its own host and port, as ws for http and wss for https.
[[nodiscard]] QUrl chatStreamEndpoint(const QUrl &endpoint, const SiteDomain::Domains &domains);
// "https://<regional>" when the endpoint's host ends with the regional domain; "https://<international>" otherwise.
[[nodiscard]] QString chatSocketOrigin(const QUrl &endpoint, const SiteDomain::Domains &domains);

// The socket request: 60 s, the credential headers only for the service's own socket host (or the loopback stand-in),
// then "Origin" and "User-Agent", which replace any credential header of the same name.
[[nodiscard]] QNetworkRequest chatSocketRequest(const QUrl &endpoint, const SiteDomain::Domains &domains,
    const std::map<QString, QString> &credentialHeaders);

} // namespace tessary
