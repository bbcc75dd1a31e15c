#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QString>

#include <optional>
#include <utility>

// The tariff line of a catalogue tool, read from its entry's "price" before any quote is asked for. Lines come
// from the application's string tables with the English wording as the key; amounts are written by
// creditAmountText. A price that cannot be read is never taken as zero.
namespace tessary {

// An amount of credits as formatCredits writes a price in the interface language: 12 -> "12", 2.5 -> "2.5",
// 0.25 -> "0.25", 1500 -> "1,500" (en).
[[nodiscard]] QString creditAmountText(double credits);

// One amount or a spread: a number or a numeric text gives (n, n); an object the least and greatest of its
// members that are numbers or numeric texts; anything else (and amounts that are not finite) nothing.
[[nodiscard]] std::optional<std::pair<double, double>> creditRange(const JSONValue *value);

// The price line of an entry's "price" member (nullptr: the entry has none): none for no price, an array or
// null; a plain amount, a note, or a line by the tariff's "kind" (free, fixed, per_second, per_second_of_audio,
// by_output_size, estimate).
[[nodiscard]] std::optional<QString> toolPriceText(const JSONValue *price);

} // namespace tessary
