// The magic backdrop: frames drawn only while working and on screen (never with reduced motion or dimmed), the
// picture at rest running from coral at the right through violet, the flat tint when dimmed, and the same picture
// for the same time.
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/MagicBackdrop.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace tessary;

namespace {

// Draws one picture without a widget. The image starts fully transparent, so any alpha read back
// from it is what draw() itself painted.
QImage frame(QSize size, double time, bool dimmed = false, ColorScheme scheme = ColorScheme::dark)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    MagicBackdrop::draw(painter, QSizeF(size), time, dimmed, scheme);
    // The painter must let go of the image before it is returned and read.
    painter.end();
    return image;
}

// Sets the application-wide reduced-motion flag for one test and puts the old value back on every
// way out of the scope. The initializer reads the old value before the constructor body overwrites
// it.
struct ReduceMotionScope {
    explicit ReduceMotionScope(bool reduce) : previous(Appearance::instance().reduceMotion())
    {
        Appearance::instance().setReduceMotion(reduce);
    }
    ~ReduceMotionScope() { Appearance::instance().setReduceMotion(previous); }
    bool previous;
};

} // namespace

// Starts from a backdrop that animates, then breaks one condition at a time and restores it, so
// each stop has a single cause.
TEST(MagicBackdrop, FramesAreDrawnOnlyWhileWorkingOnScreenAndMoving)
{
    const ReduceMotionScope motion(false);
    MagicBackdrop backdrop;
    backdrop.resize(420, 236);
    // A fixed clock makes the running frame time exact; when frames stop, the time must read 0
    // rather than 12.5.
    backdrop.clock = [] { return 12.5; };
    backdrop.setWorking(true);
    EXPECT_FALSE(backdrop.animating()); // not on screen yet
    backdrop.show();
    EXPECT_TRUE(backdrop.animating());
    EXPECT_EQ(backdrop.frameTime(), 12.5);

    // Changed behind the scope's back, which is harmless: its destructor restores the value saved
    // at the start.
    Appearance::instance().setReduceMotion(true);
    EXPECT_FALSE(backdrop.animating());
    EXPECT_EQ(backdrop.frameTime(), 0);
    Appearance::instance().setReduceMotion(false);
    EXPECT_TRUE(backdrop.animating());

    backdrop.setDimmed(true);
    EXPECT_FALSE(backdrop.animating());
    EXPECT_EQ(backdrop.frameTime(), 0);
    backdrop.setDimmed(false);
    EXPECT_TRUE(backdrop.animating());

    backdrop.hide();
    EXPECT_FALSE(backdrop.animating());
    // Shown again first, so that only the end of the work can account for the next stop.
    backdrop.show();
    backdrop.setWorking(false);
    EXPECT_FALSE(backdrop.animating());
    EXPECT_EQ(backdrop.frameTime(), 0);
}

TEST(MagicBackdrop, ThePictureAtRestRunsFromCoralOnTheRightThroughViolet)
{
    const QSize size(420, 236);
    const QImage rest = frame(size, 0);
    const QColor centre = rest.pixelColor(210, 118);
    EXPECT_NEAR(centre.redF(), 0.659, 0.05);
    EXPECT_NEAR(centre.greenF(), 0.333, 0.05);
    EXPECT_NEAR(centre.blueF(), 0.969, 0.05);
    EXPECT_NEAR(centre.alphaF(), 0.8, 0.03);
    // Column 419 is the last of 420.
    const QColor right = rest.pixelColor(419, 118);
    EXPECT_GT(right.redF(), 0.9);
    EXPECT_LT(right.blueF(), 0.5);
    EXPECT_NEAR(right.alphaF(), 0.85, 0.03);
    // Horizontal at rest: the same colour down a column; no sparkle, no band.
    EXPECT_EQ(rest.pixelColor(100, 0), rest.pixelColor(100, 235));

    // The widget draws the same on screen.
    const ReduceMotionScope motion(false);
    MagicBackdrop backdrop;
    backdrop.resize(size);
    const QImage grabbed = backdrop.grab().toImage();
    // Measured from the grabbed image itself, which on a high-density screen has more pixels than
    // the widget's 420 × 236.
    const QColor shown = grabbed.pixelColor(grabbed.width() / 2, grabbed.height() / 2);
    EXPECT_GT(shown.blueF(), shown.greenF() + 0.3);
    EXPECT_GT(shown.redF(), shown.greenF());
}

TEST(MagicBackdrop, DimmedIsAFlatTintAndTheSameTimeGivesTheSamePicture)
{
    const QSize size(420, 236);
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        const QImage dimmed = frame(size, 30, true, scheme);
        const QColor expected = withOpacity(primaryColor(scheme), 0.06);
        for (const QPoint point : {QPoint(0, 0), QPoint(210, 118), QPoint(419, 235)}) {
            // rgb() leaves the alpha out, so the hue is compared exactly and the opacity
            // separately: 0.06 is stored in 8 bits as about 15/255 = 0.059, hence the tolerance.
            EXPECT_EQ(dimmed.pixelColor(point).rgb(), expected.rgb());
            EXPECT_NEAR(dimmed.pixelColor(point).alphaF(), 0.06, 0.01);
        }
    }
    EXPECT_EQ(frame(size, 12.3), frame(size, 12.3));
    EXPECT_NE(frame(size, 12.3), frame(size, 0));
    // Two running times one second apart must differ too, not just running from rest.
    EXPECT_NE(frame(size, 12.3), frame(size, 13.3));
}
