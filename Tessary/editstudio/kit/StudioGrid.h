#pragma once

#include "Tessary/ui/ItemListLayout.h"

#include <QList>
#include <QRect>

#include <vector>

namespace tessary::editstudio {

// Where the cells of a Studio grid go: one rectangle per cell, in cell order, and the height of all rows.
struct StudioGridArrangement {
    int columns = 1;
    int columnWidth = 0;
    std::vector<QRect> frames;
    int height = 0;

    bool operator==(const StudioGridArrangement &) const = default;
};

inline constexpr int kStudioGridMaximumColumn = 150;
inline constexpr int kStudioGridColumnSpacing = 10;
inline constexpr int kStudioGridRowSpacing = 12;

// The widest column of a grid and the room between its columns and rows.
struct StudioGridSpacing {
    int maximum = kStudioGridMaximumColumn;
    int columns = kStudioGridColumnSpacing;
    int rows = kStudioGridRowSpacing;
};

// As many columns as fit in `width` (at least one), each at least `minimum` and at most 150 wide, 10 apart, from the
// left edge; rows 12 apart, each as tall as its tallest cell (other widths and room through `spacing`). A cell fills
// its column's width at the height it wants.
[[nodiscard]] StudioGridArrangement studioGridArrange(const std::vector<QSize> &sizes, int width, int minimum,
                                                      StudioGridSpacing spacing = {});

// The Studio's grid of tiles as a layout over studioGridArrange. Its height follows its width, and so does a cell's
// whose height follows its width; asked for its size it offers one column.
class StudioGrid final : public ItemListLayout {
    Q_OBJECT

public:
    explicit StudioGrid(int minimum, QWidget *parent = nullptr, StudioGridSpacing spacing = {});

    [[nodiscard]] int minimumColumnWidth() const { return m_minimum; }

    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    // The sizes of the shown cells in a grid `width` wide (and those cells, when asked).
    [[nodiscard]] std::vector<QSize> cellSizes(int width, std::vector<QLayoutItem *> *visible = nullptr) const;

    int m_minimum;
    StudioGridSpacing m_spacing;
};

} // namespace tessary::editstudio
