// A card's hover look: the fade that drives it and the lift with its shadow, drawn and read back pixel by pixel.
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/HoverLift.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QSignalSpy>
#include <QWidget>

using namespace tessary;

namespace {

// A flat card of one colour.
class FlatCard final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Fills the square corners too, so a rounded corner in a picture can only come from the
    // effect.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(240, 200, 40)); }
};

// The card covers x 40 to 159 and y 40 to 119 on a white page, and the pixel positions in the test
// are worked out from that. The page owns the card as its child.
struct LiftScene {
    QWidget page;
    FlatCard *card;
    CardLiftEffect *lift;

    LiftScene()
    {
        page.setAutoFillBackground(true);
        QPalette palette = page.palette();
        palette.setColor(QPalette::Window, Qt::white);
        page.setPalette(palette);
        page.resize(200, 160);
        card = new FlatCard(&page);
        card->setGeometry(40, 40, 120, 80);
        lift = new CardLiftEffect(12, 0.25, card);
        // The card takes ownership of the effect here, so `lift` stays valid only as long as the
        // card has it.
        card->setGraphicsEffect(lift);
    }

    // Each call draws the page anew, so a changed amount shows in the next picture. The format has
    // no alpha, which keeps the colour comparisons plain.
    QImage picture() { return page.grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

} // namespace

TEST(CardLiftEffect, AtRestTheCardIsAsDrawnWhenLiftedItRisesTwoPixelsOnARoundedShapeOverASoftShadow)
{
    LiftScene scene;
    const QColor card(240, 200, 40);

    QImage rest = scene.picture();
    EXPECT_EQ(rest.pixelColor(40, 40), card) << "at rest the corner is the card's own";
    // The card's last row: 40 + 80 - 1 = 119.
    EXPECT_EQ(rest.pixelColor(100, 119), card);
    EXPECT_EQ(rest.pixelColor(100, 125), QColor(Qt::white)) << "no shadow at rest";

    scene.lift->setAmount(1);
    QImage lifted = scene.picture();
    EXPECT_EQ(lifted.pixelColor(100, 38), card) << "the top edge rose by two pixels";
    // Raised by two, the card ends at row 117, so row 118 already shows what lies beneath it.
    EXPECT_NE(lifted.pixelColor(100, 118), card) << "and the bottom edge with it";
    EXPECT_NE(lifted.pixelColor(40, 38), card) << "the corner is rounded";
    // Beneath the card the shadow: darkest next to it, fading out towards the edge of its blur.
    const int near = qGray(lifted.pixel(100, 121));
    // Grey runs from 0 for black to 255 for white, so a larger value means a fainter shadow.
    const int far = qGray(lifted.pixel(100, 130));
    EXPECT_LT(near, 255);
    EXPECT_LT(near, far);
    EXPECT_EQ(qGray(lifted.pixel(100, 140)), 255) << "nothing past the blur";
    EXPECT_EQ(qGray(lifted.pixel(100, 20)), 255) << "the shadow falls downwards";

    scene.lift->setAmount(0.5);
    // Both amounts are read at the same pixel below the card, so only the strength of the shadow
    // differs.
    const int half = qGray(scene.picture().pixel(100, 123));
    scene.lift->setAmount(1);
    EXPECT_GT(half, qGray(scene.picture().pixel(100, 123))) << "half a hover casts a lighter shadow";

    // Rounding at rest: the corner goes, the card stays where it is and casts no shadow.
    scene.lift->setAmount(0);
    // The amount is back at zero, so any rounding seen now comes from this switch alone.
    scene.lift->setRoundsAtRest(true);
    const QImage rounded = scene.picture();
    EXPECT_EQ(rounded.pixelColor(40, 40), QColor(Qt::white));
    EXPECT_EQ(rounded.pixelColor(100, 40), card);
    EXPECT_EQ(rounded.pixelColor(100, 119), card);
    EXPECT_EQ(rounded.pixelColor(100, 122), QColor(Qt::white));
}

TEST(HoverFade, ReachesItsEndAtOnceWhenMotionIsReducedAndEasesOtherwise)
{
    Appearance &appearance = Appearance::instance();
    // The setting belongs to one instance shared by the whole process, so it is put back at the
    // end. The checks are all EXPECT, which does not leave the test early.
    const bool before = appearance.reduceMotion();

    appearance.setReduceMotion(true);
    HoverFade still;
    QSignalSpy stillChanges(&still, &HoverFade::changed);
    still.setHovered(true);
    EXPECT_EQ(still.value(), 1.0);
    EXPECT_FALSE(still.isRunning());
    still.setHovered(true);
    // Two calls with true give one signal, the one for the jump from 0 to 1.
    EXPECT_EQ(stillChanges.count(), 1) << "the same state again changes nothing";
    still.setHovered(false);
    EXPECT_EQ(still.value(), 0.0);

    appearance.setReduceMotion(false);
    HoverFade eased;
    eased.setHovered(true);
    EXPECT_TRUE(eased.isRunning());
    EXPECT_TRUE(eased.isHovered());
    // The event loop has not turned since the fade started, so the animation has had no chance to
    // reach its end.
    EXPECT_LT(eased.value(), 1.0) << "on its way, not there yet";
    appearance.setReduceMotion(before);
}
