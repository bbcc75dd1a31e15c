// The progress of a script being written offscreen: the headline, dots or bar and steps for each count (bad counts
// show the dots), the failure card with and without its retry; the cosmic loader's three dots at 26 and 100 px and
// its still moment under reduced motion. Pictures of both states, dark and light, when TESSARY_UI_SCREENSHOTS is set.
#include "Tessary/storyboard/ui/script/StoryboardCosmicLoader.h"
#include "Tessary/storyboard/ui/script/StoryboardScriptProgress.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ApplicationUi.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>

#include <cmath>

using namespace tessary;
using namespace tessary::test;

namespace {

void progressLook(ColorScheme scheme = ColorScheme::dark, bool reduceMotion = true)
{
    installApplicationUi(false);
    Appearance::instance().setColorScheme(scheme);
    Appearance::instance().setReduceMotion(reduceMotion);
}

QColor progressTextColor(const QLabel *label)
{
    return label->palette().color(QPalette::WindowText);
}

} // namespace

TEST(ScriptProgress, HeadlineIndicatorAndStepsFollowTheCounts)
{
    progressLook();
    using Indicator = ScriptProgressLook::Indicator;
    struct Case {
        const char *name;
        int written;
        std::optional<int> expected;
        const char *headline;
        Indicator indicator;
        int barValue;
        int barTotal;
    };
    const Case cases[] = {
        {"nothing yet", 0, 12, "AI is writing your script…", Indicator::dots, 0, 0},
        {"a count, no total", 3, std::nullopt, "Generating scenes 3/3…", Indicator::dots, 0, 0},
        {"a count of a total", 3, 12, "Generating scenes 3/12…", Indicator::bar, 3, 12},
        {"more than said", 14, 12, "Generating scenes 14/14…", Indicator::bar, 12, 12},
        {"a total of none", 5, 0, "Generating scenes 5/5…", Indicator::dots, 0, 0},
        {"a negative count", -2, 12, "AI is writing your script…", Indicator::dots, 0, 0},
        {"a negative total", 4, -1, "Generating scenes 4/4…", Indicator::dots, 0, 0},
    };
    StoryboardScriptProgress view({});
    view.resize(700, 520);
    view.show();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        view.setInputs({QStringLiteral("Night Radio"), c.written, c.expected, std::nullopt, {}});
        EXPECT_EQ(view.headline()->text(), QString::fromUtf8(c.headline));
        const bool bar = c.indicator == Indicator::bar;
        EXPECT_EQ(view.bar()->isVisible(), bar);
        EXPECT_EQ(view.dots()->isVisible(), !bar);
        if (bar) {
            EXPECT_EQ(view.bar()->value(), c.barValue);
            EXPECT_EQ(view.bar()->maximum(), c.barTotal);
        }
        const bool started = c.written >= 1;
        // The outline is green once a scene is written, the scenes step coral from then on.
        EXPECT_EQ(progressTextColor(view.outlineStep()).rgba(),
            (started ? StoryboardPalette::green() : StoryboardPalette::coral()).rgba());
        EXPECT_EQ(progressTextColor(view.scenesStep()).rgba(),
            (started ? StoryboardPalette::coral() : secondaryColor(ColorScheme::dark)).rgba());
        EXPECT_FALSE(view.failureCard()->isVisible());
        EXPECT_TRUE(view.loader()->isVisible());
        EXPECT_EQ(view.titleLabel()->text(), QStringLiteral("“Night Radio”"));
    }
    // No title: no quoted line.
    view.setInputs({QString(), 1, 3, std::nullopt, {}});
    EXPECT_FALSE(view.titleLabel()->isVisible());
    EXPECT_TRUE(view.bar()->isVisible());

    // Counts read from outside data: only whole numbers from 0 up.
    EXPECT_EQ(scriptSceneCount(JSONValue(3.0)), 3);
    EXPECT_EQ(scriptSceneCount(JSONValue(0.0)), 0);
    for (const JSONValue &bad : {JSONValue(2.5), JSONValue(-1.0), JSONValue(QStringLiteral("3")), JSONValue(true),
             JSONValue(), JSONValue(1e12)})
        EXPECT_EQ(scriptSceneCount(bad), std::nullopt);
}

