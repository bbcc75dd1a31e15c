#pragma once

#include "Tessary/billing/SubscriptionPlan.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The words of the plans screens: a plan's limits grouped by kind, the amount of one allowance, the rows of the
// plan's feature keys and the display name of a plan key. Texts are English keys looked up in the application's
// tables for the interface language `language`; numbers are written as that language writes them.
namespace tessary {

// One group of a plan's limits: the allowances of one kind, in the plan's order.
struct PlanLimitSection {
    QString kind;
    QString title; // "Video", "Pictures" or "Lip sync", translated
    std::vector<PlanAllowance> allowances; // never empty

    bool operator==(const PlanLimitSection &) const = default;
};

// Video, then pictures, then lip sync; a kind the plan has no allowance of is left out, other kinds are not listed.
[[nodiscard]] std::vector<PlanLimitSection> planLimitSections(const SubscriptionPlan &plan, const QString &language);
// "<the service's plan name> in a month, about".
[[nodiscard]] QString planLimitsHeader(const SubscriptionPlan &plan, const QString &language);
// Lip sync: "≈ <minutes, at most one fraction digit> min"; any other kind: "≈ " and the count as a whole number.
[[nodiscard]] QString allowanceAmountText(const PlanAllowance &allowance, const QString &language);
// The feature row of a feature key (any letter case, the whole key compared); none for a key it does not know.
[[nodiscard]] std::optional<QString> planFeatureLabel(const QString &key, const QString &language);

// The service's plan keys that have display names of their own (lower case).
[[nodiscard]] const QStringList &knownPlanKeys();
// The name of a plan key (any letter case) among knownPlanKeys(), from the tables under "plan.<key>" (the key
// with its words capitalised should the tables lack it); `fallback` unchanged for any other key.
[[nodiscard]] QString planDisplayName(const QString &key, const QString &fallback, const QString &language);

} // namespace tessary
