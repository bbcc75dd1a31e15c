// The scene operations of StoryboardEditing on their one shared road: workspace, open storyboard, the tool's
// availability, the client, the call with a fresh op_id, then a reload of what the server holds and a message.
#include "Tessary/storyboard/editing/StoryboardEditing.h"

#include "Tessary/mcp/MCPCallResult.h"
#include "Tessary/mcp/MCPClient.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/platform/TextForms.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/storyboard/editing/SceneOperationRules.h"
#include "Tessary/storyboard/projects/StoryboardProjectRules.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"

#include <algorithm>

namespace tessary {

namespace {

// Resolves the tool's name in one of two ways: a route with a role asks the workspace for that
// role, passing the default name along, while a route whose role is null goes by its default name
// whatever the workspace configures. Checks and calls must both come through here to mean the same
// tool.
QString routeToolName(const WorkspaceConfiguration &workspace, const SceneOperationRoute &route)
{
    const QString defaultName = QString::fromLatin1(route.defaultName);
    return route.role ? storyboardToolName(workspace, QString::fromLatin1(route.role), defaultName) : defaultName;
}

// The number shown to the user is derived from the stored position by the shared rule, so the
// activity messages must not print the position itself.
QString sceneNumberText(const StoryboardScene &scene)
{
    return QString::number(sceneNumber(scene.position));
}

// What an operation that ended with its editor gone answers.
QString cancelledText()
{
    return QString::fromUtf8(CancellationError().what());
}

// Turns a captured exception into text by throwing it again and letting the handlers sort it. The
// pointer must not be null, since rethrowing a null exception_ptr is undefined; the callers pass a
// caught or freshly made one.
QString failureMessage(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const MCPClientError &failure) {
        // This handler stands before the general one so that the client's own message is used and
        // not what().
        return failure.message();
    } catch (const std::exception &failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
        // Something thrown that is no std::exception carries no readable text, so the wording of
        // an invalid response stands in for it.
        return MCPClientError::invalidResponse().message();
    }
}

} // namespace

// Gives the argument names the server's schema declares for a route's tool, or null when the tool
// is not listed. The pointer leads into the listed tool's own schema and is not a copy, so use it
// at once and do not keep it across a co_await.
const JSONValue::Object *StoryboardEditing::sceneToolProperties(const WorkspaceConfiguration &workspace,
    const SceneOperationRoute &route) const
{
    const MCPTool *tool = listedTool(workspace.providerId, routeToolName(workspace, route));
    return tool ? schemaProperties(tool->inputSchema) : nullptr;
}

// Looks for the argument in the schema of the insert tool, so the answer follows the server and
// not a version number. With no open workspace or no listed tool the answer is false.
bool StoryboardEditing::supportsSceneTypes() const
{
    const auto workspace = m_projects->currentStoryboardWorkspace();
    const JSONValue::Object *properties = workspace ? sceneToolProperties(*workspace, sceneRoutes::insert) : nullptr;
    return properties && properties->count(QStringLiteral("scene_type"));
}

// Looks two levels deep: the edit tool must declare "patch", and the schema of "patch" must itself
// declare "cuts". A tool that declares "scene" and "patch", but whose patch lists only prompts,
// gives false.
bool StoryboardEditing::supportsClipTrimming() const
{
    const auto workspace = m_projects->currentStoryboardWorkspace();
    const JSONValue::Object *properties = workspace ? sceneToolProperties(*workspace, sceneRoutes::edit) : nullptr;
    if (!properties)
        return false;
    const auto patch = properties->find(QStringLiteral("patch"));
    // A missing "patch" has to be caught before its schema is read, because dereferencing the end
    // iterator is undefined.
    const JSONValue::Object *patchProperties = patch == properties->end() ? nullptr : schemaProperties(patch->second);
    return patchProperties && patchProperties->count(QStringLiteral("cuts"));
}

