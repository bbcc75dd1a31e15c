// The storyboard home's recent strip without a screen: the hidden list as stored, the visible projects, the age of a
// project, the copy's title, what the rename sheet saves, and the translate sheet's price lines.
#include "Tessary/storyboard/ui/creation/StoryboardRecentRules.h"

#include <gtest/gtest.h>

using namespace tessary;

// Storage holds one newline-separated text, while the code works with a QSet. A set has no order
// of its own, so encoding has to sort for the same ids to give the same text.
TEST(StoryboardRecentRules, TheHiddenListIsSortedOneIdALineAndNeverHoldsABrokenId)
{
    // An empty text decodes to an empty set, not to a set holding one empty id. Blank lines are
    // skipped for the same reason.
    EXPECT_EQ(decodeHiddenStoryboards(QString()), QSet<QString>{});
    EXPECT_EQ(decodeHiddenStoryboards(QStringLiteral("b\n\na\n")), (QSet<QString>{QStringLiteral("a"), QStringLiteral("b")}));
    // "Z" comes before "film-a" because the sort compares character codes, where capitals precede
    // small letters, not dictionary order.
    EXPECT_EQ(encodeHiddenStoryboards({QStringLiteral("film-b"), QStringLiteral("film-a"), QStringLiteral("Z")}),
        QStringLiteral("Z\nfilm-a\nfilm-b"));
    // An id with a line break could not be read back as itself: it is not stored; nor is an empty one.
    EXPECT_EQ(encodeHiddenStoryboards({QStringLiteral("ok"), QStringLiteral("two\nids"), QStringLiteral("cr\r"),
                  QString(), QStringLiteral("sep\u2028")}),
        QStringLiteral("ok"));
    EXPECT_EQ(decodeHiddenStoryboards(encodeHiddenStoryboards({QStringLiteral("x"), QStringLiteral("y")})),
        (QSet<QString>{QStringLiteral("x"), QStringLiteral("y")}));

    // The filter matches on the id and keeps the incoming order: a, b, c with b hidden gives a, c.
    std::vector<StoryboardProject> projects(3);
    projects[0].id = QStringLiteral("a");
    projects[1].id = QStringLiteral("b");
    projects[2].id = QStringLiteral("c");
    const std::vector<StoryboardProject> visible = visibleStoryboards(projects, {QStringLiteral("b")});
    ASSERT_EQ(visible.size(), 2u);
    EXPECT_EQ(visible[0].id, QStringLiteral("a"));
    EXPECT_EQ(visible[1].id, QStringLiteral("c"));
}

TEST(StoryboardRecentRules, TheAgeOfAProject)
{
    // The present moment is passed in, so the expected ages do not depend on the clock of the
    // machine running the test.
    const QDateTime now = QDateTime(QDate(2026, 12, 27), QTime(12, 0), Qt::UTC);
    const QString en = QStringLiteral("en");
    struct Case {
        std::optional<QString> updatedAt;
        std::optional<QString> expected;
    };
    // An age needs a full timestamp with a zone: the bare date and the time without an offset both
    // give nothing. 13:57 at +02:00 is 11:57 UTC, hence three minutes before noon. Fractions of a
    // second are accepted.
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {QStringLiteral(""), std::nullopt},
        {QStringLiteral("yesterday"), std::nullopt},
        {QStringLiteral("2026-12-27"), std::nullopt},
        {QStringLiteral("2026-12-27T11:59:30Z"), QStringLiteral("just now")},
        {QStringLiteral("2026-12-27T11:59:30.250Z"), QStringLiteral("just now")},
        // A moment in the future is just now too.
        {QStringLiteral("2026-12-28T12:00:00Z"), QStringLiteral("just now")},
        {QStringLiteral("2026-12-27T11:57:00Z"), QStringLiteral("3 minutes ago")},
        {QStringLiteral("2026-12-27T13:57:00+02:00"), QStringLiteral("3 minutes ago")},
        {QStringLiteral("2026-12-27T11:57:00"), std::nullopt},
    };
    for (const Case &each : cases)
        EXPECT_EQ(storyboardRelativeDate(each.updatedAt, now, en), each.expected) << each.updatedAt.value_or("none").toStdString();
    // The wording for a week-old project is left open. Turning a missing result into an empty
    // string makes both "no value" and "empty text" fail here.
    EXPECT_FALSE(storyboardRelativeDate(QStringLiteral("2026-12-20T12:00:00Z"), now, en).value_or(QString()).isEmpty());
}

