// The keyboard's rule in a grid of pieces: where each arrow goes among items of unequal sizes, and which keys step,
// open and ask for a menu.
#include "Tessary/ui/ItemGrid.h"

#include <gtest/gtest.h>

#include <QKeyEvent>

using namespace tessary;

// The arrows over a masonry of three columns of items of unequal heights (index: column, top..bottom):
//   0: col 0, 0..100    1: col 1, 0..150    2: col 2, 0..60
//   3: col 0, 118..318  4: col 1, 168..248  5: col 2, 78..178
//                                           6: col 2, 196..296
TEST(ItemGrid, ArrowsGoToTheNearestItemBesideAboveOrBelowAndStayAtTheEdges)
{
    using Step = GridStep;
    const std::vector<QRectF> layout{QRectF(0, 0, 100, 100), QRectF(118, 0, 100, 150), QRectF(236, 0, 100, 60),
        QRectF(0, 118, 100, 200), QRectF(118, 168, 100, 80), QRectF(236, 78, 100, 100), QRectF(236, 196, 100, 100)};
    const struct {
        int from;
        Step step;
        int to;
    } cases[] = {
        {0, Step::right, 1}, // the card beside it, not the one below that
        {3, Step::right, 4}, // of two beside it, the one nearest its middle
        {1, Step::right, 2},
        {6, Step::left, 4},
        {0, Step::down, 3},
        {6, Step::up, 5},
        {4, Step::up, 1},
        {0, Step::left, 0}, // at an edge it stays
        {2, Step::up, 2},
        {3, Step::down, 3},
        {6, Step::right, 6},
        {4, Step::first, 0},
        {4, Step::last, 6},
        {-1, Step::down, 0}, // no card yet: the first
        {7, Step::left, 0},
    };
    for (const auto &each : cases)
        EXPECT_EQ(gridNeighbour(layout, each.from, each.step), each.to)
            << "from " << each.from << " step " << int(each.step);

    // Nothing in line that way: the nearest card at all.
    const std::vector<QRectF> apart{QRectF(0, 0, 100, 100), QRectF(118, 300, 100, 100)};
    EXPECT_EQ(gridNeighbour(apart, 0, Step::right), 1);
    EXPECT_EQ(gridNeighbour(apart, 1, Step::up), 0);
    EXPECT_EQ(gridNeighbour({}, 0, Step::down), -1);
}

TEST(ItemGrid, OnlyBareArrowsHomeAndEndStepAndTheMenuKeyOrShiftF10AskForTheMenu)
{
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::optional<GridStep> step;
        bool menu;
    } cases[] = {
        {Qt::Key_Left, Qt::NoModifier, GridStep::left, false},
        {Qt::Key_Right, Qt::KeypadModifier, GridStep::right, false},
        {Qt::Key_Up, Qt::NoModifier, GridStep::up, false},
        {Qt::Key_Down, Qt::NoModifier, GridStep::down, false},
        {Qt::Key_Home, Qt::NoModifier, GridStep::first, false},
        {Qt::Key_End, Qt::NoModifier, GridStep::last, false},
        {Qt::Key_Down, Qt::ShiftModifier, std::nullopt, false}, // left to the view (a selection by range)
        {Qt::Key_Left, Qt::ControlModifier, std::nullopt, false},
        {Qt::Key_Menu, Qt::NoModifier, std::nullopt, true},
        {Qt::Key_F10, Qt::ShiftModifier, std::nullopt, true},
        {Qt::Key_F10, Qt::NoModifier, std::nullopt, false},
        {Qt::Key_Return, Qt::NoModifier, std::nullopt, false},
    };
    for (const auto &each : cases) {
        const QKeyEvent event(QEvent::KeyPress, each.key, each.modifiers);
        EXPECT_EQ(gridStepOf(event), each.step) << each.key;
        EXPECT_EQ(isItemMenuKey(event), each.menu) << each.key;
    }
}
