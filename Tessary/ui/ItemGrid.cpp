/*
 * Gives a widget that shows many items one keyboard focus, a current item with a ring, item menus
 * and a list for assistive technology. Keys become steps between item rectangles, and the chosen
 * index goes back through ItemGrid, which TileGrid implements with the callbacks of its source.
 * The accessible objects and the menu records hold an item's key rather than its index and look
 * the index up when needed, so they follow an item that moves. Keys therefore have to be unique
 * within a grid, and whoever changes the items has to call itemsChanged so that the current index
 * and the ring catch up.
 */
#include "Tessary/ui/ItemGrid.h"

#include "Tessary/ui/ItemMenu.h"
#include "Tessary/ui/TessaryStyle.h"

#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QWindow>

#include <cmath>
#include <map>
#include <tuple>

namespace tessary {

// Returns -1 for an empty grid, 0 when `from` is no valid index, and `from` itself when nothing
// lies in the wanted direction. With 100 px tiles at (0,0), (110,0) and (0,110), right from item 0
// finds item 1. Down from item 1 has no tile below it in line, so item 2 wins as the nearest
// diagonal one, with a score of -(110 + 110).
int gridNeighbour(const std::vector<QRectF> &rects, int from, GridStep step)
{
    const int count = int(rects.size());
    if (count == 0)
        return -1;
    if (from < 0 || from >= count)
        return 0;
    if (step == GridStep::first)
        return 0;
    if (step == GridStep::last)
        return count - 1;
    const QRectF here = rects[std::size_t(from)];
    const bool sideways = step == GridStep::left || step == GridStep::right;
    int best = from;
    // The best so far: whether it lies beside (or above or below) the item, then its distance along the step and
    // across it.
    std::tuple<bool, qreal, qreal> bestScore{false, 0, 0};
    for (int index = 0; index < count; ++index) {
        const QRectF there = rects[std::size_t(index)];
        // An item with an empty rectangle has no place to step to.
        if (index == from || there.isEmpty())
            continue;
        const QPointF offset = there.center() - here.center();
        bool ahead = false;
        switch (step) {
        // The other item's centre has to lie past this item's edge, so tiles that merely overlap
        // or differ in size do not count as ahead.
        case GridStep::left: ahead = there.center().x() < here.left(); break;
        case GridStep::right: ahead = there.center().x() > here.right(); break;
        case GridStep::up: ahead = there.center().y() < here.top(); break;
        case GridStep::down: ahead = there.center().y() > here.bottom(); break;
        case GridStep::first:
        case GridStep::last: break;
        }
        if (!ahead)
            continue;
        const bool inLine = sideways ? there.top() < here.bottom() && there.bottom() > here.top()
                                     : there.left() < here.right() && there.right() > here.left();
        const qreal along = std::abs(sideways ? offset.x() : offset.y());
        const qreal across = std::abs(sideways ? offset.y() : offset.x());
        // In line: the nearest along the step, then across; otherwise the nearest in all.
        const std::tuple<bool, qreal, qreal> score = inLine ? std::make_tuple(true, -along, -across)
                                                            : std::make_tuple(false, -(along + across), qreal(0));
        // Tuples compare their bool first, so an item in line beats a diagonal one at whatever
        // distance. The first candidate is taken without comparing, because the starting score of
        // zeros would beat the negative scores of diagonal items. On a tie the lower index stays.
        if (best == from || score > bestScore) {
            best = index;
            bestScore = score;
        }
    }
    return best;
}

std::optional<GridStep> gridStepOf(const QKeyEvent &event)
{
    // Arrow keys can carry the keypad modifier, so it is ignored; with Shift, Ctrl or Alt held the
    // key is not a step and is left to others.
    if ((event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return std::nullopt;
    switch (event.key()) {
    case Qt::Key_Left: return GridStep::left;
    case Qt::Key_Right: return GridStep::right;
    case Qt::Key_Up: return GridStep::up;
    case Qt::Key_Down: return GridStep::down;
    case Qt::Key_Home: return GridStep::first;
    case Qt::Key_End: return GridStep::last;
    default: return std::nullopt;
    }
}

bool isItemMenuKey(const QKeyEvent &event)
{
    return event.key() == Qt::Key_Menu || (event.key() == Qt::Key_F10 && event.modifiers() == Qt::ShiftModifier);
}

int ItemGrid::indexOfItem(const QString &key) const
{
    // An empty key stands for no item, as TileGrid::itemKey returns it for an index out of range,
    // so it must not match an item without a key.
    if (key.isEmpty())
        return -1;
    const int count = itemCount();
    for (int index = 0; index < count; ++index) {
        if (itemKey(index) == key)
            return index;
    }
    return -1;
}

QWidget *ItemGrid::gridWidget() const
{
    // ItemGrid is not a QWidget itself, so this casts across to the widget side of the same
    // object; it gives null if the implementing class is no widget. The const_cast lets const
    // methods reach the widget.
    return dynamic_cast<QWidget *>(const_cast<ItemGrid *>(this));
}

std::vector<QRectF> ItemGrid::itemRects() const
{
    std::vector<QRectF> rects;
    const int count = itemCount();
    rects.reserve(std::size_t(std::max(0, count)));
    for (int index = 0; index < count; ++index)
        rects.push_back(QRectF(itemRect(index)));
    return rects;
}

void ItemGrid::announceCurrentItem() const
{
    QWidget *widget = gridWidget();
    const int current = currentItem();
    // Without focus the news would pull a screen reader away from where the user is, and without
    // an active assistive client there is nobody to tell.
    if (!widget || !widget->hasFocus() || current < 0 || current >= itemCount() || !QAccessible::isActive())
        return;
    QAccessibleEvent focused(widget, QAccessible::Focus);
    // The child number is the item index, which matches the numbering of GridAccessible::child.
    focused.setChild(current);
    QAccessible::updateAccessibility(&focused);
}

bool handleItemGridKey(ItemGrid &grid, QKeyEvent &event)
{
    if (const std::optional<GridStep> step = gridStepOf(event)) {
        const int to = gridNeighbour(grid.itemRects(), grid.currentItem(), *step);
        if (to >= 0)
            grid.setCurrentItem(to);
        // Accepted even when the current item stays where it is, so that an arrow key at the edge
        // does not also scroll the area around the grid.
        event.accept();
        return true;
    }
    const int current = grid.currentItem();
    const bool onItem = current >= 0 && current < grid.itemCount();
    if ((event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) && onItem) {
        grid.openItem(current);
        event.accept();
        return true;
    }
    // The menu key is used up even without a current item, whereas Return without one falls
    // through to the caller.
    if (isItemMenuKey(event)) {
        if (onItem)
            grid.showItemMenu(current);
        event.accept();
        return true;
    }
    return false;
}

void drawItemFocusRing(QPainter &painter, const QRectF &itemRect, qreal radius, ColorScheme scheme)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(withOpacity(primaryColor(scheme), 0.8), 2));
    painter.setBrush(Qt::NoBrush);
    QPainterPath path;
    // The path runs 3 px outside the item and the 2 px pen covers 2 to 4 px out, which fits in the
    // 5 px of FocusRing::kRoom. The radius grows by the same 3 px to keep the corners parallel.
    path.addRoundedRect(itemRect.adjusted(-3, -3, 3, 3), radius + 3, radius + 3);
    painter.drawPath(path);
    painter.restore();
}

namespace {

// On a grid: the menu shown for one of its items, and that item's key.
constexpr char kItemMenuProperty[] = "tessaryItemMenu";
constexpr char kItemMenuKeyProperty[] = "tessaryItemMenuKey";
// On a menu shown for an item: the grid it was shown for.
constexpr char kMenuGridProperty[] = "tessaryMenuGrid";

} // namespace

// Links grid and menu to each other through dynamic properties before the menu is shown, so
// accessibility queries can find one from the other. With an index out of range the menu still
// opens, but without a link; a null menu does nothing.
void showGridItemMenu(ItemGrid &grid, int index, QMenu *menu, const QPoint &global)
{
    QWidget *widget = grid.gridWidget();
    if (!menu)
        return;
    if (widget && index >= 0 && index < grid.itemCount()) {
        // Held in a QPointer, so the property reads as null once the menu is deleted.
        widget->setProperty(kItemMenuProperty, QVariant::fromValue(QPointer<QObject>(menu)));
        widget->setProperty(kItemMenuKeyProperty, grid.itemKey(index));
        menu->setProperty(kMenuGridProperty, QVariant::fromValue(QPointer<QObject>(widget)));
        // A menu without a name or title of its own is announced by the name of its item.
        if (menu->accessibleName().isEmpty() && menu->title().isEmpty())
            menu->setAccessibleName(grid.itemName(index));
    }
    showItemMenu(menu, global);
}

// The grid remembers its latest item menu, so the stored key has to match the item at `index`, and
// the menu has to be visible still. A record left from a closed menu therefore gives null.
QMenu *openGridItemMenu(const ItemGrid &grid, int index)
{
    const QWidget *widget = grid.gridWidget();
    if (!widget || index < 0 || index >= grid.itemCount()
        || widget->property(kItemMenuKeyProperty).toString() != grid.itemKey(index))
        return nullptr;
    auto *menu = qobject_cast<QMenu *>(widget->property(kItemMenuProperty).value<QPointer<QObject>>().data());
    return menu && menu->isVisible() ? menu : nullptr;
}

QAccessibleInterface *gridItemOfOpenMenu(const QMenu *menu)
{
    auto *widget = menu ? qobject_cast<QWidget *>(menu->property(kMenuGridProperty).value<QPointer<QObject>>().data()) : nullptr;
    auto *grid = widget ? dynamic_cast<ItemGrid *>(widget) : nullptr;
    if (!grid)
        return nullptr;
    const int at = grid->indexOfItem(widget->property(kItemMenuKeyProperty).toString());
    // Asking back through the grid rejects a menu that has closed or that a later one has replaced
    // in the grid's record. If the item is gone, `at` is -1 and the answer is null as well.
    if (openGridItemMenu(*grid, at) != menu)
        return nullptr;
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->child(at) : nullptr;
}

namespace {

// One item of a grid, known by its key: it keeps to its piece as the list changes, and is no longer valid once the
// piece is not shown. A tile of its own lends it its controls.
class ItemAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    ItemAccessible(QWidget *grid, QString key)
        : m_grid(grid)
        , m_key(std::move(key))
    {
    }

