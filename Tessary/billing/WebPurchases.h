#pragma once

#include "Tessary/billing/AccountReading.h"
#include "Tessary/billing/SubscriptionPlan.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/model/AppModelTypes.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <vector>

// Readers and rules of buying credits and plans on the service's web checkout. Lenient as the service's answers
// require; nothing here throws on outside data.
namespace tessary {

// One element of buy_credits' "packs"; none when it is not an object or has no (non-empty) "pack".
[[nodiscard]] std::optional<WebCreditPack> webCreditPackFromJSON(const JSONValue &value);

struct WebCreditCatalogue {
    std::vector<WebCreditPack> packs;
    std::optional<QUrl> pricingURL;
    bool operator==(const WebCreditCatalogue &) const = default;
};
[[nodiscard]] WebCreditCatalogue webCreditCatalogue(const JSONValue::Object &answer);

// What buy_subscription offers when asked without a plan: the plans in the service's order (unreadable ones left
// out) and what the account has now. "current" is read twice: as a subscription (none for a trial status) and for
// its plan key, trial flag and pending change, which it gives whatever its status.
struct SubscriptionOffer {
    QString currency = QStringLiteral("USD"); // upper case
    qint64 discountPercent = 0;
    std::vector<SubscriptionPlan> plans;
    std::optional<AccountSubscription> current;
    std::optional<QString> currentPlanKey;
    bool currentIsTrial = false;
    std::optional<QString> pendingChange;
    std::optional<QUrl> pricingURL;

    [[nodiscard]] static SubscriptionOffer fromJSON(const JSONValue::Object &answer);
    // The plan to put forward. With a shortfall: the plan with the fewest monthly credits that covers it (the first
    // in offer order among equals), else the one with the most (likewise). Without: the first popular plan.
    [[nodiscard]] std::optional<QString> recommendedPlanID(std::optional<double> shortfall) const;
    bool operator==(const SubscriptionOffer &) const = default;
};

// What buy_subscription answered to a purchase or plan change.
struct SubscriptionPurchase {
    enum class Case { checkout, confirm, changed, finishInBrowser, needsCard, failed };
    Case which = Case::failed;
    std::optional<QUrl> url;              // checkout, finishInBrowser, needsCard (optional)
    QString provider;                     // checkout
    QString action;                       // confirm, changed
    QString message;                      // confirm (its note), needsCard, failed
    std::optional<double> creditsAdded;   // changed
    std::optional<double> amountCharged;  // changed; confirm: what the change will charge ("amount")
    std::optional<QString> currency;      // changed, confirm

    // None when the answer fits no outcome.
    [[nodiscard]] static std::optional<SubscriptionPurchase> fromJSON(const JSONValue::Object &answer);
    bool operator==(const SubscriptionPurchase &) const = default;
};

// --- Currencies

struct CheckoutCurrencyInputs {
    QStringList allowed;              // what buy_credits' schema allows for "currency"
    std::optional<QString> choice;    // the person's pick in the web credits sheet
    QString language;                 // the interface language
    QString systemRegion;             // two letters of the system locale's territory ("RU")
    bool regionalSiteDomain = false;  // the site domain in use is the regional one
};
[[nodiscard]] QString checkoutCurrency(const CheckoutCurrencyInputs &inputs);
[[nodiscard]] std::optional<QString> otherCheckoutCurrency(const CheckoutCurrencyInputs &inputs);
// "rub" when buy_subscription allows it and the interface is Russian; "usd" otherwise.
[[nodiscard]] QString subscriptionCurrency(const QStringList &allowed, const QString &language);

} // namespace tessary
