#pragma once

#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/storyboard/ui/scenedetail/TrimSheetModel.h"

#include <QCoroTask>
#include <QSize>
#include <QUrl>

namespace tessary {

// The strip of the clip cutter: this many pictures, each from the middle of its share of the clip, inside this box.
inline constexpr int kTrimThumbnailCount = 30;
inline constexpr QSize kTrimThumbnailBox{200, 120};
// The frame rate assumed when the clip names none (or one of 1 or less).
inline constexpr double kTrimFallbackFrameRate = 24;

// The times of the strip's pictures over a clip of `duration` seconds: (i + 0.5) × duration ÷ count.
[[nodiscard]] std::vector<double> trimThumbnailTimes(double duration, int count = kTrimThumbnailCount);

// What the cutter reads of a clip (a file or a web address): its length (the fallback when it is not a positive
// finite number or cannot be read), its frame rate and its pictures, upright. A picture that cannot be made is left
// out. Blocking; stopped by the token (what was read until then is returned).
[[nodiscard]] TrimClipInfo readTrimClipInfo(const QUrl &clip, double fallbackDuration, const CancellationToken &token);
// The same on a worker thread.
QCoro::Task<TrimClipInfo> loadTrimClipInfo(QUrl clip, double fallbackDuration, CancellationToken token);
// The clip cache's local copy of the clip (the address itself when it cannot be had) and what can be read of it.
QCoro::Task<TrimClipLoad> loadTrimClip(QUrl clip, double fallbackDuration, CancellationToken token);

} // namespace tessary
