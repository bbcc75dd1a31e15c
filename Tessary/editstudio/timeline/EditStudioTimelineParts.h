#pragma once

#include "Tessary/editlab/recipe/EditRecipe.h"

#include <QString>

#include <optional>

namespace tessary::editstudio {

// What the timeline pane's files share.
namespace timelineparts {

// Whether the lane `key` has its lock, hide or mute switch (`which`) on in the recipe's track states.
inline bool flag(const EditRecipe &recipe, const QString &key, std::optional<bool> EditRecipe::TrackState::*which)
{
    if (!recipe.tracks)
        return false;
    const auto found = recipe.tracks->constFind(key);
    return found != recipe.tracks->constEnd() && ((*found).*which).value_or(false);
}

} // namespace timelineparts

} // namespace tessary::editstudio
