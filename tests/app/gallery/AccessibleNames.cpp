#include "tests/app/gallery/AccessibleNames.h"

#include "Tessary/ui/ItemGrid.h"

#include <QAccessible>
#include <QApplication>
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

void walk(QAccessibleInterface &node, std::vector<AccessibleNameFault> &faults, int depth)
{
    if (depth > 200)
        return;
    checkGrid(node, faults);
    std::map<std::pair<int, QString>, std::vector<QAccessibleInterface *>> named;
    const int count = node.childCount();
    for (int index = 0; index < count; ++index) {
        QAccessibleInterface *child = node.child(index);
        if (!child || !child->isValid() || !isShown(*child))
            continue;
        if (isControl(*child)) {
            const QString name = child->text(QAccessible::Name).trimmed();
            if (name.isEmpty())
                faults.push_back(faultOf(*child, &node, QStringLiteral("has no name")));
            else if (!isRow(child->role()))
                named[{int(child->role()), name}].push_back(child);
        }
        walk(*child, faults, depth + 1);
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
    walk(*node, faults, 0);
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
