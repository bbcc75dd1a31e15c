/*
 * Answers id lookups for the bar by comparing against fixed ids; the only stored data are two
 * constant lists, each built on the first call that needs it. Tints come from the storyboard
 * palette or from the bar's own colours, and both id-to-tint functions end in a fallback, so an
 * unknown id still gets a colour. The label functions search the same lists the pickers offer and
 * translate the label they find, so list and label cannot drift apart.
 */
#include "Tessary/storyboard/ui/providerbar/ProviderBarLookups.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"

namespace tessary::providerbar {

QColor providerBarColor(ProviderBarColor color)
{
    switch (color) {
    case ProviderBarColor::yellow:
        return QColor(234, 179, 8);
    case ProviderBarColor::mint:
        return QColor(52, 211, 153);
    case ProviderBarColor::rose:
        return QColor(244, 114, 182);
    case ProviderBarColor::sky:
        return QColor(56, 189, 248);
    case ProviderBarColor::cyan:
        return QColor(34, 211, 238);
    case ProviderBarColor::gold:
        return QColor(251, 191, 36);
    }
    // Reached only by a value outside the enumerators, such as a cast integer. With no default
    // case, a compiler can still warn when a new enumerator is left unhandled.
    return QColor(251, 191, 36);
}

QColor engineTint(const QString &engineID)
{
    // The comparisons are case-sensitive and do not trim: "Grok" or "grok " falls through to
    // orange.
    if (engineID == u"grok" || engineID == u"grok15")
        return StoryboardPalette::indigo();
    if (engineID == u"seedance2" || engineID == u"seedance25" || engineID == u"seedance2_mini"
        || engineID == u"seedance15")
        return StoryboardPalette::purple();
    if (engineID == u"ltx")
        return providerBarColor(ProviderBarColor::yellow);
    if (engineID == u"veo31")
        return providerBarColor(ProviderBarColor::mint);
    if (engineID == u"minimax_h3")
        return providerBarColor(ProviderBarColor::rose);
    return StoryboardPalette::orange();
}

QColor imageModelTint(const QString &modelID)
{
    if (modelID == u"nano_banana_2")
        return StoryboardPalette::green();
    if (modelID == u"nano_banana_pro")
        return StoryboardPalette::coral();
    if (modelID == u"seedream")
        return StoryboardPalette::amber();
    if (modelID == u"minimax")
        return StoryboardPalette::indigo();
    if (modelID == u"gpt_image_2")
        return providerBarColor(ProviderBarColor::sky);
    if (modelID == u"gpt_image_2_5")
        return providerBarColor(ProviderBarColor::cyan);
    return StoryboardPalette::violet();
}

const std::vector<ProviderBarOption> &lightingPresets()
{
    // A function-local static is initialised once, even when threads race for the first call, and
    // lives until the program ends, so callers may keep the reference.
    static const std::vector<ProviderBarOption> presets{{QStringLiteral("natural"), QStringLiteral("Natural")},
        {QStringLiteral("studio"), QStringLiteral("Studio")}, {QStringLiteral("cinematic"), QStringLiteral("Cinematic")},
        {QStringLiteral("golden-hour"), QStringLiteral("Golden Hour")}, {QStringLiteral("neon"), QStringLiteral("Neon")}};
    return presets;
}

const std::vector<ProviderBarOption> &animationMoves()
{
    // Ken Burns has to stay last, because animationLabel takes the final entry as its fallback. A
    // move appended after it would become the label of every unknown id.
    static const std::vector<ProviderBarOption> moves{{QStringLiteral("none"), QStringLiteral("None")},
        {QStringLiteral("zoom_in"), QStringLiteral("Zoom In")}, {QStringLiteral("zoom_out"), QStringLiteral("Zoom Out")},
        {QStringLiteral("pan_left"), QStringLiteral("Pan Left")}, {QStringLiteral("pan_right"), QStringLiteral("Pan Right")},
        {QStringLiteral("pan_up"), QStringLiteral("Pan Up")}, {QStringLiteral("pan_down"), QStringLiteral("Pan Down")},
        {QStringLiteral("ken_burns"), QStringLiteral("Ken Burns")}};
    return moves;
}

QString lightingLabel(const QString &id, const QString &language)
{
    for (const ProviderBarOption &preset : lightingPresets()) {
        // The spelling must match exactly: "golden-hour" gives the translated "Golden Hour", while
        // "golden_hour" comes back unchanged.
        if (preset.id == id)
            return applicationText(preset.label, language);
    }
    return id;
}

QString animationLabel(const QString &id, const QString &language)
{
    const std::vector<ProviderBarOption> &moves = animationMoves();
    // The last move, Ken Burns, is also the label of every id the list does not hold.
    for (std::size_t index = 0; index + 1 < moves.size(); ++index) {
        // With eight moves the loop tests indexes 0 to 6: "pan_up" matches at 5, while "ken_burns"
        // and an unknown "spin" both run out of the loop and take the last label.
        if (moves[index].id == id)
            return applicationText(moves[index].label, language);
    }
    return applicationText(moves.back().label, language);
}

QString compactCredits(double amount, const QString &language)
{
    return formatCompactCredits(amount, language);
}

} // namespace tessary::providerbar
