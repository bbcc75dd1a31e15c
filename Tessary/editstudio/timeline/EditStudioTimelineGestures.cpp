/*
 * Drives the canvas's mouse, menu, Escape, wheel and pinch input. A left press picks a mode in
 * m_press, and the move and release handlers act by that mode. A block move lives in m_move and a
 * trim in m_trim; both are only previewed while the pointer moves, and the recipe is edited once,
 * at release, inside a document gesture. While either one runs, an event filter on qApp watches
 * for Escape and for the window losing activation, so each way out of a gesture has to remove that
 * filter again. Zooming is only requested through a signal.
 */
#include "Tessary/editstudio/timeline/EditStudioTimeline.h"

#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/document/EditStudioLive.h"
#include "Tessary/editstudio/kit/StudioColors.h"
#include "Tessary/editstudio/timeline/EditStudioTimelineParts.h"
#include "Tessary/editstudio/timeline/TimelineContent.h"
#include "Tessary/editstudio/timeline/TimelineDrags.h"
#include "Tessary/editstudio/timeline/TimelineRules.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QNativeGestureEvent>

#include <cmath>

namespace tessary::editstudio {

using namespace timelineparts;

// The order of the tests decides what a press means: ruler, transition, trim edge, block, then
// bare lane or empty space. Trim edges lie inside their blocks, so they have to be tried before
// the block itself.
void TimelineCanvas::mousePressEvent(QMouseEvent *event)
{
    if (!m_document || event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const QPointF point = event->position();
    m_press = Press::none;
    m_marquee.reset();
    if (point.y() < rules::kRulerHeight) {
        // A press within 5 px of a marker jumps to it and leaves m_press at none, so dragging on
        // from there does not scrub.
        for (const double marker : m_document->recipe().markers.value_or(QList<double>())) {
            if (std::abs(point.x() - viewX(marker)) <= 5) {
                m_document->seek(marker);
                return;
            }
        }
        m_press = Press::ruler;
        m_document->scrub(std::max(0.0, toCanvas(point).x() / m_pps));
        return;
    }
    if (const std::optional<qsizetype> cut = transitionAt(point)) {
        m_document->setSelection(EditLabSelection::transition(*cut));
        return;
    }
    if (const std::optional<std::pair<TimelineItem, bool>> edge = trimEdgeAt(toCanvas(point))) {
        m_document->setSelection(edge->first.selection);
        // The origin is taken once at the press, and each later step is worked out from it.
        // Without an origin the block is still selected but no trim starts.
        if (std::optional<timeline::TrimOrigin> origin = timeline::trimOrigin(*m_document, edge->first)) {
            m_trim = Trim{edge->first, edge->second, toCanvas(point), *origin, std::nullopt};
            m_press = Press::trim;
            // The filter sits on qApp so that Escape is seen whichever widget has the focus.
            // endTrim and cancelTrim take it off again.
            qApp->installEventFilter(this);
        }
        return;
    }
    if (const std::optional<EditLabSelection> item = itemAt(point)) {
        if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))
            m_document->extendSelection(*item);
        else
            m_document->setSelection(*item);
        // The block may be moved from here, unless its lane is locked or is the music bed's.
        const QPointF at = toCanvas(point);
        const std::optional<qsizetype> lane = rules::laneAt(m_content.lanes(), at.y());
        if (!lane)
            return;
        const TimelineLayout::Lane &row = m_content.lanes()[*lane];
        // The selection above has already happened, so a locked or music block can be selected but
        // not dragged.
        if (row.kind == Kind::music || flag(m_document->recipe(), row.id(), &EditRecipe::TrackState::locked))
            return;
        for (const TimelineItem &shownItem : m_content.items(*lane)) {
            if (shownItem.selection == *item) {
                // The move is only armed here. It starts in followMove once the pointer has gone
                // far enough, so a plain click never moves the block.
                m_move = Move{shownItem, *lane, at, QPointF(), false};
                m_press = Press::item;
            }
        }
        return;
    }
    // Kept in canvas coordinates, the same as the points later compared with it in the move
    // handler.
    m_pressPoint = toCanvas(point);
    const std::optional<qsizetype> lane = rules::laneAt(m_content.lanes(), m_pressPoint.y());
    m_press = lane ? Press::lane : Press::empty;
}

