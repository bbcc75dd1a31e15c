#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/mcp/MCPTool.h"
#include "Tessary/mcp/RPCErrorPayload.h"
#include "Tessary/platform/async/Cancellation.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace tessary {

class MCPClient;

// The opening of a session of an MCP client: `initialize` in the newest protocol version the client speaks (asked
// again once in a version both speak when the server's refusal names one), the version the server answers with
// checked, `notifications/initialized`, then the tool listing page by page, read into the tools the program offers
// and those it leaves out with why. An answer that opens no session ends the session it may have handed out. Its own
// requests never renew a session.
class MCPHandshake final {
public:
    MCPHandshake() = delete;

    [[nodiscard]] static QCoro::Task<MCPServerInfo> run(MCPClient &client, CancellationToken cancellation);

    // The protocol versions a refusal of `initialize` says the server speaks (its data's "supported" list, as the
    // protocol writes it): each a short text of visible ASCII, others passed over.
    [[nodiscard]] static QStringList versionsNamedIn(const RPCErrorPayload &refusal);
    // Whether a version the server opened the session in is one the client may send back as a header and speaks.
    [[nodiscard]] static bool isReadableVersion(const QString &version);
    [[nodiscard]] static bool isSpokenVersion(const QString &version);
    // The server's information from the result of `initialize` and the tools of every page listed (with the order
    // each tool's schema was written in, by the same index): a tool that cannot be read or offered is left out,
    // named with why. `fallbackName` names a server that gives no name of its own; `tooDeep` holds the places of the
    // tools the listing's reading cut out for nesting too deeply.
    [[nodiscard]] static MCPServerInfo serverInfo(const JSONValue &opened, const JSONValue::Array &toolValues,
                                                  const std::vector<std::map<QString, QStringList>> &schemaOrders,
                                                  const QString &fallbackName, const std::set<std::size_t> &tooDeep = {});

private:
    // The result of `initialize` asking for `version`, or its failure. A server that refuses it with the protocol's
    // error is said to refuse the session, or to speak only versions this client does not; one whose refusal names a
    // version this client speaks too is asked again in that one when `mayAskAgain`.
    static QCoro::Task<JSONValue> openSession(MCPClient &client, QString version, CancellationToken cancellation,
                                              bool mayAskAgain);
};

} // namespace tessary
