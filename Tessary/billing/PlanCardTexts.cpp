/*
 * Turns plans, offers and subscriptions into the texts and small decisions that the plans tab
 * shows. The functions keep no state: each derives its result from its arguments, with phrases
 * looked up by their English wording. Several build on one another, so that the price shown and
 * the price spoken come from the same block, and the spoken action reuses the button's title. Plan
 * actions, periods and sources arrive as plain strings, and values not recognised fall through to
 * a default or add nothing.
 */
#include "Tessary/billing/PlanCardTexts.h"

#include "Tessary/billing/WebPurchases.h"
#include "Tessary/billing/PlanTexts.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/platform/LocaleFormat.h"

#include <QLocale>
#include <QStringList>

namespace tessary {

namespace {

QString text(const char *key, const QString &language)
{
    return applicationText(QString::fromUtf8(key), language);
}

// The format is translated before the value is put in, so a translation is free to move the
// placeholder.
QString filled(const char *format, const QString &value, const QString &language)
{
    return mcp::fillFormat(text(format, language), {value});
}

// Day and month name in the interface language's order, no year.
QString dayAndMonth(const QDateTime &moment, const QString &language)
{
    // The date is taken in local time, so a moment late in the evening UTC can read as the next
    // day further east. Every language code starting with "en" puts the month first, as in "March
    // 5"; the others put the day first.
    const QLocale locale(language);
    const QDate date = moment.toLocalTime().date();
    const QString format = language.startsWith(QLatin1String("en")) ? QStringLiteral("MMMM d") : QStringLiteral("d MMMM");
    return locale.toString(date, format);
}

} // namespace

// The yearly view shows the price per month with the yearly total as its note; the monthly view
// advertises the yearly price, but only where it differs. With "$10" monthly, "$8" per month
// yearly and a total of "$96", the monthly block reads "$10" with "$8 a month when paid yearly",
// the yearly one "$8" with "$96 once a year".
PlanPriceBlock planPriceBlock(const SubscriptionPlan &plan, bool yearly, const QString &language)
{
    PlanPriceBlock block;
    block.price = yearly ? plan.yearlyPerMonth : plan.monthly;
    if (yearly) {
        if (!plan.yearlyTotal.isEmpty())
            block.note = filled("%@ once a year", plan.yearlyTotal, language);
    } else if (plan.yearlyPerMonth != plan.monthly) {
        block.note = filled("%@ a month when paid yearly", plan.yearlyPerMonth, language);
    }
    return block;
}

QString planActionTitle(const SubscriptionPlan &plan, const QString &language)
{
    if (plan.action == QLatin1String("current"))
        return text("Your plan", language);
    if (plan.action == QLatin1String("upgrade"))
        return text("Upgrade", language);
    if (plan.action == QLatin1String("downgrade"))
        return text("Switch", language);
    if (plan.action == QLatin1String("apple"))
        return text("Change where you subscribed", language);
    // The default for every other action string.
    return text("Subscribe", language);
}

// Gives the button a spoken name that makes sense without the card around it. An upgrade to a plan
// displayed as Pro at "$10" reads "Upgrade to Pro, $10 a month" in English, the current plan "Your
// plan, Pro, $10 a month". The price part is dropped when the price is empty, and the note becomes
// the description.
PlanActionSpeech planActionSpeech(const SubscriptionPlan &plan, bool yearly, const QString &language)
{
    const QString name = planDisplayName(plan.id, plan.name, language);
    const PlanPriceBlock block = planPriceBlock(plan, yearly, language);
    const bool current = plan.action == QLatin1String("current");
    const bool elsewhere = plan.action == QLatin1String("apple");
    QString spoken = mcp::fillFormat(text(current ? "%@, %@" : elsewhere ? "%@: %@" : "%@ to %@", language),
        {planActionTitle(plan, language), name});
    if (!block.price.isEmpty())
        spoken += mcp::fillFormat(text(", %@ a month", language), {block.price});
    return PlanActionSpeech{spoken, block.note.value_or(QString())};
}

// The two actions tested first can never be pressed here, whatever the other arguments say. The
// remaining ones are blocked while a purchase is working or waiting.
bool planActionEnabled(const SubscriptionPlan &plan, bool working, bool waiting)
{
    if (plan.action == QLatin1String("current") || plan.action == QLatin1String("apple"))
        return false;
    return !working && !waiting;
}

PlanBadge planBadge(const SubscriptionPlan &plan)
{
    // Being the current plan outranks being popular, so a popular plan the person already has
    // shows only "Your plan". planEmphasised ignores the action, so such a card still stands out.
    if (plan.action == QLatin1String("current"))
        return PlanBadge::yourPlan;
    return plan.popular ? PlanBadge::mostPopular : PlanBadge::none;
}

QString planBadgeText(PlanBadge badge, const QString &language)
{
    switch (badge) {
    case PlanBadge::yourPlan:
        return text("Your plan", language);
    case PlanBadge::mostPopular:
        return text("Most popular", language);
    case PlanBadge::none:
        break;
    }
    return {};
}

bool planEmphasised(const SubscriptionPlan &plan, bool recommended)
{
    return recommended || plan.popular;
}

std::optional<QString> planVideoEstimate(const SubscriptionPlan &plan, std::optional<double> grokRate,
    const QString &language)
{
    const QString minutes = QStringLiteral("≈ %@ min of video on Grok");
    const QString seconds = QStringLiteral("≈ %@ s of video on Grok");
    // The plan's own allowance wins over an estimate, its count being read as seconds. A count of
    // 0 is treated like a missing allowance and falls through to the credits divided by rate,
    // which may yield nothing.
    if (const auto grok = plan.allowance(QStringLiteral("grok-video")); grok && grok->count > 0)
        return videoLengthText(grok->count, minutes, seconds, language);
    const auto estimated = videoSecondsForCredits(grokRate, plan.creditsPerMonth);
    if (!estimated)
        return std::nullopt;
    return videoLengthText(*estimated, minutes, seconds, language);
}

// The order here is the order on the card, with the credits always first and the only strong line.
// Allowances that are missing or 0 leave no line behind.
std::vector<PlanAllowanceLine> planAllowanceLines(const SubscriptionPlan &plan, std::optional<double> grokRate,
    std::optional<double> filmRate, const QString &language)
{
    std::vector<PlanAllowanceLine> lines;
    lines.push_back({QStringLiteral("sparkles"),
        filled("%@ credits every month", formatCredits(plan.creditsPerMonth, language, CreditFigure::balance), language), true, {}});
    if (const auto grok = planVideoEstimate(plan, grokRate, language)) {
        // When both video estimates exist, the one from filmRate becomes the detail beneath the
        // first; when only that one exists, it gets a line of its own in the branch below.
        PlanAllowanceLine line{QStringLiteral("film"), *grok, false, {}};
        if (const auto seedance = videoSecondsForCredits(filmRate, plan.creditsPerMonth))
            line.detail = videoLengthText(*seedance, QStringLiteral("≈ %@ min on Seedance 2.5"),
                QStringLiteral("≈ %@ s on Seedance 2.5"), language);
        lines.push_back(line);
    } else if (const auto film = videoSecondsForCredits(filmRate, plan.creditsPerMonth)) {
        lines.push_back({QStringLiteral("film"), videoLengthText(*film, language), false, {}});
    }
    if (const auto veo = plan.allowance(QStringLiteral("veo31-fast")); veo && veo->count > 0)
        lines.push_back({QStringLiteral("video"),
            filled("≈ %@ Veo 3.1 clips of 8 s with sound", localeformat::wholeNumber(double(veo->count), language), language),
            false, {}});
    if (const auto pictures = plan.allowance(QStringLiteral("nano-banana-2")); pictures && pictures->count > 0)
        lines.push_back({QStringLiteral("photo"),
            filled("≈ %@ Nano Banana 2 pictures", localeformat::wholeNumber(double(pictures->count), language), language), false,
            {}});
    if (!plan.relaxed.isEmpty())
        lines.push_back({QStringLiteral("infinity"),
            text("Veo 3.1 and Grok (up to 5 s): unlimited in the slow queue", language), false, {}});
    for (const QString &feature : plan.features) {
        // A feature without a label is skipped, so an unknown identifier never reaches the card.
        if (const auto label = planFeatureLabel(feature, language))
            lines.push_back({QStringLiteral("checkmark"), *label, false, {}});
    }
    return lines;
}

QString currentPlanTitle(const SubscriptionOffer &offer, const QString &language)
{
    const QString key = offer.currentPlanKey.value_or(QString());
    const QString fallback = offer.current ? offer.current->plan.value_or(QString()) : QString();
    return filled("Your plan: %@", planDisplayName(key, fallback, language), language);
}

// Joins whatever is known, for example "yearly · renews on March 5". A renewal date takes
// precedence over an end date, so the two never appear together. With nothing known the result is
// empty.
QString subscriptionStatusText(const AccountSubscription &subscription, const QString &language)
{
    QStringList parts;
    if (subscription.period == QStringLiteral("yearly"))
        parts << text("yearly", language);
    else if (subscription.period == QStringLiteral("monthly"))
        parts << text("monthly", language);
    if (subscription.renewsAt)
        parts << filled("renews on %@", dayAndMonth(*subscription.renewsAt, language), language);
    else if (subscription.endsAt)
        parts << filled("cancelled, runs until %@", dayAndMonth(*subscription.endsAt, language), language);
    if (subscription.source == QStringLiteral("apple"))
        parts << text("billed by another store", language);
    return parts.join(QStringLiteral(" · "));
}

bool offersManage(const AccountSubscription &subscription)
{
    return subscription.managedInPortal || subscription.manageURL.has_value();
}

int planGridColumns(int width)
{
    constexpr int minimumColumn = 196;
    constexpr int spacing = 12;
    // n columns need n * 196 + (n - 1) * 12, which is n * 208 - 12, so one spacing is added before
    // dividing. A width of 820 gives 4 columns and 819 gives 3. The minimum of 1 lets callers
    // divide by the result even before the grid has a width.
    return std::max(1, (width + spacing) / (minimumColumn + spacing));
}

} // namespace tessary
