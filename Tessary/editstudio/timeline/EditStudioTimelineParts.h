#pragma once

#include "Tessary/editlab/recipe/EditRecipe.h"
#include "Tessary/editstudio/timeline/TimelineLayout.h"
#include "Tessary/editstudio/timeline/TimelineRules.h"

#include <QString>

#include <optional>

namespace tessary::editlab {
class EditLabDocument;
}

namespace tessary::editstudio {

// What the timeline pane's files share: the names they use and the state of a lane's switches.
namespace timelineparts {

using editlab::EditLabDocument;
using Kind = TimelineLayout::Kind;
namespace rules = timeline;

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