TEST(StoryboardRecentRules, TheCopysTitleAndWhatARenameSaves)
{
    EXPECT_EQ(storyboardCopyTitle(QStringLiteral("Rainy Street"), QStringLiteral("en")), QStringLiteral("Rainy Street (copy)"));
    // The limit covers the finished title: 250 letters plus the suffix still come out at 200.
    EXPECT_EQ(storyboardCopyTitle(QString(250, u'x'), QStringLiteral("en")).size(), 200);

    struct Case {
        const char *typed;
        std::optional<QString> saved;
    };
    // No value means there is nothing to save: the text is blank, or equals the current title once
    // trimmed, as "  Rainy Street \n" does.
    const Case cases[] = {
        {"", std::nullopt},
        {"   \n\t", std::nullopt},
        {"Rainy Street", std::nullopt},
        {"  Rainy Street \n", std::nullopt},
        {"  Sunny Street\n", QStringLiteral("Sunny Street")},
    };
    for (const Case &each : cases)
        EXPECT_EQ(storyboardRenameTitle(QString::fromUtf8(each.typed), QStringLiteral("Rainy Street")), each.saved)
            << each.typed;
}

TEST(StoryboardRecentRules, TheTranslatePriceLines)
{
    using Price = ScenePaidAction::Price;
    const QString en = QStringLiteral("en");
    EXPECT_EQ(translatePriceText(Price::exactly(1234.6), en), QStringLiteral("Price: 1,234.6 cr"));
    EXPECT_EQ(translatePriceText(Price::estimated(40), en), QStringLiteral("Estimate: ≈ 40 cr; the work can cost more."));
    EXPECT_EQ(translatePriceText(Price::unavailableBecause(QStringLiteral("No budget.")), en), QStringLiteral("No budget."));
    // Only the opening words are compared, so the rest of the sentence can change without breaking
    // this test.
    EXPECT_TRUE(translatePriceText(Price::of(Price::Kind::notNamed), en).startsWith(QStringLiteral("The server does not name")));
    for (const Price::Kind kind : {Price::Kind::loading, Price::Kind::unknown, Price::Kind::unpriced})
        EXPECT_TRUE(translatePriceText(Price::of(kind), en).isEmpty());

    // The line appears for an estimate whose usual figure is higher, 60 against 40. An equal
    // figure, a missing one or an exact price gives an empty text.
    EXPECT_EQ(translateUsuallyText(Price::estimated(40), 60, en), QStringLiteral("usually up to 60"));
    EXPECT_TRUE(translateUsuallyText(Price::estimated(40), 40, en).isEmpty());
    EXPECT_TRUE(translateUsuallyText(Price::estimated(40), std::nullopt, en).isEmpty());
    EXPECT_TRUE(translateUsuallyText(Price::exactly(40), 60, en).isEmpty());

    // Exact and estimated prices both hand back their amount. The kinds without one give no value
    // rather than zero, so they cannot be mistaken for a free action.
    EXPECT_EQ(translateConfirmableCredits(Price::exactly(25)), 25.0);
    EXPECT_EQ(translateConfirmableCredits(Price::estimated(40)), 40.0);
    EXPECT_EQ(translateConfirmableCredits(Price::of(Price::Kind::notNamed)), std::nullopt);
    EXPECT_EQ(translateConfirmableCredits(Price::unavailableBecause(QStringLiteral("x"))), std::nullopt);
}
