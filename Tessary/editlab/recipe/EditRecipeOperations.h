#pragma once

#include "Tessary/editlab/recipe/EditLabSelection.h"
#include "Tessary/editlab/recipe/EditRecipe.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The named changes of a recipe, each a pure function on the copy the edit transaction hands it; the document runs
// each one as one undo step. A call that names no item (an index outside its list, an absent list where an item is
// needed) leaves the recipe as it was, so the transaction records nothing. Removals leave an emptied item list
// present; `markers` and `keyframes` become absent when emptied. Appends create their list.
namespace tessary::editlab::ops {

// How long a new effect or adjustment lasts.
inline constexpr double kNewItemDuration = 3;

// ---- Removing, moving, trimming ----
void removeSegment(EditRecipe &recipe, qsizetype index);
void removeLayer(EditRecipe &recipe, qsizetype index);
void removeOverlay(EditRecipe &recipe, qsizetype index);
void removeCue(EditRecipe &recipe, qsizetype index);
void removeEffect(EditRecipe &recipe, qsizetype index);
void removeAdjustment(EditRecipe &recipe, qsizetype index);
// Takes the segment out and puts it back at `to`, counted among the other segments (clamped to their range).
void moveSegment(EditRecipe &recipe, qsizetype from, qsizetype to);
// An exact copy right after the segment.
void duplicateSegment(EditRecipe &recipe, qsizetype index);
// The in point (`start`) or the out point of a segment, in source seconds, stored as given.
void trimSegment(EditRecipe &recipe, qsizetype index, bool start, double sourceTime);
// The same for a sound; trimming its start also moves it to `timelineTime` so its sound stays where it was.
void trimCue(EditRecipe &recipe, qsizetype index, bool start, double sourceTime, double timelineTime);
// The end of a timeline drag: the time goes to the item's `at` (a title's `start`); a given track is taken with the
// kind's floor (layers 1, the rest 0), except that a caption keeps its track. Only layers, overlays, cues, effects
// and adjustments move.
void moveItem(EditRecipe &recipe, qsizetype index, double time, std::optional<qint64> track,
              EditLabSelection::Kind kind);

// ---- Keyframes, placement, markers ----
// Adds `keyframe`, or with `remove` drops every keyframe less than `tolerance` from `localTime`, of a segment,
// layer or title; the list is kept in time order and becomes absent when empty.
void setKeyframe(EditRecipe &recipe, const EditRecipe::Keyframe &keyframe, bool remove, double localTime,
                 double tolerance, const EditLabSelection &item);
void placeOverlay(EditRecipe &recipe, qsizetype index, double x, double y);
// Removes the first marker less than 0.1 s from `time`, or adds one there; the list stays sorted.
void toggleMarker(EditRecipe &recipe, double time);
void clearMarkers(EditRecipe &recipe);

// ---- Clip, title and adjustment settings ----
void setDuckUnder(EditRecipe &recipe, double value, qsizetype segment);
// Every segment that is not a still gets the speed; within 0.01 of 1 the speed becomes absent.
void applySpeedToAllClips(EditRecipe &recipe, double speed);
void setAdjustmentDuration(EditRecipe &recipe, double value, qsizetype index);
// Linked is the default and is stored as absence.
void setCaptionsLinked(EditRecipe &recipe, bool linked);

// ---- Music, output, loudness ----
// Rounded to 0.1; nothing without music.
void setMusicGain(EditRecipe &recipe, double value);
void setMusicDuck(EditRecipe &recipe, double value);
void setMusicFadeIn(EditRecipe &recipe, double value);
void setMusicFadeOut(EditRecipe &recipe, double value);
void removeMusic(EditRecipe &recipe);
// Size and rate are stored as given, the output's other fields carried over (the engine limits them where used).
void setOutputSize(EditRecipe &recipe, qint64 width, qint64 height);
void setOutputFrameRate(EditRecipe &recipe, qint64 fps);
// Stored as given; 0 (or -0) means no loudness correction and is stored as absence.
void setLoudnessTarget(EditRecipe &recipe, double target);

// ---- The film look ----
// Applies `change` to the film look (an empty look when there is none); a neutral result without a preset is
// stored as no film look.
void editFilmLook(EditRecipe &recipe, const std::function<void(EditRecipe::Look &)> &change);
void resetFilmLook(EditRecipe &recipe);
void removeFilmLUT(EditRecipe &recipe);

// ---- Reversed clips ----
// The segment moved onto `path`, a copy of its clip played backwards (or the clip it was reversed from): the same
// stretch of picture, its in and out points mirrored in a clip `duration` seconds long. Nothing while the length is
// unknown (0 or less). Restoring clears `reversedFrom`; adopting sets it to the file of `source`, the segment as it
// was when reversing began.
void restoreSourceClip(EditRecipe &recipe, const QString &path, double duration, qsizetype index);
void adoptReversedClip(EditRecipe &recipe, const QString &path, double duration, qsizetype index,
                       const EditRecipe::Segment &source);
// The segment on `path` with its in and out points mirrored; every other field kept.
[[nodiscard]] EditRecipe::Segment mirroredSegment(const EditRecipe::Segment &segment, const QString &path,
                                                  double duration);

// ---- Appends ----
// A new sound at `time` (not below 0) on the lane; its path joins `media` once.
void appendCue(EditRecipe &recipe, const QString &path, const QString &role, double time, qint64 track);
// Each path joins `media` unless it is there already; `media` becomes present.
void addMediaPaths(EditRecipe &recipe, const QList<QString> &paths);
void appendOverlay(EditRecipe &recipe, const EditRecipe::Overlay &overlay);
// A new effect at `time` (not below 0), 3 s long at intensity 0.6.
void appendEffect(EditRecipe &recipe, const QString &kind, double time, qint64 track);
// A new adjustment at `time` (not below 0), 3 s long.
void appendAdjustment(EditRecipe &recipe, const std::optional<QString> &name, const EditRecipe::Look &look,
                      double time, qint64 track);

// ---- Adding media and items ----
// Every entry equal to `path` leaves `media`; an absent list stays absent.
void removeFromMedia(EditRecipe &recipe, const QString &path);
// A layer of the file at `time` (not below 0) on `track`, at half size; a still lasts 5 s. The path joins `media`.
void appendLayer(EditRecipe &recipe, const QString &path, double time, qint64 track);
// One segment a path (role "voice"), inserted together at `index`, or at the end without one or past the end;
// each path joins `media` once.
void insertClipSegments(EditRecipe &recipe, const QList<QString> &paths, std::optional<qsizetype> index);
// The music bed becomes the file; its levels and fades stay, or take the defaults (-16 dB, duck -12 dB, fades 1 s
// in and 3 s out), all stored.
void setMusic(EditRecipe &recipe, const QString &path);
// Every segment but the last gets the transition.
void applyTransitionToAllCuts(EditRecipe &recipe, const EditRecipe::Transition &transition);
// A true flag of a lane becomes absent (the lane's entry goes with its last flag, the map with its last entry); an
// absent or false flag becomes true.
void toggleTrackLocked(EditRecipe &recipe, const QString &laneKey);
void toggleTrackHidden(EditRecipe &recipe, const QString &laneKey);
void toggleTrackMuted(EditRecipe &recipe, const QString &laneKey);

// ---- Transitions ----
// Sets the transition after segment `index`, or clears it for no kind or "none". Without a duration the one it had
// stays (0.5 s when it had none).
void applyTransition(EditRecipe &recipe, qsizetype index, const std::optional<QString> &kind,
                     std::optional<double> duration);

// ---- Pastes ----
// Inserts before the segment at `index`, or at the end when the index is past it; a negative index pastes nothing.
void pasteSegment(EditRecipe &recipe, const EditRecipe::Segment &segment, qsizetype index);
void pasteLayer(EditRecipe &recipe, const EditRecipe::Layer &layer);
void pasteOverlay(EditRecipe &recipe, const EditRecipe::Overlay &overlay);
void pasteCue(EditRecipe &recipe, const EditRecipe::AudioCue &cue);
void pasteEffect(EditRecipe &recipe, const EditRecipe::Effect &effect);
void pasteAdjustment(EditRecipe &recipe, const EditRecipe::Adjustment &adjustment);

// ---- Splits, trims, sound detach, removal of a selection ----
// Each takes the item as the caller read it just before (a copy) and writes the halves or the trimmed fields at
// `index`. A split or trim that would leave an item without length, or with its out point at or before its in
// point, changes nothing. A segment's `sourceTime` is seconds into its file; `time` is timeline seconds; `offset`
// is seconds from a layer's `at`.
// First half at `index` (no transition, fade-out or out-animation), second half right after it (no fade-in or
// in-animation): the transition into the next clip stays with the second half.
void splitSegment(EditRecipe &recipe, const EditRecipe::Segment &segment, qsizetype index, double sourceTime);
// A clip layer splits its source range; a still its duration (5 s when it sets none). The second half goes to the
// end of `layers`, starting at `time`.
void splitLayer(EditRecipe &recipe, const EditRecipe::Layer &layer, qsizetype index, double offset, double time);
void splitOverlay(EditRecipe &recipe, const EditRecipe::Overlay &overlay, qsizetype index, double time);
void splitCue(EditRecipe &recipe, const EditRecipe::AudioCue &cue, qsizetype index, double sourceTime, double time);
void splitEffect(EditRecipe &recipe, const EditRecipe::Effect &effect, qsizetype index, double time);
void splitAdjustment(EditRecipe &recipe, const EditRecipe::Adjustment &adjustment, qsizetype index, double time);
// Trims the start (the layer then begins at `time`) or the end to the playhead.
void trimLayer(EditRecipe &recipe, const EditRecipe::Layer &layer, bool start, qsizetype index, double offset,
               double time);
void trimOverlay(EditRecipe &recipe, bool start, qsizetype index, const EditRecipe::Overlay &overlay, double time);
void trimEffect(EditRecipe &recipe, bool start, qsizetype index, double time, double at, double duration);
void trimAdjustment(EditRecipe &recipe, bool start, qsizetype index, const EditRecipe::Adjustment &adjustment,
                    double time);
// Mutes the segment and puts its sound on lane `track` at `time`: the same file, range, speed, gain and fades.
void detachSound(EditRecipe &recipe, qsizetype index, const EditRecipe::Segment &segment, qint64 track, double time);
// The segment becomes `segments[index + 1]`; nothing when that position is outside the main track.
void insertSegment(EditRecipe &recipe, const EditRecipe::Segment &segment, qsizetype index);
// Removes the listed items in one change: segments from the highest index down while more than one is left, then
// each other family from the highest index down; a listed transition (by the index of its segment before the
// removal) goes with its segment or is cleared where that segment now is; a listed music bed goes.
void removeSelectedItems(EditRecipe &recipe, const QList<EditLabSelection> &items);

// The time a new item is given: not below 0 (and 0 for a time that is not a number).
[[nodiscard]] double timeNotBelowZero(double time);

} // namespace tessary::editlab::ops
