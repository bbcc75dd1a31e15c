#pragma once

#include "Tessary/config/WorkspaceConfiguration.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/mcp/MCPTool.h"
#include "Tessary/model/AppModelTypes.h"
#include "Tessary/storyboard/data/StoryboardCharacter.h"
#include "Tessary/storyboard/data/StoryboardReferenceCard.h"
#include "Tessary/storyboard/data/StoryboardScene.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QWidget;

namespace tessary {

class AppModel;
class SceneFreeAction;

// The production steps a scene card belongs to.
inline constexpr char kSceneCardFramesStage[] = "frames";
inline constexpr char kSceneCardVideosStage[] = "videos";

// The data of one scene card, set by the production view when it builds the card.
struct SceneCardInput {
    StoryboardScene scene;
    // The scene's references as last loaded; none until loaded.
    std::optional<std::vector<StoryboardReferenceCard>> references;
    bool referencesLoading = false;
    // The quoted credits of the step's primary action for this scene; none without a quote.
    std::optional<double> price;
    // The scene's media of this step (frame in the frames step, clip in the video step) is being made.
    bool busy = false;
    // The card's editor is open.
    bool open = false;
    // The production view's inspector shows this scene.
    bool inspected = false;
    std::optional<qint64> followingPosition;
    std::optional<QString> failureReason;
    // Why the file last chosen for the card's upload (frame or clip) was not taken or not sent, until the next choice.
    std::optional<QString> uploadRefusal;
    // The scene's frame is being drawn, in either step.
    bool frameBusy = false;
    // The previous scene has a clip, or a last frame address among its card fields.
    bool previousHasSeam = false;
    // The scene's frame, or its clip, was sent and is held (its answer lost): that button reads Check again and
    // checks the call sent before, with no price of its own.
    bool frameHeld = false;
    bool clipHeld = false;
    // That held call is never sent again (the rule of kept calls): the button reads Look in My work and sends nothing.
    bool frameLooksInMyWork = false;
    bool clipLooksInMyWork = false;

    bool operator==(const SceneCardInput &) const = default;
};

// What every card of one production step shares.
struct SceneCardContext {
    QString stage;
    QString storyboardID;
    // The "properties" of the scene-edit tool's "patch" argument; empty without the tool or that object.
    JSONValue::Object patchSchema;
    ProjectVideoSettings projectVideo;
    std::vector<SceneImageEngine> sceneImageEngines;
    std::map<QString, QString> imageEngineLabels;
    std::optional<QString> projectImageProviderLabel;
    // The resolutions of the current pricing pass; empty without one.
    QStringList pricingResolutions;
    // The allowed values of the film settings "image_provider" and "video_resolution".
    std::map<QString, QStringList> settingsEnums;
    std::vector<StoryboardCharacter> characters;
    bool canSetCast = false;
    bool canAttachReferences = false;
    bool canEditScene = false;
    bool canInsertScene = false;
    bool canDeleteScene = false;
    bool supportsSceneCuts = false;
    bool supportsLastFrame = false;
    // Width over height of the film's pictures (the production view sets it).
    double aspectRatio = 16.0 / 9.0;
    bool hasImageSource = false;
    bool hasVideoSource = false;
    // A generation request is being prepared, quoted or sent.
    bool submissionBusy = false;
    // The card prices are still being worked out.
    bool pricingLoading = false;
    bool showsInspector = false;
    bool sideBySide = true;

    bool operator==(const SceneCardContext &) const = default;
};

// What a card does, as callbacks the production view fills. They take no part in a card's equality: new callbacks
// alone redraw nothing. A callback left empty where the card treats it as optional (editClip, shootAnyway) means the
// production view does not offer it. The asynchronous ones answer with the text to show, none on success.
struct SceneCardActions {
    using Action = std::function<void()>;

    Action inspect;
    Action trim;
    Action watch;
    Action generate;
    Action stop;
    Action uploadFrame;
    Action uploadClip;
    Action drawEnding;
    Action drawFrame;
    Action openFrame;
    Action toggleDetails;
    Action report;
    // The reference production action to start: "create_reference", "grab_video_reference" or
    // "film_board_entity_save".
    std::function<void(QString action)> reference;
    Action makeFollowingContinuation;
    Action insertBefore;
    Action insertAfter;
    Action deleteScene;
    Action editClip;
    Action shootAnyway;
    std::function<void(StoryboardCharacter character)> openCharacter;
    std::function<void(StoryboardReferenceCard reference)> openReference;
    Action addReferences;
    Action generateReference;
    Action addVideoReference;
    std::function<QCoro::Task<std::optional<QString>>(JSONValue::Object fields)> patch;
    // (id or name, is a character, add).
    std::function<QCoro::Task<std::optional<QString>>(QString value, bool character, bool add)> attach;
    std::function<QCoro::Task<std::optional<QString>>()> loadReferences;
    // (the windows the editing started from, the new windows).
    std::function<QCoro::Task<std::optional<QString>>(std::vector<StoryboardCut> base, std::vector<StoryboardCut> cuts)>
        saveCuts;
    // Reports through the given action object (the keyframe toggle's); a run whose object goes away stops.
    std::function<QCoro::Task<>(bool useKeyframe, SceneFreeAction &operation)> setKeyframe;
    // The editor content shown under the open card.
    std::function<QWidget *(QWidget *parent)> editor;
};

// --- The context, built from what the model publishes

// What the context builder reads of the model, taken at once.
struct SceneCardModelSnapshot {
    std::optional<WorkspaceConfiguration> workspace;
    // The tool list of the workspace's provider; none when the provider has no server information.
    std::optional<std::vector<MCPTool>> workspaceTools;
    ProjectVideoSettings projectVideo;
    std::vector<SceneImageEngine> sceneImageEngines;
    std::map<QString, QString> imageEngineLabels;
    std::optional<QString> projectImageProviderLabel;
    std::vector<StoryboardCharacter> characters;
    // The resolutions of the pricing pass; none without one.
    std::optional<QStringList> pricingResolutions;
    bool pricingRunning = false;
    std::optional<QString> pricingError;
    bool supportsClipTrimming = false;
    bool supportsLastFrame = false;
    bool generationBusy = false;

