/*
 * Finds where an item of the recipe stands on the canvas at a given time, and turns raw gesture
 * values into ones fit to store. localTime maps a timeline time into the item, and liveTransform
 * reads the item's values at those seconds. pictureBox lays out a picture from its aspect and a
 * transform, while canvasRotation, canvasOverlaySize and canvasPictureScale bound what a gesture
 * produces. Nothing here keeps state or changes the recipe.
 */
#include "Tessary/editlab/recipe/EditLabCanvas.h"

#include "Tessary/editlab/recipe/EditLabRounding.h"
#include "Tessary/editlab/recipe/EditRecipeItems.h"
#include "Tessary/editlab/recipe/EditRecipePlacing.h"
#include "Tessary/platform/TextForms.h"

#include <algorithm>
#include <cmath>

namespace tessary::editlab {

using items::itemAt;
using items::segmentAt;

namespace {

// The playhead may stand this far outside an item and still be in it: the player's times wobble at the edges.
constexpr double kLocalTimeSlack = 0.001;
constexpr double kRotationSnap = 3;
constexpr double kSmallestSticker = 0.02;
constexpr double kLargestSticker = 1.5;
constexpr double kSmallestText = 8;
constexpr double kLargestText = 600;
constexpr double kSmallestPictureScale = 0.05;
constexpr double kLargestPictureScale = 6;

// The result is not clamped, so it can lie just outside 0 to `length`: with start 2 and length 3,
// time 1.9995 gives -0.0005 and 5.0005 gives 3.0005.
std::optional<double> inside(double time, double start, double length)
{
    if (time >= start - kLocalTimeSlack && time <= start + length + kLocalTimeSlack)
        return time - start;
    return std::nullopt;
}

// A missing transform is replaced with a default one first, so keyframes still take effect on a
// picture that has no transform. Channels still unset after that get values that change nothing.
EditRecipe::Keyframe pictureValues(const std::optional<EditRecipe::Transform> &transform,
                                   const std::optional<QList<EditRecipe::Keyframe>> &keyframes, double localTime)
{
    const EditRecipe::Transform live = transform.value_or(EditRecipe::Transform{}).applying(keyframes, localTime);
    EditRecipe::Keyframe values;
    values.t = localTime;
    values.scale = live.scale.value_or(1);
    values.x = live.x.value_or(0);
    values.y = live.y.value_or(0);
    values.rotation = live.rotation.value_or(0);
    values.opacity = live.opacity.value_or(1);
    return values;
}

// Numbers of the measuring key: the shortest plain form, always with a decimal part ("72.0").
QString keyNumber(double value)
{
    QString text = plainNumberText(value);
    // A whole number such as 72 becomes "72.0"; text with an exponent, nan and inf stay as they
    // are, since ".0" would garble them.
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'n'))
        text += QStringLiteral(".0");
    return text;
}

QString keyFlag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

double canvasAspect(const EditRecipe &recipe)
{
    // A height of zero or less counts as 1, so the division never meets a zero.
    return double(recipe.renderWidth()) / double(std::max<qint64>(recipe.renderHeight(), 1));
}

