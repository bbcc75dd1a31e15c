#pragma once

// Inside the media library only: FFmpeg types never reach a public header.

#include "Tessary/editlab/media/MediaTime.h"

#include <QString>

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace tessary::media {

struct FormatCloser {
    void operator()(AVFormatContext *context) const { avformat_close_input(&context); }
};
struct CodecCloser {
    void operator()(AVCodecContext *context) const { avcodec_free_context(&context); }
};
struct FrameCloser {
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
struct PacketCloser {
    void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};
using FormatPointer = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPointer = std::unique_ptr<AVCodecContext, CodecCloser>;
using FramePointer = std::unique_ptr<AVFrame, FrameCloser>;
using PacketPointer = std::unique_ptr<AVPacket, PacketCloser>;

// Largest picture side accepted from a file; bigger streams are refused before a decoder is made.
inline constexpr int maximumPictureSide = 16384;

[[nodiscard]] QString ffmpegErrorText(int code);

// Opens an outside media file for reading. Only regular files are opened (a FIFO would block, a device never ends),
// only the file protocol and the container formats the studio uses are allowed (no playlist, concat, image or network
// demuxer, so a file cannot make the reader open other paths or hosts). Throws EditLabError::media.
[[nodiscard]] FormatPointer openMediaInput(const QString &path);

// Refuses anything that is not a regular file (after following links). Throws EditLabError::media.
void requireRegularFile(const QString &path);

// A decoder for the stream; thread count 0 lets FFmpeg choose. Throws EditLabError::media.
[[nodiscard]] CodecPointer openDecoder(const AVStream *stream, int threadCount, const QString &path);

// Stream time to ticks, rounded to nearest and saturating.
[[nodiscard]] Ticks ticksFromStreamTime(std::int64_t time, AVRational timeBase);
[[nodiscard]] std::int64_t streamTimeFromTicks(Ticks ticks, AVRational timeBase);

// The stream's first presentation time, which source time 0 stands for (FFmpeg's pts often start above 0).
[[nodiscard]] std::int64_t streamOrigin(const AVStream *stream);

} // namespace tessary::media
