#pragma once

#include "Tessary/editlab/recipe/EditLabSelection.h"
#include "Tessary/editlab/recipe/EditRecipe.h"

#include <QPointer>
#include <QWidget>

namespace tessary::editlab {
class EditLabDocument;
}

namespace tessary::editstudio {

class InspectorBindings;

// The speed the Speed tab shows: a sound's stored speed (1 where none) within 0.25…4, a clip's or layer's within
// 0.1…8; 1 for anything else.
[[nodiscard]] double speedTabSpeed(const EditRecipe &recipe, const EditLabSelection &item);
// The item's length on the timeline: a sound's or layer's length, a clip's placement (0 without one).
[[nodiscard]] double speedTabLength(const editlab::EditLabDocument &document, const EditLabSelection &item);
// "0.25x", "1x", "1.5x": the preset with up to two decimals and a point.
[[nodiscard]] QString speedPresetLabel(double preset);

// The Speed tab of a clip, layer or sound: the logarithmic speed slider, the presets, for a main-track clip the
// reverse button (disabled while a job runs, which it names) and "Apply to all clips", and the resulting length.
// Empty while the target names no item. Main thread.
class SpeedTab final : public QWidget {
    Q_OBJECT

public:
    SpeedTab(editlab::EditLabDocument &document, InspectorBindings &bindings, const EditLabSelection &target,
             QWidget *parent = nullptr);
};

} // namespace tessary::editstudio
