// The account readers and report arguments: deletion terms in the shapes the service sends, and what a content
// report carries.
#include "Tessary/billing/AccountDeletion.h"

#include <gtest/gtest.h>

#include <QLocale>

using namespace tessary;

TEST(AccountDeletion, TermsAreReadLeniently)
{
    struct Case {
        const char *json;
        AccountDeletionTerms terms;
    };
    // Numeric text counts as a number ("120" gives 120) but "12,5" does not and leaves the balance
    // unset. A lone string becomes a list of one; in a list, numbers turn into text and null is
    // dropped; an object gives an empty list. The 3 is formatted with the default locale, so the
    // expectation asks QLocale too.
    const Case cases[] = {
        {R"({})", {QString(), std::nullopt, {}}},
        {R"({"email":"a@b.test","balance_credits":"120","what_is_deleted":"Everything"})",
            {QStringLiteral("a@b.test"), 120, {QStringLiteral("Everything")}}},
        {R"({"balance_credits":45.5,"what_is_deleted":["Films",3,null]})",
            {QString(), 45.5, {QStringLiteral("Films"), QLocale().toString(3.0)}}},
        {R"({"balance_credits":"12,5","what_is_deleted":{"a":1},"email":null})", {QString(), std::nullopt, {}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(accountDeletionTermsFromJSON(*JSONValue::parse(c.json).asObject()), c.terms) << c.json;
}

TEST(AccountDeletion, ReportsCarryTheirTargetAndTrimmedDetails)
{
    const ReportTarget message{ReportTarget::Kind::message, QStringLiteral("m-1")};
    const ReportTarget media{ReportTarget::Kind::media, QStringLiteral("a-9")};
    // Comparing the whole object also proves that details made only of whitespace leave no details
    // key behind.
    EXPECT_EQ(reportContentArguments(message, QStringLiteral("spam"), QStringLiteral(" \n\t ")),
        (JSONValue::Object{{QStringLiteral("reason"), JSONValue(QStringLiteral("spam"))},
            {QStringLiteral("message_id"), JSONValue(QStringLiteral("m-1"))}}));
    const auto withDetails = reportContentArguments(media, QStringLiteral("abuse"), QStringLiteral("  seen twice \n"));
    EXPECT_EQ(withDetails.at(QStringLiteral("details")), JSONValue(QStringLiteral("seen twice")));
    EXPECT_EQ(withDetails.at(QStringLiteral("media_id")), JSONValue(QStringLiteral("a-9")));
    // The target's kind picks the one id key, so a media report must not carry the message key as
    // well.
    EXPECT_FALSE(withDetails.contains(QStringLiteral("message_id")));

    // The cut counts characters as a person sees them: an accented letter made of two code points is one.
    const QString accented = QStringLiteral("e\u0301");
    // Each accented letter is two UTF-16 units, so 3000 units go in and 2000 come out. A cut at
    // 1000 units would keep only 500 letters.
    const auto cut = reportContentArguments(media, QStringLiteral("other"), accented.repeated(1500));
    EXPECT_EQ(cut.at(QStringLiteral("details")), JSONValue(accented.repeated(1000)));
}
