#include "Tessary/ui/FirstThatFits.h"
#include "Tessary/ui/FlowLayout.h"
#include "Tessary/ui/MasonryLayout.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QSignalSpy>

#include <limits>

using namespace tessary;

namespace {

// A widget of a fixed size hint.
class SizedTile final : public QWidget {
public:
    explicit SizedTile(QSize size)
        : m_size(size)
    {
    }
    [[nodiscard]] QSize sizeHint() const override { return m_size; }
    [[nodiscard]] QSize minimumSizeHint() const override { return m_size; }

private:
    QSize m_size;
};

void expectFrame(const QRectF &frame, qreal x, qreal y, qreal width, qreal height)
{
    EXPECT_NEAR(frame.x(), x, 0.01);
    EXPECT_NEAR(frame.y(), y, 0.01);
    EXPECT_NEAR(frame.width(), width, 0.01);
    EXPECT_NEAR(frame.height(), height, 0.01);
}

} // namespace

TEST(MasonryArrange, ColumnCountsFollowTheWidth)
{
    struct Case {
        qreal width;
        qreal minimum;
        qreal spacing;
        int columns;
    };
    const Case cases[] = {
        {700, 220, 12, 3},
        {450, 220, 12, 1}, // c ≈ 1.99
        {100, 220, 12, 1}, // narrower than one column
        {464, 220, 12, 2}, // exactly two
        {660, 220, 0, 3},  // an open width (3 × minimum) with no spacing
        {660, 220, 12, 2}, // the same with spacing: c just under 3
        {std::numeric_limits<qreal>::infinity(), 220, 12, 1},
        {std::numeric_limits<qreal>::quiet_NaN(), 220, 12, 1},
        {500, 0, 0, 1},
        {500, 10, -10, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(masonryColumnCount(c.width, c.minimum, c.spacing), c.columns) << c.width << " " << c.spacing;
}

TEST(MasonryArrange, ThreeColumnsAtSevenHundred)
{
    const MasonryArrangement placed = masonryArrange({10, 10, 10}, 700, 220, 12);
    ASSERT_EQ(placed.frames.size(), 3u);
    const qreal width = (700 - 24) / 3.0;
    expectFrame(placed.frames[0], 0, 0, width, 10);
    expectFrame(placed.frames[1], 237.33, 0, width, 10);
    expectFrame(placed.frames[2], 474.67, 0, width, 10);
    EXPECT_EQ(placed.totalHeight, 10);
}

TEST(MasonryArrange, OneColumnAsWideAsTheContainer)
{
    const MasonryArrangement placed = masonryArrange({30, 40}, 450, 220, 12);
    ASSERT_EQ(placed.frames.size(), 2u);
    expectFrame(placed.frames[0], 0, 0, 450, 30);
    expectFrame(placed.frames[1], 0, 42, 450, 40);
    EXPECT_EQ(placed.totalHeight, 82);
}

TEST(MasonryArrange, TilesGoToTheShortestColumnLeftmostOnTies)
{
    // 100 left, 50 right, then 80 right again (50 < 100) at 50 + 10.
    const MasonryArrangement placed = masonryArrange({100, 50, 80, 5}, 300, 100, 10);
    ASSERT_EQ(placed.frames.size(), 4u);
    EXPECT_EQ(placed.frames[0].x(), 0);
    EXPECT_EQ(placed.frames[1].x(), 155);
    expectFrame(placed.frames[2], 155, 60, 145, 80);
    // Both columns stand at 100/140: the left one is lower.
    expectFrame(placed.frames[3], 0, 110, 145, 5);
    EXPECT_EQ(placed.totalHeight, 140);

    const MasonryArrangement even = masonryArrange({20, 20, 7}, 300, 100, 10);
    EXPECT_EQ(even.frames[2].x(), 0);
    EXPECT_EQ(even.frames[2].y(), 30);
}

TEST(MasonryArrange, AZeroHeightTileLeavesItsColumnAtZero)
{
    const MasonryArrangement placed = masonryArrange({0, 40, 25}, 300, 100, 10);
    ASSERT_EQ(placed.frames.size(), 3u);
    expectFrame(placed.frames[0], 0, 0, 145, 0);
    // The left column is still at 0 (and leftmost among equals): the next tile goes there too, without spacing.
    expectFrame(placed.frames[1], 0, 0, 145, 40);
    expectFrame(placed.frames[2], 155, 0, 145, 25);
    EXPECT_EQ(placed.totalHeight, 40);
}

TEST(MasonryArrange, NoTilesAndOpenWidths)
{
    EXPECT_TRUE(masonryArrange(std::vector<qreal>{}, 700, 220, 12).frames.empty());
    EXPECT_EQ(masonryArrange(std::vector<qreal>{}, 700, 220, 12).totalHeight, 0);
    // An infinite width is one column and places nothing at an infinite position.
    const MasonryArrangement open = masonryArrange({10, 20}, std::numeric_limits<qreal>::infinity(), 220, 12);
    ASSERT_EQ(open.frames.size(), 2u);
    EXPECT_EQ(open.columnCount, 1);
    EXPECT_TRUE(std::isfinite(open.frames[1].y()));
    EXPECT_EQ(open.totalHeight, 42);
}

TEST(MasonryLayout, PlacesWidgetsAndMeasuresOpenWidth)
{
    QWidget container;
    auto *layout = new MasonryLayout(100, 10, &container);
    layout->setContentsMargins(0, 0, 0, 0);
    const int heights[] = {100, 50, 80};
    QList<QWidget *> tiles;
    for (const int height : heights) {
        auto *tile = new SizedTile(QSize(40, height));
        layout->addWidget(tile);
        tiles.append(tile);
    }
    // Left open, it is three minimum columns wide: with spacing that is two columns.
    EXPECT_EQ(layout->sizeHint().width(), 300);
    EXPECT_EQ(layout->heightForWidth(300), 140);
    container.resize(300, 140);
    container.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(tiles[0]->geometry(), QRect(0, 0, 145, 100));
    EXPECT_EQ(tiles[1]->geometry(), QRect(155, 0, 145, 50));
    EXPECT_EQ(tiles[2]->geometry(), QRect(155, 60, 145, 80));
    // A hidden tile takes no place.
    tiles[1]->hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(tiles[2]->geometry(), QRect(155, 0, 145, 80));
}

TEST(FlowArrange, WrapsWhenANonFirstItemWouldReachPastTheEdge)
{
    const std::vector<QSize> sizes{{40, 20}, {50, 30}, {30, 10}, {120, 16}, {10, 10}};
    const FlowArrangement placed = flowArrange(sizes, 100, 6);
    ASSERT_EQ(placed.frames.size(), 5u);
    EXPECT_EQ(placed.frames[0], QRect(0, 0, 40, 20));
    EXPECT_EQ(placed.frames[1], QRect(46, 0, 50, 30));
    // 96 + 6 + 30 > 100: a new line under the tallest item of the first.
    EXPECT_EQ(placed.frames[2], QRect(0, 36, 30, 10));
    // Wider than the row: alone on its own line, never pushed to a further one.
    EXPECT_EQ(placed.frames[3], QRect(0, 52, 120, 16));
    EXPECT_EQ(placed.frames[4], QRect(0, 74, 10, 10));
    EXPECT_EQ(placed.height, 84);

    // Exactly filling the width stays on the line.
    const FlowArrangement exact = flowArrange({{47, 10}, {47, 10}}, 100, 6);
    EXPECT_EQ(exact.frames[1], QRect(53, 0, 47, 10));
    EXPECT_EQ(flowArrange({}, 100, 6).height, 0);
}

TEST(FlowArrange, ChipRowsAtEightPixelsCentreTheirItemsInTheLine)
{
    constexpr int kSpacing = 8;
    constexpr auto centre = FlowLineAlignment::centre;
    // Three 40 px chips fill 136 px exactly: one line; at 135 the third starts a second line, 8 px under the first.
    const std::vector<QSize> chips{{40, 20}, {40, 20}, {40, 20}};
    const FlowArrangement one = flowArrange(chips, 136, kSpacing, centre);
    EXPECT_EQ(one.frames[2], QRect(96, 0, 40, 20));
    EXPECT_EQ(one.height, 20);
    const FlowArrangement two = flowArrange(chips, 135, kSpacing, centre);
    EXPECT_EQ(two.frames[2], QRect(0, 28, 40, 20));
    EXPECT_EQ(two.height, 20 + kSpacing + 20);
    // A chip wider than the row stands alone.
    const FlowArrangement wide = flowArrange({{300, 24}, {40, 24}}, 200, kSpacing, centre);
    EXPECT_EQ(wide.frames[0], QRect(0, 0, 300, 24));
    EXPECT_EQ(wide.frames[1], QRect(0, 32, 40, 24));
    // Heights 20 and 30 on one line: the shorter one 5 px below the line's top; the next line under the tallest.
    const FlowArrangement mixed = flowArrange({{40, 20}, {40, 30}, {100, 10}}, 100, kSpacing, centre);
    EXPECT_EQ(mixed.frames[0], QRect(0, 5, 40, 20));
    EXPECT_EQ(mixed.frames[1], QRect(48, 0, 40, 30));
    EXPECT_EQ(mixed.frames[2], QRect(0, 38, 100, 10));
    EXPECT_EQ(mixed.height, 48);
    // No children: no height.
    EXPECT_EQ(flowArrange({}, 100, kSpacing, centre).height, 0);

    // The layout places its widgets so.
    QWidget row;
    auto *layout = new FlowLayout(kSpacing, centre, &row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *short_ = new QWidget(&row);
    short_->setFixedSize(40, 20);
    auto *tall = new QWidget(&row);
    tall->setFixedSize(40, 30);
    layout->addWidget(short_);
    layout->addWidget(tall);
    EXPECT_EQ(layout->sizeHint(), QSize(88, 30));
    row.resize(200, layout->heightForWidth(200));
    row.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(short_->geometry(), QRect(0, 5, 40, 20));
    EXPECT_EQ(tall->geometry(), QRect(48, 0, 40, 30));
}

TEST(FlowLayout, WrapsItsWidgetsAndGrowsInHeight)
{
    QWidget container;
    auto *flow = new FlowRow(8, &container);
    flow->setContentsMargins(0, 0, 0, 0);
    QList<QWidget *> chips;
    for (int index = 0; index < 4; ++index) {
        auto *chip = new SizedTile(QSize(60, 24));
        flow->addWidget(chip);
        chips.append(chip);
    }
    EXPECT_EQ(flow->sizeHint(), QSize(4 * 60 + 3 * 8, 24));
    EXPECT_EQ(flow->minimumSize().width(), 60);
    EXPECT_EQ(flow->heightForWidth(200), 24 + 8 + 24);
    EXPECT_EQ(flow->heightForWidth(60), 4 * 24 + 3 * 8);
    container.resize(200, 56);
    container.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(chips[2]->geometry(), QRect(136, 0, 60, 24));
    EXPECT_EQ(chips[3]->geometry(), QRect(0, 32, 60, 24));
}

TEST(FirstThatFits, PicksTheFirstArrangementWhoseMinimumFits)
{
    EXPECT_EQ(firstThatFits({500, 300, 120}, 800), 0);
    EXPECT_EQ(firstThatFits({500, 300, 120}, 500), 0);
    EXPECT_EQ(firstThatFits({500, 300, 120}, 499), 1);
    EXPECT_EQ(firstThatFits({500, 300, 120}, 200), 2);
    EXPECT_EQ(firstThatFits({500, 300, 120}, 50), 2);
    EXPECT_EQ(firstThatFits({}, 50), -1);
}

TEST(FirstThatFits, FollowsAWindowAsItNarrows)
{
    QWidget window;
    auto *row = new QHBoxLayout(&window);
    row->setContentsMargins(0, 0, 0, 0);
    auto *header = new FirstThatFits;
    auto *wide = new SizedTile(QSize(500, 40));
    auto *medium = new SizedTile(QSize(300, 40));
    auto *narrow = new SizedTile(QSize(120, 60));
    header->addArrangement(wide);
    header->addArrangement(medium);
    header->addArrangement(narrow);
    row->addWidget(header);
    QSignalSpy changes(header, &FirstThatFits::currentIndexChanged);
    EXPECT_EQ(window.minimumSizeHint().width(), 120);

    window.resize(640, 80);
    window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(header->currentIndex(), 0);
    EXPECT_TRUE(wide->isVisible());
    EXPECT_FALSE(medium->isVisible());

    const std::pair<int, int> steps[] = {{420, 1}, {300, 1}, {299, 2}, {130, 2}, {560, 0}};
    for (const auto &[width, expected] : steps) {
        window.resize(width, 80);
        QCoreApplication::processEvents();
        EXPECT_EQ(header->currentIndex(), expected) << width;
        EXPECT_TRUE(header->currentArrangement()->isVisible());
        EXPECT_EQ(header->currentArrangement()->width(), width);
    }
    EXPECT_FALSE(narrow->isVisible());
    // 0 → 1 → 2 → 0; the first choice was made before the spy listened.
    EXPECT_EQ(changes.count(), 3);
}

// A narrow arrangement that wraps is taller than the wide row: a parent that sizes the container by its hints (not
// by height for width, as a scroll area's content or a hand-placed panel does) must get the height of the one shown,
// or the wrapped rows are drawn under whatever follows.
TEST(FirstThatFits, HintsTheHeightOfTheArrangementShownAtItsWidth)
{
    FirstThatFits header;
    auto *wide = new SizedTile(QSize(400, 40));
    auto *narrow = new QWidget;
    auto *flow = new FlowLayout(0, narrow);
    flow->setContentsMargins(0, 0, 0, 0);
    for (int index = 0; index < 3; ++index)
        flow->addWidget(new SizedTile(QSize(100, 28)));
    header.addArrangement(wide);
    header.addArrangement(narrow);
    ASSERT_EQ(narrow->heightForWidth(150), 84);

    const struct {
        int width;
        int shown;
        int height;
    } steps[] = {{500, 0, 40}, {150, 1, 84}, {250, 1, 56}, {400, 0, 40}, {150, 1, 84}};
    header.resize(500, 40);
    header.show();
    for (const auto &step : steps) {
        header.resize(step.width, 40);
        QCoreApplication::processEvents();
        ASSERT_EQ(header.currentIndex(), step.shown) << step.width;
        EXPECT_EQ(header.sizeHint(), QSize(400, step.height)) << step.width;
        EXPECT_EQ(header.minimumSizeHint(), QSize(100, step.height)) << step.width;
        EXPECT_EQ(header.heightForWidth(step.width), step.height) << step.width;
    }
}
