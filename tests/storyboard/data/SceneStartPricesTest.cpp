// The start tool's own prices of a film's scenes: what is kept holds for its very key only (a change of any part
// finds nothing), a press's price replaces an answer and no later answer replaces it, a failed or unusable answer
// reads as failed, and another film's price drops the first film's.
#include "Tessary/storyboard/data/SceneStartPrices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace tessary;

namespace {

using State = SceneStartPrice::State;

SceneStartPriceKey clipKey()
{
    return {QStringLiteral("acct-1"), QStringLiteral("sb-1"), QStringLiteral("s1"), StoryboardMediaType::video,
        QStringLiteral("WORKSPACE|engine|cinema_v2"), QStringLiteral("s1|||ready|")};
}

SceneStartPrice priced(double credits)
{
    return {State::priced, credits};
}

} // namespace

TEST(SceneStartPrices, AnAnswerHoldsForItsVeryKeyOnly)
{
    SceneStartPrices prices;
    EXPECT_EQ(prices.find(clipKey()), SceneStartPrice{});
    EXPECT_TRUE(prices.answer(clipKey(), 12.5));
    EXPECT_EQ(prices.find(clipKey()), priced(12.5));

    struct Change {
        const char *name;
        std::function<void(SceneStartPriceKey &)> apply;
    };
    const Change changes[] = {
        {"another account", [](SceneStartPriceKey &key) { key.scope = QStringLiteral("acct-2"); }},
        {"another film", [](SceneStartPriceKey &key) { key.storyboardID = QStringLiteral("sb-2"); }},
        {"another scene", [](SceneStartPriceKey &key) { key.sceneUID = QStringLiteral("s2"); }},
        {"the frame", [](SceneStartPriceKey &key) { key.kind = StoryboardMediaType::image; }},
        {"another source", [](SceneStartPriceKey &key) { key.source = QStringLiteral("WORKSPACE|engine|swift"); }},
        {"the scene's media changed", [](SceneStartPriceKey &key) { key.media = QStringLiteral("s1|||ready|queued"); }},
    };
    for (const Change &change : changes) {
        SCOPED_TRACE(change.name);
        SceneStartPriceKey other = clipKey();
        change.apply(other);
        EXPECT_EQ(prices.find(other), SceneStartPrice{});
        EXPECT_FALSE(prices.has(other));
        const bool samePlace = other.scope == clipKey().scope && other.storyboardID == clipKey().storyboardID
            && other.sceneUID == clipKey().sceneUID && other.kind == clipKey().kind;
        EXPECT_EQ(other.placeText() == clipKey().placeText(), samePlace);
    }

    // The scene's media changed and its price was asked anew: that answer replaces the old one, and the old media
    // find nothing any more.
    SceneStartPriceKey changed = clipKey();
    changed.media = QStringLiteral("s1|||ready|failed");
    EXPECT_TRUE(prices.answer(changed, 10));
    EXPECT_EQ(prices.find(changed), priced(10));
    EXPECT_EQ(prices.find(clipKey()), SceneStartPrice{});
}

TEST(SceneStartPrices, APressesPriceWinsOverEveryAnswer)
{
    SceneStartPrices prices;
    EXPECT_TRUE(prices.answer(clipKey(), 15));
    prices.keep(clipKey(), 12.5);
    EXPECT_EQ(prices.find(clipKey()), priced(12.5));
    // A question asked before the press answers after it: the press's price stays.
    EXPECT_FALSE(prices.answer(clipKey(), 15));
    EXPECT_EQ(prices.find(clipKey()), priced(12.5));
    // The same for a press after a failed question.
    SceneStartPriceKey frame = clipKey();
    frame.kind = StoryboardMediaType::image;
    EXPECT_TRUE(prices.answer(frame, std::nullopt));
    EXPECT_EQ(prices.find(frame), (SceneStartPrice{State::failed, std::nullopt}));
    prices.keep(frame, 4);
    EXPECT_EQ(prices.find(frame), priced(4));
    EXPECT_EQ(prices.find(clipKey()), priced(12.5));
}

TEST(SceneStartPrices, AnUnusablePriceIsAFailedQuestionAndAnotherFilmDropsTheFirst)
{
    for (const double unusable : {-1.0, std::nan(""), std::numeric_limits<double>::infinity(), 2e9}) {
        SCOPED_TRACE(unusable);
        SceneStartPrices prices;
        EXPECT_TRUE(prices.answer(clipKey(), unusable));
        EXPECT_EQ(prices.find(clipKey()).state, State::failed);
        EXPECT_FALSE(prices.find(clipKey()).credits);
    }

    SceneStartPrices prices;
    prices.keep(clipKey(), 12.5);
    SceneStartPriceKey otherFilm = clipKey();
    otherFilm.storyboardID = QStringLiteral("sb-2");
    prices.keep(otherFilm, 3);
    EXPECT_EQ(prices.find(otherFilm), priced(3));
    EXPECT_FALSE(prices.has(clipKey()));
}
