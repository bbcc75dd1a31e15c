#pragma once

#include <QImage>
#include <QImageIOHandler>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

namespace tessary::testmedia {

// Tiny media made by Debian's ffmpeg at test time into a build-folder cache keyed by the command, so a file is made
// once per build folder and no binary fixture lives in git. Each call fails the test (and returns an empty path)
// when ffmpeg is missing or refuses the command.

// ffmpeg <arguments> <output>: the output's suffix picks the container.
[[nodiscard]] QString makeMedia(const QStringList &arguments, const QString &suffix);

// A clip whose frame n has the grey level Y = 16 + 6·(n mod 36) in its top half and 16 + 6·⌊n / 36⌋ in its bottom
// half (frameIndexOf reads it back); a key frame every `keyInterval` frames and, when asked, a 440 Hz sound.
[[nodiscard]] QString codedFrames(int fps, double seconds, bool withSound = true, int keyInterval = 10,
                                  const QString &suffix = QStringLiteral("mp4"));
// codedFrames' picture at 30 fps without sound at `size`, through `filter` (a further filter, or empty) and encoded
// as `encoding` says (codec, pixel format, colour tags).
[[nodiscard]] QString codedFramesAs(QSize size, double seconds, const QStringList &encoding,
                                    const QString &filter = {}, const QString &suffix = QStringLiteral("mp4"));
// Lossless 4:2:0 H.264 tagged BT.709 limited range (what the film writer makes), a key frame every `keyInterval`.
[[nodiscard]] QStringList bt709Encoding(int keyInterval = 5);
// The frame number a picture of codedFrames shows.
[[nodiscard]] int frameIndexOf(const QImage &image);
// How many pixels of `area` are of a strong colour (HSV saturation and value both at least 0.5): a colour picture
// drawn there, not a grey clip, white text or its shadow.
[[nodiscard]] int saturatedPixels(const QImage &image, const QRect &area);

// Float WAV (or another container by suffix) of a sine: one expression per channel, "0" for a silent one.
[[nodiscard]] QString tone(double frequency, double amplitude, int sampleRate, int channels, double seconds,
                           bool leftOnly = false, const QString &suffix = QStringLiteral("wav"));

// The clip with a rotation tag on its picture (copied, not re-encoded).
[[nodiscard]] QString rotated(const QString &clip, int degrees);
// The clip with its timestamps starting `seconds` late (Matroska).
[[nodiscard]] QString delayed(const QString &clip, double seconds);
// codedFrames' clip with sound, its index first, cut to its first `keptShare` of bytes: it still states its whole
// length, but its pictures and sound end about that share of the way in (a download that stopped part-way).
[[nodiscard]] QString cutShort(int fps, double seconds, double keptShare);

// A JPEG holding `upright` stored turned the other way, with the EXIF orientation that turns it back.
[[nodiscard]] QString exifJPEG(const QImage &upright, QImageIOHandler::Transformation stored);
// A picture written by Qt in the given format ("webp", "tiff").
[[nodiscard]] QString stillImage(const QImage &image, const QByteArray &format);
// The picture as HEIC, encoded by libheif's heif-enc (libheif-examples) from Qt's PNG of it at high quality.
[[nodiscard]] QString heicImage(const QImage &image);

} // namespace tessary::testmedia