TEST(ScriptProgress, AFailureShowsOnlyItsCardWithRetryWhenGiven)
{
    progressLook();
    int retries = 0;
    StoryboardScriptProgress view({QStringLiteral("Night Radio"), 3, 12, QStringLiteral("The writer gave up."),
        [&retries] { ++retries; }});
    view.resize(700, 520);
    view.show();
    EXPECT_TRUE(view.failureCard()->isVisible());
    EXPECT_FALSE(view.progressPanel()->isVisible());
    EXPECT_EQ(view.failureText()->text(), QStringLiteral("The writer gave up."));
    EXPECT_TRUE(view.failureText()->textInteractionFlags() & Qt::TextSelectableByMouse);
    ASSERT_TRUE(view.retryButton()->isVisible());
    EXPECT_EQ(view.retryButton()->text(), QStringLiteral("Try again"));
    view.retryButton()->click();
    EXPECT_EQ(retries, 1);

    // Without a retry the card has no button.
    view.setInputs({QStringLiteral("Night Radio"), 0, std::nullopt, QStringLiteral("The writer gave up."), {}});
    EXPECT_TRUE(view.failureCard()->isVisible());
    EXPECT_FALSE(view.retryButton()->isVisible());
    // Back to progress once the failure is gone.
    view.setInputs({QStringLiteral("Night Radio"), 0, std::nullopt, std::nullopt, {}});
    EXPECT_FALSE(view.failureCard()->isVisible());
    EXPECT_TRUE(view.progressPanel()->isVisible());
}

TEST(CosmicLoader, DrawsItsThreeDotsOnTheirTracksAtEverySize)
{
    // At t = 0 the dots stand at the top, the top and the bottom; the wand at scale 1 and opacity 0.68.
    const CosmicLoaderFrame start = cosmicLoaderFrame(100, 0);
    EXPECT_DOUBLE_EQ(start.orbits[0].dotCentre.y(), 0);
    EXPECT_DOUBLE_EQ(start.orbits[1].dotCentre.y(), 12.5);
    EXPECT_DOUBLE_EQ(start.orbits[2].dotCentre.y(), 75);
    for (const CosmicOrbit &orbit : start.orbits)
        EXPECT_DOUBLE_EQ(orbit.dotCentre.x(), 50);
    EXPECT_DOUBLE_EQ(start.wandScale, 1);
    EXPECT_DOUBLE_EQ(start.wandOpacity, 0.68);
    const CosmicLoaderFrame half = cosmicLoaderFrame(100, 0.5);
    EXPECT_DOUBLE_EQ(half.wandScale, 1.1);
    EXPECT_DOUBLE_EQ(half.wandOpacity, 1.0);
    // A quarter turn of the outer orbit (2 s) puts its dot at the right.
    const CosmicLoaderFrame quarter = cosmicLoaderFrame(100, 2);
    EXPECT_NEAR(quarter.orbits[0].dotCentre.x(), 100, 1e-9);
    EXPECT_NEAR(quarter.orbits[0].dotCentre.y(), 50, 1e-9);
    // The small sizes' lower bounds.
    const CosmicLoaderFrame tiny = cosmicLoaderFrame(12, 0);
    EXPECT_DOUBLE_EQ(tiny.trackWidth, 0.75);
    for (const CosmicOrbit &orbit : tiny.orbits) {
        EXPECT_DOUBLE_EQ(orbit.drawnDotDiameter, 2);
        EXPECT_DOUBLE_EQ(orbit.glowRadius, 1);
    }
    // The outer dot (0.804 px as sized) is drawn 2 px wide and moved up by only 0.402 px.
    EXPECT_NEAR(tiny.orbits[0].dotCentre.y(), 1 - 0.402, 1e-9);

    // Drawn at 26 and 100 px: each dot's centre is painted in its orbit's colour.
    for (const int size : {26, 100}) {
        SCOPED_TRACE(size);
        const CosmicLoaderFrame frame = cosmicLoaderFrame(size, 1.3);
        QImage image(size + 8, size + 8, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.translate(4, 4);
            drawCosmicLoader(painter, frame);
        }
        int dots = 0;
        for (const CosmicOrbit &orbit : frame.orbits) {
            const QPoint at = (orbit.dotCentre + QPointF(4, 4)).toPoint();
            const QColor painted = image.pixelColor(at);
            EXPECT_GT(painted.alpha(), 120);
            if (std::abs(painted.red() - orbit.colour.red()) <= 24 && std::abs(painted.green() - orbit.colour.green()) <= 24
                && std::abs(painted.blue() - orbit.colour.blue()) <= 24)
                ++dots;
        }
        EXPECT_EQ(dots, 3);
    }
}

