/*
 * Does the work behind the composer: takes chosen or dropped files into the open message, uploads
 * them when it is sent, and hands the text to the workspace state. A send checks canSend(),
 * uploads the waiting pictures one by one, checks again that the same film is open, and only then
 * sends. The list of attachments belongs to the state and can change during any wait, so the
 * coroutines copy it afresh after a wait, change the copy and set it back. The uploading flag and
 * the picture note are announced by signals.
 */
#include "Tessary/storychat/workspace/StoryChatComposerActions.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/media/ChosenFiles.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/platform/FileChooser.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/storyboard/actions/StoryChatActionProtocol.h"
#include "Tessary/storyboard/editing/StoryboardEditing.h"
#include "Tessary/storychat/workspace/StoryChatComposerRules.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"

#include <QCoroFuture>

#include <algorithm>

namespace tessary {

// Keeps one actions object per state, found again among its children, so callers share the same
// uploading flag and picture note.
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
    , m_attachedCount(state.attachments().size())
{
    QPointer<AppModel> model(&state.model());
    upload = [model](QString path) -> QCoro::Task<QString> {
        StoryboardEditing *editing = model ? StoryboardEditing::of(*model) : nullptr;
        // Without an editor there is nothing to upload with; uploadAttachments takes the
        // cancellation as a quiet end and marks no picture as failed.
        if (!editing)
            throw CancellationError();
        const StoryboardEditing::UploadedPicture uploaded = co_await editing->uploadReferencePicture(std::move(path));
        co_return uploaded.imageID;
    };
    // Pictures that leave the composer (sent, or gone with another film) take the note about the last ones added.
    connect(&state, &StoryChatWorkspaceState::composerChanged, this, [this] {
        if (!m_state)
            return;
        // Only a shrinking list clears the note: from 3 pictures to 2 it goes, from 2 to 3 it
        // stays.
        const std::size_t attached = m_state->attachments().size();
        if (attached < m_attachedCount)
            setPictureNote(std::nullopt);
        m_attachedCount = attached;
    });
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
    request.fileTypes = chosenFileTypes(ChosenFileKind::picture);
    const std::optional<QStringList> chosen = co_await chooser->openFiles(std::move(request));
    if (self && chosen)
        co_await self->addPictures(*chosen);
}

QCoro::Task<int> StoryChatComposerActions::addPictures(QStringList paths)
{
    QPointer<StoryChatComposerActions> self(this);
    if (!m_state || paths.isEmpty())
        co_return 0;
    // The one gate of chosen files: only the headers are read, and only of regular files (a pipe is refused
    // unopened), off the main thread for a slow disk.
    const std::vector<ChosenFileJudgement> judgements = co_await checkChosenFiles(paths, ChosenFileKind::picture);
    if (!self || !m_state)
        co_return 0;
    // Copied only after the wait, so pictures added or removed while the files were checked are
    // counted.
    std::vector<StoryChatAttachment> attachments = m_state->attachments();
    int room = StoryChatComposerRules::pictureRoom(qsizetype(attachments.size()));
    QStringList notes;
    bool leftOut = false;
    int added = 0;
    for (qsizetype index = 0; index < paths.size(); ++index) {
        // A refused file takes no room. With room for one, a text file followed by two pictures
        // gives a refusal, one added picture and one left out: the result is 1, with two notes
        // joined into one line.
        if (const ChosenFileJudgement &judged = judgements[std::size_t(index)]; !judged.file) {
            notes << judged.refusal;
            continue;
        }
        if (room == 0) {
            leftOut = true;
            continue;
        }
        StoryChatAttachment attachment;
        attachment.file = QUrl::fromLocalFile(paths[index]);
        attachments.push_back(std::move(attachment));
        --room;
        ++added;
    }
    if (leftOut)
        notes << AppLanguage::localized(QStringLiteral("Only 8 pictures fit in one message."));
    if (added > 0)
        m_state->setAttachments(std::move(attachments));
    // With nothing to report, this also removes the note of the previous attempt.
    setPictureNote(notes.isEmpty() ? std::nullopt : std::optional(notes.join(QStringLiteral(". "))));
    co_return added;
}

bool StoryChatComposerActions::acceptDroppedFiles(const QList<QUrl> &urls)
{
    QStringList paths;
    for (const QUrl &url : urls) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    if (paths.isEmpty())
        return false;
    QCoro::connect(addPictures(std::move(paths)), this, [](int) {});
    return true;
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

bool StoryChatComposerActions::canSend() const
{
    return m_state && !m_uploading && StoryChatComposerRules::canSend(*m_state);
}

QCoro::Task<bool> StoryChatComposerActions::sendComposed()
{
    if (!canSend())
        co_return false;
    // The pictures leave the computer now, not when they were attached.
    const std::vector<StoryChatAttachment> &attached = m_state->attachments();
    if (std::any_of(attached.begin(), attached.end(), [](const StoryChatAttachment &each) { return !each.uploadedID; })) {
        QPointer<StoryChatComposerActions> self(this);
        // Kept to tell whether the same film is open after the upload. Reading selected() here
        // relies on canSend() being true only with a film selected.
        const QString threadID = m_state->selected()->id;
        setUploading(true);
        const bool uploaded = co_await uploadAttachments();
        if (!self)
            co_return false;
        // Must come before the next canSend(), which is false as long as the flag is set.
        setUploading(false);
        // Another film opened meanwhile: the text was written to the first one and stays in the composer.
        if (!uploaded || !canSend() || m_state->selected()->id != threadID)
            co_return false;
    }
    // The text is read now, so what was typed during the upload is sent too.
    const bool sent = m_state->send(m_state->messageText());
    if (sent)
        setPictureNote(std::nullopt);
    co_return sent;
}

// Gives true once no attachment lacks an uploaded id, false on the first failure or cancellation.
// If the second of three pictures fails, the first keeps its id, the second shows its failure and
// the third is untouched, so the next Send starts with the second.
QCoro::Task<bool> StoryChatComposerActions::uploadAttachments()
{
    QPointer<StoryChatComposerActions> self(this);
    const auto findIn = [](std::vector<StoryChatAttachment> &attachments, const QUuid &id) {
        return std::find_if(attachments.begin(), attachments.end(),
            [&id](const StoryChatAttachment &each) { return each.id == id; });
    };
    // A failure shown from an earlier Send goes: its picture is tried again.
    std::vector<StoryChatAttachment> cleared = m_state->attachments();
    for (StoryChatAttachment &attachment : cleared) {
        if (!attachment.uploadedID)
            attachment.failure.reset();
    }
    m_state->setAttachments(std::move(cleared));
    // Searches from the start on each pass because the list may have changed during the wait; a
    // picture added meanwhile is uploaded as well.
    while (true) {
        const std::vector<StoryChatAttachment> &attached = m_state->attachments();
        const auto next = std::find_if(attached.begin(), attached.end(),
            [](const StoryChatAttachment &each) { return !each.uploadedID; });
        if (next == attached.end())
            co_return true;
        // Id and path are copied because the iterator may not survive a change of the list during
        // the upload.
        const QUuid id = next->id;
        const QString path = next->file.toLocalFile();
        std::optional<QString> uploaded;
        std::exception_ptr failure;
        try {
            if (!upload)
                throw MCPClientError::invalidResponse();
            // The local copy keeps the callable alive until the upload ends: a coroutine lambda
            // reads its captures from the callable itself, and the member can go away with this
            // object.
            const Upload send = upload;
            uploaded = co_await send(path);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self || !m_state)
            co_return false;
        if (failure && isCancellation(failure))
            co_return false;
        // Matched by id: a picture removed meanwhile stays gone, and its upload's outcome with it.
        std::vector<StoryChatAttachment> attachments = m_state->attachments();
        const auto found = findIn(attachments, id);
        if (found == attachments.end())
            continue;
        // An empty id counts as a failure even when nothing was thrown.
        if (!uploaded || uploaded->isEmpty()) {
            found->failure = failure ? actionFailureMessage(failure) : MCPClientError::invalidResponse().message();
            m_state->setAttachments(std::move(attachments));
            co_return false;
        }
        found->uploadedID = std::move(uploaded);
        m_state->setAttachments(std::move(attachments));
    }
}

void StoryChatComposerActions::setPictureNote(std::optional<QString> note)
{
    if (note == m_pictureNote)
        return;
    m_pictureNote = std::move(note);
    emit pictureNoteChanged();
}

void StoryChatComposerActions::setUploading(bool uploading)
{
    // An unchanged value emits nothing, which spares the composer a refresh.
    if (uploading == m_uploading)
        return;
    m_uploading = uploading;
    emit uploadingChanged();
}

} // namespace tessary
