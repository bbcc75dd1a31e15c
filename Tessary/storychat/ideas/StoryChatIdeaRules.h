#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QString>

#include <optional>

namespace tessary {

class StoryChatIdeaState;

// What the film-settings panel and the scenario panel show of an idea state, as plain functions over the few flags
// they read, so that each rule is checked without a screen.
struct IdeaPanelFlags {
    bool loading = false;
    bool scriptLoading = false;
    bool saving = false;
    bool projectEmpty = true;
    bool pending = false;
    bool unsavedChanges = false;
    bool hasError = false;

    [[nodiscard]] static IdeaPanelFlags of(const StoryChatIdeaState &state);
    bool operator==(const IdeaPanelFlags &) const = default;
};

// The whole settings panel takes input: nothing is loading or saving and the film's settings were read.
[[nodiscard]] bool ideaControlsEnabled(const IdeaPanelFlags &flags);
// The controls a pending save would overwrite (ratio chips, language column, style section, compact capsules)
// take input: the panel does and no save waits to be resumed.
[[nodiscard]] bool ideaPendingControlsEnabled(const IdeaPanelFlags &flags);
// The status line: loading, not loaded, saving, unsaved, loaded; the first that applies.
[[nodiscard]] QString ideaStatusText(const IdeaPanelFlags &flags);
// The save button's title while there are unsaved changes ("Resume saving" for a pending save, else "Save
// settings"); none when there is nothing to save.
[[nodiscard]] std::optional<QString> ideaSaveButtonTitle(const IdeaPanelFlags &flags);
// The save button responds: nothing loading or saving.
[[nodiscard]] bool ideaSaveButtonEnabled(const IdeaPanelFlags &flags);
// A pending save can be dropped (its button shows): one waits and none runs.
[[nodiscard]] bool ideaDiscardOffered(const IdeaPanelFlags &flags);

// The state of the script above the scene cards; the first that applies.
enum class ScriptState { loading, error, noScript, none };
[[nodiscard]] ScriptState scriptStateMessage(const IdeaPanelFlags &flags, qsizetype sceneCount);

// The film's title: the display text of "title"; "Film script" when it is missing or gives none (an object, an
// array, null). An empty text stays empty.
[[nodiscard]] QString scenarioFilmTitle(const JSONValue::Object &project);
// The display text of "topic"; empty when it gives none.
[[nodiscard]] QString scenarioIdea(const JSONValue::Object &project);
// "target_duration" in whole seconds truncated toward zero; none when it is not a number (or a strict decimal text),
// is not finite or lies beyond ±2^53.
[[nodiscard]] std::optional<qint64> scenarioTargetSeconds(const JSONValue::Object &project);
// The facts row: "Scenes: N" unless the script loads, and "· N s" when a duration is known, joined by a space;
// numbers in the interface language's form.
[[nodiscard]] QString scenarioFactsText(const JSONValue::Object &project, qsizetype sceneCount, bool scriptLoading);
// The title line of a scene card: the display text of an object's "title"; none otherwise.
[[nodiscard]] std::optional<QString> scenarioSceneTitle(const JSONValue &scene);

// Regenerate responds: not busy, the idea state ready and its settings saved.
[[nodiscard]] bool scenarioRegenerateEnabled(bool busy, bool ready, bool unsavedChanges);
// Refresh responds: nothing loading or saving.
[[nodiscard]] bool scenarioRefreshEnabled(const IdeaPanelFlags &flags);

} // namespace tessary
