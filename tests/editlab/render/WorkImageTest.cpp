// The compositor's working picture from and back to bytes: every value converted, clamped, scaled and rounded the
// same way whether it falls in a vectorised run or in the tail of a row.
#include "Tessary/editlab/render/WorkImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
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
    // An area reaching past the image: the pixels outside it are transparent, the rest as before.
    const QImage wider = imageOf(image, QRect(-1, 0, width + 1, 3));
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(wider.pixel(0, y), 0u) << "row " << y;
    EXPECT_EQ(wider.pixel(width, 2), 0u);
    EXPECT_EQ(std::memcmp(wider.constScanLine(1) + 4, bytes.constScanLine(1), std::size_t(width) * 4), 0);
    releaseWorkImage(std::move(image));
}

TEST(WorkImageBytes, PremultipliedFromBytesTheSameInEveryColumn)
{
    // Seven pixels a row: four go through the wide path, three one by one. Straight RGBA is multiplied by its alpha;
    // a premultiplied picture is only scaled; both exactly as value ÷ 255 (× alpha ÷ 255).
    constexpr int width = 7;
    for (const QImage::Format format : {QImage::Format_RGBA8888, QImage::Format_RGBA8888_Premultiplied}) {
        SCOPED_TRACE(int(format));
        const bool straight = format == QImage::Format_RGBA8888;
        QImage bytes(width, 3, format);
        for (int y = 0; y < bytes.height(); ++y)
            for (int i = 0; i < width * 4; ++i) {
                const int value = (i * 53 + y * 97 + 11) % 256;
                // Premultiplied colour never exceeds its alpha.
                bytes.scanLine(y)[i] = uchar(!straight && i % 4 != 3 ? std::min(value, (i * 29 + 200) % 256) : value);
            }
        if (!straight)
            for (int y = 0; y < bytes.height(); ++y)
                for (int x = 0; x < width; ++x) {
                    uchar *p = bytes.scanLine(y) + x * 4;
                    for (int c = 0; c < 3; ++c)
                        p[c] = std::min(p[c], p[3]);
                }
        WorkImage image = workImageOf(bytes, QPoint(5, -2));
        EXPECT_EQ(image.extent, QRect(5, -2, width, 3));
        for (int y = 0; y < bytes.height(); ++y)
            for (int x = 0; x < width; ++x) {
                const uchar *in = bytes.constScanLine(y) + x * 4;
                const float alpha = float(in[3]) / 255.0f;
                const float *out = image.at(5 + x, y - 2);
                for (int c = 0; c < 3; ++c)
                    EXPECT_EQ(out[c], float(in[c]) / 255.0f * (straight ? alpha : 1.0f))
                        << "channel " << c << " of pixel " << x << " in row " << y;
                EXPECT_EQ(out[3], alpha) << "pixel " << x << " in row " << y;
            }
        releaseWorkImage(std::move(image));
    }
}

} // namespace
} // namespace tessary::editlab
