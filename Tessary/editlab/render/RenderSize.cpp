#include "Tessary/editlab/render/RenderSize.h"

#include "Tessary/editlab/recipe/EditLabError.h"
#include "Tessary/editlab/recipe/EditLabTexts.h"

#include <algorithm>

namespace tessary::editlab {

RenderSize renderSizeOf(const EditRecipe &recipe)
{
    const qint64 width = recipe.renderWidth();
    const qint64 height = recipe.renderHeight();
    const auto fits = [](qint64 side) { return side >= kSmallestRenderSide && side <= kLargestRenderSide; };
    if (!fits(width) || !fits(height))
        throw EditLabError::exportError(
            EditLabTexts::format(QStringLiteral("The film size %lld × %lld is outside 16…8192 pixels."), {width, height}));
    return RenderSize{int(width), int(height)};
}

int renderFrameRateOf(const EditRecipe &recipe)
{
    return int(std::clamp<qint64>(recipe.renderFPS(), 1, kHighestFrameRate));
}

} // namespace tessary::editlab
