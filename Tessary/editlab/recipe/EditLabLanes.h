#pragma once

#include "Tessary/editlab/recipe/EditRecipe.h"

#include <QString>

// The timeline's lanes: the keys of the recipe's `tracks` map and the lane number of each item, with the defaults
// and limits of its record. The timeline, the frame plan and the commands all ask here.
namespace tessary::editlab::lanes {

inline constexpr char kMain[] = "main";
inline constexpr char kMusic[] = "music";
inline constexpr char kCaption[] = "caption";
// The families of numbered lanes: a family, ".", the lane number in decimal ("text.0", "effect.-1").
inline constexpr char kText[] = "text";
inline constexpr char kEffect[] = "effect";
inline constexpr char kFilter[] = "filter";
inline constexpr char kLayer[] = "layer";
inline constexpr char kAudio[] = "audio";

// A sound cue: `track`, else 0 for a "voice" cue and 1 for any other; below 0 counts as 0.
[[nodiscard]] qint64 laneNumber(const EditRecipe::AudioCue &cue);
// An overlay other than a caption: `track`, absent or below 1 counting as 0.
[[nodiscard]] qint64 laneNumber(const EditRecipe::Overlay &overlay);
// A layer: `track`, absent or below 2 counting as 1.
[[nodiscard]] qint64 laneNumber(const EditRecipe::Layer &layer);
// An effect or an adjustment: `track`, absent counting as 0; a negative track is a lane of its own ("effect.-1"),
// drawn below the effects without a track.
[[nodiscard]] qint64 laneNumber(const EditRecipe::Effect &effect);
[[nodiscard]] qint64 laneNumber(const EditRecipe::Adjustment &adjustment);

// The key of lane `number` of a family: "text.0", "effect.-1".
[[nodiscard]] QString numberedLaneKey(const char *family, qint64 number);
// "audio.<n>", "caption" or "text.<n>", "layer.<n>", "effect.<n>", "filter.<n>".
[[nodiscard]] QString laneKey(const EditRecipe::AudioCue &cue);
[[nodiscard]] QString laneKey(const EditRecipe::Overlay &overlay);
[[nodiscard]] QString laneKey(const EditRecipe::Layer &layer);
[[nodiscard]] QString laneKey(const EditRecipe::Effect &effect);
[[nodiscard]] QString laneKey(const EditRecipe::Adjustment &adjustment);

} // namespace tessary::editlab::lanes
