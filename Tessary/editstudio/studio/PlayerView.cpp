/*
 * Builds the player pane: a header with the preview status, the stage that paints the film, and
 * the transport row. The stage paints frames from the document's preview sink, and a transparent
 * overlay of the same size on top of it draws the selected item's box and turns drags into canvas
 * edits. A press the overlay does not want is ignored and so reaches the stage, which selects what
 * lies under it. The widgets change the document directly and repaint or refresh on its signals.
 * Each drag that moves opens one gesture on the document, and endDrag() is where it is closed.
 */
#include "Tessary/editstudio/studio/PlayerView.h"

#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/document/EditStudioDrag.h"
#include "Tessary/editlab/document/EditStudioLive.h"
#include "Tessary/editlab/preview/PreviewFrameSink.h"
#include "Tessary/editlab/recipe/EditLabTexts.h"
#include "Tessary/editstudio/kit/StudioColors.h"
#include "Tessary/editstudio/kit/StudioLabel.h"
#include "Tessary/editstudio/kit/StudioPanel.h"
#include "Tessary/editstudio/kit/StudioTimecode.h"
#include "Tessary/editstudio/kit/StudioTool.h"
#include "Tessary/editstudio/studio/PlayerRules.h"
#include "Tessary/editstudio/timeline/PreviewReach.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/PopoverMenu.h"

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTransform>
#include <QVBoxLayout>

#include <cmath>

