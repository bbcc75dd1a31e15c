#pragma once

#include <QIODevice>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessary {

// Decoding limits for pictures that come from outside: a header above this many pixels on a side is refused before
// any pixel is allocated, and the decoder's own allocation limit stops what the header does not tell.
inline constexpr int kMaxPictureSide = 16'384;
inline constexpr int kPictureAllocationLimitMegabytes = 512;

// How a picture is read.
struct PictureReadOptions {
    // Scaled down (aspect kept) to fit within this once upright, when valid; else read at its full size.
    QSize fit;
    // A picture with a longer side is refused unread; 0 for no such limit.
    int largestSide = 0;
    // A picture that would take more than this many megabytes at its full size (4 bytes a pixel) is refused unread.
    int allocationLimitMegabytes = 256;
    // Refused unless the gate (chosenPictureRefusal) would take it within these limits, for the gate's reason ("it is
    // cut short", "it is damaged and cannot be read", "it is too large to use (…)"): for readers that must not take
    // the grey or black rows a decoder gives for data that stopped or does not decode.
    bool whole = false;
};

// A picture read, or why it was not.
struct PictureRead {
    // Upright (the EXIF orientation, or a HEIF file's own turn, applied); null when it was not read.
    QImage image;
    // When it was not read, why: a phrase that follows "<file> could not be read: " ("the file is empty", "it is not
    // a picture", "it is too large to use (100000 × 100000)").
    QString failure;
};

// Reads one picture from the device's current position: PNG, JPEG, WebP, TIFF, BMP and GIF's first frame through
// Qt's readers, HEIC, HEIF and AVIF through libheif. Any thread.
[[nodiscard]] PictureRead readPicture(QIODevice &device, const PictureReadOptions &options);
// The same for a file; only a regular file is opened (a FIFO would block the reader for good).
[[nodiscard]] PictureRead readPictureFile(const QString &path, const PictureReadOptions &options);

// The lower-case name extensions of the pictures these readers take and can tell whole or cut (Qt's readers' but those
// whose decoders give a picture for data that stopped, and HEIC, HEIF, AVIF), for the file choosers: one list for
// every chooser of pictures. A name only steers a chooser; the contents decide.
[[nodiscard]] QStringList readablePictureFileTypes();

// A picture chosen to be sent (attached to a message, uploaded), checked before anything of it leaves the computer:
// its content must be a picture of a kind these readers take (never its name) and its stated size within
// kMaxPictureSide and kPictureAllocationLimitMegabytes, and the picture whole: a PNG's chunks, a JPEG's segments and
// coded data (to its end marker, or to the last block of its last scan where it has none), a WebP's container, a
// GIF's blocks to its trailer, a BMP's stated length and rows, a TIFF's strips or tiles are followed to their end
// without decoding a pixel (a HEIF file's boxes are read, never its picture data); a JPEG's data is then decoded
// with its tables (at an eighth of its size, within a bound of memory and scans), a warning of corrupt data counting
// as damage; any other kind is decoded whole. None when it may go; else the sentence naming it by `fileName`:
// "text.png is not a picture", "oversized.png is too large to use (100000 × 100000)", "empty.png could not be read:
// the file is empty", "cut.png is cut short", "badhuff.jpg is damaged and cannot be read". Blocking (a JPEG is read
// through and decoded): any thread but the main one.
[[nodiscard]] std::optional<QString> chosenPictureRefusal(QIODevice &device, const QString &fileName);
// The same for a file, named by its file name; only a regular file is opened.
[[nodiscard]] std::optional<QString> chosenPictureFileRefusal(const QString &path);

// The type a picture goes as, by its contents where the system's types do not name it: a HEIF file's by its boxes,
// any other by the reader that takes it ("image/x-portable-pixmap"); empty when no reader takes it. The device's
// position is left where it was.
[[nodiscard]] QString pictureContentType(QIODevice &device);
// The type a picture file goes as on every road: the system's type by its contents where that names a picture, else
// pictureContentType's (a big TIFF, which the system's types do not know by its contents, goes as "image/tiff");
// empty when neither names one. Only a regular file is opened.
[[nodiscard]] QString pictureFileContentType(const QString &path);

} // namespace tessary
