// The kit's rules without a screen: timecodes and durations, the lab flow's lines, the grid's columns, the open
// guard, number texts and slider positions.

#include "Tessary/editstudio/kit/LabFlow.h"
#include "Tessary/editstudio/kit/StudioGrid.h"
#include "Tessary/editstudio/kit/StudioOpenCard.h"
#include "Tessary/editstudio/kit/StudioTimecode.h"
#include "Tessary/editstudio/kit/StudioValues.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>
#include <limits>

using namespace tessary::editstudio;
using namespace std::chrono_literals;

TEST(StudioTimecode, HoursMinutesSecondsAndFramesRoundedDown)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        double seconds;
        int fps;
        const char *expected;
    };
    const Case cases[] = {
        {3725.5, 30, "01:02:05:15"},
        {0, 30, "00:00:00:00"},
        {1.999, 30, "00:00:01:29"},
        {-2, 30, "00:00:00:00"},
        {nan, 30, "00:00:00:00"},
        {infinity, 30, "00:00:00:00"},
        {90000, 30, "25:00:00:00"},
        {360000, 24, "100:00:00:00"},
        {59.5, 24, "00:00:59:12"},
        // A rate below one frame a second counts as one.
        {10.9, 0, "00:00:10:00"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(studioTimecode(c.seconds, c.fps), QString::fromLatin1(c.expected)) << c.seconds << " @" << c.fps;
}

TEST(StudioTimecode, MinutesSecondsWithOneDecimal)
{
    struct Case {
        double seconds;
        const char *expected;
    };
    const Case cases[] = {
        {7, "0:07.0"},
        {65.3, "1:05.3"},
        {600, "10:00.0"},
        {-3, "0:00.0"},
        {59.94, "0:59.9"},
        {3600, "60:00.0"},
        {std::numeric_limits<double>::infinity(), "0:00.0"},
        {std::numeric_limits<double>::quiet_NaN(), "0:00.0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(minutesSecondsText(c.seconds), QString::fromLatin1(c.expected)) << c.seconds;
}

TEST(LabFlow, LinesBreakBeforeAnItemThatWouldPassTheWidth)
{
    using Lines = std::vector<std::vector<int>>;
    // Three of 100 in 210 with 6 between: the second ends at 206, the third goes below.
    EXPECT_EQ(labFlowLines({100, 100, 100}, 210, 6), (Lines{{0, 1}, {2}}));
    // An item wider than the width stands alone on its line; the next starts a new one.
    EXPECT_EQ(labFlowLines({400}, 300, 6), (Lines{{0}}));
    EXPECT_EQ(labFlowLines({50, 400, 50}, 300, 6), (Lines{{0}, {1}, {2}}));
    // An open width is 280: 130 + 6 + 140 fits, 130 + 6 + 150 does not.
    EXPECT_EQ(labFlowLines({130, 140}, std::nullopt, 6), (Lines{{0, 1}}));
    EXPECT_EQ(labFlowLines({130, 150}, std::nullopt, 6), (Lines{{0}, {1}}));
    EXPECT_EQ(labFlowLines({100, 100, 100}, std::nullopt, 6), (Lines{{0, 1}, {2}}));
    EXPECT_EQ(labFlowLines({}, 300, 6), Lines{});
    // No spacing: items that exactly fill the width share the line.
    EXPECT_EQ(labFlowLines({150, 150, 1}, 300, 0), (Lines{{0, 1}, {2}}));
}

TEST(LabFlow, LayoutClaimsItsWidthAndPlacesItemsOnTheirLines)
{
    QWidget host;
    auto *flow = new LabFlow(6, &host);
    for (int index = 0; index < 3; ++index) {
        auto *item = new QWidget(&host);
        item->setFixedSize(100, 20 + index * 4);
        flow->addWidget(item);
    }
    // Asked for its size: the open width, with its lines at that width (two lines).
    EXPECT_EQ(flow->sizeHint(), QSize(280, 24 + 6 + 28));
    EXPECT_EQ(flow->heightForWidth(210), 24 + 6 + 28);
    flow->setGeometry(QRect(0, 0, 210, 58));
    EXPECT_EQ(flow->itemAt(0)->geometry(), QRect(0, 0, 100, 20));
    EXPECT_EQ(flow->itemAt(1)->geometry(), QRect(106, 0, 100, 24));
    EXPECT_EQ(flow->itemAt(2)->geometry(), QRect(0, 30, 100, 28));

    QWidget empty;
    auto *none = new LabFlow(6, &empty);
    EXPECT_EQ(none->sizeHint(), QSize(280, 0));
}

TEST(StudioGrid, ColumnsBetweenTheMinimumAndOneHundredFifty)
{
    struct Case {
        int width;
        int minimum;
        int columns;
        int columnWidth;
    };
    const Case cases[] = {
        {320, 96, 3, 100},   // (320 - 2 × 10) / 3
        {1000, 96, 9, 102},  // (1000 - 8 × 10) / 9
        {400, 140, 2, 150},  // 195 each would pass the maximum
        {50, 96, 1, 96},     // narrower than one column: one column at the minimum
        {106, 48, 2, 48},    // exactly two
    };
    for (const Case &c : cases) {
        const StudioGridArrangement arrangement = studioGridArrange({QSize(10, 10)}, c.width, c.minimum);
        EXPECT_EQ(arrangement.columns, c.columns) << c.width << "/" << c.minimum;
        EXPECT_EQ(arrangement.columnWidth, c.columnWidth) << c.width << "/" << c.minimum;
    }

    // Rows 12 apart, each as tall as its tallest cell; cells 10 apart from the left edge.
    const StudioGridArrangement grid
        = studioGridArrange({QSize(80, 90), QSize(80, 100), QSize(80, 70), QSize(80, 90)}, 320, 96);
    ASSERT_EQ(grid.frames.size(), 4u);
    EXPECT_EQ(grid.frames[0], QRect(0, 0, 100, 90));
    EXPECT_EQ(grid.frames[1], QRect(110, 0, 100, 100));
    EXPECT_EQ(grid.frames[2], QRect(220, 0, 100, 70));
    EXPECT_EQ(grid.frames[3], QRect(0, 112, 100, 90));
    EXPECT_EQ(grid.height, 202);
    EXPECT_EQ(studioGridArrange({}, 320, 96).height, 0);
}

TEST(StudioOpenDebounce, SwallowsOpensWithinSixTenthsOfTheLastAcceptedOne)
{
    StudioOpenDebounce debounce;
    const auto start = std::chrono::steady_clock::time_point{} + 1000h;
    EXPECT_TRUE(debounce.accept(start));
    EXPECT_FALSE(debounce.accept(start + 300ms));
    EXPECT_FALSE(debounce.accept(start + 600ms)); // 0.6 s or less is swallowed
    EXPECT_TRUE(debounce.accept(start + 601ms));
    // Measured from the accepted open, not from the swallowed ones.
    EXPECT_FALSE(debounce.accept(start + 1100ms));
    EXPECT_TRUE(debounce.accept(start + 1300ms));
}

TEST(StudioNumberText, UpToTwoFractionDigitsInTheLanguagesLocale)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    struct Case {
        double value;
        const QLocale &locale;
        const char *expected;
    };
    const Case cases[] = {
        {0.3333, english, "0.33"},
        {1, english, "1"},
        {1.5, english, "1.5"},
        {-0.5, english, "-0.5"},
        {-0.001, english, "0"},
        {1234.5, english, "1,234.5"},
        {1.5, german, "1,5"},
        {100, german, "100"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(studioNumberText(c.value, c.locale), QString::fromUtf8(c.expected)) << c.value;

    EXPECT_EQ(studioNumberValue(QStringLiteral(" 2.75 "), english), 2.75);
    EXPECT_EQ(studioNumberValue(QStringLiteral("2,25"), german), 2.25);
    EXPECT_EQ(studioNumberValue(QStringLiteral("-3"), english), -3);
    for (const char *garbage : {"abc", "", "1.2.3", "inf", "nan", "12px"})
        EXPECT_EQ(studioNumberValue(QString::fromLatin1(garbage), english), std::nullopt) << garbage;
}

TEST(StudioSliderPositions, StepsFromTheLowerBoundWithinTheRange)
{
    EXPECT_EQ(studioSliderPositions(0, 1, 0.25), 4);
    for (int position = 0; position <= 4; ++position)
        EXPECT_DOUBLE_EQ(studioSliderValue(position, 0, 1, 0.25), 0.25 * position);
    // A step that does not divide the range stops at its last multiple inside it.
    EXPECT_EQ(studioSliderPositions(0, 1, 0.3), 3);
    EXPECT_NEAR(studioSliderValue(3, 0, 1, 0.3), 0.9, 1e-12);
    // 0.1 steps despite binary fractions: ten of them.
    EXPECT_EQ(studioSliderPositions(0, 1, 0.1), 10);
    EXPECT_EQ(studioSliderPosition(0.62, 0, 1, 0.25), 2);
    EXPECT_EQ(studioSliderPosition(-5, 0, 1, 0.25), 0);
    EXPECT_EQ(studioSliderPosition(std::nan(""), 0, 1, 0.25), 0);
    // Without a step: fine positions across the range.
    EXPECT_EQ(studioSliderPositions(-1, 1, std::nullopt), 1000);
    EXPECT_DOUBLE_EQ(studioSliderValue(500, -1, 1, std::nullopt), 0);
    EXPECT_EQ(studioSliderPositions(1, 1, 0.25), 0);
}
