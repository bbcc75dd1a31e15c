/*
 * Rounds credit amounts to hundredths in the direction their kind allows, and leaves the digits
 * and compact names to localeformat.
 */
#include "Tessary/platform/CreditFigures.h"

#include "Tessary/platform/LocaleFormat.h"

#include <algorithm>
#include <cmath>

namespace tessary {

double shownCredits(double credits, CreditFigure figure)
{
    const double scaled = credits * 100;
    // NaN, infinity and amounts that overflow when scaled go back unrounded.
    if (!std::isfinite(scaled))
        return credits;
    const double nearest = std::nearbyint(scaled);
    // 12.41 is stored as 12.4099999...: a figure a rounding error away from a hundredth is that hundredth.
    if (std::fabs(scaled - nearest) <= 1e-9 * std::max(1.0, std::fabs(scaled)))
        return nearest / 100 + 0.0;
    // A price of 12.341 scales to 1234.1 and gives 12.35, a balance 12.34. Adding 0.0 turns a
    // negative zero, as from a price of -0.005, into plain zero.
    return (figure == CreditFigure::price ? std::ceil(scaled) : std::floor(scaled)) / 100 + 0.0;
}

QString formatCredits(double credits, const QString &language, CreditFigure figure)
{
    return localeformat::hundredths(shownCredits(credits, figure), language);
}

QString formatCompactCredits(double credits, const QString &language, CreditFigure figure)
{
    const QString named = localeformat::compactName(credits,
        figure == CreditFigure::price ? localeformat::CompactRounding::up : localeformat::CompactRounding::down,
        language);
    return named.isEmpty() ? formatCredits(credits, language, figure) : named;
}

} // namespace tessary
