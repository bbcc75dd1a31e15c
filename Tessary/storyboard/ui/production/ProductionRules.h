#pragma once

#include "Tessary/config/WorkspaceConfiguration.h"
#include "Tessary/model/AppModelTypes.h"
#include "Tessary/storyboard/data/StoryboardCharacter.h"
#include "Tessary/storyboard/data/StoryboardMediaType.h"
#include "Tessary/storyboard/data/StoryboardProjectSnapshot.h"
#include "Tessary/storyboard/data/StoryboardScene.h"
#include "Tessary/storyboard/projects/StoryboardWorkspaceState.h"
#include "Tessary/storyboard/ui/production/ProductionState.h"

#include <QString>

#include <chrono>
#include <optional>
#include <vector>

// The production view's decisions, without a screen: free functions of a snapshot of what the model holds
// (`ProductionInputs`) and the view's state. Pure; any thread.
namespace tessary {

// What the production view reads of the model, taken at one moment.
struct ProductionInputs {
    std::optional<QString> accountScope;
    // The project the view shows.
    QString projectID;
    std::optional<QString> selectedStoryboardID;
    std::optional<QString> selectedSceneID;
    std::optional<StoryboardProjectSnapshot> snapshot;
    // The shape the film list gives the project (empty when it does not say).
    QString projectAspectRatio;
    std::vector<StoryboardScene> scenes;
    std::vector<StoryboardCharacter> characters;
    // The project's video engine and resolution (none while not read).
    std::optional<QString> projectVideoEngine;
    std::optional<QString> projectVideoResolution;
    // Some scene of the open storyboard has work in progress (or the film is being written or assembled).
    bool activeWork = false;
    StoryboardWorkspaceState workspaceState;
    // The generation sources offered: the storyboard's own lists (the project engine first) for frames and clips,
    // and the providers' lists for pictures and voices.
    std::vector<GenerationSourceOption> storyboardImageSources;
    std::vector<GenerationSourceOption> storyboardVideoSources;
    std::vector<GenerationSourceOption> providerImageSources;
    std::vector<GenerationSourceOption> providerSpeechSources;
    // The storyboard workspace's own names and symbols of the stage rail's stages.
    std::vector<WorkspaceStageConfiguration> workspaceStages;

    bool operator==(const ProductionInputs &) const = default;
};

// A character with any picture for the stage rail and the opening stage: a portrait, a main picture, a turnaround
// or an angle. (The other places that ask whether a character is pictured each have their own rule.)
[[nodiscard]] bool stageHasPicture(const StoryboardCharacter &character);

// The key of the project settings task: "<account scope or empty>/<project id>/engines".
[[nodiscard]] QString projectSettingsKey(const ProductionInputs &inputs);

// The key of the stage pricing task, eleven parts joined by "/": account scope, project id, active stage, image
// and video source, the snapshot's engine, picture engine and resolution, the project video's engine and
// resolution, and every scene as "<uid>:<duration>:<imageStatus>:<videoStatus>" joined by "|". A missing value is
// the empty text; nothing is escaped.
[[nodiscard]] QString pricingRequestKey(const ProductionInputs &inputs, const QString &activeStage,
    const ProductionState::Sources &sources);

// What the pricing task asks for on a stage: pictures on "frames", clips on "videos", nothing elsewhere.
[[nodiscard]] std::optional<StoryboardMediaType> pricingKind(const QString &activeStage);

// The source choices repaired against what is offered: a key still offered stays, otherwise the first offered
// (pictures fall back to the providers' list), otherwise the empty text. The three are repaired independently.
[[nodiscard]] ProductionState::Sources reconcileSources(const ProductionState::Sources &sources,
    const ProductionInputs &inputs);

// The image source portraits and references draw with: the providers' picture source the choice names, else the
// first of them, else none (the project engine is not among them).
[[nodiscard]] std::optional<GenerationSourceOption> selectedImageSource(const ProductionState::Sources &sources,
    const ProductionInputs &inputs);

// The stage the stand-alone view opens on, first match wins: a character without any picture → "characters"; no
// snapshot → "characters"; an assembled film → "voice"; fewer drawn film scenes than max(film scenes (else the
// snapshot's count), 1) → "frames"; fewer clips than max(scene count, 1) → "videos"; else "export".
[[nodiscard]] QString initialStage(const ProductionInputs &inputs);

// How long the periodic refresh sleeps between passes.
inline constexpr std::chrono::seconds kProductionRefreshInterval{20};
// How long since the last refresh a window activation waits before refreshing, without work in progress.
inline constexpr std::chrono::seconds kProductionIdleRefreshInterval{60};

// Whether a pass of the periodic refresh reloads: only with work in progress and a window that is not inactive.
[[nodiscard]] bool refreshLoopReloads(bool activeWork, WindowActivity activity);

// Whether a change of the window's activity refreshes: only from inactive to another state, and only when more
// than 20 s (work in progress) or 60 s (none) passed since the last refresh.
[[nodiscard]] bool activationRefreshes(WindowActivity from, WindowActivity to, std::chrono::milliseconds elapsed,
    bool activeWork);

} // namespace tessary