    [[nodiscard]] ItemGrid *grid() const { return m_grid ? dynamic_cast<ItemGrid *>(m_grid.data()) : nullptr; }
    // Searched again on each call, so it is right after items move. An index of 0 or more also
    // proves that m_grid and grid() are not null, which the methods below rely on after their
    // check of `at`.
    [[nodiscard]] int index() const { return grid() ? grid()->indexOfItem(m_key) : -1; }
    [[nodiscard]] QAccessibleInterface *tile() const
    {
        const int at = index();
        QWidget *widget = at >= 0 ? grid()->itemWidget(at) : nullptr;
        return widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    }

    bool isValid() const override { return index() >= 0; }
    // An item has no QObject of its own, so Qt cannot find this interface by object;
    // GridAccessible keeps it by id instead.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_grid ? m_grid->window()->windowHandle() : nullptr; }
    // The item's menu while it is open (showGridItemMenu), listed after the tile's controls.
    [[nodiscard]] QMenu *openMenu() const
    {
        const int at = index();
        return at >= 0 ? openGridItemMenu(*grid(), at) : nullptr;
    }
    [[nodiscard]] int ownChildCount() const
    {
        QAccessibleInterface *own = tile();
        return own ? own->childCount() : 0;
    }

    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_grid.data()); }
    QAccessibleInterface *child(int index) const override
    {
        // The menu takes the number after the tile's own controls: with two controls they are 0
        // and 1, the open menu is 2 and childCount is 3. child, childCount and indexOfChild must
        // agree on this.
        if (QMenu *menu = openMenu(); menu && index == ownChildCount())
            return QAccessible::queryAccessibleInterface(menu);
        QAccessibleInterface *own = tile();
        return own ? own->child(index) : nullptr;
    }
    int childCount() const override { return ownChildCount() + (openMenu() ? 1 : 0); }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (QMenu *menu = openMenu(); menu && child && child->object() == menu)
            return ownChildCount();
        QAccessibleInterface *own = tile();
        return own ? own->indexOfChild(child) : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        QAccessibleInterface *own = tile();
        return own ? own->childAt(x, y) : nullptr;
    }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QString text(QAccessible::Text kind) const override
    {
        const int at = index();
        if (at < 0)
            return {};
        if (kind == QAccessible::Name)
            return grid()->itemName(at);
        if (kind == QAccessible::Description)
            return grid()->itemDescription(at);
        return {};
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        const int at = index();
        if (at < 0)
            return {};
        const QRect rect = grid()->itemRect(at);
        // itemRect is in the grid's coordinates, while accessibility expects screen coordinates.
        return QRect(m_grid->mapToGlobal(rect.topLeft()), rect.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        const int at = index();
        if (at < 0) {
            state.invalid = true;
            return state;
        }
        state.focusable = true;
        state.selectable = true;
        state.multiSelectable = true;
        state.selected = grid()->isItemSelected(at);
        state.focused = m_grid->hasFocus() && grid()->currentItem() == at;
        // Both are in the grid's coordinates; an item counts as on screen as soon as a part of it
        // meets the visible region.
        state.offscreen = !m_grid->visibleRegion().intersects(grid()->itemRect(at));
        if (grid()->hasItemMenu(at)) {
            const bool open = openMenu() != nullptr;
            state.hasPopup = true;
            state.expandable = true;
            state.expanded = open;
            state.collapsed = !open;
        }
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        const int at = index();
        if (at >= 0 && grid()->hasItemMenu(at))
            return {pressAction(), showMenuAction(), setFocusAction()};
        return {pressAction(), setFocusAction()};
    }
    void doAction(const QString &name) override
    {
        const int at = index();
        if (at < 0 || !m_grid->isEnabled())
            return;
        if (name == pressAction()) {
            grid()->openItem(at);
        } else if (name == showMenuAction()) {
            // On the item, brought into view first (its menu opens beside it), as the menu key opens it.
            grid()->setCurrentItem(at);
            // Looked up again by key, because making the item current runs grid code that may
            // change the list.
            grid()->showItemMenu(grid()->indexOfItem(m_key));
        } else if (name == setFocusAction()) {
            // Focus comes first: taking it can make the grid choose a current item by itself,
            // which the next line overrides, and announceCurrentItem stays silent without focus.
            m_grid->setFocus(Qt::OtherFocusReason);
            grid()->setCurrentItem(at);
        }
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<QWidget> m_grid;
    QString m_key;
};

// The list that assistive technology sees, with one child per item. Children are made on first
// request and kept by key, so a client that holds one keeps the same object when the items are
// reordered.
class GridAccessible final : public QAccessibleWidget {
public:
    explicit GridAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::List)
    {
    }
    ~GridAccessible() override
    {
        // The items were registered by hand, so they are deleted by hand, through their ids.
        for (const auto &[key, id] : m_items)
            QAccessible::deleteAccessibleInterface(id);
    }

    [[nodiscard]] ItemGrid *grid() const { return dynamic_cast<ItemGrid *>(widget()); }

    int childCount() const override { return grid()->itemCount(); }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= grid()->itemCount())
            return nullptr;
        const QString key = grid()->itemKey(index);
        // Two items with the same key would share one interface, which stands for the first of
        // them.
        const auto found = m_items.find(key);
        if (found != m_items.end())
            return QAccessible::accessibleInterface(found->second);
        auto *item = new ItemAccessible(widget(), key);
        // Registering hands the interface to Qt's accessibility cache, so just its id is stored
        // here. An entry stays after its item leaves the grid and serves again if that key comes
        // back.
        m_items.emplace(key, QAccessible::registerAccessibleInterface(item));
        return item;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Searches the interfaces already handed out, since a child from elsewhere has no key
        // here. A known child whose item is no longer shown gives -1 too.
        for (const auto &[key, id] : m_items) {
            if (QAccessible::accessibleInterface(id) == child)
                return grid()->indexOfItem(key);
        }
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QPoint at = widget()->mapFromGlobal(QPoint(x, y));
        const int count = grid()->itemCount();
        for (int index = 0; index < count; ++index) {
            if (grid()->itemRect(index).contains(at))
                return child(index);
        }
        return nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        // Without a current item the index is -1, for which child returns null.
        return widget()->hasFocus() ? child(grid()->currentItem()) : nullptr;
    }

