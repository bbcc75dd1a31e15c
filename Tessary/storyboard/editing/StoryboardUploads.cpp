// The workspace uploads of StoryboardEditing: the upload slot (a tool call, then a PUT of the file straight to the
// slot), the creation form's reference files, inline pictures and a scene's own media.
#include "Tessary/storyboard/editing/StoryboardEditing.h"

#include "Tessary/mcp/MCPCallResult.h"
#include "Tessary/mcp/MCPClient.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/StoryboardObject.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/storyboard/editing/WorkspaceUploads.h"
#include "Tessary/storyboard/projects/StoryboardProjectRules.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QtConcurrent>

#include <utility>
#include <variant>

namespace tessary {

namespace {

// Scene media whose attach step is missing: the program did not install it.
const QString kNoAttachStep = QStringLiteral("Could not upload scene media: the attach step is not available.");

[[noreturn]] void refuse(const QString &message)
{
    throw MCPClientError::transport(0, message);
}

// Security-scoped access has no Linux form: the guard keeps the "ended on every way out" shape of the operations
// that a sandboxed build (a document portal) would need.
class ScopedFileAccess {
public:
    explicit ScopedFileAccess(const QString &) {}
    ScopedFileAccess(const ScopedFileAccess &) = delete;
    ScopedFileAccess &operator=(const ScopedFileAccess &) = delete;
    ~ScopedFileAccess() = default;
};

// Read and converted on a worker: a large picture is decoded and written without holding up the window. The
// message of a refusal comes back instead of the picture.
using PreparedPicture = std::variant<InlinePicture, QString>;

PreparedPicture preparePicture(const QString &path)
{
    try {
        return inlinePicture(QFileInfo(path).fileName(), readInlinePictureFile(path));
    } catch (const MCPClientError &error) {
        return error.text();
    }
}

// The checks of a file before its upload, run on a worker (they read its head): the file, or the refusal's message.
template <typename Check>
QCoro::Task<UploadFile> checkedOnWorker(Check check)
{
    QFuture<std::variant<UploadFile, QString>> checking = QtConcurrent::run([check]() -> std::variant<UploadFile, QString> {
        try {
            return check();
        } catch (const MCPClientError &error) {
            return error.text();
        }
    });
    std::variant<UploadFile, QString> checked = co_await checking;
    if (const QString *refusal = std::get_if<QString>(&checked))
        refuse(*refusal);
    co_return std::get<UploadFile>(std::move(checked));
}

QString dialogueText(const StoryboardScene &scene)
{
    QStringList lines;
    for (const StoryboardDialogueLine &line : scene.dialogue)
        lines.append(line.text);
    return lines.join(QLatin1Char(' '));
}

MediaKind mediaKindOf(StoryboardMediaType kind)
{
    switch (kind) {
    case StoryboardMediaType::image: return MediaKind::image;
    case StoryboardMediaType::video: return MediaKind::video;
    case StoryboardMediaType::audio: return MediaKind::audio;
    }
    return MediaKind::unknown;
}

} // namespace

QNetworkAccessManager &StoryboardEditing::uploadNetwork()
{
    if (!m_uploadNetwork) {
        const auto &make = m_model->environment().makeNetworkAccess;
        m_uploadNetwork = make ? make(this) : new QNetworkAccessManager(this);
        // Redirects are ours to judge (same https origin only), whatever the factory's default.
        m_uploadNetwork->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    }
    return *m_uploadNetwork;
}

QCoro::Task<JSONValue::Object> StoryboardEditing::callUploadTool(WorkspaceConfiguration workspace, QString role,
    QString defaultName, JSONValue::Object arguments)
{
    QPointer<StoryboardEditing> self(this);
    auto connecting = m_projects->storyboardClient(workspace);
    std::shared_ptr<MCPClient> client = co_await connecting;
    if (!self)
        throw CancellationError();
    // No operation id: an upload that is asked for again only makes another unused place.
    StoryboardToolCall call{storyboardToolName(workspace, role, defaultName), std::move(arguments), std::nullopt, false,
        false};
    auto calling = m_projects->callTool(client, std::move(call), CancellationToken());
    const MCPCallResult result = co_await calling;
    if (result.isError)
        refuse(result.text());
    co_return storyboardObject(result);
}

QCoro::Task<QUrl> StoryboardEditing::uploadThroughSlot(WorkspaceConfiguration workspace, UploadFile file,
    QString failureText)
{
    QPointer<StoryboardEditing> self(this);
    auto calling = callUploadTool(workspace, QStringLiteral("prepareCreationUpload"),
        QStringLiteral("prepare_media_upload"),
        JSONValue::Object{{QStringLiteral("filename"), file.fileName}, {QStringLiteral("mime_type"), file.mimeType},
            {QStringLiteral("file_size"), file.size}});
    const JSONValue::Object reply = co_await calling;
    if (!self)
        throw CancellationError();
    // Both addresses are checked before a byte of the file goes anywhere.
    UploadSlot slot = readUploadSlot(reply, file.mimeType);
    const QUrl mediaURL = slot.mediaURL;
    auto putting = putToUploadSlot(uploadNetwork(), std::move(slot), file.path, std::move(failureText), file.size);
    co_await putting;
    co_return mediaURL;
}

QCoro::Task<QUrl> StoryboardEditing::uploadToStoryboardWorkspace(QString path, StoryboardMediaType kind)
{
    QPointer<StoryboardEditing> self(this);
    const auto workspace = m_projects->currentStoryboardWorkspace();
    if (!workspace)
        refuse(QStringLiteral("No storyboard workspace is configured."));
    const ScopedFileAccess access(path);
    UploadFile file = co_await checkedOnWorker([path, kind] { return checkWorkspaceUploadFile(path, kind); });
    if (!self)
        throw CancellationError();
    auto uploading = uploadThroughSlot(*workspace, std::move(file), QStringLiteral("Media upload failed."));
    QUrl mediaURL = co_await uploading;
    co_return mediaURL;
}

QCoro::Task<QUrl> StoryboardEditing::uploadReferenceFile(QString path, StoryboardCreationFieldConfiguration field)
{
    QPointer<StoryboardEditing> self(this);
    const auto workspace = m_projects->currentStoryboardWorkspace();
    if (!workspace || !field.upload)
        refuse(QStringLiteral("This storyboard does not accept an uploaded reference here."));
    const ScopedFileAccess access(path);
    UploadFile file = co_await checkedOnWorker(
        [path, rules = *field.upload] { return checkReferenceUploadFile(path, rules); });
    if (!self)
        throw CancellationError();
    auto uploading = uploadThroughSlot(*workspace, std::move(file), QStringLiteral("Reference upload failed."));
    QUrl mediaURL = co_await uploading;
    co_return mediaURL;
}

QCoro::Task<StoryboardEditing::UploadedPicture> StoryboardEditing::uploadReferencePicture(QString path)
{
    QPointer<StoryboardEditing> self(this);
    const auto workspace = m_projects->currentStoryboardWorkspace();
    if (!workspace)
        refuse(m_model->localized(QStringLiteral("No storyboard workspace is configured.")));
    const ScopedFileAccess access(path);
    QFuture<PreparedPicture> preparing = QtConcurrent::run(preparePicture, path);
    PreparedPicture prepared = co_await preparing;
    if (!self)
        throw CancellationError();
    if (const QString *refusal = std::get_if<QString>(&prepared))
        refuse(m_model->localized(*refusal));
    InlinePicture picture = std::get<InlinePicture>(std::move(prepared));

    auto calling = callUploadTool(*workspace, QStringLiteral("uploadMedia"), QStringLiteral("upload_media"),
        JSONValue::Object{{QStringLiteral("filename"), picture.fileName}, {QStringLiteral("mime_type"), picture.mimeType},
            {QStringLiteral("file_base64"), QString::fromLatin1(picture.bytes.toBase64())}});
    const JSONValue::Object reply = co_await calling;
    if (!self)
        throw CancellationError();
    const auto text = [&reply](const char *key) -> std::optional<QString> {
        const auto found = reply.find(QString::fromLatin1(key));
        return found == reply.end() ? std::nullopt : found->second.plainText();
    };
    const auto imageID = text("uploaded_image_id");
    if (!imageID || imageID->isEmpty())
        refuse(m_model->localized(
            QStringLiteral("The service did not return an image to attach: it needs an update.")));
    UploadedPicture uploaded{*imageID, std::nullopt};
    const auto imageURL = reply.find(QStringLiteral("image_url"));
    if (imageURL != reply.end()) {
        if (const auto address = imageURL->second.asString(); address && address->startsWith(QLatin1String("https://")))
            uploaded.imageURL = *address;
    }
    co_return uploaded;
}

QCoro::Task<bool> StoryboardEditing::uploadSceneMedia(StoryboardScene scene, QString path, StoryboardMediaType kind)
{
    QPointer<StoryboardEditing> self(this);
    // Workspace and project as they were when the person chose the file, even when the selection changes meanwhile.
    const auto workspace = m_projects->currentStoryboardWorkspace();
    if (!workspace)
        co_return false;
    const StoryboardProject *selected = m_projects->selectedStoryboardProject();
    if (!selected)
        co_return false;
    const StoryboardProject project = *selected;
    // Without the attach step the file would go up and never reach its scene: nothing is uploaded then. A copy:
    // the attach step's own state must outlive this feature if the program closes meanwhile.
    const auto attach = attachToStoryboard;
    if (!attach) {
        m_model->setActivityText(kNoAttachStep);
        co_return false;
    }
    // A service that lists no tool to attach it would take the file and leave it nowhere: said before the upload.
    if (m_projects->serverTools(workspace->providerId)
        && !m_projects->storyboardHasTool(QStringLiteral("attachMedia"), QStringLiteral("attach_scene_media"))) {
        m_model->setActivityText(uploadedMediaUnattachableText(kind, sceneNumber(scene.position)));
        co_return false;
    }

    QUrl mediaURL;
    std::optional<QString> failure;
    try {
        auto uploading = uploadToStoryboardWorkspace(path, kind);
        mediaURL = co_await uploading;
    } catch (const MCPClientError &error) {
        failure = error.message();
    } catch (const CancellationError &) {
        co_return false;
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self || !m_model)
        co_return false;
    if (failure) {
        m_model->setActivityText(QStringLiteral("Could not upload scene media: ") + *failure);
        co_return false;
    }

    StoryboardAttachmentTarget target;
    target.workspaceID = workspace->id;
    target.workspaceProviderID = workspace->providerId;
    target.storyboardID = project.id;
    target.storyboardTitle = project.title;
    target.sceneUID = scene.uid;
    target.scenePosition = scene.position;
    target.mediaType = kind;
    target.destination = StoryboardAttachmentDestination::scene;

    GeneratedAsset asset;
    asset.id = QUuid::createUuid();
    asset.createdAt = m_model->now();
    asset.kind = mediaKindOf(kind);
    asset.title = QStringLiteral("Scene ") + QString::number(sceneNumber(scene.position));
    asset.sourceURL = mediaURL;
    asset.providerName = QString::fromLatin1(kUploadedMediaProvider);
    asset.prompt = kind == StoryboardMediaType::image ? scene.imagePrompt
        : kind == StoryboardMediaType::video         ? scene.videoPrompt
                                                     : dialogueText(scene);
    auto attaching = attach(std::move(asset), std::move(target), QString::fromLatin1(kUploadedMediaProvider), QString(),
        std::nullopt);
    co_return co_await attaching;
}

} // namespace tessary
