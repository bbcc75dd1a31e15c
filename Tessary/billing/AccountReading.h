#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>

// Readers of the account answers of the service: amounts, the balance and the plan. Lenient as the service's
// answers require, and never throwing on outside data.
namespace tessary {

// A JSON number, or a string that reads wholly as a number in the C locale (no blanks around it).
[[nodiscard]] std::optional<double> accountAmount(const JSONValue &value);
[[nodiscard]] std::optional<double> accountAmount(const JSONValue::Object &object, const QString &key);

// Where the balance stands in an account object: credits.balance, else balance_credits, else
// account.balance_credits. `accountValueOfOtherKind` tells whether that last place holds a value that is no amount.
struct AccountBalanceLookup {
    std::optional<double> balance;
    bool accountValueOfOtherKind = false;
};
// A found balance that is not finite counts as not found.
[[nodiscard]] AccountBalanceLookup findAccountBalance(const JSONValue::Object &account);

// The account's plan as the profile gives it under "subscription". The plans screens read the rest of `json`.
struct AccountSubscription {
    QString status;
    QString plan;
    std::optional<QString> period;
    std::optional<double> amount;
    std::optional<QString> currency;
    std::optional<QDateTime> renewsAt;
    std::optional<QDateTime> endsAt;
    std::optional<QString> source;
    std::optional<QUrl> manageURL;
    bool managedOnWeb = false;
    JSONValue::Object json;

    // None unless the value is an object.
    [[nodiscard]] static std::optional<AccountSubscription> fromJSON(const JSONValue *value);
    bool operator==(const AccountSubscription &) const = default;
};

} // namespace tessary
