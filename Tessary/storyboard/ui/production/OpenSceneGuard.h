#pragma once

#include "Tessary/storyboard/ui/production/ProductionState.h"

#include <QString>

#include <optional>

// The guard in front of a scene open in place, over one of the two sets of guard fields (the script step's, the
// Frames and Video steps'): a switch away from unsaved edits waits for "Discard changes?". Pure; any thread.
namespace tessary::opensceneguard {

// Which fields of the guards one step keeps: the open scene, its unsaved-edit mark and the waiting switch.
struct Fields {
    std::optional<QString> ProductionState::Guards::*open;
    bool ProductionState::Guards::*dirty;
    std::optional<ScriptSwitch> ProductionState::Guards::*pending;
};
inline constexpr Fields kScript{&ProductionState::Guards::openScriptScene, &ProductionState::Guards::scriptDirty,
    &ProductionState::Guards::scriptSwitch};
inline constexpr Fields kVideo{&ProductionState::Guards::openVideoScene, &ProductionState::Guards::videoDirty,
    &ProductionState::Guards::videoSwitch};

// The same target changes nothing; without unsaved edits the target opens at once; with them a fresh switch waits.
[[nodiscard]] ProductionState::Guards request(ProductionState::Guards guards, Fields fields,
    const std::optional<QString> &target);
// The edits go and the waiting switch's target opens (nothing without a switch).
[[nodiscard]] ProductionState::Guards discard(ProductionState::Guards guards, Fields fields);
// The switch goes; the open scene keeps its edits.
[[nodiscard]] ProductionState::Guards keep(ProductionState::Guards guards, Fields fields);
// No scene open, no edits, no question.
[[nodiscard]] ProductionState::Guards close(ProductionState::Guards guards, Fields fields);

} // namespace tessary::opensceneguard