namespace tessary::editstudio {

namespace {

// The smallest side the box is shown with, in points, so that a tiny item can still be seen and
// grabbed.
constexpr qreal kMinimumBox = 12;
// The diameter a corner handle is drawn with; mousePressEvent() uses the same number as a radius,
// so a corner can be grabbed from twice its drawn size.
constexpr qreal kHandle = 10;
constexpr qreal kTurnHandle = 18;
// From the box's bottom edge to the centre of the turn handle.
constexpr qreal kTurnOffset = 18;

bool isTitle(const editlab::EditLabDocument &document, const EditLabSelection &item)
{
    if (item.kind() != EditLabSelection::Kind::overlay || !document.recipe().overlays)
        return false;
    const QList<EditRecipe::Overlay> &overlays = *document.recipe().overlays;
    // The index is checked against the present list before it is used, and an overlay that carries
    // a symbol does not count as a title.
    return item.index() >= 0 && item.index() < overlays.size() && !overlays[item.index()].symbol;
}

} // namespace

// ---- The canvas box ----

EditStudioCanvasOverlay::EditStudioCanvasOverlay(editlab::EditLabDocument &document, QWidget *parent)
    : QWidget(parent)
    , m_document(&document)
{
    setObjectName(QStringLiteral("studio.player.canvas"));
    setFocusPolicy(Qt::ClickFocus);
    // The box is computed afresh in each paint and not stored, so each of these changes needs no
    // more than a repaint.
    connect(&document.canvasLive(), &editlab::EditStudioCanvasLive::tickChanged, this, [this] { update(); });
    connect(&document, &editlab::EditLabDocument::recipeChanged, this, [this] { update(); });
    connect(&document, &editlab::EditLabDocument::selectionChanged, this, [this] { update(); });
    connect(&document, &editlab::EditLabDocument::previewChanged, this, [this] { update(); });
}

void EditStudioCanvasOverlay::setPicture(const QRectF &picture)
{
    // Given in the stage's coordinates, which are also this widget's, because the stage lays the
    // overlay over its whole area.
    m_picture = picture;
    update();
}

std::optional<QRectF> EditStudioCanvasOverlay::box() const
{
    // While the film plays there is no box, so nothing is drawn and a press goes on to the stage.
    if (!m_document || m_document->isPlaying())
        return std::nullopt;
    const std::optional<editlab::CanvasBox> frame = m_document->selectionFrame();
    if (!frame)
        return std::nullopt;
    // The frame is in fractions of the picture: 0.25 of a picture 960 wide is 240 points, while
    // 0.005 would be 4.8 and is shown as 12. The minimum widens the box about its centre, which
    // stays where the item is.
    const qreal width = std::max(m_picture.width() * frame->size.width(), kMinimumBox);
    const qreal height = std::max(m_picture.height() * frame->size.height(), kMinimumBox);
    QRectF box(0, 0, width, height);
    box.moveCenter(QPointF(m_picture.left() + m_picture.width() * frame->centre.x(),
                           m_picture.top() + m_picture.height() * frame->centre.y()));
    return box;
}

// Gives the point relative to the box's centre, in the box's own unturned axes, so that hits can
// be tested against half its width and height. Without a box the point comes back unchanged, so
// callers check box() first.
QPointF EditStudioCanvasOverlay::boxLocal(const QPointF &point) const
{
    const std::optional<QRectF> shown = box();
    const std::optional<editlab::CanvasBox> frame = m_document ? m_document->selectionFrame() : std::nullopt;
    if (!shown || !frame)
        return point;
    QTransform undo;
    // The box is painted turned by the rotation, so the point is turned back by it. With a
    // rotation of 90°, a point 10 to the right of the centre becomes (0, -10), which is towards
    // the box's own top.
    undo.rotate(-frame->rotation);
    return undo.map(point - shown->center());
}

void EditStudioCanvasOverlay::paintEvent(QPaintEvent *)
{
    const std::optional<QRectF> shown = box();
    if (!shown)
        return;
    // box() has a value only with a document and a selection frame, so neither is tested again
    // here.
    const double rotation = m_document->selectionFrame()->rotation;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Moving to the centre has to come before turning, or the box would swing around the widget's
    // top left corner.
    painter.translate(shown->center());
    painter.rotate(rotation);
    const QRectF local(-shown->width() / 2, -shown->height() / 2, shown->width(), shown->height());
    painter.setPen(QPen(Qt::white, 1.2));
    painter.setBrush(Qt::NoBrush);
    // Half the pen's width inwards, so that the outline stays within the box.
    painter.drawRect(local.adjusted(0.6, 0.6, -0.6, -0.6));
    // Corners are numbered as in mousePressEvent() and cornerScale(): odd is right, from 2 on is
    // bottom. The three have to agree, or a handle would scale from the wrong corner.
    for (int corner = 0; corner < 4; ++corner) {
        const QPointF at(corner % 2 == 1 ? local.right() : local.left(), corner >= 2 ? local.bottom() : local.top());
        painter.setPen(QPen(QColor(0, 0, 0, 77), 1));
        painter.setBrush(Qt::white);
        // drawEllipse() takes radii; 4.5 and half of the 1 point pen make the handle 10 across.
        painter.drawEllipse(at, kHandle / 2 - 0.5, kHandle / 2 - 0.5);
    }
    // Drawn inside the turned painter, so the handle circles the item with the box. It reaches
    // from 9 to 27 points below the bottom edge.
    const QRectF turn(-kTurnHandle / 2, local.bottom() + kTurnOffset - kTurnHandle / 2, kTurnHandle, kTurnHandle);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(turn);
    drawStudioSymbol(painter, turn, QStringLiteral("arrow.clockwise"), 9, Qt::black);
}

void EditStudioCanvasOverlay::mousePressEvent(QMouseEvent *event)
{
    const std::optional<QRectF> shown = box();
    if (!shown || event->button() != Qt::LeftButton) {
        // An ignored press travels to the parent, the stage, which then selects by position.
        event->ignore();
        return;
    }
    const QPointF local = boxLocal(event->position());
    const qreal halfWidth = shown->width() / 2;
    const qreal halfHeight = shown->height() / 2;
    m_drag = Drag::none;
    for (int corner = 0; corner < 4; ++corner) {
        const QPointF at(corner % 2 == 1 ? halfWidth : -halfWidth, corner >= 2 ? halfHeight : -halfHeight);
        // Corners are tried before the inside, because part of each handle's reach lies within the
        // box and a move would otherwise take it. Where two corners are both in reach, the lower
        // number wins.
        if (std::hypot(local.x() - at.x(), local.y() - at.y()) <= kHandle) {
            m_drag = Drag::corner;
            m_corner = corner;
            break;
        }
    }
    // The reach is 11 points around the handle's centre, 2 more than its drawn radius.
    if (m_drag == Drag::none && std::hypot(local.x(), local.y() - (halfHeight + kTurnOffset)) <= kTurnHandle / 2 + 2)
        m_drag = Drag::turn;
    if (m_drag == Drag::none && std::abs(local.x()) <= halfWidth && std::abs(local.y()) <= halfHeight)
        m_drag = Drag::move;
    if (m_drag == Drag::none) {
        event->ignore();
        return;
    }
    // Focus brings Escape to keyPressEvent() and makes a loss of focus end the drag.
    setFocus(Qt::MouseFocusReason);
    // The press is just noted here and the document is left alone until the pointer really moves,
    // so a plain click on the box opens no gesture.
    m_press = event->position();
    m_started = false;
    // The size at the press is kept because the shown box grows with the scale; measuring against
    // the live size would apply the scale twice.
    m_originBox = shown->size();
    event->accept();
}

void EditStudioCanvasOverlay::mouseMoveEvent(QMouseEvent *event)
{
    if (m_drag == Drag::none || !m_document)
        return;
    // The whole way since the press, not since the last event, so the steps do not add up rounding
    // or the effect of a snap.
    const QPointF drag = event->position() - m_press;
    if (!m_started) {
        // A drag starts once the pointer has moved by a point.
        if (std::hypot(drag.x(), drag.y()) < 1)
            return;
        m_started = true;
        // Begun once per drag and closed by endDrag(), which relies on m_started to know that it
        // is open.
        m_document->beginGesture(true);
        const EditRecipe::Keyframe placed = m_document->liveTransform(m_document->selection());
        // Centre, scale and angle are read once, before the first change; each later move is
        // worked out from them. An item without a scale or rotation starts from 1 and 0°.
        m_originCentre = m_document->selectionCentre();
        m_originScale = placed.scale.value_or(1);
        m_originRotation = placed.rotation.value_or(0);
        m_document->endCanvasScale();
    }
    switch (m_drag) {
    case Drag::move: {
        // Without a frame the move snaps to the middle of the picture.
        const QPointF snap = m_document->selectionFrame() ? m_document->selectionFrame()->centreSnap : QPointF(0.5, 0.5);
        const QPointF target = canvasMoveTarget(m_originCentre, drag, m_picture.size(), snap);
        m_document->canvasMove(target.x(), target.y());
        break;
    }
    case Drag::corner:
        // The scale is absolute, not a factor on the last one: a drag back to the press gives the
        // starting scale again, apart from the minimum distance in cornerScale().
        m_document->canvasScale(cornerScale(m_corner, m_originBox, drag, m_originScale));
        break;
    case Drag::turn:
        // Only the sideways movement turns the item; moving up or down changes nothing.
        m_document->canvasRotate(turnAngle(m_originRotation, drag.x()));
        break;
    case Drag::none:
        break;
    }
    update();
}

void EditStudioCanvasOverlay::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_drag == Drag::none) {
        event->ignore();
        return;
    }
    // Also reached after a press that did not move; endDrag() then just clears the state.
    endDrag();
}

