// The typing dots: each dot lit in turn for 0.35 s, the lit one drawn brighter, the timer running only while the
// dots are shown and motion is not reduced. Pictures of each phase in both appearances go to TESSARY_UI_SCREENSHOTS.
#include "Tessary/chat/ui/TypingDots.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ApplicationUi.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>

using namespace tessary;
using namespace tessary::test;

namespace {

struct AppearanceScope {
    ~AppearanceScope()
    {
        Appearance::instance().setColorScheme(ColorScheme::dark);
        Appearance::instance().setReduceMotion(false);
    }
};

// The centre of dot `index` (6 px dots, 4 apart, 14 px in and 12 down).
QPoint dotCentre(int index)
{
    return {14 + index * 10 + 3, 12 + 3};
}

} // namespace

TEST(TypingDots, EachDotIsLitInTurnForATick)
{
    struct Case {
        qint64 msecs;
        int phase;
    };
    const Case cases[] = {{0, 0}, {349, 0}, {350, 1}, {699, 1}, {700, 2}, {1049, 2}, {1050, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.msecs);
        EXPECT_EQ(typingDotsPhase(c.msecs), c.phase);
    }
}

TEST(TypingDots, TheLitDotIsBrighterAndEachPhaseIsPictured)
{
    installApplicationUi(false);
    AppearanceScope scope;
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        Appearance::instance().setColorScheme(scheme);
        for (int phase = 0; phase < 3; ++phase) {
            SCOPED_TRACE(phase);
            QWidget stage;
            stage.setAutoFillBackground(true);
            auto *layout = new QHBoxLayout(&stage);
            layout->setContentsMargins(16, 16, 16, 16);
            auto *dots = new TypingDots;
            layout->addWidget(dots);
            layout->addStretch(1);
            dots->setTimeSource([phase] { return qint64(phase) * TypingDots::kTickMilliseconds + 10; });
            stage.show();
            QCoreApplication::processEvents();
            EXPECT_EQ(dots->phase(), phase);
            EXPECT_EQ(dots->size(), QSize(54, 30));
            const QImage drawn = dots->grab().toImage();
            const auto strength = [&](int index) {
                // The dots are the secondary colour over the surface: light on dark, dark on light.
                const int lightness = drawn.pixelColor(dotCentre(index)).lightness();
                return scheme == ColorScheme::dark ? lightness : 255 - lightness;
            };
            for (int other = 0; other < 3; ++other) {
                if (other != phase) {
                    EXPECT_GT(strength(phase), strength(other) + 20) << other;
                }
            }
            const char *name = scheme == ColorScheme::dark ? "dark" : "light";
            saveUiScreenshot(stage, QStringLiteral("TypingDots-%1-%2").arg(phase).arg(QString::fromLatin1(name)));
        }
    }
}

TEST(TypingDots, TheTimerRunsOnlyWhileShownAndMotionIsNotReduced)
{
    AppearanceScope scope;
    QWidget stage;
    auto *dots = new TypingDots(&stage);
    EXPECT_FALSE(dots->isAnimating());
    stage.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dots->isAnimating());
    stage.hide();
    EXPECT_FALSE(dots->isAnimating());
    stage.show();
    EXPECT_TRUE(dots->isAnimating());
    dots->hide();
    EXPECT_FALSE(dots->isAnimating());
    dots->show();
    EXPECT_TRUE(dots->isAnimating());

    // Reduced motion: still, on the first dot, and it moves again when motion is back.
    dots->setTimeSource([] { return qint64(TypingDots::kTickMilliseconds); });
    EXPECT_EQ(dots->phase(), 1);
    Appearance::instance().setReduceMotion(true);
    EXPECT_FALSE(dots->isAnimating());
    EXPECT_EQ(dots->phase(), 0);
    stage.hide();
    stage.show();
    EXPECT_FALSE(dots->isAnimating());
    Appearance::instance().setReduceMotion(false);
    EXPECT_TRUE(dots->isAnimating());
    EXPECT_EQ(dots->phase(), 1);
    EXPECT_EQ(dots->accessibleName(), QStringLiteral("Typing"));
}
