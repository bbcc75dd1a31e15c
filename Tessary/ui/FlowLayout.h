#pragma once

#include "Tessary/ui/ItemListLayout.h"

#include <QList>
#include <QRect>
#include <QSize>

#include <vector>

namespace tessary {

// Where the items of a flow row go: one rectangle per item, in item order, and the height of all lines.
struct FlowArrangement {
    std::vector<QRect> frames;
    int height = 0;

    bool operator==(const FlowArrangement &) const = default;
};

// Where an item shorter than its line sits in it: against the line's top, or centred in its height.
enum class FlowLineAlignment { top, centre };

// Items at their own sizes in reading order from the top-left corner; an item that is not the first of its line
// and would reach past `width` starts a new line. `spacing` lies between neighbours on a line and between lines;
// a line is as tall as its tallest item. An item wider than `width` stands alone on its line.
[[nodiscard]] FlowArrangement flowArrange(const std::vector<QSize> &sizes, int width, int spacing,
    FlowLineAlignment alignment = FlowLineAlignment::top);

// FlowRow: a layout that wraps its items at their size hints onto as many lines as the width needs (chips, pills,
// tags), with one spacing between items and between lines. Its height follows its width.
class FlowLayout final : public ItemListLayout {
    Q_OBJECT

public:
    explicit FlowLayout(int spacing, QWidget *parent = nullptr);
    FlowLayout(int spacing, FlowLineAlignment alignment, QWidget *parent = nullptr);

    [[nodiscard]] int heightForWidth(int width) const override;
    // One line of every item.
    [[nodiscard]] QSize sizeHint() const override;
    // The widest item.
    [[nodiscard]] QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    [[nodiscard]] std::vector<QSize> itemSizes(const QList<QLayoutItem *> &items) const;

    FlowLineAlignment m_alignment = FlowLineAlignment::top;
};

using FlowRow = FlowLayout;

} // namespace tessary
