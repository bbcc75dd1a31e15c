#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tessary {

// Writes mono float sound as AAC (FFmpeg's encoder, 1024-sample frames) into an MPEG-4 audio file (the "ipod"
// muxer, .m4a). Voiceover takes are written this way. Belongs to one thread; a writer dropped before `finish`
// removes its file.
class M4aWriter final {
public:
    static constexpr int sampleRate = 48000;
    static constexpr int bitRate = 160000;

    // Creates the file (replacing one that is there). Throws EditLabError::exportError with the file's own error.
    explicit M4aWriter(const QString &path);
    ~M4aWriter();
    M4aWriter(const M4aWriter &) = delete;
    M4aWriter &operator=(const M4aWriter &) = delete;

    // Appends mono samples in −1…1. Throws EditLabError::exportError.
    void write(const float *samples, std::size_t count);
    // Samples written so far.
    [[nodiscard]] std::int64_t samples() const;
    // Flushes the encoder and writes the file's index; the file is complete after this. Throws
    // EditLabError::exportError.
    void finish();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace tessary
