/*
 * Stands between a scene card and the application model. On the way in, sceneCardModelSnapshot
 * copies what the attached features publish, and sceneCardContext builds a step's context from
 * that copy without touching the model. On the way out, the callbacks of sceneCardModelActions
 * hold the scene by value and the model by guarded pointer, test that pointer when they run, and
 * then call the matching operation. The operations answer with a failure text or none, except the
 * keyframe run, which reports through its action object. The rules in between depend on their
 * arguments alone.
 */
#include "Tessary/storyboard/ui/scenecard/SceneCardModel.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/storyboard/actions/SceneFreeAction.h"
#include "Tessary/storyboard/actions/StoryChatActionProtocol.h"
#include "Tessary/storyboard/actions/StoryboardProduction.h"
#include "Tessary/storyboard/editing/SceneReferences.h"
#include "Tessary/storyboard/editing/StoryboardEditing.h"
#include "Tessary/storyboard/projects/FilmThread.h"
#include "Tessary/storyboard/projects/StoryboardProjectRules.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/storyboard/rendering/StoryboardRendering.h"
#include "Tessary/storyboard/ui/scenereview/SceneActionRules.h"
#include "Tessary/storyboard/ui/workspace/HubToolCaller.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace tessary {

namespace {

const QString kKeyframeAction = QStringLiteral("set_scene_keyframe_ref");

const MCPTool *listedTool(const std::vector<MCPTool> &tools, const QString &name)
{
    const auto found = std::find_if(tools.begin(), tools.end(), [&](const MCPTool &tool) { return tool.name == name; });
    // The result points into the caller's list, so it must not be kept longer than that list.
    return found == tools.end() ? nullptr : &*found;
}

// The tool of a role on the workspace's server, as the storyboard screens decide whether it is offered.
const MCPTool *roleTool(const SceneCardModelSnapshot &snapshot, const char *role, const char *defaultName)
{
    // Both are needed: the workspace takes part in choosing the tool's name, and the list tells
    // whether the server has it. Without either, the role counts as not offered.
    if (!snapshot.workspace || !snapshot.workspaceTools)
        return nullptr;
    return listedTool(*snapshot.workspaceTools,
        storyboardToolName(*snapshot.workspace, QString::fromLatin1(role), QString::fromLatin1(defaultName)));
}

// Takes and returns null so that calls can be nested: one absent level makes the whole path null.
const JSONValue::Object *objectMember(const JSONValue::Object *object, const char *key)
{
    if (!object)
        return nullptr;
    const auto found = object->find(QString::fromLatin1(key));
    return found == object->end() ? nullptr : found->second.asObject();
}

QString trimmed(const std::optional<QString> &text)
{
    return text ? text->trimmed() : QString();
}

// The cuts a save may carry: bounds that are not finite or reversed never reach the server.
std::vector<StoryboardCut> sendableCuts(std::vector<StoryboardCut> cuts)
{
    std::vector<StoryboardCut> sendable;
    for (StoryboardCut cut : cuts) {
        // This test has to come before the clamp below: std::max(0.0, NaN) gives 0.0, so a NaN
        // start would otherwise pass as a cut from the beginning.
        if (!std::isfinite(cut.start) || !std::isfinite(cut.end))
            continue;
        cut.start = std::max(0.0, cut.start);
        // Compared after the clamp, so a window lying wholly before zero goes too: -2 to 3 is kept
        // as 0 to 3, while -4 to -1 becomes 0 to -1 and is dropped, as is an empty window such as
        // 5 to 5.
        if (cut.end > cut.start)
            sendable.push_back(cut);
    }
    return sendable;
}

// --- The card callbacks, each on the model only while it is there

QCoro::Task<std::optional<QString>> patchWhileAlive(QPointer<AppModel> owner, StoryboardScene scene,
    JSONValue::Object fields)
{
    // A model that is gone gives the same answer as success, no text, so the card has nothing to
    // show.
    if (!owner)
        co_return std::nullopt;
    co_return co_await patchCardScene(std::move(scene), std::move(fields), *owner);
}

// The arguments are taken by value because a coroutine keeps such parameters in its own frame;
// references to the callback's arguments could dangle after the first suspension.
QCoro::Task<std::optional<QString>> attachWhileAlive(QPointer<AppModel> owner, StoryboardScene scene, QString value,
    bool character, bool add)
{
    if (!owner)
        co_return std::nullopt;
    co_return co_await attachCardMember(std::move(scene), std::move(value), character, add, *owner);
}

QCoro::Task<std::optional<QString>> loadWhileAlive(QPointer<AppModel> owner, StoryboardScene scene)
{
    if (!owner)
        co_return std::nullopt;
    co_return co_await loadCardReferences(std::move(scene), *owner);
}

QCoro::Task<std::optional<QString>> saveWhileAlive(QPointer<AppModel> owner, StoryboardScene scene,
    std::vector<StoryboardCut> base, std::vector<StoryboardCut> cuts)
{
    if (!owner)
        co_return std::nullopt;
    co_return co_await saveSceneCuts(std::move(scene), std::move(base), std::move(cuts), *owner);
}

QCoro::Task<> keyframeWhileAlive(QPointer<AppModel> owner, StoryboardScene scene, QString storyboardID,
    bool useKeyframe, QPointer<SceneFreeAction> operation)
{
    // The action object has its own lifetime, apart from the model's, so both are tested before
    // they are turned into references.
    if (!owner || !operation)
        co_return;
    co_await setSceneKeyframe(std::move(scene), std::move(storyboardID), useKeyframe, *operation, *owner);
}

} // namespace

