#pragma once

#include "Tessary/config/StoryboardCreationConfiguration.h"
#include "Tessary/config/WorkspaceConfiguration.h"
#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/storyboard/data/StoryboardAttachmentTarget.h"
#include "Tessary/storyboard/data/StoryboardMediaType.h"
#include "Tessary/storyboard/data/StoryboardScene.h"
#include "Tessary/storyboard/data/StoryboardVoicePage.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace tessary {

class AppModel;
class StoryboardProjects;
struct UploadFile;
class WorkspaceToolHub;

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
    // Uploads a scene's frame, clip or voice track and hands it to the attach step. Never throws: false with the
    // failure in the status line, or false without a word when no workspace or project is open.
    QCoro::Task<bool> uploadSceneMedia(StoryboardScene scene, QString path, StoryboardMediaType kind);
    // Saves uploaded media into its scene and reports on its own (the generation runs plug in here). Empty: the
    // media is not attached.
    std::function<QCoro::Task<>(GeneratedAsset asset, StoryboardAttachmentTarget target, QString providerName,
        QString modelName, std::optional<QString> externalGenerationID)>
        attachToStoryboard;

private:
    StoryboardEditing(AppModel &model, StoryboardProjects &projects, WorkspaceToolHub &hub);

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
