#pragma once

#include "Tessary/editlab/recipe/EditLabSelection.h"
#include "Tessary/editstudio/timeline/ItemPainter.h"
#include "Tessary/editstudio/timeline/TimelineLayout.h"
#include "Tessary/editstudio/timeline/TimelineTrims.h"
#include "Tessary/ui/NamedColors.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QSlider;

namespace tessary {
class Defaults;
}

namespace tessary::editlab {
class EditLabDocument;
}

namespace tessary::editstudio {

class StudioTool;
class TimelineContent;

// The timeline's drawing surface: the ruler band fixed at the top, one row per lane with its items painted from the
// layout (no widget per item), markers, the playhead, the rubber band and drop feedback. An item of an unlocked lane
// (the music bed aside) pressed and dragged 4 points or more moves: along its lane, snapping to 8 points of the cuts,
// the playhead and the other items while snapping is on (main-track clips never snap), and up or down to another
// track of its kind (main-track clips reorder instead); the project changes only at the release, in one undo step, and
// Escape ends the move without a change. A press on either end of such a block (12 points in) trims it instead: the
// trimmed item and the clips it pushes are drawn from the document's live trim state, a main-track clip's edge picture
// is asked for, and the release makes the trim one undo step (Escape again drops it). The ruler scrubs while
// pressed and seeks exactly on release; a click on a lane selects the project and seeks there, on an item selects
// it (Shift or Ctrl adds it), on a cut's badge selects that transition; a drag from empty space selects the items of
// unlocked lanes it meets. Files and Studio items dropped on it are placed by lane. Ctrl- or Alt-wheel and pinches
// zoom. Main thread.
class TimelineCanvas final : public QAbstractScrollArea {
    Q_OBJECT

public:
    TimelineCanvas(editlab::EditLabDocument &document, TimelineContent &content, QWidget *parent = nullptr);

    [[nodiscard]] double pps() const { return m_pps; }
    void setPps(double pps);
    [[nodiscard]] double contentWidth() const;
    [[nodiscard]] double contentHeight() const;
    // The item under a point of the viewport, and the lane.
    [[nodiscard]] std::optional<EditLabSelection> itemAt(const QPointF &point) const;
    // Where a time and a lane's row lie in the viewport now.
    [[nodiscard]] double viewX(double seconds) const;
    [[nodiscard]] double viewLaneTop(qsizetype lane) const;
    [[nodiscard]] const std::optional<QRectF> &marquee() const { return m_marquee; }
    // Selects the items of unlocked lanes whose blocks meet `rect` (canvas coordinates).
    void selectInMarquee(const QRectF &rect);
    // Places dropped files or a Studio item as a drop at a point of the viewport would.
    void dropFiles(const QStringList &files, const QPointF &point);
    // Whether dragged items snap (the timeline's switch).
    void setSnapping(bool snapping) { m_snapping = snapping; }
    // The item being moved and its offset on screen in points (none while no move runs).
    [[nodiscard]] std::optional<std::pair<EditLabSelection, QPointF>> moving() const;
    // The item being trimmed and whether at its left edge (none while no trim runs).
    [[nodiscard]] std::optional<std::pair<EditLabSelection, bool>> trimming() const;
    // The item under the pointer while no press runs (its block shows its trim grips).
    [[nodiscard]] const std::optional<EditLabSelection> &hovered() const { return m_hovered; }

signals:
    // A modifier wheel or a pinch asks for another zoom.
    void zoomRequested(double pps);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // A move or a trim whose release can no longer come ends as cancelled: focus lost, the mouse grab taken, the
    // window deactivated, the canvas hidden.
    bool event(QEvent *event) override;
    // An item's menu: split, copy, duplicate, the clip's and the layer's own commands, delete.
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    enum class Press { none, ruler, lane, empty, item, trim };

    // A press on an item that may become its move.
    struct Move {
        TimelineItem item;
        qsizetype lane = 0;
        QPointF press;
        QPointF drag;
        bool started = false;
    };
    void followMove(const QPointF &at);
    void endMove();
    void cancelMove();

    // A press on an end of a block, and the change its trim would make now.
    struct Trim {
        TimelineItem item;
        bool leading = true;
        QPointF press;
        timeline::TrimOrigin origin;
        std::optional<timeline::TrimChange> pending;
    };
    // The end of a trimmable block under a point of the canvas: its item and whether the left end.
    [[nodiscard]] std::optional<std::pair<TimelineItem, bool>> trimEdgeAt(const QPointF &at) const;
    void followTrim(const QPointF &at);
    void endTrim();
    void cancelTrim();
    // Ends a running move or trim as cancelled: the recipe as it was, the live state and edge frame cleared.
    void cancelGesture();
    [[nodiscard]] static bool endsGesture(const QEvent &event);