// --- The context

SceneCardModelSnapshot sceneCardModelSnapshot(const AppModel &model)
{
    SceneCardModelSnapshot snapshot;
    if (const StoryboardProjects *projects = StoryboardProjects::of(model)) {
        snapshot.workspace = projects->currentStoryboardWorkspace();
        snapshot.characters = projects->storyboardCharacters();
    }
    // Has to follow the projects block, since the tool list is looked up by the provider id of the
    // workspace read there.
    if (const ProviderConnections *connections = ProviderConnections::of(model); connections && snapshot.workspace) {
        const auto &info = connections->serverInfo();
        if (const auto found = info.find(snapshot.workspace->providerId); found != info.end())
            snapshot.workspaceTools = found->second.tools;
    }
    if (const StoryboardProduction *production = StoryboardProduction::of(model)) {
        snapshot.projectVideo = production->projectVideo();
        snapshot.sceneImageEngines = production->sceneImageEngines();
        snapshot.imageEngineLabels = production->imageEngineLabels();
        snapshot.projectImageProviderLabel = production->projectImageProviderLabel();
    }
    if (const StoryboardRendering *rendering = StoryboardRendering::of(model)) {
        // Set only when there is pricing, so that "no pass yet" stays distinct from a pass with an
        // empty resolution list; the loading flag of the context depends on that difference.
        if (const auto &pricing = rendering->storyboardPricing())
            snapshot.pricingResolutions = pricing->resolutions;
        snapshot.pricingRunning = rendering->storyboardPricingLoading();
        snapshot.pricingError = rendering->storyboardPricingError();
        snapshot.supportsLastFrame = rendering->supportsLastFrame();
        snapshot.generationBusy = rendering->isGenerationBusy();
    }
    if (const StoryboardEditing *editing = StoryboardEditing::of(model))
        snapshot.supportsClipTrimming = editing->supportsClipTrimming();
    return snapshot;
}

