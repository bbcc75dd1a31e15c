// The home screen's shelves: a card's caption (a trend's price, formatted in the person's language) is made only
// when the card is drawn or its caption asked for, so that cards past a shelf's edge, or a shelf below the first
// screen, format nothing at start.
#include "Tessary/create/home/HomeShelves.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <vector>

using namespace tessary;
using namespace tessary::test;

TEST(HomeShelves, ACardsCaptionIsMadeWhenItComesIntoViewOrIsAskedForAndOnce)
{
    HomeShelf shelf(QStringLiteral("Trending now"), QStringLiteral("Try one"));
    constexpr int kCards = 8;
    std::vector<int> made(kCards, 0);
    std::vector<ShelfCard *> cards;
    for (int index = 0; index < kCards; ++index) {
        auto *card = new ShelfCard(std::nullopt, std::nullopt, shelfNaturalSize(9.0 / 16.0),
            QStringLiteral("Trend %1").arg(index), QString(), nullptr, true);
        card->setCaptionWhenShown([&made, index] {
            ++made[std::size_t(index)];
            return QStringLiteral("from %1 cr\n1 photo").arg(index);
        });
        cards.push_back(card);
    }
    shelf.setCards(cards);
    // Room for three cards of the eight.
    shelf.resize(400, shelf.sizeHint().height());
    shelf.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shelf));
    ASSERT_TRUE(waitUntil([&] { return made.front() == 1; })) << "the first card is drawn with its caption";
    EXPECT_EQ(made.back(), 0) << "a card past the shelf's edge";

    // Scrolled to its end, the last card comes into view and is made then.
    auto *scroller = shelf.findChild<QScrollArea *>();
    ASSERT_TRUE(scroller);
    scroller->horizontalScrollBar()->setValue(scroller->horizontalScrollBar()->maximum());
    ASSERT_TRUE(waitUntil([&] { return made.back() == 1; }));
    EXPECT_EQ(cards.back()->caption(), QStringLiteral("from 7 cr\n1 photo"));

    // One never in view is made when asked for; every caption once only.
    const int unseen = 3;
    ASSERT_EQ(made[unseen], 0);
    EXPECT_EQ(cards[unseen]->caption(), QStringLiteral("from 3 cr\n1 photo"));
    EXPECT_EQ(cards[unseen]->caption(), QStringLiteral("from 3 cr\n1 photo"));
    EXPECT_EQ(made[unseen], 1);
    EXPECT_EQ(made.front(), 1);
    EXPECT_EQ(made.back(), 1);
}