void TimelineCanvas::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_document)
        return;
    const QPointF at = toCanvas(event->position());
    if (m_press == Press::none) {
        // A hovered block shows its trim grips.
        setHovered(itemAt(event->position()));
        // Over a block's end the pointer shows that it trims.
        if (trimEdgeAt(at))
            viewport()->setCursor(Qt::SizeHorCursor);
        else
            viewport()->unsetCursor();
    }
    // A move that arrives without the button missed its release (a panel or a sheet took it): the gesture ends.
    if ((m_press == Press::item || m_press == Press::trim) && !(event->buttons() & Qt::LeftButton)) {
        // Only moves and trims end this way; a ruler or marquee press carries on.
        cancelGesture();
        return;
    }
    switch (m_press) {
    case Press::item:
        followMove(at);
        return;
    case Press::trim:
        followTrim(at);
        return;
    case Press::ruler:
        m_document->scrub(std::max(0.0, at.x() / m_pps));
        return;
    case Press::lane:
    case Press::empty: {
        // Below 4 px the press still counts as a click: an offset of (3, 2) is about 3.6 and
        // waits, (3, 3) is about 4.2 and opens the marquee. Once open, it stays open even if the
        // pointer returns to the start.
        if (!m_marquee && std::hypot(at.x() - m_pressPoint.x(), at.y() - m_pressPoint.y()) < 4)
            return;
        double y0 = m_pressPoint.y();
        double y1 = at.y();
        if (m_press == Press::empty) {
            // From the free band the rubber band never reaches into the ruler.
            y0 = std::max(y0, rules::kRulerHeight);
            y1 = std::max(y1, rules::kRulerHeight);
        }
        // The corners are sorted, so dragging up or to the left still gives a rectangle with
        // positive width and height.
        m_marquee = QRectF(std::min(m_pressPoint.x(), at.x()), std::min(y0, y1), std::abs(at.x() - m_pressPoint.x()),
                           std::abs(y1 - y0));
        viewport()->update();
        return;
    }
    case Press::none:
        return;
    }
}

void TimelineCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_document)
        return;
    // The mode is cleared before any work is done. After a cancelled gesture it is already none,
    // so the release that follows changes nothing.
    const Press press = std::exchange(m_press, Press::none);
    const QPointF at = toCanvas(event->position());
    if (press == Press::item) {
        // The release position is applied first, so the drop is right even if no move event
        // arrived there.
        followMove(at);
        endMove();
        return;
    }
    if (press == Press::trim) {
        followTrim(at);
        endTrim();
        return;
    }
    if (press == Press::ruler) {
        m_document->seek(std::max(0.0, at.x() / m_pps));
        return;
    }
    if (press != Press::lane && press != Press::empty)
        return;
    if (m_marquee) {
        const QRectF rect = *m_marquee;
        m_marquee.reset();
        selectInMarquee(rect);
        viewport()->update();
        return;
    }
    // A press without a marquee was a click beside the blocks: it selects the project, and on a
    // lane it also seeks to where the press began.
    m_document->setSelection(EditLabSelection::project());
    if (press == Press::lane)
        m_document->seek(m_pressPoint.x() / m_pps);
}

// Empty until the drag has passed its start distance, so a block that is merely pressed is not
// reported as moving.
std::optional<std::pair<EditLabSelection, QPointF>> TimelineCanvas::moving() const
{
    if (!m_move || !m_move->started)
        return std::nullopt;
    return std::pair{m_move->item.selection, m_move->drag};
}

// The offset is measured from the press, not from the previous event, so snapping at one step
// leaves no error in the next.
void TimelineCanvas::followMove(const QPointF &at)
{
    if (!m_move || !m_document)
        return;
    const QPointF delta = at - m_move->press;
    if (!m_move->started && std::hypot(delta.x(), delta.y()) < rules::kMoveStartPoints)
        return;
    // Installed once, at the start. endMove and cancelMove remove the filter only when started is
    // set, so the two must change together.
    if (!m_move->started)
        qApp->installEventFilter(this);
    m_move->started = true;
    const TimelineLayout::Lane &lane = m_content.lanes().value(m_move->lane);
    const TimelineItem &item = m_move->item;
    double dx = delta.x();
    // Clips of the main lane are reordered rather than dropped at a time, so they do not snap.
    if (m_snapping && lane.kind != Kind::main) {
        QList<QList<TimelineItem>> laneItems;
        for (qsizetype i = 0; i < m_content.lanes().size(); ++i)
            laneItems.append(m_content.items(i));
        const QList<double> targets =
            rules::snapTargets(m_document->currentTime(), m_document->placements(), laneItems, item.selection);
        // Snapping works in seconds and is turned back into pixels. With a start of 2.0, a drag of
        // 95 px at 100 px per second proposes 2.95; if that snaps to 3.0, dx becomes 100.
        const double snapped = rules::snappedStart(item.start + dx / m_pps, item.length, targets, m_pps);
        dx = (snapped - item.start) * m_pps;
    }
    // A main lane clip slides only sideways; other blocks keep their vertical offset, from which
    // endMove picks the target track.
    m_move->drag = QPointF(dx, lane.kind == Kind::main ? 0 : delta.y());
    viewport()->update();
}

