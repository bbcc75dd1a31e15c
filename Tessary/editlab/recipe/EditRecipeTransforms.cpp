/*
 * Puts placement values and caption styles into a recipe, in place and with no state kept between
 * calls. One set of values goes through setTransform to a keyframe list, to a segment's or layer's
 * transform, or to a title's own fields. Title writes, and linked edits through editOverlay,
 * finish with copyCaptionStyle, which hands the style on to the other captions once the change is
 * stored. Both that path and replaceCaptions rely on restyled to decide what counts as style and
 * what stays with each title.
 */
#include "Tessary/editlab/recipe/EditRecipeTransforms.h"

#include "Tessary/editlab/recipe/EditLabRounding.h"
#include "Tessary/editlab/recipe/EditRecipeItems.h"

#include <algorithm>
#include <cmath>

namespace tessary::editlab::ops {

using items::itemAt;
using items::keyframesOf;
using items::segmentAt;

namespace {

// Placement values this close to neutral are stored as neutral (absent): a drag back to the centre leaves no offset.
constexpr double kNeutralTolerance = 0.0005;
// A title's own rotation, opacity and scale have their own, looser and tighter, bounds.
constexpr double kOverlayRotationFloor = 0.01;
// An opacity of 0.995 is still stored; 0.996 counts as opaque and becomes absent.
constexpr double kOverlayOpaqueAbove = 0.995;
// Keeps a plain move from touching the size: at scale 1 a title without a size stays without one
// instead of having the default written in.
constexpr double kOverlayScaleTolerance = 0.0001;
constexpr double kShortestCaption = 0.3;

// The test comes before the rounding: around 1, a value of 1.0004 becomes absent while 1.0006 is
// stored as 1.001. An absent value stays absent.
std::optional<double> storedAround(const std::optional<double> &value, double neutral)
{
    if (!value || std::abs(*value - neutral) <= kNeutralTolerance)
        return std::nullopt;
    return roundedToStep(*value, kFinestStep);
}

// All five channels are overwritten, so one that `value` leaves unset is cleared. Other fields,
// `fit` among them, keep what they held.
void writeTransform(EditRecipe::Transform &transform, const EditRecipe::Keyframe &value)
{
    transform.scale = storedAround(value.scale, 1);
    transform.x = storedAround(value.x, 0);
    transform.y = storedAround(value.y, 0);
    transform.rotation = storedAround(value.rotation, 0);
    transform.opacity = storedAround(value.opacity, 1);
}

// A segment's transform that changes nothing and fixes no fit is not kept.
void storeSegmentTransform(EditRecipe::Segment &segment, EditRecipe::Transform transform)
{
    if (transform.isIdentity() && !transform.fit)
        segment.transform.reset();
    else
        segment.transform = std::move(transform);
}

// Offsets are stored unrounded, and an absent one clears the field. Scale has no field of its own
// here: it is worked into the size.
void writeOverlay(EditRecipe &recipe, qsizetype index, const EditRecipe::Keyframe &value)
{
    auto *overlay = itemAt(recipe.overlays, index);
    if (!overlay)
        return;
    overlay->x = value.x;
    overlay->y = value.y;
    // The magnitude is compared, so a turn of -0.005 is dropped and one of -0.01 is kept.
    overlay->rotation = value.rotation && std::abs(*value.rotation) >= kOverlayRotationFloor ? value.rotation
                                                                                             : std::nullopt;
    overlay->opacity = value.opacity && *value.opacity <= kOverlayOpaqueAbove ? value.opacity : std::nullopt;
    if (value.scale && std::abs(*value.scale - 1) > kOverlayScaleTolerance) {
        // The scale is a factor on the size stored now, not on a starting size: 72 at 1.5 gives
        // 108, and the same value again gives 162. Text sizes become whole numbers; a sticker's
        // share of the height needs the finer step, as whole numbers would turn 0.2 into 0.
        const double size = overlaySize(*overlay) * *value.scale;
        overlay->size = isSticker(*overlay) ? roundedToStep(size, kFinestStep) : std::round(size);
    }
    // Must come last, since the style is read back from the recipe. Position, rotation and opacity
    // are part of it, so moving one linked caption moves the others too.
    copyCaptionStyle(recipe, index);
}

} // namespace

bool isSticker(const EditRecipe::Overlay &overlay)
{
    return overlay.symbol.has_value();
}

double overlaySize(const EditRecipe::Overlay &overlay)
{
    return overlay.size.value_or(isSticker(overlay) ? kDefaultStickerSize : kDefaultTextSize);
}

void storeKeyframe(std::optional<QList<EditRecipe::Keyframe>> &keyframes, EditRecipe::Keyframe keyframe,
                   std::optional<double> localTime, qint64 fps)
{
    // Replaces whatever time the caller left in `keyframe.t`; `localTime` alone decides.
    keyframe.t = roundedToStep(localTime.value_or(0), kFinestStep);
    QList<EditRecipe::Keyframe> list = keyframes.value_or(QList<EditRecipe::Keyframe>{});
    // A rate below 1 counts as 1, which also avoids dividing by zero. At 30 fps the window is
    // 0.025 s.
    const double window = kKeyframeWindowFrames / double(std::max<qint64>(fps, 1));
    const auto near = std::find_if(list.begin(), list.end(), [&](const EditRecipe::Keyframe &existing) {
        return std::abs(existing.t - keyframe.t) < window;
    });
    if (near != list.end()) {
        // Keeping the old time leaves the list in order, so this branch needs no sorting.
        keyframe.t = near->t;
        *near = keyframe;
    } else {
        list.append(keyframe);
        list = keyframesInTimeOrder(std::move(list));
    }
    keyframes = std::move(list);
}

void setTransform(EditRecipe &recipe, const EditRecipe::Keyframe &value, std::optional<double> localTime, qint64 fps,
                  const EditLabSelection &item, bool keyframed)
{
    using Kind = EditLabSelection::Kind;
    // Other kinds leave here, which is why the switch below can take its default case to mean a
    // title.
    if (item.kind() != Kind::segment && item.kind() != Kind::layer && item.kind() != Kind::overlay)
        return;
    // Keyframes take the values as given: no neutral tolerance, no rounding and no copying to
    // linked captions. When the item yields no keyframe list, nothing is written and the base
    // transform is left alone.
    if (keyframed) {
        if (auto *keyframes = keyframesOf(recipe, item))
            storeKeyframe(*keyframes, value, localTime, fps);
        return;
    }
    switch (item.kind()) {
    case Kind::segment:
        editSegmentTransform(recipe, item.index(),
                             [&](EditRecipe::Transform &transform) { writeTransform(transform, value); });
        return;
    case Kind::layer:
        editLayerTransform(recipe, item.index(),
                           [&](EditRecipe::Transform &transform) { writeTransform(transform, value); });
        return;
    default:
        writeOverlay(recipe, item.index(), value);
        return;
    }
}

// The change runs on a copy that is then stored through the identity rule, so even a change that
// does nothing drops a transform without effect.
void editSegmentTransform(EditRecipe &recipe, qsizetype index, const TransformChange &change)
{
    auto *segment = segmentAt(recipe, index);
    if (!segment)
        return;
    EditRecipe::Transform transform = segment->transform.value_or(EditRecipe::Transform{});
    change(transform);
    storeSegmentTransform(*segment, std::move(transform));
}

void editLayerTransform(EditRecipe &recipe, qsizetype index, const TransformChange &change)
{
    auto *layer = itemAt(recipe.layers, index);
    if (!layer)
        return;
    EditRecipe::Transform transform = layer->transform.value_or(EditRecipe::Transform{});
    change(transform);
    layer->transform = std::move(transform);
}

EditRecipe::Overlay restyled(const EditRecipe::Overlay &target, const EditRecipe::Overlay &source)
{
    // Starting from the source makes every field style unless it is restored below. A new field
    // that belongs to the single title has to be added to that list, or linked captions will
    // overwrite it.
    EditRecipe::Overlay result = source;
    result.text = target.text;
    result.start = target.start;
    result.duration = target.duration;
    result.kind = target.kind;
    result.track = target.track;
    result.keyframes = target.keyframes;
    return result;
}

void copyCaptionStyle(EditRecipe &recipe, qsizetype index)
{
    const auto *source = itemAt(std::as_const(recipe.overlays), index);
    if (!source || !source->isCaption() || recipe.captionsLinked == false)
        return;
    applyStyleToAllCaptions(recipe, index, *source);
}

void editOverlay(EditRecipe &recipe, qsizetype index, const OverlayChange &change, bool linked)
{
    auto *overlay = itemAt(recipe.overlays, index);
    if (!overlay)
        return;
    change(*overlay);
    // `linked` is only the caller's request: copyCaptionStyle still checks that the title is a
    // caption and that the recipe has not unlinked its captions.
    if (linked)
        copyCaptionStyle(recipe, index);
}

// Text, start and duration are left for the caller to fill in, as replaceCaptions does.
EditRecipe::Overlay defaultCaption()
{
    EditRecipe::Overlay caption;
    caption.x = 0.5;
    caption.y = 0.8;
    caption.size = 58;
    caption.color = QStringLiteral("#FFFFFF");
    caption.fade = 0;
    caption.kind = QStringLiteral("caption");
    caption.bold = true;
    caption.stroke = QStringLiteral("#000000");
    caption.strokeWidth = 3;
    caption.shadow = true;
    return caption;
}

void replaceCaptions(EditRecipe &recipe, const QList<EditLabCaptions::Line> &lines,
                     const std::optional<EditRecipe::Overlay> &style)
{
    QList<EditRecipe::Overlay> overlays;
    for (const EditRecipe::Overlay &overlay : recipe.overlays.value_or(QList<EditRecipe::Overlay>{})) {
        if (!overlay.isCaption())
            overlays.append(overlay);
    }
    for (const EditLabCaptions::Line &line : lines) {
        EditRecipe::Overlay caption = defaultCaption();
        caption.text = line.text;
        caption.start = line.start;
        // A line from 2.0 to 2.1 lasts 0.3 s, and so does one whose end lies before its start.
        caption.duration = std::max(line.end - line.start, kShortestCaption);
        // The fresh caption is the target, so it keeps its line's text and times as well as the
        // default's kind, whatever the style came from. Keyframes of the style title are not
        // carried over.
        if (style)
            caption = restyled(caption, *style);
        overlays.append(std::move(caption));
    }
    recipe.overlays = std::move(overlays);
}

void applyStyleToAllCaptions(EditRecipe &recipe, qsizetype index, const EditRecipe::Overlay &style)
{
    if (!recipe.overlays)
        return;
    // The source is copied first: it may be one of the list's own items.
    const EditRecipe::Overlay source = style;
    for (qsizetype j = 0; j < recipe.overlays->size(); ++j) {
        // An index outside the list, such as -1, leaves no caption out.
        if (j == index || !recipe.overlays->at(j).isCaption())
            continue;
        EditRecipe::Overlay &caption = (*recipe.overlays)[j];
        caption = restyled(caption, source);
    }
}

} // namespace tessary::editlab::ops
