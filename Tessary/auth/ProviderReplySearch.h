#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QString>
#include <QStringList>

#include <optional>

// The tolerant readers of managed-account replies: a credential or an error text found under configured key
// names, wherever the service put it.
namespace tessary {

// The credential search: an object's own members first (names compared without letter case; a string is
// taken as it is, a number in plain text, a boolean as "true" or "false"; objects, arrays and null are passed
// over), then each member value searched the same way; an array's elements in order. A scalar at the top gives
// nothing. The result may be empty; callers treat an empty result as missing.
// Numbers use the plain, locale-independent text: a credential must not change with the person's locale.
[[nodiscard]] std::optional<QString> findCredential(const JSONValue &value, const QStringList &keys);

// The error search: in an object, the first member (names without letter case) under which strings lie gives
// all of them joined by ", "; without one, each member value is searched the same way. Arrays are not searched
// at the top; other values give nothing.
[[nodiscard]] std::optional<QString> findErrorMessage(const JSONValue &value, const QStringList &keys);

// Every string at any depth: arrays in order, objects in member order; other values give nothing.
[[nodiscard]] QStringList collectStrings(const JSONValue &value);

} // namespace tessary
