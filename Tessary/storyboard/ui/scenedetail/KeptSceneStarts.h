#pragma once

#include "Tessary/storyboard/data/StoryboardMediaType.h"
#include "Tessary/storyboard/data/StoryboardScene.h"

#include <functional>

class QWidget;

namespace tessary {

class AppModel;
enum class HeldCallButton;

// The open film's held calls of a scene's frame or clip (a project-engine start, or a render on another service,
// whose answer was lost), as a scene's buttons ask about them (its sheet, its web card): whether one of that kind is
// held; Check again, the held call sent as it was (false: nothing sent); Make another, the held call set aside (it
// stays in Activity, never sent again), so that the scene's next start is priced and charged anew. What the button over
// it does is the rule of kept calls' (held): Check again, or over a call that is never sent again Look in My work
// (lookInMyWork, from the widget pressed) with Put away beside it (its receipt goes).
struct KeptSceneStarts {
    std::function<bool(const StoryboardScene &scene, StoryboardMediaType kind)> kept;
    std::function<HeldCallButton(const StoryboardScene &scene, StoryboardMediaType kind)> held;
    std::function<void(const StoryboardScene &scene, StoryboardMediaType kind)> putAway;
    std::function<void(QWidget *from)> lookInMyWork;
    std::function<bool(const StoryboardScene &scene, StoryboardMediaType kind)> checkAgain;
    std::function<void(const StoryboardScene &scene, StoryboardMediaType kind)> makeAnother;

    [[nodiscard]] static KeptSceneStarts of(AppModel &model);
};

} // namespace tessary
