/*
 * Turns a recipe's output settings into checked numbers, refusing a bad size but clamping a bad
 * rate.
 */
#include "Tessary/editlab/render/RenderSize.h"

#include "Tessary/editlab/media/FilmSize.h"

#include <algorithm>

namespace tessary::editlab {

RenderSize renderSizeOf(const EditRecipe &recipe)
{
    const qint64 width = recipe.renderWidth();
    const qint64 height = recipe.renderHeight();
    if (!isFilmSize(width, height))
        throw filmSizeError(width, height);
    return RenderSize{int(width), int(height)};
}

int renderFrameRateOf(const EditRecipe &recipe)
{
    // Clamped as 64-bit before narrowing, so a huge rate cannot wrap in the int.
    return int(std::clamp<qint64>(recipe.renderFPS(), 1, kHighestFrameRate));
}

} // namespace tessary::editlab
