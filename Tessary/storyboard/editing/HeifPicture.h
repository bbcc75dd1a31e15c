#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

namespace tessary {

// Whether this build decodes HEIC and HEIF pictures (it does when libheif was found).
[[nodiscard]] bool canDecodeHeifPictures();
// The primary picture of HEIC or HEIF bytes as RGB; none when they cannot be decoded or this build has no decoder.
[[nodiscard]] std::optional<QImage> decodeHeifPicture(const QByteArray &bytes);

} // namespace tessary
