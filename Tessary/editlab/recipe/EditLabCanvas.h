#pragma once

#include "Tessary/editlab/recipe/EditLabSelection.h"
#include "Tessary/editlab/recipe/EditRecipe.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QStringList>
#include <QString>

#include <optional>

// The canvas of the Studio's player: points are fractions of the frame (x from the left, y from the top, (0.5, 0.5)
// the centre). Pictures store their centre as an offset from the frame's centre, titles as an absolute point.
namespace tessary::editlab {

// Where an item lies on the canvas.
struct CanvasBox {
    QPointF centre;
    // The item's extent in canvas fractions, its scale included.
    QSizeF size;
    double rotation = 0;
    // Where the centre snaps to while dragged: the frame's centre.
    QPointF centreSnap{0.5, 0.5};

    bool operator==(const CanvasBox &) const = default;
};

// The render size's width over its height (16:9 by default).
[[nodiscard]] double canvasAspect(const EditRecipe &recipe);

// Seconds of `time` inside the segment, layer or title `item` (up to 0.001 s before its start or after its end
// counts); none for other kinds, an index that names nothing and a time outside the item.
[[nodiscard]] std::optional<double> localTime(const EditRecipe &recipe,
                                              const QList<EditRecipe::Placement> &placements,
                                              const QHash<QString, double> &sourceDurations,
                                              const EditLabSelection &item, double time);

// The item's placement in force `localTime` seconds after its start, its keyframes applied, every channel but
// volume filled with its neutral value (a title's centre with 0.5). Other kinds give a keyframe with no channels.
[[nodiscard]] EditRecipe::Keyframe liveTransform(const EditRecipe &recipe, const EditLabSelection &item,
                                                 double localTime);

// The box of a picture with aspect `pictureAspect` (width over height) on a canvas of aspect `canvasAspect`: it
// fills the frame when the transform's `fit` says "fill" or, without a fit, when `fillWhenUnset`; otherwise it fits
// inside. Scale, offsets and rotation come from the transform.
[[nodiscard]] CanvasBox pictureBox(double canvasAspect, double pictureAspect,
                                   const std::optional<EditRecipe::Transform> &transform, bool fillWhenUnset);

// The text under which the measured size of a title is kept: exactly the properties that change the size of its
// picture, numbers in plain text with at least one decimal ("Hello||72.0||true|false|0.0||1920x1080").
[[nodiscard]] QString titleMeasuringKey(const EditRecipe::Overlay &overlay, qint64 canvasWidth, qint64 canvasHeight);

// The selection in coalescing keys: its case and index ("layer(2)"); the project and the music by case alone.
[[nodiscard]] QString selectionKeyText(const EditLabSelection &item);

// A canvas rotation in degrees as stored: the remainder of a turn (keeping the angle's sign), snapped to -180, -90,
// 0, 90 and 180 within 3 degrees, else a whole degree.
[[nodiscard]] double canvasRotation(double angle);
// The size a title pinch reaches: `scale` times the size at the gesture's start, within 0.02...1.5 and to 0.001 for
// a sticker, within 8...600 and to a whole point for text.
[[nodiscard]] double canvasOverlaySize(double base, double scale, bool sticker);
// The scale of a picture's or keyframed item's pinch: within 0.05...6.
[[nodiscard]] double canvasPictureScale(double scale);

} // namespace tessary::editlab
