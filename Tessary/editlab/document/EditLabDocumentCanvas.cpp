// The canvas of the player: where items lie at the playhead, the item under a point, the three canvas gestures and
// the keyframe switch; and the undo steps of the transform and caption controls.

#include "Tessary/editlab/document/EditLabDocument.h"

#include "Tessary/editlab/document/TitleMeasure.h"
#include "Tessary/editlab/recipe/EditLabRounding.h"
#include "Tessary/editlab/recipe/EditRecipeItems.h"

#include <algorithm>
#include <cmath>

namespace tessary::editlab {

using items::itemAt;
using items::segmentAt;

namespace {

// A title that cannot be drawn is taken to be this many pixels.
constexpr QSize kUnmeasuredTitle{100, 40};
// Text sizes are points of a frame this many pixels high; text wraps at this share of the frame's width.
constexpr double kTextSizeFrameHeight = 1080;
// In a frame 1920 pixels wide a title wraps at about 1766 pixels.
constexpr double kTextWrapShare = 0.92;

// The gestures below return at once for any other kind, so a selected sound or transition is never
// given a transform.
bool isCanvasItem(const EditLabSelection &item)
{
    using Kind = EditLabSelection::Kind;
    return item.kind() == Kind::segment || item.kind() == Kind::layer || item.kind() == Kind::overlay;
}

// A missing list and an empty one count alike: the item is not animated.
bool hasKeyframes(const std::optional<QList<EditRecipe::Keyframe>> &keyframes)
{
    return keyframes && !keyframes->isEmpty();
}

// Gesture and item are both part of the key, so moving and scaling the same item give different
// keys, and so does the same gesture on two items.
QString canvasKey(QStringView gesture, const EditLabSelection &item)
{
    return gesture + u'-' + selectionKeyText(item);
}

// Point and box are both in shares of the frame, and the edges count as inside: a box centred at
// 0.5 with width 0.2 takes x from 0.4 to 0.6.
bool within(const CanvasBox &box, double x, double y)
{
    return std::abs(x - box.centre.x()) <= box.size.width() / 2 && std::abs(y - box.centre.y()) <= box.size.height() / 2;
}

} // namespace

// ---- Transforms and caption styles ----

void EditLabDocument::setTransform(const std::optional<QString> &key, const EditRecipe::Keyframe &value,
                                   std::optional<double> localTime, qint64 fps, const EditLabSelection &item,
                                   bool keyframed)
{
    // The lambda borrows the arguments by reference, so it must not be kept beyond this call. The
    // same holds for the wrappers below.
    edit(key, [&](EditRecipe &recipe) { ops::setTransform(recipe, value, localTime, fps, item, keyframed); });
}

void EditLabDocument::editSegmentTransform(const std::optional<QString> &key, qsizetype index,
                                           const ops::TransformChange &change)
{
    edit(key, [&](EditRecipe &recipe) { ops::editSegmentTransform(recipe, index, change); });
}

void EditLabDocument::editLayerTransform(const std::optional<QString> &key, qsizetype index,
                                         const ops::TransformChange &change)
{
    edit(key, [&](EditRecipe &recipe) { ops::editLayerTransform(recipe, index, change); });
}

void EditLabDocument::editOverlay(const std::optional<QString> &key, qsizetype index,
                                  const ops::OverlayChange &change, bool linked)
{
    edit(key, [&](EditRecipe &recipe) { ops::editOverlay(recipe, index, change, linked); });
}

void EditLabDocument::replaceCaptions(const std::optional<QString> &key, const QList<EditLabCaptions::Line> &lines,
                                      const std::optional<EditRecipe::Overlay> &style)
{
    edit(key, [&](EditRecipe &recipe) { ops::replaceCaptions(recipe, lines, style); });
}

void EditLabDocument::applyStyleToAllCaptions(const std::optional<QString> &key, qsizetype index,
                                              const EditRecipe::Overlay &style)
{
    edit(key, [&](EditRecipe &recipe) { ops::applyStyleToAllCaptions(recipe, index, style); });
}

// ---- Where items lie ----

std::optional<double> EditLabDocument::localTime(const EditLabSelection &item) const
{
    // The qualified name is needed: inside the class the plain name finds this member and not the
    // free function. An empty result means the item has no local time at the playhead.
    return editlab::localTime(m_recipe, m_placements, m_sourceDurations, item, m_currentTime);
}

QList<EditRecipe::Keyframe> EditLabDocument::keyframes(const EditLabSelection &item) const
{
    // Two things can be absent here: the pointer, and the optional list it points to. Both come
    // back as an empty list, so callers need no check of their own.
    const auto *list = items::keyframesOf(m_recipe, item);
    return list && *list ? **list : QList<EditRecipe::Keyframe>{};
}

EditRecipe::Keyframe EditLabDocument::liveTransform(const EditLabSelection &item) const
{
    // Without a local time the values are those at the item's own time 0, so a caller gets a
    // transform even while the playhead is elsewhere.
    return editlab::liveTransform(m_recipe, item, localTime(item).value_or(0));
}

QPointF EditLabDocument::selectionCentre() const
{
    // Both coordinates must be known; otherwise the middle of the frame stands in for the pair.
    const EditRecipe::Keyframe values = liveTransform(m_selection);
    if (!values.x || !values.y)
        return {0.5, 0.5};
    // Overlays store their position in the frame itself, where 0.5 is the middle. Segments and
    // layers store an offset from the middle, so an x of 0.1 lies at 0.6. canvasMove does the
    // reverse and has to stay in step with this.
    if (m_selection.kind() == EditLabSelection::Kind::overlay)
        return {*values.x, *values.y};
    return {*values.x + 0.5, *values.y + 0.5};
}

QSizeF EditLabDocument::textSize(const EditRecipe::Overlay &overlay) const
{
    // At least 1, since both are divisors below.
    const qint64 width = std::max<qint64>(m_recipe.renderWidth(), 1);
    const qint64 height = std::max<qint64>(m_recipe.renderHeight(), 1);
    // The key is made from the overlay and the frame size, so a changed render size is measured
    // anew.
    const QString key = titleMeasuringKey(overlay, width, height);
    if (const auto cached = m_textSizeCache.constFind(key); cached != m_textSizeCache.cend())
        return *cached;
    std::optional<QSize> measure;
    if (TitleMeasure *titles = m_environment.titleMeasure.get()) {
        // A symbol is tried first, and its size is a share of the frame's height: 0.2 in a frame
        // 1080 high is 216 pixels.
        if (overlay.symbol) {
            measure = titles->symbolPictureSize(*overlay.symbol, QColor(Qt::white),
                                                overlay.size.value_or(ops::kDefaultStickerSize) * double(height));
        }
        // Reached for plain text, and also when a symbol gave no measure but the overlay has text
        // too. Text sizes scale with the frame's height: 72 in a frame 1920 high becomes 72 * 1920
        // / 1080 = 128 pixels.
        if (!measure && overlay.text) {
            const double fontSize = overlay.size.value_or(ops::kDefaultTextSize) * double(height)
                / kTextSizeFrameHeight;
            measure = titles->overlayPictureSize(*overlay.text, overlay, fontSize, kTextWrapShare * double(width));
        }
    }
    const QSize pixels = measure.value_or(kUnmeasuredTitle);
    // Shares of the frame, each side by its own dimension: 100 by 40 pixels in a 1920 by 1080
    // frame is about 0.052 by 0.037.
    const QSizeF size(double(pixels.width()) / double(width), double(pixels.height()) / double(height));
    m_textSizeCache.insert(key, size);
    return size;
}

EditLabDocument::CanvasBox EditLabDocument::pictureFrame(const QString &path,
                                                         const std::optional<EditRecipe::Transform> &transform,
                                                         bool fillWhenUnset) const
{
    const double canvas = canvasAspect(m_recipe);
    // Until a thumbnail has been read the picture is taken to have the canvas's own shape.
    // Afterwards the first thumbnail gives the aspect, for instance 1080 by 1920 gives 0.5625.
    double picture = canvas;
    if (const auto found = m_thumbnails.constFind(path); found != m_thumbnails.cend() && !found->isEmpty()) {
        const QImage &first = found->first().picture;
        if (first.width() > 0)
            picture = double(first.width()) / double(std::max(first.height(), 1));
    }
    return pictureBox(canvas, picture, transform, fillWhenUnset);
}

// Gives no box when the selected item is gone, is of another kind or does not lie at the playhead.
// Both ends of its time count as inside, so an item from 2 to 5 seconds still has its frame at 5.
std::optional<EditLabDocument::CanvasBox> EditLabDocument::selectionFrame() const
{
    const double t = m_currentTime;
    const qsizetype index = m_selection.index();
    switch (m_selection.kind()) {
    case EditLabSelection::Kind::segment: {
        const auto *segment = segmentAt(m_recipe, index);
        // The segment list and the placements are checked separately, because at() below needs an
        // index that is valid in the placements.
        if (!segment || !items::names(m_placements, index))
            return std::nullopt;
        const EditRecipe::Placement &placement = m_placements.at(index);
        if (t < placement.start || t > placement.start + placement.duration)
            return std::nullopt;
        // The keyframes are applied over the stored transform at the item's local time, so the box
        // follows the animation. A segment without a transform starts from a default one.
        const EditRecipe::Transform live = segment->transform.value_or(EditRecipe::Transform{})
                                               .applying(segment->keyframes, localTime(m_selection).value_or(0));
        // Segments pass true for fillWhenUnset and layers pass false; hitTest also passes false
        // for layers, so both agree on an untouched layer's box.
        return pictureFrame(segment->file, live, true);
    }
    case EditLabSelection::Kind::layer: {
        const auto *layer = itemAt(m_recipe.layers, index);
        if (!layer || t < layer->at || t > layer->at + layerLength(*layer))
            return std::nullopt;
        const EditRecipe::Transform live = layer->transform.value_or(EditRecipe::Transform{})
                                               .applying(layer->keyframes, localTime(m_selection).value_or(0));
        return pictureFrame(layer->file, live, false);
    }
    case EditLabSelection::Kind::overlay: {
        const auto *overlay = itemAt(m_recipe.overlays, index);
        if (!overlay || t < overlay->start || t > overlay->start + overlay->duration)
            return std::nullopt;
        // An overlay's box comes from its measured size and not from a thumbnail. The live scale
        // multiplies both sides, so 0.2 by 0.1 at scale 1.5 becomes 0.3 by 0.15.
        const EditRecipe::Keyframe values = liveTransform(m_selection);
        const double scale = values.scale.value_or(1);
        CanvasBox box;
        box.centre = QPointF(values.x.value_or(0.5), values.y.value_or(0.5));
        box.size = textSize(*overlay) * scale;
        box.rotation = values.rotation.value_or(0);
        return box;
    }
    default:
        return std::nullopt;
    }
}

// Searches overlays, then layers, then segments, and returns the first match, so an overlay wins
// over a layer beneath the same point.
std::optional<EditLabSelection> EditLabDocument::hitTest(double x, double y) const
{
    const double t = m_currentTime;
    if (m_recipe.overlays) {
        // The order comes as indexes into the recipe's own list, so i can be used for the
        // selection as it is.
        for (const qsizetype i : overlaysFromTop(m_recipe)) {
            const EditRecipe::Overlay &overlay = m_recipe.overlays->at(i);
            if (t < overlay.start || t > overlay.start + overlay.duration)
                continue;
            CanvasBox box;
            box.centre = QPointF(overlay.x.value_or(0.5), overlay.y.value_or(0.5));
            box.size = textSize(overlay);
            if (within(box, x, y))
                return EditLabSelection::overlay(i);
        }
    }
    if (m_recipe.layers) {
        for (const qsizetype i : layersFromTop(m_recipe)) {
            const EditRecipe::Layer &layer = m_recipe.layers->at(i);
            if (t < layer.at || t > layer.at + layerLength(layer))
                continue;
            if (within(pictureFrame(layer.file, layer.transform, false), x, y))
                return EditLabSelection::layer(i);
        }
    }
    // The point plays no part here: whatever no overlay or layer has claimed belongs to the clip
    // at the playhead. The loop stops at the shorter list, so an index never names a segment that
    // does not exist.
    for (qsizetype i = 0; i < m_placements.size() && i < m_recipe.segments.size(); ++i) {
        const EditRecipe::Placement &placement = m_placements.at(i);
        // The end is left out, so a cut belongs to the clip that begins there: with clips from 0
        // to 4 and 4 to 7, a playhead at 4 gives the second.
        if (t >= placement.start && t < placement.start + placement.duration)
            return EditLabSelection::segment(i);
    }
    return std::nullopt;
}

// ---- The canvas gestures ----

void EditLabDocument::setCanvasTransform(QStringView gesture, const EditLabSelection &item,
                                         const EditRecipe::Keyframe &values)
{
    // An item with keyframes is animated: while the playhead lies inside it, a gesture sets the keyframe there.
    const std::optional<double> local = localTime(item);
    // Both conditions are needed: an animated item outside the playhead has no local time at which
    // a keyframe could be set.
    const bool keyframed = !keyframes(item).isEmpty() && local.has_value();
    setTransform(canvasKey(gesture, item), values, local, m_recipe.renderFPS(), item, keyframed);
}

void EditLabDocument::canvasMove(double x, double y)
{
    // A copy, so the gesture keeps naming the same item should the selection change during the
    // edit.
    const EditLabSelection item = m_selection;
    if (!isCanvasItem(item))
        return;
    x = roundedToStep(x, kFinestStep);
    y = roundedToStep(y, kFinestStep);
    // Starting from the live values carries scale and rotation along unchanged; a move replaces x
    // and y alone.
    EditRecipe::Keyframe values = liveTransform(item);
    const bool overlay = item.kind() == EditLabSelection::Kind::overlay;
    // The incoming point is in the frame. A drag to 0.7 is stored as 0.7 for an overlay and as 0.2
    // for a segment or layer.
    values.x = overlay ? x : x - 0.5;
    values.y = overlay ? y : y - 0.5;
    setCanvasTransform(u"canvas-move", item, values);
}

void EditLabDocument::canvasScale(double scale)
{
    const EditLabSelection item = m_selection;
    if (!isCanvasItem(item))
        return;
    // An overlay without keyframes is resized through its size and not through a scale. An
    // animated one falls through to the transform below, so that its scale can differ from
    // keyframe to keyframe.
    if (item.kind() == EditLabSelection::Kind::overlay) {
        const auto *overlay = itemAt(m_recipe.overlays, item.index());
        if (overlay && !hasKeyframes(overlay->keyframes)) {
            // The size is caught at the first call and kept, because scale is relative to it. From
            // a base of 72, calls with 1.1 and then 1.2 both start from 72; without the base the
            // second would build on the first result. The value is reused until it is reset
            // elsewhere.
            if (!m_canvasScaleBase)
                m_canvasScaleBase = ops::overlaySize(*overlay);
            const double size = canvasOverlaySize(*m_canvasScaleBase, scale, ops::isSticker(*overlay));
            // This path has its own key text with the overlay's index, and asks for the linked
            // form of editOverlay.
            editOverlay(QStringLiteral("text-canvas-scale-") + QString::number(item.index()), item.index(),
                        [size](EditRecipe::Overlay &changed) { changed.size = size; }, true);
            return;
        }
    }
    EditRecipe::Keyframe values = liveTransform(item);
    // Here the scale replaces the live one and is not multiplied with it, unlike the overlay
    // branch above, which works from a base.
    values.scale = canvasPictureScale(scale);
    setCanvasTransform(u"canvas-scale", item, values);
}

void EditLabDocument::canvasRotate(double angle)
{
    const EditLabSelection item = m_selection;
    if (!isCanvasItem(item))
        return;
    // As in canvasMove, the other live values go along, so turning an item leaves its place and
    // scale alone.
    EditRecipe::Keyframe values = liveTransform(item);
    values.rotation = canvasRotation(angle);
    setCanvasTransform(u"canvas-rotate", item, values);
}

void EditLabDocument::toggleKeyframe(const EditLabSelection &item)
{
    // Outside the item there is no time to put a keyframe at, so the switch does nothing.
    const std::optional<double> local = localTime(item);
    if (!local)
        return;
    // A number of frames turned into seconds, so the reach of a keyframe shrinks as the frame rate
    // grows: one frame is 0.04 seconds at 25 frames per second and 0.02 at 50.
    const double window = ops::kKeyframeWindowFrames / double(m_recipe.renderFPS());
    const QList<EditRecipe::Keyframe> existing = keyframes(item);
    // One existing keyframe nearer than the window turns the switch into a removal. A distance of
    // exactly the window does not count.
    const bool remove = std::any_of(existing.cbegin(), existing.cend(),
                                    [&](const EditRecipe::Keyframe &k) { return std::abs(k.t - *local) < window; });
    EditRecipe::Keyframe values = liveTransform(item);
    // The keyframe's own time is rounded, while the unrounded local time is handed on beside it,
    // the same one the search above used.
    values.t = roundedToStep(*local, kFinestStep);
    setKeyframe(values, remove, *local, window, item);
}

} // namespace tessary::editlab
