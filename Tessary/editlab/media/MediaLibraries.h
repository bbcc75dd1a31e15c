#pragma once

#include <QString>

#include <optional>

namespace tessary::media {

// FFmpeg's libraries are loaded with the first use of them (media/CMakeLists.txt). Loads them if they are not yet:
// none once they are, else what `feature` says when one is not installed ("The film render needs libavfilter8.
// Install it and try again.").
[[nodiscard]] std::optional<QString> missingFFmpeg(const QString &feature);
// The same as EditLabError::media. Every reader and writer of this library calls it before its first FFmpeg call.
void requireFFmpeg(const QString &feature);

} // namespace tessary::media
