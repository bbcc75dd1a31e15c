/*
 * Converts between time and pixels on the timeline, stacks its lanes vertically, and decides where
 * dropped files and items land. The functions keep no state: zoom, pane sizes and lanes arrive as
 * arguments. Zoom changes pass through one clamp, while the tick, scroll-follow and keyframe
 * functions use the pps they receive unchanged. Vertical positions all build on the same row
 * heights, so hit testing agrees with the lane tops.
 */
#include "Tessary/editstudio/timeline/TimelineRules.h"

#include "Tessary/editlab/recipe/EditLabMediaKinds.h"

#include <algorithm>
#include <cmath>

namespace tessary::editstudio::timeline {

using Kind = TimelineLayout::Kind;

double clampedPps(double pps)
{
    // Needs its own test because std::clamp would hand NaN back; infinities simply end at a bound.
    if (std::isnan(pps))
        return kDefaultPps;
    return std::clamp(pps, kMinPps, kMaxPps);
}

double storedPps(const QVariant &stored)
{
    bool ok = false;
    const double value = stored.toDouble(&ok);
    // A stored infinity falls back to the default here instead of being clamped to a bound.
    if (!stored.isValid() || !ok || !std::isfinite(value))
        return kDefaultPps;
    return clampedPps(value);
}

double zoomedIn(double pps)
{
    return clampedPps(pps * kZoomStep);
}

double zoomedOut(double pps)
{
    return clampedPps(pps / kZoomStep);
}

// The exponent makes deltas add up: two steps equal one step of their sum, unless a bound is hit
// between them.
double wheelZoomed(double pps, double delta)
{
    return clampedPps(pps * std::pow(kWheelBase, delta));
}

double pinchZoomed(double origin, double scale)
{
    return clampedPps(scale * origin);
}

std::optional<double> fittedPps(double paneWidth, double totalDuration)
{
    // Written as a negation so that NaN is refused along with zero and negative lengths.
    if (!(totalDuration > 0))
        return std::nullopt;
    return clampedPps((paneWidth - kHeaderWidth - kFitMargin) / totalDuration);
}

double contentSeconds(double totalDuration, double contentEnd, double paneWidth, double pps)
{
    const double end = std::max(totalDuration, contentEnd);
    // The empty tail is 30% of the visible seconds but at least 8: with 20 s visible 8 wins over
    // 6, with 100 s it is 30.
    return end + std::max(8.0, paneWidth / clampedPps(pps) * 0.3);
}

// Takes the first listed step that spans at least 80 pixels. At 30 fps and 100 pps, five frames
// give about 17 and 0.5 s gives 50, so the step is 1 s.
double tickStep(double pps, qint64 fps)
{
    const double frames = 5.0 / double(std::max<qint64>(1, fps));
    for (const double step : {frames, 0.5, 1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0}) {
        if (step * pps >= 80)
            return step;
    }
    return 1200;
}

// Minutes run on past 59, as there is no hours field. Steps under a second add the frame number:
// 61.5 s at 30 fps reads 01:01:15.
QString tickLabel(double seconds, double step, qint64 fps)
{
    const qint64 whole = qint64(std::trunc(seconds));
    const QString minutes = QStringLiteral("%1").arg(whole / 60, 2, 10, QLatin1Char('0'));
    const QString rest = QStringLiteral("%1").arg(whole % 60, 2, 10, QLatin1Char('0'));
    if (step >= 1)
        return minutes + u':' + rest;
    const qint64 frame = qint64(std::trunc((seconds - double(whole)) * double(std::max<qint64>(1, fps))));
    return minutes + u':' + rest + u':' + QStringLiteral("%1").arg(frame, 2, 10, QLatin1Char('0'));
}

double laneContentHeight(Kind kind)
{
    switch (kind) {
    case Kind::layer:
        return 46;
    case Kind::main:
        return 64;
    case Kind::audio:
        return 38;
    case Kind::music:
        return 42;
    case Kind::caption:
    case Kind::text:
    case Kind::effect:
    case Kind::filter:
        return 26;
    }
    // Reached only by a value outside the enumerators, since the switch names each kind.
    return 26;
}

double laneRowHeight(Kind kind)
{
    return laneContentHeight(kind) + 4;
}

// An index at or past the end yields the bottom of the last row, which canvasHeight and
// mainLaneTop rely on.
double laneTop(const QList<TimelineLayout::Lane> &lanes, qsizetype index)
{
    double top = kRulerHeight;
    for (qsizetype i = 0; i < std::min(index, lanes.size()); ++i)
        top += laneRowHeight(lanes[i].kind);
    return top;
}

double canvasHeight(const QList<TimelineLayout::Lane> &lanes)
{
    return laneTop(lanes, lanes.size()) + kBottomBand;
}

std::optional<qsizetype> laneAt(const QList<TimelineLayout::Lane> &lanes, double y)
{
    double top = kRulerHeight;
    for (qsizetype i = 0; i < lanes.size(); ++i) {
        const double row = laneRowHeight(lanes[i].kind);
        // Rows are half-open, so a shared edge belongs to the lower lane; the ruler and the space
        // under the last row match none.
        if (y >= top && y < top + row)
            return i;
        top += row;
    }
    return std::nullopt;
}

double mainLaneTop(const QList<TimelineLayout::Lane> &lanes)
{
    const auto main = std::find_if(lanes.begin(), lanes.end(),
                                   [](const TimelineLayout::Lane &lane) { return lane.kind == Kind::main; });
    // Without a main lane the search ends at the list's size, giving the bottom of all rows.
    return laneTop(lanes, main - lanes.begin());
}

qint64 followPage(double time, double paneWidth, double pps)
{
    // A page is 85% of the visible seconds, at least one second: with 20 s visible it is 17 s, so
    // time 40 is on page 2.
    const double page = std::max(1.0, (paneWidth - kHeaderWidth) / clampedPps(pps) * 0.85);
    // Non-finite times are caught before the cast, which would be undefined for them.
    return std::isfinite(time) ? qint64(std::floor(std::max(0.0, time) / page)) : 0;
}

double followScroll(double time, double pps, double viewWidth, double contentWidth)
{
    // Puts the time 8% of the view in from the left edge: 10 s at 50 pps in a 1000 pixel view
    // scrolls to 420.
    const double wanted = time * pps - viewWidth * 0.08;
    // The inner max keeps the upper bound from dropping below zero when the content is narrower
    // than the view, as std::clamp requires ordered bounds.
    return std::clamp(wanted, 0.0, std::max(0.0, contentWidth - viewWidth));
}

double nudgedScroll(double position, double points, double contentWidth, double viewWidth)
{
    return std::min(std::max(0.0, position + points), std::max(0.0, contentWidth - viewWidth));
}

FilePlacement filePlacement(const QString &path, const std::optional<TimelineLayout::Lane> &lane, bool belowMainTop)
{
    // Sounds are settled first, so one dropped on a layer or main lane still becomes a sound,
    // without a track number.
    if (editlab::isSoundPath(path)) {
        if (lane && lane->kind == Kind::audio)
            return {FilePlacement::Kind::sound, lane->index};
        if (lane && lane->kind == Kind::music)
            return {FilePlacement::Kind::music, std::nullopt};
        return {FilePlacement::Kind::sound, std::nullopt};
    }
    if (lane && lane->kind == Kind::layer)
        return {FilePlacement::Kind::layer, lane->index};
    // A lane that was hit decides alone; belowMainTop counts only when there is none. Files on
    // main that are not movies fall through to a layer without a number.
    const bool onMain = lane ? lane->kind == Kind::main : belowMainTop;
    if (onMain && editlab::isMoviePath(path))
        return {FilePlacement::Kind::clip, std::nullopt};
    return {FilePlacement::Kind::layer, std::nullopt};
}

std::optional<qsizetype> clipInsertIndex(const EditRecipe &recipe, const QList<EditRecipe::Placement> &placements,
                                         double time)
{
    if (recipe.segments.isEmpty())
        return std::nullopt;
    // Counts clips whose middle lies before the time, which is an insert index as long as
    // placements follow clip order. Clips at 0–4 and 4–10 have middles 2 and 7, so time 5 gives 1;
    // a time exactly on a middle inserts before that clip.
    return std::count_if(placements.begin(), placements.end(), [time](const EditRecipe::Placement &placement) {
        return placement.start + placement.duration * 0.5 < time;
    });
}

ItemLane studioItemLane(const std::optional<TimelineLayout::Lane> &lane, bool belowMainTop)
{
    if (lane) {
        switch (lane->kind) {
        case Kind::text:
            return {QStringLiteral("text"), lane->index};
        case Kind::effect:
            return {QStringLiteral("effect"), lane->index};
        case Kind::filter:
            return {QStringLiteral("filter"), lane->index};
        case Kind::layer:
            return {QStringLiteral("layer"), lane->index};
        case Kind::main:
            return {QStringLiteral("main"), lane->index};
        // Caption, audio and music lanes name no target themselves and go on to the belowMainTop
        // test.
        default:
            break;
        }
    }
    if (belowMainTop)
        return {QStringLiteral("main"), lane ? lane->index : 0};
    return {};
}

bool keyframeAt(const QList<EditRecipe::Keyframe> &keyframes, double local, std::optional<qint64> fps)
{
    // Three quarters of a frame, which at 30 fps equals the 0.025 s used when no rate is given.
    const double tolerance = fps ? 0.75 / double(std::max<qint64>(*fps, 1)) : 0.025;
    return std::any_of(keyframes.begin(), keyframes.end(),
                       [&](const EditRecipe::Keyframe &key) { return std::abs(key.t - local) < tolerance; });
}

// Returns one square per keyframe in list order, centred on its time and 2 pixels above the
// block's bottom. Marks are not cut to the block, so a key near an edge can reach past it.
QList<QRectF> keyframeMarks(const QList<EditRecipe::Keyframe> &keyframes, const QRectF &block, double pps)
{
    QList<QRectF> marks;
    marks.reserve(keyframes.size());
    for (const EditRecipe::Keyframe &key : keyframes)
        marks.append(QRectF(block.left() + key.t * pps - kKeyframeMarkSize / 2,
                            block.bottom() - 2 - kKeyframeMarkSize, kKeyframeMarkSize, kKeyframeMarkSize));
    return marks;
}

} // namespace tessary::editstudio::timeline
