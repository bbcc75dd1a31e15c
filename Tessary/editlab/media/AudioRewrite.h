#pragma once

#include "Tessary/platform/async/Cancellation.h"

#include <QString>

#include <functional>
#include <optional>

namespace tessary {

// The seams of a sound rewrite: another file's sound instead of the film's own (the render's mixed sound as float
// PCM), and, for tests, a stage in place of the limiter and a fault before each sound frame is encoded.
struct AudioRewriteOptions {
    std::optional<QString> soundFrom;
    // Processes one buffer of interleaved stereo in place; false fails the rewrite.
    std::function<bool(float *samples, std::size_t count)> soundStage;
    // A negative FFmpeg code fails the encoding of the next sound frame.
    std::function<int()> encoderFault;
    // Looked at between packets: once cancelled the rewrite stops with CancellationError, `to` removed.
    CancellationToken cancel;
};

// Writes a copy of the MP4 film at `from` to `to` with its picture packets copied untouched (codec parameters and
// display matrix kept) and its first sound track decoded to 48 kHz stereo float, multiplied by `gain`, held under
// `ceiling` by a PeakLimiter and encoded as AAC 256 kb/s; other sound tracks are dropped. One thread, every libav
// call checked. `to` must not exist; it is removed again when the rewrite fails.
// Throws EditLabError: "The render has no picture or no sound." (export) before anything is written, "The sound could
// not be processed." (export) when the limiter cannot take a buffer, the media layer's error when a file cannot be
// read, or the writer's.
void rewriteAudio(const QString &from, const QString &to, float gain, float ceiling,
                  const AudioRewriteOptions &options = {});

} // namespace tessary
