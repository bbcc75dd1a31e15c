// The chroma key, the crop and the shape masks through the program's picture services: keyed pixels of a few
// colours on grid points of the key's table, the key table cache (its bound, its order and two threads building one
// table), and crop and mask coverage probed at frame points of a 1920 × 1080 render.
#include "Tessary/editlab/looks/LooksPictureOps.h"
#include "Tessary/editlab/looks/PictureMasks.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <thread>

namespace tessary::editlab {
namespace {

using Pixel = std::array<float, 4>;

// One row of straight colours (each made premultiplied with its alpha).
WorkImage rowOf(const std::vector<Pixel> &colours)
{
    WorkImage image = makeWorkImage(QRect(0, 0, int(colours.size()), 1));
    for (std::size_t i = 0; i < colours.size(); ++i) {
        float *p = image.at(int(i), 0);
        for (int c = 0; c < 3; ++c)
            p[c] = colours[i][std::size_t(c)] * colours[i][3];
        p[3] = colours[i][3];
    }
    return image;
}

Pixel pixelOf(const WorkImage &image, int x)
{
    const float *p = image.at(x, 0);
    return {p[0], p[1], p[2], p[3]};
}

EditRecipe::Chroma chroma(const QString &colour, std::optional<double> intensity = {},
                          std::optional<double> shadow = {})
{
    EditRecipe::Chroma key;
    key.color = colour;
    key.intensity = intensity;
    key.shadow = shadow;
    return key;
}

float grid(int node)
{
    return float(node) / 31.0f;
}

TEST(ChromaKey, GreysAndWhiteStayOpaqueForEveryKeyAndSetting)
{
    const LooksPictureOps ops;
    std::vector<Pixel> greys;
    for (int node : {0, 5, 15, 16, 26, 31})
        greys.push_back({grid(node), grid(node), grid(node), 1});
    for (const QString &colour : {QStringLiteral("#00FF00"), QStringLiteral("#0000ff"), QStringLiteral("#FF0000"),
                                  QStringLiteral("#808080"), QStringLiteral("#FFFFFF"), QStringLiteral("#123456")})
        for (double intensity : {0.0, 0.02, 0.4, 1.0, 3.0})
            for (double shadow : {0.0, 0.2, 1.0}) {
                WorkImage image = rowOf(greys);
                ops.chromaKey(image, chroma(colour, intensity, shadow));
                for (std::size_t i = 0; i < greys.size(); ++i) {
                    const Pixel kept = pixelOf(image, int(i));
                    EXPECT_NEAR(kept[3], 1, 1e-4) << colour.toStdString() << ' ' << intensity << ' ' << shadow;
                    EXPECT_NEAR(kept[0], greys[i][0], 1e-4);
                }
            }
}

TEST(ChromaKey, RemovesTheKeyHueWithinAQuarterOfTheIntensityAndKeepsItFromIntensityPlusEdge)
{
    // Green (hue 1/3) keyed at intensity 0.4 and edge 0.2: removed up to 0.1 from the key hue, kept from 0.15 on.
    // Saturated colours (0, 1, b) on the table's nodes lie at hue (b + 2) / 6.
    const LooksPictureOps ops;
    std::vector<Pixel> colours;
    for (int node = 0; node <= 31; ++node)
        colours.push_back({0, 1, grid(node), 1});
    WorkImage image = rowOf(colours);
    ops.chromaKey(image, chroma(QStringLiteral("#00FF00"), 0.4, 0.2));
    float previous = -1;
    int soft = 0;
    for (int node = 0; node <= 31; ++node) {
        const double distance = (grid(node) + 2) / 6 - 1.0 / 3;
        const Pixel keyed = pixelOf(image, node);
        if (distance < 0.1 - 1e-6)
            EXPECT_NEAR(keyed[3], 0, 1e-4) << node;
        else if (distance > 0.15 + 1e-6)
            EXPECT_NEAR(keyed[3], 1, 1e-4) << node;
        else if (keyed[3] > 0.01 && keyed[3] < 0.99)
            ++soft;
        // The colour stays premultiplied: green equals alpha.
        EXPECT_NEAR(keyed[1], keyed[3], 1e-4) << node;
        EXPECT_GE(keyed[3], previous - 1e-5) << node;
        previous = keyed[3];
    }
    EXPECT_GE(soft, 2);

    // A half-transparent pixel far from the key keeps its own alpha; the key colour itself goes.
    WorkImage half = rowOf({{1, 0, 0, 0.5f}, {0, 1, 0, 0.5f}});
    ops.chromaKey(half, chroma(QStringLiteral("#00ff00")));
    EXPECT_NEAR(pixelOf(half, 0)[0], 0.5, 1e-4);
    EXPECT_NEAR(pixelOf(half, 0)[3], 0.5, 1e-4);
    EXPECT_NEAR(pixelOf(half, 1)[3], 0, 1e-4);
}

TEST(ChromaKey, ClampsItsSettingsAndLeavesThePictureForAnUnreadableColour)
{
    const struct {
        std::optional<double> intensity;
        std::optional<double> shadow;
        QString key;
    } cases[] = {
        {0.0, 0.2, QStringLiteral("#00FF00|0.02|0.2")},
        {3.0, 0.2, QStringLiteral("#00FF00|1.0|0.2")},
        {0.4, 0.0, QStringLiteral("#00FF00|0.4|0.01")},
        {std::nullopt, std::nullopt, QStringLiteral("#00FF00|0.4|0.2")},
        {std::nan(""), 5.0, QStringLiteral("#00FF00|0.4|1.0")},
    };
    for (const auto &c : cases) {
        const std::optional<ChromaSettings> settings = chromaSettings(chroma(QStringLiteral("#00FF00"), c.intensity,
                                                                             c.shadow));
        ASSERT_TRUE(settings);
        EXPECT_EQ(settings->key, c.key);
    }
    // Intensity 0 builds the table of 0.02 and 3 that of 1; edge 0 that of 0.01.
    const auto table = [](double intensity, double shadow) {
        return buildChromaCube(*chromaSettings(chroma(QStringLiteral("#3366CC"), intensity, shadow))).nodes;
    };
    EXPECT_EQ(table(0, 0.3), table(0.02, 0.3));
    EXPECT_EQ(table(3, 0.3), table(1, 0.3));
    EXPECT_EQ(table(0.5, 0), table(0.5, 0.01));
    EXPECT_NE(table(0.5, 0.3), table(0.6, 0.3));

    const LooksPictureOps ops;
    for (const QString &unreadable : {QStringLiteral("green"), QStringLiteral("#12345"), QString(),
                                      QStringLiteral("#GG0000")}) {
        WorkImage image = rowOf({{0, 1, 0, 1}, {0.3f, 0.2f, 0.9f, 0.5f}});
        const std::vector<float> before = image.pixels;
        ops.chromaKey(image, chroma(unreadable));
        EXPECT_EQ(image.pixels, before) << unreadable.toStdString();
        EXPECT_EQ(cachedChromaCube(chroma(unreadable)), nullptr);
    }
    WorkImage untouched = rowOf({{0, 1, 0, 1}});
    const std::vector<float> before = untouched.pixels;
    ops.chromaKey(untouched, std::nullopt);
    EXPECT_EQ(untouched.pixels, before);
}

TEST(ChromaKey, TheTableCacheKeepsTheSixteenUsedLastByExactText)
{
    const auto key = [](int i) { return chroma(QStringLiteral("#0000%1").arg(i, 2, 16, QLatin1Char('0')), 0.37); };
    std::vector<std::shared_ptr<const ChromaCube>> tables;
    for (int i = 0; i < 17; ++i)
        tables.push_back(cachedChromaCube(key(i)));
    QStringList keys = cachedChromaKeys();
    ASSERT_EQ(keys.size(), 16);
    EXPECT_EQ(keys.front(), chromaSettings(key(16))->key);
    EXPECT_FALSE(keys.contains(chromaSettings(key(0))->key));
    // A kept table comes back as it is; using key 1, the oldest, keeps it, and the next table drops key 2 instead.
    EXPECT_EQ(cachedChromaCube(key(5)), tables[5]);
    EXPECT_EQ(cachedChromaKeys().back(), chromaSettings(key(1))->key);
    EXPECT_EQ(cachedChromaCube(key(1)), tables[1]);
    // The dropped one is built anew.
    EXPECT_NE(cachedChromaCube(key(0)), tables[0]);
    keys = cachedChromaKeys();
    EXPECT_EQ(keys.size(), 16);
    EXPECT_TRUE(keys.contains(chromaSettings(key(1))->key));
    EXPECT_FALSE(keys.contains(chromaSettings(key(2))->key));

    // Texts that differ only in letter case are two entries of the same table.
    const auto lower = cachedChromaCube(chroma(QStringLiteral("#00ff00")));
    const auto upper = cachedChromaCube(chroma(QStringLiteral("#00FF00")));
    EXPECT_NE(lower, upper);
    EXPECT_EQ(lower->nodes, upper->nodes);
    keys = cachedChromaKeys();
    EXPECT_TRUE(keys.contains(QStringLiteral("#00ff00|0.4|0.2")));
    EXPECT_TRUE(keys.contains(QStringLiteral("#00FF00|0.4|0.2")));
}

TEST(ChromaKey, TwoThreadsBuildingOneTableAgree)
{
    const EditRecipe::Chroma key = chroma(QStringLiteral("#7F1FA0"), 0.55, 0.33);
    std::shared_ptr<const ChromaCube> first;
    std::shared_ptr<const ChromaCube> second;
    std::thread a([&] { first = cachedChromaCube(key); });
    std::thread b([&] { second = cachedChromaCube(key); });
    a.join();
    b.join();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->nodes, second->nodes);
    EXPECT_EQ(first->nodes, buildChromaCube(*chromaSettings(key)).nodes);
    EXPECT_EQ(cachedChromaKeys().count(chromaSettings(key)->key), 1);
}

constexpr RenderSize kRender{1920, 1080};
const QRectF kWhole(0, 0, 1920, 1080);

TEST(Crop, KeepsTheRectangleOfTheFourFractionsFromTheTopLeft)
{
    const LooksPictureOps ops;
    // [0.5, 0, 0.6, 0]: a strip 1 % of the picture wide from the middle (x 500 to 510 of 1000).
    const PictureOps::Coverage strip = ops.crop(QList<double>{0.5, 0, 0.6, 0}, QRectF(0, 0, 1000, 100));
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip(499.5, 50), 0);
    EXPECT_EQ(strip(500.5, 50), 1);
    EXPECT_EQ(strip(509.5, 50), 1);
    EXPECT_EQ(strip(510.5, 50), 0);
    EXPECT_EQ(strip(505.5, 0.5), 1);
    EXPECT_EQ(strip(505.5, 99.5), 1);
    // A part of a pixel inside counts as that part.
    EXPECT_FLOAT_EQ(ops.crop(QList<double>{0.5, 0, 0.6, 0}, QRectF(0, 0, 1920, 100))(979.5, 50), 0.2f);

