#pragma once

#include "Tessary/editlab/looks/ColourLut.h"
#include "Tessary/editlab/looks/LookChain.h"
#include "Tessary/editlab/recipe/EditRecipe.h"
#include "Tessary/editlab/render/WorkImage.h"

#include <QString>

#include <memory>
#include <optional>

namespace tessary::editlab {

// A look made ready to draw: its colour steps baked into a lookup table, the steps that look at neighbouring
// pixels, and the .cube file with its mix as a second table. With no neighbouring-pixel step in between, the two
// tables are one.
struct BakedLook {
    // The size of a table baked from the colour steps (a composed one is at least this, or the cube's size).
    static constexpr int kTableSize = 33;

    std::optional<ColourLut> colour;
    std::optional<double> sharpness;
    std::optional<LookSteps::Vignette> vignette;
    std::optional<double> grain;
    std::optional<ColourLut> cube;

    // Draws the look on the picture in place; `pixelScale` is the picture's size over the render size (the
    // sharpening's radius is in render pixels).
    void apply(WorkImage &image, double pixelScale) const;
};

// The baked form of a look whose .cube path, if any, is already resolved (`cubePath`; empty without one). A cube
// that cannot be had leaves the LUT step out.
[[nodiscard]] BakedLook bakeLook(const LookSteps &steps, const QString &cubePath);

// The baked look from a bounded cache (the 64 most recently used), keyed by the look's exact values, the resolved
// cube path and the cube file's change time. Any thread.
[[nodiscard]] std::shared_ptr<const BakedLook> cachedBakedLook(const EditRecipe::Look &look, const QString &cubePath);

// Where a look's `lut` path lies: a leading "~" is the home folder, "/" starts an absolute path, anything else lies
// in the project folder (the working folder when there is none).
[[nodiscard]] QString resolvedCubePath(const QString &lut, const QString &baseFolder);

// The look's darkening (or, negative, lightening) of the picture's edges: `intensity` at the corners' reach,
// spread according to `radius` (1.6 in the grading chain) over the picture's extent.
void vignette(WorkImage &image, double intensity, double radius);

} // namespace tessary::editlab
