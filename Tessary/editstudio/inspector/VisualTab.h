#pragma once

#include "Tessary/editstudio/inspector/PagedInspectorTab.h"

namespace tessary::editstudio {

// The Video tab of a clip or layer: pages Basic (size, place, turn, mirror, align, blend mode and opacity, fit),
// Cutout (person cut-out, chroma key), Mask (the shape and, with one, its size, place, turn,
// feather and inversion) and Crop; each control bound through the inspector's bindings, live values
// through the placement at the playhead and stored ones through the item's transform. Empty while the target names no
// item. Main thread.
class VisualTab final : public PagedInspectorTab {
    Q_OBJECT

public:
    VisualTab(editlab::EditLabDocument &document, InspectorBindings &bindings, const EditLabSelection &target,
              QWidget *parent = nullptr);

private:
    QWidget *basicPage();
    QWidget *cutoutPage();
    QWidget *maskPage();
    QWidget *cropPage();
};

} // namespace tessary::editstudio
