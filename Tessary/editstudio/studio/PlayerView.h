#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;

namespace tessary {
class PopoverMenu;
}

namespace tessary::editlab {
class EditLabDocument;
class PreviewFrameSink;
} // namespace tessary::editlab

namespace tessary::editstudio {

class StudioLabel;
class StudioTool;

// The box of the selected picture over the player's picture: move it by its inside, scale it by a corner, turn it by
// the handle under it. Each drag is one quiet gesture of the document (one undo step), ended also when the drag is
// cancelled (Escape, the pointer grab lost, the focus gone). Nothing shows while playing or without a box. Presses
// outside the box go to the stage beneath.
class EditStudioCanvasOverlay final : public QWidget {
    Q_OBJECT

public:
    enum class Drag { none, move, corner, turn };

    explicit EditStudioCanvasOverlay(editlab::EditLabDocument &document, QWidget *parent = nullptr);

    // The picture rectangle, in this widget's coordinates.
    void setPicture(const QRectF &picture);
    [[nodiscard]] const QRectF &picture() const { return m_picture; }
    // The box as drawn now, in this widget's coordinates, before its turn; none when nothing is drawn.
    [[nodiscard]] std::optional<QRectF> box() const;
    [[nodiscard]] Drag drag() const { return m_drag; }
    // Ends the drag under way, if any: the gesture is committed.
    void endDrag();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool event(QEvent *event) override;

private:
    // The point in the box's own frame (its turn undone), relative to its centre.
    [[nodiscard]] QPointF boxLocal(const QPointF &point) const;

    QPointer<editlab::EditLabDocument> m_document;
    QRectF m_picture;
    Drag m_drag = Drag::none;
    int m_corner = 0;
    bool m_started = false;
    QPointF m_press;
    QPointF m_originCentre;
    QSizeF m_originBox;
    double m_originScale = 1;
    double m_originRotation = 0;
};

// The player's stage: the newest preview frame fitted in the film's frame with black around it (a hint to import
// while the film has no clip), files and Studio items dropped on it, a click selecting the item under it and a double
// click on a title opening its text. While a timeline trim drags an edge, the still at that edge covers the picture.
// The canvas box lies over it.
class EditStudioStage final : public QWidget {
    Q_OBJECT

public:
    explicit EditStudioStage(editlab::EditLabDocument &document, QWidget *parent = nullptr);

    // The picture rectangle: the film's frame fitted in the stage inset by 16 × 14.
    [[nodiscard]] QRectF picture() const;
    [[nodiscard]] EditStudioCanvasOverlay *overlay() const { return m_overlay; }
    [[nodiscard]] bool isTargeted() const { return m_targeted; }
    // Whether the still of a timeline trim's edge covers the picture (a trim under way and its still read).
    [[nodiscard]] bool showsEdgeFrame() const;

    // What a drop of files does: all go to the media, the movies also onto the main track.
    void dropFiles(const QStringList &files);
    // Where the frames come from: the document's preview engine's sink (followed as the preview changes), or the
    // one given here; none shows the black picture.
    void setSink(editlab::PreviewFrameSink *sink);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void followSink();

    QPointer<editlab::EditLabDocument> m_document;
    QPointer<editlab::PreviewFrameSink> m_sink;
    EditStudioCanvasOverlay *m_overlay;
    bool m_targeted = false;
};

// The Studio's player pane: the header with the preview's status, the stage and the transport (timecodes, start,
// previous frame, play or pause, next frame, end, the frame-shape menu and the bigger player). Main thread.
class PlayerView final : public QWidget {
    Q_OBJECT

public:
    PlayerView(editlab::EditLabDocument &document, std::function<bool()> playerOnly,
               std::function<void(bool)> setPlayerOnly, QWidget *parent = nullptr);

    [[nodiscard]] EditStudioStage *stage() const { return m_stage; }
    [[nodiscard]] QPushButton *playButton() const { return m_play; }
    [[nodiscard]] StudioTool *biggerTool() const { return m_bigger; }
    [[nodiscard]] PopoverMenu *shapeMenu() const { return m_shape; }
    // The transport's two timecodes, as shown.
    [[nodiscard]] QString timecodes() const;

private:
    void refresh();

    QPointer<editlab::EditLabDocument> m_document;
    std::function<bool()> m_playerOnly;
    std::function<void(bool)> m_setPlayerOnly;
    StudioLabel *m_status = nullptr;
    EditStudioStage *m_stage = nullptr;
    StudioLabel *m_current = nullptr;
    StudioLabel *m_total = nullptr;
    QPushButton *m_play = nullptr;
    StudioTool *m_bigger = nullptr;
    PopoverMenu *m_shape = nullptr;
    StudioLabel *m_shapeLabel = nullptr;
};

} // namespace tessary::editstudio
