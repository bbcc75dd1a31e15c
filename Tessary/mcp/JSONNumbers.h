#pragma once

#include <QtGlobal>

#include <cmath>
#include <limits>
#include <optional>

// The one checked path from a JSON number (a double) to an integer. Every reader of integers goes through these,
// so NaN, infinities and out-of-range values never reach a cast (which would be undefined behaviour).
namespace tessary {

// Integers a double holds exactly: |value| <= 2^53.
inline constexpr double kLargestExactInteger = 9007199254740992.0;

// The value when it is finite, integral and within ±2^53; otherwise none.
[[nodiscard]] inline std::optional<qint64> checkedInteger(double value)
{
    if (!std::isfinite(value) || std::trunc(value) != value || std::fabs(value) > kLargestExactInteger)
        return std::nullopt;
    return static_cast<qint64>(value);
}

// The value when it is finite, integral and within the range of int; otherwise none.
[[nodiscard]] inline std::optional<int> checkedInt(double value)
{
    if (!std::isfinite(value) || std::trunc(value) != value || value < double(std::numeric_limits<int>::min())
        || value > double(std::numeric_limits<int>::max()))
        return std::nullopt;
    return static_cast<int>(value);
}

// The value truncated toward zero when it is finite and within ±2^53 (where integers stay exact); otherwise none.
// For readers that may drop a fraction.
[[nodiscard]] inline std::optional<qint64> truncatedInteger(double value)
{
    if (!std::isfinite(value) || std::fabs(value) > kLargestExactInteger)
        return std::nullopt;
    return static_cast<qint64>(std::trunc(value));
}

} // namespace tessary
