#pragma once

#include "Tessary/editlab/recipe/EditRecipe.h"
#include "Tessary/editstudio/timeline/TimelineLayout.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QVariant>

#include <optional>

namespace tessary::editstudio::timeline {

// The geometry and rules of the Studio timeline pane, apart from its views.

inline constexpr double kMinPps = 0.5;
inline constexpr double kMaxPps = 300;
inline constexpr double kDefaultPps = 14;
inline constexpr double kZoomStep = 1.4;
inline constexpr double kWheelBase = 1.01;
inline constexpr double kFitMargin = 90;
inline constexpr double kHeaderWidth = 122;
inline constexpr double kRulerHeight = 24;
inline constexpr double kToolbarHeight = 36;
inline constexpr double kBottomBand = 30;

// Zoom, in points per second of film, always within 0.5 … 300.
[[nodiscard]] double clampedPps(double pps);
// A stored zoom: a number read from the setting, else 14.
[[nodiscard]] double storedPps(const QVariant &stored);
[[nodiscard]] double zoomedIn(double pps);
[[nodiscard]] double zoomedOut(double pps);
// A modifier-wheel step of `delta` points: × 1.01^delta.
[[nodiscard]] double wheelZoomed(double pps, double delta);
// A pinch: the zoom at its start times the gesture's scale.
[[nodiscard]] double pinchZoomed(double origin, double scale);
// Fit to width: the film in the pane minus the header column and a margin; none for a film without length.
[[nodiscard]] std::optional<double> fittedPps(double paneWidth, double totalDuration);
// Seconds the canvas spans: the film or the items above it, whichever ends later, and 30 % of the pane's width in
// seconds after it, never less than 8 s.
[[nodiscard]] double contentSeconds(double totalDuration, double contentEnd, double paneWidth, double pps);

// The ruler's step: the first of five frames, 0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300 and 600 s that is at least 80
// points wide; 1200 s when none is.
[[nodiscard]] double tickStep(double pps, qint64 fps);
// "MM:SS" at steps of a second or more; "MM:SS:FF" (the frame within the second) below.
[[nodiscard]] QString tickLabel(double seconds, double step, qint64 fps);

// Lane rows: the content's height and the row's (2 points above and below).
[[nodiscard]] double laneContentHeight(TimelineLayout::Kind kind);
[[nodiscard]] double laneRowHeight(TimelineLayout::Kind kind);
// The top of lane `index`'s row in canvas coordinates (rows start under the ruler band).
[[nodiscard]] double laneTop(const QList<TimelineLayout::Lane> &lanes, qsizetype index);
// The height of the whole canvas: ruler, rows and the free band under them.
[[nodiscard]] double canvasHeight(const QList<TimelineLayout::Lane> &lanes);
// The lane whose row holds canvas height `y`; none in the ruler band and under the rows.
[[nodiscard]] std::optional<qsizetype> laneAt(const QList<TimelineLayout::Lane> &lanes, double y);
// The top of the main lane's row (below every row when there is none).
[[nodiscard]] double mainLaneTop(const QList<TimelineLayout::Lane> &lanes);

// Following the playhead while playing: pages of 85 % of the visible canvas, at least 1 s long.
[[nodiscard]] qint64 followPage(double time, double paneWidth, double pps);
// The scroll position that puts `time` 8 % in from the left of a canvas view `viewWidth` wide.
[[nodiscard]] double followScroll(double time, double pps, double viewWidth, double contentWidth);
// A trim's scroll nudge: the position moved by `points`, kept within the content.
[[nodiscard]] double nudgedScroll(double position, double points, double contentWidth, double viewWidth);

// Where a dropped file goes, by its kind and the lane under the pointer.
struct FilePlacement {
    enum class Kind { sound, music, layer, clip };
    Kind kind = Kind::layer;
    // The lane's track for a sound on a sound lane or a picture on a layer lane; none picks a free one.
    std::optional<qint64> track;
};
// `belowMainTop`: the pointer lies at or below the main lane's top.
[[nodiscard]] FilePlacement filePlacement(const QString &path, const std::optional<TimelineLayout::Lane> &lane,
                                          bool belowMainTop);
// The index a dropped clip is inserted at: the clips whose middle lies before `time`; none (appended) without clips.
[[nodiscard]] std::optional<qsizetype> clipInsertIndex(const EditRecipe &recipe,
                                                       const QList<EditRecipe::Placement> &placements, double time);
// The lane a Studio item dropped on the timeline names: its kind for a text, effect, filter, layer or main lane,
// else "main" at or below the main lane's top and none above it; the track is the hit lane's.
struct ItemLane {
    std::optional<QString> lane;
    qint64 track = 0;
};
[[nodiscard]] ItemLane studioItemLane(const std::optional<TimelineLayout::Lane> &lane, bool belowMainTop);

// Whether a keyframe of the item lies at local time `local`: within 0.75 frame of the output rate, 0.025 s without
// one.
[[nodiscard]] bool keyframeAt(const QList<EditRecipe::Keyframe> &keyframes, double local, std::optional<qint64> fps);

// A keyframe's mark on its item's block: a 7-point diamond whose bottom-left sits 3.5 points left of the keyframe's
// local time and 2 points above the block's bottom, one per keyframe in their order.
inline constexpr double kKeyframeMarkSize = 7;
[[nodiscard]] QList<QRectF> keyframeMarks(const QList<EditRecipe::Keyframe> &keyframes, const QRectF &block,
                                          double pps);

} // namespace tessary::editstudio::timeline