void EditStudioCanvasOverlay::keyPressEvent(QKeyEvent *event)
{
    // Escape ends the drag the way a release does and keeps what has been moved so far. Without a
    // drag the key goes to the base class, which lets it pass to the parent.
    if (event->key() == Qt::Key_Escape && m_drag != Drag::none) {
        endDrag();
        return;
    }
    QWidget::keyPressEvent(event);
}

void EditStudioCanvasOverlay::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    // A drag must not outlive the focus, since Escape would no longer reach it. Without a drag
    // this does nothing to the document.
    endDrag();
}

bool EditStudioCanvasOverlay::event(QEvent *event)
{
    // The mouse can be taken away, or the window left, without a release arriving here; the
    // gesture would then stay open. After an ordinary release this finds nothing left to end.
    if (event->type() == QEvent::UngrabMouse || event->type() == QEvent::WindowDeactivate)
        endDrag();
    return QWidget::event(event);
}

// The one way out of a drag, reached by release, Escape, loss of focus, loss of the mouse and a
// deactivated window. Several of these can follow each other for one drag, so a second call has to
// be harmless.
void EditStudioCanvasOverlay::endDrag()
{
    // The flag is copied and the state cleared before the document is called, so that a call
    // coming back in through its signals finds no drag and does not end the gesture twice.
    const bool started = m_started;
    m_drag = Drag::none;
    m_started = false;
    // A press that never moved has opened no gesture, so there is none to close.
    if (!m_document || !started)
        return;
    m_document->endCanvasScale();
    m_document->endGesture();
    update();
}

// ---- The stage ----

