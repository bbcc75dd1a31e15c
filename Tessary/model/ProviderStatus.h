#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/mcp/MCPProvider.h"
#include "Tessary/mcp/MCPTool.h"
#include "Tessary/model/AppModelTypes.h"

#include <QUrl>
#include <QUuid>

#include <map>
#include <optional>
#include <vector>

namespace tessary {

// The address two providers are compared by: the absolute text in lower case without trailing "/".
[[nodiscard]] QString normalizedProviderAddress(const QUrl &url);

// "local" for plain http to a loopback host, "remote" for everything else.
[[nodiscard]] QString providerKindWord(const QUrl &endpoint);

// "connected", "error", or "needs_sign_in" (disconnected, connecting, or never tried).
[[nodiscard]] QString providerStatusWord(const std::optional<ConnectionStatus> &status);

// One object per provider the person added, in list order: id, name, kind, tools and status.
[[nodiscard]] JSONValue providerStatusSummary(const std::vector<MCPProvider> &providers,
    const std::map<QUuid, MCPServerInfo> &serverInfo, const std::map<QUuid, ConnectionStatus> &status);

// The status line of one provider: "Connecting to <name>…", "<name>: connected, <n> tools", "<name>: <failure>",
// "<name>: not connected".
[[nodiscard]] QString connectionStatusLine(const QString &providerName, const std::optional<ConnectionStatus> &status);

// The test server named by the environment: VEMARIS_QA_ENDPOINT (an allowed endpoint), VEMARIS_QA_KEY_FILE (a
// file whose trimmed text is the key; a leading "~" is the home folder) and VEMARIS_QA_NAME (default
// "Vemaris (local)"). None when a variable is missing, the endpoint is refused or the key is unreadable or empty.
struct TestServiceOverride {
    QUrl endpoint;
    QString key;
    QString name;
    bool operator==(const TestServiceOverride &) const = default;
};
[[nodiscard]] std::optional<TestServiceOverride> readTestServiceOverride(
    const std::function<std::optional<QString>(const char *name)> &environmentVariable);

} // namespace tessary
