#include "tests/app/gallery/AccessibleNames.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/generation/data/AssetTitles.h"
#include "Tessary/library/ui/LibraryGridView.h"
#include "Tessary/ui/ItemGrid.h"

#include <QAccessible>
#include <QApplication>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QWidget>

#include <map>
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

void walk(QAccessibleInterface &node, std::vector<AccessibleNameFault> &faults, int depth, bool hidden)
{
    if (depth > 200)
        return;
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
        if (isControl(*child) || isTabStop(*child)) {
            const QString name = child->text(QAccessible::Name).trimmed();
            if (name.isEmpty())
                faults.push_back(faultOf(*child, &node, childHidden ? QStringLiteral("has no name (hidden now)") : QStringLiteral("has no name")));
            else if (!childHidden && isControl(*child) && !isRow(child->role()))
                named[{int(child->role()), name}].push_back(child);
        }
        walk(*child, faults, depth + 1, childHidden);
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

std::vector<AccessibleNameFault> accessibleNameFaults(QWidget &root)
{
    std::vector<AccessibleNameFault> faults;
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(&root);
    if (!node || !isShown(*node))
        return faults;
    // The gallery shows a view alone in a bare widget of its own: no window of the program.
    const bool bareFrame = root.metaObject() == &QWidget::staticMetaObject;
    if (root.isWindow() && !bareFrame && !isWindowRole(root, node->role()))
        faults.push_back(faultOf(*node, nullptr, QStringLiteral("is a window shown to a screen reader as role %1")
                                                     .arg(int(node->role()))));
    walk(*node, faults, 0, false);
    return faults;
}

std::vector<AccessibleNameFault> accessibleNameFaultsOfVisibleWindows()
{
    std::vector<AccessibleNameFault> faults;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        std::vector<AccessibleNameFault> found = accessibleNameFaults(*window);
        faults.insert(faults.end(), found.begin(), found.end());
    }
    return faults;
}

} // namespace tessary::gallery
