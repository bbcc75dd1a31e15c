#pragma once

#include <cstdint>

namespace tessary {

// Timeline and source time: 48,000 ticks a second, the sound rate, so a sample frame is one tick.
using Ticks = std::int64_t;
inline constexpr Ticks ticksPerSecond = 48000;

// Seconds to ticks, rounded half away from zero; NaN is 0 and values beyond the range saturate.
[[nodiscard]] Ticks ticksFromSeconds(double seconds);
[[nodiscard]] double secondsFromTicks(Ticks ticks);
// a + b without overflow: saturates at the ends of the range.
[[nodiscard]] Ticks addTicks(Ticks a, Ticks b);

} // namespace tessary