private:
    // Mutable because child is const but adds entries as they are asked for.
    mutable std::map<QString, QAccessible::Id> m_items;
};

// Qt offers objects to this function when it needs an interface for them. Null leaves an object to
// other factories, and the widget check makes the static_cast below valid.
QAccessibleInterface *gridFactory(const QString &, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (dynamic_cast<ItemGrid *>(object))
        return new GridAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

// The ring drawn over the tiles, around the keyboard's item.
class FocusRing final : public QWidget {
public:
    explicit FocusRing(QWidget *parent)
        : QWidget(parent)
    {
        // The ring lies over the tiles, so clicks and hovers have to pass through it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }
    qreal radius = 12;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The widget is kRoom larger than the item on each side (placeRing), so taking that off
        // gives the item's rectangle back.
        drawItemFocusRing(painter, QRectF(rect()).adjusted(kRoom, kRoom, -kRoom, -kRoom), radius, colorSchemeOf(this));
    }

public:
    static constexpr int kRoom = 5;
};

} // namespace

void installItemGridAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(gridFactory);
        return true;
    }();
    (void)installed;
}

// ---- A grid of tiles

TileGrid::TileGrid(QWidget *parent)
    : QWidget(parent)
    , m_ring(new FocusRing(this))
{
    // Done before a client can ask for this grid's interface, which Qt would otherwise build as
    // that of a plain widget.
    installItemGridAccessibility();
    setFocusPolicy(Qt::StrongFocus);
}

