#pragma once

#include "Tessary/chat/core/ChatAttachments.h"
#include "Tessary/generation/data/GeneratedAsset.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QSize>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QLabel;
class QMenu;
class QStackedLayout;

namespace tessary {

class CachedImageView;
class ImagePipeline;
class MagicBackdrop;
class Sleeper;
class TessaryButton;
class TessaryVideoPlayer;
class ToolbarGlyphButton;

namespace GeneralChat {

// What a chat message tells the frame of the generation it carries; set when the frame is made, never changed by it.
struct GenerationFrameInputs {
    Generation generation;
    std::vector<QUrl> images;
    std::vector<QUrl> videos;
    QString aspect = QStringLiteral("1:1"); // "16:9"
    std::optional<QString> providerName;
    std::optional<QDateTime> startedAt;
    QString prompt;
    QHash<QUrl, QString> mediaIDs; // the service's media id of each media address
};

// The outcome of saving media into the downloads folder: the new file, or the text of the failure.
struct GenerationDownload {
    std::optional<QString> path;
    QString failure;
};

// What the frame needs from the chat and the program. Empty closures offer less: no Retry or Make another without
// `retry`, no Download without `saveToDownloads`, the media's own address copied without `pageURL`.
struct ChatGenerationFrameServices {
    std::function<void(const GeneratedAsset &asset)> open;
    // Makes a clip from the picture (the program's animatePicture: a draft, nothing paid yet).
    std::function<void(const GeneratedAsset &asset)> animate;
    // Runs the proposal again through the chat's priced path.
    std::function<void()> retry;
    // Copies the media into the downloads folder under a free name.
    std::function<QCoro::Task<GenerationDownload>(GeneratedAsset asset)> saveToDownloads;
    // The media's public page on the service's site, when it has one.
    std::function<std::optional<QUrl>(const GeneratedAsset &asset)> pageURL;
    // Tells the service that the page link of the media with this id was handed on.
    std::function<void(const QString &mediaID)> reportShare;
    // Shows the file selected in the file manager (the desktop's FileManager1 service, else its folder opened).
    std::function<void(const QString &path)> showInFolder;
    // Puts a link on the clipboard (the application's clipboard when empty).
    std::function<void(const QUrl &url)> copyLink;
    // The wall clock (UTC) for the elapsed time and the asset's date; the system's when empty.
    std::function<QDateTime()> now;
    // Times how long the saved-file line stays (the system's when empty).
    std::shared_ptr<Sleeper> sleeper;
    // Adds the media's file actions (share, save, show in folder) to a context menu.
    std::function<void(QMenu *menu, const GeneratedAsset &asset)> fileActions;
    // Starts dragging the media out of `source`; whether a drag began.
    std::function<bool(QWidget *source, const GeneratedAsset &asset)> beginDrag;
    // Loads the picture (the program's shared pipeline when none).
    ImagePipeline *imagePipeline = nullptr;
};

// Which content the media box shows, and how its backdrop moves.
enum class GenerationFrameContent { result, failure, creating };
struct GenerationFrameLook {
    GenerationFrameContent content = GenerationFrameContent::creating;
    bool working = false;
    bool dimmed = false;
    bool operator==(const GenerationFrameLook &) const = default;
};
// Media present: the result (dimmed under it when failed); failed (or media none of which can be shown): the failure;
// generating: creating over a moving backdrop; any other state: creating over the backdrop at rest.
[[nodiscard]] GenerationFrameLook generationFrameLook(const QString &state, bool hasAsset, bool hasUnusableMedia);

// The box's fixed size for an aspect: 420 wide, or 520 high for shapes narrower than 420 × 520 (halves rounded away
// from zero); 420 × 420 for an aspect that cannot be read.
[[nodiscard]] QSize generationBoxSize(const QString &aspect);
// "m:ss" of the whole seconds from `start` to `now` (minutes not folded into hours; a start in the future is 0:00).
[[nodiscard]] QString generationElapsedText(const QDateTime &start, const QDateTime &now);
// "Creating… · <provider> · <aspect>" (the provider only when given; the aspect always, even empty).
[[nodiscard]] QString generationCaption(const std::optional<QString> &providerName, const QString &aspect);
// The service's reason through the failure rules, else "It did not work this time.".
[[nodiscard]] QString generationFailureText(const Generation &generation);
// The asset of one media address: a stable id from the address, its title from the file name without extension,
// the provider (else "Vemaris"), prompt, aspect and media id of the inputs.
[[nodiscard]] GeneratedAsset generationAsset(const GenerationFrameInputs &inputs, const QUrl &url, MediaKind kind,
    const QDateTime &now);
// The asset shown: the first clip, else the first picture; only https addresses count.
[[nodiscard]] std::optional<GeneratedAsset> generationFrameAsset(const GenerationFrameInputs &inputs,
    const QDateTime &now);

// One generation inside an assistant message: a box of the generation's shape over a magic backdrop that shows what
// is being made and for how long, why it failed (with Retry), or the picture or clip with Download, Copy link,
// Animate (pictures) and Make another under it. The frame never reloads: the chat makes a new one for new values.
// Texts through retranslate().
class ChatGenerationFrame final : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kSavedLineTime{6000};

