/*
 * Turns a character, a scene list or a scene into the plain values its sheet starts from.
 */
#include "Tessary/storyboard/ui/production/ProductionSheetRequests.h"

namespace tessary {

CharacterSheetRequest characterSheetRequest(const StoryboardCharacter &character, const StoryboardProject &project,
    const ProductionState::Sources &sources, bool standAlone)
{
    return CharacterSheetRequest{character, project.outputMode, sources.imageSourceID, standAlone};
}

std::optional<StoryboardScene> addScenePredecessor(const std::vector<StoryboardScene> &scenes)
{
    return scenes.empty() ? std::nullopt : std::optional<StoryboardScene>(scenes.back());
}

TrimSheetRequest trimSheetRequest(const StoryboardScene &scene, const std::function<QUrl(const QUrl &)> &playable)
{
    TrimSheetRequest request;
    request.scene = scene;
    // Without a clip the source stays unset, and `playable` is not called. An empty `playable`
    // passes the clip's address through unchanged.
    if (scene.videoURL)
        request.source = playable ? playable(*scene.videoURL) : *scene.videoURL;
    request.saved = scene.cuts;
    // The first in stored order, not the earliest: cuts starting at 4 and 2 give 4.
    request.playhead = scene.cuts.empty() ? 0 : scene.cuts.front().start;
    return request;
}

} // namespace tessary
