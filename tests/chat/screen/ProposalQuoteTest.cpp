// What a quote of chat_run_proposal names: the price (never free when unreadable), the operation id in its plain
// form, the question's title and the confirmed call's arguments.
#include "Tessary/chat/screen/ProposalQuote.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tessary;
using namespace tessary::GeneralChat;

namespace {

// Builds the tool answer a case feeds in, so each row can name just the members that matter to it.
// An empty list gives an answer with no members at all.
JSONValue::Object reply(std::initializer_list<std::pair<const char *, JSONValue>> members)
{
    JSONValue::Object result;
    for (const auto &[key, value] : members)
        result.emplace(QString::fromLatin1(key), value);
    return result;
}

} // namespace

TEST(ProposalQuote, ThePriceIsReadStrictlyAndAnUnreadableOneIsNoPrice)
{
    struct Case {
        const char *what;
        JSONValue::Object reply;
        // Empty stands for "no price could be read", which is distinct from 0.0, a real price.
        std::optional<double> price;
    };
    const std::vector<Case> cases{
        {"a number", reply({{"cost_credits", JSONValue(12.0)}}), 12.0},
        {"a text that reads as a number", reply({{"cost_credits", JSONValue(QStringLiteral("12.5"))}}), 12.5},
        {"no number in cost_credits: expected_cost", reply({{"cost_credits", JSONValue(QStringLiteral("lots"))},
                                                            {"expected_cost", JSONValue(8.0)}}), 8.0},
        {"neither", reply({{"op_id", JSONValue(QStringLiteral("x"))}}), std::nullopt},
        {"not finite", reply({{"cost_credits", JSONValue(QStringLiteral("inf"))}}), std::nullopt},
        {"nan", reply({{"cost_credits", JSONValue(QStringLiteral("nan"))}}), std::nullopt},
        {"below zero", reply({{"cost_credits", JSONValue(-3.0)}}), std::nullopt},
        {"zero is a price", reply({{"cost_credits", JSONValue(0.0)}}), 0.0},
        {"null", reply({{"cost_credits", JSONValue()}}), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // An empty optional equals only another empty one, so reading a bad value as 0.0 fails the
        // row. EXPECT lets the remaining rows run.
        EXPECT_EQ(quotedPrice(c.reply), c.price);
    }
}

TEST(ProposalQuote, TheOperationIdIsThePlainFormOrAFreshUuid)
{
    EXPECT_EQ(quotedOperationID(reply({{"op_id", JSONValue(QStringLiteral("abc"))}})), QStringLiteral("abc"));
    // No digit grouping, whatever the locale.
    EXPECT_EQ(quotedOperationID(reply({{"op_id", JSONValue(1234567.0)}})), QStringLiteral("1234567"));
    EXPECT_EQ(quotedOperationID(reply({{"op_id", JSONValue(true)}})), QStringLiteral("true"));
    // Three ways to have no usable id: the member absent, null, or an object, which has no plain
    // text form.
    for (const JSONValue::Object &none : {reply({}), reply({{"op_id", JSONValue()}}),
             reply({{"op_id", JSONValue(JSONValue::Object())}})}) {
        const QString fresh = quotedOperationID(none);
        EXPECT_FALSE(QUuid::fromString(fresh).isNull()) << fresh.toStdString();
        // fromString accepts either letter case and QUuid writes lower case itself, so the
        // upper-case form needs its own check.
        EXPECT_EQ(fresh, fresh.toUpper());
    }
}

TEST(ProposalQuote, TheQuestionNamesThePriceAndOnlyTheShownPriceIsConfirmed)
{
    EXPECT_EQ(repeatQuestionTitle(12, QStringLiteral("en")), QStringLiteral("Create again for 12 cr?"));
    EXPECT_EQ(repeatQuestionTitle(12.41, QStringLiteral("en")), QStringLiteral("Create again for 12.41 cr?"));
    // A NaN must not be printed as an amount, so the title drops the question altogether.
    EXPECT_EQ(repeatQuestionTitle(std::nan(""), QStringLiteral("en")), QStringLiteral("Price unknown"));

    // The card shows 12.4: a quote of 12.4 (or less) is confirmed, 12.5 (what a whole 12 hid before) is asked again.
    EXPECT_TRUE(quoteWithinShownPrice(12.4, 12.4));
    EXPECT_TRUE(quoteWithinShownPrice(12, 12.4));
    EXPECT_FALSE(quoteWithinShownPrice(12.5, 12.4));
    // With no price on the card there is nothing the person could have agreed to, so even a
    // readable quote is asked again.
    EXPECT_FALSE(quoteWithinShownPrice(12.4, std::nullopt));
    // Every ordered comparison with NaN is false. A rule written as "not above the shown price"
    // would let it through, while "at or below" refuses it.
    EXPECT_FALSE(quoteWithinShownPrice(std::nan(""), 12.4));
}
