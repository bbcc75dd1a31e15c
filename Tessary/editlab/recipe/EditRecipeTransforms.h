#pragma once

#include "Tessary/editlab/recipe/EditLabCaptions.h"
#include "Tessary/editlab/recipe/EditLabSelection.h"
#include "Tessary/editlab/recipe/EditRecipe.h"

#include <QList>

#include <functional>
#include <optional>

// The changes behind the canvas and the transform and caption controls: where placement values are stored (the
// keyframe at the playhead, the base transform, or a title's own fields), the tolerances and rounding they are stored
// with, and how captions share one style. Pure functions on the transaction's copy, like the other named changes: an
// index that names nothing changes nothing.
namespace tessary::editlab::ops {

// Text titles measure their size in points of a 1080-pixel-high frame, stickers as a share of the frame's height.
inline constexpr double kDefaultTextSize = 72;
inline constexpr double kDefaultStickerSize = 0.2;
// A keyframe counts as at a time when it lies less than this many frames from it.
inline constexpr double kKeyframeWindowFrames = 0.75;

// A title with a symbol is a sticker.
[[nodiscard]] bool isSticker(const EditRecipe::Overlay &overlay);
// The title's size, or its kind's default.
[[nodiscard]] double overlaySize(const EditRecipe::Overlay &overlay);

// Writes `keyframe` into `keyframes` at `localTime` (rounded to 0.001; 0 when none): it replaces the first keyframe
// less than 0.75 / `fps` from that time and keeps that keyframe's time, else it joins the list in time order. The
// whole value is stored, so a replaced keyframe loses the channels the new one leaves unset.
void storeKeyframe(std::optional<QList<EditRecipe::Keyframe>> &keyframes, EditRecipe::Keyframe keyframe,
                   std::optional<double> localTime, qint64 fps);

// One set of placement values (scale, offsets or centre, rotation, opacity) for the segment, layer or title `item`:
// with `keyframed` into its keyframes at `localTime`; otherwise into a segment's or layer's transform (values within
// 0.0005 of neutral become absent, the rest are rounded to 0.001; a segment's identity transform without `fit`
// becomes absent, a layer keeps its transform) or into a title's own fields, whose style then reaches the other
// captions when captions are linked.
void setTransform(EditRecipe &recipe, const EditRecipe::Keyframe &value, std::optional<double> localTime, qint64 fps,
                  const EditLabSelection &item, bool keyframed);

using TransformChange = std::function<void(EditRecipe::Transform &)>;
// Runs `change` on the segment's transform (an empty one when absent); an identity result without `fit` is stored
// as no transform.
void editSegmentTransform(EditRecipe &recipe, qsizetype index, const TransformChange &change);
// Runs `change` on the layer's transform (an empty one when absent) and stores the result as it is.
void editLayerTransform(EditRecipe &recipe, qsizetype index, const TransformChange &change);

// ---- Captions and text styles ----
// `target` in the style of `source`: everything from `source` but the target's text, start, duration, kind, track
// and keyframes.
[[nodiscard]] EditRecipe::Overlay restyled(const EditRecipe::Overlay &target, const EditRecipe::Overlay &source);
// When the title at `index` is a caption and captions are linked, every other caption takes its style.
void copyCaptionStyle(EditRecipe &recipe, qsizetype index);
using OverlayChange = std::function<void(EditRecipe::Overlay &)>;
// Runs `change` on the title; with `linked` its style then reaches the other captions as `copyCaptionStyle` says.
void editOverlay(EditRecipe &recipe, qsizetype index, const OverlayChange &change, bool linked);
// The caption every new caption starts from: white bold text with a black outline low in the frame.
[[nodiscard]] EditRecipe::Overlay defaultCaption();
// The captions become one per line (at least 0.3 s each) in the style of `style` (the default caption without one),
// after the titles that are not captions. The title list stays present even when it ends up empty.
void replaceCaptions(EditRecipe &recipe, const QList<EditLabCaptions::Line> &lines,
                     const std::optional<EditRecipe::Overlay> &style);
// Every caption but the one at `index` takes the style of `style`, whether or not captions are linked.
void applyStyleToAllCaptions(EditRecipe &recipe, qsizetype index, const EditRecipe::Overlay &style);

} // namespace tessary::editlab::ops
