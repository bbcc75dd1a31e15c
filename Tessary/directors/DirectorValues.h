#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QString>

#include <optional>

// How the director records read service values: texts in plain form (an id sent as a number goes back as it came),
// numbers from JSON numbers or from texts that are decimal numbers in full.
namespace tessary::directorvalues {

// The plain text of a member (string, number in plain form, "true"/"false"); none for other kinds or no member.
[[nodiscard]] std::optional<QString> memberText(const JSONValue &object, const char *key);
// A JSON number, or a string that is a decimal number in full in the C locale (no blanks, no hex); finite only.
[[nodiscard]] std::optional<double> decimalNumber(const JSONValue &value);
// decimalNumber cut toward zero; none outside the signed 64-bit range.
[[nodiscard]] std::optional<qint64> wholeNumber(const JSONValue &value);

} // namespace tessary::directorvalues
