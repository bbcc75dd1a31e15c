/*
 * Runs small interleaved stereo buffers through a limiter and checks the samples, which it
 * rewrites in place, and the reduction it carries from one frame to the next.
 */
#include "Tessary/editlab/media/PeakLimiter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tessary {
namespace {

constexpr float kCeiling = 0.84139514f;

TEST(PeakLimiter, HoldsTheFirstLoudFrameAtTheCeilingAndLinksTheChannels)
{
    PeakLimiter limiter{1.0f, kCeiling};
    std::vector<float> frame{1.0f, 1.0f};
    ASSERT_TRUE(limiter.process(frame.data(), frame.size()));
    EXPECT_FLOAT_EQ(frame[0], kCeiling);
    EXPECT_FLOAT_EQ(frame[1], kCeiling);

    PeakLimiter linked{1.0f, 0.5f};
    std::vector<float> loudLeft{1.0f, 0.2f};
    // The left peak of 1.0 needs a reduction of 0.5, and the right sample takes the same one: 0.2
    // becomes 0.1 although it was under the ceiling.
    ASSERT_TRUE(linked.process(loudLeft.data(), loudLeft.size()));
    EXPECT_FLOAT_EQ(loudLeft[0], 0.5f);
    EXPECT_FLOAT_EQ(loudLeft[1], 0.1f);

    // The gain applies before detection; a NaN left sample counts as silence there.
    PeakLimiter gained{2.0f, 0.5f};
    std::vector<float> samples{std::nanf(""), 0.5f};
    ASSERT_TRUE(gained.process(samples.data(), samples.size()));
    // 0.5 × gain 2 peaks at 1.0, so a ceiling of 0.5 asks for 0.5.
    EXPECT_FLOAT_EQ(gained.reduction, 0.5f);
    EXPECT_FLOAT_EQ(samples[1], 0.5f);
}

TEST(PeakLimiter, RecoversAboutSixtyThreePercentOfTheGapIn3840FramesNeverAboveTheTarget)
{
    PeakLimiter limiter{1.0f, 0.5f};
    std::vector<float> burst{1.0f, 1.0f};
    limiter.process(burst.data(), burst.size());
    ASSERT_FLOAT_EQ(limiter.reduction, 0.5f);
    std::vector<float> quiet(3840 * 2, 0.01f);
    limiter.process(quiet.data(), quiet.size());
    const double recovered = (limiter.reduction - 0.5) / 0.5;
    EXPECT_NEAR(recovered, 1 - std::exp(-1.0), 0.01);

    // The release never lifts the reduction above what the current frame needs.
    PeakLimiter held{1.0f, 0.6001f, 0.6f};
    std::vector<float> loud{1.0f, 0.0f};
    held.process(loud.data(), loud.size());
    EXPECT_FLOAT_EQ(held.reduction, 0.6001f);
    PeakLimiter releasing{1.0f, 0.5f, 0.5f};
    std::vector<float> softer{0.8f, 0.0f};
    releasing.process(softer.data(), softer.size());
    // The frame would allow 0.5 / 0.8 = 0.625, yet the step is a share of the gap up to 1, not up
    // to 0.625.
    EXPECT_FLOAT_EQ(releasing.reduction, 0.5f + 0.5f * PeakLimiter::release);
}

TEST(PeakLimiter, SingleValuesPassAndQuietSoundIsUnchanged)
{
    PeakLimiter limiter{1.0f, 2.0f};
    std::vector<float> single{0.75f};
    ASSERT_TRUE(limiter.process(single.data(), single.size()));
    EXPECT_EQ(single[0], 0.75f);
    // One whole pair and a leftover value, all under the ceiling of 2.
    std::vector<float> odd{0.1f, -0.2f, 0.9f};
    limiter.process(odd.data(), odd.size());
    EXPECT_EQ(odd, (std::vector<float>{0.1f, -0.2f, 0.9f}));
    EXPECT_FALSE(limiter.process(nullptr, 0));
}

} // namespace
} // namespace tessary
