#pragma once

// Small helpers the run files share (not part of the feature's interface).
#include "Tessary/mcp/JSONValue.h"

#include <QString>

#include <exception>
#include <optional>

namespace tessary {

// A fixed sentence with its "%@" filled.
[[nodiscard]] QString fillName(const QString &format, const QString &name);
// The text a failed run shows: the error's own description.
[[nodiscard]] QString runErrorText(const std::exception_ptr &error);
// What a tool's error result that refused a call says to the person: the program's sentence for a refusal of a
// known kind (not enough credits...), else the service's own sentence (its "detail" or "message"), never its raw
// answer; "Vemaris refused the request." where it wrote none.
[[nodiscard]] QString refusalText(const QString &errorText);
// Whether a tool's input schema lists the property (an operation id field: the tool takes one).
[[nodiscard]] bool schemaDeclaresProperty(const JSONValue &schema, const QString &name);
// A cost as an event property: the number, or null when unknown.
[[nodiscard]] JSONValue costValue(const std::optional<double> &cost);
// A number, or a text that is one decimal number as a whole (no blanks around it); finite only.
[[nodiscard]] std::optional<double> decimalNumber(const JSONValue &value);
// A price in credits read as decimalNumber; a negative one is no price (it would pass every "at most" test).
[[nodiscard]] std::optional<double> priceNumber(const JSONValue &value);

} // namespace tessary
