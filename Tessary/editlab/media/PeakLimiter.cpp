/*
 * Scales each stereo frame by a gain and by one shared factor that drops at once and recovers
 * slowly, kept in the struct between calls.
 */
#include "Tessary/editlab/media/PeakLimiter.h"

#include <algorithm>
#include <cmath>

namespace tessary {

bool PeakLimiter::process(float *samples, std::size_t count)
{
    if (samples == nullptr || count == 0)
        return false;
    for (std::size_t index = 0; index + 1 < count; index += 2) {
        const float left = samples[index] * gain;
        const float right = samples[index + 1] * gain;
        const float leftLevel = std::isnan(left) ? 0.0f : std::fabs(left);
        // The argument order matters: std::max keeps its first value when the second is NaN, so a
        // NaN right sample cannot reach `reduction`.
        const float peak = std::max(leftLevel, std::fabs(right));
        const float target = peak > ceiling ? ceiling / peak : 1.0f;
        if (target < reduction)
            reduction = target;
        else
            reduction = std::min(target, reduction + (1.0f - reduction) * release);
        samples[index] = reduction * gain * samples[index];
        samples[index + 1] = reduction * gain * samples[index + 1];
    }
    return true;
}

} // namespace tessary
