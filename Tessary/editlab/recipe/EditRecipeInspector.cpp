/*
 * Applies edits to a recipe that the caller passes by reference, and turns raw control values into
 * the values those edits store. The value rules return an empty optional when a control sits at
 * its neutral position, and the setters store that optional unchanged, so absence in the recipe
 * stands for the default. Setters look their target up by index, or by the kind and index of a
 * selection, and do nothing when the lookup gives a null pointer. Look edits pass through
 * editLook, which applies a caller's function, while presets and dropped looks are assigned
 * directly. The tab and label functions only read the recipe.
 */
#include "Tessary/editlab/recipe/EditRecipeInspector.h"

#include "Tessary/editlab/recipe/EditLabRounding.h"
#include "Tessary/editlab/recipe/EditLabTexts.h"
#include "Tessary/editlab/recipe/EditRecipeItems.h"

#include <algorithm>
#include <cmath>

namespace tessary::editlab::ops {

using items::itemAt;
using items::segmentAt;
using Kind = EditLabSelection::Kind;

namespace {

// The comparison with this limit is strict, so a change of exactly 0.2 is kept.
constexpr double kSmallestVolumeChange = 0.2;
constexpr double kShortestFade = 0.05;
constexpr double kUnitSpeedBand = 0.01;
// Tested against the raw slider value before rounding. With a resting value of 1, 1.004 leaves the
// field unset, while 1.013 is stored as 1.01.
constexpr double kLookSliderRestBand = 0.005;
constexpr double kSmallestRotation = 0.5;
constexpr double kOpaqueAbove = 0.995;

// Runs `write` on the segment, layer or sound that `item` names, for the kinds the flags accept.
template<typename Write>
void onClipItem(EditRecipe &recipe, const EditLabSelection &item, bool segments, bool layers, bool cues, Write write)
{
    // The flags are run-time values, so `write` is compiled for segments, layers and sounds even
    // where a flag rules one out. A callback must therefore be valid code for all three types, or
    // discard its body with `if constexpr` as setAnimation does.
    switch (item.kind()) {
    case Kind::segment:
        if (auto *segment = segmentAt(recipe, item.index()); segment && segments)
            write(*segment);
        return;
    case Kind::layer:
        if (auto *layer = itemAt(recipe.layers, item.index()); layer && layers)
            write(*layer);
        return;
    case Kind::cue:
        if (auto *cue = itemAt(recipe.audio, item.index()); cue && cues)
            write(*cue);
        return;
    default:
        return;
    }
}

// Returns a reference to the optional itself, so a caller can fill the slot or clear it by
// assigning an empty animation. It is a template because overlays, layers and segments are
// separate types that share these member names.
template<typename Item>
std::optional<EditRecipe::Animation> &animationSlot(Item &item, const QString &slot)
{
    if (slot == QStringLiteral("in"))
        return item.animIn;
    if (slot == QStringLiteral("out"))
        return item.animOut;
    return item.animLoop;
}

// The groups within which applyAnimationToAll spreads an animation over overlays.
enum class OverlayClass { caption, sticker, text };

OverlayClass overlayClass(const EditRecipe::Overlay &overlay)
{
    // `kind` is optional, and comparing an empty optional with a string is false, so an overlay
    // without a kind needs no separate check and falls through to text.
    if (overlay.kind == QStringLiteral("caption"))
        return OverlayClass::caption;
    if (overlay.kind == QStringLiteral("sticker"))
        return OverlayClass::sticker;
    return OverlayClass::text;
}

// A segment's or layer's look: one that changes nothing is no look.
void editClipLook(std::optional<EditRecipe::Look> &stored, const LookChange &change)
{
    // The change runs on a copy and the result is stored afterwards, so the neutral test sees the
    // finished look. If the change throws, the stored look is untouched.
    EditRecipe::Look look = stored.value_or(EditRecipe::Look{});
    change(look);
    if (look.isNeutral())
        stored.reset();
    else
        stored = std::move(look);
}

} // namespace

std::optional<double> inspectorVolume(double decibels)
{
    // The test uses the magnitude, so cuts and boosts are treated alike: -0.15 gives none, and
    // -3.14 gives -3.1.
    if (std::abs(decibels) < kSmallestVolumeChange)
        return std::nullopt;
    return roundedToStep(decibels, kCoarseStep);
}

std::optional<double> inspectorFade(double seconds)
{
    // No absolute value is taken here, so zero and negative lengths also give none. A length of
    // 0.07 passes and becomes 0.1.
    if (seconds < kShortestFade)
        return std::nullopt;
    return roundedToStep(seconds, kCoarseStep);
}

std::optional<double> inspectorSpeed(double factor)
{
    // Rounding comes before the test, unlike in the volume and look rules, so the decision is made
    // on the value that would be stored. A factor of 1.004 becomes 1.00 and gives none; 1.333 is
    // returned as 1.33.
    const double rounded = roundedToStep(factor, kFineStep);
    if (std::abs(rounded - 1) < kUnitSpeedBand)
        return std::nullopt;
    return rounded;
}

std::optional<double> speedFromSliderPosition(double position)
{
    // Position 0 gives 2^0 = 1, which is normal speed and so none. Position 1 gives 2 and position
    // -1 gives 0.5, so equal distances either side of the middle are reciprocal factors.
    return inspectorSpeed(std::pow(2.0, position));
}

std::optional<double> lookSliderValue(double value, double restingValue)
{
    if (std::abs(value - restingValue) < kLookSliderRestBand)
        return std::nullopt;
    return roundedToStep(value, kFineStep);
}

double lookRestingValue(std::optional<double> EditRecipe::Look::*field)
{
    // The field is identified by comparing member pointers. The result is the `restingValue` that
    // lookSliderValue expects; with the wrong one, an untouched contrast of 1 would be stored
    // instead of unset.
    return field == &EditRecipe::Look::contrast || field == &EditRecipe::Look::saturation ? 1 : 0;
}

void setSegmentLook(EditRecipe &recipe, const EditRecipe::Look &look, qsizetype index)
{
    if (auto *segment = segmentAt(recipe, index))
        segment->look = look;
}

void setLayerLook(EditRecipe &recipe, const EditRecipe::Look &look, qsizetype index)
{
    if (auto *layer = itemAt(recipe.layers, index))
        layer->look = look;
}

void setBackground(EditRecipe &recipe, const QString &hex)
{
    if (hex == QStringLiteral("#000000"))
        recipe.background.reset();
    else
        recipe.background = hex;
}

void setBackgroundColor(EditRecipe &recipe, const RGBAColor &color)
{
    // Assigned directly rather than through setBackground, which would turn black into an absent
    // background.
    recipe.background = hexString(color);
}

void setSound(EditRecipe &recipe, const QString &name, std::optional<double> value, const EditLabSelection &item)
{
    // An empty value clears the field. No rounding happens here, so a caller that wants the
    // inspector's steps runs inspectorVolume or inspectorFade first.
    onClipItem(recipe, item, true, true, true, [&](auto &clip) {
        if (name == QStringLiteral("gain"))
            clip.gainDB = value;
        else if (name == QStringLiteral("in"))
            clip.fadeIn = value;
        else
            clip.fadeOut = value;
    });
}

void setMuted(EditRecipe &recipe, bool on, const EditLabSelection &item)
{
    // One generic lambda serves both segments and layers. False is never written, so unmuting
    // leaves the field empty. A selected sound matches neither branch and stays as it is.
    const auto mute = [on](auto &clip) { clip.mute = on ? std::optional<bool>(true) : std::nullopt; };
    if (item.kind() == Kind::segment) {
        if (auto *segment = segmentAt(recipe, item.index()))
            mute(*segment);
    } else if (item.kind() == Kind::layer) {
        if (auto *layer = itemAt(recipe.layers, item.index()))
            mute(*layer);
    }
}

void setSpeech(EditRecipe &recipe, bool on, const EditLabSelection &item)
{
    const QString voice = QStringLiteral("voice");
    // Switching speech off differs by kind: a sound gets the explicit role "sfx", while a
    // segment's role is cleared.
    if (item.kind() == Kind::cue) {
        if (auto *cue = itemAt(recipe.audio, item.index()))
            cue->role = on ? voice : QStringLiteral("sfx");
    } else if (item.kind() == Kind::segment) {
        if (auto *segment = segmentAt(recipe, item.index()))
            segment->role = on ? std::optional<QString>(voice) : std::nullopt;
    }
}

void setSpeed(EditRecipe &recipe, std::optional<double> value, const EditLabSelection &item)
{
    onClipItem(recipe, item, true, true, true, [&](auto &clip) { clip.speed = value; });
}

void setAnimation(EditRecipe &recipe, const std::optional<EditRecipe::Animation> &animation, const QString &slot,
                  const EditLabSelection &item)
{
    // Overlays are handled first because onClipItem has no case for them and would do nothing.
    if (item.kind() == Kind::overlay) {
        if (auto *overlay = itemAt(recipe.overlays, item.index()))
            animationSlot(*overlay, slot) = animation;
        return;
    }
    onClipItem(recipe, item, true, true, false, [&](auto &clip) {
        // `clip` is a reference, so std::decay_t strips that before the type comparison. The
        // `layers` and `segments` flags alone would not keep this line from being compiled for a
        // sound.
        if constexpr (!std::is_same_v<std::decay_t<decltype(clip)>, EditRecipe::AudioCue>)
            animationSlot(clip, slot) = animation;
    });
}

void applyAnimationToAll(EditRecipe &recipe, const std::optional<EditRecipe::Animation> &animation,
                         const QString &slot, const EditLabSelection &item)
{
    // The selected item must exist, even though the whole list is written: an index that finds
    // nothing leaves the other items alone too. An empty animation clears the slot throughout the
    // group.
    switch (item.kind()) {
    case Kind::overlay: {
        const auto *like = itemAt(std::as_const(recipe.overlays), item.index());
        if (!like)
            return;
        // The class is copied out before the loop, so the comparisons do not depend on the `like`
        // pointer while the list is being written. The successful lookup also shows that the
        // optional list is present, which the dereference in the loop needs.
        const OverlayClass kind = overlayClass(*like);
        for (EditRecipe::Overlay &overlay : *recipe.overlays) {
            if (overlayClass(overlay) == kind)
                animationSlot(overlay, slot) = animation;
        }
        return;
    }
    case Kind::layer:
        // This guard comes before the optional layer list is dereferenced below.
        if (!items::names(recipe.layers, item.index()))
            return;
        for (EditRecipe::Layer &layer : *recipe.layers)
            animationSlot(layer, slot) = animation;
        return;
    case Kind::segment:
        if (!segmentAt(recipe, item.index()))
            return;
        for (EditRecipe::Segment &segment : recipe.segments)
            animationSlot(segment, slot) = animation;
        return;
    default:
        return;
    }
}

QString applyAnimationToAllLabel(const EditRecipe &recipe, const EditLabSelection &item)
{
    // The label stays an untranslated key until the final return, which is the one place that
    // localises it. An overlay index that finds nothing keeps this general wording.
    const char *label = "Apply to all";
    switch (item.kind()) {
    case Kind::overlay:
        if (const auto *overlay = itemAt(recipe.overlays, item.index()))
            label = overlay->isCaption() ? "Apply to all captions" : "Apply to all texts";
        break;
    case Kind::layer:
        label = "Apply to all overlays";
        break;
    case Kind::segment:
        label = "Apply to all clips";
        break;
    default:
        break;
    }
    return EditLabTexts::localized(QString::fromLatin1(label));
}

QList<InspectorTab> inspectorTabs(const EditLabSelection &item, const EditRecipe &recipe)
{
    // Titles are returned as keys here and are not localised, unlike the label above.
    const auto tab = [](const char *id, const char *title) {
        return InspectorTab{QString::fromLatin1(id), QString::fromLatin1(title)};
    };
    switch (item.kind()) {
    case Kind::segment:
    case Kind::layer:
        return {tab("video", "Video"), tab("audio", "Audio"), tab("speed", "Speed"), tab("animation", "Animation"),
                tab("adjust", "Adjust")};
    case Kind::overlay: {
        const auto *overlay = itemAt(recipe.overlays, item.index());
        // A missing overlay and an overlay without a kind both become an empty optional, match
        // neither comparison and get the "Text" tabs.
        const std::optional<QString> kind = overlay ? overlay->kind : std::nullopt;
        if (kind == QStringLiteral("sticker"))
            return {tab("sticker", "Sticker"), tab("animation", "Animation")};
        if (kind == QStringLiteral("caption"))
            return {tab("text", "Caption"), tab("animation", "Animation")};
        return {tab("text", "Text"), tab("animation", "Animation")};
    }
    case Kind::cue:
        return {tab("audio", "Audio"), tab("speed", "Speed")};
    case Kind::music:
        return {tab("music", "Music")};
    case Kind::effect:
        return {tab("effect", "Effect")};
    case Kind::adjustment:
        return {tab("adjust", "Adjust")};
    case Kind::transition:
        return {tab("transition", "Transition")};
    // The project case leaves the switch for the final return. With no default case, a compiler's
    // switch warnings can point out a kind added later.
    case Kind::project:
        break;
    }
    return {tab("project", "Draft settings")};
}

QString currentInspectorTab(const QList<InspectorTab> &tabs, const QString &chosen)
{
    if (tabs.isEmpty())
        return QStringLiteral("project");
    // If "speed" was chosen and a caption is then selected, "speed" is not offered and "text" is
    // returned. `chosen` is not modified, so selecting a clip with the same choice gives "speed"
    // again.
    const bool offered = std::any_of(tabs.begin(), tabs.end(), [&](const InspectorTab &tab) { return tab.id == chosen; });
    return offered ? chosen : tabs.front().id;
}

void setStickerSize(EditRecipe &recipe, double size, bool symbol, qsizetype index)
{
    // The caller decides `symbol`; it is not checked against the overlay. A size of 24.6 becomes
    // 25 for ordinary overlays, while a symbol's 1.234 becomes 1.23.
    if (auto *overlay = itemAt(recipe.overlays, index))
        overlay->size = symbol ? roundedToStep(size, kFineStep) : std::round(size);
}

void setOverlayColor(EditRecipe &recipe, const RGBAColor &color, qsizetype index)
{
    if (auto *overlay = itemAt(recipe.overlays, index))
        overlay->color = hexString(color);
}

void setOverlayRotation(EditRecipe &recipe, double degrees, qsizetype index)
{
    if (auto *overlay = itemAt(recipe.overlays, index)) {
        // std::round takes halves away from zero, so 0.4 clears the rotation while -0.5 is stored
        // as -1. A rotation of 0 is therefore never stored. The explicit optional gives both
        // branches of the conditional a common type.
        overlay->rotation = std::abs(degrees) < kSmallestRotation ? std::nullopt
                                                                  : std::optional<double>(std::round(degrees));
    }
}

void setOverlayOpacity(EditRecipe &recipe, double opacity, qsizetype index)
{
    // An opacity of exactly 0.995 is still stored, and no rounding or lower limit is applied.
    if (auto *overlay = itemAt(recipe.overlays, index))
        overlay->opacity = opacity > kOpaqueAbove ? std::nullopt : std::optional<double>(opacity);
}

void setOverlayDuration(EditRecipe &recipe, double seconds, qsizetype index)
{
    if (auto *overlay = itemAt(recipe.overlays, index))
        overlay->duration = roundedToStep(seconds, kCoarseStep);
}

void setEffectIntensity(EditRecipe &recipe, double intensity, qsizetype index)
{
    if (auto *effect = itemAt(recipe.effects, index))
        effect->intensity = roundedToStep(intensity, kFineStep);
}

void setEffectDuration(EditRecipe &recipe, double seconds, qsizetype index)
{
    if (auto *effect = itemAt(recipe.effects, index))
        effect->duration = roundedToStep(seconds, kCoarseStep);
}

void setEffectKind(EditRecipe &recipe, const QString &kind, qsizetype index)
{
    if (auto *effect = itemAt(recipe.effects, index))
        effect->kind = kind;
}

void stretchEffectOverFilm(EditRecipe &recipe, qsizetype index, double filmDuration)
{
    if (auto *effect = itemAt(recipe.effects, index)) {
        effect->at = 0;
        // Stored without the rounding setEffectDuration applies, so the effect's length equals the
        // film's exactly.
        effect->duration = filmDuration;
    }
}

void renameAdjustment(EditRecipe &recipe, const std::optional<QString> &name, qsizetype index)
{
    if (auto *adjustment = itemAt(recipe.adjustments, index))
        adjustment->name = name;
}

void editLook(EditRecipe &recipe, const EditLabSelection &item, const LookChange &change)
{
    // For other kinds, or when the lookup fails, `change` is not called at all, so callers must
    // not rely on its side effects.
    switch (item.kind()) {
    case Kind::adjustment:
        if (auto *adjustment = itemAt(recipe.adjustments, item.index()))
            change(adjustment->look);
        return;
    case Kind::segment:
        if (auto *segment = segmentAt(recipe, item.index()))
            editClipLook(segment->look, change);
        return;
    case Kind::layer:
        if (auto *layer = itemAt(recipe.layers, item.index()))
            editClipLook(layer->look, change);
        return;
    default:
        return;
    }
}

void resetLightSection(EditRecipe::Look &look)
{
    // The three section resets clear separate sets of fields and have the signature of LookChange,
    // so they can be passed to editLook, which then also drops a clip look left neutral.
    look.exposure.reset();
    look.brightness.reset();
    look.contrast.reset();
    look.highlights.reset();
    look.shadows.reset();
    look.fade.reset();
}

void resetColorSection(EditRecipe::Look &look)
{
    look.saturation.reset();
    look.warmth.reset();
    look.tint.reset();
    look.hue.reset();
    look.gain.reset();
}

void resetEffectsSection(EditRecipe::Look &look)
{
    look.vignette.reset();
    look.sharpen.reset();
    look.grain.reset();
    // The style set by setLookStyle belongs to this section and is cleared with it.
    look.style.reset();
}

void setLookStyle(EditRecipe::Look &look, const QString &style)
{
    look.style = style.isEmpty() ? std::nullopt : std::optional<QString>(style);
}

void applyLookToAllClips(EditRecipe &recipe, const std::optional<EditRecipe::Look> &look)
{
    // Looping by index matters here: `at` reads without detaching the shared list, whereas a range
    // loop over mutable elements would detach it before any comparison.
    for (qsizetype i = 0; i < recipe.segments.size(); ++i) {
        // Only differing segments are written, so an unchanged main track keeps sharing its list.
        if (recipe.segments.at(i).look != look)
            recipe.segments[i].look = look;
    }
}

void applyLookPresetToSegment(EditRecipe &recipe, const EditLabLook::Preset &preset, qsizetype index)
{
    setSegmentLook(recipe, preset.look, index);
}

void applyLookPresetToLayer(EditRecipe &recipe, const EditLabLook::Preset &preset, qsizetype index)
{
    setLayerLook(recipe, preset.look, index);
}

void applyLookPresetToAdjustment(EditRecipe &recipe, const EditLabLook::Preset &preset, qsizetype index)
{
    if (auto *adjustment = itemAt(recipe.adjustments, index)) {
        // Assigned directly, so the preset replaces the whole look instead of merging with the
        // adjustment's earlier values.
        adjustment->look = preset.look;
        adjustment->name = preset.name;
    }
}

} // namespace tessary::editlab::ops