// The source's callbacks may be left empty: the accessors below test both the callback and the
// index range and return an empty value otherwise. The current item is then sought by key in the
// new source.
void TileGrid::setSource(Source source)
{
    m_source = std::move(source);
    // Relies on the constructor having put a FocusRing into m_ring.
    static_cast<FocusRing *>(m_ring)->radius = m_source.ringRadius;
    itemsChanged();
}

int TileGrid::itemCount() const
{
    return m_source.count ? m_source.count() : 0;
}

QString TileGrid::itemKey(int index) const
{
    return m_source.key && index >= 0 && index < itemCount() ? m_source.key(index) : QString();
}

QString TileGrid::itemName(int index) const
{
    return m_source.name && index >= 0 && index < itemCount() ? m_source.name(index) : QString();
}

QString TileGrid::itemDescription(int index) const
{
    return m_source.description && index >= 0 && index < itemCount() ? m_source.description(index) : QString();
}

QRect TileGrid::itemRect(int index) const
{
    if (index < 0 || index >= itemCount())
        return {};
    // A visible tile knows its place best; the source's rectangle serves for items without one.
    // mapTo needs the grid to be an ancestor of the tile, hence the last check.
    if (QWidget *tile = itemWidget(index); tile && tile->isVisible() && isAncestorOf(tile))
        return QRect(tile->mapTo(this, QPoint(0, 0)), tile->size());
    return m_source.rect ? m_source.rect(index) : QRect();
}

