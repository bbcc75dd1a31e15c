#pragma once

#include "Tessary/platform/async/Cancellation.h"

#include <QString>

#include <functional>

namespace tessary {

// The seams of a reversal: where its work files go besides the one next to the target, and, for tests, a fault
// before each sound frame is encoded.
struct ClipReversalOptions {
    // The decoded sound waits here while it is read back (an empty text: the system's temporary folder).
    QString tempFolder;
    // A negative FFmpeg code fails the encoding of the next sound frame.
    std::function<int()> encoderFault;
};

// Writes a copy of `source` that plays backwards to `target`: H.264 (the film writer's settings) with the source's
// display matrix, pixel aspect and colour tags kept, and AAC 48 kHz stereo, in an MP4. The picture is walked from the
// end in one-second chunks, each chunk's frames decoded and held, then encoded last-first; the sound is decoded once to
// a raw work file and read back one second at a time, each second reversed, so memory does not grow with the clip's
// length. The sound is as long as the picture: a longer one is cut (the copy starts with its end), a shorter one, or a
// clip whose sound is missing or unreadable, is filled with silence. `progress` (on the calling thread) gets 0.9 × the
// share of the picture done after each chunk and 1 once the copy is in place. The copy is written beside `target` and
// renamed onto it at the end: `target` is untouched by a failure or a cancellation, and the work files
// ("reverse-<UUID>") are removed on every way out. Cancellation is checked between chunks (CancellationError). Throws
// EditLabError: media "No picture to reverse." for a file without picture, export "The reversed picture could not be
// written." when no frame could be decoded, "The reversed clip could not be saved." when the copy cannot be put in
// place, or the media layer's errors. Blocks: call on a worker thread.
void reverseClip(const QString &source, const QString &target, const std::function<void(double)> &progress,
                 const CancellationToken &cancel, const ClipReversalOptions &options = {});

} // namespace tessary
