/*
 * Checks ratio text from parsing to drawing: reading "16:9", choosing the nearest ratio for a
 * number, fitting a shape into a box, and drawing that shape in a preview widget and as a small
 * glyph. The parser's verdict carries through the rest: text it cannot read is passed over when
 * choosing and becomes a dashed square when drawn. Geometry is compared as numbers, while drawing
 * is judged from single pixels of an offscreen image.
 */
#include "Tessary/ui/AspectRatio.h"
#include "Tessary/ui/AspectRatioPreview.h"

#include <gtest/gtest.h>

#include <QPainter>

using namespace tessary;

// Parts between colons that are empty or not numbers are dropped, and two must remain: "16:x:9"
// reads as 16:9, but "4:3:2" has three numbers and fails. Spaces and tabs around a number are
// allowed, a newline is not. Zero, negative, infinite and NaN sides are refused, as are a decimal
// comma and full-width digits.
TEST(AspectRatio, ParsesTheFormsTheViewsWrite)
{
    struct Case {
        const char *text;
        std::optional<AspectRatio> expected;
    };
    const Case cases[] = {
        {"16:9", AspectRatio{16, 9}},
        {"16:9:", AspectRatio{16, 9}},
        {"16::9", AspectRatio{16, 9}},
        {" 16 : 9 ", AspectRatio{16, 9}},
        {"\t4\t:\t3", AspectRatio{4, 3}},
        {"16:x:9", AspectRatio{16, 9}},
        {"1e1:5", AspectRatio{10, 5}},
        {"2.35:1", AspectRatio{2.35, 1}},
        {"0:9", std::nullopt},
        {"-4:3", std::nullopt},
        {"16", std::nullopt},
        {"4:3:2", std::nullopt},
        {"", std::nullopt},
        {"16\n:9", std::nullopt},
        {"inf:1", std::nullopt},
        {"nan:1", std::nullopt},
        {"16,5:9", std::nullopt},
        {"１６:９", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseAspectRatio(QString::fromUtf8(c.text)), c.expected) << c.text;
}

// Distance is the difference of logarithms. For 1.2 that is 0.18 to 1:1 and 0.39 to 16:9, so 1:1
// wins. 2:1 and 1:2 both lie 0.69 from 1, a tie that the list order settles; on a linear scale 1:2
// would win in either order. A value of zero or less has no logarithm and gives no result, as does
// a list without a readable ratio.
TEST(AspectRatio, ClosestRatioOnALogScaleEarlierWinsATie)
{
    const QStringList ratios{QStringLiteral("16:9"), QStringLiteral("9:16"), QStringLiteral("1:1")};
    EXPECT_EQ(closestAspectRatio(ratios, 1.2), QStringLiteral("1:1"));
    EXPECT_EQ(closestAspectRatio(ratios, 1.9), QStringLiteral("16:9"));
    EXPECT_EQ(closestAspectRatio(ratios, 0.5), QStringLiteral("9:16"));
    EXPECT_EQ(closestAspectRatio(ratios, 0), std::nullopt);
    EXPECT_EQ(closestAspectRatio(ratios, -1), std::nullopt);
    EXPECT_EQ(closestAspectRatio({QStringLiteral("wide"), QStringLiteral("0:1")}, 1), std::nullopt);
    EXPECT_EQ(closestAspectRatio({QStringLiteral("2:1"), QStringLiteral("1:2")}, 1), QStringLiteral("2:1"));
    EXPECT_EQ(closestAspectRatio({QStringLiteral("1:2"), QStringLiteral("2:1")}, 1), QStringLiteral("1:2"));
    // The text comes back as written.
    EXPECT_EQ(closestAspectRatio({QStringLiteral(" 4 : 3 ")}, 1), QStringLiteral(" 4 : 3 "));
}

// In a 40 × 24 box, 9:16 is limited by height: 24 × 9/16 is 13.5 wide. The radius is 0.18 of the
// shorter side, 2.43 here, but at most 2.5, which stops 16:9 from reaching 4.05. 100:1 would be
// 0.4 high and is raised to 4. Unreadable text gives a square of 0.9 of the box's shorter side,
// 21.6.
TEST(AspectRatio, ShapeFitsTheBoxWithClampedSidesAndRadius)
{
    const AspectRatioShape tall = aspectRatioShape(QStringLiteral("9:16"), QSizeF(40, 24));
    EXPECT_DOUBLE_EQ(tall.size.width(), 13.5);
    EXPECT_DOUBLE_EQ(tall.size.height(), 24);
    EXPECT_NEAR(tall.cornerRadius, 2.43, 1e-9);
    EXPECT_FALSE(tall.dashed);

    const AspectRatioShape flat = aspectRatioShape(QStringLiteral("100:1"), QSizeF(40, 24));
    EXPECT_DOUBLE_EQ(flat.size.width(), 40);
    EXPECT_DOUBLE_EQ(flat.size.height(), 4);
    EXPECT_NEAR(flat.cornerRadius, 0.72, 1e-9);

    const AspectRatioShape wide = aspectRatioShape(QStringLiteral("16:9"), QSizeF(40, 24));
    EXPECT_DOUBLE_EQ(wide.size.width(), 40);
    EXPECT_DOUBLE_EQ(wide.size.height(), 22.5);
    EXPECT_DOUBLE_EQ(wide.cornerRadius, 2.5);

    const AspectRatioShape unreadable = aspectRatioShape(QStringLiteral("auto"), QSizeF(40, 24));
    EXPECT_TRUE(unreadable.dashed);
    EXPECT_NEAR(unreadable.size.width(), 21.6, 1e-9);
    EXPECT_NEAR(unreadable.size.height(), 21.6, 1e-9);
}

TEST(AspectRatio, PreviewCentresTheShapeAndStrokesOnlyItsOutline)
{
    AspectRatioPreview preview;
    preview.setRatio(QStringLiteral("9:16"));
    preview.setMaximumShapeSize(QSizeF(40, 24));
    preview.setColor(Qt::red);
    preview.setLineWidth(2);
    // The widget is exactly the size of the largest shape, so the 13.5-wide shape is centred with
    // its left side at 20 − 6.75 = 13.25.
    preview.resize(40, 24);
    const QRectF shape = preview.shapeRect();
    EXPECT_DOUBLE_EQ(shape.width(), 13.5);
    EXPECT_DOUBLE_EQ(shape.center().x(), 20);
    EXPECT_DOUBLE_EQ(shape.center().y(), 12);

    const QImage image = preview.grab().toImage();
    // The left side of the outline is red; the inside is not filled (it shows the background, as a corner does).
    EXPECT_GT(QColor(image.pixel(int(shape.left()), 12)).red(), 150);
    EXPECT_EQ(image.pixel(20, 12), image.pixel(0, 0));
}

TEST(AspectRatio, GlyphIsTheTemplateShapeWithAMarginDashedWhenUnreadable)
{
    QImage solid(18, 14, QImage::Format_ARGB32_Premultiplied);
    solid.fill(Qt::transparent);
    // A copy of the still empty image; QImage detaches on painting, so the two glyphs do not mix.
    QImage dashed = solid;
    {
        // The inner scope ends the painter before the image is read or reused.
        QPainter painter(&solid);
        EXPECT_TRUE(drawAspectRatioGlyph(QStringLiteral("1:1"), painter, QRectF(0, 0, 18, 14), QSizeF(18, 14)));
    }
    {
        QPainter painter(&dashed);
        // Unreadable text is not a failure: the glyph is still drawn, and the call reports true.
        EXPECT_TRUE(drawAspectRatioGlyph(QStringLiteral("?"), painter, QRectF(0, 0, 18, 14), QSizeF(18, 14)));
    }
    // Counts each pixel with some alpha, so faint antialiased edge pixels count as ink too.
    const auto inked = [](const QImage &image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        }
        return count;
    };
    // The square's outline runs 3 to 15 across (12 high in the 16 × 12 inner box): the outer columns stay empty.
    for (int y = 0; y < 14; ++y) {
        EXPECT_EQ(qAlpha(solid.pixel(0, y)), 0);
        EXPECT_EQ(qAlpha(solid.pixel(17, y)), 0);
    }
    EXPECT_GT(inked(solid), 0);
    EXPECT_GT(inked(dashed), 0);
    // The glyph is black (a template the icon tints).
    EXPECT_GT(qAlpha(solid.pixel(3, 7)), 0);
    EXPECT_EQ(qRed(solid.pixel(3, 7)) + qGreen(solid.pixel(3, 7)), 0);
}
