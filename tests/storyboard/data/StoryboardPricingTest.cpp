/*
 * Pins how a price per second or per picture is worked out from known costs or from a quote. Each
 * usable entry gives one rate, credits over duration for video and plain credits for images, and
 * the upper median of those rates is the result, or no value when none is left. Unusable entries
 * drop out without spoiling the others. The remaining tests cover the arguments of a generation
 * request, the strict number reader, the price text and snapshot equality.
 */
#include "Tessary/storyboard/data/StoryboardPricingSnapshot.h"
#include "Tessary/storyboard/data/StoryboardScene.h"

#include "Tessary/platform/TextForms.h"
#include "tests/storyboard/data/StoryboardTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tessary {
namespace {

using test::json;
using test::jsonObject;

// The uid and the id get the same text, under which the tests key the scene's cost; cardJSON holds
// the fields in which a scene names its own resolution or provider.
StoryboardScene scene(const char *uid, qint64 duration, const char *cardJSON = "{}")
{
    StoryboardScene result;
    result.uid = result.id = uid;
    result.duration = duration;
    result.cardFields = jsonObject(cardJSON);
    return result;
}

// With an even number of values the higher of the two middle ones is taken: index 4 / 2 = 2 of 2,
// 4, 6, 8 is 6. The input need not be sorted.
TEST(StoryboardPricing, UpperMedian)
{
    EXPECT_EQ(upperMedian({2, 4, 6, 8}), 6);
    EXPECT_EQ(upperMedian({8, 2, 6}), 6);
    EXPECT_EQ(upperMedian({5}), 5);
    EXPECT_FALSE(upperMedian({}));
}

// Scene a costs 30 for 6 seconds, a rate of 5, and b costs 10 for 5 seconds, a rate of 2. The
// upper median is 5 while a counts and 2 once it is left out.
TEST(StoryboardPricing, MedianCostPerSecond)
{
    StoryboardPricingSnapshot pricing;
    pricing.costs = {{"a", 30}, {"b", 10}, {"z", 0}};
    EXPECT_EQ(pricing.medianCostPerSecond({scene("a", 6), scene("b", 5)}), 5);
    EXPECT_EQ(pricing.medianCostPerSecond({scene("a", 6), scene("b", 5), scene("c", 4)}), 5);
    // Scenes with a resolution or provider of their own are left out; an empty one counts.
    EXPECT_EQ(pricing.medianCostPerSecond({scene("a", 6, R"({"video_resolution": "1080p"})"), scene("b", 5)}), 2);
    EXPECT_EQ(pricing.medianCostPerSecond({scene("a", 6, R"({"video_provider": "kling"})"), scene("b", 5)}), 2);
    EXPECT_EQ(pricing.medianCostPerSecond({scene("a", 6, R"({"video_resolution": ""})"), scene("b", 5)}), 5);
    EXPECT_FALSE(pricing.medianCostPerSecond({scene("a", 0), scene("z", 5)}));
    EXPECT_FALSE(pricing.medianCostPerSecond({}));
}

TEST(StoryboardPricing, CostAtResolution)
{
    // Two entries count: 40 / 8 = 5 and, sent as text, 30 / 10 = 3, so the result is 5. The entry
    // of zero credits has to drop out, since rates of 0, 3 and 5 would give 3.
    const JSONValue::Object quote = jsonObject(R"({"priced_at_resolution": "720p", "scenes": [
        {"video": {"resolution": "720p", "credits_if_reshot": 40, "duration": 8}},
        {"video": {"resolution": "720p", "credits_if_reshot": "30", "duration": "10"}},
        {"video": {"resolution": "1080p", "credits_if_reshot": 100, "duration": 1}},
        {"video": {"resolution": "720p", "credits_if_reshot": 0, "duration": 1}},
        {"video": {"resolution": "720p", "credits_if_reshot": 10, "duration": 0}},
        {"image": {"resolution": "720p", "credits_if_reshot": 10, "duration": 1}},
        "scene"]})");
    EXPECT_EQ(StoryboardPricingSnapshot::costAtResolution(quote, "720p"), 5);
    // The quote as a whole is priced at 720p, so another resolution gets nothing even though one
    // scene is marked 1080p.
    EXPECT_FALSE(StoryboardPricingSnapshot::costAtResolution(quote, "1080p"));
    EXPECT_FALSE(StoryboardPricingSnapshot::costAtResolution(jsonObject(R"({"priced_at_resolution": "720p"})"), "720p"));
}

TEST(StoryboardPricing, ParseQuote)
{
    const JSONValue::Object video = jsonObject(R"({"priced_as_engine": "kling", "scenes": [
        {"video": {"credits_if_reshot": 40, "duration": 8}}, {"video": {"credits_if_reshot": 30, "duration": 10}},
        {"video": {}}, {}, {"video": {"credits_if_reshot": 30}}]})");
    EXPECT_EQ(StoryboardPricingSnapshot::parseQuote(video, "video", "kling"), 5);
    EXPECT_FALSE(StoryboardPricingSnapshot::parseQuote(video, "video", "grok"));

    // A picture is priced whole, so 2, 4 and the text 6 give 4 with no division. The name is
    // matched against priced_as_image_provider, so kling, present only as the engine, finds no
    // price.
    const JSONValue::Object image = jsonObject(R"({"priced_as_image_provider": "flux", "priced_as_engine": "kling",
        "scenes": [{"image": {"credits_if_reshot": 4}}, {"image": {"credits_if_reshot": 2}},
                   {"image": {"credits_if_reshot": "6"}}, {"image": {"credits_if_reshot": -1}}]})");
    EXPECT_EQ(StoryboardPricingSnapshot::parseQuote(image, "image", "flux"), 4);
    EXPECT_FALSE(StoryboardPricingSnapshot::parseQuote(image, "image", "kling"));
}

