/*
 * Builds the key that tells one shoot sheet request from another.
 */
#include "Tessary/storyboard/ui/production/ProductionState.h"

namespace tessary {

QString ShootRequest::identity() const
{
    return scene.uid + (mode == Mode::edit ? QStringLiteral("edit") : QStringLiteral("force"));
}

} // namespace tessary
