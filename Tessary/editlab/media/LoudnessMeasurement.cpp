#include "Tessary/editlab/media/LoudnessMeasurement.h"

#include "Tessary/editlab/media/AudioReader.h"

#include <algorithm>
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
    const std::size_t windowCount = std::min(energies.size(), frameCounts.size());
    for (std::size_t index = 0; index + 1 < stereo.size(); index += 2) {
        const float left = stereo[index];
        const float right = stereo[index + 1];
        const double power = double(left * left + right * right) * 0.5;
        const std::int64_t window = frameCounter / windowLength;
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
        if (++frameCounter == framesPerBucket) {
            peaks.push_back(runningPeak);
            runningPeak = 0;
            frameCounter = 0;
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
    measureLoudness(reader, meter);
    FileLoudness result;
    result.loudness = meter.integratedLoudness();
    result.peakDB = meter.peak > 0 ? 20.0 * std::log10(double(meter.peak)) : -std::numeric_limits<double>::infinity();
    return result;
}

} // namespace tessary