std::optional<double> localTime(const EditRecipe &recipe, const QList<EditRecipe::Placement> &placements,
                                const QHash<QString, double> &sourceDurations, const EditLabSelection &item,
                                double time)
{
    switch (item.kind()) {
    case EditLabSelection::Kind::segment:
        // The index must name both a segment and a placement: the two lists arrive separately, and
        // `at` needs a valid index.
        if (!segmentAt(recipe, item.index()) || !items::names(placements, item.index()))
            return std::nullopt;
        return inside(time, placements.at(item.index()).start, placements.at(item.index()).duration);
    case EditLabSelection::Kind::layer:
        if (const auto *layer = itemAt(recipe.layers, item.index()))
            return inside(time, layer->at, layerLength(*layer, sourceDurations));
        return std::nullopt;
    case EditLabSelection::Kind::overlay:
        if (const auto *overlay = itemAt(recipe.overlays, item.index()))
            return inside(time, overlay->start, overlay->duration);
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

EditRecipe::Keyframe liveTransform(const EditRecipe &recipe, const EditLabSelection &item, double localTime)
{
    switch (item.kind()) {
    case EditLabSelection::Kind::segment:
        if (const auto *segment = segmentAt(recipe, item.index()))
            return pictureValues(segment->transform, segment->keyframes, localTime);
        break;
    case EditLabSelection::Kind::layer:
        if (const auto *layer = itemAt(recipe.layers, item.index()))
            return pictureValues(layer->transform, layer->keyframes, localTime);
        break;
    case EditLabSelection::Kind::overlay:
        if (const auto *overlay = itemAt(recipe.overlays, item.index())) {
            EditRecipe::Keyframe values;
            values.t = localTime;
            // The title's own size is not read here; scale is a factor that only keyframes move
            // away from 1.
            values.scale = 1;
            values.x = overlay->x.value_or(0.5);
            values.y = overlay->y.value_or(0.5);
            values.rotation = overlay->rotation.value_or(0);
            values.opacity = overlay->opacity.value_or(1);
            if (overlay->keyframes && !overlay->keyframes->isEmpty()) {
                const EditRecipe::Keyframe animated = interpolateKeyframes(*overlay->keyframes, localTime);
                // Only channels the keyframes set replace the title's own: with x at 0.3 and
                // keyframes for opacity alone, x stays 0.3. A channel missing from this list would
                // not animate for titles.
                for (auto channel : {&EditRecipe::Keyframe::scale, &EditRecipe::Keyframe::x, &EditRecipe::Keyframe::y,
                                     &EditRecipe::Keyframe::rotation, &EditRecipe::Keyframe::opacity}) {
                    if (animated.*channel)
                        values.*channel = animated.*channel;
                }
            }
            return values;
        }
        break;
    default:
        break;
    }
    return {};
}

CanvasBox pictureBox(double canvasAspect, double pictureAspect, const std::optional<EditRecipe::Transform> &transform,
                     bool fillWhenUnset)
{
    const double a = canvasAspect;
    const double p = pictureAspect;
    const bool fill = transform && transform->fit ? *transform->fit == QStringLiteral("fill") : fillWhenUnset;
    // In canvas fractions, before scale. On a 16:9 canvas a 4:3 picture fits as 0.75 × 1 and fills
    // as 1 × 1.333, the excess reaching past the frame.
    QSizeF size;
    if (fill)
        size = p > a ? QSizeF(p / a, 1) : QSizeF(1, a / p);
    else
        size = p > a ? QSizeF(1, std::min(1.0, a / p)) : QSizeF(std::min(1.0, p / a), 1);
    CanvasBox box;
    if (transform) {
        size *= transform->scale.value_or(1);
        // The stored offset becomes an absolute point: x 0.1 puts the centre at 0.6.
        box.centre = QPointF(transform->x.value_or(0) + 0.5, transform->y.value_or(0) + 0.5);
        box.rotation = transform->rotation.value_or(0);
    } else {
        box.centre = QPointF(0.5, 0.5);
    }
    box.size = size;
    return box;
}

QString titleMeasuringKey(const EditRecipe::Overlay &overlay, qint64 canvasWidth, qint64 canvasHeight)
{
    // Unset properties are written as their defaults, so a title with no bold value shares its key
    // with one set to bold. A further property that changes the measured size has to join this
    // list, or titles differing only in it would share one measurement.
    const QStringList parts{
        overlay.text.value_or(QString()),
        overlay.symbol.value_or(QString()),
        keyNumber(overlay.size.value_or(0)),
        overlay.font.value_or(QString()),
        keyFlag(overlay.bold.value_or(true)),
        keyFlag(overlay.italic.value_or(false)),
        keyNumber(overlay.letterSpacing.value_or(0)),
        overlay.background.value_or(QString()),
        QString::number(canvasWidth) + u'x' + QString::number(canvasHeight),
    };
    return parts.join(u'|');
}

QString selectionKeyText(const EditLabSelection &item)
{
    // Indexed by the numeric value of the kind, so the names must keep the order of the Kind
    // enumerators, with one entry for each.
    static constexpr const char *names[] = {"project", "segment", "layer", "overlay", "cue",
                                            "music", "effect", "adjustment", "transition"};
    const QString name = QString::fromLatin1(names[int(item.kind())]);
    if (!item.hasIndex())
        return name;
    return name + u'(' + QString::number(item.index()) + u')';
}

double canvasRotation(double angle)
{
    // Whole turns go first, so that 362 becomes 2 and then snaps to 0. The snap distance is
    // exclusive: 87.5 becomes 90, but 87 stays 87.
    double r = std::fmod(angle, 360.0);
    for (const double target : {-180.0, -90.0, 0.0, 90.0, 180.0}) {
        if (std::abs(r - target) < kRotationSnap)
            r = target;
    }
    if (std::abs(r - 180) < kRotationSnap)
        return 180;
    return std::round(r);
}

double canvasOverlaySize(double base, double scale, bool sticker)
{
    const double size = scale * base;
    // Clamped before rounding: a sticker of 0.2 pinched by 1.3374 gives 0.267, and text of 72
    // pinched by 10 stops at 600.
    if (sticker)
        return roundedToStep(std::clamp(size, kSmallestSticker, kLargestSticker), kFinestStep);
    return std::round(std::clamp(size, kSmallestText, kLargestText));
}

double canvasPictureScale(double scale)
{
    return std::min(std::max(scale, kSmallestPictureScale), kLargestPictureScale);
}

} // namespace tessary::editlab
