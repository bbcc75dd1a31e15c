#pragma once

#include "Tessary/mcp/SiteDomain.h"

#include <QNetworkRequest>
#include <QUrl>

#include <chrono>
#include <map>
#include <memory>

class QWebSocket;

namespace tessary {

class Sleeper;

inline constexpr char kChatSocketUserAgent[] = "Vemaris/0.1.0";
inline constexpr qint64 kChatSocketLargestMessage = 4 * 1024 * 1024;
// How long the socket's opening handshake may take before the socket is aborted.
inline constexpr std::chrono::milliseconds kChatSocketHandshakeLimit{60000};

// The chat stream's socket address for a (site-domain rewritten) endpoint: "wss://ws.<site domain>/cable" on the
// regional domain when the endpoint's host ends with it, else on the international one; an endpoint on a loopback
// host (the QA override) keeps its own host and port, as ws for http and wss for https.
[[nodiscard]] QUrl chatStreamEndpoint(const QUrl &endpoint, const SiteDomain::Domains &domains);
// "https://<regional>" when the endpoint's host ends with the regional domain; "https://<international>" otherwise.
[[nodiscard]] QString chatSocketOrigin(const QUrl &endpoint, const SiteDomain::Domains &domains);

// Whether the credential of the provider at `endpoint` may go with the chat socket's request: only when the
// endpoint's own host is loopback (the QA override) or lies on one of the site domains. The socket always goes to
// the site's socket host, so a key that belongs to any other endpoint must never travel there.
[[nodiscard]] bool chatSocketMayCarryCredential(const QUrl &endpoint, const SiteDomain::Domains &domains);

// The socket request: the credential headers only when chatSocketMayCarryCredential, then "Origin" and
// "User-Agent", which replace any credential header of the same name.
[[nodiscard]] QNetworkRequest chatSocketRequest(const QUrl &endpoint, const SiteDomain::Domains &domains,
    const std::map<QString, QString> &credentialHeaders);

// Starts opening the chat socket with `request` (messages and frames up to kChatSocketLargestMessage) and aborts it
// when its handshake has neither finished nor failed `handshakeLimit` after the start, timed by `sleeper` (the
// socket itself ignores the request's transfer timeout). The wait ends as soon as the socket connects, disconnects
// or is deleted.
[[nodiscard]] std::unique_ptr<QWebSocket> openChatStreamSocket(const QNetworkRequest &request,
    std::shared_ptr<Sleeper> sleeper, std::chrono::milliseconds handshakeLimit = kChatSocketHandshakeLimit);

} // namespace tessary