void TimelineCanvas::endMove()
{
    // m_move is emptied before the document is edited, so moving() already reports nothing when
    // the edit takes effect.
    const std::optional<Move> move = std::exchange(m_move, std::nullopt);
    viewport()->update();
    if (move && move->started)
        qApp->removeEventFilter(this);
    if (!move || !move->started || !m_document)
        return;
    const TimelineItem &item = move->item;
    const EditLabSelection target = item.selection;
    // One loud gesture: the move is one undo step of its own, never merged with an edit before it.
    m_document->beginGesture(false);
    if (target.kind() == EditLabSelection::Kind::segment) {
        // The clip's new place follows from its dragged centre. A clip at 4 s lasting 2 s, dragged
        // 150 px at 50 px per second, has its centre at 4 + 1 + 3 = 8 s.
        const double centre = item.start + item.length * 0.5 + move->drag.x() / m_pps;
        const qsizetype to = rules::reorderIndex(m_document->placements(), target.index(), centre);
        if (to != target.index())
            m_document->moveSegment(target.index(), to);
    } else {
        const TimelineLayout::Lane lane = m_content.lanes().value(move->lane);
        m_document->moveItem(target.index(), rules::dropTime(item.start, move->drag.x(), m_pps),
                             rules::targetTrack(m_content.lanes(), lane, move->drag.y()), target.kind());
    }
    m_document->endGesture();
}

// The menu works on the block under the pointer and does not change the selection. Elsewhere the
// event goes to the base class.
void TimelineCanvas::contextMenuEvent(QContextMenuEvent *event)
{
    const std::optional<EditLabSelection> item = m_document ? itemAt(event->pos()) : std::nullopt;
    if (!item) {
        QAbstractScrollArea::contextMenuEvent(event);
        return;
    }
    auto *menu = new QMenu(this);
    // popup() returns at once, so the menu has to delete itself on closing. For the same reason
    // the actions below hold the target by value and the document by a weak pointer.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("studio.timeline.itemMenu"));
    QPointer<editlab::EditLabDocument> weak(m_document);
    for (const rules::ItemCommand command : rules::itemCommands(*item)) {
        if (command == rules::ItemCommand::remove)
            menu->addSeparator();
        QAction *action = menu->addAction(studioText(rules::itemCommandText(command)));
        // The keys are shown as the menu bar's Edit menu has them; they act there, not here.
        if (const QString keys = rules::itemCommandKeys(command); !keys.isEmpty()) {
            action->setShortcut(QKeySequence(keys));
            action->setShortcutContext(Qt::WidgetShortcut);
            action->setShortcutVisibleInContextMenu(true);
        }
        connect(action, &QAction::triggered, this, [weak, target = *item, command] {
            if (weak)
                rules::runItemCommand(*weak, target, command);
        });
    }
    menu->popup(event->globalPos());
    event->accept();
}

// Returning true swallows the Escape key. Other events are passed on, even when they cancel the
// gesture.
bool TimelineCanvas::eventFilter(QObject *watched, QEvent *event)
{
    // While a move or a trim runs Escape ends it where it began (before the Studio's own keys see it): the project
    // stays.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        if (m_move) {
            cancelMove();
            return true;
        }
        if (m_trim) {
            cancelTrim();
            return true;
        }
    }
    // The window the gesture runs in gave way to another (a sheet, a panel, another program).
    if (event->type() == QEvent::WindowDeactivate && watched == window())
        cancelGesture();
    return QAbstractScrollArea::eventFilter(watched, event);
}

