#pragma once

#include "Tessary/platform/async/Cancellation.h"

#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QSize>
#include <QUrl>

#include <vector>

namespace tessary::mediacache {

// What a clip cutter learns of its clip before it can edit it: the length (seconds), the frame rate and a strip of
// pictures in time order.
struct ClipInfo {
    double duration = 0;
    double frameRate = 24;
    QList<QImage> thumbnails;
};

// The strip: this many pictures, each from the middle of its share of the clip, inside this box.
inline constexpr int kClipThumbnailCount = 30;
inline constexpr QSize kClipThumbnailBox{200, 120};
// The frame rate assumed when the clip names none (or one of 1 or less).
inline constexpr double kFallbackFrameRate = 24;

// The times of the strip's pictures over a clip of `duration` seconds: (i + 0.5) × duration ÷ count.
[[nodiscard]] std::vector<double> clipThumbnailTimes(double duration, int count = kClipThumbnailCount);

// What can be read of a clip (a file or a web address): its length (the fallback when it is not a positive finite
// number or cannot be read), its frame rate and its pictures, upright, read forward through one reader. A picture
// that cannot be made is left out. Blocking; stopped by the token (what was read until then is returned).
[[nodiscard]] ClipInfo readClipInfo(const QUrl &clip, double fallbackDuration, const CancellationToken &token);
// The same on a worker thread.
QCoro::Task<ClipInfo> loadClipInfo(QUrl clip, double fallbackDuration, CancellationToken token);

} // namespace tessary::mediacache
