#pragma once

#include "Tessary/editlab/recipe/EditRecipe.h"
#include "Tessary/editstudio/inspector/PagedInspectorTab.h"

namespace tessary::editstudio {

// The look the Adjust tab shows for a clip, layer or adjustment: its own, or the empty look (also for an index that
// names nothing and every other item).
[[nodiscard]] EditRecipe::Look adjustedLook(const EditRecipe &recipe, const EditLabSelection &item);
// "Matched: R 1.20  G 1.00  B 0.90" for a look whose colour match left three gains or more; empty otherwise.
[[nodiscard]] QString matchedLine(const EditRecipe::Look &look);

// The Adjust tab of a clip, layer or adjustment: for an adjustment its name and length first, then the pages Basic
// (temperature, tint, saturation, hue; for a main-track clip colour matching and "Apply to all"), Light (exposure,
// brightness, contrast, highlights, shadows, fade) and Style (vignette, sharpen, grain, the photo style; the film's
// LUT). Each slider writes under "look-<its label>", at rest it stores nothing; each block's reset clears its section.
// Empty while the target names no item. Main thread.
class AdjustTab final : public PagedInspectorTab {
    Q_OBJECT

public:
    AdjustTab(editlab::EditLabDocument &document, InspectorBindings &bindings, const EditLabSelection &target,
              QWidget *parent = nullptr);

private:
    QWidget *colourPage();
    QWidget *lightPage();
    QWidget *stylePage();
    QWidget *filterItemBlock();
};

} // namespace tessary::editstudio
