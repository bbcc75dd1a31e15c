#pragma once

#include "Tessary/editlab/recipe/EditRecipe.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Where new items go and how long items last on the timeline: frame snapping, the free-track rule of each family,
// the length rules of layers and sounds, the media a project uses and the reach of the items above the main track.
// The commands that add items, the canvas, the timeline and the inspector all ask here.
namespace tessary::editlab {

// The lengths and levels the length rules read: file lengths by recipe path, and waveform levels by recipe path
// (`kWaveformValuesPerSecond` a second).
struct MediaLengths {
    const QHash<QString, double> &sourceDurations;
    const QHash<QString, QList<float>> &waveforms;
};

inline constexpr double kWaveformValuesPerSecond = 50;
// Overlap that two items of one lane may have at either end without being in each other's way.
inline constexpr double kFreeTrackTolerance = 0.01;
// A new layer's length when its file's length is unknown, and a still layer's when it sets none.
inline constexpr double kDefaultLayerLength = 5;
// The length a new sound is taken to have in the lane search while its file's length is unknown.
inline constexpr double kUnknownSoundLength = 3;
inline constexpr double kShortestItemLength = 0.1;

// The frame rate new titles, effects and adjustments snap to: the output's rate (below 2 counting as 1), else 30.
[[nodiscard]] double snappingRate(const EditRecipe &recipe);
// `time` moved down to the start of its frame (a millionth of a frame of slack); below 0 (or not a number) is 0.
[[nodiscard]] double snappedTime(const EditRecipe &recipe, double time);

// A segment's speed as its picture plays: `speed` (1 when absent) limited to 0.1...8; not a number plays at 0.1.
[[nodiscard]] double segmentSpeed(const EditRecipe::Segment &segment);

// How long a layer shows: a still its `duration` (5 s when absent); a clip its trimmed span of the file's length
// (5 s when unknown) at its speed (limited to 0.1...8); at least 0.1 s.
[[nodiscard]] double layerLength(const EditRecipe::Layer &layer, const QHash<QString, double> &sourceDurations);
// How long a sound plays: its trimmed span of the file's length (else the waveform's length, else 0) at its speed
// (limited to 0.25...4); at least 0.1 s.
[[nodiscard]] double cueLength(const EditRecipe::AudioCue &cue, const MediaLengths &lengths);

// One occupied stretch of a lane.
struct LaneSpan {
    qint64 track = 0;
    double start = 0;
    double end = 0;
};

// The lowest track from `startTrack` up on which an item at `at` lasting `length` meets none of `spans` (touching
// or overlapping by up to 0.01 s at either end is allowed). The tracks of the spans in the way are collected first,
// so the cost is linear in the spans however many tracks are taken.
[[nodiscard]] qint64 lowestFreeTrack(const QList<LaneSpan> &spans, double at, double length, qint64 startTrack);

// The free track of each family: layers from track 1; titles (captions left out), effects and adjustments from the
// requested track or 0; sounds from lane 0.
[[nodiscard]] qint64 freeLayerTrack(const EditRecipe &recipe, const QHash<QString, double> &sourceDurations, double at,
                                    double length);
[[nodiscard]] qint64 freeTitleTrack(const EditRecipe &recipe, double at, double length,
                                    std::optional<qint64> requested);
[[nodiscard]] qint64 freeEffectTrack(const EditRecipe &recipe, double at, double length,
                                     std::optional<qint64> requested);
[[nodiscard]] qint64 freeAdjustmentTrack(const EditRecipe &recipe, double at, double length,
                                         std::optional<qint64> requested);
[[nodiscard]] qint64 freeSoundLane(const EditRecipe &recipe, const MediaLengths &lengths, double at, double length);

// Every media path the project uses: the media list as stored, then the files of the segments, layers, sounds and
// the music bed, each once.
[[nodiscard]] QList<QString> mediaFiles(const EditRecipe &recipe);
// Passes every file path the recipe holds through `rewrite`: the media list, the files of the segments, layers,
// sounds and the music bed, picture titles, the LUT files of every look, the film's output file and the files whose
// lengths it keeps.
void rewriteRecipePaths(EditRecipe &recipe, const std::function<QString(const QString &)> &rewrite);
// The length a file the project uses is taken to have while it is missing: the length the project keeps for it, else
// (a project written before it kept lengths) the furthest out point a clip or sound of it asks for, at least 5 s.
[[nodiscard]] double missingMediaLength(const EditRecipe &recipe, const QString &path);
// The latest end of the layers, overlays, sounds, effects and adjustments; 0 without any.
[[nodiscard]] double contentEnd(const EditRecipe &recipe, const MediaLengths &lengths);
// The cut (between segment i and i + 1) nearest to `time`, the earlier on a tie; none with fewer than two segments.
[[nodiscard]] std::optional<qsizetype> nearestCut(const QList<EditRecipe::Placement> &placements, double time);
// Where a clip dropped at `time` goes on the main track: the number of segments whose middle lies before it.
[[nodiscard]] qsizetype insertionIndexAt(const QList<EditRecipe::Placement> &placements, double time);

} // namespace tessary::editlab
