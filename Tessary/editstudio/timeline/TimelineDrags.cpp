/*
 * Computes where a dragged item lands in time, track and clip order, and maps menu commands to
 * document calls. snapTargets builds the list that snappedStart searches, while targetTrack rests
 * on rowPitch and trackThreshold. The drag functions depend only on their arguments and change
 * nothing; runItemCommand is the one that acts on the document.
 */
#include "Tessary/editstudio/timeline/TimelineDrags.h"

#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/recipe/EditLabRounding.h"
#include "Tessary/editstudio/timeline/TimelineRules.h"

#include <algorithm>
#include <cmath>

namespace tessary::editstudio::timeline {

using Kind = TimelineLayout::Kind;

QList<double> snapTargets(double playhead, const QList<EditRecipe::Placement> &placements,
                          const QList<QList<TimelineItem>> &laneItems, const EditLabSelection &dragged)
{
    QList<double> targets{0, playhead};
    for (const EditRecipe::Placement &placement : placements) {
        targets.append(placement.start);
        targets.append(placement.start + placement.duration);
    }
    for (const QList<TimelineItem> &items : laneItems) {
        for (const TimelineItem &item : items) {
            // The item's own old edges would otherwise pull it back to where the drag began.
            if (item.selection == dragged)
                continue;
            targets.append(item.start);
            targets.append(item.start + item.length);
        }
    }
    return targets;
}

double snappedStart(double start, double length, const QList<double> &targets, double pps)
{
    // Holds the snap range first and the best distance so far afterwards. At pps 40 it starts at
    // 0.2 s; a zoom that is not positive gives 0, so nothing snaps.
    double best = pps > 0 ? kSnapPoints / pps : 0;
    double result = start;
    for (const double target : targets) {
        // Distances are measured from the proposed start, not from `result`, so an earlier snap
        // does not shift later comparisons. For start 4.9, length 2 and pps 40, target 5 gives 5
        // at distance 0.1; target 6.95 is then only 0.05 from the end at 6.9 and wins with 4.95.
        if (std::abs(target - start) < best) {
            result = target;
            best = std::abs(target - start);
        }
        if (std::abs(target - (start + length)) < best) {
            result = target - length;
            best = std::abs(target - (start + length));
        }
    }
    // Snapping the end to a target smaller than the length would put the start before the film.
    return std::max(0.0, result);
}

double dropTime(double start, double offset, double pps)
{
    // From 1.5 s, 10 points at pps 30 add 0.333 s, and 1.8333 is stored as 1.83.
    const double time = pps > 0 ? start + offset / pps : start;
    return editlab::roundedToStep(std::max(0.0, time), editlab::kFineStep);
}

std::optional<double> rowPitch(Kind kind)
{
    if (kind == Kind::main || kind == Kind::music)
        return std::nullopt;
    return laneContentHeight(kind) + 4;
}

std::optional<double> trackThreshold(Kind kind)
{
    const std::optional<double> pitch = rowPitch(kind);
    // Taking the 4 points off again recovers the block height: a 40 point block has pitch 44 and
    // threshold 20.
    return pitch ? std::optional<double>((*pitch - 4) / 2) : std::nullopt;
}

std::optional<qint64> targetTrack(const QList<TimelineLayout::Lane> &lanes, const TimelineLayout::Lane &lane,
                                  double height)
{
    const std::optional<double> pitch = rowPitch(lane.kind);
    const std::optional<double> threshold = trackThreshold(lane.kind);
    // Negated so that a NaN height keeps the track, as does a drag of exactly the threshold.
    if (!pitch || !threshold || !(std::abs(height) > *threshold))
        return std::nullopt;
    // Collected in lane order from the top, so a step in this list is a row on screen even where
    // the track numbers run downwards.
    QList<qint64> tracks;
    for (const TimelineLayout::Lane &each : lanes) {
        if (each.kind == lane.kind)
            tracks.append(each.index);
    }
    const qsizetype position = tracks.indexOf(lane.index);
    if (position < 0)
        return std::nullopt;
    // With pitch 44, a drag of 50 is one row. A result of no rows returns the item's own track.
    const qint64 steps = qint64(editlab::roundedToStep(height / *pitch, 1));
    const qint64 target = qint64(position) + steps;
    if (target >= 0 && target < tracks.size())
        return tracks[target];
    const qint64 highest = *std::max_element(tracks.begin(), tracks.end());
    const qint64 lowest = *std::min_element(tracks.begin(), tracks.end());
    // Sound tracks run from the lowest number down the screen and the other kinds from the
    // highest, so "above" means opposite ends. However far past the edge the drag goes, only one
    // track is added.
    if (target < 0)
        return lane.kind == Kind::audio ? lowest - 1 : highest + 1;
    if (lane.kind == Kind::audio)
        return highest + 1;
    // Layers stop at 1 and the other kinds at 0. With layers on 2 and 1, dragging below the bottom
    // gives max(0, 1) = 1, the existing lowest track.
    return std::max(lowest - 1, lane.kind == Kind::layer ? qint64(1) : qint64(0));
}

qsizetype reorderIndex(const QList<EditRecipe::Placement> &placements, qsizetype index, double centre)
{
    if (placements.isEmpty())
        return 0;
    qsizetype before = 0;
    for (qsizetype i = 0; i < placements.size(); ++i) {
        // The dragged clip is not counted, so the result is its index after removal. With three
        // clips of 2 s, moving clip 0 to centre 4 passes only the middle at 3 and gives index 1.
        if (i != index && placements[i].start + placements[i].duration * 0.5 < centre)
            ++before;
    }
    return std::min(before, placements.size() - 1);
}

QList<ItemCommand> itemCommands(const EditLabSelection &item)
{
    QList<ItemCommand> commands{ItemCommand::split, ItemCommand::copy, ItemCommand::duplicate};
    if (item.kind() == EditLabSelection::Kind::segment)
        commands << ItemCommand::extractAudio << ItemCommand::repeatClip;
    if (item.kind() == EditLabSelection::Kind::layer)
        commands << ItemCommand::moveToPlayhead;
    commands << ItemCommand::remove;
    return commands;
}

QString itemCommandText(ItemCommand command)
{
    switch (command) {
    case ItemCommand::split:
        return QStringLiteral("Split");
    case ItemCommand::copy:
        return QStringLiteral("Copy");
    case ItemCommand::duplicate:
        return QStringLiteral("Duplicate");
    case ItemCommand::extractAudio:
        return QStringLiteral("Extract audio");
    case ItemCommand::repeatClip:
        return QStringLiteral("Repeat clip");
    case ItemCommand::moveToPlayhead:
        return QStringLiteral("Move to the playhead");
    case ItemCommand::remove:
        return QStringLiteral("Delete");
    }
    return QString();
}

QString itemCommandKeys(ItemCommand command)
{
    switch (command) {
    case ItemCommand::split:
        return QStringLiteral("Ctrl+B");
    case ItemCommand::copy:
        return QStringLiteral("Ctrl+C");
    case ItemCommand::duplicate:
        return QStringLiteral("Ctrl+D");
    default:
        return QString();
    }
}

void runItemCommand(editlab::EditLabDocument &document, const EditLabSelection &item, ItemCommand command)
{
    switch (command) {
    case ItemCommand::split:
        document.setSelection(item);
        document.splitAtPlayhead();
        return;
    case ItemCommand::copy:
        document.setSelection(item);
        document.copySelection();
        return;
    case ItemCommand::duplicate:
        document.setSelection(item);
        // copySelection works on the selection, so the item must be selected first and copied
        // before the paste.
        document.copySelection();
        document.paste(std::nullopt);
        return;
    case ItemCommand::extractAudio:
        // Passes the index on without checking the kind; itemCommands offers this command for
        // segments only.
        document.extractAudio(item.index());
        return;
    case ItemCommand::repeatClip:
        document.duplicateSegment(item.index());
        // Selects the place right after the original, so it has to follow the duplication.
        document.setSelection(EditLabSelection::segment(item.index() + 1));
        return;
    case ItemCommand::moveToPlayhead:
        document.moveLayerToPlayhead(item.index());
        return;
    case ItemCommand::remove:
        document.setSelection(item);
        document.deleteSelection();
        return;
    }
}

} // namespace tessary::editstudio::timeline