bool TileGrid::isItemSelected(int index) const
{
    return m_source.selected && index >= 0 && index < itemCount() && m_source.selected(index);
}

QWidget *TileGrid::itemWidget(int index) const
{
    return m_source.tile && index >= 0 && index < itemCount() ? m_source.tile(index) : nullptr;
}

int TileGrid::currentItem() const
{
    return m_current;
}

void TileGrid::setCurrentItem(int index)
{
    const bool valid = index >= 0 && index < itemCount();
    // An index out of range clears the current item rather than being moved to the nearest one.
    m_current = valid ? index : -1;
    m_currentKey = valid ? itemKey(index) : QString();
    if (valid) {
        // Into view, with room for the ring, in the scroll area the grid lies in.
        for (QWidget *each = parentWidget(); each; each = each->parentWidget()) {
            auto *area = qobject_cast<QScrollArea *>(each);
            // Passes over a scroll area that does not hold the grid in its content; the search
            // ends at the innermost one that does.
            if (!area || !area->widget() || !area->widget()->isAncestorOf(this))
                continue;
            const QRect rect = itemRect(index);
            const QPoint centre = mapTo(area->widget(), rect.center());
            // The margins reach from the centre to 8 px past the tile's edges: a tile of 100 by 60
            // asks for 58 and 38, enough for the ring's 5 px.
            area->ensureVisible(centre.x(), centre.y(), rect.width() / 2 + 8, rect.height() / 2 + 8);
            break;
        }
    }
    placeRing();
    announceCurrentItem();
}

