#pragma once

#include "Tessary/config/CreationKind.h"
#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/generation/data/PendingGeneration.h"

#include <QDateTime>
#include <QString>

#include <vector>

namespace tessary {

class AppModel;

// The time from `since` to `now` as minutes and seconds ("1:15"); minutes are not wrapped into hours ("75:00"),
// and a start in the future reads "0:00".
[[nodiscard]] QString formatElapsed(const QDateTime &since, const QDateTime &now);
// How long work of a kind usually takes ("usually about 3 min"), in the interface language.
[[nodiscard]] QString usualDurationText(CreationKind kind, const QString &language);
// What a running generation is called: its prompt, else its kind's name.
[[nodiscard]] QString runningLabel(const PendingGeneration &pending);

// The running generations of the recovery queue that were not started for a storyboard scene, in queue order;
// those whose status could not be read to the end (stalled, waiting for Check again) are not running.
[[nodiscard]] std::vector<PendingGeneration> standalonePendingGenerations(const AppModel &model);
// How long finished work stays listed, and how much of it.
inline constexpr qint64 kRecentlyFinishedSeconds = 900;
inline constexpr std::size_t kRecentlyFinishedCount = 4;
// The first four library assets made in the last 15 minutes (strictly) that are no longer processing.
[[nodiscard]] std::vector<GeneratedAsset> recentlyFinishedAssets(const std::vector<GeneratedAsset> &assets, const QDateTime &now);
[[nodiscard]] std::vector<GeneratedAsset> recentlyFinishedAssets(const AppModel &model);

// The ready banner's title key (the ready notice's, "Image ready" for a piece of unknown kind) and its open button's
// ("Watch" for a video, else "Open").
[[nodiscard]] QString readyBannerTitle(const GeneratedAsset &asset);
[[nodiscard]] QString readyBannerOpenText(MediaKind kind);

} // namespace tessary