// The single place where a scene tool is called. Everything comes in by value because a
// coroutine's reference parameters could dangle once it is suspended. It reports failure only by
// throwing, so a caller has one path for a lost connection and for an error the server answered.
QCoro::Task<> StoryboardEditing::callSceneTool(std::shared_ptr<MCPClient> client, WorkspaceConfiguration workspace,
    SceneOperationRoute route, QString storyboardID, JSONValue::Object arguments)
{
    // Both keys overwrite whatever the caller put under them, so the storyboard addressed is the
    // one passed in.
    arguments.insert_or_assign(QStringLiteral("storyboard_id"), storyboardID);
    // A new id is drawn for each call: an edit that sends a patch and then a cast uses two, and
    // every batch of a batch edit has its own.
    arguments.insert_or_assign(QStringLiteral("op_id"), newUUIDText());
    StoryboardToolCall call{routeToolName(workspace, route), std::move(arguments), std::nullopt, false, false};
    auto calling = m_projects->callTool(std::move(client), std::move(call), CancellationToken());
    const MCPCallResult result = co_await calling;
    // The payload of a scene operation's success is never read: the reload shows what changed.
    if (result.isError)
        throw MCPClientError::transport(0, result.text());
}

// Builds the prefixed text, shows it as the activity when there is a model, and returns the same
// text so that the caller can pass on exactly what the user saw.
QString StoryboardEditing::reportSceneFailure(const SceneOperationRoute &route, std::exception_ptr error)
{
    QString text = QString::fromLatin1(route.failurePrefix) + failureMessage(std::move(error));
    if (m_model)
        m_model->setActivityText(text);
    return text;
}

// Connects and makes one call, turning every outcome into an optional text: empty means the server
// accepted the operation, a text means it did not or that the editor is gone. It does not reload,
// because each operation selects and refreshes differently; the caller does that after an empty
// answer.
QCoro::Task<std::optional<QString>> StoryboardEditing::sendSceneOperation(SceneOperationRoute route,
    WorkspaceConfiguration workspace, QString storyboardID, JSONValue::Object arguments)
{
    // The editor can be destroyed while the coroutine is suspended. The guard has to be tested
    // after an await and before any member is touched, which is why the operations below create
    // one too.
    QPointer<StoryboardEditing> self(this);
    std::exception_ptr failure;
    try {
        auto connecting = m_projects->storyboardClient(workspace);
        std::shared_ptr<MCPClient> client = co_await connecting;
        if (!self)
            co_return cancelledText();
        auto calling = callSceneTool(client, workspace, route, storyboardID, std::move(arguments));
        co_await calling;
    } catch (...) {
        // The exception is kept and handled below, so that the test for a vanished editor comes
        // first and a failure is never reported through a destroyed object.
        failure = std::current_exception();
    }
    if (!self)
        co_return cancelledText();
    if (failure)
        co_return reportSceneFailure(route, failure);
    co_return std::nullopt;
}

// Loads the storyboard again and answers whether it did. False means only that another storyboard
// was open and the load was skipped; a load that throws passes its exception on to the caller.
QCoro::Task<bool> StoryboardEditing::reloadAfterSceneOperation(QString storyboardID, SceneReload reload)
{
    if (reload.onlyWhileOpen && m_projects->selectedStoryboardID() != storyboardID)
        co_return false;
    // The selection is read now and not when the operation began, so a scene the user picked while
    // the call was running stays selected. When keepSelection is set, the selecting value is
    // ignored.
    const std::optional<QString> selecting = reload.keepSelection ? m_projects->selectedStoryboardSceneID() : reload.selecting;
    auto loading = m_projects->loadStoryboard(storyboardID, selecting, reload.quietly);
    co_await loading;
    co_return true;
}

// --- Insertion

