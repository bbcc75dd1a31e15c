/*
 * Decodes a sound buffer by buffer and reduces it to window powers, bucket peaks, a true peak or
 * gated loudness. One shared loop pulls buffers from the reader and hands each to an accumulator,
 * which keeps its partial state between calls, so buffers must arrive in playing order.
 * loudnessOfFile feeds two meters in the same pass, so the file is decoded once, and then converts
 * their results.
 */
#include "Tessary/editlab/media/LoudnessMeasurement.h"

#include "Tessary/editlab/media/AudioReader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace tessary {

namespace {

template <typename Step>
void readAll(AudioReader &reader, Step &&step)
{
    if (!reader.hasAudio())
        return;
    std::vector<float> buffer;
    while (reader.read(buffer)) {
        // A successful read may bring no samples. That is not the end of the sound, which only a
        // false return marks.
        if (buffer.empty())
            continue;
        step(buffer);
    }
}

} // namespace

void VoiceWindows::add(const std::vector<float> &stereo)
{
    if (stereo.size() < 2 || windowLength <= 0)
        return;
    // The shorter list bounds the windows, so lists of unequal length are never indexed past their
    // end.
    const std::size_t windowCount = std::min(energies.size(), frameCounts.size());
    for (std::size_t index = 0; index + 1 < stereo.size(); index += 2) {
        const float left = stereo[index];
        const float right = stereo[index + 1];
        const double power = double(left * left + right * right) * 0.5;
        const std::int64_t window = frameCounter / windowLength;
        // Frames past the last window are dropped but still counted, so the counter stays the
        // position in the sound. With ten windows of 4800 frames, frame 47999 lands in window 9
        // and frame 48000 in none.
        if (window < std::int64_t(windowCount)) {
            energies[std::size_t(window)] += power;
            frameCounts[std::size_t(window)] += 1;
        }
        ++frameCounter;
    }
}

void PeakEnvelope::add(const std::vector<float> &stereo)
{
    if (framesPerBucket <= 0)
        return;
    for (std::size_t index = 0; index + 1 < stereo.size(); index += 2) {
        runningPeak = std::max({runningPeak, std::fabs(stereo[index]), std::fabs(stereo[index + 1])});
        // Unlike the counter of VoiceWindows, this one restarts with each bucket. With 960 frames
        // a bucket, a first buffer of 1000 frames stores one peak and leaves 40 frames counted for
        // the next call.
        if (++frameCounter == framesPerBucket) {
            peaks.push_back(runningPeak);
            runningPeak = 0;
            frameCounter = 0;
        }
    }
}

namespace {

// The interpolator's taps by phase: phase p, tap k weighs the sample k steps back. A Hann-windowed sinc with its cut
// at the original Nyquist frequency; each phase sums to one, so a steady level keeps its value.
using PhaseTaps = std::array<std::array<double, TruePeakMeter::tapsPerPhase>, TruePeakMeter::factor>;

const PhaseTaps &interpolatorTaps()
{
    // Built on the first call and shared from then on; C++ makes the initialization of a local
    // static thread-safe.
    static const PhaseTaps taps = [] {
        constexpr int length = TruePeakMeter::factor * TruePeakMeter::tapsPerPhase;
        constexpr double centre = (length - 1) / 2.0;
        PhaseTaps phases{};
        for (int phase = 0; phase < TruePeakMeter::factor; ++phase) {
            double sum = 0;
            for (int tap = 0; tap < TruePeakMeter::tapsPerPhase; ++tap) {
                // Deals one 48-tap filter out to the four phases: phase 1, tap 2 is index 9, which
                // lies (9 − 23.5) / 4 = −3.625 samples from the centre. No index gives a whole
                // number here, so no phase reproduces an input sample, and `add` has to compare
                // the raw samples itself.
                const int index = tap * TruePeakMeter::factor + phase;
                const double x = (index - centre) / TruePeakMeter::factor;
                const double sinc = x == 0 ? 1.0 : std::sin(M_PI * x) / (M_PI * x);
                const double window = 0.5 - 0.5 * std::cos(2 * M_PI * (index + 0.5) / length);
                phases[std::size_t(phase)][std::size_t(tap)] = sinc * window;
                sum += sinc * window;
            }
            for (double &value : phases[std::size_t(phase)])
                value /= sum;
        }
        return phases;
    }();
    return taps;
}

} // namespace

void TruePeakMeter::add(const std::vector<float> &stereo)
{
    const PhaseTaps &taps = interpolatorTaps();
    for (std::size_t index = 0; index + 1 < stereo.size(); index += 2) {
        for (std::size_t channel = 0; channel < 2; ++channel) {
            const float sample = stereo[index + channel];
            // NaN and infinity count as 0, here and in the history, where one such value would
            // otherwise spoil the next twelve rounds of sums.
            peak = std::max(peak, std::fabs(std::isfinite(sample) ? sample : 0.0f));
            std::vector<float> &last = history[channel];
            std::copy(last.begin() + 1, last.end(), last.begin());
            last.back() = std::isfinite(sample) ? sample : 0.0f;
            for (const auto &phase : taps) {
                double value = 0;
                // Tap 0 weighs the newest sample, last[11], and tap 11 the oldest, last[0].
                for (int tap = 0; tap < tapsPerPhase; ++tap)
                    value += phase[std::size_t(tap)] * last[std::size_t(tapsPerPhase - 1 - tap)];
                peak = std::max(peak, float(std::fabs(value)));
            }
        }
    }
}

void measureLoudness(AudioReader &reader, LoudnessMeter &meter)
{
    readAll(reader, [&](const std::vector<float> &buffer) { meter.add(buffer); });
}

void measureVoiceWindows(AudioReader &reader, VoiceWindows &windows)
{
    readAll(reader, [&](const std::vector<float> &buffer) { windows.add(buffer); });
}

void measurePeakEnvelope(AudioReader &reader, PeakEnvelope &envelope)
{
    readAll(reader, [&](const std::vector<float> &buffer) { envelope.add(buffer); });
}

FileLoudness loudnessOfFile(const QString &path)
{
    // A finished film is measured on the export's side: FFmpeg picks the decoding threads.
    AudioReader reader(path, 0);
    LoudnessMeter meter = kWeightingFilters(AudioReader::channels);
    TruePeakMeter truePeak;
    readAll(reader, [&](const std::vector<float> &buffer) {
        meter.add(buffer);
        truePeak.add(buffer);
    });
    FileLoudness result;
    result.loudness = meter.integratedLoudness();
    // A peak of 1.0 gives 0 dB and 0.5 about −6.02 dB.
    result.peakDB =
        truePeak.peak > 0 ? 20.0 * std::log10(double(truePeak.peak)) : -std::numeric_limits<double>::infinity();
    return result;
}

} // namespace tessary
