#pragma once

#include "Tessary/config/StoryboardCreationConfiguration.h"
#include "Tessary/config/WorkspaceConfiguration.h"
#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/storyboard/data/StoryboardAttachmentTarget.h"
#include "Tessary/storyboard/data/StoryboardCharacter.h"
#include "Tessary/storyboard/data/StoryboardMediaType.h"
#include "Tessary/storyboard/data/StoryboardScene.h"
#include "Tessary/storyboard/data/StoryboardVoicePage.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QNetworkAccessManager;

namespace tessary {

class AppModel;
class MCPClient;
struct MCPTool;
class StoryboardProjects;
struct SceneOperationRoute;
struct UploadFile;
class WorkspaceToolHub;

// How a scene's start price is asked (StoryboardEditing::quoteSceneStart, or a test's stand-in for it).
using SceneStartQuote = std::function<QCoro::Task<double>(StoryboardScene scene, StoryboardMediaType kind)>;

// A scene's start price to show, asked through `quote`: none when it cannot be had; a cancellation goes on as one.
QCoro::Task<std::optional<double>> shownSceneStartPrice(SceneStartQuote quote, StoryboardScene scene,
    StoryboardMediaType kind);

// The storyboard's editing operations that read the workspace server without changing the open project: the
// voice catalogue pages, the price of starting a scene's medium, and the allowed values a tool's input schema
// lists. A feature object attached after WorkspaceToolHub. Main thread only.
class StoryboardEditing final : public QObject {
    Q_OBJECT

public:
    // Attaches the feature once (std::logic_error when WorkspaceToolHub is not attached).
    static StoryboardEditing *attach(AppModel &model);
    [[nodiscard]] static StoryboardEditing *of(const AppModel &model);

    // The values a workspace tool's input schema holds at `path` (array elements as plain text, objects, arrays
    // and nulls skipped), or `fallback` when there is no workspace, no such tool or no value there.
    [[nodiscard]] QStringList storyboardToolOptions(const QString &role, const QString &defaultName,
        const QStringList &path, const QStringList &fallback) const;

    // One page of a catalogue voice provider's library. Throws MCPClientError::invalidResponse without a workspace
    // or for a provider that is not a catalogue; transport(0, ...) when the server does not list the tool or
    // answers with an error; the client's and the reader's errors as they are.
    QCoro::Task<StoryboardVoicePage> storyboardVoicePage(QString provider, std::optional<QString> language,
        std::optional<QString> gender, QString query, bool mineOnly, qint64 offset, qint64 limit);

    // The credits that starting a scene's medium would cost, asked with "confirm" false so nothing starts.
    // Throws transport(0, "Connect your Vemaris account") without a workspace, open project or account scope;
    // CancellationError when the account or the open project changed during the call; transport(0, ...) for an
    // error answer or an answer without a price; the client's and the reader's errors as they are.
    QCoro::Task<double> quoteSceneStart(StoryboardScene scene, StoryboardMediaType kind);

    // --- Workspace uploads (StoryboardUploads.cpp). The file is a local path; every message the operations make
    // themselves is MCPClientError::transport(0, message), a refused PUT transport(HTTP status, ...).
    // A picture, clip or sound put into the workspace's media storage through an upload slot; its https address.
    QCoro::Task<QUrl> uploadToStoryboardWorkspace(QString path, StoryboardMediaType kind);
    // The same for one upload field of the creation form, checked against the field's upload rules.
    QCoro::Task<QUrl> uploadReferenceFile(QString path, StoryboardCreationFieldConfiguration field);
    struct UploadedPicture {
        QString imageID;
        std::optional<QString> imageURL;
        bool operator==(const UploadedPicture &) const = default;
    };
    // A picture sent inline (PNG, JPEG and WebP as they are, any other picture as JPEG); the server's image id.
    QCoro::Task<UploadedPicture> uploadReferencePicture(QString path);
    // Uploads a scene's frame, clip or voice track and hands it to the attach step. Never throws: true once it is in
    // its scene (or being saved there); false with the failure in the status line (nothing uploaded when the service
    // lists no tool that attaches it), or false without a word when no workspace or project is open.
    QCoro::Task<bool> uploadSceneMedia(StoryboardScene scene, QString path, StoryboardMediaType kind);
    // Saves uploaded media into its scene and reports on its own (the program installs the generation runs'
    // attach step); whether it is in place. Empty: a scene media upload sends nothing and fails with "Could not
    // upload scene media: the attach step is not available.".
    std::function<QCoro::Task<bool>(GeneratedAsset asset, StoryboardAttachmentTarget target, QString providerName,
        QString modelName, std::optional<QString> externalGenerationID)>
        attachToStoryboard;