EditStudioStage::EditStudioStage(editlab::EditLabDocument &document, QWidget *parent)
    : QWidget(parent)
    , m_document(&document)
    , m_overlay(new EditStudioCanvasOverlay(document, this))
{
    setObjectName(QStringLiteral("studio.player.stage"));
    setAcceptDrops(true);
    setMinimumSize(120, 80);
    connect(&document, &editlab::EditLabDocument::recipeChanged, this, [this] {
        // A recipe change can bring another output size and with it another picture, which the
        // overlay has to know before it repaints.
        m_overlay->setPicture(picture());
        update();
    });
    connect(&document, &editlab::EditLabDocument::previewChanged, this, [this] {
        // The preview may have got another sink since, so it is looked up again before the
        // repaint.
        followSink();
        update();
    });
    // The still at the edge a timeline trim drags covers the picture while the trim lasts.
    connect(&document.trimLive(), &editlab::EditStudioTrimLive::stateChanged, this, [this] { update(); });
    connect(&document.trimLive(), &editlab::EditStudioTrimLive::edgeFrameChanged, this, [this] { update(); });
    // Follows a sink that exists already, without waiting for the first signal.
    followSink();
}

bool EditStudioStage::showsEdgeFrame() const
{
    // Both are needed: a trim may be under way before its still has arrived, and until then the
    // ordinary frame stays in view.
    return m_document && m_document->trimLive().state() && !m_document->trimLive().edgeFrame().isNull();
}

void EditStudioStage::followSink()
{
    // If there is no sink now, nothing is changed and the one followed before is kept.
    if (editlab::PreviewFrameSink *sink = m_document ? previewFrameSink(*m_document) : nullptr)
        setSink(sink);
}

void EditStudioStage::setSink(editlab::PreviewFrameSink *sink)
{
    // previewChanged can come again and again with the same sink; without this test each time
    // would add another connection and another repaint per frame.
    if (sink == m_sink)
        return;
    // Cuts just the connections from the old sink to this stage; other listeners of the sink keep
    // theirs.
    if (m_sink)
        disconnect(m_sink, nullptr, this, nullptr);
    m_sink = sink;
    if (m_sink)
        connect(m_sink, &editlab::PreviewFrameSink::frameChanged, this, [this] { update(); });
    update();
}

QRectF EditStudioStage::picture() const
{
    // The margins leave room around the picture for handles at its edge. A stage of 992 × 628
    // leaves 960 × 600, in which a 1920 × 1080 film is 960 × 540 with its top at 44.
    const QRectF canvas = QRectF(rect()).adjusted(16, 14, -16, -14);
    return m_document ? studioFitRect(studioFilmSize(m_document->recipe()), canvas) : canvas;
}

void EditStudioStage::resizeEvent(QResizeEvent *)
{
    // The overlay covers the whole stage, not just the picture, so a box that reaches past the
    // picture can still be drawn and grabbed there.
    m_overlay->setGeometry(rect());
    m_overlay->setPicture(picture());
}

void EditStudioStage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A film without segments shows the hint even if a sink has a frame.
    if (!m_document || m_document->recipe().segments.isEmpty()) {
        const QColor faint = studioColor(StudioColor::faintText, this);
        const QRectF middle = QRectF(rect());
        drawStudioSymbol(painter, QRectF(middle.center().x() - 20, middle.center().y() - 34, 40, 40),
                         QStringLiteral("plus.rectangle.on.rectangle"), 30, faint);
        painter.setFont(uiFont(12));
        painter.setPen(faint);
        painter.drawText(QRectF(0, middle.center().y() + 12, width(), 20), Qt::AlignCenter,
                         studioText(QStringLiteral("Import media in the library, or drop clips here")));
    } else {
        const QRectF frame = picture();
        // The black ground stands in for a frame that has not arrived and fills the bars beside
        // one of another shape.
        painter.fillRect(frame, Qt::black);
        if (m_sink) {
            const QImage image = m_sink->frame().image;
            if (!image.isNull())
                painter.drawImage(studioFitRect(QSizeF(image.size()), frame), image);
        }
        if (showsEdgeFrame()) {
            const QImage &edge = m_document->trimLive().edgeFrame();
            // Painted black again first, or the ordinary frame would show beside a still of
            // another shape.
            painter.fillRect(frame, Qt::black);
            painter.drawImage(studioFitRect(QSizeF(edge.size()), frame), edge);
        }
    }
    // Painted last, so the border lies over the picture as well as over the hint.
    if (m_targeted) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(studioColor(StudioColor::accentCoral, this), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }
}

