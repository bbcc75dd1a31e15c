/*
 * Gathers a clip's length, frame rate and thumbnail strip through one frame grabber. The result
 * starts from fallback values, and each is replaced only by a usable reading, so a clip that
 * cannot be opened still gives a filled answer. The blocking read does all the work; the coroutine
 * runs it on Qt's global thread pool and hands back its result.
 */
#include "Tessary/media/ClipInfo.h"

#include "Tessary/media/FrameGrabber.h"
#include "Tessary/media/SoundDuration.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace tessary::mediacache {

std::vector<double> clipThumbnailTimes(double duration, int count)
{
    std::vector<double> times;
    // Written as a negation so that NaN, which fails every comparison, is turned away too.
    if (!(duration > 0) || !std::isfinite(duration) || count <= 0)
        return times;
    times.reserve(size_t(count));
    // Ten seconds in 5 pictures gives 1, 3, 5, 7 and 9, so neither the very first nor the very
    // last instant is asked for.
    for (int i = 0; i < count; ++i)
        times.push_back((i + 0.5) * duration / count);
    return times;
}

ClipInfo readClipInfo(const QUrl &clip, double fallbackDuration, const CancellationToken &token)
{
    ClipInfo info;
    info.duration = fallbackDuration;
    info.frameRate = kFallbackFrameRate;
    const auto usable = [](double seconds) { return std::isfinite(seconds) && seconds > 0; };
    try {
        FrameGrabber::Options options;
        options.token = token;
        FrameGrabber grabber(clip, options);
        if (usable(grabber.duration()))
            info.duration = grabber.duration();
        const double rate = grabber.frameRate();
        if (std::isfinite(rate) && rate > 1)
            info.frameRate = rate;
        // The length must be settled by now, since the times are spread over it; a fallback of 0
        // gives no times and so no pictures.
        for (const double time : clipThumbnailTimes(info.duration)) {
            if (token.isCancelled())
                break;
            if (std::optional<QImage> picture = grabber.frameAt(time, kClipThumbnailBox))
                info.thumbnails.append(*picture);
        }
    } catch (const FrameGrabError &) {
        // No picture to read: a sound-only file still tells its length.
        if (clip.isLocalFile() && !token.isCancelled()) {
            if (const std::optional<double> sound = soundDuration(clip.toLocalFile()); sound && usable(*sound))
                info.duration = *sound;
        }
    }
    return info;
}

QCoro::Task<ClipInfo> loadClipInfo(QUrl clip, double fallbackDuration, CancellationToken token)
{
    co_return co_await QtConcurrent::run(
        [clip, fallbackDuration, token] { return readClipInfo(clip, fallbackDuration, token); });
}

} // namespace tessary::mediacache
