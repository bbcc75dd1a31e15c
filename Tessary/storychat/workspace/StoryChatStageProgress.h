#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/storyboard/data/StoryboardCharacter.h"
#include "Tessary/storyboard/data/StoryboardReferenceCard.h"
#include "Tessary/storyboard/data/StoryboardScene.h"
#include "Tessary/storychat/StoryChatValues.h"
#include "Tessary/ui/Appearance.h"

#include <QColor>
#include <QString>

#include <optional>
#include <span>
#include <vector>

namespace tessary {

class StoryChatWorkspaceState;

// How far a production stage of the open film has come, as its dot in the stage rail shows it.
enum class StageMark { none, inProgress, done, locked };

struct StageProgress {
    StageMark mark = StageMark::none;
    // A count ("3") or a share ("2/5") in plain digits; empty when the stage has nothing to count.
    QString text;
    bool operator==(const StageProgress &) const = default;
};

// What the marks are read from: the open film's storyboard id, the storyboard the model has open with its scenes,
// characters and reference cards, and the film's idea document. The spans must outlive the call.
struct StageProgressInputs {
    std::optional<QString> filmStoryboardID;
    std::optional<QString> openStoryboardID;
    std::span<const StoryboardScene> scenes;
    std::span<const StoryboardCharacter> characters;
    std::span<const StoryboardReferenceCard> referenceCards;
    const JSONValue::Object *ideaProject = nullptr;

    // The open film's values on the film screen.
    [[nodiscard]] static StageProgressInputs of(const StoryChatWorkspaceState &state);
};

// The scenes that are in the film: all but those whose card field "in_film" is the Boolean false.
[[nodiscard]] std::vector<const StoryboardScene *> filmScenes(std::span<const StoryboardScene> scenes);

// The mark and count of one stage. Without an open film, or while the model has another storyboard (or none) open,
// every stage is unmarked with no count.
[[nodiscard]] StageProgress stageProgress(const StageProgressInputs &inputs, StoryChatStage stage);

// The help text of a stage row: its title, and "· ready", "· in progress" or "· unlocks when every scene is shot".
[[nodiscard]] QString stageHelp(StageMark mark, StoryChatStage stage);

// The dot's colour of a mark: the desktop's green, the accent, the secondary colour at 70 %, or clear.
[[nodiscard]] QColor stageMarkColor(StageMark mark, ColorScheme scheme);

// The symbol of a stage in the rail.
[[nodiscard]] QString stageSymbolName(StoryChatStage stage);

} // namespace tessary
