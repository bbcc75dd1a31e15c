#pragma once

#include "Tessary/editlab/recipe/EditRecipe.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <vector>

namespace tessary::editstudio {

// The rules of the Studio's player and its canvas box, apart from their views.

// The largest rectangle of `size`'s shape centred in `rect`; `rect` itself when either has no positive extent.
[[nodiscard]] QRectF studioFitRect(const QSizeF &size, const QRectF &rect);

// The film's picture size: the output's width and height (1920 × 1080 where absent).
[[nodiscard]] QSizeF studioFilmSize(const EditRecipe &recipe);
// The film's frame rate for timecodes: the output's (30 where absent), at least 1.
[[nodiscard]] int studioFilmFps(const EditRecipe &recipe);

// Where a point of the stage lies on the canvas: (0, 0) the picture's top left, (1, 1) its bottom right; outside
// the picture it is outside 0…1. The picture's own top left for an empty picture.
[[nodiscard]] QPointF stageToCanvas(const QPointF &point, const QRectF &picture);

// The frame shapes the transport offers, in order.
struct StudioFrameShape {
    QString label;
    qint64 width = 0;
    qint64 height = 0;
};
[[nodiscard]] const std::vector<StudioFrameShape> &studioFrameShapes();

// Whether a dropped file also goes on the main track: a movie by its extension in any case ("mp4", "mov", "m4v",
// "qt").
[[nodiscard]] bool isTrackClipPath(const QString &path);

// The canvas box's drags. A move: the item's centre when the drag began plus the drag over the picture, each axis
// snapped on its own to `snap` within 0.012.
inline constexpr double kCanvasSnap = 0.012;
[[nodiscard]] QPointF canvasMoveTarget(const QPointF &origin, const QPointF &drag, const QSizeF &picture,
                                       const QPointF &snap);
// A corner drag (corner 0 top left, 1 top right, 2 bottom left, 3 bottom right) of a box `box` points large when
// the drag began: the scale at the start times the corner's distance from the centre now over then. Pulling a corner
// away from the centre enlarges.
[[nodiscard]] double cornerScale(int corner, const QSizeF &box, const QPointF &drag, double startScale);
// A turn: the angle at the start lowered by 0.6° per point dragged to the right.
inline constexpr double kTurnDegreesPerPoint = 0.6;
[[nodiscard]] double turnAngle(double startAngle, double dragX);

} // namespace tessary::editstudio