SceneCardContext sceneCardContext(const QString &stage, const QString &storyboardID,
    const SceneCardModelSnapshot &snapshot)
{
    SceneCardContext context;
    context.stage = stage;
    context.storyboardID = storyboardID;

    if (const MCPTool *edit = roleTool(snapshot, "editScene", "edit_scene")) {
        // Follows inputSchema, "properties", "patch", and then the inner "properties". A gap
        // anywhere on that path leaves patchSchema empty, even though canEditScene below is still
        // true when the tool is listed.
        const JSONValue::Object *patch = objectMember(objectMember(edit->inputSchema.asObject(), "properties"), "patch");
        if (const JSONValue::Object *properties = objectMember(patch, "properties"))
            context.patchSchema = *properties;
    }
    if (snapshot.workspace && snapshot.workspaceTools) {
        // This tool is looked up by its fixed name, not through a workspace role as the scene
        // tools are.
        if (const MCPTool *settings = listedTool(*snapshot.workspaceTools, QStringLiteral("set_project_settings"))) {
            for (const char *property : {"image_provider", "video_resolution"}) {
                const QString key = QString::fromLatin1(property);
                // Once the tool is listed, both keys get an entry, so a key being present in the
                // map says nothing about whether it has choices.
                context.settingsEnums[key] = enumValues(settings->inputSchema, key);
            }
        }
    }

    context.projectVideo = snapshot.projectVideo;
    context.sceneImageEngines = snapshot.sceneImageEngines;
    context.imageEngineLabels = snapshot.imageEngineLabels;
    context.projectImageProviderLabel = snapshot.projectImageProviderLabel;
    context.characters = snapshot.characters;
    // No pricing and pricing without resolutions both read as an empty list here. That is why
    // pricingLoading below asks the snapshot, not this list.
    context.pricingResolutions = snapshot.pricingResolutions.value_or(QStringList());

    context.canSetCast = roleTool(snapshot, "setSceneCast", "set_scene_cast") != nullptr;
    context.canAttachReferences = roleTool(snapshot, "attachSceneReferences", "attach_scene_references") != nullptr;
    context.canEditScene = roleTool(snapshot, "editScene", "edit_scene") != nullptr;
    context.canInsertScene = roleTool(snapshot, "insertScene", "insert_scene") != nullptr;
    context.canDeleteScene = roleTool(snapshot, "deleteScene", "delete_scene") != nullptr;
    context.supportsSceneCuts = snapshot.supportsClipTrimming;
    context.supportsLastFrame = snapshot.supportsLastFrame;
    context.submissionBusy = snapshot.generationBusy;
    // A failed pass is shown as such, not as prices still coming.
    context.pricingLoading = !snapshot.pricingError && (snapshot.pricingRunning || !snapshot.pricingResolutions);
    return context;
}

// --- Rules

QString clipEngine(const StoryboardScene &scene, const std::optional<QString> &projectEngine)
{
    const auto provider = scene.cardFields.find(QStringLiteral("video_provider"));
    // An engine id, so a number is read in its plain form, never the locale's.
    const QString own = provider == scene.cardFields.end() ? QString() : trimmed(provider->second.plainText());
    if (!own.isEmpty())
        return own;
    // Reached only when the scene's own value is absent or blank. A scene value of "  " with a
    // film engine of " seedance2 " gives "seedance2"; with a blank film engine as well it gives
    // the fallback.
    const QString film = trimmed(projectEngine);
    return film.isEmpty() ? QString::fromLatin1(kFallbackClipEngine) : film;
}

SceneShootGate shootReadiness(const StoryboardScene &scene, const std::optional<QString> &projectEngine,
    bool frameBusy, bool previousHasSeam)
{
    // The order of the tests matters. A frame settles the question for every engine, and the later
    // tests only look for reasons why a scene without one can still be shot.
    if (scene.hasImage)
        return SceneShootGate::ready;
    // Lowered for the comparisons below, because clipEngine keeps the letter case it finds.
    const QString engine = clipEngine(scene, projectEngine).toLower();
    // A continuation can start from the previous clip instead of a frame. Position 0 has no scene
    // before it and never qualifies. This test reads the requested mode, so a scene at position 3
    // on "kling_official" with a seam is ready even when its referenceMode is "first_frame", which
    // the next test would turn down.
    if (scene.referenceModeRequested == QLatin1String("continuation") && scene.position > 0 && previousHasSeam
        && engine == QLatin1String("kling_official"))
        return SceneShootGate::ready;
    const bool buildsFromReferences = std::any_of(std::begin(kReferenceClipEngines), std::end(kReferenceClipEngines),
        [&](const char *name) { return engine == QLatin1String(name); });
    // For example, "seedance2" is ready in any mode but "first_frame", while "grok" is not in the
    // list and goes on to the frame tests whatever the mode.
    if (buildsFromReferences && scene.referenceMode != QLatin1String("first_frame"))
        return SceneShootGate::ready;
    // Asked only once the frame is known to be needed, so drawing one does not hold back an engine
    // that can do without it. It also comes before the clip test: a scene with a clip whose frame
    // is being drawn reports drawingFrame, not needsFrameToRedo.
    if (frameBusy)
        return SceneShootGate::drawingFrame;
    return scene.hasVideo ? SceneShootGate::needsFrameToRedo : SceneShootGate::needsFrame;
}