QCoro::Task<bool> StoryboardEditing::insertScene(std::optional<StoryboardScene> after, QString imagePrompt,
    QString videoPrompt, qint64 duration, QStringList characterIDs, std::vector<StoryboardDialogueLine> dialogue,
    std::optional<QString> sceneType)
{
    // Workspace and storyboard id are copied before the first await, so the call goes to the
    // storyboard that was open at the start even if the user switches meanwhile.
    QPointer<StoryboardEditing> self(this);
    const auto workspace = m_projects->currentStoryboardWorkspace();
    const auto storyboardID = m_projects->selectedStoryboardID();
    const SceneOperationRoute route = sceneRoutes::insert;
    if (!workspace || !storyboardID
        || !m_projects->storyboardHasTool(QString::fromLatin1(route.role), QString::fromLatin1(route.defaultName)))
        co_return false;
    // The insert tool's declared properties go to the argument builder along with the values; they
    // are null when the tool is not listed.
    JSONValue::Object arguments = insertSceneArguments(*storyboardID, after, imagePrompt, videoPrompt, duration,
        characterIDs, dialogue, sceneType, sceneToolProperties(*workspace, route));
    auto sending = sendSceneOperation(route, *workspace, *storyboardID, std::move(arguments));
    const std::optional<QString> failure = co_await sending;
    if (failure || !self)
        co_return false;
    // The new scene's id is not taken from the answer: the selection stays where it was.
    auto reloading = reloadAfterSceneOperation(*storyboardID, {std::nullopt, true, false, false});
    co_await reloading;
    co_return true;
}

// --- Editing

