#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/VemarisWordmark.h"

#include "tests/ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QResource>

using namespace tessary;

TEST(Fonts, BundledFacesAreRegisteredOnce)
{
    const QStringList families = registerBundledFonts();
    EXPECT_TRUE(families.contains(QStringLiteral("Inter")));
    EXPECT_TRUE(families.contains(QStringLiteral("League Spartan")));
    EXPECT_TRUE(families.contains(QStringLiteral("DejaVu Sans Mono")));
    EXPECT_EQ(registerBundledFonts(), families);
    for (const QFont::Weight weight : {QFont::Normal, QFont::Medium, QFont::DemiBold, QFont::Bold}) {
        const QFontInfo info(uiFont(13, weight));
        EXPECT_EQ(info.family(), QStringLiteral("Inter")) << weight;
        EXPECT_EQ(info.weight(), weight);
    }
    // Pixel sizes: a point is 4/3 of a pixel at the tests' 96 dpi.
    EXPECT_EQ(QFontInfo(uiFont(16)).pixelSize(), 16);
    EXPECT_TRUE(QFontInfo(monospaceFont(12)).fixedPitch());
    EXPECT_EQ(QFontInfo(bundledFont(kWordmarkFontFamily, 20, QFont::ExtraBold)).family(), QStringLiteral("League Spartan"));
    // Stored as they are, so that they are read in place rather than unpacked into the heap.
    for (const char *file : {"Inter-Regular.otf", "Inter-Medium.otf", "Inter-SemiBold.otf", "Inter-Bold.otf",
             "LeagueSpartan-ExtraBold.otf", "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf"}) {
        const QResource resource(QStringLiteral(":/fonts/") + QLatin1String(file));
        EXPECT_TRUE(resource.isValid()) << file;
        EXPECT_EQ(resource.compressionAlgorithm(), QResource::NoCompression) << file;
    }
}

TEST(VemarisWordmark, ScalesCompletelyWithItsHeight)
{
    const WordmarkMetrics at20 = wordmarkMetrics(20);
    EXPECT_DOUBLE_EQ(at20.orbSize, 20);
    EXPECT_DOUBLE_EQ(at20.gap, 8);
    EXPECT_DOUBLE_EQ(at20.textSize, 13.6);
    EXPECT_NEAR(at20.tracking, -0.476, 1e-9);
    EXPECT_DOUBLE_EQ(wordmarkFont(20).pointSizeF(), 13.6 * 0.75);
    EXPECT_EQ(wordmarkFont(20).letterSpacingType(), QFont::AbsoluteSpacing);

    VemarisWordmark wordmark(20);
    wordmark.resize(wordmark.sizeHint());
    EXPECT_EQ(wordmark.accessibleName(), QStringLiteral("Vemaris"));
    EXPECT_EQ(wordmark.sizeHint().height(), 20);
    EXPECT_EQ(wordmark.orbRect().size(), QSizeF(20, 20));
    EXPECT_DOUBLE_EQ(wordmark.textRect().left() - wordmark.orbRect().right(), 8);

    VemarisWordmark doubled(40);
    // Within the rounding of glyph advances at two sizes.
    EXPECT_NEAR(doubled.sizeHint().width(), 2 * wordmark.sizeHint().width(), 5);

    // The orb is drawn: its middle is the brand's warm colour, not the background.
    const QImage image = test::grabbed(wordmark);
    const QColor middle = image.pixelColor(10, 10);
    EXPECT_EQ(middle.alpha(), 255);
    EXPECT_GT(middle.red(), 200);
}
