/*
 * Reads a price out of a tool result, or throws with the best explanation the result offers.
 * Errors are dealt with before any price is looked at, so a result carrying both yields the error.
 */
#include "Tessary/mcp/CreditQuote.h"

#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/mcp/StoryboardObject.h"

#include <cmath>

namespace tessary {

namespace {

// "detail" or "message" as text when it is a string (even empty), a number or a bool.
std::optional<QString> reasonText(const JSONValue::Object &object, const char *key)
{
    const auto found = object.find(QString::fromLatin1(key));
    if (found == object.end())
        return std::nullopt;
    return found->second.stringValue();
}

} // namespace

double creditQuoteFromToolResult(const MCPCallResult &result)
{
    const JSONValue &structured = result.payload["structuredContent"];
    const JSONValue::Object object = structured.isObject() ? *structured.asObject() : storyboardObject(result);

    if (result.isError || object.contains(QStringLiteral("error"))) {
        // "detail" wins over "message" even when it is empty; the result's whole text serves only
        // when neither is usable.
        auto reason = reasonText(object, "detail");
        if (!reason)
            reason = reasonText(object, "message");
        throw MCPClientError::transport(0, reason ? *reason : result.text());
    }

    const auto confirm = object.find(QStringLiteral("confirm_required"));
    const auto cost = object.find(QStringLiteral("cost_credits"));
    if (confirm != object.end() && confirm->second.asBool() == true && cost != object.end()) {
        // A price of 0 is a valid quote, while -1, NaN or infinity falls through to the throw
        // below.
        if (const auto price = cost->second.doubleValue(); price && std::isfinite(*price) && *price >= 0)
            return *price;
    }
    throw MCPClientError::transport(0, mcp::clientText(mcp::texts::kNoConfirmedCreditQuote));
}

} // namespace tessary
