#pragma once

#include "Tessary/config/WorkspaceConfiguration.h"
#include "Tessary/storyboard/data/StoryboardCharacter.h"
#include "Tessary/storyboard/ui/production/ProductionRules.h"
#include "Tessary/storyboard/ui/workspace/StoryboardWebEditorRules.h"

#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

// The production view's stages without a screen: the stage rail's list and the state and lock of each stage, the web
// stepper's stages, the stage in progress and what running one does, and the moves between the view's stage ids and
// the story chat's. Texts are English interface texts for the caller to look up. Pure; any thread.
namespace tessary {

// The rail's stages in their fixed order (characters, frames, videos, export, voice), each renamed and given
// another symbol by the workspace's entry of the same id ("voices" counts as "voice"; the later of two entries wins).
// Entries of other ids, or without an id, change nothing: the list is never added to, shortened or reordered.
[[nodiscard]] std::vector<WorkspaceStageConfiguration> productionStages(
    const std::vector<WorkspaceStageConfiguration> &workspaceStages);

enum class StageState { done, open, locked };

// The state of a rail stage. Before the snapshot only the active stage is open. With it: an assembled film has its
// first four stages done and the voice open; otherwise characters are done once each has a picture (else open),
// frames done once every film scene is drawn (else open once the characters are done), videos done once the
// snapshot counts a clip per scene (else open once the frames are), export open once the clips are, voice locked.
// A film of no scenes never has its frames or videos done. Any other id is locked.
[[nodiscard]] StageState stageState(const QString &stage, const ProductionInputs &inputs, const QString &activeStage);

// Why a rail stage is locked ("Opens once every character has a picture", ...).
[[nodiscard]] QString stageLockText(const QString &stage);

// The web stepper's five stages with their progress ("3/5", "MP4", the number of characters) and action words.
[[nodiscard]] std::vector<StoryboardStage> webStepperStages(const ProductionInputs &inputs);
// The stage in progress, 0 to 3: characters while some lack a portrait and not every clip is shot, else frames
// while some film scene is undrawn, else videos while some clip is missing, else export. Voice (4) never is.
[[nodiscard]] int currentWebStageIndex(const ProductionInputs &inputs);

// What running a web stepper stage does, for the view to apply.
struct WebStageEffect {
    // The character sheet for this character.
    std::optional<StoryboardCharacter> presentCharacter;
    // A batch asked of the web-style toolbar ("frames", "images" or "videos").
    std::optional<QString> batchRequest;
    // The film export sheet.
    bool showExport = false;
    // The assembled film, to be saved where the person chooses.
    std::optional<QUrl> saveFilm;

    bool operator==(const WebStageEffect &) const = default;
};
// Characters: the first character with neither a main picture nor a portrait, else the first one. Frames: a "frames"
// batch in the first-and-last-frame mode, else "images", while some film scene is undrawn. Videos: a "videos" batch
// while some clip is missing. Export: the export sheet, or saving the assembled film. Nothing otherwise.
[[nodiscard]] WebStageEffect runWebStage(const QString &stage, const ProductionInputs &inputs, const QString &outputMode);

// A production stage id as the story chat names it ("videos" → "video", "cast" → "characters", "export" →
// "assembly"), and back ("video" → "videos", "assembly" → "export"); any other id passes unchanged.
[[nodiscard]] QString storyChatStageID(const QString &productionStage);
[[nodiscard]] QString productionStageID(const QString &storyChatStage);

// Where a step's move to another stage goes: with the embedding workspace's navigation, that navigation with the
// story chat's id (the view's stage untouched); without, the view's active stage.
struct StageMove {
    std::optional<QString> navigate;
    std::optional<QString> activeStage;

    bool operator==(const StageMove &) const = default;
};
[[nodiscard]] StageMove goToStage(const QString &stage, bool navigates);

} // namespace tessary