    // --- Scene operations (SceneOperations.cpp). Each reports in the status line (editScenes throws instead) and
    // reloads the storyboard, so the screen shows what the server holds afterwards.
    // Whether the insert tool takes a scene type; whether the edit tool's patch takes cuts. Read afresh each time.
    [[nodiscard]] bool supportsSceneTypes() const;
    [[nodiscard]] bool supportsClipTrimming() const;
    // Adds a scene after `after` (none: at the start) with the optional fields the insert tool's schema names.
    QCoro::Task<bool> insertScene(std::optional<StoryboardScene> after, QString imagePrompt, QString videoPrompt,
        qint64 duration, QStringList characterIDs, std::vector<StoryboardDialogueLine> dialogue,
        std::optional<QString> sceneType);
    // Saves the changed fields of a scene as one patch and replaces its cast when the set of names changed.
    QCoro::Task<bool> editScene(StoryboardScene scene, QString imagePrompt, QString videoPrompt, qint64 duration,
        std::vector<StoryboardDialogueLine> dialogue, QString videoReferenceMode, bool ownAudio,
        std::vector<StoryboardCharacter> cast);
    // Drops scene `movingUID` onto scene `ontoUID`; moves a scene one place up (earlier) or down.
    QCoro::Task<bool> moveScene(QString movingUID, QString ontoUID);
    QCoro::Task<bool> moveScene(StoryboardScene scene, bool earlier);
    QCoro::Task<bool> deleteScene(StoryboardScene scene);
    // Sends a scene card's setting patch after checking the edit tool's patch schema and the scene's card fields.
    QCoro::Task<bool> applySceneSettings(StoryboardScene scene, JSONValue::Object patch);
    // The same, answering with this operation's own failure text (the one it also puts in the status line, where
    // another operation may have replaced it by the time the caller reads it); none on success.
    QCoro::Task<std::optional<QString>> applySceneSettingsOrFailure(StoryboardScene scene, JSONValue::Object patch);
    // Sends many scenes' patches in batches of 50. Throws MCPClientError::invalidResponse without a workspace or
    // open storyboard, and the first failure after a quiet reload of what earlier batches changed.
    QCoro::Task<> editScenes(std::vector<std::pair<StoryboardScene, JSONValue::Object>> edits);
    // Saves a scene's trim as its cuts (none: the full clip).
    QCoro::Task<bool> saveSceneCuts(StoryboardScene scene, std::vector<StoryboardCut> cuts);
    // The same, answering with its own failure text; none on success.
    QCoro::Task<std::optional<QString>> saveSceneCutsOrFailure(StoryboardScene scene, std::vector<StoryboardCut> cuts);
    // Refreshes the storyboard's prices of a medium after a scene setting changed (the program installs the scene
    // rendering's pricing pass). Empty: a scene setting sends nothing and fails with "This scene setting is
    // unavailable: storyboard prices cannot be refreshed.".
    std::function<QCoro::Task<>(StoryboardMediaType kind)> refreshStoryboardPricing;

private:
    StoryboardEditing(AppModel &model, StoryboardProjects &projects, WorkspaceToolHub &hub);

    // The first tool named `name` in the provider's last tool list, or none.
    [[nodiscard]] const MCPTool *listedTool(const QUuid &providerID, const QString &name) const;
    // The input schema's properties of the workspace tool of a route, from the provider's last tool list.
    [[nodiscard]] const JSONValue::Object *sceneToolProperties(const WorkspaceConfiguration &workspace,
        const SceneOperationRoute &route) const;
    // One call of the scene-operation road: the route's tool with "storyboard_id", the arguments and a fresh
    // "op_id". An error result throws MCPClientError::transport(0, its text).
    QCoro::Task<> callSceneTool(std::shared_ptr<MCPClient> client, WorkspaceConfiguration workspace,
        SceneOperationRoute route, QString storyboardID, JSONValue::Object arguments);
    // The move call with its "after", then a quiet reload (selecting `selecting`) while the same storyboard is open.
    QCoro::Task<bool> sendMove(QString sceneUID, JSONValue after, std::optional<QString> selecting);
    // The scene-operation road from the client on: the call, and on failure the route's prefix and the reason in
    // the status line and as the answer; none when sent.
    QCoro::Task<std::optional<QString>> sendSceneOperation(SceneOperationRoute route, WorkspaceConfiguration workspace,
        QString storyboardID, JSONValue::Object arguments);
    // How a scene operation reloads after success: the scene to select (or the one selected now), whether quietly
    // and whether only while the same storyboard is still open.
    struct SceneReload {
        std::optional<QString> selecting;
        bool keepSelection = false;
        bool quietly = false;
        bool onlyWhileOpen = false;
    };
    // False when the storyboard was no longer open and nothing was reloaded.
    QCoro::Task<bool> reloadAfterSceneOperation(QString storyboardID, SceneReload reload);
    // Shows the route's failure prefix and the error's message in the status line; that text.
    QString reportSceneFailure(const SceneOperationRoute &route, std::exception_ptr error);

    // One unshared upload tool call on the workspace's client, with its default time-out; the reply object. An error
    // result throws MCPClientError::transport(0, its text).
    QCoro::Task<JSONValue::Object> callUploadTool(WorkspaceConfiguration workspace, QString role, QString defaultName,
        JSONValue::Object arguments);
    // Asks the workspace for a slot and PUTs the checked file there; the slot's media address.
    QCoro::Task<QUrl> uploadThroughSlot(WorkspaceConfiguration workspace, UploadFile file, QString failureText);
    // The network access of upload PUTs only: no cookies, no credentials, no redirects of its own.
    QNetworkAccessManager &uploadNetwork();
    QPointer<QNetworkAccessManager> m_uploadNetwork;

    QPointer<AppModel> m_model;
    QPointer<StoryboardProjects> m_projects;
    QPointer<WorkspaceToolHub> m_hub;
};

// The voice catalogue call's arguments: offset at least 0, limit held to 1...50, filters only when not empty,
// the query trimmed and only when something is left.
[[nodiscard]] JSONValue::Object voicePageArguments(const QString &provider, const std::optional<QString> &language,
    const std::optional<QString> &gender, const QString &query, bool mineOnly, qint64 offset, qint64 limit);

// The texts of the array at `path` inside a schema (plain text of strings, numbers and bools); empty when the walk
// ends early or the value there is not an array.
[[nodiscard]] QStringList schemaOptionTexts(const JSONValue &schema, const QStringList &path);

} // namespace tessary
