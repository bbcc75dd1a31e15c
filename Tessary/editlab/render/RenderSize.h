#pragma once

#include "Tessary/editlab/recipe/EditRecipe.h"

namespace tessary::editlab {

// The frame size and rate a recipe renders at, for the compositor, the film render and the preview alike.
struct RenderSize {
    int width = 1920;
    int height = 1080;

    bool operator==(const RenderSize &) const = default;
};

inline constexpr qint64 kHighestFrameRate = 240;

// `output.width` (else 1920) by `output.height` (else 1080). A side of 0 would divide by zero in the fit rule and
// a huge one would exhaust memory in the first frame, so sizes outside 16…8192 pixels a side or over 4096 × 2160
// pixels in area (isFilmSize) are refused: throws EditLabError::exportError with filmSizeError's text.
[[nodiscard]] RenderSize renderSizeOf(const EditRecipe &recipe);

// `output.fps` (values below 1 count as 1), else 30, and at most 240 frames a second.
[[nodiscard]] int renderFrameRateOf(const EditRecipe &recipe);

} // namespace tessary::editlab
