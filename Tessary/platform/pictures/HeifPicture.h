#pragma once

#include <QByteArray>
#include <QIODevice>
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
// What the boxes of a HEIC or HEIF file state of its primary picture.
struct HeifStatedSize {
    // The pixel size, as shown (a quarter turn applied); none when the boxes cannot be read or this build has no
    // decoder.
    std::optional<QSize> size;
    // The file ends inside one of its boxes: the rest of the picture is missing.
    bool cutShort = false;
};
// Reads, from `device`'s current position, the boxes that state a HEIC or HEIF file's primary picture (the file type
// and the metadata, of at most kLargestHeifDescription bytes together) and asks libheif what they say; the picture
// data itself (the media data boxes, nearly all of the file) is neither read nor held. The device must be random
// access. Nothing is decoded.
inline constexpr qint64 kLargestHeifDescription = 4 * 1024 * 1024;
[[nodiscard]] HeifStatedSize heifPictureSize(QIODevice &device);
// The primary picture of HEIC or HEIF bytes as RGB, upright; none when they cannot be decoded or this build has no
// decoder.
[[nodiscard]] std::optional<QImage> decodeHeifPicture(const QByteArray &bytes);

} // namespace tessary