void EditStudioStage::mousePressEvent(QMouseEvent *event)
{
    if (!m_document || event->button() != Qt::LeftButton)
        return;
    const QPointF at = stageToCanvas(event->position(), picture());
    // A press that hits no item selects the project. A point in the margin is passed on too, with
    // a coordinate below 0 or above 1.
    m_document->setSelection(m_document->hitTest(at.x(), at.y()).value_or(EditLabSelection::project()));
}

void EditStudioStage::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!m_document || event->button() != Qt::LeftButton)
        return;
    const QPointF at = stageToCanvas(event->position(), picture());
    const std::optional<EditLabSelection> hit = m_document->hitTest(at.x(), at.y());
    // Anything but a title leaves both the selection and the text request as they are.
    if (!hit || !isTitle(*m_document, *hit))
        return;
    // The title is selected before its text is asked for, so the request does not go out while
    // another item is selected.
    m_document->setSelection(*hit);
    m_document->setEditTextRequest(true);
}

void EditStudioStage::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (data->hasUrls()) {
        // The border lights up for files alone; an item dragged within the Studio is accepted
        // without it.
        m_targeted = true;
        update();
        event->acceptProposedAction();
    } else if (editlab::EditStudioDrag::isPresent(data)) {
        event->acceptProposedAction();
    }
}

void EditStudioStage::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasUrls() || editlab::EditStudioDrag::isPresent(event->mimeData()))
        event->acceptProposedAction();
}

void EditStudioStage::dragLeaveEvent(QDragLeaveEvent *)
{
    m_targeted = false;
    update();
}

void EditStudioStage::dropEvent(QDropEvent *event)
{
    // A drop is not followed by a leave event, so the border has to be cleared here as well.
    m_targeted = false;
    update();
    const QMimeData *data = event->mimeData();
    // Files go first, as in dragEnterEvent(): data with URLs is not looked at for a Studio item.
    if (data->hasUrls()) {
        event->acceptProposedAction();
        dropFiles(editlab::EditStudioDrag::droppedFiles(data));
        return;
    }
    if (!m_document || !editlab::EditStudioDrag::isPresent(data))
        return;
    const std::optional<editlab::EditStudioDragItem> item = editlab::EditStudioDrag::load(data);
    if (!item)
        return;
    event->acceptProposedAction();
    editlab::EditStudioDrop drop;
    // The item gets a place on the canvas as well as a time, the current one: a drop in the middle
    // of the picture gives (0.5, 0.5).
    drop.point = stageToCanvas(event->position(), picture());
    drop.time = m_document->currentTime();
    editlab::placeDroppedItem(*m_document, *item, drop);
}

// Imports all the files, then puts those that are movies on the track: with "a.mp4" and "b.png"
// both are imported and "a.mp4" alone is inserted.
void EditStudioStage::dropFiles(const QStringList &files)
{
    if (!m_document || files.isEmpty())
        return;
    QStringList clips;
    std::copy_if(files.begin(), files.end(), std::back_inserter(clips), &isTrackClipPath);
    // The lambda captures nothing and takes its values as parameters, which are copied into the
    // coroutine. Captures would live in the lambda object, which is gone after this statement,
    // while the coroutine may still be waiting.
    [](QPointer<editlab::EditLabDocument> document, QStringList files, QStringList clips) -> QCoro::Task<> {
        auto importing = document->importMedia(files);
        co_await importing;
        // The document may have been closed during the import, which is why it is held by a
        // QPointer and tested again after the wait.
        if (!document || clips.isEmpty())
            co_return;
        auto inserting = document->insertClips(clips, std::nullopt);
        co_await inserting;
    }(m_document, files, clips);
}

// ---- The pane ----

