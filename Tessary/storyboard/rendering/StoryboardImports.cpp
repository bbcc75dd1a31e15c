// Media made elsewhere reaching its scene: the address the storyboard server fetches it from, and the follow of
// an import the server runs as a job of its own. The queue file holds every import not yet completed or failed,
// so a restart or a reconnection polls the same import again instead of attaching the media twice.
#include "Tessary/storyboard/rendering/StoryboardRendering.h"

#include "Tessary/mcp/MCPCallResult.h"
#include "Tessary/mcp/MCPClient.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/StoryboardObject.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/LocalStores.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/Logging.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storyboard/projects/StoryboardProjectRules.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"

#include <QFile>
#include <QFileInfo>

#include <chrono>

namespace tessary {

namespace {

// Both wordings are kept untranslated here and passed through localized() where they are shown,
// since the language is not known when these statics are built.
const QString kStillSaved = QStringLiteral("The storyboard import is still saved and will continue next time Vemaris opens.");
// The "%@" is filled in after translation, so a translated text has to keep that placeholder or
// the reason disappears from the message.
const QString kNeedsAttention = QStringLiteral("The render is safe, but its storyboard import needs attention: %@");

// Reads a scalar field as plain text. A missing field, a null, an array or an object gives none,
// so callers handle "absent" and "wrong shape" in the same way.
std::optional<QString> replyText(const JSONValue::Object &object, const char *name)
{
    const auto found = object.find(QString::fromLatin1(name));
    if (found == object.end())
        return std::nullopt;
    const JSONValue &value = found->second;
    if (value.asString() || value.asNumber() || value.asBool())
        return value.plainText();
    return std::nullopt;
}

// The status answer: the payload itself when it is an object without "content", else the text as a JSON object.
JSONValue::Object importAnswer(const MCPCallResult &result)
{
    // An object that does have "content" is taken as the protocol's wrapper rather than the
    // answer, so the text inside it is parsed instead.
    if (const auto *object = result.payload.asObject(); object && !object->count(QStringLiteral("content")))
        return *object;
    const auto parsed = JSONValue::tryParse(result.text().toUtf8());
    // Text that is not a JSON object becomes a transport error. In followStoryboardImport that
    // ends the polling with an attention message, while the import's record stays in the queue.
    if (!parsed || !parsed->asObject())
        throw MCPClientError::transport(0, QStringLiteral("The storyboard service's answer could not be read."));
    return *parsed->asObject();
}

} // namespace

// The extension wins over the kind: "Clip.MOV" is lowered to "mov" and gives video/quicktime even
// if the asset is marked as an image. The kind decides for an extension outside the table, so an
// image ending in "jpg" reaches the image/jpeg at the end.
QString generatedMediaMimeType(const QString &path, MediaKind kind)
{
    static const std::map<QString, QString> byExtension{
        {QStringLiteral("png"), QStringLiteral("image/png")},
        {QStringLiteral("webp"), QStringLiteral("image/webp")},
        {QStringLiteral("mp4"), QStringLiteral("video/mp4")},
        {QStringLiteral("mov"), QStringLiteral("video/quicktime")},
        {QStringLiteral("mp3"), QStringLiteral("audio/mpeg")},
        {QStringLiteral("wav"), QStringLiteral("audio/wav")},
        {QStringLiteral("m4a"), QStringLiteral("audio/mp4")},
        {QStringLiteral("aac"), QStringLiteral("audio/aac")},
    };
    const auto found = byExtension.find(QFileInfo(path).suffix().toLower());
    if (found != byExtension.end())
        return found->second;
    switch (kind) {
    case MediaKind::video:
        return QStringLiteral("video/mp4");
    case MediaKind::audio:
        return QStringLiteral("audio/mpeg");
    case MediaKind::image:
    case MediaKind::unknown:
        break;
    }
    return QStringLiteral("image/jpeg");
}

// Gives the address the server can fetch the media from, or throws; there is no empty result. The
// parameters are taken by value because a coroutine's references could dangle once it suspends at
// the upload.
QCoro::Task<QUrl> StoryboardRendering::uploadGeneratedMedia(GeneratedAsset asset, std::shared_ptr<MCPClient> client,
    WorkspaceConfiguration workspace)
{
    QPointer<StoryboardRendering> self(this);
    // A link the server fetches itself, as the Create screen takes it; else the file made here is uploaded.
    if (const std::optional<QUrl> source = asset.serverFetchableURL())
        co_return *source;
    if (!asset.localURL || !asset.localURL->isLocalFile())
        throw MCPClientError::transport(0, m_model->localized(QStringLiteral("The generated media has no durable URL to import.")));
    const QString path = asset.localURL->toLocalFile();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw MCPClientError::transport(0, file.errorString());
    // Checked before reading, so an oversize file is never held in memory.
    if (file.size() > kInlineMediaLimit)
        throw MCPClientError::transport(0, m_model->localized(QStringLiteral("The generated file is too large to be passed on to the service.")));
    // Asks for one byte more than allowed: if the file grew after the size check, the extra byte
    // shows it and the upload is refused instead of being cut off unnoticed.
    const QByteArray bytes = file.read(kInlineMediaLimit + 1);
    if (bytes.size() > kInlineMediaLimit)
        throw MCPClientError::transport(0, m_model->localized(QStringLiteral("The generated file is too large to be passed on to the service.")));
    // A failed read can return fewer bytes without throwing, so the error state is looked at
    // before the bytes are encoded.
    if (file.error() != QFileDevice::NoError)
        throw MCPClientError::transport(0, file.errorString());

    const JSONValue::Object arguments{
        {QStringLiteral("filename"), JSONValue(QFileInfo(path).fileName())},
        {QStringLiteral("mime_type"), JSONValue(generatedMediaMimeType(path, asset.kind))},
        {QStringLiteral("file_base64"), JSONValue(QString::fromLatin1(bytes.toBase64()))},
    };
    auto calling = m_projects->callTool(std::move(client),
        StoryboardToolCall{storyboardToolName(workspace, QStringLiteral("uploadMedia"), QStringLiteral("upload_media")),
            arguments, std::nullopt},
        {});
    const MCPCallResult result = co_await calling;
    // The rendering may have been destroyed during the upload. Nothing after this point may touch
    // a member unless this test has passed.
    if (!self)
        throw CancellationError();
    if (result.isError)
        throw MCPClientError::transport(0, result.text());
    const auto url = replyText(storyboardObject(result), "url");
    // Strict parsing turns a malformed address into an invalid one, so it fails together with a
    // missing "url" field below.
    const QUrl made = url ? QUrl(*url, QUrl::StrictMode) : QUrl();
    if (!made.isValid() || made.isEmpty())
        throw MCPClientError::transport(0, m_model->localized(QStringLiteral("Vemaris did not return the uploaded media URL.")));
    co_return made;
}

// A LocalStoreError stops here: it is logged and shown, and the queue in memory stays as it was.
// Callers such as removeRecord can therefore carry on to their own messages after a failed write.
void StoryboardRendering::savePendingStoryboardImports()
{
    SavedWork &saved = m_model->savedWork();
    try {
        saved.pendingStoryboardImportStore().save(saved.pendingStoryboardImports());
    } catch (const LocalStoreError &error) {
        qCWarning(lcStoryboard) << "the storyboard import queue could not be saved:" << error.message();
        showActivity(m_model->localized(QStringLiteral("Vemaris could not save its storyboard import queue: "))
            + error.personMessage() + u'.');
    }
}

// Polls one import until it completes, fails, runs out of attempts or is cancelled. Completion and
// failure take the record off the queue; the other endings leave it there, so the import can be
// followed again.
QCoro::Task<> StoryboardRendering::followStoryboardImport(PendingStoryboardImport pending, CancellationToken token)
{
    QPointer<StoryboardRendering> self(this);
    const auto client = m_model->clients().find(pending.workspaceProviderID);
    if (client == m_model->clients().end())
        co_return;
    // The workspace the import was made for is preferred, and the current one stands in when that
    // is no longer configured. It is copied, so a configuration change between polls does not
    // disturb this run.
    std::optional<WorkspaceConfiguration> workspace;
    if (const auto &workspaces = m_model->configuration().workspaces) {
        for (const WorkspaceConfiguration &each : *workspaces) {
            if (each.id == pending.target.workspaceID) {
                workspace = each;
                break;
            }
        }
    }
    if (!workspace)
        workspace = m_projects->currentStoryboardWorkspace();
    if (!workspace)
        co_return;
    const PollingConfiguration polling = m_model->configuration().routing.polling;
    // The attempt limit in the loop is tested after a poll, so without this check a limit of 0
    // would still send one question.
    if (polling.maxAttempts <= 0) {
        showActivity(m_model->localized(kStillSaved));
        co_return;
    }
    const std::shared_ptr<Sleeper> sleeper = m_model->environment().sleeper;
    // Holds the client itself: the iterator could become invalid if the client map changes while
    // the coroutine is suspended.
    const std::shared_ptr<MCPClient> mcp = client->second;
    const auto needsAttention = [this](const QString &reason) {
        m_projects->setStoryboardState(StoryboardWorkspaceState::failed(
            m_model->localized(kNeedsAttention).replace(QLatin1String("%@"), reason)));
        showActivity(reason);
    };
    // Reads the queue afresh at the moment of removal, so imports added while this one was polled
    // are kept. Memory is changed first, then the file is written from it.
    const auto removeRecord = [this, id = pending.id] {
        auto imports = m_model->savedWork().pendingStoryboardImports();
        std::erase_if(imports, [&](const PendingStoryboardImport &each) { return each.id == id; });
        m_model->savedWork().setPendingStoryboardImports(std::move(imports));
        savePendingStoryboardImports();
    };

    try {
        for (qint64 attempt = 0;; ++attempt) {
            const JSONValue::Object arguments{{QStringLiteral("import_id"), JSONValue(pending.importID)}};
            auto calling = jobCall(mcp,
                StoryboardToolCall{storyboardToolName(*workspace, QStringLiteral("importStatus"),
                                       QStringLiteral("scene_media_import_status")),
                    arguments, std::nullopt},
                token);
            const std::optional<MCPCallResult> result = co_await calling;
            // A call that brings back no result ends the run quietly, with the record still
            // queued.
            if (!self || !result)
                co_return;
            const JSONValue::Object answer = importAnswer(*result);
            // A missing or unfamiliar status matches neither ending below and counts as still
            // running.
            const auto status = replyText(answer, "status");
            if (status == QLatin1String("completed")) {
                // The record goes before the refresh is awaited, so an interruption there cannot
                // leave a completed import queued.
                removeRecord();
                showActivity(QStringLiteral("Scene ") + QString::number(sceneNumber(pending.target.scenePosition))
                    + QStringLiteral(" now uses the render from ") + pending.sourceProviderName + QLatin1Char('.'));
                // Another storyboard may have been opened during the polling; its list does not
                // show this scene, so no refresh is made.
                if (m_projects->selectedStoryboardID() == pending.target.storyboardID) {
                    auto refreshing = m_projects->refreshStoryboards();
                    co_await refreshing;
                }
                co_return;
            }
            if (status == QLatin1String("failed")) {
                removeRecord();
                const auto error = replyText(answer, "error");
                needsAttention(error.value_or(m_model->localized(QStringLiteral("Storyboard media import failed."))));
                co_return;
            }
            // Checked before waiting: maxAttempts polls, one wait fewer.
            if (attempt + 1 >= polling.maxAttempts) {
                // With maxAttempts 3, polls happen at attempts 0, 1 and 2 with waits after the
                // first two; at attempt 2 the sum reaches 3 and the run stops here.
                showActivity(m_model->localized(kStillSaved));
                co_return;
            }
            Sleeper &waiting = sleeper ? *sleeper : systemSleeper();
            // Seconds may be fractional: 2.5 becomes 2500 milliseconds, and anything below a
            // millisecond is cut off.
            auto sleeping = waiting.sleepFor(
                std::chrono::milliseconds(static_cast<qint64>(polling.steadyIntervalSeconds * 1000)), token);
            co_await sleeping;
            if (!self || !m_projects)
                co_return;
        }
    } catch (const CancellationError &) {
        co_return;
    } catch (...) {
        // An error that arrives after cancellation is a by-product of stopping and is not shown.
        // The record is not removed on this path.
        if (self && m_projects && !token.isCancelled())
            needsAttention(connectionErrorText(std::current_exception()));
    }
}

} // namespace tessary
