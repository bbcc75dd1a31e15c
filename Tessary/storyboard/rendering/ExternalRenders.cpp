// Scene renders on another connected service: the source connected, the storyboard's render packet asked for (a
// preflight issue stops the render before anything is charged) or the scene's frame fetched as the first frame,
// the draft filled and handed to the generation run. Frames are fetched over https only, kept owner-only in the
// program's own cache folder, and deleted when the run that uses them returns.
#include "Tessary/storyboard/rendering/StoryboardRendering.h"

#include "Tessary/mcp/MCPCallResult.h"
#include "Tessary/mcp/MCPClient.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/StoryboardObject.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/AppInfo.h"
#include "Tessary/platform/OwnerOnlyFiles.h"
#include "Tessary/platform/TextForms.h"
#include "Tessary/storyboard/data/StoryboardRenderPacket.h"
#include "Tessary/storyboard/projects/StoryboardProjectRules.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"

#include "Tessary/platform/KeptFiles.h"
#include "Tessary/platform/async/NetworkAwait.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QFile>
#include <QSaveFile>

#include <sys/stat.h>
#include <unistd.h>

namespace tessary {

namespace {

CreationKind creationKindOf(StoryboardMediaType media)
{
    switch (media) {
    case StoryboardMediaType::image:
        return CreationKind::image;
    case StoryboardMediaType::video:
        return CreationKind::video;
    case StoryboardMediaType::audio:
        return CreationKind::speech;
    }
    return CreationKind::image;
}

// Removes a downloaded frame when the run that used it returns, however it ends.
struct FrameFile {
    std::optional<QString> path;
    ~FrameFile()
    {
        if (path)
            QFile::remove(*path);
    }
};

} // namespace

bool takesRenderPacketRoute(const StoryboardAttachmentTarget &target, StoryboardMediaType media, bool workspaceInEffect,
    bool prepareToolListed)
{
    const bool scene = !target.destination || *target.destination == StoryboardAttachmentDestination::scene;
    const bool picture = media == StoryboardMediaType::image || media == StoryboardMediaType::video;
    return scene && picture && workspaceInEffect && prepareToolListed;
}

std::optional<ReferenceRole> frameRoleFor(const VideoToolCapabilities &capabilities)
{
    if (capabilities.supportsFirstFrame)
        return ReferenceRole::firstFrame;
    if (capabilities.supportsReferenceImages)
        return ReferenceRole::referenceImage;
    if (capabilities.supportsReferences)
        return ReferenceRole::reference;
    return std::nullopt;
}

QString privateFrameFolder()
{
    return QDir(AppInfo::current().cacheDirectory()).filePath(QStringLiteral("storyboard-frames"));
}

std::optional<QString> writePrivateFrame(const QByteArray &bytes, const QString &contentType, const QString &folder)
{
    if (!makeOwnerOnlyFolder(folder))
        return std::nullopt;
    // The folder itself, not what a link there points to: a real folder of this person, narrowed to them alone.
    const QByteArray nativeFolder = QFile::encodeName(folder);
    struct stat status {};
    if (::lstat(nativeFolder.constData(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::getuid())
        return std::nullopt;
    if ((status.st_mode & 0777) != 0700 && ::chmod(nativeFolder.constData(), 0700) != 0)
        return std::nullopt;
    const QString extension = contentType.contains(QLatin1String("png"))
        ? QStringLiteral("png")
        : (contentType.contains(QLatin1String("webp")) ? QStringLiteral("webp") : QStringLiteral("jpg"));
    const QString path = QDir(folder).filePath(
        QStringLiteral("vemaris-storyboard-") + uuidText(QUuid::createUuid()) + QLatin1Char('.') + extension);
    if (keptfiles::replace(path, bytes))
        return std::nullopt;
    return path;
}

QCoro::Task<std::optional<QString>> fetchStoryboardFrame(QUrl url, qint64 maxBytes, CancellationToken token)
{
    // A frame goes to another company's service: only a picture fetched over https, never a local or inline one.
    if (url.scheme().toLower() != QLatin1String("https"))
        co_return std::nullopt;
    auto network = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(network->get(request),
        [](QNetworkReply *made) { made->deleteLater(); });
    QByteArray body;
    bool tooLarge = false;
    QNetworkReply *raw = reply.get();
    // Read as it arrives, so an oversize body is dropped as soon as it passes the limit.
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, &body, &tooLarge, maxBytes] {
        body += raw->readAll();
        if (body.size() > maxBytes) {
            tooLarge = true;
            raw->abort();
        }
    });
    auto waiting = awaitReply(raw, token);
    co_await waiting;
    body += raw->readAll();
    if (tooLarge || body.size() > maxBytes || raw->error() != QNetworkReply::NoError)
        co_return std::nullopt;
    const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299)
        co_return std::nullopt;
    const QString type = raw->header(QNetworkRequest::ContentTypeHeader).toString().trimmed().toLower();
    if (!type.isEmpty() && !type.startsWith(QLatin1String("image/")))
        co_return std::nullopt;
    co_return writePrivateFrame(body, type.isEmpty() ? QStringLiteral("image/jpeg") : type);
}

