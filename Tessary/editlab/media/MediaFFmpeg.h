#pragma once

// Inside the media library only: FFmpeg types never reach a public header.

#include "Tessary/editlab/media/MediaTime.h"

#include <QString>

#include <memory>

#include "Tessary/media/FFmpegHandles.h"

namespace tessary {
class EditLabError;
}

namespace tessary::media {

using ffmpeg::FormatPointer;
using ffmpeg::CodecPointer;
using ffmpeg::FramePointer;
using ffmpeg::PacketPointer;

// Largest picture side accepted from a file; bigger streams are refused before a decoder is made.
inline constexpr int maximumPictureSide = 16384;

[[nodiscard]] QString ffmpegErrorText(int code);
// The export error of an output file FFmpeg could not write (`code` is its error): "The file could not be written: …".
[[nodiscard]] EditLabError fileNotWritten(int code);

// Sends FFmpeg's (and its encoders') log lines to the "tessary.ffmpeg" category instead of stderr: its warnings and
// errors as info, the rest as debug, neither shown unless the category is switched on (the command line's
// --verbose). Once per process; every opening of a file or an output calls it first. Throws EditLabError::media
// when FFmpeg is not installed (requireFFmpeg).
void routeFFmpegLog();

// A decoded frame shared between the decoder's thread and the encoder's: a reference of its own to the decoder's
// buffers, which are never written again.
struct DecodedPlanes {
    FramePointer frame;
};

// The matrix (an AVColorSpace, which SWS_CS_* share) a decoded frame's YUV is read with: its tag, and where it has
// none, BT.709 for HD and larger pictures and BT.601 for smaller ones.
[[nodiscard]] int colorspaceOf(const AVFrame &frame);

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
