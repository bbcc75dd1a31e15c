#pragma once

// Fixed values of the MCP client's conversation with its servers and of the service's website.
namespace tessary::mcp {

// Identifies the program on every MCP request, on the site probe and on the provider account API.
inline constexpr char kUserAgent[] = "Vemaris/0.1.0";

// The protocol version asked for in `initialize`, and the client's name and version sent with it.
inline constexpr char kProtocolVersion[] = "2025-11-25";
inline constexpr char kClientName[] = "Vemaris";
inline constexpr char kClientVersion[] = "0.1.0";

// The two domains the service's website runs under (same paths under both).
inline constexpr char kInternationalSiteDomain[] = "vemaris.com";
inline constexpr char kRegionalSiteDomain[] = "vemaris.eu";

} // namespace tessary::mcp