PlayerView::PlayerView(editlab::EditLabDocument &document, std::function<bool()> playerOnly,
                       std::function<void(bool)> setPlayerOnly, QWidget *parent)
    : QWidget(parent)
    , m_document(&document)
    , m_playerOnly(std::move(playerOnly))
    , m_setPlayerOnly(std::move(setPlayerOnly))
{
    setObjectName(QStringLiteral("studio.player"));
    QVBoxLayout *column = studioPaneColumn(this);
    QWidget *inside = column->parentWidget();

    auto *header = new QWidget(inside);
    header->setFixedHeight(34);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 0, 12, 0);
    headerRow->addWidget(new StudioLabel(QStringLiteral("Player"), uiFont(12.5, QFont::DemiBold), StudioColor::dimText,
                                         header));
    headerRow->addStretch(1);
    m_status = new StudioLabel(QString(), uiFont(11), StudioColor::mutedGrey, header);
    m_status->setObjectName(QStringLiteral("studio.player.status"));
    headerRow->addWidget(m_status);
    column->addWidget(header);
    column->addWidget(studioHairline(inside));

    m_stage = new EditStudioStage(document, inside);
    column->addWidget(m_stage, 1);
    column->addWidget(studioHairline(inside));

    auto *transport = new QWidget(inside);
    transport->setFixedHeight(40);
    auto *row = new QHBoxLayout(transport);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(8);
    auto *left = new QHBoxLayout;
    left->setSpacing(4);
    const QFont digits = studioDigitsFont(11.5, QFont::Medium);
    m_current = new StudioLabel(QString(), digits, StudioColor::accentCoral, transport);
    m_current->setObjectName(QStringLiteral("studio.player.current"));
    m_total = new StudioLabel(QString(), digits, StudioColor::dimText, transport);
    m_total->setObjectName(QStringLiteral("studio.player.total"));
    left->addWidget(m_current);
    left->addWidget(new StudioLabel(QStringLiteral("/"), digits, StudioColor::mutedGrey, transport));
    left->addWidget(m_total);
    left->addStretch(1);
    // The left and right groups have the same stretch, which keeps the buttons between them in the
    // middle while the timecodes and the shape label change width.
    row->addLayout(left, 1);

    auto *centre = new QHBoxLayout;
    centre->setSpacing(4);
    // Each call adds its button to the row at once, so the order of the calls is the order on
    // screen; the play button is added by hand between two of them.
    auto tool = [&](const char *symbol, const char *tip, const char *name, std::function<void()> action) {
        auto *button = new StudioTool(QString::fromLatin1(symbol), QString::fromUtf8(tip), transport);
        button->setObjectName(QString::fromLatin1(name));
        connect(button, &QAbstractButton::clicked, this, std::move(action));
        centre->addWidget(button);
        return button;
    };
    tool("backward.end.fill", "Start  Home", "studio.player.start", [this] {
        if (m_document)
            m_document->seek(0);
    });
    tool("backward.frame.fill", "Previous frame  ←", "studio.player.previous", [this] {
        if (m_document)
            m_document->step(-1);
    });
    m_play = new QPushButton(transport);
    m_play->setObjectName(QStringLiteral("studio.player.play"));
    m_play->setFixedSize(34, 28);
    m_play->setFlat(true);
    // A focused push button would take Space as a click on itself; without focus a click also
    // leaves the keyboard where it was.
    m_play->setFocusPolicy(Qt::NoFocus);
    m_play->setToolTip(studioText(QStringLiteral("Play / pause  Space")));
    connect(m_play, &QPushButton::clicked, this, [this] {
        if (m_document)
            m_document->togglePlayback();
    });
    centre->addWidget(m_play);
    tool("forward.frame.fill", "Next frame  →", "studio.player.next", [this] {
        if (m_document)
            m_document->step(1);
    });
    tool("forward.end.fill", "End  End", "studio.player.end", [this] {
        if (m_document)
            m_document->seek(m_document->totalDuration());
    });
    row->addLayout(centre);

    auto *right = new QHBoxLayout;
    right->setSpacing(6);
    right->addStretch(1);
    // The frame shapes, the film's own checked, and the first clip's shape.
    m_shapeLabel = new StudioLabel(QString(), uiFont(11.5, QFont::Medium), StudioColor::dimText, transport);
    m_shape = new PopoverMenu(
        [this] {
            QList<PopoverMenuItem> items;
            if (!m_document)
                return items;
            const QSizeF film = studioFilmSize(m_document->recipe());
            for (const StudioFrameShape &shape : studioFrameShapes()) {
                PopoverMenuItem item;
                item.title = shape.label;
                // Compares exact sizes, not ratios: a film of 1280 × 720 checks no shape although
                // it is 16:9, and one without an output size checks 16:9.
                item.checked = film == QSizeF(qreal(shape.width), qreal(shape.height));
                // The action holds its own copies of the document pointer and the shape, as the
                // loop variable is gone when it runs, and tests the pointer because the document
                // may be too.
                item.action = [document = m_document, shape] {
                    if (document)
                        document->setOutputSize(shape.width, shape.height);
                };
                items.append(item);
            }
            PopoverMenuItem original;
            original.title = studioText(QStringLiteral("Original (first clip)"));
            original.divider = true;
            original.disabled = m_document->recipe().segments.isEmpty();
            original.action = [document = m_document] {
                // Tested again although the entry is disabled without segments: the recipe may
                // have changed since the items were built, and front() needs a segment.
                if (!document || document->recipe().segments.isEmpty())
                    return;
                // As in dropFiles(), the values are parameters so that they last as long as the
                // coroutine does.
                [](QPointer<editlab::EditLabDocument> document, QString clip) -> QCoro::Task<> {
                    auto matching = document->matchOutputToClip(clip);
                    co_await matching;
                }(document, document->recipe().segments.front().file);
            };
            items.append(original);
            return items;
        },
        m_shapeLabel, transport);
    m_shape->setObjectName(QStringLiteral("studio.player.shape"));
    // Tab reaches the menu, but a click does not take the focus away from elsewhere.
    m_shape->setFocusPolicy(Qt::TabFocus);
    m_shape->setToolTip(studioText(QStringLiteral("Frame shape of the film")));
    right->addWidget(m_shape);
    m_bigger = new StudioTool(QStringLiteral("arrow.up.left.and.arrow.down.right"), QStringLiteral("Bigger player"),
                              transport);
    m_bigger->setObjectName(QStringLiteral("studio.player.bigger"));
    connect(m_bigger, &QAbstractButton::clicked, this, [this] {
        if (m_setPlayerOnly && m_playerOnly)
            m_setPlayerOnly(!m_playerOnly());
        // No document signal tells of this change, so the button's symbol and tip are renewed
        // here.
        refresh();
    });
    right->addWidget(m_bigger);
    row->addLayout(right, 1);
    column->addWidget(transport);

    connect(&document, &editlab::EditLabDocument::previewChanged, this, &PlayerView::refresh);
    connect(&document, &editlab::EditLabDocument::recipeChanged, this, &PlayerView::refresh);
    connect(&document, &editlab::EditLabDocument::mediaFactsChanged, this, &PlayerView::refresh);
    // The labels were made empty and the play button without an icon; this first call fills them.
    refresh();
}

