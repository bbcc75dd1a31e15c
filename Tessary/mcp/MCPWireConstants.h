#pragma once

// Fixed values of the MCP client's conversation with its servers and of the service's website.
namespace tessary::mcp {

// Identifies the program on every MCP request, on the site probe and on the provider account API.
inline constexpr char kUserAgent[] = "Vemaris/0.1.0";

// The protocol version asked for in `initialize`, and the client's name and version sent with it.
inline constexpr char kProtocolVersion[] = "2025-11-25";
// Every protocol version the client speaks, newest first: the one it asks for, and the older versions of the streamable
// HTTP transport a server may answer with. A server that answers with any other ends the session.
inline constexpr const char *kSpokenProtocolVersions[] = {"2025-11-25", "2025-06-18", "2025-03-26"};
inline constexpr char kClientName[] = "Vemaris";
inline constexpr char kClientVersion[] = "0.1.0";

// The two domains the service's website runs under (same paths under both).
inline constexpr char kInternationalSiteDomain[] = "vemaris.com";
inline constexpr char kRegionalSiteDomain[] = "vemaris.eu";

} // namespace tessary::mcp
