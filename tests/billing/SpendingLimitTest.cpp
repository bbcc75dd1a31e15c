// The spending-limit rules without a screen: the amount read in the interface language, the presets from a
// budget, when Save may be pressed, what a save sends, and the fixed-budget sentence.
#include "Tessary/billing/SpendingLimitSection.h"

#include <gtest/gtest.h>

using namespace tessary;

TEST(SpendingLimit, AmountsAreReadWithTheInterfaceLanguagesNumberRules)
{
    struct Case {
        const char *language;
        QString text;
        std::optional<double> amount;
    };
    // English groups with a comma and marks decimals with a point, German the reverse, so "1.500"
    // is 1500 in German. Spaces group in both, including the no-break kinds, and those around the
    // number are ignored. The first group has one to three digits and later ones exactly three:
    // "1,234,567.5" reads, but "1234,567" does not. "12,50" in English is refused instead of
    // becoming 1250. A negative number still reads here, because the check for a positive amount
    // belongs to spendingLimitCanSave.
    const Case cases[] = {
        {"en", QStringLiteral("1,500"), 1500},
        {"en", QStringLiteral("1 500"), 1500},
        {"en", QStringLiteral("1\u00A0500"), 1500},
        {"en", QStringLiteral("1\u202F500"), 1500},
        {"en", QStringLiteral("12.5"), 12.5},
        {"en", QStringLiteral(" 40 "), 40},
        {"en", QStringLiteral("-5"), -5},
        {"en", QStringLiteral(""), std::nullopt},
        {"en", QStringLiteral("12.5.1"), std::nullopt},
        {"en", QStringLiteral("1e5"), std::nullopt},
        {"en", QStringLiteral("ten"), std::nullopt},
        {"en", QStringLiteral("5-"), std::nullopt},
        {"de", QStringLiteral("12,5"), 12.5},
        {"de", QStringLiteral("1.500"), 1500},
        {"de", QStringLiteral("1.500,25"), 1500.25},
        {"de", QStringLiteral("1 500"), 1500},
        {"de", QStringLiteral("12,5,1"), std::nullopt},
        // A group separator only between groups of three digits of the whole part.
        {"en", QStringLiteral("1,5"), std::nullopt},
        {"en", QStringLiteral("1,250"), 1250},
        {"en", QStringLiteral("12,50"), std::nullopt},
        {"en", QStringLiteral("1,234,567.5"), 1234567.5},
        {"en", QStringLiteral("1234,567"), std::nullopt},
        {"en", QStringLiteral(",500"), std::nullopt},
        {"en", QStringLiteral("1.250,5"), std::nullopt},
        {"en", QStringLiteral("1 50"), std::nullopt},
        {"en", QStringLiteral("12.5 0"), std::nullopt},
        {"de", QStringLiteral("12.50"), std::nullopt},
        {"de", QStringLiteral("1.250"), 1250},
        {"de", QStringLiteral("12,50"), 12.5},
        {"de", QStringLiteral("1.500.000"), 1500000},
        {"de", QStringLiteral("1.2"), std::nullopt},
        {"de", QStringLiteral("1\u00A0250,75"), 1250.75},
    };
    for (const Case &c : cases)
        EXPECT_EQ(spendingLimitAmount(c.text, QString::fromLatin1(c.language)), c.amount)
            << c.language << " " << c.text.toStdString();
}

TEST(SpendingLimit, PresetsComeFromTheDailyCapThenTheTotalAndReadBackAsTheSameNumber)
{
    struct Case {
        // The braces fill the budget in the order editable flag, total, daily cap, so {true, 1000,
        // 50} has a total of 1000 and a daily cap of 50.
        KeyBudget budget;
        const char *language;
        SpendingLimitMode mode;
        QString amount;
        double readBack;
    };
    // A daily cap above zero wins, then a total above zero, and otherwise the mode is none with an
    // empty text: {true, 2500, 0} falls through to the total, {true, 0, -3} to none. The text uses
    // the language's decimal mark but no group separators. Digits past the second decimal are cut:
    // 0.1 + 0.2 is slightly above 0.3 in binary and shows as "0.3", and 99.999 shows as "99.99",
    // where rounding would give 100.
    const Case cases[] = {
        {{true, 1000, 50}, "en", SpendingLimitMode::daily, QStringLiteral("50"), 50},
        {{true, 2500, std::nullopt}, "en", SpendingLimitMode::total, QStringLiteral("2500"), 2500},
        {{true, 2500, 0}, "de", SpendingLimitMode::total, QStringLiteral("2500"), 2500},
        // A budget with a fraction keeps it: saved unedited, it is never raised to the next whole credit.
        {{true, 12345.6, std::nullopt}, "en", SpendingLimitMode::total, QStringLiteral("12345.6"), 12345.6},
        {{true, 12345.6, std::nullopt}, "de", SpendingLimitMode::total, QStringLiteral("12345,6"), 12345.6},
        {{true, 100, 12.25}, "en", SpendingLimitMode::daily, QStringLiteral("12.25"), 12.25},
        {{true, 100, 0.1 + 0.2}, "en", SpendingLimitMode::daily, QStringLiteral("0.3"), 0.3},
        {{true, 99.999, std::nullopt}, "en", SpendingLimitMode::total, QStringLiteral("99.99"), 99.99},
        {{true, std::nullopt, std::nullopt}, "en", SpendingLimitMode::none, QString(), 0},
        {{true, 0, -3}, "en", SpendingLimitMode::none, QString(), 0},
    };
    for (const Case &c : cases) {
        const QString language = QString::fromLatin1(c.language);
        const auto [mode, amount] = spendingLimitPreset(c.budget, language);
        EXPECT_EQ(mode, c.mode) << c.language;
        EXPECT_EQ(amount, c.amount) << c.language;
        // In mode none the text is empty and reads as no amount, so the 0 in those rows is a
        // filler that is not compared.
        if (!amount.isEmpty()) {
            EXPECT_EQ(spendingLimitAmount(amount, language), c.readBack) << amount.toStdString();
        }
    }
    // Saving a preset unedited sends it as it was.
    for (const double total : {2500.0, 12345.6}) {
        const auto [mode, amount] = spendingLimitPreset({true, total, std::nullopt}, QStringLiteral("en"));
        // The request is a pair of total and daily cap, in that order. The side that the mode does
        // not use stays empty.
        EXPECT_EQ(spendingLimitRequest(mode, amount, QStringLiteral("en")),
            std::make_pair(std::optional<double>(total), std::optional<double>()));
    }
}