QString PlayerView::timecodes() const
{
    // Read back from the labels, so it is what the last refresh() put there and not the document's
    // time at this moment.
    return m_current->text() + QStringLiteral(" / ") + m_total->text();
}

void PlayerView::refresh()
{
    if (!m_document)
        return;
    // One rate for both timecodes, so that they match at the end of the film.
    const int fps = studioFilmFps(m_document->recipe());
    m_current->setKey(studioTimecode(m_document->currentTime(), fps));
    m_total->setKey(studioTimecode(m_document->totalDuration(), fps));
    m_status->setKey(m_document->previewStatus());
    m_play->setIcon(symbolIcon(m_document->isPlaying() ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"),
                               studioColor(StudioColor::strongText, this)));
    m_play->setAccessibleName(studioText(m_document->isPlaying() ? QStringLiteral("Pause") : QStringLiteral("Play")));
    m_shapeLabel->setKey(editlab::EditLabTexts::format(QStringLiteral("Ratio · %@"),
                                                       {studioText(m_document->outputAspectText())}));
    // Taken from the label's text, so it has to come after the label has been given its new key.
    m_shape->setAccessibleName(m_shapeLabel->text());
    // The text may now be longer or shorter, and the layout has to ask the button for its size
    // again.
    m_shape->updateGeometry();
    // An empty function counts as the ordinary layout with its panels.
    const bool only = m_playerOnly && m_playerOnly();
    m_bigger->setOn(only);
    // Symbol and tip name what a click will do next, while the lit state tells how things stand
    // now.
    m_bigger->setSymbol(only ? QStringLiteral("arrow.down.right.and.arrow.up.left")
                             : QStringLiteral("arrow.up.left.and.arrow.down.right"));
    m_bigger->setTip(only ? QStringLiteral("Show panels") : QStringLiteral("Bigger player"));
}

} // namespace tessary::editstudio