    bool operator==(const SceneCardModelSnapshot &) const = default;
};

// The model's state as the context reads it; features that are not attached read as empty.
[[nodiscard]] SceneCardModelSnapshot sceneCardModelSnapshot(const AppModel &model);

// The context of a step. The patch schema comes from the workspace's scene-edit tool, the settings enums from
// "set_project_settings", the capability flags from the tools the workspace's server lists; the pricing counts as
// loading while a pass runs or none has finished, never while an error is shown. The view-owned fields keep their
// defaults (aspect 16/9, side by side).
[[nodiscard]] SceneCardContext sceneCardContext(const QString &stage, const QString &storyboardID,
    const SceneCardModelSnapshot &snapshot);

// --- Rules

// The engines that build a clip from references and need the first frame only in the "first_frame" mode.
inline constexpr const char *kReferenceClipEngines[] = {"seedance2", "minimax_h3", "kling_official", "kling_omni"};
// The engine of a scene with neither an engine of its own nor a film engine.
inline constexpr char kFallbackClipEngine[] = "grok";

// The scene's clip engine: its "video_provider" card field, else the film's engine (both trimmed, blanks skipped),
// else "grok".
[[nodiscard]] QString clipEngine(const StoryboardScene &scene, const std::optional<QString> &projectEngine);

// Whether the video step may offer a shoot, or must first ask for the scene's first frame.
enum class SceneShootGate {
    ready,            // nothing blocks a shoot
    needsFrame,       // the engine needs the first frame; the scene has neither frame nor clip
    drawingFrame,     // the engine needs the first frame and it is being drawn
    needsFrameToRedo, // the engine needs the first frame; the scene has no frame but already a clip
};
[[nodiscard]] SceneShootGate shootReadiness(const StoryboardScene &scene, const std::optional<QString> &projectEngine,
    bool frameBusy, bool previousHasSeam);

// The message of a reason the server gave for refusing a shoot ("no_first_frame", "continuation_no_prev",
// "handoff_no_frame", exactly so); none for any other code.
[[nodiscard]] std::optional<QString> shootReadinessMessage(const std::optional<QString> &reasonCode);

// The refusal of a cut save whose scene changed since the editing began.
[[nodiscard]] QString clipChangedText();

// Whether cuts may be saved over the open storyboard's copy of the scene: it is still there, with the same clip
// address and the same stored cuts as the editing started from.
[[nodiscard]] bool sceneCutsUnchanged(const std::vector<StoryboardScene> &scenes, const StoryboardScene &cardScene,
    const std::vector<StoryboardCut> &base);

// --- The model operations behind the card's asynchronous callbacks

// Applies scene fields through the scene-edit tool; this operation's own failure text, none on success.
QCoro::Task<std::optional<QString>> patchCardScene(StoryboardScene scene, JSONValue::Object fields, AppModel &model);
// Adds or removes a cast member (by name) or reference (by id); the failure's text, none on success.
QCoro::Task<std::optional<QString>> attachCardMember(StoryboardScene scene, QString value, bool character, bool add,
    AppModel &model);
// Loads the scene's references into the model's cache; the failure's text, none on success or cancellation.
QCoro::Task<std::optional<QString>> loadCardReferences(StoryboardScene scene, AppModel &model);
// Saves new cut windows after checking that the scene is unchanged since `base` was read (clipChangedText(), with
// nothing sent, otherwise). Windows whose bounds are not finite or reversed are dropped before sending.
QCoro::Task<std::optional<QString>> saveSceneCuts(StoryboardScene scene, std::vector<StoryboardCut> base,
    std::vector<StoryboardCut> cuts, AppModel &model);
// Turns the scene's keyframe reference on or off as a free action of the film's thread, run on `operation`; a
// completed run is acknowledged (its receipt removed) and the storyboard reloaded. Without an account scope, a
// thread or a usable thread id it does nothing; progress and errors are in the action object.
QCoro::Task<> setSceneKeyframe(StoryboardScene scene, QString storyboardID, bool useKeyframe,
    SceneFreeAction &operation, AppModel &model);

// The card callbacks the model serves for one scene (patch, attach, loadReferences, saveCuts, setKeyframe); the
// others stay empty for the production view to fill. The callbacks do nothing once the model is gone.
[[nodiscard]] SceneCardActions sceneCardModelActions(AppModel &model, const StoryboardScene &scene,
    const QString &storyboardID);

} // namespace tessary
