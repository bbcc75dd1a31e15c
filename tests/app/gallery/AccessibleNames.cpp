#include "tests/app/gallery/AccessibleNames.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/generation/data/AssetTitles.h"
#include "Tessary/library/ui/LibraryGridView.h"
#include "Tessary/ui/ItemGrid.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <utility>

namespace tessary::gallery {

namespace {

// The roles of what a person acts on.
bool isControl(const QAccessibleInterface &node)
{
    switch (node.role()) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::MenuItem:
    case QAccessible::ListItem:
    case QAccessible::TreeItem:
    case QAccessible::Cell:
    case QAccessible::Link:
    case QAccessible::PageTab:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ButtonDropGrid:
        return true;
    case QAccessible::EditableText:
        return !node.state().readOnly;
    default:
        return false;
    }
}

// Items of a list or table: each is a row of its own, told apart by where it lies.
bool isRow(QAccessible::Role role)
{
    return role == QAccessible::ListItem || role == QAccessible::TreeItem || role == QAccessible::Cell
        || role == QAccessible::Row;
}

bool isShown(const QAccessibleInterface &node)
{
    return !node.state().invisible && !node.rect().isEmpty();
}

QString widgetPath(QObject *object)
{
    QStringList classes;
    for (QObject *each = object ? object->parent() : nullptr; each; each = each->parent()) {
        if (!each->isWidgetType())
            continue;
        const QString name = each->objectName();
        classes.prepend(QString::fromLatin1(each->metaObject()->className())
            + (name.isEmpty() ? QString() : QStringLiteral("#") + name));
        if (static_cast<QWidget *>(each)->isWindow())
            break;
    }
    return classes.join(QStringLiteral(" > "));
}

AccessibleNameFault faultOf(QAccessibleInterface &node, QAccessibleInterface *parent, QString problem)
{
    // Items of a view have no object of their own: the view stands for them.
    QObject *object = node.object() ? node.object() : (parent ? parent->object() : nullptr);
    AccessibleNameFault fault;
    fault.className = object ? QString::fromLatin1(object->metaObject()->className()) : QStringLiteral("?");
    if (!node.object())
        fault.className += QStringLiteral(" item (role %1)").arg(int(node.role()));
    fault.objectName = object ? object->objectName() : QString();
    fault.geometry = node.rect();
    fault.path = widgetPath(object);
    if (!node.object() && object)
        fault.path += QStringLiteral(" > ") + QString::fromLatin1(object->metaObject()->className());
    fault.problem = std::move(problem);
    return fault;
}

// A grid of pieces lists every piece it shows, each where it is drawn (its own tile, when it has one).
void checkGrid(QAccessibleInterface &node, std::vector<AccessibleNameFault> &faults)
{
    auto *grid = node.object() && node.object()->isWidgetType() ? dynamic_cast<ItemGrid *>(node.object()) : nullptr;
    if (!grid)
        return;
    const int shown = grid->itemCount();
    int reachable = 0;
    for (int index = 0; index < node.childCount(); ++index) {
        QAccessibleInterface *item = node.child(index);
        if (!item || !item->isValid())
            continue;
        ++reachable;
        QWidget *tile = grid->itemWidget(index);
        if (tile && tile->isVisible() && item->rect() != QRect(tile->mapToGlobal(QPoint(0, 0)), tile->size()))
            faults.push_back(faultOf(*item, &node, QStringLiteral("item %1 is not where its tile is drawn").arg(index)));
    }
    if (reachable != shown || node.childCount() != shown) {
        faults.push_back(faultOf(node, nullptr,
            QStringLiteral("lists %1 reachable items of the %2 pieces it shows").arg(reachable).arg(shown)));
    }
}

QWidget *widgetOf(const QAccessibleInterface &node)
{
    QObject *object = node.object();
    return object && object->isWidgetType() ? static_cast<QWidget *>(object) : nullptr;
}

// A widget the keyboard reaches with Tab, whatever its role: what it is must be read when the focus lands on it.
bool isTabStop(const QAccessibleInterface &node)
{
    const QWidget *widget = widgetOf(node);
    return widget && (widget->focusPolicy() & Qt::TabFocus) && widget->focusProxy() == nullptr;
}

// A control hidden at this moment inside a part on show (a button shown on hover or focus, a field that comes with
// a choice): it is read as soon as it shows, so it is named already. Another page of a stack is another place, not
// a hidden control of this one.
bool isHiddenHere(const QAccessibleInterface &node)
{
    const QWidget *widget = widgetOf(node);
    // A popup of its own (a combo box's list) is no part of the window on show.
    if (!widget || widget->isWindow() || widget->isVisible() || !widget->window()->isVisible())
        return false;
    const auto *stack = qobject_cast<const QStackedWidget *>(widget->parentWidget());
    return !stack || stack->currentWidget() == widget;
}

// Within a hidden part, every widget of the same window but another page of a stack.
bool isPartOfHiddenPart(const QAccessibleInterface &node)
{
    const QWidget *widget = widgetOf(node);
    if (!widget || widget->isWindow() || !widget->window()->isVisible())
        return false;
    const auto *stack = qobject_cast<const QStackedWidget *>(widget->parentWidget());
    return !stack || stack->currentWidget() == widget;
}

// The library's cards are read with the word their badge shows ("Song" for a badged song, never "Audio").
void checkCards(QAccessibleInterface &node, std::vector<AccessibleNameFault> &faults)
{
    auto *grid = qobject_cast<LibraryGridView *>(node.object());
    if (!grid)
        return;
    for (int index = 0; index < node.childCount() && index < grid->itemCount(); ++index) {
        QAccessibleInterface *item = node.child(index);
        const GeneratedAsset *asset = grid->piece(index);
        if (!item || !item->isValid() || !asset)
            continue;
        const QString badge = libraryBadgeText(*asset);
        const bool wordBadge = !badge.contains(QRegularExpression(QStringLiteral("\\d")));
        const QString kind = wordBadge ? badge : AppLanguage::localized(badgeKindWord(*asset));
        const QString read = item->text(QAccessible::Name);
        if (!read.endsWith(QStringLiteral(", ") + kind)) {
            faults.push_back(faultOf(*item, &node,
                QStringLiteral("is read as \"%1\" but its card says \"%2\"").arg(read, kind)));
        }
    }
}

// What the walk of one window gathers besides its faults: every object it met on the tree.
struct WalkContext {
    std::vector<AccessibleNameFault> &faults;
    std::set<const QObject *> &reached;
};

// The roles a control of a kind is read with: a field is a text field, a spin box a spin box, a button a button of
// some sort (a menu button, a check box, a tab among them). Nothing to say of other widgets.
std::optional<std::vector<QAccessible::Role>> rolesOfKind(const QObject &object)
{
    using R = QAccessible::Role;
    if (const auto *line = qobject_cast<const QLineEdit *>(&object))
        return line->objectName() == u"qt_spinbox_lineedit" ? std::nullopt : std::optional(std::vector<R>{R::EditableText});
    if (const auto *edit = qobject_cast<const QPlainTextEdit *>(&object))
        return edit->isReadOnly() ? std::nullopt : std::optional(std::vector<R>{R::EditableText});
    if (const auto *edit = qobject_cast<const QTextEdit *>(&object))
        return edit->isReadOnly() ? std::nullopt : std::optional(std::vector<R>{R::EditableText});
    if (qobject_cast<const QAbstractSpinBox *>(&object))
        return std::vector<R>{R::SpinBox};
    if (qobject_cast<const QComboBox *>(&object))
        return std::vector<R>{R::ComboBox};
    if (qobject_cast<const QAbstractSlider *>(&object) && !qobject_cast<const QScrollBar *>(&object))
        return std::vector<R>{R::Slider, R::Dial, R::ScrollBar};
    if (qobject_cast<const QRadioButton *>(&object))
        return std::vector<R>{R::RadioButton};
    if (qobject_cast<const QCheckBox *>(&object))
        return std::vector<R>{R::CheckBox};
    if (qobject_cast<const QAbstractButton *>(&object))
        return std::vector<R>{R::PushButton, R::CheckBox, R::RadioButton, R::ButtonMenu, R::ButtonDropDown,
            R::ButtonDropGrid, R::PageTab, R::Link, R::MenuItem, R::ListItem, R::Cell};
    return std::nullopt;
}

// A window (a dialog, a question) is read by its name: none without one.
bool isDialogRole(QAccessible::Role role)
{
    return role == QAccessible::Window || role == QAccessible::Dialog || role == QAccessible::AlertMessage;
}

// The faults of one node's role: a window below another (a "frame" inside the program's window), a control read with
// the role of another kind (a field read as a window), a dialog without a name.
void checkRole(QAccessibleInterface &node, QAccessibleInterface *parent, bool below, bool hidden, WalkContext &context)
{
    const QAccessible::Role role = node.role();
    QObject *object = node.object();
    const bool popup = object && object->isWidgetType() && static_cast<QWidget *>(object)->isWindow();
    // The accessibility bus reads a border as "frame" too, a window's word.
    if (below && (role == QAccessible::Window || role == QAccessible::Border) && !popup)
        context.faults.push_back(faultOf(node, parent, QStringLiteral("is a window (a frame) inside a window")));
    if (object && object->isWidgetType() && !hidden) {
        if (const auto roles = rolesOfKind(*object); roles && std::find(roles->begin(), roles->end(), role) == roles->end())
            context.faults.push_back(faultOf(node, parent, QStringLiteral("is read with role %1, not its kind's").arg(int(role))));
    }
    const bool window = popup || !below;
    if (!hidden && window && isDialogRole(role) && node.text(QAccessible::Name).trimmed().isEmpty())
        context.faults.push_back(faultOf(node, parent, QStringLiteral("is a dialog without a name")));
    // A menu on show is named by what opened it.
    if (!hidden && role == QAccessible::PopupMenu && node.text(QAccessible::Name).trimmed().isEmpty())
        context.faults.push_back(faultOf(node, parent, QStringLiteral("is a menu without a name")));
}

void walk(QAccessibleInterface &node, WalkContext &context, int depth, bool hidden)
{
    if (depth > 200)
        return;
    std::vector<AccessibleNameFault> &faults = context.faults;
    if (node.object())
        context.reached.insert(node.object());
    if (!hidden) {
        checkGrid(node, faults);
        checkCards(node, faults);
    }
    std::map<std::pair<int, QString>, std::vector<QAccessibleInterface *>> named;
    const int count = node.childCount();
    for (int index = 0; index < count; ++index) {
        QAccessibleInterface *child = node.child(index);
        if (!child || !child->isValid())
            continue;
        const bool childHidden = hidden || !isShown(*child);
        if (childHidden && !hidden && !isHiddenHere(*child))
            continue;
        if (hidden && !isPartOfHiddenPart(*child))
            continue;
        checkRole(*child, &node, true, childHidden, context);
        if (isControl(*child) || isTabStop(*child)) {
            const QString name = child->text(QAccessible::Name).trimmed();
            if (name.isEmpty())
                faults.push_back(faultOf(*child, &node, childHidden ? QStringLiteral("has no name (hidden now)") : QStringLiteral("has no name")));
            else if (!childHidden && isControl(*child) && !isRow(child->role()))
                named[{int(child->role()), name}].push_back(child);
        }
        walk(*child, context, depth + 1, childHidden);
    }
    for (const auto &[key, same] : named) {
        if (same.size() < 2)
            continue;
        for (QAccessibleInterface *each : same) {
            faults.push_back(faultOf(*each, &node,
                QStringLiteral("shares the name \"%1\" with %2 siblings").arg(key.second).arg(same.size() - 1)));
        }
    }
}

// Every Tab stop on show in `window` is on its tree: the keyboard never lands where a screen reader finds nothing.
void checkTabStopsReached(QWidget &window, WalkContext &context)
{
    for (QWidget *widget : window.findChildren<QWidget *>()) {
        if (widget->window() != &window || !widget->isVisible() || !widget->isEnabled()
            || !(widget->focusPolicy() & Qt::TabFocus) || widget->focusProxy() || context.reached.count(widget))
            continue;
        // A spin box's own field is the spin box to a screen reader.
        if (widget->objectName() == u"qt_spinbox_lineedit")
            continue;
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(widget);
        if (node)
            context.faults.push_back(faultOf(*node, nullptr, QStringLiteral("is a Tab stop on no window's tree")));
    }
}

// What a window is to a screen reader: a window (a frame), a dialog or an alert (a question); a popup may also be a
// menu or a tip.
bool isWindowRole(const QWidget &window, QAccessible::Role role)
{
    if (role == QAccessible::Window || role == QAccessible::Dialog || role == QAccessible::AlertMessage)
        return true;
    const Qt::WindowType type = window.windowType();
    return (type == Qt::Popup || type == Qt::ToolTip)
        && (role == QAccessible::PopupMenu || role == QAccessible::ToolTip);
}

} // namespace

