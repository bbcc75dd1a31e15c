#pragma once

#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/generation/data/TrackEngine.h"

#include <QString>

#include <optional>
#include <vector>

namespace tessary {

// A play time as minutes and two-digit seconds ("3:07", "60:00": minutes are never folded into hours), rounded
// to the nearest second. Anything but a finite number above zero gives "0:00".
[[nodiscard]] QString formatTrackTime(double seconds);

// The track's title, or "Untitled" in the interface language when it has none.
[[nodiscard]] QString trackTitle(const GeneratedAsset &track);

// The engine version a music-service track was made with ("v4.5", "v5 · Sound" for its sound engine); none for
// other engines and for engines without a version suffix.
[[nodiscard]] std::optional<QString> musicVersionLabel(const GeneratedAsset &track);

// The two variants one music request returns, paired: a titled track joins the first group that still holds one
// track of the same title made at most 120 s apart; any other track starts a group of its own. Groups keep the
// order they were started in and hold one or two tracks.
[[nodiscard]] std::vector<std::vector<GeneratedAsset>> musicVariantGroups(const std::vector<GeneratedAsset> &tracks);

} // namespace tessary
