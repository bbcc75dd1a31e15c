#pragma once

#include "Tessary/ui/ItemListLayout.h"

namespace tessary {

// How many columns of at least `minimumColumn` fit `width` with `spacing` between them (at least one), and how wide
// each is then (the width shared out, whole pixels, never below 1).
struct SquareGridColumns {
    int count = 1;
    int side = 1;
    bool operator==(const SquareGridColumns &) const = default;
};
[[nodiscard]] SquareGridColumns squareGridColumns(int width, int minimumColumn, int spacing);

// A grid of square cells in reading order: as many columns as fit at their least width, the width shared out
// between them, each cell as high as it is wide. Its height follows its width.
class SquareGridLayout final : public ItemListLayout {
    Q_OBJECT

public:
    SquareGridLayout(int minimumColumn, int spacing, QWidget *parent = nullptr);

    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    int m_minimumColumn;
};

} // namespace tessary