void StoryboardRendering::generateForScene(const StoryboardScene &scene, StoryboardMediaType kind,
    const GenerationSourceOption &source, std::optional<QString> prompt, std::vector<ReferenceAsset> references,
    std::vector<KlingElementDraft> klingElements, std::vector<ReferenceAsset> klingVoices, bool generateAudio)
{
    StoryboardAttachmentTarget aim;
    aim.sceneUID = scene.uid;
    aim.scenePosition = scene.position;
    aim.mediaType = kind;
    aim.destination = StoryboardAttachmentDestination::scene;
    const auto destination = renderDestination(QStringLiteral("Open a storyboard before generating a scene."), aim);
    if (!destination)
        return;
    const StoryboardProject &project = destination->second;
    QString text = prompt.value_or(QString()).trimmed();
    if (text.isEmpty())
        text = kind == StoryboardMediaType::image ? scene.imagePrompt : scene.videoPrompt;
    if (text.isEmpty())
        text = scene.promptPreview;
    StoryboardAttachmentTarget target = placedIn(std::move(aim), destination->first, project);
    if (source.isProjectEngine()) {
        startProjectEngineRender(scene, kind, std::move(target));
        return;
    }
    ExternalRenderRequest request;
    request.source = source;
    request.prompt = text;
    request.aspectRatio = project.aspectRatio;
    request.durationSeconds = scene.duration;
    request.firstFrame = kind == StoryboardMediaType::video && references.empty() ? scene.imageURL : std::nullopt;
    request.references = std::move(references);
    request.target = std::move(target);
    request.media = kind;
    request.klingElements = std::move(klingElements);
    request.klingVoices = std::move(klingVoices);
    request.videoGenerateAudio = generateAudio;
    runExternalRenderTask(std::move(request));
}

std::optional<std::pair<WorkspaceConfiguration, StoryboardProject>> StoryboardRendering::renderDestination(
    const QString &refusal, StoryboardAttachmentTarget aim)
{
    const auto workspace = m_projects->currentStoryboardWorkspace();
    const StoryboardProject *project = m_projects->selectedStoryboardProject();
    if (!workspace || !project) {
        // A batch item started for this is over before it began: the runner may take it again.
        aim.storyboardID = m_projects->selectedStoryboardID().value_or(QString());
        const StoryboardBatchHold refused(m_model->savedWork(), aim);
        m_projects->setStoryboardState(StoryboardWorkspaceState::failed(m_model->localized(refusal)));
        return std::nullopt;
    }
    return std::pair(*workspace, *project);
}