    // Top counts from the top; the picture keeps its place in the frame.
    const PictureOps::Coverage band = ops.crop(QList<double>{0.1, 0.25, 0, 0.5}, QRectF(100, 40, 1000, 400));
    ASSERT_TRUE(band);
    EXPECT_EQ(band(199.5, 200), 0);
    EXPECT_EQ(band(200.5, 200), 1);
    EXPECT_EQ(band(600, 139.5), 0);
    EXPECT_EQ(band(600, 140.5), 1);
    EXPECT_EQ(band(600, 239.5), 1);
    EXPECT_EQ(band(600, 240.5), 0);

    for (const QList<double> &ignored : {QList<double>{0.5, 0, 0.6}, QList<double>{0, 0, 0, 0},
                                         QList<double>{0.0005, 0, 0, 0}, QList<double>{0.1, 0.1, 0.1, 0.1, 0.1},
                                         QList<double>{std::nan(""), 0.2, 0, 0}, QList<double>{}})
        EXPECT_FALSE(ops.crop(ignored, kWhole)) << ignored.size();
    EXPECT_FALSE(ops.crop(std::nullopt, kWhole));
}

EditRecipe::Mask shape(const QString &kind)
{
    EditRecipe::Mask mask;
    mask.kind = kind;
    return mask;
}

