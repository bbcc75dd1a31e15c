#pragma once

#include "Tessary/ui/ItemListLayout.h"

#include <optional>
#include <vector>

namespace tessary::editstudio {

// The width a lab flow takes when nobody tells it one.
inline constexpr int kLabFlowOpenWidth = 280;

// The lines of a lab flow: the indices of `widths` on each line, top to bottom. An item that is not the first of
// its line and would reach past `width` starts a new line; `spacing` lies between neighbours. An item wider than
// `width` stands alone on its line and sticks out. No width (an open proposal) means kLabFlowOpenWidth.
[[nodiscard]] std::vector<std::vector<int>> labFlowLines(const std::vector<int> &widths, std::optional<int> width,
    int spacing);

// The layout of lab chips: items at their own sizes, wrapped onto lines as labFlowLines says, with `spacing` between
// items and between lines. It claims the whole width it is given (kLabFlowOpenWidth when asked for its size);
// items are never shrunk or stretched.
class LabFlow final : public ItemListLayout {
    Q_OBJECT

public:
    explicit LabFlow(int spacing, QWidget *parent = nullptr);

    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    [[nodiscard]] std::vector<QSize> itemSizes() const;
    [[nodiscard]] int contentHeight(int width) const;
};

} // namespace tessary::editstudio