std::optional<std::pair<EditLabSelection, bool>> TimelineCanvas::trimming() const
{
    if (!m_trim)
        return std::nullopt;
    return std::pair{m_trim->item.selection, m_trim->leading};
}

// Gives the block whose end lies under a canvas point, and true for its leading end. Music lanes,
// locked lanes and points outside a lane's content height have no trim edges.
std::optional<std::pair<TimelineItem, bool>> TimelineCanvas::trimEdgeAt(const QPointF &at) const
{
    if (!m_document || at.y() < rules::kRulerHeight)
        return std::nullopt;
    const QList<TimelineLayout::Lane> &lanes = m_content.lanes();
    const std::optional<qsizetype> lane = rules::laneAt(lanes, at.y());
    if (!lane)
        return std::nullopt;
    const TimelineLayout::Lane &row = lanes[*lane];
    const double top = rules::laneTop(lanes, *lane) + 2;
    if (row.kind == Kind::music || at.y() < top || at.y() >= top + rules::laneContentHeight(row.kind) ||
        flag(m_document->recipe(), row.id(), &EditRecipe::TrackState::locked))
        return std::nullopt;
    const QList<TimelineItem> items = m_content.items(*lane);
    // Searched from the last item back, so where blocks overlap the later one wins.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        const TimelineItem item = shown(*it);
        const double left = (item.start + liveShift(row, item)) * m_pps;
        // A very short block still counts as 2 px wide, so it can be hit.
        const double right = left + std::max(item.length * m_pps, 2.0);
        if (at.x() < left || at.x() > right)
            continue;
        // Both handles of a narrow block: the nearer end.
        const double leftReach = std::min(left + timeline::kTrimHandleWidth, (left + right) / 2);
        const double rightReach = std::max(right - timeline::kTrimHandleWidth, (left + right) / 2);
        if (at.x() <= leftReach)
            return std::pair{*it, true};
        if (at.x() >= rightReach)
            return std::pair{*it, false};
        // The topmost block under the pointer settles the answer: a point in its middle does not
        // reach the edge of a block beneath it.
        return std::nullopt;
    }
    return std::nullopt;
}

// Keeps the edit to be made in pending and shows it through the document's live trim state. The
// recipe itself stays as it is until endTrim.
void TimelineCanvas::followTrim(const QPointF &at)
{
    if (!m_trim || !m_document)
        return;
    const double delta = (at.x() - m_trim->press.x()) / m_pps;
    // The first pixel is ignored, so a click on a handle makes no edit. Once a change is pending,
    // smaller distances count again and the edge can be brought back.
    if (!m_trim->pending && std::abs(at.x() - m_trim->press.x()) < 1)
        return;
    const EditLabSelection &item = m_trim->item.selection;
    // An empty result clears the pending change, and a release then edits nothing.
    m_trim->pending = timeline::trimChange(m_document->recipe(), item, m_trim->leading, delta, m_trim->origin);
    if (!m_trim->pending)
        return;
    const std::optional<editlab::EditStudioTrimLive::State> preview =
        timeline::trimPreview(*m_document, item, m_trim->leading, *m_trim->pending, m_trim->item.sourceStart);
    if (!preview)
        return;
    m_document->trimLive().setState(preview);
    if (item.kind() == EditLabSelection::Kind::segment) {
        // The change is tried on a copy of the recipe to find the frame at the new edge.
        EditRecipe trimmed = m_document->recipe();
        (*m_trim->pending)(trimmed);
        if (const auto edge = timeline::trimEdgeFrame(trimmed, item.index(), m_trim->leading,
                                                      m_document->sourceDurations()))
            m_document->showEdgeFrame(edge->first, edge->second);
    }
    viewport()->update();
}

void TimelineCanvas::endTrim()
{
    const std::optional<Trim> trim = std::exchange(m_trim, std::nullopt);
    if (trim)
        qApp->removeEventFilter(this);
    if (!m_document)
        return;
    editlab::EditStudioTrimLive &live = m_document->trimLive();
    if (trim && trim->pending) {
        // Read before the edit and before the live state is reset below, as it is needed once the
        // edit is done.
        const double shiftBefore = live.state() ? live.state()->shiftBefore : 0;
        m_document->beginGesture(false);
        m_document->editRecipe(*trim->pending);
        m_document->endGesture();
        // After a left trim of a clip it and the clips after it sit further left than the preview drew them.
        if (shiftBefore != 0)
            live.nudge(-shiftBefore * m_pps);
    }
    // The preview is cleared only after the edit, so the old length is not shown in between. This
    // also runs when nothing was pending.
    live.setEdgeFrame(QImage());
    live.setState(std::nullopt);
    viewport()->update();
}

