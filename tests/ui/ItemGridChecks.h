#pragma once

// What every grid of pieces owes the keyboard and a screen reader (ItemGrid), checked on a grid shown in a window:
// its list finds each piece shown, named as the grid names it, where it is drawn; Tab from the widget before it
// brings the keyboard onto its first item in view; each arrow, Home and End goes where the neighbour rule says; the
// item under the keyboard is the focused one; Return and an item's accessible press open that piece; the menu key
// and Shift+F10 ask for its menu where it has one.

#include "Tessary/ui/ItemGrid.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

namespace tessary::test {

struct GridUnderTest {
    ItemGrid *grid = nullptr;
    // A widget that takes the focus just before the grid in the Tab chain.
    QWidget *before = nullptr;
    // The names of the pieces shown, in order.
    QStringList names;
    // The keys of the pieces opened so far, and how many menus were asked for.
    std::function<QStringList()> opened;
    std::function<int()> menus;
    // Whether the pieces have menus.
    bool hasMenus = true;
};

// Counts the menus of one name that show while it lives, and closes each on the next turn of the event loop.
class ShownMenus final : public QObject {
public:
    explicit ShownMenus(QString name)
        : m_name(std::move(name))
    {
        qApp->installEventFilter(this);
    }
    [[nodiscard]] int count() const { return m_count; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->objectName() == m_name) {
            if (auto *menu = qobject_cast<QMenu *>(watched)) {
                ++m_count;
                QTimer::singleShot(0, menu, &QMenu::close);
            }
        }
        return false;
    }

private:
    QString m_name;
    int m_count = 0;
};

inline void expectKeyboardAndTreeOfGrid(const GridUnderTest &under)
{
    ItemGrid &grid = *under.grid;
    QWidget *widget = grid.gridWidget();
    ASSERT_NE(widget, nullptr);

    // The tree: one list, an item per piece shown, each named, placed where it is drawn, never focused yet.
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(widget);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_FALSE(list->text(QAccessible::Name).isEmpty());
    ASSERT_EQ(list->childCount(), int(under.names.size()));
    for (int index = 0; index < list->childCount(); ++index) {
        QAccessibleInterface *item = list->child(index);
        ASSERT_NE(item, nullptr) << index;
        EXPECT_EQ(item->role(), QAccessible::ListItem) << index;
        EXPECT_EQ(item->text(QAccessible::Name), under.names[index]) << index;
        EXPECT_EQ(item->parent(), list) << index;
        EXPECT_EQ(list->indexOfChild(item), index);
        const QRect drawn = grid.itemRect(index);
        EXPECT_EQ(item->rect(), QRect(widget->mapToGlobal(drawn.topLeft()), drawn.size())) << index;
        EXPECT_FALSE(item->state().focused) << index;
        auto *actions = item->actionInterface();
        ASSERT_NE(actions, nullptr);
        EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        EXPECT_EQ(actions->actionNames().contains(QAccessibleActionInterface::showMenuAction()), under.hasMenus);
    }

    // Tab brings the keyboard in, on the first item in view.
    under.before->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(under.before->hasFocus());
    QTest::keyClick(under.before, Qt::Key_Tab);
    ASSERT_TRUE(widget->hasFocus()) << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    const QRect seen = widget->visibleRegion().boundingRect();
    int firstInView = 0;
    while (firstInView < grid.itemCount() && !grid.itemRect(firstInView).intersects(seen))
        ++firstInView;
    EXPECT_EQ(grid.currentItem(), firstInView);

    // Each key goes where the rule says.
    const struct {
        Qt::Key key;
        GridStep step;
    } steps[] = {{Qt::Key_Right, GridStep::right}, {Qt::Key_Down, GridStep::down}, {Qt::Key_Left, GridStep::left},
        {Qt::Key_Up, GridStep::up}, {Qt::Key_End, GridStep::last}, {Qt::Key_Home, GridStep::first},
        {Qt::Key_Down, GridStep::down}, {Qt::Key_Right, GridStep::right}};
    for (const auto &each : steps) {
        const int from = grid.currentItem();
        const std::vector<QRectF> rects = grid.itemRects();
        QTest::keyClick(widget, each.key);
        EXPECT_EQ(grid.currentItem(), gridNeighbour(rects, from, each.step)) << "key " << each.key << " from " << from;
    }
    const int current = grid.currentItem();
    ASSERT_GE(current, 0);
    EXPECT_TRUE(list->child(current)->state().focused);
    EXPECT_EQ(list->focusChild(), list->child(current));
    EXPECT_TRUE(widget->visibleRegion().intersects(grid.itemRect(current))) << "the keyboard's item is in view";

    // Return opens the keyboard's piece; an item's press opens its own.
    const QStringList before = under.opened();
    QTest::keyClick(widget, Qt::Key_Return);
    QStringList opened = under.opened();
    ASSERT_EQ(opened.size(), before.size() + 1);
    EXPECT_EQ(opened.back(), grid.itemKey(current));
    const int other = current == 0 ? grid.itemCount() - 1 : 0;
    list->child(other)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    opened = under.opened();
    ASSERT_EQ(opened.size(), before.size() + 2);
    EXPECT_EQ(opened.back(), grid.itemKey(other));

    // The menu keys ask for the piece's menu.
    if (under.hasMenus) {
        const int menus = under.menus();
        QTest::keyClick(widget, Qt::Key_Menu);
        QTest::keyClick(widget, Qt::Key_F10, Qt::ShiftModifier);
        EXPECT_EQ(under.menus(), menus + 2);
    }
}

} // namespace tessary::test
