#pragma once

#include <optional>
#include <vector>

namespace tessary {

// One second-order IIR section in transposed direct form II, in double precision.
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0;
    double a1 = 0, a2 = 0;
    double z1 = 0, z2 = 0;

    double process(double x)
    {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// Integrated loudness (K-weighted and gated, after ITU-R BS.1770, all channels at weight 1) and sample peak of
// interleaved 48 kHz float sound. One meter serves one sound, fed in order; filter state carries across buffers.
struct LoudnessMeter {
    static constexpr int subBlockFrames = 4800; // 0.1 s
    static constexpr double absoluteGate = -70.0;
    static constexpr double relativeGate = 10.0;
    static constexpr double loudnessOffset = -0.691;

    std::vector<Biquad> prefilter;
    std::vector<Biquad> highpass;
    std::vector<double> blocks; // per completed sub-block: the channel-summed mean square of the weighted samples
    // The current sub-block's sum of squares, per channel: each channel adds its samples in order, so the result
    // does not depend on how the sound was cut into buffers.
    std::vector<double> channelSums;
    int count = 0;
    float peak = 0; // largest absolute raw sample on any channel
    int channels = 2;

    // Trailing samples that do not fill a frame are ignored.
    void add(const float *samples, std::size_t sampleCount);
    void add(const std::vector<float> &samples) { add(samples.data(), samples.size()); }

    // LUFS; empty when under 0.4 s of sound or when nothing passes the gates. Both gates compare strictly.
    [[nodiscard]] std::optional<double> integratedLoudness() const;
};

// A fresh meter with the 48 kHz K-weighting (pre-filter and RLB high-pass) for each channel; channels below 1 are 1.
[[nodiscard]] LoudnessMeter kWeightingFilters(int channels);

[[nodiscard]] double loudnessFromMeanSquare(double meanSquare);

} // namespace tessary