StoryboardAttachmentTarget StoryboardRendering::placedIn(StoryboardAttachmentTarget target,
    const WorkspaceConfiguration &workspace, const StoryboardProject &project) const
{
    target.workspaceID = workspace.id;
    target.workspaceProviderID = workspace.providerId;
    target.storyboardID = project.id;
    target.storyboardTitle = project.title;
    return target;
}

void StoryboardRendering::runExternalRenderTask(ExternalRenderRequest request)
{
    if (auto running = m_model->generationTask())
        running->cancel();
    CancellationSource task;
    m_model->setGenerationTask(task);
    // What the generation state says from here is the storyboard's, not a Create page's.
    m_model->setGenerationOwner(std::nullopt);
    [](QPointer<StoryboardRendering> self, ExternalRenderRequest request, CancellationToken token) -> QCoro::Task<> {
        if (!self)
            co_return;
        auto rendering = self->startExternalRender(std::move(request), token);
        co_await rendering;
    }(QPointer<StoryboardRendering>(this), std::move(request), task.token());
}

QCoro::Task<> StoryboardRendering::startExternalRender(ExternalRenderRequest request, CancellationToken token)
{
    QPointer<StoryboardRendering> self(this);
    // A batch item this render is for is free for the runner again however the render ends before the generation
    // run takes it over (a failure, a cancellation, a source that cannot be connected).
    StoryboardBatchHold batchHold(m_model->savedWork(), request.target);
    const auto fail = [this](const QString &text) {
        m_model->setGenerationState(GenerationState::failed(text));
        showActivity(text);
    };
    const QUuid providerID = request.source.providerID;

    // The connection step: one reconnection with the kept credential when it changed.
    if (!m_model->hasClient(providerID) && m_projects->credentialChanged(providerID) && m_model->hooks().setProviderSecret) {
        auto connecting = m_model->hooks().setProviderSecret(std::nullopt, providerID);
        co_await connecting;
        if (!self || !m_projects)
            co_return;
    }
    if (!m_model->hasClient(providerID)) {
        // The service the program works with stays the person's choice; with none connected at all, the connection
        // sheet opens on the render's.
        if (m_model->clients().empty()) {
            if (auto *connections = ProviderConnections::of(*m_model))
                connections->selectProvider(providerID);
            m_model->setShowingConnection(true);
        }
        // The sentence is looked up before the name goes in, so a name never changes what is translated.
        const QString text = m_model->localized(QStringLiteral("Connect %@ before generating."))
                                 .replace(QLatin1String("%@"), request.source.providerName);
        m_model->setGenerationState(GenerationState::failed(text));
        co_return;
    }
    // The render's own draft, never a Create page's: the page keeps its prompt, files, engine and shape.
    const CreationKind kind = creationKindOf(request.media);
    GenerationDraft draft;
    if (sourceDraft) {
        draft = sourceDraft(kind, providerID, request.source.toolName, request.source.model);
    } else {
        draft = GenerationDraft::defaultDraft();
        draft.kind = kind;
    }
    draft.kind = kind;
    draft.prompt = request.prompt;
    draft.negativePrompt.clear();
    draft.aspectRatio = request.aspectRatio;
    draft.durationSeconds = request.durationSeconds;
    draft.model = request.source.model;
    draft.toolName = request.source.toolName;
    draft.imageCount = 1;
    draft.videoGenerateAudio = request.videoGenerateAudio;
    draft.references = request.references;
    draft.klingElements = request.klingElements;
    draft.klingVoices = request.klingVoices;
    draft.voiceID = request.voiceID;
    StoryboardAttachmentTarget target = request.target;
    FrameFile frame;

    const auto workspace = m_projects->currentStoryboardWorkspace();
    const bool packetRoute = takesRenderPacketRoute(target, request.media, workspace.has_value(),
        m_projects->storyboardHasTool(QStringLiteral("prepareSceneRender"), QStringLiteral("prepare_scene_render")));
    if (packetRoute) {
        try {
            auto connecting = m_projects->storyboardClient(*workspace);
            const std::shared_ptr<MCPClient> client = co_await connecting;
            if (!self || !m_projects)
                co_return;
            const JSONValue::Object arguments{
                {QStringLiteral("storyboard_id"), JSONValue(target.storyboardID)},
                {QStringLiteral("scene"), JSONValue(JSONValue::Object{{QStringLiteral("uid"), JSONValue(target.sceneUID)}})},
                {QStringLiteral("kind"), JSONValue(storyboardMediaTypeText(request.media))},
            };
            auto calling = jobCall(client,
                StoryboardToolCall{storyboardToolName(*workspace, QStringLiteral("prepareSceneRender"),
                                       QStringLiteral("prepare_scene_render")),
                    arguments, std::nullopt},
                token);
            const std::optional<MCPCallResult> result = co_await calling;
            if (!self || !result)
                co_return;
            const StoryboardRenderPacket packet = StoryboardRenderPacket::fromJSON(storyboardObject(*result));
            if (!packet.preflightIssues.isEmpty())
                throw MCPClientError::transport(0,
                    m_model->localized(QStringLiteral("Vemaris stopped this external render before it could spend credits: "))
                        + packet.preflightIssues.front());
            for (const auto &reference : packet.references)
                draft.references.push_back({QUuid::createUuid(), reference.url, reference.role, QString()});
            target.renderPacketID = packet.id;
            draft.prompt = packet.prompt;
            draft.negativePrompt = packet.negativePrompt;
            draft.aspectRatio = packet.aspectRatio;
            draft.durationSeconds = packet.duration;
        } catch (const CancellationError &) {
            if (self)
                m_model->setGenerationState(GenerationState::idle());
            co_return;
        } catch (...) {
            if (self && !token.isCancelled())
                fail(connectionErrorText(std::current_exception()));
            co_return;
        }
    } else if (request.firstFrame) {
        std::optional<MCPTool> tool;
        if (const auto *connections = ProviderConnections::of(*m_model)) {
            const auto info = connections->serverInfo().find(providerID);
            if (info != connections->serverInfo().end()) {
                for (const MCPTool &each : info->second.tools) {
                    if (each.name == request.source.toolName)
                        tool = each;
                }
            }
        }
        if (tool) {
            std::optional<QString> path;
            try {
                if (downloadStoryboardFrame) {
                    auto fetching = downloadStoryboardFrame(*request.firstFrame);
                    path = co_await fetching;
                } else {
                    auto fetching = fetchStoryboardFrame(*request.firstFrame, m_model->configuration().routing.upload.maxBytes, token);
                    path = co_await fetching;
                }
            } catch (...) {
                // Any failure: the render goes on without the frame.
            }
            if (!self || !m_projects)
                co_return;
            frame.path = path;
            std::optional<ReferenceRole> role = ReferenceRole::reference;
            if (request.media == StoryboardMediaType::video)
                role = videoCapabilities ? frameRoleFor(videoCapabilities(providerID, *tool, request.source.model)) : std::nullopt;
            if (path && role) {
                draft.references.push_back({QUuid::createUuid(), QUrl::fromLocalFile(*path), *role, QString()});
            } else if (role && request.media == StoryboardMediaType::video) {
                // The engine makes the clip from the scene's frame: without it, it would be another clip, paid for.
                fail(m_model->localized(
                    QStringLiteral("The scene's frame could not be fetched for the engine, so nothing was started or charged.")));
                co_return;
            }
        }
    }

    if (!runGeneration) {
        fail(m_model->localized(QStringLiteral("Generation is not available.")));
        co_return;
    }
    // From here the generation run owns the item: its failures free it, a start the service took completes it,
    // and a price waiting for the person keeps it.
    batchHold.handOver();
    auto generating = runGeneration(std::move(draft), providerID, std::move(target), token);
    co_await generating;
}

} // namespace tessary
