#pragma once

#include <cmath>

namespace tessary::editlab {

// Steps of the stored values: music levels, fades and adjustment durations; ducking values, marker and timeline
// times and narration offsets; keyframe times, canvas positions and computed recipe times.
inline constexpr double kCoarseStep = 0.1;
inline constexpr double kFineStep = 0.01;
inline constexpr double kFinestStep = 0.001;

// `value` rounded to a multiple of `step`, halves away from zero (-6.25 -> -6.3 at 0.1). The value is scaled by the
// step's inverse rather than divided by the step: 0.15 / 0.1 is 1.4999..., but 0.15 * 10 is 1.5. Values that are
// not finite, and steps that are not positive, give the value unchanged.
[[nodiscard]] inline double roundedToStep(double value, double step)
{
    if (!std::isfinite(value) || !(step > 0))
        return value;
    const double scale = 1.0 / step;
    const double scaled = value * scale;
    if (!std::isfinite(scaled))
        return value;
    return std::round(scaled) / scale;
}

} // namespace tessary::editlab
