#pragma once

// Inside the media library only: the MP4 file that the film writer and the sound rewrite fill.

#include "Tessary/editlab/media/MediaFFmpeg.h"

#include <QString>

#include <functional>
#include <vector>

namespace tessary::media {

// An MP4 file with its movie box first (web-ready), one picture stream (encoded here or copied) and one AAC sound
// stream (48 kHz stereo, 256 kb/s). Packets go out through FFmpeg's interleaving writer. Every call's result is
// checked; a failure throws EditLabError::exportError and the caller drops the object, which removes the partial
// file. Belongs to one thread.
class Mp4Output final {
public:
    static constexpr int soundRate = 48000;
    static constexpr int soundBitRate = 256000;

    // Called before each sound frame is encoded; a negative FFmpeg code fails the write (the test seam for encoder
    // failures).
    using EncoderFault = std::function<int()>;

    explicit Mp4Output(const QString &path);
    ~Mp4Output();
    Mp4Output(const Mp4Output &) = delete;
    Mp4Output &operator=(const Mp4Output &) = delete;

    // H.264 by libx264 at an even size, frames at 1/frameRate; throws "The export could not start." without libx264.
    void addEncodedPicture(int width, int height, int frameRate);
    // H.264 as above with its timestamps in `timeBase` (any clock, frames need not be evenly spaced) and
    // `frameRate` as the encoder's rate hint. With `likeSource`, that stream's display matrix, pixel aspect and colour
    // tags (matrix, primaries, transfer, range) replace the film's BT.709 limited range: its pictures are encoded
    // as they were decoded.
    void addEncodedPicture(int width, int height, AVRational timeBase, int frameRate, const AVStream *likeSource);
    // The source stream's packets copied with its codec parameters and display matrix.
    void addCopiedPicture(const AVStream *source);
    void addSound(EncoderFault fault = {});
    // Writes the header; the streams are fixed from here on.
    void start();

    // A yuv420p frame of the encoded picture; its pts counts frames.
    void writePictureFrame(AVFrame *frame);
    // A packet of the copied picture, timed in the source stream's time base.
    void writePicturePacket(AVPacket *packet, AVRational sourceTimeBase);
    // Interleaved stereo float sound, in order.
    void writeSound(const float *samples, std::size_t frames);
    // Where the sound starts on the file's clock, in 1/48000 s; before the first sound is written.
    void setSoundOrigin(std::int64_t samples) { m_soundPts = samples; }
    // Seconds of sound written so far (encoded or waiting for a whole frame).
    [[nodiscard]] double soundSeconds() const;
    // Flushes the encoders and writes the trailer; the file is kept.
    void finish();

private:
    void copyDisplayMatrix(const AVStream *source);
    void encode(AVCodecContext *encoder, AVStream *stream, AVFrame *frame);
    void encodeSoundFrame(int samples);
    [[noreturn]] void fail(int code) const;

    QString m_path;
    AVFormatContext *m_context = nullptr;
    CodecPointer m_pictureEncoder;
    CodecPointer m_soundEncoder;
    AVStream *m_pictureStream = nullptr;
    AVStream *m_soundStream = nullptr;
    PacketPointer m_packet;
    FramePointer m_soundFrame;
    std::vector<float> m_pending; // interleaved
    std::int64_t m_soundPts = 0;
    std::int64_t m_soundWritten = 0;
    EncoderFault m_fault;
    bool m_opened = false;
    bool m_started = false;
    bool m_finished = false;
};

} // namespace tessary::media
