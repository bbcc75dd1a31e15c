// The rules behind the account sheets, the Spending tab and the balance popover: when a typed e-mail confirms a
// deletion, and how a movement of the history reads (amount, title line, tooltip, date, plan line).
#include "Tessary/billing/AccountReading.h"
#include "Tessary/settings/AccountSheetViews.h"
#include "Tessary/settings/SpendingViews.h"

#include <gtest/gtest.h>

using namespace tessary;

// Spaces and tabs around the typed text and the case of its letters do not matter; everything else
// does. A trailing newline must not confirm, so QString::trimmed, which removes newlines too,
// would not fit this rule.
TEST(AccountSheetRules, TheTypedAddressConfirmsOnlyWithoutOuterBlanksInAnyCase)
{
    const AccountDeletionTerms terms{QStringLiteral("person@example.test"), 120.0, {}};
    const struct {
        const char *typed;
        bool confirms;
    } cases[] = {
        {"person@example.test", true},
        {"  PERSON@EXAMPLE.TEST\t", true},
        {"\t Person@Example.Test  ", true},
        {"person@ example.test", false},
        {"person@example.tes", false},
        {"person@example.test\n", false},
        {"person@example.test.", false},
        {"", false},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.typed);
        EXPECT_EQ(deletionConfirms(QString::fromUtf8(each.typed), terms), each.confirms);
    }
    // Without terms, or with terms that name no address, nothing ever confirms.
    EXPECT_FALSE(deletionConfirms(QStringLiteral("person@example.test"), std::nullopt));
    const AccountDeletionTerms noAddress{QString(), std::nullopt, {}};
    // The typed text and the address are both empty here, so a bare comparison would find them
    // equal and confirm. An empty address has to be refused on its own.
    EXPECT_FALSE(deletionConfirms(QString(), noAddress));
    EXPECT_FALSE(deletionConfirms(QStringLiteral("  "), noAddress));
    // Blanks between the words stay, which is why "person@ example.test" above is refused.
    EXPECT_EQ(trimmedOfBlanks(QStringLiteral(" \t a b \t ")), QStringLiteral("a b"));
}

TEST(AccountSheetRules, AnEntryReadsWithItsSignCountAndDetail)
{
    // A gain carries an explicit plus and a loss its minus, while zero has no sign and does not
    // count as adding. Thousands are grouped as the language does it.
    EXPECT_EQ(spendingAmountText(120, QStringLiteral("en")), QStringLiteral("+120"));
    EXPECT_EQ(spendingAmountText(1250.4, QStringLiteral("en")), QStringLiteral("+1,250.4"));
    EXPECT_EQ(spendingAmountText(-35, QStringLiteral("en")), QStringLiteral("-35"));
    EXPECT_EQ(spendingAmountText(0, QStringLiteral("en")), QStringLiteral("0"));
    EXPECT_TRUE(spendingAmountAdds(120));
    EXPECT_FALSE(spendingAmountAdds(0));
    EXPECT_FALSE(spendingAmountAdds(-35));

    SpendingEntry entry;
    entry.title = QStringLiteral("Scene image");
    EXPECT_EQ(spendingTitleLine(entry), QStringLiteral("Scene image"));
    // A count of one reads like no count at all; the multiplier appears from a larger count, here
    // 3.
    entry.count = 1;
    EXPECT_EQ(spendingTitleLine(entry), QStringLiteral("Scene image"));
    entry.count = 3;
    EXPECT_EQ(spendingTitleLine(entry), QStringLiteral("Scene image × 3"));
    // The tooltip keeps the bare title although count is still 3, and puts the detail, when there
    // is one, on a second line.
    EXPECT_EQ(spendingToolTip(entry), QStringLiteral("Scene image"));
    entry.detail = QStringLiteral("Harbour film");
    EXPECT_EQ(spendingToolTip(entry), QStringLiteral("Scene image\nHarbour film"));
}

TEST(AccountSheetRules, DatesReadInTheInterfaceLanguage)
{
    // Made without a time zone, so it is local time and the expected hour is the same on any
    // machine.
    const QDateTime date(QDate(2026, 3, 5), QTime(14, 30));
    const QString english = spendingDateText(date, QStringLiteral("en"));
    // Only the start and the hour are checked, which leaves the rest of the locale's time format
    // open, such as the space before PM.
    EXPECT_TRUE(english.startsWith(QStringLiteral("Mar 5, 2026, "))) << english.toStdString();
    EXPECT_TRUE(english.contains(QStringLiteral("2:30"))) << english.toStdString();
    const QString russian = spendingDateText(date, QStringLiteral("ru"));
    EXPECT_TRUE(russian.contains(QStringLiteral("мар"))) << russian.toStdString();
    EXPECT_TRUE(russian.contains(QStringLiteral("14:30"))) << russian.toStdString();
}

TEST(AccountSheetRules, ThePlanLineNamesThePlanByItsFirstWord)
{
    // The key word is the first word in lower case, so "PRO yearly" gives "pro" and is shown below
    // as "Pro". An empty name gives an empty key.
    EXPECT_EQ(planKeyWord(QStringLiteral("Pro Yearly")), QStringLiteral("pro"));
    EXPECT_EQ(planKeyWord(QStringLiteral("studio")), QStringLiteral("studio"));
    EXPECT_EQ(planKeyWord(QString()), QString());
    AccountSubscription subscription;
    subscription.status = QStringLiteral("active");
    subscription.plan = QStringLiteral("PRO yearly");
    EXPECT_EQ(balancePlanLine(subscription, QStringLiteral("en")), QStringLiteral("Plan: Pro"));
    // A plan the tables do not know is shown as the service named it.
    subscription.plan = QStringLiteral("Founders circle");
    EXPECT_EQ(balancePlanLine(subscription, QStringLiteral("en")), QStringLiteral("Plan: Founders circle"));
    subscription.plan.reset();
    // An active subscription without a plan name still gets its line, with nothing after the
    // label.
    EXPECT_EQ(balancePlanLine(subscription, QStringLiteral("en")), QStringLiteral("Plan: "));
}
