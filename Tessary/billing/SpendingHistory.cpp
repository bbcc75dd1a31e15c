/*
 * Reads a page of the account's credit movements from JSON into entries and the offset of the page
 * after it. A row that is no object or has no finite credits is dropped while the rows around it
 * stay; its other fields fall back to defaults instead. The small helpers treat a null member like
 * a missing one, so those fallbacks cover both.
 */
#include "Tessary/billing/SpendingHistory.h"

#include "Tessary/billing/AccountReading.h"

#include <QTimeZone>
#include <QUuid>

#include <cmath>

namespace tessary {

namespace {

const JSONValue *entryMember(const JSONValue &json, const char *key)
{
    const JSONValue *value = json.find(key);
    return value && !value->isNull() ? value : nullptr;
}

std::optional<QString> entryText(const JSONValue &json, const char *key)
{
    const JSONValue *value = entryMember(json, key);
    return value ? value->stringValue() : std::nullopt;
}

// A whole count from a number or a decimal string, toward zero; a value no 64-bit integer holds is none.
std::optional<qint64> entryInteger(const JSONValue *value)
{
    const auto amount = value ? accountAmount(*value) : std::nullopt;
    if (!amount || !std::isfinite(*amount))
        return std::nullopt;
    // The bounds sit just inside the 64-bit range (2^63 is about 9.223e18), because converting a
    // double outside that range to qint64 is undefined. 3.9 gives 3 and -3.9 gives -3.
    const double whole = std::trunc(*amount);
    if (whole < -9.2e18 || whole > 9.2e18)
        return std::nullopt;
    return qint64(whole);
}

// Stands in for a missing or unreadable date: a valid moment that sorts before later ones, so the
// entry is kept.
QDateTime distantPast()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc());
}

} // namespace

std::optional<SpendingEntry> SpendingEntry::fromJSON(const JSONValue &json)
{
    if (!json.isObject())
        return std::nullopt;
    const JSONValue *creditsValue = entryMember(json, "credits");
    const auto credits = creditsValue ? accountAmount(*creditsValue) : std::nullopt;
    if (!credits || !std::isfinite(*credits))
        return std::nullopt;
    SpendingEntry entry;
    entry.credits = *credits;
    const auto kind = entryText(json, "kind");
    // Without a kind the sign decides: -3 credits become "spend", 0 or 5 become "top_up". The
    // title below falls back to the kind as sent, not to this derived one.
    entry.kind = kind.value_or(*credits < 0 ? QStringLiteral("spend") : QStringLiteral("top_up"));
    entry.title = entryText(json, "title").value_or(kind.value_or(QString()));
    if (auto detail = entryText(json, "detail"); detail && !detail->isEmpty() && *detail != entry.title)
        entry.detail = std::move(detail);
    // Ids go back to the service as they came: never in the locale's number format.
    const JSONValue *id = entryMember(json, "id");
    const auto idText = id ? id->plainText() : std::nullopt;
    // A row without a readable id gets a new random one on each reading, so the same row read
    // twice compares unequal.
    entry.id = idText.value_or(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    const JSONValue *at = entryMember(json, "at");
    const auto atText = at && at->isString() ? at->asString() : std::nullopt;
    const auto date = atText ? accountDate(*atText) : std::nullopt;
    entry.date = date.value_or(distantPast());
    entry.count = entryInteger(entryMember(json, "count"));
    return entry;
}

SpendingHistoryPage SpendingHistoryPage::fromJSON(const JSONValue::Object &page)
{
    SpendingHistoryPage result;
    const auto entries = page.find(QStringLiteral("entries"));
    if (entries != page.end()) {
        if (const JSONValue::Array *rows = entries->second.asArray()) {
            for (const JSONValue &row : *rows) {
                if (auto entry = SpendingEntry::fromJSON(row))
                    result.entries.push_back(std::move(*entry));
            }
        }
    }
    const auto next = page.find(QStringLiteral("next_offset"));
    if (next != page.end())
        result.nextOffset = entryInteger(&next->second);
    return result;
}

} // namespace tessary
