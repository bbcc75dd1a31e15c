#pragma once

#include "Tessary/billing/AccountReading.h"
#include "Tessary/billing/SubscriptionPlan.h"

#include <QString>

#include <optional>
#include <vector>

// What the plans tab writes on a plan card and on the current plan line, and how its grid is laid out. Texts are
// English keys looked up in the application's tables for the interface language `language`; numbers are written as
// that language writes them. No widgets here.
namespace tessary {

struct SubscriptionOffer;

// A card's price: the per-month price of the chosen period (as the service writes it) and its note line: the yearly
// total, or the per-month price when paid yearly (only when it differs from the monthly one).
struct PlanPriceBlock {
    QString price;
    std::optional<QString> note;
    bool operator==(const PlanPriceBlock &) const = default;
};
[[nodiscard]] PlanPriceBlock planPriceBlock(const SubscriptionPlan &plan, bool yearly, const QString &language);

// The button title by the service's action (compared exactly): "Your plan", "Upgrade", "Switch", "Change where you
// subscribed", "Subscribe" for anything else.
[[nodiscard]] QString planActionTitle(const SubscriptionPlan &plan, const QString &language);
// What the plan's button is to a screen reader: its title with the plan and its price in the chosen period ("Subscribe
// to Creator, $20 a month"; "Your plan, Creator, $20 a month"), and as its description the price block's note.
struct PlanActionSpeech {
    QString name;
    QString description;
    bool operator==(const PlanActionSpeech &) const = default;
};
[[nodiscard]] PlanActionSpeech planActionSpeech(const SubscriptionPlan &plan, bool yearly, const QString &language);
// Whether the plan's button can be pressed: never for the person's plan or one billed by another store, nor
// while any purchase is sent or a browser payment is awaited.
[[nodiscard]] bool planActionEnabled(const SubscriptionPlan &plan, bool working, bool waiting);

// A card's badge: "Your plan" for the person's plan, else "Most popular" for a popular plan.
enum class PlanBadge { none, yourPlan, mostPopular };
[[nodiscard]] PlanBadge planBadge(const SubscriptionPlan &plan);
[[nodiscard]] QString planBadgeText(PlanBadge badge, const QString &language);
// A card is emphasised (primary button, coral outline) when it is the recommended plan or a popular one.
[[nodiscard]] bool planEmphasised(const SubscriptionPlan &plan, bool recommended);

// The Grok line of a plan's video estimate: its "grok-video" allowance (seconds), else its credits at the Grok rate;
// none without either.
[[nodiscard]] std::optional<QString> planVideoEstimate(const SubscriptionPlan &plan, std::optional<double> grokRate,
    const QString &language);

// One row of a card's allowance block: its symbol, its text, whether it stands out, and a smaller line under it.
struct PlanAllowanceLine {
    QString symbol;
    QString text;
    bool strong = false;
    std::optional<QString> detail;
    bool operator==(const PlanAllowanceLine &) const = default;
};
// Credits every month; the video estimate (Grok, with the Seedance line under it, else plain video at the film
// rate); Veo clips and pictures from their allowances; the slow queue; the known features. Rows without data are
// left out.
[[nodiscard]] std::vector<PlanAllowanceLine> planAllowanceLines(const SubscriptionPlan &plan,
    std::optional<double> grokRate, std::optional<double> filmRate, const QString &language);

// "Your plan: <name>" of the offer's current plan key, the subscription's plan name as the fallback.
[[nodiscard]] QString currentPlanTitle(const SubscriptionOffer &offer, const QString &language);
// The second line of the current plan: the period, the renewal (or the end of a cancelled one) as a day and month
// name, and "billed by another store", joined with " · "; empty when none applies.
[[nodiscard]] QString subscriptionStatusText(const AccountSubscription &subscription, const QString &language);
// Whether the current plan line offers "Manage": a portal to ask the service for, or a page of its own.
[[nodiscard]] bool offersManage(const AccountSubscription &subscription);

// The columns of the plan grid at `width` pixels: as many as fit at 196 pixels or more, 12 apart; at least one.
[[nodiscard]] int planGridColumns(int width);

} // namespace tessary
