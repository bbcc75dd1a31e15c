#pragma once

#include "Tessary/storyboard/ui/scenedetail/SceneDetailModel.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVariantAnimation;

namespace tessary {

class CachedImageView;
class SceneContentPage;
class SceneMediaPage;
class SceneAudioPage;
class EscapeCloses;
class TessaryButton;

// The scene inspector's tab bar: one button per tab (symbol and name), the selected one on a brighter rounded
// ground that slides over in 0.16 s unless motion is reduced, and described "Selected" to assistive tools.
class SceneTabBar final : public QWidget {
    Q_OBJECT

public:
    explicit SceneTabBar(SceneDetailModel &model, QWidget *parent = nullptr);

    [[nodiscard]] QPushButton *button(SceneInspectorTab tab) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void sync(bool animated);
    [[nodiscard]] QRectF targetRect() const;

    SceneDetailModel &m_model;
    std::vector<QPushButton *> m_buttons;
    QVariantAnimation *m_slide;
    QRectF m_highlight;
    SceneInspectorTab m_shown;
};

// How a scene editor asks before deleting the scene: `remove` runs once the person chose Delete, never otherwise.
using SceneDeleteConfirmation = std::function<void(QWidget *parent, const QString &title, const QString &message,
    std::function<void()> remove)>;
// The program's: a window-modal question over `parent`, opened without a loop of its own (the editor's work goes on
// meanwhile); it goes with `parent`, and Escape or Cancel removes nothing.
void askSceneDeletion(QWidget *parent, const QString &title, const QString &message, std::function<void()> remove);

// The parts both forms of the scene editor share: the tab bar, the selected tab's contents and the footer with
// "Delete scene", "Cancel" (closes without saving) and "Save scene" (closes once saved, keeps every edit when not).
class SceneInspectorBody final : public QObject {
    Q_OBJECT

public:
    SceneInspectorBody(SceneDetailModel &model, SceneDeleteConfirmation confirm, QWidget *owner);

    [[nodiscard]] SceneTabBar *tabBar() const { return m_tabBar; }
    [[nodiscard]] QStackedWidget *contents() const { return m_contents; }
    [[nodiscard]] QWidget *footer() const { return m_footer; }
    [[nodiscard]] TessaryButton *deleteButton() const { return m_delete; }
    [[nodiscard]] TessaryButton *cancelButton() const { return m_cancel; }
    [[nodiscard]] TessaryButton *saveButton() const { return m_save; }
    [[nodiscard]] SceneContentPage *contentPage() const { return m_content; }
    [[nodiscard]] SceneMediaPage *mediaPage() const { return m_media; }
    [[nodiscard]] SceneAudioPage *audioPage() const { return m_audio; }

    // Asks, then deletes the scene; the model closes the editor when the deletion succeeded.
    void deleteScene();

private:
    void sync();

    SceneDetailModel &m_model;
    SceneDeleteConfirmation m_confirm;
    QWidget *m_owner;
    SceneTabBar *m_tabBar;
    QStackedWidget *m_contents;
    QWidget *m_footer;
    TessaryButton *m_delete;
    TessaryButton *m_cancel;
    TessaryButton *m_save;
    QWidget *m_saveSpinner;
    SceneContentPage *m_content;
    SceneMediaPage *m_media;
    SceneAudioPage *m_audio;
};

// The media column of the sheet: the frame as large as it fits (a viewfinder without one), "Open frame" and
// "Open video" for the media the scene has, and the status strip of its frame, clip and sound.
class SceneMediaColumn final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 420;

    SceneMediaColumn(SceneDetailModel &model, std::function<void(const GeneratedAsset &)> openAsset,
        QWidget *parent = nullptr);

    [[nodiscard]] CachedImageView *preview() const { return m_preview; }
    [[nodiscard]] TessaryButton *openFrameButton() const { return m_openFrame; }
    [[nodiscard]] TessaryButton *openVideoButton() const { return m_openVideo; }
    [[nodiscard]] QList<QLabel *> statusLabels() const { return m_status; }

private:
    void open(const QUrl &url, MediaKind kind);

    SceneDetailModel &m_model;
    std::function<void(const GeneratedAsset &)> m_openAsset;
    CachedImageView *m_preview;
    TessaryButton *m_openFrame = nullptr;
    TessaryButton *m_openVideo = nullptr;
    QList<QLabel *> m_status;
};

// The scene editor as a sheet of 1120 × 760: the media column, a divider and the inspector (header with the
// scene's number, its length, shape and cast count and the close button; tab bar; contents in a scroll area;
// footer). It starts the model's load and prices when first shown.
class SceneDetailDialog final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 1120;
    static constexpr int kHeight = 760;

    SceneDetailDialog(SceneDetailModel *model, std::function<void(const GeneratedAsset &)> openAsset,
        SceneDeleteConfirmation confirm = askSceneDeletion, QWidget *parent = nullptr);

    [[nodiscard]] SceneDetailModel &model() const { return *m_model; }
    [[nodiscard]] SceneInspectorBody &body() const { return *m_body; }
    [[nodiscard]] SceneMediaColumn *mediaColumn() const { return m_media; }
    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QLabel *summaryLabel() const { return m_summary; }
    [[nodiscard]] TessaryButton *closeButton() const { return m_close; }

signals:
    void closeRequested();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void sync();

    SceneDetailModel *m_model;
    SceneInspectorBody *m_body;
    SceneMediaColumn *m_media;
    QLabel *m_title;
    QLabel *m_summary;
    TessaryButton *m_close;
    bool m_appeared = false;
};

// The scene editor in place inside a production step: the tab bar, the contents and the footer, without header,
// dividers or scroll area; Escape closes it. It starts the model's load and prices when first shown.
class SceneDetailEmbedded final : public QWidget {
    Q_OBJECT

public:
    SceneDetailEmbedded(SceneDetailModel *model, SceneDeleteConfirmation confirm = askSceneDeletion,
        QWidget *parent = nullptr);

    [[nodiscard]] SceneDetailModel &model() const { return *m_model; }
    [[nodiscard]] SceneInspectorBody &body() const { return *m_body; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    SceneDetailModel *m_model;
    SceneInspectorBody *m_body;
    EscapeCloses *m_escape;
    bool m_appeared = false;
};

} // namespace tessary
