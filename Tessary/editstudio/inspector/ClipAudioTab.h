#pragma once

#include "Tessary/editlab/recipe/EditLabSelection.h"
#include "Tessary/editlab/recipe/EditRecipe.h"

#include <QWidget>

namespace tessary::editlab {
class EditLabDocument;
}

namespace tessary::editstudio {

class InspectorBindings;

// What the Audio tab reads of a clip, layer or sound: its gain (dB), fades (s), mute and speech role; zeros and
// false for anything else (a layer is never speech, a sound never muted).
struct ClipSound {
    double gain = 0;
    double fadeIn = 0;
    double fadeOut = 0;
    bool muted = false;
    bool speech = false;
};
[[nodiscard]] ClipSound clipSound(const EditRecipe &recipe, const EditLabSelection &item);

// The Audio tab of a clip, layer or sound: volume, fades, mute, for a main-track clip with a duck value the level
// under the narration, the speech switch (not for layers), the beat markers of a sound, and a clip's sound extracted.
// Empty while the target names no item. Main thread.
class ClipAudioTab final : public QWidget {
    Q_OBJECT

public:
    ClipAudioTab(editlab::EditLabDocument &document, InspectorBindings &bindings, const EditLabSelection &target,
                 QWidget *parent = nullptr);
};

} // namespace tessary::editstudio
