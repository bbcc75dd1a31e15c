#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

namespace tessary {

// A picture as JPEG within `maxBytes`: drawn on white into an RGB picture of its size times a scale (rounded to whole
// pixels), encoded at quality 72; while the data are larger (or nothing was encoded) the scale shrinks by 0.7, six
// tries in all from 1.0. None when no try fits or the picture is empty. Safe on any thread.
[[nodiscard]] std::optional<QByteArray> jpegData(const QImage &image, qint64 maxBytes);

} // namespace tessary
