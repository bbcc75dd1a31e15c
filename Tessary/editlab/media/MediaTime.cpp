/*
 * Converts between seconds and ticks and adds ticks, clamping at the ends of the 64-bit range
 * instead of overflowing.
 */
#include "Tessary/editlab/media/MediaTime.h"

#include <cmath>
#include <limits>

namespace tessary {

Ticks ticksFromSeconds(double seconds)
{
    if (std::isnan(seconds))
        return 0;
    const double scaled = std::round(seconds * double(ticksPerSecond));
    // 2^63 is exactly representable; anything at or beyond it saturates.
    constexpr double limit = 9223372036854775808.0;
    if (scaled >= limit)
        return std::numeric_limits<Ticks>::max();
    // Strict, unlike the upper test: -2^63 itself is a valid Ticks value.
    if (scaled < -limit)
        return std::numeric_limits<Ticks>::min();
    return Ticks(scaled);
}

double secondsFromTicks(Ticks ticks)
{
    return double(ticks) / double(ticksPerSecond);
}

Ticks addTicks(Ticks a, Ticks b)
{
    Ticks sum = 0;
    // Only operands of the same sign can overflow, so b's sign tells which end was passed.
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<Ticks>::max() : std::numeric_limits<Ticks>::min();
    return sum;
}

} // namespace tessary