TEST(Mask, ShapesSizedByTheRenderAndCentredOnThePicture)
{
    const LooksPictureOps ops;
    // A circle 1 × 0.5 of a 1920 × 1080 render: the ellipse filling 1920 × 540 about the centre.
    EditRecipe::Mask circle = shape(QStringLiteral("circle"));
    circle.width = 1;
    circle.height = 0.5;
    circle.feather = 0;
    const PictureOps::Coverage ellipse = ops.mask(circle, kWhole, kRender);
    ASSERT_TRUE(ellipse);
    EXPECT_EQ(ellipse(960, 540), 1);
    EXPECT_EQ(ellipse(960, 268.5), 0);
    EXPECT_EQ(ellipse(960, 271.5), 1);
    EXPECT_EQ(ellipse(960, 808.5), 1);
    EXPECT_EQ(ellipse(960, 811.5), 0);
    EXPECT_EQ(ellipse(1.5, 540), 1);
    EXPECT_EQ(ellipse(1918.5, 540), 1);
    EXPECT_EQ(ellipse(960 + 670, 540 + 185), 1);
    EXPECT_EQ(ellipse(960 + 690, 540 + 195), 0);
    EXPECT_EQ(ellipse(5, 5), 0);

    // A mirror without a height: a band half the render tall, endless across.
    const PictureOps::Coverage band = ops.mask(shape(QStringLiteral("mirror")), kWhole, kRender);
    ASSERT_TRUE(band);
    EXPECT_EQ(band(0.5, 540), 1);
    EXPECT_EQ(band(1919.5, 540), 1);
    EXPECT_GT(band(1000, 300), 0.99);
    EXPECT_GT(band(1000, 780), 0.99);
    EXPECT_LT(band(1000, 240), 0.01);
    EXPECT_LT(band(1000, 840), 0.01);
    EXPECT_NEAR(band(1000, 270), 0.5, 1e-6);
    EXPECT_NEAR(band(1000, 810), 0.5, 1e-6);

    // Linear keeps what lies below the centre; turned 90° clockwise, the left half.
    EditRecipe::Mask linear = shape(QStringLiteral("linear"));
    linear.feather = 0;
    const PictureOps::Coverage below = ops.mask(linear, kWhole, kRender);
    EXPECT_EQ(below(960, 600), 1);
    EXPECT_EQ(below(960, 480), 0);
    // Even without feather the edge keeps half a pixel of ramp.
    EXPECT_NEAR(below(960, 540.1), 0.7, 1e-6);
    linear.rotation = 90;
    const PictureOps::Coverage left = ops.mask(linear, kWhole, kRender);
    EXPECT_NEAR(left(100, 540), 1, 1e-9);
    EXPECT_NEAR(left(100, 50), 1, 1e-9);
    EXPECT_NEAR(left(1800, 540), 0, 1e-9);
    EXPECT_NEAR(left(1800, 1000), 0, 1e-9);

    // The centre moves with the picture's extent and by x, y render sizes (y down); the size is the render's.
    EditRecipe::Mask moved = shape(QStringLiteral("rectangle"));
    moved.feather = 0;
    moved.x = 0.25;
    moved.y = 0.25;
    const PictureOps::Coverage box = ops.mask(moved, QRectF(100, 0, 960, 540), kRender);
    // Centre (580 + 480, 270 + 270) = (1060, 540); 960 × 540 around it.
    EXPECT_EQ(box(580.5, 540), 1);
    EXPECT_EQ(box(579.5, 540), 0);
    EXPECT_EQ(box(1539.5, 540), 1);
    EXPECT_EQ(box(1540.5, 540), 0);
    EXPECT_EQ(box(1060, 270.5), 1);
    EXPECT_EQ(box(1060, 269.5), 0);
    EXPECT_EQ(box(1060, 809.5), 1);
    EXPECT_EQ(box(1060, 810.5), 0);

    EXPECT_FALSE(ops.mask(std::nullopt, kWhole, kRender));
    EXPECT_FALSE(ops.mask(circle, QRectF(0, 0, 0, 1080), kRender));
    EXPECT_FALSE(ops.mask(circle, QRectF(0, 0, qInf(), 1080), kRender));
}

