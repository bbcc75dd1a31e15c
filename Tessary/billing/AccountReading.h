#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>

// Readers of the account answers of the service: amounts, the balance and the plan. Lenient as the service's
// answers require, and never throwing on outside data.
namespace tessary {

// The object's member under `key`; null when there is none.
[[nodiscard]] const JSONValue *accountMember(const JSONValue::Object &object, const char *key);
// Text for display: a string as it is, a number in the display form, a Boolean as its word; none when absent.
[[nodiscard]] std::optional<QString> accountText(const JSONValue::Object &object, const char *key);
// A JSON number, or a string that reads wholly as a number in the C locale (no blanks around it).
[[nodiscard]] std::optional<double> accountAmount(const JSONValue &value);
[[nodiscard]] std::optional<double> accountAmount(const JSONValue::Object &object, const QString &key);
// The amount truncated toward zero; none when there is no amount or it is not finite or past 64 bits.
[[nodiscard]] std::optional<qint64> accountWholeNumber(const JSONValue &value);
// An internet date-time (a time of day and a zone), with fractional seconds or without, as UTC; none otherwise.
[[nodiscard]] std::optional<QDateTime> accountDate(const QString &text);
// An address the service returned for a payment, management or pricing page: only https counts (any letter case
// for purchase links, exactly "https" where `exactScheme`).
[[nodiscard]] std::optional<QUrl> webPageLink(const JSONValue::Object &object, const char *key, bool exactScheme);

// Where the balance stands in an account object: credits.balance, else balance_credits, else
// account.balance_credits. `accountValueOfOtherKind` tells whether that last place holds a value that is no amount.
struct AccountBalanceLookup {
    std::optional<double> balance;
    bool accountValueOfOtherKind = false;
};
// A found balance that is not finite counts as not found.
[[nodiscard]] AccountBalanceLookup findAccountBalance(const JSONValue::Object &account);

// The account's plan as the service describes it (the profile's "subscription", an offer's "current"). Only an
// "active" or "canceled" status makes one: a trial or an unknown status is no plan to show.
struct AccountSubscription {
    QString status;
    std::optional<QString> plan;
    std::optional<QString> period;
    std::optional<double> amount;
    std::optional<QString> currency;
    std::optional<QDateTime> renewsAt;
    std::optional<QDateTime> endsAt;
    std::optional<QString> source;
    // From "manage": its page (exactly "https" only) and whether it is the payment provider's portal.
    std::optional<QUrl> manageURL;
    bool managedInPortal = false;

    // None unless the value is an object with an accepted status.
    [[nodiscard]] static std::optional<AccountSubscription> fromJSON(const JSONValue *value);
    bool operator==(const AccountSubscription &) const = default;
};

} // namespace tessary
