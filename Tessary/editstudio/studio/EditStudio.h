#pragma once

#include "Tessary/editstudio/studio/EditLabView.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace tessary {
class Defaults;
}

namespace tessary::editlab {
class EditLabDocument;
} // namespace tessary::editlab

namespace tessary::editstudio {

class StudioLabel;
class StudioPanel;

// A bar between two panes that reports how far it is dragged: each report carries only the part of the drag not
// reported before, so the reports of one drag add up to its whole move. Clear until the pointer is over it, then
// the accent at half strength with the resize cursor.
class StudioSplitter final : public QWidget {
    Q_OBJECT

public:
    // `vertical`: an upright bar between panes side by side (drags change widths); `horizontal`: a lying bar.
    enum class Axis { vertical, horizontal };

    explicit StudioSplitter(Axis axis, QWidget *parent = nullptr);

    [[nodiscard]] Axis axis() const { return m_axis; }
    [[nodiscard]] bool hovering() const { return m_hovering; }

signals:
    void moved(double points);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Axis m_axis;
    bool m_hovering = false;
    std::optional<QPointF> m_origin;
    double m_last = 0;
};

// The Studio's body around an open document: the top bar (way back, save state, title, export status, "Save to the
// film" for a film's project, the FCPXML export and the render button), a banner while the film's trims or
// narration changed elsewhere, and the library | player | inspector row over the timeline, split by splitters whose
// sizes are written to the user defaults at each move (as is the library pane's tab). The export status marks a
// render's result with a green check and a failure with an orange warning. Panes not built yet show a calm
// placeholder. `close` runs after the back button has saved the document (or the person chose not to keep a project
// that would be lost).
class EditStudio final : public QWidget {
    Q_OBJECT

public:
    // How the person let a project that would be lost go: saved, or given up.
    enum class LeaveAnswer { kept, discarded };
    // Why the project goes: a way out of it, or the program's end.
    enum class Way { leave, quit };

    EditStudio(editlab::EditLabDocument &document, std::shared_ptr<Defaults> defaults, std::function<void()> close,
               QWidget *parent = nullptr);

    [[nodiscard]] const StudioPaneSizes &paneSizes() const { return m_sizes; }
    // The library pane's tab, as remembered; a change is written to the user defaults at once.
    [[nodiscard]] const QString &libraryTab() const { return m_libraryTab; }
    void setLibraryTab(const QString &tab);
    [[nodiscard]] bool playerOnly() const { return m_playerOnly; }
    // The bigger player: the library and the inspector, with their splitters, leave the row.
    void setPlayerOnly(bool playerOnly);
    // The body's height as the panes share it (below the top bar and banner).
    [[nodiscard]] double bodyHeight() const;

    [[nodiscard]] StudioSplitter *timelineSplitter() const { return m_timelineSplitter; }
    [[nodiscard]] StudioSplitter *librarySplitter() const { return m_librarySplitter; }
    [[nodiscard]] StudioSplitter *inspectorSplitter() const { return m_inspectorSplitter; }
    [[nodiscard]] QWidget *banner() const { return m_banner; }
    [[nodiscard]] QWidget *library() const { return m_library; }
    [[nodiscard]] QWidget *inspector() const { return m_inspector; }

    // Every way out of the open project. A project that loses nothing by going (a failed save is tried once more
    // first) goes at once: `leave` runs now with `kept`. Otherwise "Save this project?" is asked (window-modal,
    // `studio.leaveQuestion`): Save… is the project's first save into the Studio folder, or Save As… another file
    // when its own cannot be written; Don't Save drops the edits not written; Cancel stays. `leave` runs on a later
    // turn once the answer lets the project go; never after Cancel or a save that was cancelled or failed. A question
    // already open takes the newer way out. While the project's export runs, "An export is running (79 %). Stop it
    // and quit?" (or "… and leave the project?") is asked first (window-modal, `studio.exportQuestion`): Keep
    // exporting stays, Stop and quit stops the render and goes on as above; an export that ends meanwhile takes the
    // question away and goes on the same way.
    void leaveThen(std::function<void(LeaveAnswer)> leave, Way way = Way::leave);
    // Whether the project's export runs and no stop was asked of it.
    [[nodiscard]] bool exportWouldStop() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The back button: leaves the project (leaveThen) for the start screen.
    void leave();
    void askBeforeLeaving();
    // "Use the edits kept when the program was closed?" (window-modal, `studio.recoveryQuestion`), asked once the
    // Studio shows a project opened with them: Use the Kept Edits takes them as one undo step and saves, Let Them Go
    // removes them; closed without an answer, they are offered again at the next opening.
    void askAboutRecoveredEdits();
    // The export question of leaveThen; its answer takes the way out waiting in `m_afterExport`.
    void askAboutExport();
    // The question's answer, on the turn after it.
    void answered(LeaveAnswer answer);
    void closeDocument();
    void refresh();
    void layoutPanes();
    void writeSizes();

    QPointer<editlab::EditLabDocument> m_document;
    std::shared_ptr<Defaults> m_defaults;
    std::function<void()> m_close;
    // The way out the open question waits to take.
    std::function<void(LeaveAnswer)> m_afterAnswer;
    // The way out the open export question waits to take, and why.
    std::function<void(LeaveAnswer)> m_afterExport;
    Way m_exportWay = Way::leave;
    StudioPaneSizes m_sizes;
    QString m_libraryTab;
    bool m_playerOnly = false;

    QWidget *m_topBar = nullptr;
    StudioLabel *m_saveState = nullptr;
    StudioLabel *m_title = nullptr;
    QWidget *m_status = nullptr;
    QLabel *m_statusSymbol = nullptr;
    QHBoxLayout *m_statusRow = nullptr;
    QProgressBar *m_progress = nullptr;
    StudioLabel *m_statusText = nullptr;
    QPushButton *m_play = nullptr;
    QPushButton *m_reveal = nullptr;
    QPushButton *m_dismiss = nullptr;
    StudioLabel *m_cutsStatus = nullptr;
    QPushButton *m_sendCuts = nullptr;
    QToolButton *m_interchange = nullptr;
    QPushButton *m_render = nullptr;
    QPushButton *m_exportAs = nullptr;

    QWidget *m_banner = nullptr;
    StudioLabel *m_bannerText = nullptr;

    QWidget *m_body = nullptr;
    QWidget *m_library = nullptr;
    QWidget *m_player = nullptr;
    QWidget *m_inspector = nullptr;
    QWidget *m_timeline = nullptr;
    StudioSplitter *m_librarySplitter = nullptr;
    StudioSplitter *m_inspectorSplitter = nullptr;
    StudioSplitter *m_timelineSplitter = nullptr;
};

} // namespace tessary::editstudio
