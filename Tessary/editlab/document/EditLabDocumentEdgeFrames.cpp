// The picture at a clip's edge while the edge is dragged on the timeline.

#include "Tessary/editlab/document/EditLabDocument.h"

#include "Tessary/editlab/recipe/EditLabMediaKinds.h"
#include "Tessary/editlab/render/RenderSize.h"

#include <algorithm>
#include <cmath>

namespace tessary::editlab {

// Runs one read at a time. Requests that come in meanwhile overwrite each other, so after a fast
// drag only the newest position is read next.
void EditLabDocument::showEdgeFrame(const QString &path, double seconds)
{
    const QString file = resolve(path);
    if (!isMoviePath(file))
        return;
    const std::shared_ptr<EditLabMediaReaders> readers = m_environment.mediaReaders;
    if (!readers)
        return;
    if (m_edgeBusy) {
        m_edgeNext = std::make_pair(path, seconds);
        return;
    }
    m_edgeBusy = true;
    // NaN, infinite and negative times all ask for the first picture.
    const double time = std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0;
    // One frame's length: 0.04 s at 25 frames per second.
    const double tolerance = 1.0 / double(renderFrameRateOf(m_recipe));
    (void)fetchEdgeFrame(QPointer<EditLabDocument>(this), readers, file, time, tolerance);
}

// The arguments are taken by value, so they live in the coroutine while it waits. The document is
// held weakly and may be gone when the picture arrives.
QCoro::Task<> EditLabDocument::fetchEdgeFrame(QPointer<EditLabDocument> document,
                                              std::shared_ptr<EditLabMediaReaders> readers, QString file,
                                              double seconds, double tolerance)
{
    auto grabbing = readers->readEdgeFrame(file, seconds, tolerance);
    const std::optional<QImage> picture = co_await grabbing;
    if (!document)
        co_return;
    // Must be cleared before the waiting request is started below, or that request would only be
    // queued again.
    document->m_edgeBusy = false;
    // The trim state decides: a picture that arrives after the drag ended is dropped.
    if (picture && document->m_trimLive->state())
        document->m_trimLive->setEdgeFrame(*picture);
    if (document->m_edgeNext) {
        // Copied out first, because the reset destroys the stored pair.
        const auto [path, time] = *document->m_edgeNext;
        document->m_edgeNext.reset();
        document->showEdgeFrame(path, time);
    }
}

} // namespace tessary::editlab
