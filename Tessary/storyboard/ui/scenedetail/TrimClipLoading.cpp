#include "Tessary/storyboard/ui/scenedetail/TrimClipLoading.h"

#include "Tessary/media/ClipCache.h"
#include "Tessary/media/FrameGrabber.h"
#include "Tessary/media/SoundDuration.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QCoroFuture>

#include <cmath>

namespace tessary {

std::vector<double> trimThumbnailTimes(double duration, int count)
{
    std::vector<double> times;
    if (!(duration > 0) || !std::isfinite(duration) || count <= 0)
        return times;
    times.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        times.push_back((i + 0.5) * duration / count);
    return times;
}

TrimClipInfo readTrimClipInfo(const QUrl &clip, double fallbackDuration, const CancellationToken &token)
{
    TrimClipInfo info;
    info.duration = fallbackDuration;
    info.frameRate = kTrimFallbackFrameRate;
    const auto usable = [](double seconds) { return std::isfinite(seconds) && seconds > 0; };
    try {
        mediacache::FrameGrabber::Options options;
        options.token = token;
        mediacache::FrameGrabber grabber(clip, options);
        if (usable(grabber.duration()))
            info.duration = grabber.duration();
        const double rate = grabber.frameRate();
        if (std::isfinite(rate) && rate > 1)
            info.frameRate = rate;
        for (const double time : trimThumbnailTimes(info.duration)) {
            if (token.isCancelled())
                break;
            if (std::optional<QImage> picture = grabber.frameAt(time, kTrimThumbnailBox))
                info.thumbnails.append(*picture);
        }
    } catch (const mediacache::FrameGrabError &) {
        // No picture to read: a sound-only file still tells its length.
        if (clip.isLocalFile() && !token.isCancelled()) {
            if (const std::optional<double> sound = mediacache::soundDuration(clip.toLocalFile()); sound && usable(*sound))
                info.duration = *sound;
        }
    }
    return info;
}

QCoro::Task<TrimClipInfo> loadTrimClipInfo(QUrl clip, double fallbackDuration, CancellationToken token)
{
    co_return co_await QtConcurrent::run(
        [clip, fallbackDuration, token] { return readTrimClipInfo(clip, fallbackDuration, token); });
}

QCoro::Task<TrimClipLoad> loadTrimClip(QUrl clip, double fallbackDuration, CancellationToken token)
{
    TrimClipLoad load;
    const std::optional<QUrl> local = co_await ClipCache::shared().localFile(clip);
    load.source = local.value_or(clip);
    if (token.isCancelled())
        co_return load;
    load.info = co_await loadTrimClipInfo(load.source, fallbackDuration, token);
    co_return load;
}

} // namespace tessary