QString AccessibleNameFault::describe() const
{
    return QStringLiteral("%1%2 at %3,%4 %5x%6 %7 (in %8)")
        .arg(className, objectName.isEmpty() ? QString() : QStringLiteral("#") + objectName)
        .arg(geometry.x())
        .arg(geometry.y())
        .arg(geometry.width())
        .arg(geometry.height())
        .arg(problem, path);
}

namespace {

void walkWindow(QWidget &root, WalkContext &context)
{
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(&root);
    if (!node || !isShown(*node))
        return;
    // The gallery shows a view alone in a bare widget of its own: no window of the program.
    const bool bareFrame = root.metaObject() == &QWidget::staticMetaObject;
    if (root.isWindow() && !bareFrame && !isWindowRole(root, node->role()))
        context.faults.push_back(faultOf(*node, nullptr, QStringLiteral("is a window shown to a screen reader as role %1")
                                                             .arg(int(node->role()))));
    if (!bareFrame)
        checkRole(*node, nullptr, false, false, context);
    walk(*node, context, 0, false);
}

// A popup window (a menu, a popover) lies on the tree under the control it opened from, never on its own.
bool isPopup(const QWidget &window)
{
    return window.windowType() == Qt::Popup || window.windowType() == Qt::ToolTip;
}

} // namespace

