/*
 * Moves one step's open scene through copies of the guards, its fields picked by member pointers:
 * request parks a switch while edits are unsaved, and discard or keep settles it.
 */
#include "Tessary/storyboard/ui/production/OpenSceneGuard.h"

namespace tessary::opensceneguard {

ProductionState::Guards request(ProductionState::Guards guards, Fields fields, const std::optional<QString> &target)
{
    if (target == guards.*fields.open)
        return guards;
    if (!(guards.*fields.dirty)) {
        guards.*fields.open = target;
        (guards.*fields.pending).reset();
        return guards;
    }
    ScriptSwitch request;
    request.target = target;
    // A later request replaces the one waiting, so at most one question stands.
    guards.*fields.pending = request;
    return guards;
}

ProductionState::Guards discard(ProductionState::Guards guards, Fields fields)
{
    if (!(guards.*fields.pending))
        return guards;
    guards.*fields.dirty = false;
    // The target may be none, in which case discarding leaves no scene open.
    guards.*fields.open = (guards.*fields.pending)->target;
    (guards.*fields.pending).reset();
    return guards;
}

ProductionState::Guards keep(ProductionState::Guards guards, Fields fields)
{
    (guards.*fields.pending).reset();
    return guards;
}

ProductionState::Guards close(ProductionState::Guards guards, Fields fields)
{
    (guards.*fields.open).reset();
    guards.*fields.dirty = false;
    (guards.*fields.pending).reset();
    return guards;
}

} // namespace tessary::opensceneguard
