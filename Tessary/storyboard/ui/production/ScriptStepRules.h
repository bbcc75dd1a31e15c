#pragma once

#include "Tessary/storyboard/data/StoryboardScene.h"
#include "Tessary/storyboard/ui/production/ProductionState.h"

#include <QString>

#include <optional>
#include <vector>

// The script step's rules without a screen: the guard in front of the scene open in place (a switch away from
// unsaved edits waits for "Discard changes?"), and what each row offers. Pure; any thread.
namespace tessary {

// Asks to open `target` in place (none: close the open scene): the same target changes nothing; without unsaved
// edits the target opens at once; with them a new switch waits for the question and nothing else changes.
[[nodiscard]] ProductionState::Guards requestScriptScene(ProductionState::Guards guards,
    const std::optional<QString> &target);
// "Discard changes": the edits go and the waiting switch's target opens.
[[nodiscard]] ProductionState::Guards discardScriptEdits(ProductionState::Guards guards);
// "Keep editing" or any other dismissal: the switch goes, the open scene keeps its edits.
[[nodiscard]] ProductionState::Guards keepScriptEdits(ProductionState::Guards guards);
// The editor's own close (a save that went through, Escape): no scene open, no edits, no question.
[[nodiscard]] ProductionState::Guards closeScriptScene(ProductionState::Guards guards);

// A row's place in the list: the first scene of its id, else 0.
[[nodiscard]] qsizetype scriptRowIndex(const std::vector<StoryboardScene> &scenes, const QString &id);
// Moves are offered off the ends and never on the open row.
[[nodiscard]] bool moveUpEnabled(qsizetype index, bool open);
[[nodiscard]] bool moveDownEnabled(qsizetype index, qsizetype count, bool open);
// The scene an inserted scene follows when inserted before the row: the one above it; none on the first row.
[[nodiscard]] std::optional<StoryboardScene> insertBeforePredecessor(const std::vector<StoryboardScene> &scenes,
    qsizetype index);
// The row's number: its place counted from 1, at least two digits ("01", "100").
[[nodiscard]] QString scriptSceneNumberText(qint64 position);
// A cast name's role word ("passive" over "speaking" over "acting"; English, looked up by the caller) and whether it
// is drawn in the speaking colour (any name that speaks, passive or not).
struct ScriptRole {
    const char *word;
    bool speaking = false;
};
[[nodiscard]] ScriptRole scriptRole(const StoryboardScene &scene, const QString &name);
// Whether the row reads "not in film": its card's "in_film" is the JSON bool false (any other value, or none, is in).
[[nodiscard]] bool scriptSceneOutOfFilm(const StoryboardScene &scene);
// The row's one-line summary: the image prompt (else the prompt preview) with white space collapsed, cut to its first
// sentence (through the first ".", "!" or "?" followed by white space or the end), at most 84 characters and "…"
// from 85 on; without either text the first dialogue line with text; else `sceneWord`.
[[nodiscard]] QString scriptSceneSummary(const StoryboardScene &scene, const QString &sceneWord);

} // namespace tessary
