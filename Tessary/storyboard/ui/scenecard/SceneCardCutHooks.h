#pragma once

#include "Tessary/storyboard/ui/scenecard/SceneEdgeTrimmer.h"
#include "Tessary/storyboard/ui/scenecard/SceneInlineCuts.h"

namespace tessary {

class AppModel;

// The cut views' hooks served by the model for one scene of the open storyboard: strips from the program's filmstrip
// cache, the inline strip's save through the card's guarded cut saving, the trimmer's save through the storyboard
// editing's cut saving. The saves do nothing (and fail) once the model is gone.
[[nodiscard]] SceneInlineCuts::Hooks sceneInlineCutsHooks(AppModel &model, const StoryboardScene &scene,
    const QString &storyboardID);
[[nodiscard]] SceneEdgeTrimmer::Hooks sceneEdgeTrimmerHooks(AppModel &model, const StoryboardScene &scene);

} // namespace tessary
