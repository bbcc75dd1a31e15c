/*
 * Reads account values out of the service's JSON, turning what is missing or malformed into an
 * empty result instead of an error. Small readers look up a member and convert it, and the balance
 * lookup and the subscription reader are built from them. Nothing is kept between calls except one
 * compiled date pattern.
 */
#include "Tessary/billing/AccountReading.h"

#include <QRegularExpression>

#include <cmath>

namespace tessary {

namespace {

std::optional<QDateTime> dateMember(const JSONValue::Object &object, const char *key)
{
    const auto text = accountText(object, key);
    return text ? accountDate(*text) : std::nullopt;
}

} // namespace

// The pointer refers into `object`, so it must not be used after that object is changed or
// destroyed.
const JSONValue *accountMember(const JSONValue::Object &object, const char *key)
{
    const auto found = object.find(QString::fromLatin1(key));
    return found == object.end() ? nullptr : &found->second;
}

std::optional<QString> accountText(const JSONValue::Object &object, const char *key)
{
    const JSONValue *value = accountMember(object, key);
    return value ? value->stringValue() : std::nullopt;
}

std::optional<double> accountAmount(const JSONValue &value)
{
    // The kind is tested first so that a Boolean or an object never counts as an amount, whatever
    // doubleValue() would make of it.
    if (!value.isNumber() && !value.isString())
        return std::nullopt;
    return value.doubleValue();
}

std::optional<double> accountAmount(const JSONValue::Object &object, const QString &key)
{
    const auto found = object.find(key);
    return found == object.end() ? std::nullopt : accountAmount(found->second);
}

std::optional<qint64> accountWholeNumber(const JSONValue &value)
{
    const auto amount = accountAmount(value);
    // Converting a double outside the 64-bit range is undefined, so the bound stays a little below
    // 2^63 (about 9.223e18); 9.21e18 is therefore refused although it would fit. NaN needs the
    // finite test, since it would pass the comparison. Within the range -2.7 becomes -2.
    if (!amount || !std::isfinite(*amount) || std::abs(*amount) >= 9.2e18)
        return std::nullopt;
    return qint64(std::trunc(*amount));
}

std::optional<QDateTime> accountDate(const QString &text)
{
    // Qt's ISO reader also takes a bare date or a time without a zone (the machine's local time); the service's
    // dates are internet date-times, so only that form is read.
    static const QRegularExpression form(
        QStringLiteral(R"(^\d{4}-\d{2}-\d{2}[Tt]\d{2}:\d{2}:\d{2}(\.\d+)?([Zz]|[+-]\d{2}:\d{2})$)"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    // The pattern checks only the shape, so month 13 gets past it and is refused here by
    // isValid(). The zone is applied by toUTC(): 12:00:00+02:00 becomes 10:00:00 UTC.
    QDateTime date = QDateTime::fromString(text, Qt::ISODate);
    if (!date.isValid())
        date = QDateTime::fromString(text, Qt::ISODateWithMs);
    return date.isValid() ? std::optional<QDateTime>(date.toUTC()) : std::nullopt;
}

std::optional<QUrl> webPageLink(const JSONValue::Object &object, const char *key, bool exactScheme)
{
    const auto text = accountText(object, key);
    if (!text)
        return std::nullopt;
    // Strict mode refuses malformed text instead of repairing it, and the host test drops
    // addresses such as "https:/page" that name no server.
    const QUrl url(*text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    // QUrl lower-cases the scheme, so the exact form is checked on the text itself.
    const bool https = exactScheme ? text->startsWith(QLatin1String("https:"))
                                   : url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    if (!https)
        return std::nullopt;
    return url;
}

AccountBalanceLookup findAccountBalance(const JSONValue::Object &account)
{
    AccountBalanceLookup lookup;
    std::optional<double> found;
    // The places are tried in a fixed order, and the first that yields an amount wins; a "credits"
    // member that is not an object is passed over like an absent one.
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
                // Reached only when the member exists: a list or null there sets the flag, while
                // 12.5 or an absent key leaves it false.
                lookup.accountValueOfOtherKind = !found;
            }
        }
    }
    // The finite test comes after the search, so a non-finite amount ends the search and leaves
    // the balance empty; later places are not tried in its stead.
    if (found && std::isfinite(*found))
        lookup.balance = found;
    return lookup;
}

std::optional<AccountSubscription> AccountSubscription::fromJSON(const JSONValue *value)
{
    if (!value || !value->asObject())
        return std::nullopt;
    const auto &object = *value->asObject();
    const auto status = accountText(object, "status");
    // An absent status differs from both words and ends here too, which is why `status` can be
    // dereferenced below.
    if (status != QLatin1String("active") && status != QLatin1String("canceled"))
        return std::nullopt;
    AccountSubscription subscription;
    subscription.status = *status;
    subscription.plan = accountText(object, "plan");
    subscription.period = accountText(object, "period");
    subscription.amount = accountAmount(object, QStringLiteral("amount"));
    subscription.currency = accountText(object, "currency");
    subscription.renewsAt = dateMember(object, "renews_at");
    subscription.endsAt = dateMember(object, "ends_at");
    subscription.source = accountText(object, "source");
    // The plan is returned even without a usable "manage" object; the address then stays empty and
    // the portal flag false. A missing "via" compares unequal and gives false as well.
    if (const JSONValue *manage = accountMember(object, "manage"); manage && manage->asObject()) {
        subscription.managedInPortal = accountText(*manage->asObject(), "via") == QLatin1String("stripe_portal");
        subscription.manageURL = webPageLink(*manage->asObject(), "url", true);
    }
    return subscription;
}

} // namespace tessary
