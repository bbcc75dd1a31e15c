#pragma once

#include <QString>

#include <optional>

namespace tessary::mediacache {

// The length in seconds of the sound in a local sound or film file (the single-file sound formats and the clip
// containers, kSoundFormats): the container's length, else the sound stream's. None when the file cannot be opened,
// holds no sound or does not say how long it is. Blocking: it belongs on a worker thread.
[[nodiscard]] std::optional<double> soundDuration(const QString &path);

// The length in seconds of a local clip with a picture, through the frame grabber; none when it cannot be opened or
// does not say. Blocking like the above.
[[nodiscard]] std::optional<double> clipDuration(const QString &path);

} // namespace tessary::mediacache
