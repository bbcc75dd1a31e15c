#pragma once

#include "Tessary/storyboard/data/StoryboardCharacter.h"
#include "Tessary/storyboard/data/StoryboardProject.h"
#include "Tessary/storyboard/data/StoryboardScene.h"
#include "Tessary/storyboard/ui/production/ProductionState.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

// What the production view builds its sheets with: each sheet's arguments and the initial state the view gives it,
// as plain values made by pure functions (the sheets' own first values, such as a character's angle prompt and
// portrait stage, are their controllers'). Any thread.
namespace tessary {

// The character sheet: the character, the film's output mode and the view's chosen picture source; in the
// stand-alone view it works on the main picture only.
struct CharacterSheetRequest {
    StoryboardCharacter character;
    QString outputMode;
    QString selectedSourceID;
    bool portraitOnly = false;

    bool operator==(const CharacterSheetRequest &) const = default;
};
[[nodiscard]] CharacterSheetRequest characterSheetRequest(const StoryboardCharacter &character,
    const StoryboardProject &project, const ProductionState::Sources &sources, bool standAlone);

// The scene an added scene follows when added at the end: the film's last scene, none in a film without scenes.
[[nodiscard]] std::optional<StoryboardScene> addScenePredecessor(const std::vector<StoryboardScene> &scenes);

// The trim sheet: the clip its player opens (through `playable`: a file as it is, a cached copy, else the remote
// address) and where its playhead starts. A scene without a clip gets a player with no source at all.
struct TrimSheetRequest {
    StoryboardScene scene;
    std::optional<QUrl> source;
    std::vector<StoryboardCut> saved;
    // The first saved cut's start, else 0.
    double playhead = 0;

    bool operator==(const TrimSheetRequest &) const = default;
};
[[nodiscard]] TrimSheetRequest trimSheetRequest(const StoryboardScene &scene,
    const std::function<QUrl(const QUrl &)> &playable);

} // namespace tessary
