#pragma once

#include "Tessary/platform/async/Cancellation.h"

#include <QByteArray>
#include <QCoroTask>
#include <QUrl>

#include <chrono>
#include <optional>

class QNetworkAccessManager;

namespace tessary {

// The exact body of the probe: an unauthenticated `initialize` with its own fixed protocol version.
[[nodiscard]] QByteArray authorizationProbeBody();

// Asks an MCP endpoint, without any credential, whether it demands authorization: true for 401 and 403, false
// for 2xx and for any other answer (a server's own error asks for no sign-in), none for a transport failure or a
// time-out. Only the status and headers are read. A
// 404, a 405 or a web page (an HTML answer) throws MCPClientError::notMCPServer: no MCP server answers there; a
// redirect throws MCPClientError::redirected (it is never followed, so nothing travels to another host). A session the server opened for the
// probe is ended at once (DELETE).
[[nodiscard]] QCoro::Task<std::optional<bool>> probeRequiresAuthorization(QNetworkAccessManager &network,
    const QUrl &endpoint, std::chrono::milliseconds timeout = std::chrono::seconds(15), CancellationToken token = {});

} // namespace tessary
