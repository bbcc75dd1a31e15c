#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace tessary {

// Whether this build decodes HEIC and HEIF pictures (it does when libheif was found and can be loaded).
[[nodiscard]] bool canDecodeHeifPictures();
// What the person is told when this build decodes them but libheif is not installed; none otherwise.
[[nodiscard]] std::optional<QString> missingHeifDecoder();
// Whether bytes that begin with `head` (the first 12 are enough) are a HEIF file: an ISO "ftyp" box naming a HEIC,
// HEIF or AVIF brand. Looks at the bytes only; no decoder is needed.
[[nodiscard]] bool looksLikeHeifPicture(const QByteArray &head);
// The pixel size of the primary picture of HEIC or HEIF bytes as the file states it; none when they cannot be read or
// this build has no decoder. Reads the file's boxes only: nothing is decoded.
[[nodiscard]] std::optional<QSize> heifPictureSize(const QByteArray &bytes);
// The primary picture of HEIC or HEIF bytes as RGB, upright; none when they cannot be decoded or this build has no
// decoder.
[[nodiscard]] std::optional<QImage> decodeHeifPicture(const QByteArray &bytes);

} // namespace tessary
