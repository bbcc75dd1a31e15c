#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// One plan of the service's subscription offer and what a month of it includes, read leniently from an element of
// buy_subscription's "plans". Prices stay the service's display texts; nothing here throws on outside data.
namespace tessary {

// One item of a plan's "includes": how many clips, pictures or seconds of lip sync (by `kind`) a month brings.
struct PlanAllowance {
    QString kind; // "video", "images" or "lipsync"
    QString id;
    QString name; // never empty
    std::optional<QString> note;
    qint64 count = 0; // never negative; seconds for "lipsync"

    bool operator==(const PlanAllowance &) const = default;
};

// The kinds of allowance a plan lists, in the order they are read and shown.
[[nodiscard]] const QStringList &planAllowanceKinds();

struct SubscriptionPlan {
    QString id; // never empty; goes back to the service as "plan"
    QString name;
    double creditsPerMonth = 0;
    bool popular = false;
    QStringList features;
    std::optional<qint64> approxVideoSeconds;
    QString monthly; // never empty
    std::optional<double> monthlyAmount;
    QString yearlyPerMonth;
    QString yearlyTotal;
    QString action = QStringLiteral("subscribe");
    std::optional<QString> cardMonthly;
    std::optional<QString> cardYearlyPerMonth;
    std::vector<PlanAllowance> allowances;
    QStringList relaxed;

    // None unless an object with a non-empty "plan" and a non-empty monthly display price.
    [[nodiscard]] static std::optional<SubscriptionPlan> fromJSON(const JSONValue &value);
    // The first allowance with exactly this id.
    [[nodiscard]] std::optional<PlanAllowance> allowance(const QString &allowanceID) const;
    bool operator==(const SubscriptionPlan &) const = default;
};

// Every word (a run between blanks) with its first letter in upper case and the rest in lower case: "gold tier" ->
// "Gold Tier".
[[nodiscard]] QString capitalizedWords(const QString &text);

} // namespace tessary
