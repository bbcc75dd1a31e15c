#pragma once

#include "Tessary/editlab/recipe/EditLabError.h"

#include <QtGlobal>

namespace tessary {

// The film sizes the engine renders and writes: a side of 0 divides by zero in the fit rule, a huge one exhausts
// memory in the first frame.
inline constexpr qint64 kSmallestFilmSide = 16;
inline constexpr qint64 kLargestFilmSide = 8192;

[[nodiscard]] bool isFilmSize(qint64 width, qint64 height);
// EditLabError::exportError("The film size %lld × %lld is outside 16…8192 pixels.").
[[nodiscard]] EditLabError filmSizeError(qint64 width, qint64 height);

} // namespace tessary
