#pragma once

#include "Tessary/editlab/media/MediaTime.h"

#include <QString>

#include <memory>
#include <vector>

namespace tessary {

// Decodes the sound of a file as 48 kHz stereo 32-bit float, interleaved (left, right, …), whatever its own rate and
// layout. Mono is duplicated to both sides at unity gain (FFmpeg's default would lower each side by 3 dB); other
// layouts take the resampler's standard downmix. Belongs to one thread.
class AudioReader final {
public:
    static constexpr int sampleRate = 48000;
    static constexpr int channels = 2;

    // Throws EditLabError::media when the file cannot be opened, EditLabError::audio when its sound cannot be decoded.
    AudioReader(const QString &path, int threadCount);
    ~AudioReader();
    AudioReader(const AudioReader &) = delete;
    AudioReader &operator=(const AudioReader &) = delete;

    // A file without sound reads as empty.
    [[nodiscard]] bool hasAudio() const;

    // Replaces the buffer with the next decoded samples; false at the end. A packet the decoder rejects is left out.
    // Throws EditLabError::audio("Reading the audio failed.") when the file cannot be read on.
    bool read(std::vector<float> &buffer);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace tessary
