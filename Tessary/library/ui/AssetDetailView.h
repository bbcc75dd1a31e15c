#pragma once

#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/media/CachedImageView.h"
#include "Tessary/platform/async/TaskSlot.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QMediaPlayer;
class QAudioOutput;
class QToolButton;

namespace tessary {

class AppModel;
class FileChooser;
class TessaryButton;

// What the detail sheet reaches outside itself; any member may be empty (it then offers less).
struct AssetDetailServices {
    // Where the person chooses the download's place.
    std::shared_ptr<FileChooser> fileChooser;
    // The folder the save panel opens in.
    std::function<QString()> downloadsFolder;
    // The folders a local file may be revealed in (the program's own folders and the downloads folder).
    std::function<QStringList()> revealFolders;
    // Shows a file selected in the file manager; opens a web address in the browser.
    std::function<void(const QString &path)> showInFolder;
    std::function<void(const QUrl &url)> openInBrowser;
    // Puts the prompt into the Create screen's draft of the kind (none for a kind without one).
    std::function<void(const QString &prompt, MediaKind kind)> reusePrompt;
    // Puts a text on the clipboard.
    std::function<void(const QString &text)> copyText;
    // A text of the application's tables, and the interface language.
    std::function<QString(const QString &key)> localized;
    std::function<QString()> language;
    // Closes the sheet.
    std::function<void()> close;

    // The program's: the model's environment, the desktop's file manager and browser.
    [[nodiscard]] static AssetDetailServices of(AppModel &model);
};

// The left-hand preview of a piece: a picture (a 640 px picture while the 2048 px one loads, both through the image
// pipeline), a clip in the shared video player, a sound with a play button, or the kind's symbol.
class AssetDetailPreview final : public QWidget {
    Q_OBJECT

public:
    explicit AssetDetailPreview(GeneratedAsset asset, QWidget *parent = nullptr);
    ~AssetDetailPreview() override;

    [[nodiscard]] bool hasPicture() const { return !m_picture.isNull(); }
    [[nodiscard]] bool showsFullPicture() const { return m_full; }
    [[nodiscard]] QToolButton *playButton() const { return m_play; }
    // What the sound's player plays (empty until its copy is on disk), and the line saying it could not be played.
    [[nodiscard]] QUrl playerSource() const;
    [[nodiscard]] QLabel *failureLabel() const { return m_failure; }
    void setPipeline(ImagePipeline *pipeline);

    // The local copy of a sound (the clip cache's when empty): the player is only ever given a file, never an
    // address to stream.
    std::function<QCoro::Task<std::optional<QUrl>>(QUrl)> localCopy;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void togglePlayback();
    QCoro::Task<> startPlayback(QUrl url);
    void showUnplayable();
    void setPlaying(bool playing);

    GeneratedAsset m_asset;
    QString m_symbol;
    CachedImageLoad m_small;
    CachedImageLoad m_large;
    QPixmap m_picture;
    bool m_full = false;
    bool m_failed = false;
    bool m_started = false;
    QToolButton *m_play = nullptr;
    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_output = nullptr;
    QLabel *m_failure = nullptr;
    bool m_playing = false;
    bool m_fetching = false;
};

// One piece in a sheet of 1000 × 680 (at least 860 × 560): its preview beside a panel with the title and "<kind>
// created with <provider>", Close (Escape), the prompt with Copy, the facts, the last message ("Saved" in green, any
// other in coral), Download (to a place the person chooses, written whole or not at all), Reuse prompt, and Show in
// Folder or Open original (only for the program's own files and http or https addresses).
class AssetDetailView final : public QWidget {
    Q_OBJECT

public:
    AssetDetailView(GeneratedAsset asset, AssetDetailServices services, QWidget *parent = nullptr);

    [[nodiscard]] const GeneratedAsset &asset() const { return m_asset; }
    [[nodiscard]] AssetDetailPreview *preview() const { return m_preview; }
    [[nodiscard]] TessaryButton *downloadButton() const { return m_download; }
    [[nodiscard]] TessaryButton *revealButton() const { return m_reveal; }
    [[nodiscard]] QLabel *messageLabel() const { return m_message; }
    [[nodiscard]] QSize sizeHint() const override { return {1000, 680}; }

    void copyPrompt();
    void reusePrompt();
    void download();
    void reveal();

private:
    [[nodiscard]] QString text(const char *key) const;
    void setMessage(const std::optional<QString> &message);
    QCoro::Task<> saveDownload(QString destination);

    GeneratedAsset m_asset;
    AssetDetailServices m_services;
    AssetDetailPreview *m_preview = nullptr;
    QLabel *m_message = nullptr;
    TessaryButton *m_download = nullptr;
    TessaryButton *m_reveal = nullptr;
    bool m_exporting = false;
    TaskSlot m_saving;
};

} // namespace tessary
