#pragma once

#include "Tessary/ui/NamedColors.h"

#include <QRect>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QAccessibleInterface;
class QKeyEvent;
class QMenu;
class QPainter;
class QPoint;

namespace tessary {

// Where an arrow key takes the keyboard from the item at `from` among items drawn at `rects`: the nearest one that
// way, one beside it (left, right) or above or below it (up, down) in line with it before any other; `first` and
// `last` are the list's ends. `from` itself when nothing lies that way, -1 for no items; a `from` out of range starts
// at the first item.
enum class GridStep { left, right, up, down, first, last };
[[nodiscard]] int gridNeighbour(const std::vector<QRectF> &rects, int from, GridStep step);
// The step a key without modifiers asks for (arrows, Home, End), none for other keys.
[[nodiscard]] std::optional<GridStep> gridStepOf(const QKeyEvent &event);
// The keys that open an item's menu: the menu key and Shift+F10.
[[nodiscard]] bool isItemMenuKey(const QKeyEvent &event);

// A grid of pieces (painted, or made of tiles) as one stop of the keyboard and one list to a screen reader. The
// widget that implements it is the list: a screen reader finds an item per piece shown, named by what it shows,
// placed where it is drawn, selected and focused as it is, its press opening it as a click does and its menu action
// opening its menu; an item drawn by a tile of its own holds that tile's controls. The keyboard moves among the
// items with the arrows (the nearest that way), Home and End, opens with Return and asks for the menu with the menu
// key or Shift+F10 (handleItemGridKey); the focus comes on the item it last had, else the first in view.
class ItemGrid {
public:
    virtual ~ItemGrid() = default;

    [[nodiscard]] virtual int itemCount() const = 0;
    // What keeps an item to its piece while the list changes.
    [[nodiscard]] virtual QString itemKey(int index) const = 0;
    [[nodiscard]] virtual int indexOfItem(const QString &key) const;
    [[nodiscard]] virtual QString itemName(int index) const = 0;
    [[nodiscard]] virtual QString itemDescription(int) const { return {}; }
    // Where the item is drawn, in the grid widget's coordinates (empty: not drawn).
    [[nodiscard]] virtual QRect itemRect(int index) const = 0;
    [[nodiscard]] virtual bool isItemSelected(int) const { return false; }
    // The tile that draws the item, when it is a widget of its own and made now.
    [[nodiscard]] virtual QWidget *itemWidget(int) const { return nullptr; }
    // The keyboard's item, or -1.
    [[nodiscard]] virtual int currentItem() const = 0;
    virtual void setCurrentItem(int index) = 0;
    virtual void openItem(int index) = 0;
    virtual void showItemMenu(int index) = 0;
    // Whether the item has a menu (its accessible actions offer it only then).
    [[nodiscard]] virtual bool hasItemMenu(int) const { return true; }

    // The grid as a widget (the object that implements this).
    [[nodiscard]] QWidget *gridWidget() const;
    // The item rectangles, in list order.
    [[nodiscard]] std::vector<QRectF> itemRects() const;
    // Tells a screen reader where the keyboard is, while the grid has the focus.
    void announceCurrentItem() const;
};

// What the keyboard does in a grid: a step, Return or Enter, the menu keys. Whether the key was taken.
bool handleItemGridKey(ItemGrid &grid, QKeyEvent &event);
// The focus ring around the keyboard's item, in the `ui/` colours of `scheme`.
void drawItemFocusRing(QPainter &painter, const QRectF &itemRect, qreal radius, ColorScheme scheme);
// Shows `menu` for the item at `index` of `grid` at `global` without waiting for it (as showItemMenu does): while it
// is open a screen reader finds it as that item's child, the item expanded, the menu named by the item unless it has
// a name of its own. A right click and the item's menu action show it alike.
void showGridItemMenu(ItemGrid &grid, int index, QMenu *menu, const QPoint &global);
// The menu showGridItemMenu shows for the item at `index` while it is open, or none.
[[nodiscard]] QMenu *openGridItemMenu(const ItemGrid &grid, int index);
// The face of the grid's item whose menu `menu` is while it is open (showGridItemMenu), or none: the menu's parent on
// the accessibility tree.
[[nodiscard]] QAccessibleInterface *gridItemOfOpenMenu(const QMenu *menu);
// Puts every ItemGrid on the accessibility tree (once; the program's interface does it at its start).
void installItemGridAccessibility();

// A grid made of tiles, each a widget of its own laid out by its caller: the widget takes the keyboard for all of
// them (the tiles themselves take no focus), keeps its item across changes of the list, brings it into view in the
// scroll area it lies in, and draws the focus ring over the tiles.
class TileGrid final : public QWidget, public ItemGrid {
    Q_OBJECT

public:
    struct Source {
        std::function<int()> count;
        std::function<QString(int)> key;
        std::function<QString(int)> name;
        std::function<QString(int)> description;
        // Where the item lies in the grid; its tile when made now.
        std::function<QRect(int)> rect;
        std::function<QWidget *(int)> tile;
        std::function<bool(int)> selected;
        std::function<void(int)> open;
        std::function<void(int)> menu;
        // Which items have a menu (none: all of them, when there is `menu`).
        std::function<bool(int)> hasMenu;
        // Space on the keyboard's item (none: Space does nothing).
        std::function<void(int)> toggle;
        qreal ringRadius = 12;
    };

    explicit TileGrid(QWidget *parent = nullptr);
    void setSource(Source source);

    [[nodiscard]] int itemCount() const override;
    [[nodiscard]] QString itemKey(int index) const override;
    [[nodiscard]] QString itemName(int index) const override;
    [[nodiscard]] QString itemDescription(int index) const override;
    [[nodiscard]] QRect itemRect(int index) const override;
    [[nodiscard]] bool isItemSelected(int index) const override;
    [[nodiscard]] QWidget *itemWidget(int index) const override;
    [[nodiscard]] int currentItem() const override;
    void setCurrentItem(int index) override;
    void openItem(int index) override;
    void showItemMenu(int index) override;
    [[nodiscard]] bool hasItemMenu(int index) const override;

    // The list changed (or moved): the keyboard keeps to its item, else to the place it had.
    void itemsChanged();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void placeRing();

    Source m_source;
    int m_current = -1;
    QString m_currentKey;
    QWidget *m_ring = nullptr;
};

} // namespace tessary
