#include "Tessary/billing/AccountReading.h"

#include <cmath>

namespace tessary {

namespace {

std::optional<QString> textMember(const JSONValue::Object &object, const char *key)
{
    const auto found = object.find(QString::fromLatin1(key));
    if (found == object.end())
        return std::nullopt;
    return found->second.plainText();
}

std::optional<QDateTime> dateMember(const JSONValue::Object &object, const char *key)
{
    const auto text = textMember(object, key);
    if (!text)
        return std::nullopt;
    QDateTime date = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!date.isValid())
        date = QDateTime::fromString(*text, Qt::ISODate);
    return date.isValid() ? std::optional<QDateTime>(date) : std::nullopt;
}

} // namespace

std::optional<double> accountAmount(const JSONValue &value)
{
    if (!value.isNumber() && !value.isString())
        return std::nullopt;
    return value.doubleValue();
}

std::optional<double> accountAmount(const JSONValue::Object &object, const QString &key)
{
    const auto found = object.find(key);
    return found == object.end() ? std::nullopt : accountAmount(found->second);
}

AccountBalanceLookup findAccountBalance(const JSONValue::Object &account)
{
    AccountBalanceLookup lookup;
    std::optional<double> found;
    if (const auto credits = account.find(QStringLiteral("credits")); credits != account.end() && credits->second.asObject())
        found = accountAmount(*credits->second.asObject(), QStringLiteral("balance"));
    if (!found)
        found = accountAmount(account, QStringLiteral("balance_credits"));
    if (!found) {
        if (const auto inner = account.find(QStringLiteral("account")); inner != account.end() && inner->second.asObject()) {
            const auto &object = *inner->second.asObject();
            const auto value = object.find(QStringLiteral("balance_credits"));
            if (value != object.end()) {
                found = accountAmount(value->second);
                lookup.accountValueOfOtherKind = !found;
            }
        }
    }
    if (found && std::isfinite(*found))
        lookup.balance = found;
    return lookup;
}

std::optional<AccountSubscription> AccountSubscription::fromJSON(const JSONValue *value)
{
    if (!value || !value->asObject())
        return std::nullopt;
    const auto &object = *value->asObject();
    AccountSubscription subscription;
    subscription.json = object;
    subscription.status = textMember(object, "status").value_or(QString());
    subscription.plan = textMember(object, "plan").value_or(QString());
    subscription.period = textMember(object, "period");
    subscription.amount = accountAmount(object, QStringLiteral("amount"));
    subscription.currency = textMember(object, "currency");
    subscription.renewsAt = dateMember(object, "renews_at");
    subscription.endsAt = dateMember(object, "ends_at");
    subscription.source = textMember(object, "source");
    if (const auto url = textMember(object, "manage_url")) {
        const QUrl address(*url);
        if (address.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
            subscription.manageURL = address;
    }
    if (const auto web = object.find(QStringLiteral("managed_on_web")); web != object.end())
        subscription.managedOnWeb = web->second.asBool().value_or(false);
    return subscription;
}

} // namespace tessary
