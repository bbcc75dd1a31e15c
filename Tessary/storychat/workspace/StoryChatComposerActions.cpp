#include "Tessary/storychat/workspace/StoryChatComposerActions.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/platform/FileChooser.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/storyboard/actions/StoryChatActionProtocol.h"
#include "Tessary/storyboard/editing/StoryboardEditing.h"
#include "Tessary/storychat/workspace/StoryChatComposerRules.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"

#include <QFileInfo>
#include <QMimeDatabase>

#include <sys/stat.h>

namespace tessary {

StoryChatComposerActions *StoryChatComposerActions::install(StoryChatWorkspaceState &state)
{
    if (StoryChatComposerActions *existing = of(state))
        return existing;
    return new StoryChatComposerActions(state);
}

StoryChatComposerActions *StoryChatComposerActions::of(const StoryChatWorkspaceState &state)
{
    return state.findChild<StoryChatComposerActions *>(QString(), Qt::FindDirectChildrenOnly);
}

StoryChatComposerActions::StoryChatComposerActions(StoryChatWorkspaceState &state)
    : QObject(&state)
    , m_state(&state)
{
    QPointer<AppModel> model(&state.model());
    upload = [model](QString path) -> QCoro::Task<QString> {
        StoryboardEditing *editing = model ? StoryboardEditing::of(*model) : nullptr;
        if (!editing)
            throw CancellationError();
        const StoryboardEditing::UploadedPicture uploaded = co_await editing->uploadReferencePicture(std::move(path));
        co_return uploaded.imageID;
    };
    // Sent pictures leave the composer: the note about those left out goes with them.
    connect(&state, &StoryChatWorkspaceState::composerChanged, this, [this] {
        if (m_state && m_state->attachments().size() < std::size_t(StoryChatComposerRules::kMaximumPictures))
            setPictureNote(std::nullopt);
    });
}

bool StoryChatComposerActions::isPictureFile(const QString &path)
{
    // Only a regular file is read: a pipe or a device would block the read of its first bytes.
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchContent);
    return type.name().startsWith(QLatin1String("image/"));
}

QCoro::Task<> StoryChatComposerActions::attachPictures()
{
    QPointer<StoryChatComposerActions> self(this);
    if (!m_state || StoryChatComposerRules::pictureRoom(qsizetype(m_state->attachments().size())) == 0)
        co_return;
    std::shared_ptr<FileChooser> chooser = m_state->model().environment().fileChooser;
    if (!chooser)
        co_return;
    FileChooserRequest request;
    request.message = AppLanguage::localized(QStringLiteral("Attach pictures (up to 8). You can also drag them onto the field."));
    request.fileTypes = {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("webp"),
        QStringLiteral("gif"), QStringLiteral("bmp"), QStringLiteral("tif"), QStringLiteral("tiff"),
        QStringLiteral("heic"), QStringLiteral("heif"), QStringLiteral("avif")};
    const std::optional<QStringList> chosen = co_await chooser->openFiles(std::move(request));
    if (self && chosen)
        addPictures(*chosen);
}

int StoryChatComposerActions::addPictures(const QStringList &paths)
{
    if (!m_state)
        return 0;
    std::vector<StoryChatAttachment> attachments = m_state->attachments();
    int room = StoryChatComposerRules::pictureRoom(qsizetype(attachments.size()));
    std::vector<StoryChatAttachment> added;
    bool leftOut = false;
    for (const QString &path : paths) {
        if (!isPictureFile(path))
            continue;
        if (room == 0) {
            leftOut = true;
            continue;
        }
        StoryChatAttachment attachment;
        attachment.file = QUrl::fromLocalFile(path);
        added.push_back(attachment);
        --room;
    }
    if (leftOut)
        setPictureNote(AppLanguage::localized(QStringLiteral("Only 8 pictures fit in one message.")));
    if (added.empty())
        return 0;
    attachments.insert(attachments.end(), added.begin(), added.end());
    m_state->setAttachments(std::move(attachments));
    for (const StoryChatAttachment &attachment : added)
        startUpload(attachment.id, attachment.file.toLocalFile());
    return int(added.size());
}

bool StoryChatComposerActions::acceptDroppedFiles(const QList<QUrl> &urls)
{
    QStringList pictures;
    for (const QUrl &url : urls) {
        if (url.isLocalFile() && isPictureFile(url.toLocalFile()))
            pictures << url.toLocalFile();
    }
    if (pictures.isEmpty())
        return false;
    addPictures(pictures);
    return true;
}

void StoryChatComposerActions::startUpload(QUuid id, QString path)
{
    if (!upload)
        return;
    QPointer<StoryChatComposerActions> self(this);
    QCoro::connect(
        [](Upload upload, QString path) -> QCoro::Task<std::pair<std::optional<QString>, std::optional<QString>>> {
            try {
                QString uploaded = co_await upload(std::move(path));
                co_return std::pair{std::optional(std::move(uploaded)), std::optional<QString>()};
            } catch (...) {
                const std::exception_ptr failure = std::current_exception();
                if (isCancellation(failure))
                    co_return std::pair{std::optional<QString>(), std::optional<QString>()};
                co_return std::pair{std::optional<QString>(), std::optional(actionFailureMessage(failure))};
            }
        }(upload, std::move(path)),
        this, [self, id](std::pair<std::optional<QString>, std::optional<QString>> outcome) {
            if (!self || !self->m_state || (!outcome.first && !outcome.second))
                return;
            // Matched by id: a picture removed (or sent) meanwhile stays gone.
            std::vector<StoryChatAttachment> attachments = self->m_state->attachments();
            const auto found = std::find_if(attachments.begin(), attachments.end(),
                [&](const StoryChatAttachment &each) { return each.id == id; });
            if (found == attachments.end())
                return;
            found->uploadedID = outcome.first;
            found->failure = outcome.second;
            self->m_state->setAttachments(std::move(attachments));
        });
}

void StoryChatComposerActions::removeAttachment(const QUuid &id)
{
    if (!m_state)
        return;
    std::vector<StoryChatAttachment> attachments = m_state->attachments();
    std::erase_if(attachments, [&](const StoryChatAttachment &each) { return each.id == id; });
    m_state->setAttachments(std::move(attachments));
    setPictureNote(std::nullopt);
}

void StoryChatComposerActions::toggleHistory()
{
    if (!m_state)
        return;
    const bool open = m_state->dockPanel() == StoryChatDockPanel::history;
    m_state->setDockPanel(open ? std::nullopt : std::optional(StoryChatDockPanel::history));
}

bool StoryChatComposerActions::sendComposed()
{
    if (!m_state || !StoryChatComposerRules::canSend(*m_state))
        return false;
    return m_state->send(m_state->messageText());
}

void StoryChatComposerActions::setPictureNote(std::optional<QString> note)
{
    if (note == m_pictureNote)
        return;
    m_pictureNote = std::move(note);
    emit pictureNoteChanged();
}

} // namespace tessary