    ChatGenerationFrame(GenerationFrameInputs inputs, ChatGenerationFrameServices services, QWidget *parent = nullptr);
    ~ChatGenerationFrame() override;

    [[nodiscard]] const GenerationFrameInputs &inputs() const { return m_inputs; }
    [[nodiscard]] const std::optional<GeneratedAsset> &asset() const { return m_asset; }
    [[nodiscard]] GenerationFrameLook look() const { return m_look; }
    [[nodiscard]] bool saving() const { return m_saving; }
    [[nodiscard]] const std::optional<QString> &saved() const { return m_saved; }
    [[nodiscard]] const std::optional<QString> &downloadFailure() const { return m_downloadFailure; }

    // Starts saving the shown media into the downloads folder; does nothing while a save runs or its line shows.
    void download();
    // Copies the link of the shown media (its page, reported once, when it has one).
    void copyLink();

    [[nodiscard]] QWidget *mediaBox() const { return m_box; }
    [[nodiscard]] MagicBackdrop *backdrop() const { return m_backdrop; }
    [[nodiscard]] QLabel *captionLabel() const { return m_caption; }
    [[nodiscard]] QLabel *elapsedLabel() const { return m_elapsed; }
    [[nodiscard]] QLabel *failureLabel() const { return m_failure; }
    [[nodiscard]] TessaryButton *retryButton() const { return m_retry; }
    [[nodiscard]] TessaryButton *downloadButton() const { return m_downloadButton; }
    [[nodiscard]] TessaryButton *copyLinkButton() const { return m_copyButton; }
    [[nodiscard]] TessaryButton *animateButton() const { return m_animate; }
    [[nodiscard]] TessaryButton *makeAnotherButton() const { return m_makeAnother; }
    [[nodiscard]] QWidget *savedLine() const { return m_savedLine; }
    [[nodiscard]] QLabel *savedLabel() const { return m_savedLabel; }
    [[nodiscard]] QAbstractButton *showInFolderButton() const { return m_showInFolder; }
    [[nodiscard]] QLabel *downloadFailureLabel() const { return m_downloadFailureLabel; }
    [[nodiscard]] QWidget *openButton() const { return m_openButton; }

    void retranslate();

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

public:
    // The context menu of the media: Open (clips only), then the file actions. The caller owns it.
    [[nodiscard]] QMenu *makeMediaMenu(QWidget *parent);

private:
    [[nodiscard]] QDateTime now() const;
    void build();
    void refreshElapsed();
    void refreshActions();
    void restyle();
    QCoro::Task<> runDownload(GeneratedAsset asset);

    GenerationFrameInputs m_inputs;
    ChatGenerationFrameServices m_services;
    std::optional<GeneratedAsset> m_asset;
    GenerationFrameLook m_look;
    bool m_saving = false;
    std::optional<QString> m_saved;
    std::optional<QString> m_downloadFailure;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    QWidget *m_box = nullptr;
    MagicBackdrop *m_backdrop = nullptr;
    QLabel *m_kindSymbol = nullptr;
    QLabel *m_caption = nullptr;
    QLabel *m_elapsed = nullptr;
    QLabel *m_failureSymbol = nullptr;
    QLabel *m_failure = nullptr;
    TessaryButton *m_retry = nullptr;
    QWidget *m_openButton = nullptr;
    CachedImageView *m_picture = nullptr;
    TessaryVideoPlayer *m_player = nullptr;
    ToolbarGlyphButton *m_openClip = nullptr;
    QWidget *m_actions = nullptr;
    TessaryButton *m_downloadButton = nullptr;
    TessaryButton *m_copyButton = nullptr;
    TessaryButton *m_animate = nullptr;
    TessaryButton *m_makeAnother = nullptr;
    QWidget *m_savedLine = nullptr;
    QLabel *m_savedSymbol = nullptr;
    QLabel *m_savedLabel = nullptr;
    QLabel *m_dot = nullptr;
    QAbstractButton *m_showInFolder = nullptr;
    QLabel *m_downloadFailureLabel = nullptr;
    QTimer m_clock;
    QPoint m_pressedAt;
    bool m_pressed = false;
};

} // namespace GeneralChat
} // namespace tessary
