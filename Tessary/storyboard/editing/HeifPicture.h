#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

namespace tessary {

// Whether this build decodes HEIC and HEIF pictures (it does when libheif was found and can be loaded).
[[nodiscard]] bool canDecodeHeifPictures();
// What the person is told when this build decodes them but libheif is not installed; none otherwise.
[[nodiscard]] std::optional<QString> missingHeifDecoder();
// The primary picture of HEIC or HEIF bytes as RGB; none when they cannot be decoded or this build has no decoder.
[[nodiscard]] std::optional<QImage> decodeHeifPicture(const QByteArray &bytes);

} // namespace tessary
