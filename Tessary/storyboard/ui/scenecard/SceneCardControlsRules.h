#pragma once

#include "Tessary/storyboard/ui/scenecard/SceneCardModel.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tessary {

// --- The settings pills

// The text of a card field: a string as it is, a Boolean's word, a number in the current locale; "" otherwise.
[[nodiscard]] QString sceneCardFieldText(const StoryboardScene &scene, const QString &key);
// The optional pills' keys of a step: "image_provider" (frames); "video_provider", "video_resolution" (videos);
// "video_resolution", "image_provider" (any other).
[[nodiscard]] QStringList sceneCardStageKeys(const QString &stage);
// Whether the scene-edit tool takes the key for this scene: the schema names it, and the scene carries it with a
// value of its kind (Booleans for the switches, text or null for the rest); the engine, resolution and sound keys a
// scene does not carry count as editable when the scene carries "in_film" as a Boolean.
[[nodiscard]] bool sceneCardCanEdit(const StoryboardScene &scene, const SceneCardContext &context, const QString &key);
// The texts of the key's "enum" in the patch schema, in order; none without one.
[[nodiscard]] QStringList sceneSchemaChoices(const SceneCardContext &context, const QString &key);
// "From references", "First frame", "One continuous take", "Auto", or the mode itself (English).
[[nodiscard]] QString sceneReferenceModeLabel(const QString &mode);
// Empty strings and repeats dropped (the first stays), sorted unless `keepOrder`, a current value not among them
// appended last.
[[nodiscard]] QStringList scenePillChoices(const QStringList &candidates, const QString &current, bool keepOrder);
// The label of a frame model id: the context's labels, else the engines' label, else the id.
[[nodiscard]] QString sceneImageEngineLabel(const SceneCardContext &context, const QString &id);

struct ScenePillOption {
    QString id;
    QString name;
    bool disabled = false;
    bool operator==(const ScenePillOption &) const = default;
};
// One settings pill with a choice list: its English title, the value shown, the rows, the value the rows are
// compared with, and the key a choice sends.
struct ScenePill {
    QString key;
    QString title;
    QString shown;
    QString tooltip;
    std::vector<ScenePillOption> options;
    QString current;
    bool disabled = false;
    bool operator==(const ScenePill &) const = default;
};
[[nodiscard]] ScenePill sceneAnimationPill(const StoryboardScene &scene, const SceneCardContext &context);
[[nodiscard]] ScenePill sceneClipModelPill(const StoryboardScene &scene, const SceneCardContext &context);
// "Resolution" for "video_resolution", "Frame model" for "image_provider".
[[nodiscard]] ScenePill sceneSettingPill(const StoryboardScene &scene, const SceneCardContext &context, const QString &key);
// The Animation pill and the stage's optional pills, in their order.
[[nodiscard]] std::vector<ScenePill> sceneCardPills(const StoryboardScene &scene, const SceneCardContext &context);

// The In film switch: whether it shows the scene as in the film, and whether it can be switched. A scene that does
// not carry "in_film" counts as in the film (as the film's counts and its assembly count it), shown switched on
// and not switchable.
struct SceneInFilm {
    bool inFilm = true;
    bool editable = false;
    bool operator==(const SceneInFilm &) const = default;
};
[[nodiscard]] SceneInFilm sceneInFilm(const StoryboardScene &scene, const SceneCardContext &context);
// Whether "Some scene settings are unavailable on this server." shows: "in_film" or a key of the step not editable.
[[nodiscard]] bool sceneSettingsUnavailable(const StoryboardScene &scene, const SceneCardContext &context);

// The keyframe switch's value: the scene's "keyframe_as_reference" when it is a JSON Boolean; none hides it.
[[nodiscard]] std::optional<bool> sceneKeyframeAsReference(const StoryboardScene &scene);

} // namespace tessary

namespace tessary {

// --- The card's sidebar

// The role a name plays in the scene, first match wins: "passive", "speaking", else "acting" (English).
[[nodiscard]] QString sceneCastRole(const StoryboardScene &scene, const QString &name);
// The characters of the film not in frame yet, in the film's order: what the add menu offers.
[[nodiscard]] QStringList sceneCastAddable(const StoryboardScene &scene, const SceneCardContext &context);
// The scene's reference count: "refs_count" as a whole number (a finite number's whole part, or a text that is
// exactly such a number), else the loaded references' count, else none.
[[nodiscard]] std::optional<qint64> sceneReferenceCount(const StoryboardScene &scene,
    const std::optional<std::vector<StoryboardReferenceCard>> &cached);
// Whether "locks" is an array holding "video_prompt".
[[nodiscard]] bool scenePromptLocked(const StoryboardScene &scene);
// A sound switch ("asmr", "background_music"): on only for the JSON Boolean true; editable by the pills' rule.
struct SceneSoundSwitch {
    bool on = false;
    bool editable = false;
    bool operator==(const SceneSoundSwitch &) const = default;
};
[[nodiscard]] SceneSoundSwitch sceneSoundSwitch(const StoryboardScene &scene, const SceneCardContext &context,
    const QString &key);
// Whether "Sound settings are unavailable on this server." shows: music not editable and no "in_film" field.
[[nodiscard]] bool sceneSoundUnavailable(const StoryboardScene &scene, const SceneCardContext &context);
// The identity of the sidebar's reference load: "<uid>|<batch loading>|<references missing>".
[[nodiscard]] QString sceneReferencesLoadKey(const QString &uid, bool batchLoading, bool missing);

} // namespace tessary
