// The web-style editor's small rules without a screen: the stepper's cell states, connectors, tooltips and badge,
// the statistic pills, and the filmstrip's arrows and steps.
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/storyboard/ui/workspace/StoryboardWebEditorRules.h"
#include "Tessary/ui/NamedColors.h"

#include <gtest/gtest.h>

using namespace tessary;

namespace {

std::vector<StepperCellState> statesOf(int current, int count)
{
    std::vector<StepperCellState> states;
    for (int index = 0; index < count; ++index)
        states.push_back(stepperCellState(index, current, count));
    return states;
}

} // namespace

TEST(StoryboardWebStepperRules, CellsBeforeTheCurrentAreDoneAndAfterItLocked)
{
    using enum StepperCellState;
    EXPECT_EQ(statesOf(2, 4), (std::vector{done, done, current, locked}));
    EXPECT_EQ(statesOf(0, 3), (std::vector{current, locked, locked}));
    // Any current is accepted: below the first every stage is locked, beyond the last every stage is done.
    EXPECT_EQ(statesOf(-1, 3), (std::vector{locked, locked, locked}));
    EXPECT_EQ(statesOf(3, 3), (std::vector{done, done, done}));
    EXPECT_EQ(statesOf(99, 2), (std::vector{done, done}));
}

TEST(StoryboardWebStepperRules, ConnectorsTakeTheColourOfTheStageTheyLeadTo)
{
    const QColor green = withOpacity(StoryboardPalette::green(), 0.6);
    const QColor coral = withOpacity(StoryboardPalette::coral(), 0.6);
    const QColor faint = withOpacity(QColor(255, 255, 255), 0.08);
    EXPECT_EQ(stepperConnectorColor(0, 2, 4), std::nullopt);
    EXPECT_EQ(stepperConnectorColor(1, 2, 4), green);
    EXPECT_EQ(stepperConnectorColor(2, 2, 4), coral);
    EXPECT_EQ(stepperConnectorColor(3, 2, 4), faint);
    // With every stage done, every connector is green.
    EXPECT_EQ(stepperConnectorColor(1, 4, 4), green);
    EXPECT_EQ(stepperConnectorColor(3, 4, 4), green);
}

TEST(StoryboardWebStepperRules, TooltipsAndTheBadgeCountFromOne)
{
    const StoryboardStage frames{QStringLiteral("frames"), QStringLiteral("Frames"), QStringLiteral("photo"),
        QStringLiteral("3 of 8 drawn"), QStringLiteral("Draw")};
    EXPECT_EQ(stepperCellTooltip(frames, StepperCellState::done), QStringLiteral("Frames · Draw again"));
    EXPECT_EQ(stepperCellTooltip(frames, StepperCellState::locked),
        QStringLiteral("Frames unlocks when the step before it is done"));
    EXPECT_EQ(stepperCellTooltip(frames, StepperCellState::current), QString());
    EXPECT_EQ(stepperBadgeText(0), QStringLiteral("1"));
    EXPECT_EQ(stepperBadgeText(2), QStringLiteral("3"));
}

TEST(StoryboardStatPillsRules, CountersAndWhenTheyAreFinished)
{
    struct Case {
        qint64 scenes;
        qint64 images;
        qint64 videos;
        std::array<StoryboardStatPill, 3> expected;
    };
    const auto pill = [](const char *text, bool finished) { return StoryboardStatPill{QString::fromUtf8(text), finished}; };
    const Case cases[] = {
        // No scenes: nothing is finished, whatever the other counts.
        {0, 0, 0, {pill("0 scenes", false), pill("0/0 images", false), pill("0/0 videos", false)}},
        {0, 3, 3, {pill("0 scenes", false), pill("3/0 images", false), pill("3/0 videos", false)}},
        {3, 3, 1, {pill("3 scenes", false), pill("3/3 images", true), pill("1/3 videos", false)}},
        {1, 0, 1, {pill("1 scene", false), pill("0/1 images", false), pill("1/1 videos", true)}},
        // More than the scenes still counts as finished, and both numbers are shown as they are.
        {4, 5, 4, {pill("4 scenes", false), pill("5/4 images", true), pill("4/4 videos", true)}},
        {-1, -1, -2, {pill("-1 scenes", false), pill("-1/-1 images", false), pill("-2/-1 videos", false)}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(storyboardStatPills(c.scenes, c.images, c.videos), c.expected) << c.scenes << " " << c.images;
}

TEST(StoryboardFilmstripRules, ArrowsAndSteps)
{
    struct ArrowCase {
        int index;
        int count;
        bool scrollable;
        FilmstripArrows expected;
    };
    const ArrowCase arrows[] = {
        {0, 0, true, {false, false}},
        {0, 1, true, {false, false}},
        {0, 5, true, {false, true}},
        {2, 5, true, {true, true}},
        {4, 5, true, {true, false}},
        {7, 5, true, {true, false}}, // the list shrank under the index
        {2, 5, false, {false, false}}, // everything fits: nothing to step through
    };
    for (const ArrowCase &c : arrows)
        EXPECT_EQ(filmstripArrows(c.index, c.count, c.scrollable), c.expected) << c.index << "/" << c.count;

    struct StepCase {
        int index;
        int count;
        bool forward;
        int expected;
    };
    const StepCase steps[] = {
        {0, 5, true, 1},
        {4, 5, true, 4},
        {2, 5, false, 1},
        {0, 5, false, 0},
        {7, 5, false, 4}, // back from beyond the last lands on the last
        {7, 5, true, 4},
        {0, 0, true, 0},
        {0, 0, false, -1},
    };
    for (const StepCase &c : steps)
        EXPECT_EQ(filmstripStep(c.index, c.count, c.forward), c.expected) << c.index << "/" << c.count << c.forward;
}