TEST(Mask, FeatherInvertAndUnknownKinds)
{
    const LooksPictureOps ops;
    const std::array<QPointF, 9> probes{QPointF(960, 540), QPointF(470, 540), QPointF(490, 540), QPointF(1445, 300),
                                        QPointF(960, 265), QPointF(700, 820), QPointF(100, 100), QPointF(1200, 700),
                                        QPointF(960, 560)};
    const auto values = [&](const EditRecipe::Mask &mask) {
        const PictureOps::Coverage coverage = ops.mask(mask, kWhole, kRender);
        std::vector<float> result;
        for (const QPointF &p : probes)
            result.push_back(coverage(p.x(), p.y()));
        return result;
    };
    const auto with = [](QString kind, std::optional<double> feather) {
        EditRecipe::Mask mask = shape(kind);
        mask.feather = feather;
        return mask;
    };
    // A rectangle without feather has hard edges: every point of the frame is in or out.
    const PictureOps::Coverage hard = ops.mask(with(QStringLiteral("rectangle"), 0), kWhole, kRender);
    for (int y = 0; y < 1080; y += 7)
        for (int x = 0; x < 1920; x += 5) {
            const float v = hard(x + 0.5, y + 0.5);
            ASSERT_TRUE(v == 0 || v == 1) << x << ',' << y;
        }
    // Feathered, the edge is soft.
    const PictureOps::Coverage soft = ops.mask(with(QStringLiteral("rectangle"), 0.5), kWhole, kRender);
    EXPECT_NEAR(soft(480, 540), 0.5, 1e-3);
    EXPECT_GT(soft(470, 540), 0.05);
    EXPECT_LT(soft(490, 540), 0.95);

    for (const QString &kind : {QStringLiteral("circle"), QStringLiteral("linear"), QStringLiteral("mirror"),
                                QStringLiteral("rectangle")}) {
        EXPECT_EQ(values(with(kind, 5)), values(with(kind, 1))) << kind.toStdString();
        EXPECT_EQ(values(with(kind, -2)), values(with(kind, 0))) << kind.toStdString();
        EXPECT_NE(values(with(kind, 0.5)), values(with(kind, 0))) << kind.toStdString();
        EditRecipe::Mask inverted = with(kind, 0.3);
        inverted.invert = true;
        const std::vector<float> plain = values(with(kind, 0.3));
        const std::vector<float> flipped = values(inverted);
        for (std::size_t i = 0; i < plain.size(); ++i)
            EXPECT_NEAR(flipped[i], 1 - plain[i], 1e-6) << kind.toStdString() << ' ' << i;
    }
    // Any kind the mask does not know draws the rectangle; a missing feather is 0.1.
    EXPECT_EQ(values(with(QStringLiteral("star"), 0.2)), values(with(QStringLiteral("rectangle"), 0.2)));
    EXPECT_EQ(values(with(QStringLiteral("circle"), std::nullopt)), values(with(QStringLiteral("circle"), 0.1)));
}

TEST(Mask, SoftEdgeRampsAcrossItsLine)
{
    // Y up: with keepBelow the white side lies below the line.
    EXPECT_EQ(softEdge(true, 10, 4, 7), 1);
    EXPECT_EQ(softEdge(true, 10, 4, 10), 0.5);
    EXPECT_EQ(softEdge(true, 10, 4, 13), 0);
    EXPECT_EQ(softEdge(false, 10, 4, 7), 0);
    EXPECT_EQ(softEdge(false, 10, 4, 11), 0.75);
    EXPECT_EQ(softEdge(false, 10, 4, 13), 1);
}

} // namespace
} // namespace tessary::editlab
