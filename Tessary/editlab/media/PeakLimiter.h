#pragma once

#include <cstddef>

namespace tessary {

// Holds gained stereo sound under a peak ceiling: linked channels (both always get the same factor), instant attack
// (the frame that goes over is already held) and an exponential release of about 80 ms that never rises above what
// the current frame needs. No look-ahead. The reduction carries from buffer to buffer: one limiter serves one sound.
struct PeakLimiter {
    // Recovery per stereo frame, exactly this single-precision value.
    static constexpr float release = 0.00026035308837890625f;

    float gain = 1;
    float ceiling = 1;
    float reduction = 1;

    // Gains and limits interleaved stereo samples in place. A last odd sample is left unchanged; a NaN left sample
    // counts as 0 in the detection. False (nothing changed) for a buffer without a single sample.
    bool process(float *samples, std::size_t count);
};

} // namespace tessary
