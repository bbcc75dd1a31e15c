#pragma once

#include "Tessary/mcp/MCPCallResult.h"

namespace tessary {

// The price in credits that a priced tool quoted when called without confirmation: the structured object's
// "cost_credits" (a number, or a numeric string read strictly) when "confirm_required" is the bool true and the
// result is no error. Finite and not negative. Throws MCPClientError (code 0) with the server's reason when the
// result is an error, or with the no-quote message when no usable quote is there; a price is never guessed.
[[nodiscard]] double creditQuoteFromToolResult(const MCPCallResult &result);

} // namespace tessary