std::optional<QString> shootReadinessMessage(const std::optional<QString> &reasonCode)
{
    if (!reasonCode)
        return std::nullopt;
    static const std::pair<const char *, const char *> messages[] = {
        {"no_first_frame",
            "This engine animates the scene from its first frame, and the scene has no frame yet. Draw the frame "
            "first, or switch to an engine that builds from references. Nothing was charged."},
        {"continuation_no_prev",
            "This scene continues the previous clip, and the previous scene is not shot yet. Shoot it first."},
        {"handoff_no_frame",
            "This scene starts from the last frame of the previous scene, and that frame is not drawn yet. Draw it "
            "first, or switch the scene to references."},
    };
    for (const auto &[code, message] : messages) {
        if (*reasonCode == QLatin1String(code))
            return applicationText(QString::fromUtf8(message));
    }
    return std::nullopt;
}

QString clipChangedText()
{
    return applicationText(QStringLiteral("The clip changed. Reopen the scene before saving cuts."));
}

bool sceneCutsUnchanged(const std::vector<StoryboardScene> &scenes, const StoryboardScene &cardScene,
    const std::vector<StoryboardCut> &base)
{
    // Matched by uid and not by position, so a scene that was moved within the film is still
    // found.
    const auto current = std::find_if(scenes.begin(), scenes.end(),
        [&](const StoryboardScene &scene) { return scene.uid == cardScene.uid; });
    if (current == scenes.end() || current->videoURL != cardScene.videoURL)
        return false;
    // In time order on both sides: the editor takes stored cuts sorted.
    const auto sorted = [](std::vector<StoryboardCut> cuts) {
        // Stored cuts of 5 to 6 and 1 to 2 therefore equal a base of 1 to 2 and 5 to 6. The stable
        // sort keeps cuts with the same start in their given order, so swapping two of those
        // counts as a change.
        std::stable_sort(cuts.begin(), cuts.end(),
            [](const StoryboardCut &a, const StoryboardCut &b) { return a.start < b.start; });
        return cuts;
    };
    return sorted(current->cuts) == sorted(base);
}

// --- Model operations

QCoro::Task<std::optional<QString>> patchCardScene(StoryboardScene scene, JSONValue::Object fields, AppModel &model)
{
    StoryboardEditing *editing = StoryboardEditing::of(model);
    if (!editing)
        co_return QStringLiteral("This scene setting is unavailable on the server.");
    co_return co_await editing->applySceneSettingsOrFailure(std::move(scene), std::move(fields));
}

