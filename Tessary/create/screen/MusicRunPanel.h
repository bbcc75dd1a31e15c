#pragma once

#include "Tessary/create/screen/CreateResult.h"
#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/generation/runs/RunningWorkViews.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace tessary {

class AppModel;
class CreateControls;
class ImagePipeline;
class NotificationsOffNote;
class TessaryButton;

// A finished piece shown large: a picture fitted into the frame (loaded off the main thread through the image
// pipeline, at most 2048 px), a clip in the player's thumbnail style without autoplay, or the symbol of its kind on
// the popover surface (a sound, a piece of unknown kind, a picture or clip without an address, a picture that could
// not be loaded).
class ResultPreview final : public QWidget {
    Q_OBJECT

public:
    ResultPreview(GeneratedAsset asset, QPointer<ImagePipeline> pipeline, QWidget *parent = nullptr);

    [[nodiscard]] const GeneratedAsset &asset() const { return m_asset; }
    [[nodiscard]] const createresult::PreviewFace &face() const { return m_face; }
    // The symbol shown in place of the piece (none while the piece itself shows).
    [[nodiscard]] QWidget *placeholder() const { return m_placeholder; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    GeneratedAsset m_asset;
    createresult::PreviewFace m_face;
    QWidget *m_content = nullptr;
    QWidget *m_placeholder = nullptr;
};

// The music page's run panel, beside the music form and over the person's tracks: while a run is prepared, priced
// or under way, the progress card (a spinner, the state's message with the time since the start and the kind's usual
// duration, redrawn every second, the ready hint while a ready notice is due, the notifications-off note); after a
// failure, its notice on the same panel (its text, the service's own words when they say more, the action that fixes
// it); and once the run's result is there, the result panel: the preview framed to the piece's shape (240 to 380 px
// high; its menu holds Preview and the file actions; it drags out as the piece's file) over Download, View,
// another variant and Open in My work.
class MusicRunPanel final : public QWidget {
    Q_OBJECT

public:
    struct Services {
        // The piece's file in the preview dialog, and its detail sheet, over `over`.
        std::function<void(const GeneratedAsset &asset, QWidget *over)> quickLook;
        std::function<void(const GeneratedAsset &asset, QWidget *over)> showDetails;
        // Copies the piece into the downloads folder and gives the copy's path (throws when it cannot); shows it.
        std::function<QCoro::Task<QString>(GeneratedAsset asset)> saveToDownloads;
        std::function<void(const QStringList &paths)> reveal;
        QPointer<ImagePipeline> pipeline;

        // The program's saving and revealing (the downloads folder of the environment, the file manager); the shell
        // adds the preview dialog and the detail sheet.
        [[nodiscard]] static Services program(const AppModel &model);
    };

    // `controls`: the page's Create controls (another variant asks them).
    MusicRunPanel(AppModel &model, CreateControls *controls, Services services, QWidget *parent = nullptr);
    ~MusicRunPanel() override;

    [[nodiscard]] QWidget *progressCard() const { return m_progress; }
    [[nodiscard]] QLabel *progressLabel() const { return m_progressText; }
    [[nodiscard]] QLabel *readyHintLabel() const { return m_readyHint; }
    [[nodiscard]] NotificationsOffNote *notificationsNote() const { return m_note; }
    [[nodiscard]] QWidget *failurePanel() const { return m_failure; }
    [[nodiscard]] QLabel *failureLabel() const { return m_failureText; }
    [[nodiscard]] QLabel *failureDetailLabel() const { return m_failureDetail; }
    [[nodiscard]] TessaryButton *failureActionButton() const { return m_failureAction; }
    [[nodiscard]] QWidget *resultPanel() const { return m_result; }
    [[nodiscard]] ResultPreview *preview() const { return m_preview; }
    [[nodiscard]] TessaryButton *downloadButton() const { return m_download; }
    [[nodiscard]] TessaryButton *viewButton() const { return m_view; }
    [[nodiscard]] TessaryButton *variantButton() const { return m_variant; }
    [[nodiscard]] TessaryButton *libraryButton() const { return m_library; }
    [[nodiscard]] bool isDownloading() const { return m_downloading; }
    [[nodiscard]] const std::optional<GeneratedAsset> &result() const { return m_shownResult; }

    void refresh();
    QCoro::Task<> downloadResult();
    void showResultMenu(const QPoint &globalPosition);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildProgress();
    void buildFailure();
    void buildResult();
    void refreshProgressText();
    [[nodiscard]] QString text(const QString &key) const;

    QPointer<AppModel> m_model;
    QPointer<CreateControls> m_controls;
    Services m_services;
    QWidget *m_progress = nullptr;
    QLabel *m_progressText = nullptr;
    QLabel *m_readyHint = nullptr;
    NotificationsOffNote *m_note = nullptr;
    QWidget *m_failure = nullptr;
    QLabel *m_failureText = nullptr;
    QLabel *m_failureDetail = nullptr;
    TessaryButton *m_failureAction = nullptr;
    QWidget *m_result = nullptr;
    QWidget *m_previewFrame = nullptr;
    ResultPreview *m_preview = nullptr;
    TessaryButton *m_download = nullptr;
    TessaryButton *m_view = nullptr;
    TessaryButton *m_variant = nullptr;
    TessaryButton *m_library = nullptr;
    std::optional<GeneratedAsset> m_shownResult;
    std::optional<int> m_failureActionKind;
    bool m_downloading = false;
    ElapsedFollow m_ticker;
    std::optional<QPoint> m_pressAt;
};

} // namespace tessary
