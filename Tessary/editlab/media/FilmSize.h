#pragma once

#include "Tessary/editlab/recipe/EditLabError.h"

#include <QtGlobal>

namespace tessary {

// The film sizes the engine renders and writes: a side of 0 divides by zero in the fit rule, a huge one exhausts
// memory in the first frame. The picture area is held to what the encoder's highest common level carries and
// players decode (4096 × 2160 pixels, counted with the sides padded to even as they are encoded): a larger stream
// takes minutes and gigabytes to make and many players refuse it.
inline constexpr qint64 kSmallestFilmSide = 16;
inline constexpr qint64 kLargestFilmSide = 8192;
inline constexpr qint64 kLargestFilmArea = qint64(4096) * 2160;

[[nodiscard]] bool isFilmSize(qint64 width, qint64 height);
// EditLabError::exportError("The film size %lld × %lld is outside 16…8192 pixels a side or over 4096 × 2160 pixels
// in area.").
[[nodiscard]] EditLabError filmSizeError(qint64 width, qint64 height);

} // namespace tessary