QCoro::Task<std::optional<QString>> attachCardMember(StoryboardScene scene, QString value, bool character, bool add,
    AppModel &model)
{
    SceneReferences *references = SceneReferences::of(model);
    // Without the feature the card still gets a text, because an empty answer would read as
    // success.
    if (!references)
        co_return MCPClientError::invalidResponse().message();
    try {
        co_await references->assignSceneReferences(std::move(scene), std::move(value), character, add);
    } catch (...) {
        // The call reports failure by throwing, while the card's callbacks answer with text, so
        // the exception is converted here and does not reach the card.
        co_return actionFailureText(std::current_exception());
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> loadCardReferences(StoryboardScene scene, AppModel &model)
{
    SceneReferences *references = SceneReferences::of(model);
    if (!references)
        co_return MCPClientError::invalidResponse().message();
    try {
        (void)co_await references->loadSceneReferences(std::move(scene));
    } catch (...) {
        // A load given up because the card went away or the project changed is no failure.
        co_return actionFailureText(std::current_exception());
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> saveSceneCuts(StoryboardScene scene, std::vector<StoryboardCut> base,
    std::vector<StoryboardCut> cuts, AppModel &model)
{
    const StoryboardProjects *projects = StoryboardProjects::of(model);
    StoryboardEditing *editing = StoryboardEditing::of(model);
    // Both features are needed: the projects supply the current scenes for the comparison, and the
    // editing does the sending.
    if (!projects || !editing)
        co_return QStringLiteral("This storyboard server does not support clip trimming.");
    // Another device, or the server, may have changed the clip or its cuts since the editing began: saving over
    // them would throw away what is there now.
    if (!sceneCutsUnchanged(projects->storyboardScenes(), scene, base))
        co_return clipChangedText();
    // The comparison above used the caller's base as it was; only the new windows are filtered. If
    // all of them are dropped, an empty list is still sent.
    co_return co_await editing->saveSceneCutsOrFailure(std::move(scene), sendableCuts(std::move(cuts)));
}

QCoro::Task<> setSceneKeyframe(StoryboardScene scene, QString storyboardID, bool useKeyframe,
    SceneFreeAction &operation, AppModel &model)
{
    // The references are good only until the first suspension. From there on the guarded pointers
    // are what tells whether the model, the action and the hub still exist.
    const QPointer<AppModel> owner(&model);
    const QPointer<SceneFreeAction> action(&operation);
    const QPointer<WorkspaceToolHub> hub(WorkspaceToolHub::of(model));
    if (!hub)
        co_return;
    // The scope is read once: every call of the run carries it, so a reply for another account is refused.
    const std::optional<QString> scope = hub->accountScope();
    if (!scope)
        co_return;
    QString threadID;
    try {
        threadID = co_await askFilmThread(*hub, storyboardID, *scope);
    } catch (...) {
        // A failed thread lookup ends the run before the action object has been given anything to
        // do, so no error appears there.
        co_return;
    }
    // Any of the three may have gone away while the thread was being asked for, so they are tested
    // again before use.
    if (!owner || !action || !hub)
        co_return;

    // The server is told the scene's position, whereas the run is filed under the scene's uid. The
    // position is the one held by the card's copy of the scene.
    const JSONValue::Object parameters{{QStringLiteral("scene_index"), JSONValue(double(scene.position))},
        {QStringLiteral("use_keyframe"), JSONValue(useKeyframe)}};
    // The calls go to the account the run started under; nothing is sent once the hub is gone.
    WorkspaceToolCaller call = hubToolCaller(hub, *scope);
    // The action name, thread, scope and uid given here must be the same in the acknowledgement
    // below, since together they say which run is meant.
    co_await action->run(kKeyframeAction, parameters, threadID, *scope, scene.uid, std::move(call));
    // A run that did not complete is left unacknowledged, so its receipt stays for a later
    // attempt, and the storyboard is not reloaded.
    if (!owner || !action || !action->complete())
        co_return;
    // The change is done: a later one is sent afresh, not resumed from this receipt.
    action->acknowledge(kKeyframeAction, threadID, *scope, scene.uid);
    // Comes last, so that the reload picks up the finished change. The projects are looked up only
    // now, as a pointer taken earlier might not have survived the waits.
    if (StoryboardProjects *projects = StoryboardProjects::of(*owner))
        co_await projects->refreshStoryboards();
}

SceneCardActions sceneCardModelActions(AppModel &model, const StoryboardScene &scene, const QString &storyboardID)
{
    // The callbacks may be called long after this function returns, so they capture this guarded
    // pointer and not the reference.
    const QPointer<AppModel> owner(&model);
    SceneCardActions actions;
    actions.patch = [owner, scene](JSONValue::Object fields) { return patchWhileAlive(owner, scene, std::move(fields)); };
    actions.attach = [owner, scene](QString value, bool character, bool add) {
        return attachWhileAlive(owner, scene, std::move(value), character, add);
    };
    actions.loadReferences = [owner, scene] { return loadWhileAlive(owner, scene); };
    // The captured scene is the one the card was built with. Once the clip's address changes in
    // the model, a save through this callback is refused until callbacks are made for the new
    // scene.
    actions.saveCuts = [owner, scene](std::vector<StoryboardCut> base, std::vector<StoryboardCut> cuts) {
        return saveWhileAlive(owner, scene, std::move(base), std::move(cuts));
    };
    actions.setKeyframe = [owner, scene, storyboardID](bool useKeyframe, SceneFreeAction &operation) {
        // The reference is wrapped before the coroutine starts, so that the coroutine's frame
        // holds a guarded pointer to the action and not a bare reference.
        return keyframeWhileAlive(owner, scene, storyboardID, useKeyframe, QPointer<SceneFreeAction>(&operation));
    };
    return actions;
}

} // namespace tessary
