/*
 * Reads a clip's display size or a single frame on a worker thread and hands it back through a
 * coroutine. Both public methods start a plain helper with QtConcurrent and await its future; the
 * helpers turn an EditLabError into an empty result.
 */
#include "Tessary/editlab/document/EditLabMediaJobs.h"

#include "Tessary/editlab/media/FrameGrabber.h"
#include "Tessary/editlab/media/MediaProbe.h"
#include "Tessary/editlab/media/MediaTime.h"
#include "Tessary/editlab/recipe/EditLabError.h"

#include <QFuture>
#include <qcoro/qcorofuture.h>
#include <QtConcurrent/QtConcurrentRun>

namespace tessary::editlab {

namespace {

std::optional<QImage> grabFrame(const QString &file, double seconds)
{
    try {
        // No size limit: a freeze frame keeps the clip's full picture.
        FrameGrabber grabber(file, QSize(), true);
        std::optional<VideoFrame> frame = grabber.grab(ticksFromSeconds(seconds), 0, 0);
        // A frame can arrive with a null image, which counts as no frame, so a returned picture is
        // never null.
        if (!frame || frame->image.isNull())
            return std::nullopt;
        return frame->image;
    } catch (const EditLabError &) {
        return std::nullopt;
    }
}

std::optional<QSize> probedDisplaySize(const QString &file)
{
    try {
        const MediaFacts facts = MediaProbe::probe(file);
        if (!facts.hasVideo)
            return std::nullopt;
        return facts.displaySize();
    } catch (const EditLabError &) {
        return std::nullopt;
    }
}

} // namespace

QCoro::Task<std::optional<QSize>> MediaClipProbe::displaySize(QString file)
{
    // The worker holds its own copy of the path and so does not depend on the coroutine's
    // parameter staying alive.
    QFuture<std::optional<QSize>> probing = QtConcurrent::run([file] { return probedDisplaySize(file); });
    std::optional<QSize> size = co_await probing;
    co_return size;
}

QCoro::Task<std::optional<QImage>> MediaFrameGrabber::grabExactFrame(QString file, double seconds)
{
    QFuture<std::optional<QImage>> grabbing = QtConcurrent::run([file, seconds] { return grabFrame(file, seconds); });
    // Awaiting suspends the coroutine instead of blocking the calling thread.
    std::optional<QImage> image = co_await grabbing;
    co_return image;
}

} // namespace tessary::editlab