TEST(SpendingLimit, SaveNeedsAPositiveAmountExceptWithoutALimit)
{
    const QString en = QStringLiteral("en");
    // These are the four ways to lack a usable amount: empty, zero, negative and unreadable. Mode
    // none ignores the text, so whatever was typed before must not block Save there.
    for (const QString &amount : {QString(), QStringLiteral("0"), QStringLiteral("-5"), QStringLiteral("x")}) {
        EXPECT_FALSE(spendingLimitCanSave(SpendingLimitMode::daily, amount, en)) << amount.toStdString();
        EXPECT_FALSE(spendingLimitCanSave(SpendingLimitMode::total, amount, en)) << amount.toStdString();
        EXPECT_TRUE(spendingLimitCanSave(SpendingLimitMode::none, amount, en)) << amount.toStdString();
    }
    EXPECT_TRUE(spendingLimitCanSave(SpendingLimitMode::daily, QStringLiteral("0.5"), en));

    using Request = std::pair<std::optional<double>, std::optional<double>>;
    // The 50 left over from another mode is not sent: without a limit both sides of the pair are
    // empty.
    EXPECT_EQ(spendingLimitRequest(SpendingLimitMode::none, QStringLiteral("50"), en), Request());
    EXPECT_EQ(spendingLimitRequest(SpendingLimitMode::daily, QStringLiteral("1,500"), en), Request(std::nullopt, 1500));
    // The language passed in must be the one the text was typed in. "12,5" is 12.5 in German,
    // while English rules refuse it.
    EXPECT_EQ(spendingLimitRequest(SpendingLimitMode::total, QStringLiteral("12,5"), QStringLiteral("de")),
        Request(12.5, std::nullopt));
}

TEST(SpendingLimit, ModesHaveTheirRawValuesInPickerOrder)
{
    // These strings are the stored form of the modes, so renaming one makes existing values
    // unreadable. An unknown string such as "weekly" gives no mode and is not turned into a
    // default one.
    EXPECT_EQ(spendingLimitModeFromRawValue(QStringLiteral("none")), SpendingLimitMode::none);
    EXPECT_EQ(spendingLimitModeFromRawValue(QStringLiteral("daily")), SpendingLimitMode::daily);
    EXPECT_EQ(spendingLimitModeFromRawValue(QStringLiteral("total")), SpendingLimitMode::total);
    EXPECT_EQ(spendingLimitModeFromRawValue(QStringLiteral("weekly")), std::nullopt);
    EXPECT_EQ(spendingLimitModeLabel(SpendingLimitMode::none, QStringLiteral("en")),
        QStringLiteral("No limit (up to your balance)"));
    EXPECT_EQ(spendingLimitModeNote(SpendingLimitMode::daily, QStringLiteral("en")),
        QStringLiteral("Once a day's spending reaches this number, the app stops until the next day."));
}

TEST(SpendingLimit, TheFixedBudgetSentenceNamesTheTotalThenTheDailyCapThenZero)
{
    // The first field is false here, which marks the budget as fixed. The order is the reverse of
    // the presets: with a total of 300 and a daily cap of 20 the sentence names 300. The number is
    // grouped for reading, so 2500 becomes "2,500", unlike the preset text that goes into the edit
    // field.
    const QString en = QStringLiteral("en");
    EXPECT_EQ(fixedBudgetText({false, 300, 20}, nullptr, en),
        QStringLiteral("This key has a fixed budget of 300 set when you signed in"));
    EXPECT_EQ(fixedBudgetText({false, std::nullopt, 20}, nullptr, en),
        QStringLiteral("This key has a fixed budget of 20 set when you signed in"));
    EXPECT_EQ(fixedBudgetText({false, std::nullopt, std::nullopt}, nullptr, en),
        QStringLiteral("This key has a fixed budget of 0 set when you signed in"));
    EXPECT_EQ(fixedBudgetText({false, 2500, std::nullopt}, nullptr, en),
        QStringLiteral("This key has a fixed budget of 2,500 set when you signed in"));
}
