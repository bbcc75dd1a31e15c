// The compositor's working picture back to bytes: every value clamped, scaled and rounded the same way whether it
// falls in a vectorised run or in the tail of a row.
#include "Tessary/editlab/render/WorkImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tessary::editlab {
namespace {

TEST(WorkImageBytes, ClampScaleAndRoundHalfUpInEveryColumn)
{
    struct Case {
        float value;
        uchar byte;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {-1.0f, 0},   {-0.0f, 0},     {0.0f, 0},        {0.5f / 255.0f, 1}, {0.49f / 255.0f, 0},
        {0.5f, 128},  {0.998f, 254},  {1.0f, 255},      {1.5f, 255},        {1e20f, 255},
        {nan, 0},     {-1e20f, 0},    {0.2f, 51},       {100.5f / 255.0f, 101},
    };
    // Nine pixels a row: the first sixteen values go through the wide path, the other twenty one by one.
    constexpr int width = 9;
    WorkImage image = makeWorkImage(QRect(0, 0, width, 2), false);
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = cases[i % std::size(cases)].value;
    const QImage bytes = imageOf(image, QRect(0, 0, width, 2));
    for (int y = 0; y < 2; ++y)
        for (int i = 0; i < width * 4; ++i) {
            const std::size_t index = std::size_t(y * width * 4 + i);
            EXPECT_EQ(bytes.constScanLine(y)[i], cases[index % std::size(cases)].byte)
                << "value " << cases[index % std::size(cases)].value << " at " << i << " of row " << y;
        }
    releaseWorkImage(std::move(image));
}

} // namespace
} // namespace tessary::editlab
