#include "Tessary/editlab/media/LoudnessMeter.h"

#include <algorithm>
#include <cmath>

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
    return meter;
}

void LoudnessMeter::add(const float *samples, std::size_t sampleCount)
{
    if (channels <= 0)
        return;
    const std::size_t frames = sampleCount / std::size_t(channels);
    for (std::size_t frame = 0; frame < frames; ++frame) {
        double total = 0;
        for (int channel = 0; channel < channels; ++channel) {
            const float x = samples[frame * std::size_t(channels) + std::size_t(channel)];
            peak = std::max(peak, std::fabs(x));
            const double weighted = highpass[std::size_t(channel)].process(
                prefilter[std::size_t(channel)].process(double(x)));
            total += weighted * weighted;
        }
        sum += total;
        if (++count == subBlockFrames) {
            blocks.push_back(sum / subBlockFrames);
            sum = 0;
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