QCoro::Task<bool> StoryboardEditing::editScene(StoryboardScene scene, QString imagePrompt, QString videoPrompt,
    qint64 duration, std::vector<StoryboardDialogueLine> dialogue, QString videoReferenceMode, bool ownAudio,
    std::vector<StoryboardCharacter> cast)
{
    QPointer<StoryboardEditing> self(this);
    const auto workspace = m_projects->currentStoryboardWorkspace();
    const auto storyboardID = m_projects->selectedStoryboardID();
    const SceneOperationRoute route = sceneRoutes::edit;
    const SceneOperationRoute castRoute = sceneRoutes::cast;
    // Without the edit tool nothing is saved, not even a cast change.
    if (!workspace || !storyboardID
        || !m_projects->storyboardHasTool(QString::fromLatin1(route.role), QString::fromLatin1(route.defaultName)))
        co_return false;

    // These flags record how far the two calls got. Say the prompt and the cast both changed and
    // the server has no cast tool: patchSaved is true, castChanged is true and castSent stays
    // false, so a failure is made below, the saved prompt is reloaded and the answer is false.
    bool patchSaved = false;
    bool castSent = false;
    bool castChanged = false;
    std::exception_ptr failure;
    try {
        auto connecting = m_projects->storyboardClient(*workspace);
        std::shared_ptr<MCPClient> client = co_await connecting;
        if (!self)
            co_return false;
        // The comparison is against the scene as the project holds it after connecting, found by
        // uid, and the caller's scene serves only when that uid is no longer there. Comparing with
        // an older copy could send fields that have not changed.
        const auto &scenes = m_projects->storyboardScenes();
        const auto found = std::find_if(scenes.begin(), scenes.end(), [&](const auto &each) { return each.uid == scene.uid; });
        // A copy and not a reference: the project's scene list may be replaced during the awaits
        // that follow.
        const StoryboardScene baseline = found == scenes.end() ? scene : *found;
        JSONValue::Object patch = sceneEditPatch(baseline, imagePrompt, videoPrompt, duration, dialogue,
            videoReferenceMode, ownAudio);
        castChanged = sceneCastChanged(cast, baseline.inFrame);
        // Nothing differs, so there is no call, no reload and no message, and the answer is still
        // true.
        if (patch.empty() && !castChanged)
            co_return true;
        // The patch goes before the cast, and an empty one is not sent, so a change of cast alone
        // makes one call. If the patch fails, the exception skips the cast call too.
        if (!patch.empty()) {
            auto editing = callSceneTool(client, *workspace, route, *storyboardID,
                JSONValue::Object{{QStringLiteral("scene"), sceneReference(scene.uid)},
                    {QStringLiteral("patch"), JSONValue(std::move(patch))}});
            co_await editing;
            if (!self)
                co_return false;
            patchSaved = true;
        }
        if (castChanged
            && m_projects->storyboardHasTool(QString::fromLatin1(castRoute.role), QString::fromLatin1(castRoute.defaultName))) {
            // The whole cast is sent with the mode "replace", so removing the last character sends
            // an empty array.
            JSONValue::Array characters;
            for (const StoryboardCharacter &character : cast)
                characters.push_back(sceneReference(character.id));
            auto casting = callSceneTool(client, *workspace, castRoute, *storyboardID,
                JSONValue::Object{{QStringLiteral("scene"), sceneReference(scene.uid)},
                    {QStringLiteral("characters"), JSONValue(std::move(characters))},
                    {QStringLiteral("mode"), QStringLiteral("replace")}});
            co_await casting;
            castSent = true;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    // A cast the server has no tool for was not changed: that is a failure, never "updated".
    if (!failure && castChanged && !castSent)
        failure = std::make_exception_ptr(
            MCPClientError::transport(0, QStringLiteral("This server cannot change a scene's cast.")));
    if (failure) {
        // What the server already saved shows before the failure is reported.
        if (patchSaved) {
            // A quiet reload on the edited scene. It has to happen outside the catch block,
            // because C++ does not allow co_await inside a handler.
            auto reloading = reloadAfterSceneOperation(*storyboardID, {scene.id, false, true, false});
            co_await reloading;
            if (!self)
                co_return false;
        }
        reportSceneFailure(route, failure);
        co_return false;
    }
    auto reloading = reloadAfterSceneOperation(*storyboardID, {scene.id, false, false, false});
    co_await reloading;
    if (self && m_model)
        m_model->setActivityText(QStringLiteral("Scene ") + sceneNumberText(scene) + QStringLiteral(" was updated."));
    co_return true;
}

// --- Order and deletion

QCoro::Task<bool> StoryboardEditing::moveScene(QString movingUID, QString ontoUID)
{
    QStringList order;
    for (const StoryboardScene &scene : m_projects->storyboardScenes())
        order.append(scene.uid);
    std::optional<JSONValue> after = sceneMoveAnchor(movingUID, ontoUID, order);
    if (!after)
        co_return false;
    // No scene is named for selection after a drop, whereas the one-step move below selects the
    // scene it moved.
    auto moving = sendMove(movingUID, std::move(*after), std::nullopt);
    const bool moved = co_await moving;
    co_return moved;
}

QCoro::Task<bool> StoryboardEditing::moveScene(StoryboardScene scene, bool earlier)
{
    std::optional<JSONValue> after = oneStepMoveAnchor(m_projects->storyboardScenes(), scene, earlier);
    if (!after)
        co_return false;
    auto moving = sendMove(scene.uid, std::move(*after), scene.id);
    const bool moved = co_await moving;
    co_return moved;
}

// Shared end of both moves: "after" goes to the server just as the rules computed it, and the
// answer is true once the server has accepted the move, even when the reload is skipped because
// another storyboard is open.
QCoro::Task<bool> StoryboardEditing::sendMove(QString sceneUID, JSONValue after, std::optional<QString> selecting)
{
    QPointer<StoryboardEditing> self(this);
    const auto workspace = m_projects->currentStoryboardWorkspace();
    const auto storyboardID = m_projects->selectedStoryboardID();
    const SceneOperationRoute route = sceneRoutes::move;
    // Only a tool of exactly this name moves scenes; the role table is not asked.
    if (!workspace || !storyboardID || !listedTool(workspace->providerId, QString::fromLatin1(route.defaultName)))
        co_return false;
    auto sending = sendSceneOperation(route, *workspace, *storyboardID,
        JSONValue::Object{{QStringLiteral("scene"), sceneReference(sceneUID)}, {QStringLiteral("after"), after}});
    const std::optional<QString> failure = co_await sending;
    if (failure || !self)
        co_return false;
    // A storyboard opened meanwhile is never replaced by this one.
    auto reloading = reloadAfterSceneOperation(*storyboardID, {selecting, false, true, true});
    co_await reloading;
    co_return true;
}

// Sends the removal, then reloads with no scene to select, since the removed one can no longer be.
// The message uses the number from the caller's copy, which still holds the old position.
QCoro::Task<bool> StoryboardEditing::deleteScene(StoryboardScene scene)
{
    QPointer<StoryboardEditing> self(this);
    const auto workspace = m_projects->currentStoryboardWorkspace();
    const auto storyboardID = m_projects->selectedStoryboardID();
    const SceneOperationRoute route = sceneRoutes::remove;
    if (!workspace || !storyboardID
        || !m_projects->storyboardHasTool(QString::fromLatin1(route.role), QString::fromLatin1(route.defaultName)))
        co_return false;
    // The views ask before calling: the server is told the removal is confirmed.
    auto sending = sendSceneOperation(route, *workspace, *storyboardID,
        JSONValue::Object{{QStringLiteral("scene"), sceneReference(scene.uid)}, {QStringLiteral("confirm"), true}});
    const std::optional<QString> failure = co_await sending;
    if (failure || !self)
        co_return false;
    auto reloading = reloadAfterSceneOperation(*storyboardID, {std::nullopt, false, false, false});
    co_await reloading;
    // The guard is tested before m_model, because m_model is itself a member of the editor that
    // may have gone during the reload.
    if (self && m_model)
        m_model->setActivityText(QStringLiteral("Scene ") + sceneNumberText(scene) + QStringLiteral(" was removed."));
    co_return true;
}

// --- Settings, batch edits and trims

QCoro::Task<bool> StoryboardEditing::applySceneSettings(StoryboardScene scene, JSONValue::Object patch)
{
    const std::optional<QString> failure = co_await applySceneSettingsOrFailure(std::move(scene), std::move(patch));
    co_return !failure;
}

// Answers with the text of the failure, or nothing on success. All the checks come before the
// call, so an unavailable setting or a missing price refresh changes nothing on the server.
QCoro::Task<std::optional<QString>> StoryboardEditing::applySceneSettingsOrFailure(StoryboardScene scene,
    JSONValue::Object patch)
{
    QPointer<StoryboardEditing> self(this);
    const auto workspace = m_projects->currentStoryboardWorkspace();
    const auto storyboardID = m_projects->selectedStoryboardID();
    const SceneOperationRoute route = sceneRoutes::settings;
    const MCPTool *tool = workspace && storyboardID
        ? listedTool(workspace->providerId, routeToolName(*workspace, route))
        : nullptr;
    // The patch is checked against both the tool's schema and the scene's own card fields; a
    // workspace or storyboard that is not open ends here as well, through the null tool.
    if (!tool || !sceneSettingsAllowed(tool->inputSchema, scene.cardFields, patch)) {
        const QString text = QStringLiteral("This scene setting is unavailable on the server.");
        m_model->setActivityText(text);
        co_return text;
    }
    // A setting changes the prices; without their refresh the screen would show the old setting's prices.
    const auto refresh = refreshStoryboardPricing;
    if (!refresh) {
        const QString text = QStringLiteral("This scene setting is unavailable: storyboard prices cannot be refreshed.");
        m_model->setActivityText(text);
        co_return text;
    }
    auto sending = sendSceneOperation(route, *workspace, *storyboardID,
        JSONValue::Object{{QStringLiteral("scene"), sceneReference(scene.uid)},
            {QStringLiteral("patch"), JSONValue(std::move(patch))}});
    const std::optional<QString> failure = co_await sending;
    if (failure)
        co_return failure;
    if (!self)
        co_return cancelledText();
    auto reloading = reloadAfterSceneOperation(*storyboardID, {scene.id, false, false, true});
    const bool reloaded = co_await reloading;
    // Prices follow the reload, and only for the storyboard still open.
    if (reloaded && self) {
        auto refreshing = refresh(StoryboardMediaType::video);
        co_await refreshing;
    }
    co_return std::nullopt;
}

// Sends many edits in batches, one after another, and unlike the operations above it reports
// failure by throwing. An empty list returns before anything else is looked at, so it succeeds
// even with no storyboard open.
QCoro::Task<> StoryboardEditing::editScenes(std::vector<std::pair<StoryboardScene, JSONValue::Object>> edits)
{
    QPointer<StoryboardEditing> self(this);
    if (edits.empty())
        co_return;
    const auto workspace = m_projects->currentStoryboardWorkspace();
    const auto storyboardID = m_projects->selectedStoryboardID();
    if (!workspace || !storyboardID)
        throw MCPClientError::invalidResponse();
    const SceneOperationRoute route = sceneRoutes::batch;
    auto connecting = m_projects->storyboardClient(*workspace);
    std::shared_ptr<MCPClient> client = co_await connecting;
    if (!self)
        throw CancellationError();
    // Counts the batches the server accepted. If the second of three fails, applied is 1: the
    // third is not sent, the storyboard is reloaded and the error is thrown again. If the first
    // fails, applied is 0 and there is nothing to reload.
    int applied = 0;
    std::exception_ptr failure;
    std::vector<JSONValue::Array> batches = sceneEditBatches(edits);
    for (JSONValue::Array &batch : batches) {
        try {
            auto calling = callSceneTool(client, *workspace, route, *storyboardID,
                JSONValue::Object{{QStringLiteral("edits"), JSONValue(std::move(batch))}});
            co_await calling;
        } catch (...) {
            failure = std::current_exception();
        }
        // Tested before the failure, so a vanished editor ends in a cancellation even when the
        // call failed as well.
        if (!self)
            throw CancellationError();
        if (failure)
            break;
        ++applied;
    }
    if (failure) {
        // The batches already sent stay applied: the screen shows them before the caller hears of the failure.
        if (applied > 0) {
            auto reloading = reloadAfterSceneOperation(*storyboardID, {std::nullopt, true, true, true});
            co_await reloading;
        }
        std::rethrow_exception(failure);
    }
    auto reloading = reloadAfterSceneOperation(*storyboardID, {std::nullopt, true, false, true});
    co_await reloading;
}

QCoro::Task<bool> StoryboardEditing::saveSceneCuts(StoryboardScene scene, std::vector<StoryboardCut> cuts)
{
    const std::optional<QString> failure = co_await saveSceneCutsOrFailure(std::move(scene), std::move(cuts));
    co_return !failure;
}

// Stores the cuts through a patch with the single key "cuts". Like the settings, it answers with
// the failure text or nothing, and an unsupported server is told apart before any call is made.
QCoro::Task<std::optional<QString>> StoryboardEditing::saveSceneCutsOrFailure(StoryboardScene scene,
    std::vector<StoryboardCut> cuts)
{
    QPointer<StoryboardEditing> self(this);
    const auto workspace = m_projects->currentStoryboardWorkspace();
    const auto storyboardID = m_projects->selectedStoryboardID();
    const SceneOperationRoute route = sceneRoutes::trim;
    if (!workspace || !storyboardID || !supportsClipTrimming()) {
        const QString text = QStringLiteral("This storyboard server does not support clip trimming.");
        m_model->setActivityText(text);
        co_return text;
    }
    auto sending = sendSceneOperation(route, *workspace, *storyboardID,
        JSONValue::Object{{QStringLiteral("scene"), sceneReference(scene.uid)},
            {QStringLiteral("patch"), JSONValue(JSONValue::Object{{QStringLiteral("cuts"), cutsValue(cuts)}})}});
    const std::optional<QString> failure = co_await sending;
    if (failure)
        co_return failure;
    if (!self)
        co_return cancelledText();
    auto reloading = reloadAfterSceneOperation(*storyboardID, {scene.id, false, false, false});
    co_await reloading;
    if (self && m_model) {
        // An empty list of cuts is a valid request and means the untrimmed clip, so it has its own
        // wording.
        m_model->setActivityText(QStringLiteral("Scene ") + sceneNumberText(scene)
            + (cuts.empty() ? QStringLiteral(" now uses the full clip.") : QStringLiteral(" trim was saved.")));
    }
    co_return std::nullopt;
}

} // namespace tessary
