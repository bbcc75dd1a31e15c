// The home screen's small rules: when its composer may send, and the price line of a creation tile.
#include "Tessary/create/home/HomeView.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tessary;

TEST(HomeRules, SendingAndTilePrices)
{
    EXPECT_TRUE(homeCanSend(QStringLiteral("a film about a lighthouse"), false));
    EXPECT_FALSE(homeCanSend(QStringLiteral(" \n "), false));
    EXPECT_FALSE(homeCanSend(QStringLiteral("words"), true)) << "a picture still uploading";
    EXPECT_EQ(homeTilePrice(8), QStringLiteral("from 8 cr"));
    EXPECT_EQ(homeTilePrice(2.5), QStringLiteral("from 3 cr"));
    EXPECT_FALSE(homeTilePrice(std::nullopt));
    EXPECT_FALSE(homeTilePrice(std::nan("")));
    EXPECT_FALSE(homeTilePrice(-1));
}
