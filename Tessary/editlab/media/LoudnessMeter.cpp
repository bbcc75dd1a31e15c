#include "Tessary/editlab/media/LoudnessMeter.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tessary {

namespace {

// The 48 kHz tables of the standard.
constexpr Biquad kWeightingPrefilter{1.53512485958697, -2.69169618940638, 1.19839281085285,
                                     -1.69065929318241, 0.73248077421585};
constexpr Biquad kWeightingHighpass{1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621};

} // namespace

double loudnessFromMeanSquare(double meanSquare)
{
    return LoudnessMeter::loudnessOffset + 10.0 * std::log10(meanSquare);
}

LoudnessMeter kWeightingFilters(int channels)
{
    channels = std::max(channels, 1);
    LoudnessMeter meter;
    meter.channels = channels;
    meter.prefilter.assign(std::size_t(channels), kWeightingPrefilter);
    meter.highpass.assign(std::size_t(channels), kWeightingHighpass);
    meter.channelSums.assign(std::size_t(channels), 0.0);
    return meter;
}

namespace {

// One channel's two K-weighting stages with their state held in locals while a run of frames goes through, so the
// compiler keeps it in registers instead of writing it back after every sample.
struct ChannelFilters {
    Biquad pre;
    Biquad high;

    // Filters `frames` samples `stride` apart, adding their squares to `squares` and raising `peak`.
    void run(const float *samples, std::size_t frames, std::size_t stride, double &squares, float &peak)
    {
        const double pb0 = pre.b0, pb1 = pre.b1, pb2 = pre.b2, pa1 = pre.a1, pa2 = pre.a2;
        const double hb0 = high.b0, hb1 = high.b1, hb2 = high.b2, ha1 = high.a1, ha2 = high.a2;
        double p1 = pre.z1, p2 = pre.z2, h1 = high.z1, h2 = high.z2;
        double total = squares;
        float top = peak;
        for (std::size_t frame = 0; frame < frames; ++frame) {
            const float x = samples[frame * stride];
            top = std::max(top, std::fabs(x));
            const double in = double(x);
            const double y = pb0 * in + p1;
            p1 = pb1 * in - pa1 * y + p2;
            p2 = pb2 * in - pa2 * y;
            const double w = hb0 * y + h1;
            h1 = hb1 * y - ha1 * w + h2;
            h2 = hb2 * y - ha2 * w;
            total += w * w;
        }
        pre.z1 = p1;
        pre.z2 = p2;
        high.z1 = h1;
        high.z2 = h2;
        peak = top;
        squares = total;
    }
};

} // namespace

void LoudnessMeter::add(const float *samples, std::size_t sampleCount)
{
    if (channels <= 0)
        return;
    const std::size_t stride = std::size_t(channels);
    channelSums.resize(stride, 0.0);
    std::size_t frames = sampleCount / stride;
    // Runs up to each sub-block's end: a sub-block's value is the sum over its channels of their squares, so the
    // channels can go through one after the other within a run.
    while (frames > 0) {
        const std::size_t run = std::min<std::size_t>(frames, std::size_t(subBlockFrames - count));
        for (std::size_t channel = 0; channel < stride; ++channel) {
            ChannelFilters filters{prefilter[channel], highpass[channel]};
            filters.run(samples + channel, run, stride, channelSums[channel], peak);
            prefilter[channel] = filters.pre;
            highpass[channel] = filters.high;
        }
        samples += run * stride;
        frames -= run;
        count += int(run);
        if (count == subBlockFrames) {
            double total = 0;
            for (double &squares : channelSums)
                total += std::exchange(squares, 0.0);
            blocks.push_back(total / subBlockFrames);
            count = 0;
        }
    }
}

std::optional<double> LoudnessMeter::integratedLoudness() const
{
    if (blocks.size() < 4)
        return std::nullopt;
    std::vector<double> passed;
    passed.reserve(blocks.size() - 3);
    for (std::size_t j = 3; j < blocks.size(); ++j) {
        const double z = (blocks[j - 3] + blocks[j - 2] + blocks[j - 1] + blocks[j]) * 0.25;
        if (z > 0 && loudnessFromMeanSquare(z) > absoluteGate)
            passed.push_back(z);
    }
    if (passed.empty())
        return std::nullopt;
    double total = 0;
    for (const double z : passed)
        total += z;
    const double threshold = loudnessFromMeanSquare(total / double(passed.size())) - relativeGate;
    double kept = 0;
    std::size_t keptCount = 0;
    for (const double z : passed) {
        if (loudnessFromMeanSquare(z) > threshold) {
            kept += z;
            ++keptCount;
        }
    }
    if (keptCount == 0)
        return std::nullopt;
    return loudnessFromMeanSquare(kept / double(keptCount));
}

} // namespace tessary
