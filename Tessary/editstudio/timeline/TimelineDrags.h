#pragma once

#include "Tessary/editlab/recipe/EditRecipe.h"
#include "Tessary/editstudio/timeline/TimelineLayout.h"

#include <QList>

#include <optional>

namespace tessary::editlab {
class EditLabDocument;
}

namespace tessary::editstudio::timeline {

// The arithmetic of moving an item on the timeline by dragging it, apart from the canvas that shows the drag.

// The snap distance: 8 points of the timeline at `pps`, in seconds.
inline constexpr double kSnapPoints = 8;
// A press moves its item only once the pointer went this far.
inline constexpr double kMoveStartPoints = 4;

// Where a dragged item may snap, in order: the film's start, the playhead, each main-track clip's start and end, then
// each item's start and end lane by lane from the top (the dragged item's own skipped).
[[nodiscard]] QList<double> snapTargets(double playhead, const QList<EditRecipe::Placement> &placements,
                                        const QList<QList<TimelineItem>> &laneItems,
                                        const EditLabSelection &dragged);
// The start a drag proposing `start` for an item `length` long snaps to: the first target nearer than 8 points to its
// start or end (a tie goes to the earlier target, and at one target to the start); never below 0.
[[nodiscard]] double snappedStart(double start, double length, const QList<double> &targets, double pps);
// The time an item dropped `offset` points from where it began at `start` is stored at: never below 0, to 0.01 s.
[[nodiscard]] double dropTime(double start, double offset, double pps);

// The block height of a lane kind's rows, their pitch (block and 4 points) and how far a drag must go up or down before
// it changes the track (half the block); no pitch for the main track and the music bed, which keep theirs.
[[nodiscard]] std::optional<double> rowPitch(TimelineLayout::Kind kind);
[[nodiscard]] std::optional<double> trackThreshold(TimelineLayout::Kind kind);
// The track a drag `height` points up (negative) or down lands an item of `lane` on, among `lanes` (top first): none
// keeps the track; past the top or bottom lane of the kind, a new track above or below.
[[nodiscard]] std::optional<qint64> targetTrack(const QList<TimelineLayout::Lane> &lanes,
                                                const TimelineLayout::Lane &lane, double height);
// Where a main-track clip dragged so that its middle lies at `centre` goes: before every other clip whose middle lies
// later; never past the last place.
[[nodiscard]] qsizetype reorderIndex(const QList<EditRecipe::Placement> &placements, qsizetype index, double centre);

// The commands of an item's context menu, in menu order (a divider goes before `remove`): split, copy and duplicate
// for every item; extract audio and repeat for a main-track clip; move to the playhead for a layer; delete.
enum class ItemCommand { split, copy, duplicate, extractAudio, repeatClip, moveToPlayhead, remove };
[[nodiscard]] QList<ItemCommand> itemCommands(const EditLabSelection &item);
// The command's text key and the keys that do the same from the keyboard (empty for none).
[[nodiscard]] QString itemCommandText(ItemCommand command);
[[nodiscard]] QString itemCommandKeys(ItemCommand command);
// Runs a command on the item: the selection-wide ones select it first.
void runItemCommand(editlab::EditLabDocument &document, const EditLabSelection &item, ItemCommand command);

} // namespace tessary::editstudio::timeline
