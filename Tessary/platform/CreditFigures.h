#pragma once

#include <QString>

// Credit figures as every screen writes them: one rule for a price on a button, a balance in the top bar, a charge in
// a notice and a shortfall in a refusal, so that the figures a person compares never disagree. Pure; callable from
// any thread.
namespace tessary {

// Which way a credit figure may be rounded when it has to be: a price (what is asked, charged or missing, a rate)
// is never written below what it is; a balance (what an account holds, receives or is allowed to spend) never above.
enum class CreditFigure { price, balance };

// The figure formatCredits writes: the credits as they are to the hundredth (the service's fraction: 12.4 stays
// 12.4, 12.25 stays 12.25), a finer fraction rounded to the hundredth upwards for a price and downwards for a
// balance; a figure a rounding error away from a hundredth counts as that hundredth.
[[nodiscard]] double shownCredits(double credits, CreditFigure figure);
// A credit figure as every screen writes it, whatever it stands beside: shownCredits with at most two fraction
// digits and no trailing zero, grouped as the interface language does whatever the system region; no unit
// ("1,987.6" for a balance of 1987.6, "62.5" for a price of 62.5, "12" for 12). Empty for a figure that is no number.
[[nodiscard]] QString formatCredits(double credits, const QString &language, CreditFigure figure = CreditFigure::price);
// A credit figure for a tight place (the top bar's balance): as formatCredits below 10000 in magnitude, compact
// names from there with their last digit rounded as the figure allows ("12.3K" for a balance of 12,399, "12.4K" for
// a price of 12,301): a balance never reads above what it is, a price never below.
[[nodiscard]] QString formatCompactCredits(double credits, const QString &language,
    CreditFigure figure = CreditFigure::price);

} // namespace tessary
