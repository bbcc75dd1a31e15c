#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>

namespace tessary {

class StoryChatWorkspaceState;

// What the film screen's composer does with its pictures and buttons: pictures picked or dropped, the history toggle
// and the send of what was written. A file chosen is read by its header first, off the main thread, by the program's
// picture reader: one that is no picture, or too large to use, is not attached and the status line names it. At most
// eight pictures are attached. Nothing of a picture leaves the computer before Send: the send uploads the pictures
// not uploaded yet, one after another, each id going to its own picture by its id (one removed meanwhile is neither
// brought back nor sent), and only then sends the text with their ids. A failed upload keeps the text and every
// picture, marks that picture with its failure and sends nothing; the next Send tries it again. A child of the state;
// main thread only.
class StoryChatComposerActions final : public QObject {
    Q_OBJECT

public:
    // Uploads one picture file and gives the service's id of it; throws with the reason otherwise.
    using Upload = std::function<QCoro::Task<QString>(QString path)>;

    static StoryChatComposerActions *install(StoryChatWorkspaceState &state);
    [[nodiscard]] static StoryChatComposerActions *of(const StoryChatWorkspaceState &state);

    // The file panel for several pictures; the chosen ones are added. Nothing when cancelled.
    QCoro::Task<> attachPictures();
    // Reads the files' headers off the main thread, then adds those that are pictures to use, as many as fit; the
    // refused ones are named on the status line (pictureNote), with the note when pictures were left out. Gives how
    // many were added.
    QCoro::Task<int> addPictures(QStringList paths);
    // A drop onto the composer: taken when it holds a local file (which addPictures then reads or refuses by name,
    // also when no picture fits any more); a drop of nothing but other addresses is not.
    bool acceptDroppedFiles(const QList<QUrl> &urls);
    void removeAttachment(const QUuid &id);
    // Opens the history in the dock, or closes it.
    void toggleHistory();
    // Whether Send may be pressed: the composer's send condition holds and no send is uploading its pictures.
    [[nodiscard]] bool canSend() const;
    // Uploads the pictures not uploaded yet, then sends what was written with their ids; true when it was sent.
    QCoro::Task<bool> sendComposed();
    // Whether a send is uploading its pictures (the pictures not uploaded yet show their spinner meanwhile).
    [[nodiscard]] bool uploadingPictures() const { return m_uploading; }

    // The files refused by the last pictures added, each by its sentence ("text.png is not a picture"), and "Only 8
    // pictures fit in one message." after pictures were left out; until pictures are added again, one is removed or
    // they leave the composer.
    [[nodiscard]] const std::optional<QString> &pictureNote() const { return m_pictureNote; }

    // How pictures are uploaded (the storyboard's reference picture upload unless set).
    Upload upload;

signals:
    void pictureNoteChanged();
    void uploadingChanged();

private:
    explicit StoryChatComposerActions(StoryChatWorkspaceState &state);

    void setPictureNote(std::optional<QString> note);
    void setUploading(bool uploading);
    // Uploads the attached pictures without an id, one after another, also those attached while it runs; false at
    // the first that fails (marked with its failure) or is cancelled.
    QCoro::Task<bool> uploadAttachments();

    QPointer<StoryChatWorkspaceState> m_state;
    std::optional<QString> m_pictureNote;
    std::size_t m_attachedCount = 0;
    bool m_uploading = false;
};

} // namespace tessary
