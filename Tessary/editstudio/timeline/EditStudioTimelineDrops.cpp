/*
 * Turns drags over the timeline canvas into edits of the document. The drag events share
 * m_dropTargeted and m_dropX, which hold whether a drop is being offered and at which x. A drop
 * goes one of two ways: a studio item is placed at once through placeDroppedItem, while plain
 * files pass through dropFiles, which imports them first and then places them one after another.
 * Both ways use the lane under the pointer and a time worked out from canvas x.
 */
#include "Tessary/editstudio/timeline/EditStudioTimeline.h"

#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/document/EditStudioDrag.h"
#include "Tessary/editstudio/timeline/EditStudioTimelineParts.h"
#include "Tessary/editstudio/timeline/TimelineContent.h"
#include "Tessary/editstudio/timeline/TimelineRules.h"

#include <QDragEnterEvent>
#include <QMimeData>

namespace tessary::editstudio {

using namespace timelineparts;

void TimelineCanvas::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *data = event->mimeData();
    // Without URLs or a studio item the drag is refused, and m_dropTargeted keeps its value.
    if (!data->hasUrls() && !editlab::EditStudioDrag::isPresent(data)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    m_dropTargeted = true;
    m_dropX = event->position().x();
    viewport()->update();
}

void TimelineCanvas::dragMoveEvent(QDragMoveEvent *event)
{
    if (m_dropTargeted)
        m_dropX = event->position().x();
    event->acceptProposedAction();
    viewport()->update();
}

void TimelineCanvas::dragLeaveEvent(QDragLeaveEvent *)
{
    m_dropTargeted = false;
    m_dropX.reset();
    viewport()->update();
}

void TimelineCanvas::dropEvent(QDropEvent *event)
{
    // Qt sends no leave event after a drop, so the drag state is cleared here, ahead of each early
    // return.
    m_dropTargeted = false;
    m_dropX.reset();
    viewport()->update();
    if (!m_document)
        return;
    const QMimeData *data = event->mimeData();
    event->acceptProposedAction();
    const QPointF at = toCanvas(event->position());
    if (editlab::EditStudioDrag::isPresent(data)) {
        const std::optional<editlab::EditStudioDragItem> item = editlab::EditStudioDrag::load(data);
        if (!item)
            return;
        const QList<TimelineLayout::Lane> &lanes = m_content.lanes();
        const std::optional<qsizetype> hit = rules::laneAt(lanes, at.y());
        const rules::ItemLane lane = rules::studioItemLane(hit ? std::optional(lanes[*hit]) : std::nullopt,
                                                           at.y() >= rules::mainLaneTop(lanes));
        editlab::EditStudioDrop drop;
        drop.lane = lane.lane;
        drop.track = lane.track;
        // Canvas x divided by m_pps gives seconds: x 150 at 50 gives 3.0, and a drop left of zero
        // lands at 0.
        drop.time = std::max(0.0, at.x() / m_pps);
        editlab::placeDroppedItem(*m_document, *item, drop);
        return;
    }
    dropFiles(editlab::EditStudioDrag::droppedFiles(data), event->position());
}

void TimelineCanvas::dropFiles(const QStringList &files, const QPointF &point)
{
    if (!m_document)
        return;
    const QPointF at = toCanvas(point);
    const QList<TimelineLayout::Lane> &lanes = m_content.lanes();
    const std::optional<qsizetype> hit = rules::laneAt(lanes, at.y());
    const std::optional<TimelineLayout::Lane> lane = hit ? std::optional(lanes[*hit]) : std::nullopt;
    const bool belowMainTop = at.y() >= rules::mainLaneTop(lanes);
    const double time = std::max(0.0, at.x() / m_pps);
    // The lambda captures nothing because its closure is gone once this call returns. Parameters
    // are copied into the coroutine's frame and outlive each co_await; the QPointer tells whether
    // the document does too.
    [](QPointer<EditLabDocument> document, QStringList files, std::optional<TimelineLayout::Lane> lane,
       bool belowMainTop, double time) -> QCoro::Task<> {
        auto importing = document->importMedia(files);
        // Only what the import took is placed: the rest it says why it left out.
        files = co_await importing;
        for (qsizetype i = 0; i < files.size(); ++i) {
            if (!document)
                co_return;
            // Files dropped together are staggered by half a second: a drop at 2.0 gives 2.0, 2.5
            // and 3.0.
            const double t = time + 0.5 * double(i);
            const rules::FilePlacement placement = rules::filePlacement(files[i], lane, belowMainTop);
            switch (placement.kind) {
            case rules::FilePlacement::Kind::sound:
                document->addSound(files[i], placement.track, QStringLiteral("sfx"), t);
                break;
            case rules::FilePlacement::Kind::music:
                document->setMusic(files[i]);
                break;
            case rules::FilePlacement::Kind::layer:
                document->addLayers(files[i], placement.track, t);
                break;
            case rules::FilePlacement::Kind::clip: {
                // Each insert is awaited before the next file, so the next index is worked out
                // from a recipe that already holds this clip.
                auto inserting = document->insertClips(
                    {files[i]}, rules::clipInsertIndex(document->recipe(), document->placements(), t));
                co_await inserting;
                break;
            }
            }
        }
    }(m_document, files, lane, belowMainTop, time);
}

} // namespace tessary::editstudio