    void updateScrollRanges();
    [[nodiscard]] QPointF toCanvas(const QPointF &point) const;
    [[nodiscard]] std::optional<qsizetype> transitionAt(const QPointF &point) const;
    [[nodiscard]] double liveShift(const TimelineLayout::Lane &lane, const TimelineItem &item) const;
    [[nodiscard]] TimelineItem shown(const TimelineItem &item) const;
    void paintRuler(QPainter &painter);
    void paintLanes(QPainter &painter);
    // The item's keyframes as diamonds along the block's bottom.
    void paintKeyframeMarks(QPainter &painter, const QRectF &block, const TimelineItem &item) const;
    void setHovered(const std::optional<EditLabSelection> &item);
    void paintBlock(QPainter &painter, const QRectF &block, const TimelineItem &item, TimelineLayout::Kind kind,
                    bool selected, const ItemPainter::ItemFacts &facts, const QFont &labelFont) const;
    // The block's picture (label and border included), drawn anew only when what it shows changed.
    const QImage &blockPicture(const TimelineItem &item, TimelineLayout::Kind kind, QSizeF size, bool selected,
                               const ItemPainter::ItemFacts &facts, const QFont &labelFont);

    // A cut's badge: with or without a transition, selected or not.
    const QImage &badgePicture(bool hasKind, bool selected);

    struct BlockPicture {
        TimelineItem item;
        TimelineLayout::Kind kind = TimelineLayout::Kind::main;
        QSizeF size;
        bool selected = false;
        double pps = 0;
        std::array<qsizetype, 3> facts{};
        qreal ratio = 1;
        ColorScheme scheme = ColorScheme::dark;
        QImage image;
    };

    QPointer<editlab::EditLabDocument> m_document;
    TimelineContent &m_content;
    double m_pps = 14;
    Press m_press = Press::none;
    QPointF m_pressPoint;
    std::optional<QRectF> m_marquee;
    bool m_dropTargeted = false;
    std::optional<double> m_dropX;
    std::optional<double> m_pinchOrigin;
    double m_pinchScale = 1;
    QHash<EditLabSelection, BlockPicture> m_blocks;
    QHash<int, QImage> m_badges;
    bool m_snapping = true;
    std::optional<Move> m_move;
    std::optional<Trim> m_trim;
    std::optional<EditLabSelection> m_hovered;
};

// The column of track headers beside the canvas: each lane's symbol, title and its lock, hide and mute switches,
// level with the lane rows as the canvas scrolls.
class TimelineHeaders final : public QWidget {
    Q_OBJECT

public:
    TimelineHeaders(editlab::EditLabDocument &document, TimelineContent &content, QWidget *parent = nullptr);

    void setOffset(int offset);
    // The switch of a lane ("lock", "hide", "mute"); none when the lane shows no such switch.
    [[nodiscard]] QAbstractButton *trackSwitch(const QString &laneKey, const QString &which) const;

private:
    void rebuild();
    void refresh();

    QPointer<editlab::EditLabDocument> m_document;
    TimelineContent &m_content;
    QWidget *m_column;
    int m_offset = 0;
    QList<TimelineLayout::Lane> m_lanes;
};

// The Studio's timeline pane: the toolbar of editing and zoom tools, a hairline, the track headers and the canvas.
// The zoom (points per second, 0.5 … 300) and the snapping switch are kept in the settings ("EditStudio.pps",
// "EditStudio.snap"). The film is fitted to the pane once, when it first has a length; while playing the canvas
// turns pages so the playhead stays in view; a trim's scroll nudges are applied once each. Main thread.
class EditStudioTimeline final : public QWidget {
    Q_OBJECT

public:
    EditStudioTimeline(editlab::EditLabDocument &document, std::shared_ptr<Defaults> defaults,
                       QWidget *parent = nullptr);
    ~EditStudioTimeline() override;

    [[nodiscard]] double pps() const { return m_pps; }
    void setPps(double pps);
    void zoomIn();
    void zoomOut();
    // Fits the film into the pane's width (nothing for a film without length).
    void fit();
    [[nodiscard]] bool snapping() const { return m_snapping; }
    void toggleSnapping();
    [[nodiscard]] TimelineCanvas *canvas() const { return m_canvas; }
    [[nodiscard]] TimelineHeaders *headers() const { return m_headers; }
    [[nodiscard]] TimelineContent &content() const { return *m_content; }
    // A toolbar tool by its symbol's name.
    [[nodiscard]] StudioTool *tool(const QString &symbol) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void firstFit();
    void refreshTools();
    void follow();
    void applyNudge();

    QPointer<editlab::EditLabDocument> m_document;
    std::shared_ptr<Defaults> m_defaults;
    std::unique_ptr<TimelineContent> m_content;
    double m_pps = 14;
    bool m_snapping = true;
    bool m_fitted = false;
    std::optional<qint64> m_page;
    std::optional<QUuid> m_lastNudge;
    TimelineCanvas *m_canvas = nullptr;
    TimelineHeaders *m_headers = nullptr;
    QSlider *m_zoom = nullptr;
    QList<StudioTool *> m_tools;
    std::vector<std::function<void()>> m_toolRefresh;
};

} // namespace tessary::editstudio
