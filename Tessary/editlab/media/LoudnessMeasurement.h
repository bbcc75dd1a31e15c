#pragma once

#include "Tessary/editlab/media/LoudnessMeter.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tessary {

class AudioReader;

// The loudness of a finished file: LUFS when it can be measured, and the true peak in dBFS (−infinity for silence
// or no sound).
struct FileLoudness {
    std::optional<double> loudness;
    double peakDB = 0;
};

// Per-window power of a voice-only mix: the caller sizes and zeroes the lists and owns the counter across buffers.
struct VoiceWindows {
    std::int64_t frameCounter = 0;
    std::int64_t windowLength = 4800;
    std::vector<double> energies;
    std::vector<std::int64_t> frameCounts;

    void add(const std::vector<float> &stereo);
};

// The true peak of interleaved stereo sound: the largest absolute value of the samples and of the signal between
// them, found by 4× oversampling (a 48-tap windowed-sinc interpolator, as BS.1770 measures true peak). A limited
// film can stay under its sample ceiling and still go over between samples once its sound is encoded and decoded
// again; this is what a player's converter meets. The history carries across buffers: one meter serves one sound.
struct TruePeakMeter {
    static constexpr int factor = 4;
    static constexpr int tapsPerPhase = 12;

    float peak = 0;
    // The newest `tapsPerPhase` samples of each channel, newest last.
    std::vector<float> history[2] = {std::vector<float>(tapsPerPhase, 0.0f), std::vector<float>(tapsPerPhase, 0.0f)};

    void add(const std::vector<float> &stereo);
};

// The peak of every run of N frames, for waveform strips. Both channels count, so sound on the right alone shows. A
// partial run at the end stays in the accumulators.
struct PeakEnvelope {
    float runningPeak = 0;
    std::int64_t frameCounter = 0;
    std::int64_t framesPerBucket = 960;
    std::vector<float> peaks;

    void add(const std::vector<float> &stereo);
};

// The readers decode the whole sound of the reader and hand each buffer to their accumulator. They throw
// EditLabError::audio when the sound cannot be read on; a reader without sound returns at once.
void measureLoudness(AudioReader &reader, LoudnessMeter &meter);
void measureVoiceWindows(AudioReader &reader, VoiceWindows &windows);
void measurePeakEnvelope(AudioReader &reader, PeakEnvelope &envelope);

// Throws EditLabError::media when the file cannot be opened, EditLabError::audio when its sound cannot be read.
// Runs on the calling thread (decoding uses FFmpeg's own threads).
[[nodiscard]] FileLoudness loudnessOfFile(const QString &path);

} // namespace tessary