void TileGrid::openItem(int index)
{
    if (m_source.open && index >= 0 && index < itemCount())
        m_source.open(index);
}

void TileGrid::showItemMenu(int index)
{
    if (m_source.menu && index >= 0 && index < itemCount())
        m_source.menu(index);
}

bool TileGrid::hasItemMenu(int index) const
{
    if (!m_source.menu || index < 0 || index >= itemCount())
        return false;
    // Without a hasMenu callback, each item of a source with a menu callback is taken to have one.
    return !m_source.hasMenu || m_source.hasMenu(index);
}

void TileGrid::itemsChanged()
{
    if (m_current >= 0 || !m_currentKey.isEmpty()) {
        const int moved = indexOfItem(m_currentKey);
        // The key decides first. If item 4 of five is removed, its key is not found and min(4, 3)
        // makes the new last item current; if item 0 is removed instead, the key is found at 3. An
        // emptied grid gives -1, and the key is cleared with it.
        m_current = moved >= 0 ? moved : std::min(m_current, itemCount() - 1);
        m_currentKey = m_current >= 0 ? itemKey(m_current) : QString();
    }
    placeRing();
}

void TileGrid::placeRing()
{
    const bool shown = hasFocus() && m_current >= 0 && m_current < itemCount();
    const QRect rect = shown ? itemRect(m_current) : QRect();
    if (!shown || rect.isEmpty()) {
        m_ring->hide();
        return;
    }
    m_ring->setGeometry(rect.adjusted(-FocusRing::kRoom, -FocusRing::kRoom, FocusRing::kRoom, FocusRing::kRoom));
    // Tiles created after the ring would otherwise lie above it.
    m_ring->raise();
    m_ring->show();
    m_ring->update();
}

bool TileGrid::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // The tiles' layout has placed them: the ring follows its tile.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize)
        placeRing();
    return handled;
}

void TileGrid::keyPressEvent(QKeyEvent *event)
{
    // The tiles' places are settled before a step is reckoned from them.
    if (layout())
        layout()->activate();
    if (handleItemGridKey(*this, *event))
        return;
    // Space without modifiers toggles the current item if the source supports it; other keys go to
    // the base class, so that a parent may handle them.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier && m_source.toggle && m_current >= 0
        && m_current < itemCount()) {
        m_source.toggle(m_current);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TileGrid::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // Settles the current item against the present list before deciding whether one has to be
    // chosen.
    itemsChanged();
    if (m_current < 0 && itemCount() > 0) {
        // The first item in view, else the first.
        const QRect seen = visibleRegion().boundingRect();
        int first = 0;
        for (int index = 0; index < itemCount(); ++index) {
            if (itemRect(index).intersects(seen)) {
                first = index;
                break;
            }
        }
        // Places the ring and announces the item itself, so the two calls at the end are not
        // needed on this path.
        setCurrentItem(first);
        return;
    }
    placeRing();
    announceCurrentItem();
}

void TileGrid::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    // Hides the ring but keeps the current item, so that focus returns to the same place.
    placeRing();
}

void TileGrid::contextMenuEvent(QContextMenuEvent *event)
{
    // A request from the keyboard has no useful pointer position, so it goes to the current item;
    // showItemMenu ignores it when there is none.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        showItemMenu(m_current);
        return;
    }
    QWidget::contextMenuEvent(event);
}

} // namespace tessary
