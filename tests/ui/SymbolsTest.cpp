/*
 * Checks the symbol icons by rendering them at 24 by 24 and examining the pixels: every listed
 * name draws something, the tint follows icon mode and colour scheme, and an unknown name falls
 * back to one fixed picture. The two helpers reduce an image to a pixel count and a colour. The
 * colour scheme and the message handler are process-wide, so the tests that change them set them
 * again before they end.
 */
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Symbols.h"

#include <gtest/gtest.h>

#include <QPainter>

using namespace tessary;

namespace {

int inkedPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    }
    return count;
}

// The colour of the most opaque pixel (a glyph's solid part).
QColor solidColor(const QImage &image)
{
    QColor best(Qt::transparent);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor color = image.pixelColor(x, y);
            if (color.alpha() > best.alpha())
                best = color;
        }
    }
    return best;
}

} // namespace

TEST(Symbols, EveryMappedSymbolRenders)
{
    const QStringList names = symbolNames();
    // Keeps an empty or badly shortened table from passing, as the loop would then check little or
    // nothing.
    ASSERT_GE(names.size(), 40);
    for (const QString &name : names) {
        const QImage image = symbolIcon(name).pixmap(QSize(24, 24)).toImage();
        EXPECT_EQ(image.size(), QSize(24, 24)) << name.toStdString();
        EXPECT_GT(inkedPixels(image), 10) << name.toStdString();
    }
    EXPECT_TRUE(hasSymbol(QStringLiteral("house")));
    EXPECT_TRUE(hasSymbol(QString::fromLatin1(kMissingSymbolName)));
}

TEST(Symbols, TintByModeAndAppearance)
{
    const QIcon plus = symbolIcon(QStringLiteral("plus"));
    EXPECT_EQ(solidColor(plus.pixmap(QSize(24, 24)).toImage()).rgb(), QColor(Qt::white).rgb());
    const QColor disabled = solidColor(plus.pixmap(QSize(24, 24), QIcon::Disabled).toImage());
    // Alpha is stored in steps of 1/255, so the comparison allows a small rounding difference.
    EXPECT_NEAR(disabled.alphaF(), tertiaryColor(ColorScheme::dark).alphaF(), 0.02);

    const QIcon accent = symbolIcon(QStringLiteral("plus"), Qt::red);
    EXPECT_EQ(solidColor(accent.pixmap(QSize(24, 24)).toImage()).rgb(), QColor(Qt::red).rgb());
    EXPECT_NEAR(solidColor(accent.pixmap(QSize(24, 24), QIcon::Disabled).toImage()).alphaF(), 0.25, 0.02);

    Appearance::instance().setColorScheme(ColorScheme::light);
    // The same icon object as above, not fetched again: it has to pick up the new scheme when it
    // is next drawn.
    EXPECT_EQ(solidColor(plus.pixmap(QSize(24, 24)).toImage()).rgb(), QColor(Qt::black).rgb());
    // The other expectations in this test file's tint checks start from the dark scheme, so it is
    // put back here.
    Appearance::instance().setColorScheme(ColorScheme::dark);
    // In disabled mode the explicit red is dropped in favour of the scheme's tertiary colour.
    EXPECT_EQ(symbolColor(QIcon::Disabled, ColorScheme::light, QColor(Qt::red)), tertiaryColor(ColorScheme::light));
}

TEST(Symbols, UnknownNameGivesTheMissingPictureAndWarnsOnce)
{
    // Static because Qt takes a plain function pointer as handler, so the lambda cannot capture a
    // local. The reset gives each run its own count.
    static int warnings = 0;
    warnings = 0;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &) {
        // The category filter keeps unrelated Qt warnings out of the count.
        if (type == QtWarningMsg && QLatin1String(context.category) == QLatin1String("tessary.ui"))
            ++warnings;
    });
    const QIcon first = symbolIcon(QStringLiteral("no.such.symbol"));
    const QIcon second = symbolIcon(QStringLiteral("no.such.symbol"));
    // Restored before the expectations, so later messages go to the usual handler again.
    qInstallMessageHandler(previous);
    EXPECT_EQ(warnings, 1);
    const QImage missing = first.pixmap(QSize(24, 24)).toImage();
    const QImage expected = symbolIcon(QString::fromLatin1(kMissingSymbolName)).pixmap(QSize(24, 24)).toImage();
    EXPECT_EQ(missing, expected);
    EXPECT_EQ(second.pixmap(QSize(24, 24)).toImage(), expected);
}
