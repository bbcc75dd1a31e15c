#pragma once

#include "Tessary/media/TessaryVideoPlayer.h"
#include "Tessary/platform/async/TaskSlot.h"
#include "Tessary/storyboard/ui/creation/NewStoryboardRules.h"
#include "Tessary/ui/SheetDialog.h"

#include <QCoroTask>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;

namespace tessary {

class AppModel;
class NewStoryboardState;
class TessaryButton;

// The video a person uploaded to clone.
struct StoryboardUploadedMedia {
    QString fieldID;
    QString fileName;
    QUrl remoteURL;
    std::optional<double> duration;
    bool operator==(const StoryboardUploadedMedia &) const = default;
};

// The sheet that plays an uploaded video: its file name with a close button over the program's player, which starts
// by itself.
class StoryboardMediaPreview final : public QWidget {
    Q_OBJECT

public:
    StoryboardMediaPreview(const StoryboardUploadedMedia &media, TessaryVideoPlayer::Services services,
        QWidget *parent = nullptr);

    [[nodiscard]] TessaryVideoPlayer *player() const { return m_player; }
    [[nodiscard]] QAbstractButton *closeButton() const { return m_close; }

signals:
    void finished();

private:
    TessaryVideoPlayer *m_player;
    QAbstractButton *m_close;
};

// The wizard's video to clone: a dashed drop area that also opens the file chooser ("Drop a video to recreate with
// AI", the size limit and ten minutes), "Uploading video…" while the file goes up, and once it is there its name,
// its length, Preview and Remove. A video longer than ten minutes is refused before anything is sent; an upload that
// fails says why under the drop area and changes no answer. After an upload the answers follow the video (its
// length, the "auto" language, a script model that can watch it).
class NewStoryboardUploadSection final : public QWidget {
    Q_OBJECT

public:
    // What the section reaches outside itself; the program's by default.
    struct Services {
        // The file chooser's answer (a local path), none when the person cancelled.
        std::function<QCoro::Task<std::optional<QString>>()> pick;
        // The type the file's content reads as ("video/mp4"; the name plays no part).
        std::function<QCoro::Task<QString>(QString path)> contentType;
        // The video's length in seconds (NaN when it cannot be read).
        std::function<QCoro::Task<double>(QUrl)> readLength;
        // Uploads the file for the field; its https address, or an error whose text the section shows.
        std::function<QCoro::Task<QUrl>(QString, StoryboardCreationField)> upload;
        TessaryVideoPlayer::Services player = TessaryVideoPlayer::Services::program();
    };

    NewStoryboardUploadSection(AppModel &model, NewStoryboardState &state, StoryboardCreationField field,
        QWidget *parent = nullptr);
    ~NewStoryboardUploadSection() override;

    void setServices(Services services) { m_services = std::move(services); }

    [[nodiscard]] const StoryboardCreationField &field() const { return m_field; }
    [[nodiscard]] const std::optional<StoryboardUploadedMedia> &uploaded() const { return m_uploaded; }
    [[nodiscard]] bool isUploading() const { return m_uploading; }
    [[nodiscard]] std::optional<QString> localError() const;
    [[nodiscard]] QAbstractButton *browseButton() const { return m_browse; }
    [[nodiscard]] TessaryButton *previewButton() const { return m_preview; }
    [[nodiscard]] QAbstractButton *removeButton() const { return m_remove; }
    [[nodiscard]] QLabel *lengthPill() const { return m_pill; }
    [[nodiscard]] QLabel *limitNote() const { return m_note; }
    [[nodiscard]] SheetDialog *previewSheet() const { return m_previewSheet; }

    // The upload road for a local file (the chooser's and the drop's).
    void uploadVideo(const QString &path);
    // Whether a drop of these addresses is taken (only with nothing uploaded or uploading, and a local first file).
    bool acceptDrop(const QList<QUrl> &urls);
    void removeUploadedVideo();
    void openPreview();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QCoro::Task<> upload(QString path);
    void setLocalError(std::optional<QString> error);
    void sync();

    QPointer<AppModel> m_model;
    QPointer<NewStoryboardState> m_state;
    StoryboardCreationField m_field;
    Services m_services;
    std::optional<StoryboardUploadedMedia> m_uploaded;
    bool m_uploading = false;
    bool m_dropTargeted = false;
    QWidget *m_uploadingRow;
    QAbstractButton *m_browse;
    QLabel *m_note;
    QLabel *m_error;
    QWidget *m_uploadedRow;
    QLabel *m_fileName;
    QLabel *m_pill;
    TessaryButton *m_preview;
    QAbstractButton *m_remove;
    QPointer<SheetDialog> m_previewSheet;
    TaskSlot m_work;
};

} // namespace tessary
