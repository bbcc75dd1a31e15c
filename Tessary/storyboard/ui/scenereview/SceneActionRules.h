#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/storyboard/data/StoryboardScene.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <optional>
#include <vector>

// The decisions of the scene action sheets and the board references switch, without a screen: what a schema answer
// offers, what the film's documents say, which scene is still the one a sheet was opened for, and what is sent.
namespace tessary {

// The message a failed step shows; none for a cancellation, which is no failure.
[[nodiscard]] std::optional<QString> actionFailureText(const std::exception_ptr &error);

// The free actions and tools of the sheets.
inline constexpr char kSelectSceneTakeAction[] = "select_scene_take";
inline constexpr char kStopSceneShootAction[] = "stop_scene_shoot";
inline constexpr char kUpdateProjectSettingsAction[] = "update_project_settings";
inline constexpr char kCreateReferenceAction[] = "create_reference";
inline constexpr char kGrabVideoReferenceAction[] = "grab_video_reference";
inline constexpr char kFilmBoardEntitySaveAction[] = "film_board_entity_save";
inline constexpr char kSetSceneReferenceVideosAction[] = "set_scene_reference_videos";
// The film setting of the board references, and the receipt part of a film setting.
inline constexpr char kSceneBoardReferencesKey[] = "scene_board_references";
inline constexpr char kFilmReceiptPart[] = "film";

// Whether a storychat_action_schema answer offers its action: a non-empty object whose "available" is not the
// boolean false (the text "false" passes) and that holds an "input_schema".
[[nodiscard]] bool actionSchemaOffered(const JSONValue::Object &answer);

// The entity kinds of a film_board_entity_save schema answer: the plain texts of input_schema.properties.kind.enum,
// in order, elements without a text (objects, lists, null) skipped; empty when any step is missing or of another kind.
[[nodiscard]] QStringList entityKinds(const JSONValue::Object &answer);

// Whether a project_settings document turns the board references on: only the JSON true under
// metadata.scene_board_references (a text "true", 1 or null are off, as are a missing member or metadata).
[[nodiscard]] bool boardReferencesOn(const JSONValue &settings);

// The id of the film's linked world in a project document: the plain text of metadata.film_world_id (the number 0
// is "0"); none when missing, empty or without a text.
[[nodiscard]] std::optional<QString> linkedWorldID(const JSONValue::Object &project);

// A scene's current video references in a project document: the "reference_videos" list of the first element of
// "scenes" that is a non-empty object whose "uid" has the scene's uid as its plain text; none when "scenes" is not
// a list, no element matches or the match holds no such list.
[[nodiscard]] std::optional<JSONValue::Array> sceneReferenceVideos(const JSONValue::Object &project, const QString &uid);

// An address a video reference may take: it parses, its scheme is "https" and it has a host.
[[nodiscard]] bool isHttpsVideoURL(const QString &source);

// The first scene of the list with the uid; nullptr without one.
[[nodiscard]] const StoryboardScene *sceneWithUID(const std::vector<StoryboardScene> &scenes, const QString &uid);

// --- The take sheet

// "select_scene_take" when a take's address is given (also the empty one), "stop_scene_shoot" otherwise.
[[nodiscard]] QString takeSheetAction(const std::optional<QString> &takeURL);
// {"scene_index": position} and, with a take, "video_url" as given.
[[nodiscard]] JSONValue::Object takeSheetParameters(qint64 position, const std::optional<QString> &takeURL);

// --- The reference sheet

enum class SceneReferenceMode { createReference, grabVideoReference, filmBoardEntitySave, setSceneReferenceVideos };

// The mode of an action value; none for any other value.
[[nodiscard]] std::optional<SceneReferenceMode> sceneReferenceMode(const QString &action);
// The English title of a mode.
[[nodiscard]] const char *sceneReferenceTitle(SceneReferenceMode mode);

// A moment of a clip that may be sent: finite and at least 0.
[[nodiscard]] bool isSendableTimestamp(double seconds);

// The parameters of film_board_entity_save: exactly the world, the name, the kind, the frame as canon and current
// picture, and locked (no scene_index).
[[nodiscard]] JSONValue::Object boardEntityParameters(const QString &worldID, const QString &name, const QString &kind,
    const QString &frameURL);
// The parameters of grab_video_reference: the scene's position, its clip, the moment and the name.
[[nodiscard]] JSONValue::Object grabReferenceParameters(qint64 position, const QString &clipURL, double timestamp,
    const QString &name);
// The parameters of set_scene_reference_videos: the scene's position and the existing references, sent back as read,
// followed by the new one {url, name}.
[[nodiscard]] JSONValue::Object referenceVideosParameters(qint64 position, JSONValue::Array existing,
    const QString &source, const QString &name);

} // namespace tessary
