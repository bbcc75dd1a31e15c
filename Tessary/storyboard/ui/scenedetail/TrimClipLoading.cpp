/*
 * Finds a source for a clip, then reads the clip's details from that source, with one cancellation
 * check between the two waits.
 */
#include "Tessary/storyboard/ui/scenedetail/TrimClipLoading.h"

#include "Tessary/media/ClipCache.h"

namespace tessary {

QCoro::Task<TrimClipLoad> loadTrimClip(QUrl clip, double fallbackDuration, CancellationToken token)
{
    TrimClipLoad load;
    const std::optional<QUrl> local = co_await ClipCache::shared().localFile(clip);
    load.source = local.value_or(clip);
    // Cancelled here, the result carries the source but default details.
    if (token.isCancelled())
        co_return load;
    load.info = co_await mediacache::loadClipInfo(load.source, fallbackDuration, token);
    co_return load;
}

} // namespace tessary
