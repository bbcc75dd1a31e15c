// The spending ledger's readers: one entry in the forms the service has been seen to send, and the page.
#include "Tessary/billing/SpendingHistory.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QTimeZone>

using namespace tessary;

namespace {

// An empty result means the row was dropped. Callers that go straight to a field with the arrow
// must send readable credits, since using the arrow on an empty optional is undefined.
std::optional<SpendingEntry> ledgerEntry(const char *json)
{
    return SpendingEntry::fromJSON(JSONValue::parse(json));
}

} // namespace

TEST(SpendingHistory, EntriesAreReadLenientlyAndRowsWithoutCreditsDropped)
{
    struct Case {
        const char *json;
        std::optional<double> credits; // none: the row is dropped
        QString title;
        QString kind;
        std::optional<QString> detail;
    };
    // A text number must be plain: "12.5" reads, while "12,5" and " 12" drop the row. Without a
    // kind the sign decides it, so 0 gives top_up and -3 gives spend. A missing title takes the
    // kind that was sent but not one worked out from the sign, which is why {"credits":0} keeps an
    // empty title. A detail is left out when empty or equal to the final title: in the refund row
    // the title comes from the kind, so the detail "refund" would only repeat it.
    const Case cases[] = {
        {R"({"credits":"12.5","title":"Scene"})", 12.5, QStringLiteral("Scene"), QStringLiteral("top_up"), std::nullopt},
        {R"({"credits":"12,5"})", std::nullopt, {}, {}, std::nullopt},
        {R"({"credits":" 12"})", std::nullopt, {}, {}, std::nullopt},
        {R"({"credits":null,"title":"x"})", std::nullopt, {}, {}, std::nullopt},
        {R"({"title":"x"})", std::nullopt, {}, {}, std::nullopt},
        {R"([1,2])", std::nullopt, {}, {}, std::nullopt},
        {R"({"credits":5,"kind":"top_up"})", 5, QStringLiteral("top_up"), QStringLiteral("top_up"), std::nullopt},
        {R"({"credits":0})", 0, QString(), QStringLiteral("top_up"), std::nullopt},
        {R"({"credits":-3})", -3, QString(), QStringLiteral("spend"), std::nullopt},
        {R"({"credits":-3,"title":"Film","detail":"Film"})", -3, QStringLiteral("Film"), QStringLiteral("spend"), std::nullopt},
        {R"({"credits":-3,"title":"Film","detail":""})", -3, QStringLiteral("Film"), QStringLiteral("spend"), std::nullopt},
        {R"({"credits":-3,"kind":"refund","detail":"refund"})", -3, QStringLiteral("refund"), QStringLiteral("refund"), std::nullopt},
        {R"({"credits":-3,"title":"Film","detail":"4 scenes"})", -3, QStringLiteral("Film"), QStringLiteral("spend"),
            QStringLiteral("4 scenes")},
        {R"({"credits":-3,"title":12345})", -3, QLocale().toString(12345.0), QStringLiteral("spend"), std::nullopt},
    };
    for (const Case &c : cases) {
        const auto entry = ledgerEntry(c.json);
        // Presence is compared first, and a mismatch ends the test. After the skip below, both the
        // entry and the expected credits are known to hold a value and can be dereferenced.
        ASSERT_EQ(entry.has_value(), c.credits.has_value()) << c.json;
        if (!entry)
            continue;
        EXPECT_EQ(entry->credits, *c.credits) << c.json;
        EXPECT_EQ(entry->title, c.title) << c.json;
        EXPECT_EQ(entry->kind, c.kind) << c.json;
        EXPECT_EQ(entry->detail, c.detail) << c.json;
    }
}

