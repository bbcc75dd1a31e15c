#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/storyboard/data/SceneNarration.h"
#include "Tessary/storyboard/data/StoryboardCharacter.h"
#include "Tessary/storyboard/data/StoryboardScene.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace tessary {

// One row of the scene-operation table: the tool's role (none: the literal default name, never looked up), its
// default name and what the status line says before the reason of a failure (empty: the reason alone).
struct SceneOperationRoute {
    const char *role;
    const char *defaultName;
    const char *failurePrefix;
};

namespace sceneRoutes {
inline constexpr SceneOperationRoute insert{"insertScene", "insert_scene", "Could not add scene: "};
inline constexpr SceneOperationRoute edit{"editScene", "edit_scene", "Could not update the scene: "};
inline constexpr SceneOperationRoute cast{"setSceneCast", "set_scene_cast", "Could not update the scene: "};
inline constexpr SceneOperationRoute move{nullptr, "move_scene", ""};
inline constexpr SceneOperationRoute remove{"deleteScene", "delete_scene", "Could not remove the scene: "};
inline constexpr SceneOperationRoute settings{"editScene", "edit_scene", ""};
inline constexpr SceneOperationRoute batch{"editScenes", "edit_scenes", ""};
inline constexpr SceneOperationRoute trim{"editScene", "edit_scene", "Could not save the trim: "};
} // namespace sceneRoutes

// Edits of many scenes go in batches of this many.
inline constexpr qsizetype kSceneEditBatchSize = 50;

// The "properties" object of an input schema, or none when the schema is not an object or has none.
[[nodiscard]] const JSONValue::Object *schemaProperties(const JSONValue &schema);

// {"uid": uid}: how every scene operation names a scene.
[[nodiscard]] JSONValue sceneReference(const QString &uid);

// The insert call's arguments without "op_id": empty prompts left out; cast, spoken lines (blank ones dropped) and
// scene type only when the insert tool's `properties` name them.
[[nodiscard]] JSONValue::Object insertSceneArguments(const QString &storyboardID, const std::optional<StoryboardScene> &after,
    const QString &imagePrompt, const QString &videoPrompt, qint64 duration, const QStringList &characterIDs,
    const std::vector<StoryboardDialogueLine> &dialogue, const std::optional<QString> &sceneType,
    const JSONValue::Object *properties);

// The changed fields of an edited scene against its baseline. Throws MCPClientError::transport(0, ...) when a
// prompt that arrived only in part was changed.
[[nodiscard]] JSONValue::Object sceneEditPatch(const StoryboardScene &baseline, const QString &imagePrompt,
    const QString &videoPrompt, qint64 duration, const std::vector<StoryboardDialogueLine> &dialogue,
    const QString &videoReferenceMode, bool ownAudio);

// Whether the chosen characters' names differ, as a set, from the names in frame.
[[nodiscard]] bool sceneCastChanged(const std::vector<StoryboardCharacter> &cast, const QStringList &inFrame);

// The "after" of moving `scene` one place up (earlier) or down in `scenes`; none when there is nothing to do.
[[nodiscard]] std::optional<JSONValue> oneStepMoveAnchor(const std::vector<StoryboardScene> &scenes,
    const StoryboardScene &scene, bool earlier);

// Whether the edit tool's patch schema takes every key of `patch`, and the scene's card fields back the card setting
// keys among them.
[[nodiscard]] bool sceneSettingsAllowed(const JSONValue &editToolSchema, const JSONValue::Object &cardFields,
    const JSONValue::Object &patch);

// Cuts as [start, end] arrays of unrounded numbers.
[[nodiscard]] JSONValue cutsValue(const std::vector<StoryboardCut> &cuts);

// The "edits" arrays of the batch calls, 50 scenes at most each, in order.
[[nodiscard]] std::vector<JSONValue::Array> sceneEditBatches(
    const std::vector<std::pair<StoryboardScene, JSONValue::Object>> &edits);

} // namespace tessary
