#pragma once

#include "Tessary/media/TessaryVideoPlayer.h"
#include "Tessary/storyboard/ui/scenedetail/TrimSheetModel.h"
#include "Tessary/storyboard/ui/scenedetail/TrimSheetPlayer.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

class QLabel;

class QPushButton;
class QScrollArea;
class QShortcut;
class QSlider;
class QToolButton;

namespace tessary {

class AppModel;
class SpinnerView;
class TessaryButton;

// The picture of the clip cutter's strip: the thumbnails, the dropped pieces hatched, the selected range, the picked
// piece, the piece edges, the split marks and the playhead. The pointer picks a piece (a click), selects a range (a
// drag) or moves an edge (a press within 6 points of one). Its width is the cutter's zoom times the visible width.
class TrimStripView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 84;

    explicit TrimStripView(TrimSheetModel &model, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    TrimSheetModel &m_model;
    std::optional<double> m_pressX;
};

// The clip cutter of one scene, 900 × 740: the player, the transport bar (play the final cut or the source, pause,
// frame steps, time, Split, Mark in, Mark out, zoom), the strip with its hint, the summary (kept length, selection,
// undo, redo, remove piece), the dropped pieces to put back, the failure line and the footer (reset, Cancel, Save
// trim). Its keys act while it is in front; Escape, Cancel and the close button ask before unsaved cuts are thrown
// away. It asks its dialog to close (closeRequested) and then closes it.
class StoryboardTrimSheet final : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize kSize{900, 740};

    StoryboardTrimSheet(TrimSheetModel *model, TrimSheetPlayer::Services player = TrimSheetPlayer::Services::program(),
        TessaryVideoPlayer::Services view = TessaryVideoPlayer::Services::program(), QWidget *parent = nullptr);
    ~StoryboardTrimSheet() override;

    // The sheet for a scene over the program's model, its clip read as it opens.
    [[nodiscard]] static StoryboardTrimSheet *make(AppModel &model, const StoryboardScene &scene, QWidget *parent);

    [[nodiscard]] TrimSheetModel &model() { return *m_model; }
    [[nodiscard]] TrimSheetPlayer &player() { return *m_player; }
    [[nodiscard]] TrimStripView *strip() const { return m_strip; }
    [[nodiscard]] QScrollArea *stripScroll() const { return m_stripScroll; }
    [[nodiscard]] QPushButton *closeButton() const { return m_close; }
    [[nodiscard]] QPushButton *cancelButton() const { return m_cancel; }
    [[nodiscard]] QPushButton *saveButton() const { return m_save; }
    [[nodiscard]] QPushButton *resetButton() const { return m_reset; }
    [[nodiscard]] QPushButton *splitButton() const { return m_split; }
    [[nodiscard]] QPushButton *removeButton() const { return m_remove; }
    [[nodiscard]] QToolButton *undoButton() const { return m_undo; }
    [[nodiscard]] QToolButton *redoButton() const { return m_redo; }
    [[nodiscard]] QPushButton *playFinalCutButton() const { return m_playFinalCut; }
    [[nodiscard]] QSlider *zoomSlider() const { return m_zoom; }
    [[nodiscard]] QString timeText() const;
    [[nodiscard]] QString keptText() const;
    // Empty while no range is shown.
    [[nodiscard]] QString selectedText() const;
    [[nodiscard]] QString errorText() const;
    // The chips of the dropped pieces, in time order.
    [[nodiscard]] QList<QPushButton *> droppedChips() const;
    // The open discard question, if any.
    [[nodiscard]] QMessageBox *discardQuestion() const { return m_question; }

    void retranslate();

Q_SIGNALS:
    void closeRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    [[nodiscard]] QString text(const char *english) const;
    void build();
    void refresh();
    void rebuildDroppedRow();
    void askDiscard();
    void close();

    QPointer<TrimSheetModel> m_model;
    TrimSheetPlayer *m_player = nullptr;
    TessaryVideoPlayer::Services m_viewServices;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QPushButton *m_close = nullptr;
    TessaryVideoPlayer *m_video = nullptr;
    QPushButton *m_playFinalCut = nullptr;
    SpinnerView *m_building = nullptr;
    QPushButton *m_playSource = nullptr;
    QToolButton *m_pause = nullptr;
    QToolButton *m_back = nullptr;
    QLabel *m_time = nullptr;
    QToolButton *m_forward = nullptr;
    QPushButton *m_split = nullptr;
    QPushButton *m_markIn = nullptr;
    QPushButton *m_markOut = nullptr;
    QSlider *m_zoom = nullptr;
    QWidget *m_stripPane = nullptr;
    QScrollArea *m_stripScroll = nullptr;
    TrimStripView *m_strip = nullptr;
    QLabel *m_hint = nullptr;
    QWidget *m_loadingRow = nullptr;
    QLabel *m_loadingText = nullptr;
    QWidget *m_summary = nullptr;
    QLabel *m_kept = nullptr;
    QLabel *m_selected = nullptr;
    QToolButton *m_undo = nullptr;
    QToolButton *m_redo = nullptr;
    QPushButton *m_remove = nullptr;
    QWidget *m_droppedRow = nullptr;
    QLabel *m_droppedLabel = nullptr;
    QList<QPushButton *> m_chips;
    std::vector<StoryboardCut> m_chipPieces;
    QLabel *m_error = nullptr;
    QPushButton *m_reset = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
    SpinnerView *m_saving = nullptr;
    QPointer<QMessageBox> m_question;
    bool m_closing = false;
    bool m_openedOnClip = false;
};

} // namespace tessary