// Prices and durations that are not finite, or whose rate overflows, never become a rate.
TEST(StoryboardPricing, RatesAreFinite)
{
    // Only the last scene has usable numbers, 16 / 8 = 2 for video and 3 for the image. In the
    // fourth both parts are finite but 1e300 / 1e-300 overflows, so the rate itself has to be
    // checked too.
    const JSONValue::Object quote = jsonObject(R"({"priced_at_resolution": "720p", "priced_as_engine": "kling",
        "priced_as_image_provider": "flux", "scenes": [
        {"video": {"resolution": "720p", "credits_if_reshot": "inf", "duration": 8},
         "image": {"credits_if_reshot": "inf"}},
        {"video": {"resolution": "720p", "credits_if_reshot": "nan", "duration": 8},
         "image": {"credits_if_reshot": "nan"}},
        {"video": {"resolution": "720p", "credits_if_reshot": 40, "duration": "inf"}},
        {"video": {"resolution": "720p", "credits_if_reshot": 1e300, "duration": 1e-300},
         "image": {"credits_if_reshot": "1e999"}},
        {"video": {"resolution": "720p", "credits_if_reshot": 16, "duration": 8},
         "image": {"credits_if_reshot": 3}}]})");
    EXPECT_EQ(StoryboardPricingSnapshot::costAtResolution(quote, "720p"), 2);
    EXPECT_EQ(StoryboardPricingSnapshot::parseQuote(quote, "video", "kling"), 2);
    EXPECT_EQ(StoryboardPricingSnapshot::parseQuote(quote, "image", "flux"), 3);

    StoryboardPricingSnapshot pricing;
    pricing.costs = {{"a", std::numeric_limits<double>::infinity()}, {"b", 10}};
    EXPECT_EQ(pricing.medianCostPerSecond({scene("a", 6), scene("b", 5)}), 2);
}

TEST(StoryboardPricing, SceneGenerationArgumentsDifferOnlyInOperationId)
{
    JSONValue::Object first = sceneGenerationArguments("12345", "s-1", StoryboardMediaType::video);
    JSONValue::Object second = sceneGenerationArguments("12345", "s-1", StoryboardMediaType::video);
    // The operation id differs between two calls with the same input, so it is checked by its form
    // and then erased before the rest is compared.
    const QString firstOp = *first.at("op_id").asString();
    EXPECT_TRUE(parseUUID(firstOp));
    EXPECT_EQ(firstOp, firstOp.toUpper());
    EXPECT_NE(first.at("op_id"), second.at("op_id"));
    first.erase("op_id");
    second.erase("op_id");
    EXPECT_EQ(first, second);
    EXPECT_EQ(JSONValue(first),
              json(R"({"storyboard_id": "12345", "scene": {"uid": "s-1"}, "kind": "video", "confirm": false})"));
}

TEST(StoryboardPricing, NonNegativeNumber)
{
    // Zero counts as a number here, unlike in the rates above. A leading blank, a boolean and the
    // texts inf and nan all give no value.
    struct Case {
        JSONValue value;
        std::optional<double> expected;
    } cases[] = {
        {0, 0.0},       {"3.5", 3.5},          {-1, std::nullopt},      {" 3", std::nullopt}, {true, std::nullopt},
        {"inf", std::nullopt}, {"nan", std::nullopt}, {nullptr, std::nullopt}, {12.25, 12.25},
    };
    for (const Case &c : cases)
        EXPECT_EQ(nonNegativeNumber(c.value), c.expected) << c.value.serialized().toStdString();
}

TEST(StoryboardPricing, PriceSuffix)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // The flag matters only while there is no usable amount: true reads as calculating, false as
    // unavailable.
    EXPECT_EQ(storyboardPriceSuffix(std::nullopt, true, english), QStringLiteral(" \u00B7 calculating\u2026"));
    EXPECT_EQ(storyboardPriceSuffix(std::nullopt, false, english), QStringLiteral(" \u00B7 price unavailable"));
    EXPECT_EQ(storyboardPriceSuffix(12, false, english), QStringLiteral(" \u00B7 12 cr."));
    EXPECT_EQ(storyboardPriceSuffix(1234.5, true, english), QStringLiteral(" \u00B7 1,234.5 cr."));
    EXPECT_EQ(storyboardPriceSuffix(1234.5, false, QLocale(QLocale::German, QLocale::Germany)),
              QStringLiteral(" \u00B7 1.234,5 cr."));
    // A credit amount that is not a finite number is no price.
    for (const double credits : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(storyboardPriceSuffix(credits, false, english), QStringLiteral(" \u00B7 price unavailable")) << credits;
        EXPECT_EQ(storyboardPriceSuffix(credits, true, english), QStringLiteral(" \u00B7 calculating\u2026")) << credits;
    }
}

TEST(StoryboardPricing, SnapshotEqualityTreatsNaNBalanceAsUnequal)
{
    StoryboardPricingSnapshot a;
    a.balance = 10;
    StoryboardPricingSnapshot b = a;
    EXPECT_EQ(a, b);
    // NaN is not equal to itself, so the two snapshots differ although both hold the same balance.
    a.balance = b.balance = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(a, b);
}

} // namespace
} // namespace tessary
