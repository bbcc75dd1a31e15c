// Beats in a loudness envelope: the shortest envelope, single and repeated jumps against the spacing, the rounding of
// times and the steps that are never examined.

#include "Tessary/editlab/jobs/BeatDetection.h"

#include <gtest/gtest.h>

namespace tessary::editlab {
namespace {

// `count` values at `base`, the level raised by `jump` from each listed step on (a staircase).
QList<float> staircase(qsizetype count, QList<qsizetype> jumpsAt, float jump = 0.5f)
{
    QList<float> envelope(count, 0.1f);
    for (const qsizetype at : jumpsAt)
        for (qsizetype i = at; i < count; ++i)
            envelope[i] += jump;
    return envelope;
}

TEST(BeatDetection, FindsSharpRisesSpacedApart)
{
    struct Case {
        const char *name;
        QList<float> envelope;
        double rate;
        double threshold;
        QList<double> beats;
    };
    const Case cases[] = {
        {"eight values give none", staircase(8, {4}), 50, 0.28, {}},
        {"nine values can give one", staircase(9, {4}), 50, 0.28, {0.08}},
        {"flat", QList<float>(100, 0.4f), 50, 0.28, {}},
        {"steadily falling", [] {
             QList<float> falling;
             for (int i = 0; i < 100; ++i)
                 falling.append(1.0f - 0.01f * float(i));
             return falling;
         }(),
         50, 0.28, {}},
        // The window holds 50 steps, the mean rise is 0.01 and the bar 0.042.
        {"one jump in the middle", staircase(100, {50}), 50, 0.28, {1.0}},
        {"equal peaks 0.2 s apart: the earlier", staircase(150, {50, 60}), 50, 0.28, {1.0}},
        {"equal peaks 0.3 s apart: both", staircase(150, {50, 65}), 50, 0.28, {1.0, 1.3}},
        // The next beat is measured from 0.74 s exactly: 1.02 is 0.28 later, 1.00 is not.
        {"step 37 and 0.28 s later", staircase(150, {37, 51}), 50, 0.28, {0.74, 1.02}},
        {"step 37 and 0.26 s later", staircase(150, {37, 50}), 50, 0.28, {0.74}},
        {"a rise at the very last step", staircase(100, {99}), 50, 0.28, {}},
        {"times to the hundredth", staircase(60, {31}), 30, 0.28, {1.03}},
        {"a rate below 2 has empty windows", staircase(100, {50}), 1, 0.28, {}},
        {"a rate that is no number", staircase(100, {50}), std::nan(""), 0.28, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(detectBeats(c.envelope, c.rate, c.threshold), c.beats) << c.name;
}

TEST(BeatDetection, ASmallRiseAmongLargerOnesIsNoBeat)
{
    // Rises of 0.2 every 5 steps lift the window's mean to 0.04 and the bar to 0.108: 0.1 does not pass it.
    QList<float> envelope(200, 0.0f);
    float level = 0;
    for (qsizetype i = 0; i < envelope.size(); ++i) {
        if (i % 5 == 0)
            level += i == 100 ? 0.1f : 0.2f;
        envelope[i] = level;
    }
    const QList<double> beats = detectBeats(envelope, 50, 0.0);
    EXPECT_FALSE(beats.contains(2.0));
    EXPECT_TRUE(beats.contains(1.9));
    EXPECT_TRUE(beats.contains(2.1));
}

} // namespace
} // namespace tessary::editlab