// The recipe has not been touched during the trim, so dropping the live state is enough to bring
// the old view back.
void TimelineCanvas::cancelTrim()
{
    if (m_trim)
        qApp->removeEventFilter(this);
    m_trim.reset();
    m_press = Press::none;
    if (m_document) {
        m_document->trimLive().setEdgeFrame(QImage());
        m_document->trimLive().setState(std::nullopt);
    }
    viewport()->update();
}

// Can be called at any time and does nothing when no move or trim is running. Ruler scrubs and
// marquees are left alone.
void TimelineCanvas::cancelGesture()
{
    if (m_trim)
        cancelTrim();
    if (m_move)
        cancelMove();
    // Covers a press whose m_move or m_trim is already gone.
    if (m_press == Press::item || m_press == Press::trim)
        m_press = Press::none;
}

// Shared by event() and viewportEvent(), because focus belongs to the canvas while mouse presses
// reach the viewport.
bool TimelineCanvas::endsGesture(const QEvent &event)
{
    switch (event.type()) {
    case QEvent::FocusOut:
    case QEvent::UngrabMouse:
    case QEvent::WindowDeactivate:
    case QEvent::Hide:
        return true;
    default:
        return false;
    }
}

bool TimelineCanvas::event(QEvent *event)
{
    if (endsGesture(*event))
        cancelGesture();
    return QAbstractScrollArea::event(event);
}

// Nothing was written to the document during the drag, so forgetting the offset puts the block
// back.
void TimelineCanvas::cancelMove()
{
    if (m_move && m_move->started)
        qApp->removeEventFilter(this);
    m_move.reset();
    m_press = Press::none;
    viewport()->update();
}

void TimelineCanvas::wheelEvent(QWheelEvent *event)
{
    if (!(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    // Points where the device gives them, else the wheel's eighths of a degree as degrees.
    const QPointF delta = !event->pixelDelta().isNull() ? QPointF(event->pixelDelta())
                                                        : QPointF(event->angleDelta()) / 8.0;
    // With Alt held, Qt can report a vertical wheel as horizontal, so x is used when y is zero. A
    // usual wheel notch of 120 comes out as 15.
    const double amount = delta.y() != 0 ? delta.y() : delta.x();
    emit zoomRequested(rules::wheelZoomed(m_pps, amount));
    event->accept();
}

void TimelineCanvas::setHovered(const std::optional<EditLabSelection> &item)
{
    if (m_hovered == item)
        return;
    m_hovered = item;
    viewport()->update();
}

bool TimelineCanvas::viewportEvent(QEvent *event)
{
    // The viewport holds the mouse grab of a press.
    if (endsGesture(*event))
        cancelGesture();
    // During a press the hover is kept, even when the pointer leaves the viewport.
    if (event->type() == QEvent::Leave && m_press == Press::none)
        setHovered(std::nullopt);
    if (event->type() == QEvent::NativeGesture) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        switch (gesture->gestureType()) {
        case Qt::BeginNativeGesture:
            m_pinchOrigin = m_pps;
            m_pinchScale = 1;
            return true;
        case Qt::ZoomNativeGesture:
            // Some pinches may deliver a zoom step without a begin event, so the origin is set
            // here as well.
            if (!m_pinchOrigin) {
                m_pinchOrigin = m_pps;
                m_pinchScale = 1;
            }
            // Each event carries only its own change, so the steps are multiplied: two of 0.1 give
            // 1.21. The zoom is always worked out from the scale at the start of the pinch, not
            // from the current one.
            m_pinchScale *= 1 + gesture->value();
            emit zoomRequested(rules::pinchZoomed(*m_pinchOrigin, m_pinchScale));
            return true;
        case Qt::EndNativeGesture:
            m_pinchOrigin.reset();
            return true;
        default:
            break;
        }
    }
    return QAbstractScrollArea::viewportEvent(event);
}

} // namespace tessary::editstudio
