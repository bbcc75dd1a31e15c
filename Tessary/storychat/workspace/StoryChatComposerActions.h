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

// What the film screen's composer does with its pictures and buttons: pictures picked or dropped (files that are
// pictures by their content, at most eight in all, each uploaded at once and its result applied by its id, so that
// a picture removed meanwhile is not brought back), the history toggle and the send of what was written. A child
// of the state; main thread only.
class StoryChatComposerActions final : public QObject {
    Q_OBJECT

public:
    // Uploads one picture file and gives the service's id of it; throws with the reason otherwise.
    using Upload = std::function<QCoro::Task<QString>(QString path)>;

    static StoryChatComposerActions *install(StoryChatWorkspaceState &state);
    [[nodiscard]] static StoryChatComposerActions *of(const StoryChatWorkspaceState &state);

    // Whether a file is a picture by its content (a regular file only: no folder, pipe or device is read).
    [[nodiscard]] static bool isPictureFile(const QString &path);

    // The file panel for several pictures; the chosen ones are added. Nothing when cancelled.
    QCoro::Task<> attachPictures();
    // Adds the files that are pictures, as many as fit (the rest are left out with the note); starts their uploads.
    // Returns how many were added.
    int addPictures(const QStringList &paths);
    // A drop onto the composer: accepted when one of the files is a picture (also when none fits any more).
    bool acceptDroppedFiles(const QList<QUrl> &urls);
    void removeAttachment(const QUuid &id);
    // Opens the history in the dock, or closes it.
    void toggleHistory();
    // Sends what was written (and the uploaded pictures) when the composer's send condition holds.
    bool sendComposed();

    // "Only 8 pictures fit in one message." after pictures were left out, until one is removed or sent.
    [[nodiscard]] const std::optional<QString> &pictureNote() const { return m_pictureNote; }

    // How pictures are uploaded (the storyboard's reference picture upload unless set).
    Upload upload;

signals:
    void pictureNoteChanged();

private:
    explicit StoryChatComposerActions(StoryChatWorkspaceState &state);

    void setPictureNote(std::optional<QString> note);
    void startUpload(QUuid id, QString path);

    QPointer<StoryChatWorkspaceState> m_state;
    std::optional<QString> m_pictureNote;
};

} // namespace tessary
