#pragma once

#include "Tessary/storyboard/data/StoryboardMediaType.h"
#include "Tessary/storyboard/data/StoryboardScene.h"

#include <functional>

namespace tessary {

class AppModel;

// The open film's project-engine scene starts whose answer was lost, as a scene's buttons ask about them (its sheet,
// its web card): whether a start of that kind is kept; Check again, the kept call sent as it was (false: nothing
// sent); Make another, the kept call let go (it stays in Activity), so that the scene's next start is priced and
// charged anew.
struct KeptSceneStarts {
    std::function<bool(const StoryboardScene &scene, StoryboardMediaType kind)> kept;
    std::function<bool(const StoryboardScene &scene, StoryboardMediaType kind)> checkAgain;
    std::function<void(const StoryboardScene &scene, StoryboardMediaType kind)> makeAnother;

    [[nodiscard]] static KeptSceneStarts of(AppModel &model);
};

} // namespace tessary