std::vector<AccessibleNameFault> accessibleNameFaults(QWidget &root)
{
    std::vector<AccessibleNameFault> faults;
    std::set<const QObject *> reached;
    WalkContext context{faults, reached};
    walkWindow(root, context);
    if (!reached.empty())
        checkTabStopsReached(root, context);
    return faults;
}

std::vector<AccessibleNameFault> accessibleNameFaultsOfVisibleWindows()
{
    std::vector<AccessibleNameFault> faults;
    std::set<const QObject *> reached;
    WalkContext context{faults, reached};
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->isVisible() && !isPopup(*window))
            walkWindow(*window, context);
    }
    for (QWidget *window : windows) {
        if (window->isVisible() && !isPopup(*window) && reached.count(window))
            checkTabStopsReached(*window, context);
    }
    // Every menu and popover on show is found under what opened it; one that is not is walked on its own all the same.
    for (QWidget *window : windows) {
        if (!window->isVisible() || !isPopup(*window) || reached.count(window) || window->windowType() == Qt::ToolTip)
            continue;
        if (!qobject_cast<QMenu *>(window) && !window->inherits("tessary::Popover"))
            continue;
        if (QAccessibleInterface *node = QAccessible::queryAccessibleInterface(window); node && isShown(*node))
            faults.push_back(faultOf(*node, nullptr, QStringLiteral("is a menu on show on no window's tree")));
        walkWindow(*window, context);
    }
    return faults;
}

} // namespace tessary::gallery
