#pragma once

#include <QImage>
#include <QString>

#include <memory>

namespace tessary {

struct DecodedPicture;

// Writes a film: H.264 (libx264, preset medium, CRF 18, High profile, yuv420p, BT.709 primaries, transfer and
// matrix, limited range, a key frame every 2 s) and AAC (48 kHz stereo, 256 kb/s) in an MP4 whose movie box comes
// first. These are the one home of the export's encoder settings. An odd side is padded by repeating its last row
// or column, since 4:2:0 needs even sizes. Belongs to one thread; a writer dropped before `finish` removes its file.
class Mp4Writer final {
public:
    // Throws EditLabError::exportError: the film-size text for a size isFilmSize refuses, "The export could not start."
    // without an H.264 encoder, or the file's own error.
    Mp4Writer(const QString &path, int width, int height, int frameRate, bool withSound = true);
    ~Mp4Writer();
    Mp4Writer(const Mp4Writer &) = delete;
    Mp4Writer &operator=(const Mp4Writer &) = delete;

    // The next frame (frame n shows at n ÷ frameRate); any format, converted from full-range RGB to limited-range
    // BT.709. A frame of another size is scaled to the film's.
    void writeFrame(const QImage &frame);
    // Whether a decoded picture can be encoded as it stands, which gives what writeFrame makes of its RGB picture
    // without that round trip's rounding: 8-bit 4:2:0 at the film's size (even sides), square pixels, read by the
    // decoder as BT.709 limited range. Reads only what the constructor set: any thread may ask.
    [[nodiscard]] bool takesAsIs(const DecodedPicture &picture) const;
    // The next frame as the decoder's planes, unconverted; `takesAsIs` must hold (else the export's error).
    void writeDecodedFrame(const DecodedPicture &picture);
    // Interleaved 48 kHz stereo float sound, in order.
    void writeSound(const float *samples, std::size_t frames);
    // Flushes the encoders and writes the movie box; the file is complete after this.
    void finish();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace tessary
