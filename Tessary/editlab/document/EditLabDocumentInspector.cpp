// The inspector's, the library's and the timeline's item operations as undo steps, under their controls' keys.

#include "Tessary/editlab/document/EditLabDocument.h"

#include "Tessary/editlab/recipe/EditRecipeOperations.h"

namespace tessary::editlab {

// No key is passed, so each call outside a gesture is an undo step of its own, however quickly the
// calls follow each other.
void EditLabDocument::setSegmentLook(const EditRecipe::Look &look, qsizetype index)
{
    edit([&](EditRecipe &recipe) { ops::setSegmentLook(recipe, look, index); });
}

void EditLabDocument::setLayerLook(const EditRecipe::Look &look, qsizetype index)
{
    edit([&](EditRecipe &recipe) { ops::setLayerLook(recipe, look, index); });
}

// Picking a hex value makes its own undo step, unlike the keyed colour change below.
void EditLabDocument::setBackground(const QString &hex)
{
    edit([&](EditRecipe &recipe) { ops::setBackground(recipe, hex); });
}

// Changes under the same key within the coalescing window join into one undo step, so dragging
// through many colours is undone at once.
void EditLabDocument::setBackgroundColor(const RGBAColor &color)
{
    edit(QStringLiteral("bg"), [&](EditRecipe &recipe) { ops::setBackgroundColor(recipe, color); });
}

// The caller chooses the key: controls that send a run of values pass one, and an empty key gives
// each change its own undo step.
void EditLabDocument::setSound(const std::optional<QString> &key, const QString &name, std::optional<double> value,
                               const EditLabSelection &item)
{
    edit(key, [&](EditRecipe &recipe) { ops::setSound(recipe, name, value, item); });
}

void EditLabDocument::setMuted(bool on, const EditLabSelection &item)
{
    edit([&](EditRecipe &recipe) { ops::setMuted(recipe, on, item); });
}

void EditLabDocument::setSpeech(bool on, const EditLabSelection &item)
{
    edit([&](EditRecipe &recipe) { ops::setSpeech(recipe, on, item); });
}

// The key names the control and not the item, as do the other fixed keys here.
void EditLabDocument::setSpeed(std::optional<double> value, const EditLabSelection &item)
{
    edit(QStringLiteral("speed"), [&](EditRecipe &recipe) { ops::setSpeed(recipe, value, item); });
}

void EditLabDocument::setAnimation(const std::optional<EditRecipe::Animation> &animation, const QString &slot,
                                   const EditLabSelection &item)
{
    edit([&](EditRecipe &recipe) { ops::setAnimation(recipe, animation, slot, item); });
}

// All changes are made inside one edit, so a single undo takes them back together.
void EditLabDocument::applyAnimationToAll(const std::optional<EditRecipe::Animation> &animation, const QString &slot,
                                          const EditLabSelection &item)
{
    edit([&](EditRecipe &recipe) { ops::applyAnimationToAll(recipe, animation, slot, item); });
}

// The key is the same whether or not the sticker is a symbol, so both kinds of size change
// coalesce alike.
void EditLabDocument::setStickerSize(double size, bool symbol, qsizetype index)
{
    edit(QStringLiteral("st-size"), [=](EditRecipe &recipe) { ops::setStickerSize(recipe, size, symbol, index); });
}

void EditLabDocument::setOverlayColor(const RGBAColor &color, qsizetype index)
{
    edit(QStringLiteral("st-col"), [&](EditRecipe &recipe) { ops::setOverlayColor(recipe, color, index); });
}

// Each overlay control has its own key. Turning a sticker and then changing its opacity therefore
// gives two undo steps, even within the window.
void EditLabDocument::setOverlayRotation(double degrees, qsizetype index)
{
    edit(QStringLiteral("st-rot"), [=](EditRecipe &recipe) { ops::setOverlayRotation(recipe, degrees, index); });
}

void EditLabDocument::setOverlayOpacity(double opacity, qsizetype index)
{
    edit(QStringLiteral("st-op"), [=](EditRecipe &recipe) { ops::setOverlayOpacity(recipe, opacity, index); });
}

// The number is passed on as it is; any limit on it is up to the operation.
void EditLabDocument::setOverlayDuration(double seconds, qsizetype index)
{
    edit(QStringLiteral("st-dur"), [=](EditRecipe &recipe) { ops::setOverlayDuration(recipe, seconds, index); });
}

// Intensity and duration have separate keys, so moving from one control to the other starts a new
// undo step.
void EditLabDocument::setEffectIntensity(double intensity, qsizetype index)
{
    edit(QStringLiteral("fx-i"), [=](EditRecipe &recipe) { ops::setEffectIntensity(recipe, intensity, index); });
}

void EditLabDocument::setEffectDuration(double seconds, qsizetype index)
{
    edit(QStringLiteral("fx-d"), [=](EditRecipe &recipe) { ops::setEffectDuration(recipe, seconds, index); });
}

// A choice from a set, not a run of values, so no key is passed.
void EditLabDocument::setEffectKind(const QString &kind, qsizetype index)
{
    edit([&](EditRecipe &recipe) { ops::setEffectKind(recipe, kind, index); });
}

void EditLabDocument::stretchEffectOverFilm(qsizetype index)
{
    // The film's length is not passed in by the caller; it is the total duration known at this
    // moment, and later changes to the film do not stretch the effect again through this call.
    const double film = m_totalDuration;
    edit([=](EditRecipe &recipe) { ops::stretchEffectOverFilm(recipe, index, film); });
}

// Letters typed in quick succession share the key and become one undo step; a pause longer than
// the window starts another.
void EditLabDocument::renameAdjustment(const std::optional<QString> &name, qsizetype index)
{
    edit(QStringLiteral("adj-name"), [&](EditRecipe &recipe) { ops::renameAdjustment(recipe, name, index); });
}

// The change is applied to a copy of the recipe. If the copy comes out equal, edit drops it and no
// undo step is made.
void EditLabDocument::editLook(const EditLabSelection &item, const std::optional<QString> &key,
                               const ops::LookChange &change)
{
    edit(key, [&](EditRecipe &recipe) { ops::editLook(recipe, item, change); });
}

// One edit covers all the clips, so one undo brings back all their former looks.
void EditLabDocument::applyLookToAllClips(const std::optional<EditRecipe::Look> &look)
{
    edit([&](EditRecipe &recipe) { ops::applyLookToAllClips(recipe, look); });
}

// The three preset methods differ only in the list their index refers to: clips, layers or
// adjustments.
void EditLabDocument::applyLookPresetToSegment(const EditLabLook::Preset &preset, qsizetype index)
{
    edit([&](EditRecipe &recipe) { ops::applyLookPresetToSegment(recipe, preset, index); });
}

void EditLabDocument::applyLookPresetToLayer(const EditLabLook::Preset &preset, qsizetype index)
{
    edit([&](EditRecipe &recipe) { ops::applyLookPresetToLayer(recipe, preset, index); });
}

void EditLabDocument::applyLookPresetToAdjustment(const EditLabLook::Preset &preset, qsizetype index)
{
    edit([&](EditRecipe &recipe) { ops::applyLookPresetToAdjustment(recipe, preset, index); });
}

// The index alone does not tell which list is meant, so the kind is passed with it. The empty
// argument stands where a track could be given, so only a new time is asked for.
void EditLabDocument::moveLayerToPlayhead(qsizetype index)
{
    const double time = m_currentTime;
    edit([=](EditRecipe &recipe) {
        ops::moveItem(recipe, index, time, std::nullopt, EditLabSelection::Kind::layer);
    });
}

} // namespace tessary::editlab