TEST(SpendingHistory, DatesIdsAndCounts)
{
    // QDateTime compares instants, so 12:00:05 at +02:00 equals 10:00:05 UTC, and zero
    // milliseconds change nothing.
    const QDateTime second(QDate(2026, 3, 1), QTime(10, 0, 5), QTimeZone::utc());
    // The first day of year 1 stands in for a date that is missing or not a full date and time. A
    // day without a time and a bare number both end here, and the row itself stays.
    const QDateTime past(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc());
    EXPECT_EQ(ledgerEntry(R"({"credits":1,"at":"2026-03-01T10:00:05Z"})")->date, second);
    EXPECT_EQ(ledgerEntry(R"({"credits":1,"at":"2026-03-01T10:00:05.000Z"})")->date, second);
    EXPECT_EQ(ledgerEntry(R"({"credits":1,"at":"2026-03-01T12:00:05+02:00"})")->date, second);
    EXPECT_EQ(ledgerEntry(R"({"credits":1,"at":"2026-03-01"})")->date, past);
    EXPECT_EQ(ledgerEntry(R"({"credits":1,"at":1772359205})")->date, past);
    EXPECT_EQ(ledgerEntry(R"({"credits":1})")->date, past);

    // Numeric ids stay plain digits; a missing id is new at each reading.
    EXPECT_EQ(ledgerEntry(R"({"credits":1,"id":1234567})")->id, QStringLiteral("1234567"));
    // The same JSON is read twice and must give two different ids, so an invented id cannot be
    // used to recognise a row across readings.
    const QString first = ledgerEntry(R"({"credits":1})")->id;
    EXPECT_FALSE(first.isEmpty());
    EXPECT_NE(ledgerEntry(R"({"credits":1})")->id, first);

    // Counts are cut toward zero: 3.9 gives 3, and -2.5 gives -2 where rounding down would give
    // -3. A count that is infinite or too large becomes absent without dropping the row.
    EXPECT_EQ(ledgerEntry(R"({"credits":1,"count":"3.9"})")->count, 3);
    EXPECT_EQ(ledgerEntry(R"({"credits":1,"count":-2.5})")->count, -2);
    EXPECT_EQ(ledgerEntry(R"({"credits":1,"count":"inf"})")->count, std::nullopt);
    EXPECT_EQ(ledgerEntry(R"({"credits":1,"count":1e300})")->count, std::nullopt);
}

TEST(SpendingHistory, PagesKeepTheServicesOrderAndReadTheNextOffset)
{
    struct Case {
        const char *json;
        size_t entries;
        std::optional<qint64> next;
    };
    // A bad row costs only itself: three rows with one lacking credits leave two. Entries and
    // offset are read independently, so an object in place of the list gives no entries while the
    // offset "100" still reads as 100.
    const Case cases[] = {
        {R"({"entries":[{"credits":-1,"id":"b"},{"title":"no credits"},{"credits":2,"id":"a"}],"next_offset":50})", 2, 50},
        {R"({"entries":{"credits":1},"next_offset":"100"})", 0, 100},
        {R"({"next_offset":null})", 0, std::nullopt},
        {R"({"entries":[],"next_offset":false})", 0, std::nullopt},
        {R"({"entries":[],"next_offset":"nan"})", 0, std::nullopt},
        {R"({"entries":[]})", 0, std::nullopt},
    };
    for (const Case &c : cases) {
        // The result of asObject is dereferenced unchecked, so each case must have an object at
        // its root.
        const auto page = SpendingHistoryPage::fromJSON(*JSONValue::parse(c.json).asObject());
        EXPECT_EQ(page.entries.size(), c.entries) << c.json;
        EXPECT_EQ(page.nextOffset, c.next) << c.json;
    }
    const auto page = SpendingHistoryPage::fromJSON(*JSONValue::parse(cases[0].json).asObject());
    // The ids arrive as b, then a, with a dropped row between them. Sorting by id would swap the
    // two.
    EXPECT_EQ(page.entries[0].id, QStringLiteral("b"));
    EXPECT_EQ(page.entries[1].id, QStringLiteral("a"));
}