TEST(CosmicLoader, StandsStillWhileMotionIsReducedAndMovesOnScreenOtherwise)
{
    progressLook(ColorScheme::dark, true);
    StoryboardCosmicLoader loader(26);
    EXPECT_EQ(loader.size(), QSize(26, 26));
    loader.show();
    EXPECT_FALSE(loader.motion().moving());
    EXPECT_DOUBLE_EQ(loader.motion().seconds(), StoryboardMotion::kStillSeconds);
    Appearance::instance().setReduceMotion(false);
    EXPECT_TRUE(loader.motion().moving());
    loader.hide();
    EXPECT_FALSE(loader.motion().moving());
    Appearance::instance().setReduceMotion(true);
    // The dots rise and fall each in turn, never below their line.
    EXPECT_DOUBLE_EQ(bouncingDotLift(0, 0), 0);
    EXPECT_NEAR(bouncingDotLift(std::acos(-1.0) / 8, 0), 6, 1e-9);
    EXPECT_DOUBLE_EQ(bouncingDotLift(std::acos(-1.0) / 8 + std::acos(-1.0) / 4, 0), 0);
    EXPECT_NEAR(bouncingDotLift(std::acos(-1.0) / 8 + 0.15, 1), 6, 1e-9);
}

// In both appearances the writing card shows its count of the total (3 of 12 on the bar and in the headline) and the
// failure card its reason and "Try again"; each is pictured for a look.
TEST(ScriptProgress, PicturesInBothAppearances)
{
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        progressLook(scheme);
        const QString suffix = scheme == ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light");
        SCOPED_TRACE(suffix.toStdString());
        StoryboardScriptProgress writing({QStringLiteral("Night Radio"), 3, 12, std::nullopt, {}});
        writing.resize(640, 560);
        writing.setAutoFillBackground(true);
        writing.show();
        EXPECT_TRUE(writing.progressPanel()->isVisible());
        EXPECT_FALSE(writing.failureCard()->isVisible());
        EXPECT_EQ(writing.headline()->text(), QStringLiteral("Generating scenes 3/12…"));
        ASSERT_TRUE(writing.bar()->isVisible());
        EXPECT_EQ(writing.bar()->value(), 3);
        EXPECT_EQ(writing.bar()->maximum(), 12);
        EXPECT_EQ(writing.titleLabel()->text(), QStringLiteral("“Night Radio”"));
        saveUiScreenshot(writing, QStringLiteral("script-progress-") + suffix);
        StoryboardScriptProgress failed({QStringLiteral("Night Radio"), 0, std::nullopt,
            QStringLiteral("The writer gave up."), [] {}});
        failed.resize(640, 480);
        failed.setAutoFillBackground(true);
        failed.show();
        EXPECT_TRUE(failed.failureCard()->isVisible());
        EXPECT_FALSE(failed.progressPanel()->isVisible());
        EXPECT_EQ(failed.failureText()->text(), QStringLiteral("The writer gave up."));
        ASSERT_TRUE(failed.retryButton()->isVisible());
        EXPECT_EQ(failed.retryButton()->text(), QStringLiteral("Try again"));
        saveUiScreenshot(failed, QStringLiteral("script-progress-failed-") + suffix);
    }
}
