/*
 * Holds the ready-made looks and the style keys as tables written in code, and answers lookups in
 * them. `presets()` and `filmLooks()` are two separate tables, while `style()` and `styleKeys()`
 * both read one hash, so a listed key is sure to resolve. The accessors returning references hand
 * out function-local statics, filled by the first call; `preset()` walks the groups and returns a
 * copy. A row's `style` text is resolved later, when the grading chain passes it to `style()`.
 */
#include "Tessary/editlab/looks/LookCatalogue.h"

#include <QHash>

#include <utility>

namespace tessary::editlab {

namespace {

// One preset: the look's controls a row names (in the look's order), the others absent; its preset is its id.
EditLabLook::Preset made(const char *id, const char *name, EditRecipe::Look look)
{
    // Set before `look` is moved from below. It replaces whatever `preset` the row's initialiser
    // held, so the id inside the look and the preset's own id cannot differ.
    look.preset = QString::fromUtf8(id);
    return {QString::fromUtf8(id), QString::fromUtf8(name), std::move(look)};
}

// Gives a row's `.style` its text. The spelling must match a key of `styleTable()`: an unlisted
// text makes `style()` return none, and `lookSteps` then leaves the style step out while the row's
// other controls still apply.
QString key(const char *text)
{
    return QString::fromUtf8(text);
}

// Dusk, night, cold-morning, warm-sunset, soft-film and punchy stand again in `filmLooks()` with
// the same numbers; change both rows together, or one id gives two different looks. Ids must also
// differ across all groups here, because `preset()` stops at the first match.
QList<LookCatalogue::Group> buildPresets()
{
    // Contrast and saturation are factors that rest at 1, the other numbers are offsets or amounts
    // that rest at 0. So "fresh" with a warmth of -0.08 aims at 6500 + 200 = 6700 K, and its
    // contrast of 1.04 spreads values by 4 % around mid-grey.
    return {
        {QStringLiteral("Life"),
         {
             made("fresh", "Fresh",
                  {.exposure = 0.15, .contrast = 1.04, .saturation = 1.12, .warmth = -0.08, .highlights = -0.1}),
             made("glow", "Glow",
                  {.exposure = 0.1, .contrast = 0.96, .saturation = 1.05, .warmth = 0.18, .brightness = 0.03,
                   .fade = 0.08}),
             made("clear", "Clear", {.contrast = 1.1, .saturation = 1.08, .sharpen = 0.4}),
             made("milk", "Milk tea",
                  {.exposure = 0.1, .contrast = 0.9, .saturation = 0.8, .warmth = 0.25, .fade = 0.15}),
             made("punchy", "Punchy", {.contrast = 1.18, .saturation = 1.2}),
         }},
        {QStringLiteral("Movie"),
         {
             made("teal-orange", "Teal & orange",
                  {.contrast = 1.12, .saturation = 1.1, .warmth = 0.2, .tint = -0.05, .highlights = -0.15,
                   .shadows = 0.1, .hue = -6}),
             made("blockbuster", "Blockbuster",
                  {.exposure = -0.1, .contrast = 1.2, .saturation = 0.9, .warmth = -0.15, .vignette = 0.4}),
             made("noir-film", "Noir", {.contrast = 1.25, .vignette = 0.6, .grain = 0.3, .style = key("noir")}),
             made("dusk", "Dusk",
                  {.exposure = -0.7, .contrast = 1.08, .saturation = 0.8, .warmth = -0.35, .tint = 0.04}),
             made("night", "Night", {.exposure = -1.3, .contrast = 1.12, .saturation = 0.6, .warmth = -0.6}),
             made("bleach", "Bleach bypass",
                  {.contrast = 1.3, .saturation = 0.45, .highlights = -0.2, .sharpen = 0.3}),
         }},
        {QStringLiteral("Retro"),
         {
             made("kodak", "Kodak",
                  {.contrast = 1.05, .saturation = 1.1, .warmth = 0.35, .fade = 0.12, .grain = 0.25}),
             made("polaroid", "Polaroid", {.style = key("instant")}),
             made("70s", "70s",
                  {.saturation = 0.85, .warmth = 0.5, .tint = 0.1, .fade = 0.25, .grain = 0.35,
                   .style = key("transfer")}),
             made("faded", "Faded", {.contrast = 0.85, .saturation = 0.75, .fade = 0.3}),
             made("sepia", "Sepia", {.vignette = 0.3, .style = key("sepia")}),
         }},
        {QStringLiteral("Scenery"),
         {
             made("cold-morning", "Cold morning",
                  {.exposure = 0.15, .contrast = 0.95, .saturation = 0.85, .warmth = -0.4}),
             made("warm-sunset", "Warm sunset",
                  {.exposure = -0.1, .contrast = 1.06, .saturation = 1.15, .warmth = 0.55, .tint = 0.08}),
             made("forest", "Forest", {.contrast = 1.08, .saturation = 1.15, .tint = -0.12, .shadows = 0.1, .hue = 8}),
             made("ocean", "Ocean", {.contrast = 1.05, .saturation = 1.2, .warmth = -0.3, .highlights = -0.1}),
             made("soft-film", "Soft film", {.exposure = 0.05, .contrast = 0.92, .saturation = 0.88, .warmth = 0.1}),
         }},
        {QStringLiteral("Black & white"),
         {
             made("mono", "Mono", {.style = key("mono")}),
             made("tonal", "Tonal", {.style = key("tonal")}),
             made("hard-bw", "Hard", {.contrast = 1.35, .grain = 0.2, .style = key("noir")}),
             made("chrome", "Chrome", {.style = key("chrome")}),
         }},
    };
}

// The one place that ties key texts to styles. A new `LookStyle` needs a row here, or no look can
// name it, and a case in the chain's `applyStyle`, or it changes nothing.
const QHash<QString, LookStyle> &styleTable()
{
    static const QHash<QString, LookStyle> table = {
        {QStringLiteral("chrome"), LookStyle::chrome},     {QStringLiteral("fade"), LookStyle::fade},
        {QStringLiteral("instant"), LookStyle::instant},   {QStringLiteral("mono"), LookStyle::mono},
        {QStringLiteral("noir"), LookStyle::noir},         {QStringLiteral("process"), LookStyle::process},
        {QStringLiteral("tonal"), LookStyle::tonal},       {QStringLiteral("transfer"), LookStyle::transfer},
        {QStringLiteral("sepia"), LookStyle::sepia},
    };
    return table;
}

} // namespace

const QList<LookCatalogue::Group> &LookCatalogue::presets()
{
    static const QList<Group> groups = buildPresets();
    return groups;
}

std::optional<EditLabLook::Preset> LookCatalogue::preset(const QString &id)
{
    // A linear walk is enough for some two dozen rows. It returns a copy, which the caller may
    // alter without touching the table.
    for (const Group &group : presets()) {
        for (const EditLabLook::Preset &each : group.presets) {
            if (each.id == id)
                return each;
        }
    }
    // Also the answer for "natural", which stands in `filmLooks()` and in none of these groups.
    return std::nullopt;
}

std::optional<LookStyle> LookCatalogue::style(const QString &key)
{
    const auto found = styleTable().constFind(key);
    // An unknown key such as "Noir" (capital N) ends here; the end iterator must not be
    // dereferenced.
    if (found == styleTable().constEnd())
        return std::nullopt;
    return *found;
}

const QStringList &LookCatalogue::styleKeys()
{
    static const QStringList keys = [] {
        // A QHash lists its keys in no dependable order, which may change between runs. Sorting
        // gives a steady list, from "chrome" to "transfer".
        QStringList sorted = styleTable().keys();
        sorted.sort();
        return sorted;
    }();
    return keys;
}

const QList<EditLabLook::Preset> &LookCatalogue::filmLooks()
{
    // The empty initialiser of "natural" leaves its controls absent, so `made` sets nothing but
    // the `preset` id in that look.
    static const QList<EditLabLook::Preset> looks = {
        made("natural", "As shot", {}),
        made("dusk", "Dusk", {.exposure = -0.7, .contrast = 1.08, .saturation = 0.8, .warmth = -0.35, .tint = 0.04}),
        made("night", "Night", {.exposure = -1.3, .contrast = 1.12, .saturation = 0.6, .warmth = -0.6}),
        made("cold-morning", "Cold morning", {.exposure = 0.15, .contrast = 0.95, .saturation = 0.85, .warmth = -0.4}),
        made("warm-sunset", "Warm sunset",
             {.exposure = -0.1, .contrast = 1.06, .saturation = 1.15, .warmth = 0.55, .tint = 0.08}),
        made("soft-film", "Soft film", {.exposure = 0.05, .contrast = 0.92, .saturation = 0.88, .warmth = 0.1}),
        made("punchy", "Punchy", {.contrast = 1.18, .saturation = 1.2}),
    };
    return looks;
}

} // namespace tessary::editlab
