#pragma once

#include <QSize>
#include <QString>

#include <optional>

class QIODevice;

namespace tessary {

// Decoding limits for pictures that come from outside: a header above this many pixels on a side is refused before
// any pixel is allocated, and the decoder's own allocation limit stops what the header does not tell.
inline constexpr int kMaxPictureSide = 16'384;
inline constexpr int kPictureAllocationLimitMegabytes = 512;

// What the bytes chosen as a picture are, told by their header and never by a name: a picture this program can
// decode (with its size; empty for a HEIC or HEIF picture, and for a format whose header does not say it), no picture
// at all, or a picture larger than the program decodes (a side above kMaxPictureSide, or more pixels than
// kPictureAllocationLimitMegabytes holds at four bytes each).
struct PictureHeader {
    enum class Kind { picture, notAPicture, tooLarge };
    Kind kind = Kind::notAPicture;
    QSize size;

    bool operator==(const PictureHeader &) const = default;
};
// Reads only the header (a few kilobytes at most), from where the device stands. Any thread.
[[nodiscard]] PictureHeader readPictureHeader(QIODevice &device);
// The same for a file; only a regular file is read (a folder, pipe, device or a missing file is no picture), and it
// is opened without waiting. Any thread.
[[nodiscard]] PictureHeader readPictureFileHeader(const QString &path);

// The sentence for a picture that cannot be used, by the name it was chosen under: "text.png is not a picture",
// "oversized.png is too large to use (100000 × 100000)"; none for a picture. In the interface language.
[[nodiscard]] std::optional<QString> pictureRefusal(const PictureHeader &header, const QString &fileName);

} // namespace tessary
