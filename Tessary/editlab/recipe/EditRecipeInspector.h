#pragma once

#include "Tessary/editlab/recipe/EditLabColor.h"
#include "Tessary/editlab/recipe/EditLabLook.h"
#include "Tessary/editlab/recipe/EditLabSelection.h"
#include "Tessary/editlab/recipe/EditRecipe.h"

#include <QString>

#include <functional>
#include <optional>

// The changes behind the inspector's controls, the library's filter tiles and the timeline's item commands: looks
// and the background, sound, speed and animations, sticker, effect and adjustment settings. Pure functions on the
// transaction's copy, like the other named changes: an item of a kind a change does not handle, an index that names
// nothing and an absent list change nothing.
namespace tessary::editlab::ops {

// ---- The inspector's value rules (the controls pass what these give) ----
// "Volume": below 0.2 dB either way is no change of level; else to 0.1 dB.
[[nodiscard]] std::optional<double> inspectorVolume(double decibels);
// "Fade in", "Fade out": below 0.05 s is no fade; else to 0.1 s.
[[nodiscard]] std::optional<double> inspectorFade(double seconds);
// A speed factor to 0.01; within 0.01 of 1 it is normal speed (none).
[[nodiscard]] std::optional<double> inspectorSpeed(double factor);
// The speed slider works on a base-2 logarithmic scale: position p is the factor 2^p, by the rule above.
[[nodiscard]] std::optional<double> speedFromSliderPosition(double position);
// A look slider: within 0.005 of its resting value the field is unset; else to 0.01.
[[nodiscard]] std::optional<double> lookSliderValue(double value, double restingValue);
// The resting value of the look slider of a field: 1 for contrast and saturation, 0 for the others.
[[nodiscard]] double lookRestingValue(std::optional<double> EditRecipe::Look::*field);

// ---- Looks and background ----
// A look dropped on a clip is stored as given, also a neutral one.
void setSegmentLook(EditRecipe &recipe, const EditRecipe::Look &look, qsizetype index);
void setLayerLook(EditRecipe &recipe, const EditRecipe::Look &look, qsizetype index);
// A swatch: the exact text "#000000" is black, which is no background; any other text is stored as it is.
void setBackground(EditRecipe &recipe, const QString &hex);
// The colour well: its "#RRGGBB", black included.
void setBackgroundColor(EditRecipe &recipe, const RGBAColor &color);

// ---- Sound, speed, animation ----
// "gain" sets `gainDB`, "in" `fadeIn`, any other name `fadeOut`; of a segment, layer or sound, stored as given.
void setSound(EditRecipe &recipe, const QString &name, std::optional<double> value, const EditLabSelection &item);
// A segment or layer: muted is stored as true, not muted as absence.
void setMuted(EditRecipe &recipe, bool on, const EditLabSelection &item);
// A sound is "voice" or "sfx"; a segment "voice" or no role.
void setSpeech(EditRecipe &recipe, bool on, const EditLabSelection &item);
// A segment, layer or sound, stored as given.
void setSpeed(EditRecipe &recipe, std::optional<double> value, const EditLabSelection &item);
// "in" is `animIn`, "out" `animOut`, any other slot `animLoop`; of a segment, layer or title.
void setAnimation(EditRecipe &recipe, const std::optional<EditRecipe::Animation> &animation, const QString &slot,
                  const EditLabSelection &item);
// The slot of every item like `item`: the titles of its class (captions, stickers, or the other texts), every
// layer, or every segment.
void applyAnimationToAll(EditRecipe &recipe, const std::optional<EditRecipe::Animation> &animation,
                         const QString &slot, const EditLabSelection &item);

// The apply-to-all button's text for the item: "Apply to all captions", "Apply to all texts" (any other title),
// "Apply to all overlays" (a layer), "Apply to all clips" (a segment), else "Apply to all". In the interface language.
[[nodiscard]] QString applyAnimationToAllLabel(const EditRecipe &recipe, const EditLabSelection &item);

// ---- The inspector's tabs ----
// One tab of the inspector: the fixed word that names its page and its title (a text key, shown localised).
struct InspectorTab {
    QString id;
    QString title;

    bool operator==(const InspectorTab &other) const = default;
};
// The tabs offered for the selection, in order: a clip or layer "video", "audio", "speed", "animation", "adjust"; a
// sticker "sticker", "animation"; a caption "text" titled "Caption", any other title (an index that names nothing
// included) "text" titled "Text", then "animation"; a sound "audio", "speed"; an effect, adjustment, transition, the
// music and the project one tab each ("project" is titled "Draft settings").
[[nodiscard]] QList<InspectorTab> inspectorTabs(const EditLabSelection &item, const EditRecipe &recipe);
// The tab shown: the one the person chose last while the list offers it, else the list's first ("project" for an
// empty list). The choice is kept, so a selection that offers it again shows it again.
[[nodiscard]] QString currentInspectorTab(const QList<InspectorTab> &tabs, const QString &chosen);

// ---- Stickers, effects, adjustments ----
// A symbol sticker's size to 0.01, any other title's to a whole point.
void setStickerSize(EditRecipe &recipe, double size, bool symbol, qsizetype index);
void setOverlayColor(EditRecipe &recipe, const RGBAColor &color, qsizetype index);
// Below 0.5 degrees either way is no rotation; else a whole degree.
void setOverlayRotation(EditRecipe &recipe, double degrees, qsizetype index);
// Above 0.995 is opaque (none); else stored as given.
void setOverlayOpacity(EditRecipe &recipe, double opacity, qsizetype index);
// To 0.1 s.
void setOverlayDuration(EditRecipe &recipe, double seconds, qsizetype index);
// To 0.01.
void setEffectIntensity(EditRecipe &recipe, double intensity, qsizetype index);
// To 0.1 s.
void setEffectDuration(EditRecipe &recipe, double seconds, qsizetype index);
// Timing, intensity and track stay.
void setEffectKind(EditRecipe &recipe, const QString &kind, qsizetype index);
// From the film's start for `filmDuration` seconds.
void stretchEffectOverFilm(EditRecipe &recipe, qsizetype index, double filmDuration);
// The name as typed: an empty text stays an empty text.
void renameAdjustment(EditRecipe &recipe, const std::optional<QString> &name, qsizetype index);

// ---- Look edits and presets ----
using LookChange = std::function<void(EditRecipe::Look &)>;
// An adjustment's look changes in place (a neutral look stays); a segment's or layer's starts from no look and is
// removed when the result is neutral.
void editLook(EditRecipe &recipe, const EditLabSelection &item, const LookChange &change);
// The look sections the inspector resets, and the photo style (an empty name is none).
void resetLightSection(EditRecipe::Look &look);
void resetColorSection(EditRecipe::Look &look);
void resetEffectsSection(EditRecipe::Look &look);
void setLookStyle(EditRecipe::Look &look, const QString &style);
// Every segment gets the look, none included.
void applyLookToAllClips(EditRecipe &recipe, const std::optional<EditRecipe::Look> &look);
// A preset's look is stored as it is, also when neutral; an adjustment also takes the preset's name.
void applyLookPresetToSegment(EditRecipe &recipe, const EditLabLook::Preset &preset, qsizetype index);
void applyLookPresetToLayer(EditRecipe &recipe, const EditLabLook::Preset &preset, qsizetype index);
void applyLookPresetToAdjustment(EditRecipe &recipe, const EditLabLook::Preset &preset, qsizetype index);

} // namespace tessary::editlab::ops
