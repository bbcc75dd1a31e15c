// The home screen's kinds of work: which results stand there, with which media, and how they are laid out by width;
// the card asks for its poster only once in view and plays its loop only while the pointer is over it.
#include "Tessary/create/home/HomeResults.h"

#include "Tessary/media/CachedImageView.h"

#include <QApplication>
#include <QEnterEvent>

#include <gtest/gtest.h>

using namespace tessary;

// Configured cards are matched to the results by id, not by place, and touch only the media.
// Title, action and order stay built in.
TEST(HomeResults, FiveBuiltInResultsTheSixthWithLipSyncAndConfiguredCardsReplaceTheirMedia)
{
    const QString host = QStringLiteral("media.example.com");
    // Without lip sync there are five results; with it the sixth is added at the end, so the
    // places of the others do not shift.
    const auto five = homeResults(false, std::nullopt, host);
    ASSERT_EQ(five.size(), 5u);
    EXPECT_EQ(five[0].id, QStringLiteral("film"));
    EXPECT_EQ(five[0].director, QStringLiteral("default")) << "the film card asks for the default director";
    EXPECT_EQ(five[0].poster, QUrl(QStringLiteral("https://media.example.com/images/showcase/v3/films/film_alien_vegas.jpg")));
    EXPECT_EQ(five[4].action, HomeResult::Action::productPhoto);
    // The product photo is a still picture and has no loop to play.
    EXPECT_FALSE(five[4].loop);
    const auto six = homeResults(true, std::nullopt, host);
    ASSERT_EQ(six.size(), 6u);
    EXPECT_EQ(six[5].action, HomeResult::Action::lipSync);

    HomeCardsConfiguration cards;
    HomeCardsConfiguration::Card onlyLoop;
    onlyLoop.id = QStringLiteral("ad");
    onlyLoop.loop = ConfigurationURL::parse(QStringLiteral("https://cdn.example.com/ad.mp4"));
    HomeCardsConfiguration::Card empty;
    empty.id = QStringLiteral("cartoon"); // neither address: the built-in media stay
    // Given in the reverse of the order on screen: "ad" is result 1 and "cartoon" is result 2, and
    // both have to find their place by id.
    cards.cards = {empty, onlyLoop};
    const auto configured = homeResults(false, cards, host);
    EXPECT_FALSE(configured[1].poster) << "a card without a poster takes the built-in one away";
    // Once a card names one address, both media come from the card: the loop is the configured one
    // and the poster is gone.
    EXPECT_EQ(configured[1].loop, QUrl(QStringLiteral("https://cdn.example.com/ad.mp4")));
    EXPECT_EQ(configured[1].title, QStringLiteral("Ad"));
    EXPECT_EQ(configured[2], five[2]);
}

// Pairs of widths one apart mark the exact limits. Five cards stand in one row from 906 and drop
// to two columns at 717; six go from three columns to one row at 1090. Four cards pass over three
// columns: at 720 they already stand in two. The flag is true only for five cards in two columns,
// where the last row holds a single card.
TEST(HomeResults, TheLayoutByCountAndWidth)
{
    const struct {
        int count;
        double width;
        HomeResultLayout expected;
    } cases[] = {
        {5, 906, {5, false}},
        {5, 905, {3, false}},
        {5, 718, {3, false}},
        {5, 717, {2, true}},
        {6, 1089, {3, false}},
        {6, 1090, {6, false}},
        {6, 717, {2, false}},
        {4, 736, {4, false}},
        {4, 720, {2, false}},
        {3, 900, {3, false}},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testing::Message() << testCase.count << " at " << testCase.width);
        EXPECT_EQ(homeResultLayout(testCase.count, testCase.width), testCase.expected);
    }
}

// The player exists only while the card is hovered: it is made on entering and dropped on leaving,
// so a page of cards at rest holds no players. The poster waits until the card can be seen.
TEST(ResultCard, TheLoopPlaysOnlyWhileThePointerIsOverTheCard)
{
    ResultCard withLoop(QStringLiteral("Ad"), QStringLiteral("A commercial"), std::nullopt,
        QUrl(QStringLiteral("https://cdn.example.com/ad.mp4")));
    withLoop.resize(240, withLoop.sizeHint().height());
    withLoop.show();
    EXPECT_EQ(withLoop.loopPlayer(), nullptr);
    withLoop.setHovered(true);
    // Must stop the test if there is no player, because the next line uses it.
    ASSERT_NE(withLoop.loopPlayer(), nullptr);
    EXPECT_TRUE(withLoop.loopPlayer()->isPlaying());
    withLoop.setHovered(false);
    EXPECT_EQ(withLoop.loopPlayer(), nullptr);

    ResultCard pictureOnly(QStringLiteral("Photo"), QStringLiteral("A studio shot"),
        QUrl(QStringLiteral("https://cdn.example.com/p.jpg")), std::nullopt);
    pictureOnly.resize(240, pictureOnly.sizeHint().height());
    EXPECT_FALSE(pictureOnly.poster()->url()) << "nothing asked before the card is in view";
    // The card has a size but has not been shown, so nothing of it is in view and the call must
    // not set an address.
    pictureOnly.loadWhenInView();
    EXPECT_FALSE(pictureOnly.poster()->url()) << "not shown yet";
    pictureOnly.show();
    // The same call as before; only the card's being shown makes the difference.
    pictureOnly.loadWhenInView();
    EXPECT_EQ(pictureOnly.poster()->url(), QUrl(QStringLiteral("https://cdn.example.com/p.jpg")));
    // Hovering a card without a loop must not create a player that has nothing to play.
    pictureOnly.setHovered(true);
    EXPECT_EQ(pictureOnly.loopPlayer(), nullptr);
}
