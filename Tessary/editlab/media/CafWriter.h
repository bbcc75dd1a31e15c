#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tessary {

// Writes signed 16-bit sound into a Core Audio Format file (FFmpeg's caf muxer, little-endian linear PCM), the
// samples of the channels interleaved. Spoken titles are written this way, at the synthesiser's own rate. Belongs
// to one thread. What was written stays on disk even when the writer goes before `finish` (the file then lacks its
// final data size, which readers take as "up to the end of the file").
class CafWriter final {
public:
    // Creates the file (replacing one that is there) and writes its header. Throws EditLabError::exportError with
    // the file's own error, or when the rate or channel count is not positive.
    CafWriter(const QString &path, int sampleRate, int channels);
    ~CafWriter();
    CafWriter(const CafWriter &) = delete;
    CafWriter &operator=(const CafWriter &) = delete;

    // Appends `frames` frames (frames × channels samples). Throws EditLabError::exportError with the file's error.
    void write(const qint16 *samples, std::size_t frames);
    // Frames written so far.
    [[nodiscard]] std::int64_t frames() const;
    // Writes the final sizes and closes the file. Throws EditLabError::exportError.
    void finish();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace tessary
