/*
 * Turns pricing state, balance shares, film modes and status codes into the short texts and symbol
 * names of the production view. Pricing state is first reduced to three flags, from which the
 * label functions decide whether a price still counts as being calculated. Nothing is stored here.
 */
#include "Tessary/storyboard/ui/production/ProductionLabels.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/data/StoryboardPricingSnapshot.h"
#include "Tessary/storyboard/rendering/StoryboardRendering.h"

#include <cmath>

namespace tessary {

PricingProgress pricingProgress(const AppModel &model)
{
    const StoryboardRendering *rendering = StoryboardRendering::of(model);
    if (!rendering)
        return {};
    return PricingProgress{rendering->storyboardPricing().has_value(), rendering->storyboardPricingLoading(),
        rendering->storyboardPricingError().has_value()};
}

// A failure wins over everything else, even while a new load runs. With no failure, a missing
// snapshot counts as calculating although no load has started yet.
bool isPriceCalculating(const PricingProgress &progress)
{
    return !progress.failed && (progress.loading || !progress.hasSnapshot);
}

QString pricedActionLabel(const QString &title, bool showsPrice, std::optional<double> credits,
    const PricingProgress &progress, const QLocale &locale)
{
    if (!showsPrice)
        return title;
    return title + storyboardPriceSuffix(credits, isPriceCalculating(progress), locale);
}

// A share of 12.04 becomes 120 tenths and reads "12"; 12.36 becomes 124 and reads "12.4" with the
// locale's decimal sign. Negative and non-finite shares give no text, while zero does.
std::optional<QString> balanceShareText(double share, const QLocale &locale)
{
    if (!std::isfinite(share) || share < 0)
        return std::nullopt;
    // Rounded to tenths first, so that 12.04 reads "12" and not "12.0".
    const double tenths = std::round(share * 10);
    // A very large finite share can overflow when multiplied by ten, so the product is tested
    // again.
    if (!std::isfinite(tenths))
        return std::nullopt;
    const bool whole = std::fmod(tenths, 10) == 0;
    const QString number = locale.toString(tenths / 10, 'f', whole ? 0 : 1);
    QString text = applicationText(QString::fromUtf8(productiontext::balanceShare), AppLanguage::current());
    return text.replace(QStringLiteral("%@"), number);
}

const char *unsupportedTitle(const QString &mode)
{
    if (mode == u"music_clip")
        return productiontext::unsupportedMusicClip;
    if (mode == u"yarnloom")
        return productiontext::unsupportedYarnloom;
    if (mode == u"group")
        return productiontext::unsupportedLegacyLayout;
    return productiontext::unsupportedOther;
}

QString unsupportedSymbol(const QString &mode)
{
    return mode == u"music_clip" ? QStringLiteral("music.note.tv") : QStringLiteral("rectangle.stack.badge.play");
}

// Underscores become spaces, and each word gets one capital: "IN_PROGRESS" reads "In Progress".
// Lowering the rest matters for codes that arrive in capitals.
QString statusChipText(const QString &status)
{
    QString text = status;
    text.replace(u'_', u' ');
    bool wordStart = true;
    for (QChar &character : text) {
        if (character.isSpace()) {
            wordStart = true;
            continue;
        }
        character = wordStart ? character.toUpper() : character.toLower();
        wordStart = false;
    }
    return text;
}

// Case is ignored, so "READY" counts as finished too; any status outside these three does not.
bool isFinishedStatus(const QString &status)
{
    const QString lower = status.toLower();
    return lower == u"ready" || lower == u"completed" || lower == u"exported";
}

} // namespace tessary
