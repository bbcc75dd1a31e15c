#pragma once

#include <QString>
#include <QStringView>

#include <functional>
#include <initializer_list>
#include <optional>

// The fixed user-facing texts of the MCP client, in English. They are keys into the application's own language
// tables (never the remote configuration's), looked up through clientText().
namespace tessary::mcp::texts {

inline constexpr char kServerError[] = "Server error %lld: %@";
inline constexpr char kConnectionLost[] = "The server is not answering.";
inline constexpr char kInvalidResponse[] = "The server's answer could not be read.";
inline constexpr char kAnswerTooLarge[] = "The server's answer is larger than 32 MiB, more than Vemaris reads.";
inline constexpr char kRedirected[] = "The server sent this request on to another address (%@). Vemaris does not "
                                      "follow it there: if the service has moved, add it under its new address.";
inline constexpr char kMissingResult[] = "The server returned nothing.";
inline constexpr char kUnauthorized[] = "This key was not accepted.";
// A server that refused a request carrying no credential: it asks for a sign-in. Its status and the status's phrase.
inline constexpr char kSignInAsked[] = "This service asks for a sign-in (it answered %lld %@): choose “Sign in in the "
                                       "browser”, or “With a key in a header” if it gave you a key.";
// A server that answered it cannot take the request now, with the wait it asks for (seconds, or minutes) or none.
inline constexpr char kBusyFor[] = "The server is busy; it asks to try again in %@.";
inline constexpr char kBusy[] = "The server is busy; try again later.";
inline constexpr char kTooManyRequestsFor[] = "The server is getting too many requests from Vemaris; try again in %@.";
inline constexpr char kTooManyRequests[] = "The server is getting too many requests from Vemaris; try again later.";
inline constexpr char kSeconds[] = "%lld s";
inline constexpr char kMinutes[] = "%lld min";
// A gateway in front of the server answered for it (502, 504 and the like): it could not reach the server.
inline constexpr char kGatewayUnreachable[] = "The server's gateway could not reach it.";
inline constexpr char kNoAccess[] = "This account has no access to %@.";
inline constexpr char kStillNoAccess[] = "This account still has no access to %@ after signing in again.";
// What a refusal names when it names no scope.
inline constexpr char kThisService[] = "this service";
inline constexpr char kInvalidEndpoint[] = "Enter a valid HTTPS address.";
inline constexpr char kNotMCPServer[] = "This address does not answer as an MCP server (streamable HTTP). Check the path; "
                                        "servers using the older SSE transport are not supported.";
// A server that answers the handshake in a protocol version the client does not speak: its versions, then the ones
// the client speaks.
inline constexpr char kUnsupportedProtocol[] = "This server speaks MCP %@, which this version of Vemaris does not "
                                               "(it speaks MCP %@).";
// A server that answers the handshake with an error of the protocol: its own words.
inline constexpr char kHandshakeRefused[] = "The server would not open a session with Vemaris: %@";
inline constexpr char kSessionEndedAgain[] = "The server ended the session and did not keep the new one either. "
                                            "Connect again.";
inline constexpr char kSecureConnectionFailed[] = "A secure (TLS) connection to the server could not be made. If the "
                                                  "server speaks plain HTTP, its address starts with http://.";
// A media link the media rule refuses; names its host.
inline constexpr char kMediaLinkRefused[] =
    "Media from “%@” are not fetched: only secure (https) addresses, and plain http from this computer, are.";
inline constexpr char kDeadlineExpired[] = "Vemaris did not answer in %lld seconds.";
inline constexpr char kNoConfirmedCreditQuote[] =
    "The server did not return a confirmed credit quote. Retry or choose another image model. Nothing was generated.";
// Shown as it is, never translated: a reader of storyboard results names the service it came from.
inline constexpr char kUnreadableStoryboardResponse[] = "The storyboard service's answer could not be read.";

} // namespace tessary::mcp::texts

namespace tessary::mcp {

// Gives the translation of an English key for the current language, or none.
using ClientTextLookup = std::function<std::optional<QString>(const QString &key)>;

// The text of a key in the application's own tables; the English key itself when there is no translation.
[[nodiscard]] QString clientText(const char *key);
// Installs the language tables (the application does this at start; empty = English only). Thread-safe.
void setClientTextLookup(ClientTextLookup lookup);

// Fills the placeholders of a format in order: "%lld" and "%@" take the next argument, "%n$lld" and "%n$@" the
// n-th (so translations may reorder them), "%%" is a percent sign. Numbers are passed as plain text.
[[nodiscard]] QString fillFormat(const QString &format, std::initializer_list<QString> arguments);

} // namespace tessary::mcp
