#include "Tessary/ui/PopoverAccessibility.h"

#include "Tessary/ui/ChipButton.h"
#include "Tessary/ui/ItemGrid.h"
#include "Tessary/ui/ItemMenu.h"
#include "Tessary/ui/Popover.h"
#include "Tessary/ui/PopoverMenu.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionEvent>
#include <QApplication>
#include <QAccessibleWidget>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QToolButton>

#include <algorithm>

namespace tessary {

namespace {

constexpr char kChoiceRowProperty[] = "tessaryChoiceRow";

// A row of a popover's own list of choices (followChoiceRow): 1 for one not chosen, 2 for the chosen one.
int choiceRowMark(const QWidget *widget)
{
    return widget ? widget->property(kChoiceRowProperty).toInt() : 0;
}

// The entries of a menu's content, top to bottom (none: the widget holds no menu): a program's menu's, or the choice
// rows of a popover's own list wherever they lie in it.
QList<QWidget *> menuEntries(const QWidget *content)
{
    QList<QWidget *> entries;
    if (content && !isPopoverMenuContent(content)) {
        for (QAbstractButton *row : content->findChildren<QAbstractButton *>()) {
            if (choiceRowMark(row) && !row->isHidden())
                entries.append(row);
        }
        return entries;
    }
    if (!isPopoverMenuContent(content) || !content->layout())
        return entries;
    for (int index = 0; index < content->layout()->count(); ++index) {
        if (QWidget *widget = content->layout()->itemAt(index)->widget(); widget && popoverMenuEntryOf(widget))
            entries.append(widget);
    }
    return entries;
}

// The popover a menu's entry is shown in, or none.
Popover *popoverOfEntry(const QWidget *entry)
{
    for (QWidget *each = entry->parentWidget(); each; each = each->parentWidget()) {
        if (auto *popover = qobject_cast<Popover *>(each))
            return popover;
    }
    return nullptr;
}

// An entry of a program's menu as a screen reader meets it: directly in the menu (the widget holding the entries is
// left off the tree), a row a menu item, a heading a text, a divider a separator. A row with a check mark is a choice:
// a radio item where its menu offers several, a check item where it is the only one, checked while its mark shows.
class MenuEntryAccessible final : public QAccessibleWidget {
public:
    MenuEntryAccessible(QWidget *entry, PopoverMenuEntry kind)
        : QAccessibleWidget(entry, QAccessible::MenuItem)
        , m_kind(kind)
    {
    }

    [[nodiscard]] PopoverMenuRow *row() const
    {
        return m_kind == PopoverMenuEntry::row ? qobject_cast<PopoverMenuRow *>(widget()) : nullptr;
    }

    QAccessibleInterface *parent() const override
    {
        if (Popover *popover = popoverOfEntry(widget()))
            return QAccessible::queryAccessibleInterface(popover);
        return QAccessibleWidget::parent();
    }
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessible::Role role() const override
    {
        switch (m_kind) {
        case PopoverMenuEntry::divider:
            return QAccessible::Separator;
        case PopoverMenuEntry::heading:
            return QAccessible::StaticText;
        case PopoverMenuEntry::row:
            break;
        }
        const PopoverMenuRow *shown = row();
        if (!shown || !shown->checkMark())
            return QAccessible::MenuItem;
        const QList<QWidget *> siblings = menuEntries(shown->parentWidget());
        const auto choices = std::count_if(siblings.begin(), siblings.end(), [](QWidget *each) {
            const auto *other = qobject_cast<PopoverMenuRow *>(each);
            return other && other->checkMark().has_value();
        });
        return choices > 1 ? QAccessible::RadioButton : QAccessible::CheckBox;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (const PopoverMenuRow *shown = row(); shown && shown->checkMark()) {
            state.checkable = true;
            state.checked = *shown->checkMark();
        }
        return state;
    }
    QString text(QAccessible::Text kind) const override
    {
        QString text = QAccessibleWidget::text(kind);
        if (!text.isEmpty() || (kind != QAccessible::Name && kind != QAccessible::Description))
            return text;
        if (const PopoverMenuRow *shown = row())
            return kind == QAccessible::Name ? shown->text() : shown->detail().value_or(QString());
        if (const auto *label = qobject_cast<const QLabel *>(widget()); label && kind == QAccessible::Name)
            return label->text();
        return text;
    }
    QStringList actionNames() const override
    {
        const PopoverMenuRow *shown = row();
        return shown && shown->isEnabled() ? QStringList{pressAction()} : QStringList();
    }
    void doAction(const QString &name) override
    {
        if (PopoverMenuRow *shown = row(); shown && shown->isEnabled() && name == pressAction())
            shown->click();
    }

private:
    PopoverMenuEntry m_kind;
};

// The menu an action is shown in: the open one among the menus it was added to, else the first of them; none when it
// is in no menu.
QMenu *menuOfAction(const QAction *action)
{
    QMenu *first = nullptr;
    for (QObject *each : action->associatedObjects()) {
        if (auto *menu = qobject_cast<QMenu *>(each)) {
            if (menu->isVisible())
                return menu;
            if (!first)
                first = menu;
        }
    }
    return first;
}

// Whether `action` is an entry of a menu bar (a menu's own action put there). The bar lists it itself: a narrow bar
// also puts its entries into the hidden menu of its overflow button, and an entry read as that menu's would be a
// child of a popup not on show, its press opening nothing.
bool onMenuBar(const QAction *action)
{
    const QList<QObject *> holders = action->associatedObjects();
    return std::any_of(holders.begin(), holders.end(), [](QObject *each) { return qobject_cast<QMenuBar *>(each); });
}

// An entry of a program's QMenu as a screen reader meets it: a row a menu item, a choice among several that check a
// radio item (a check item when it is the only one), checked while its mark shows, a divider a separator. Pressed by
// its action it does what a click does: its menu (and the menus it opened from) closes, then the entry runs.
class MenuActionAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    explicit MenuActionAccessible(QAction *action)
        : m_action(action)
    {
    }

    [[nodiscard]] QMenu *menu() const { return m_action ? menuOfAction(m_action) : nullptr; }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    bool isValid() const override { return m_action && menu(); }
    QObject *object() const override { return m_action; }
    QWindow *window() const override
    {
        QMenu *shown = menu();
        return shown ? shown->windowHandle() : nullptr;
    }
    QAccessibleInterface *parent() const override
    {
        QMenu *shown = menu();
        return shown ? QAccessible::queryAccessibleInterface(shown) : nullptr;
    }
    int childCount() const override { return m_action && m_action->menu() ? 1 : 0; }
    QAccessibleInterface *child(int index) const override
    {
        return index == 0 && m_action && m_action->menu() ? QAccessible::queryAccessibleInterface(m_action->menu()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && m_action && m_action->menu() && child->object() == m_action->menu() ? 0 : -1;
    }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QRect rect() const override
    {
        QMenu *shown = menu();
        if (!shown || !m_action)
            return {};
        const QRect place = shown->actionGeometry(m_action);
        return QRect(shown->mapToGlobal(place.topLeft()), place.size());
    }
    QString text(QAccessible::Text kind) const override
    {
        if (!m_action)
            return {};
        switch (kind) {
        case QAccessible::Name:
            return QString(m_action->text()).remove(QRegularExpression(QStringLiteral("&(?!&)"))).replace(QStringLiteral("&&"), QStringLiteral("&"));
        case QAccessible::Description:
            return m_action->toolTip() != m_action->iconText() ? m_action->toolTip() : QString();
        case QAccessible::Accelerator:
            return m_action->shortcut().toString(QKeySequence::NativeText);
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString &) override {}
    QAccessible::Role role() const override
    {
        if (!m_action || m_action->isSeparator())
            return QAccessible::Separator;
        if (!m_action->isCheckable())
            return QAccessible::MenuItem;
        QMenu *shown = menu();
        const QList<QAction *> entries = shown ? shown->actions() : QList<QAction *>();
        const auto choices = std::count_if(entries.begin(), entries.end(),
            [](const QAction *each) { return each->isVisible() && each->isCheckable() && !each->isSeparator(); });
        return choices > 1 ? QAccessible::RadioButton : QAccessible::CheckBox;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        QMenu *shown = menu();
        if (!m_action || !shown) {
            state.invalid = true;
            return state;
        }
        state.invisible = !m_action->isVisible() || !shown->isVisible();
        state.disabled = !m_action->isEnabled();
        state.focusable = !m_action->isSeparator();
        state.focused = shown->activeAction() == m_action;
        if (m_action->isCheckable()) {
            state.checkable = true;
            state.checked = m_action->isChecked();
        }
        if (m_action->menu())
            state.hasPopup = true;
        return state;
    }

    QStringList actionNames() const override
    {
        return m_action && m_action->isEnabled() && !m_action->isSeparator() ? QStringList{pressAction()} : QStringList();
    }
    void doAction(const QString &name) override
    {
        if (name != pressAction() || !m_action || !m_action->isEnabled() || m_action->isSeparator())
            return;
        if (m_action->menu()) {
            if (QMenu *shown = menu())
                shown->setActiveAction(m_action);
            return;
        }
        // As a click: the menus close first (the menu this one opened from too), then the entry runs.
        for (QMenu *open = menu(); open && open->isVisible();) {
            QMenu *above = nullptr;
            for (QObject *each : open->menuAction()->associatedObjects()) {
                if (auto *outer = qobject_cast<QMenu *>(each); outer && outer->isVisible())
                    above = outer;
            }
            open->close();
            open = above;
        }
        if (m_action)
            m_action->trigger();
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<QAction> m_action;
};

// A row of a popover's own list of choices: directly in the popover, a radio item among several (a check item alone),
// checked while chosen; pressed, it is clicked, as a person's click chooses it.
class ChoiceRowAccessible final : public QAccessibleWidget {
public:
    explicit ChoiceRowAccessible(QAbstractButton *row)
        : QAccessibleWidget(row, QAccessible::RadioButton)
    {
    }

    [[nodiscard]] QAbstractButton *row() const { return static_cast<QAbstractButton *>(widget()); }

    QAccessibleInterface *parent() const override
    {
        if (Popover *popover = popoverOfEntry(widget()))
            return QAccessible::queryAccessibleInterface(popover);
        return QAccessibleWidget::parent();
    }
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessible::Role role() const override
    {
        Popover *popover = popoverOfEntry(widget());
        return popover && menuEntries(popover->content()).size() > 1 ? QAccessible::RadioButton : QAccessible::CheckBox;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = choiceRowMark(widget()) == 2;
        return state;
    }
    QString text(QAccessible::Text kind) const override
    {
        QString text = QAccessibleWidget::text(kind);
        if (text.isEmpty() && kind == QAccessible::Name)
            text = row()->text();
        return text;
    }
    QStringList actionNames() const override
    {
        return row()->isEnabled() ? QStringList{pressAction()} : QStringList();
    }
    void doAction(const QString &name) override
    {
        if (name == pressAction() && row()->isEnabled())
            row()->click();
    }
};

class PopoverAccessible final : public QAccessibleWidget {
public:
    explicit PopoverAccessible(Popover *popover)
        : QAccessibleWidget(popover, QAccessible::PopupMenu)
    {
    }

    [[nodiscard]] Popover *popover() const { return static_cast<Popover *>(widget()); }

    QAccessibleInterface *parent() const override
    {
        if (QWidget *anchor = popover()->anchor()) {
            // A chip's menu lies over the chip and serves it: the chip is the popover's parent.
            if (auto *menu = qobject_cast<PopoverMenu *>(anchor); menu && qobject_cast<ChipButton *>(menu->parentWidget()))
                anchor = menu->parentWidget();
            return QAccessible::queryAccessibleInterface(anchor);
        }
        return QAccessibleWidget::parent();
    }
    // A menu lists its entries itself; the widget holding them is left off the tree.
    int childCount() const override
    {
        const QList<QWidget *> entries = menuEntries(popover()->content());
        return entries.isEmpty() ? QAccessibleWidget::childCount() : int(entries.size());
    }
    QAccessibleInterface *child(int index) const override
    {
        const QList<QWidget *> entries = menuEntries(popover()->content());
        if (entries.isEmpty())
            return QAccessibleWidget::child(index);
        return index >= 0 && index < entries.size() ? QAccessible::queryAccessibleInterface(entries[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const QList<QWidget *> entries = menuEntries(popover()->content());
        if (entries.isEmpty())
            return QAccessibleWidget::indexOfChild(child);
        return child ? int(entries.indexOf(qobject_cast<QWidget *>(child->object()))) : -1;
    }
    // A menu's rows (or a list of choice rows) make it a popup menu; anything else it shows is a dialog of its own.
    QAccessible::Role role() const override
    {
        const QWidget *content = popover()->content();
        return content && (content->findChild<PopoverMenuRow *>() || !menuEntries(content).isEmpty())
            ? QAccessible::PopupMenu : QAccessible::Dialog;
    }
    QString text(QAccessible::Text kind) const override
    {
        QString text = QAccessibleWidget::text(kind);
        if (kind == QAccessible::Name && text.isEmpty()) {
            if (QAccessibleInterface *anchor = parent(); anchor && anchor->object() != qApp)
                text = anchor->text(QAccessible::Name);
        }
        return text;
    }
};

// A control that opens a popup: a menu button, expanded while the popup is open and listing it as its last child
// (after the control's own children, which a chip leaves out).
class MenuButtonAccessible : public QAccessibleWidget {
public:
    using QAccessibleWidget::QAccessibleWidget;

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        const bool open = openPopup() != nullptr;
        state.hasPopup = true;
        state.expandable = true;
        state.expanded = open;
        state.collapsed = !open;
        return state;
    }
    int childCount() const override { return ownChildCount() + (openPopup() ? 1 : 0); }
    QAccessibleInterface *child(int index) const override
    {
        if (QObject *popup = openPopup(); popup && index == ownChildCount())
            return QAccessible::queryAccessibleInterface(popup);
        return index < ownChildCount() ? QAccessibleWidget::child(index) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (QObject *popup = openPopup(); popup && child && child->object() == popup)
            return ownChildCount();
        return ownChildCount() > 0 ? QAccessibleWidget::indexOfChild(child) : -1;
    }

protected:
    // The popup while it is open, else none.
    [[nodiscard]] virtual QObject *openPopup() const = 0;
    [[nodiscard]] virtual int ownChildCount() const { return QAccessibleWidget::childCount(); }
};

class PopoverMenuAccessible final : public MenuButtonAccessible {
public:
    explicit PopoverMenuAccessible(PopoverMenu *menu)
        : MenuButtonAccessible(menu, QAccessible::ButtonMenu)
    {
    }

    [[nodiscard]] PopoverMenu *menu() const { return static_cast<PopoverMenu *>(widget()); }

    QString text(QAccessible::Text kind) const override
    {
        if (kind != QAccessible::Name)
            return QAccessibleWidget::text(kind);
        QString name = menu()->accessibleName();
        if (name.isEmpty()) {
            QStringList labels;
            for (const QLabel *label : menu()->findChildren<QLabel *>()) {
                if (!label->text().trimmed().isEmpty() && label->textFormat() != Qt::RichText)
                    labels << label->text().trimmed();
            }
            name = labels.join(u' ');
        }
        if (name.isEmpty())
            name = menu()->toolTip();
        if (name.isEmpty() && menu()->testAttribute(Qt::WA_TransparentForMouseEvents)) {
            if (auto *control = qobject_cast<QAbstractButton *>(menu()->parentWidget())) {
                name = control->accessibleName();
                if (name.isEmpty())
                    name = control->text();
            }
        }
        return name;
    }
    QStringList actionNames() const override
    {
        QStringList names;
        if (menu()->isEnabled())
            names << showMenuAction() << pressAction();
        return names + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &name) override
    {
        if (name == pressAction())
            menu()->click();
        else if (name == showMenuAction()) {
            if (menu()->isEnabled())
                menu()->setOpen(true);
        } else {
            QAccessibleWidget::doAction(name);
        }
    }

protected:
    QObject *openPopup() const override { return menu()->isOpen() ? menu()->popover() : nullptr; }
};

// A chip that is a menu (the chat's model, the engine chips): a menu button, its menu's popover its child while open.
// The menu's own button lying over the chip is left off the tree: the chip is what a screen reader meets.
class ChipMenuAccessible final : public MenuButtonAccessible {
public:
    explicit ChipMenuAccessible(ChipButton *chip)
        : MenuButtonAccessible(chip, QAccessible::ButtonMenu)
    {
    }

    [[nodiscard]] ChipButton *chip() const { return static_cast<ChipButton *>(widget()); }
    [[nodiscard]] PopoverMenu *menu() const { return chip()->findChild<PopoverMenu *>(QString(), Qt::FindDirectChildrenOnly); }
    [[nodiscard]] Popover *shown() const
    {
        PopoverMenu *own = menu();
        return own && own->isOpen() ? own->popover() : nullptr;
    }

    QString text(QAccessible::Text kind) const override
    {
        QString text = QAccessibleWidget::text(kind);
        if (kind == QAccessible::Name && text.isEmpty())
            text = chip()->title();
        return text;
    }
    QStringList actionNames() const override
    {
        QStringList names;
        if (chip()->isEnabled())
            names << showMenuAction() << pressAction();
        return names;
    }
    void doAction(const QString &name) override
    {
        if ((name == pressAction() || name == showMenuAction()) && chip()->isEnabled())
            chip()->setMenuOpen(true);
    }

protected:
    QObject *openPopup() const override { return shown(); }
    int ownChildCount() const override { return 0; }
};

// A split button lists its menu itself (Qt's face), open or not.
bool isSplitButton(const QAbstractButton *button)
{
    const auto *tool = qobject_cast<const QToolButton *>(button);
    return tool && tool->popupMode() == QToolButton::MenuButtonPopup;
}

constexpr char kOpensMenuProperty[] = "tessaryOpensMenu";

// Whether `button` opens a menu of its own making when clicked (followMenuButton).
bool opensOwnMenu(const QAbstractButton *button)
{
    return button && button->property(kOpensMenuProperty).toBool();
}

// A button with a menu (the account's, the Music form's voice and Inspo, a card's Share…) or one that makes its menu
// as it is clicked (a row's "…", a picker): a menu button, its menu its child while open. A button whose menu is taken
// away again is a plain button (a check box when it checks).
class ButtonMenuAccessible final : public MenuButtonAccessible {
public:
    explicit ButtonMenuAccessible(QAbstractButton *button)
        : MenuButtonAccessible(button, QAccessible::ButtonMenu)
    {
    }

    [[nodiscard]] QAbstractButton *button() const { return static_cast<QAbstractButton *>(widget()); }
    [[nodiscard]] QMenu *menu() const
    {
        QMenu *own = buttonMenu(button());
        return own ? own : menuShownBy(button());
    }
    [[nodiscard]] bool isMenuButton() const { return buttonMenu(button()) || opensOwnMenu(button()); }
    [[nodiscard]] bool menuOpen() const { return menu() && menu()->isVisible(); }

    QAccessible::Role role() const override
    {
        if (isMenuButton())
            return QAccessible::ButtonMenu;
        return button()->isCheckable() ? QAccessible::CheckBox : QAccessible::PushButton;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = isMenuButton() ? MenuButtonAccessible::state() : QAccessibleWidget::state();
        state.pressed = button()->isDown();
        if (button()->isCheckable()) {
            state.checkable = true;
            state.checked = button()->isChecked();
        }
        return state;
    }
    QString text(QAccessible::Text kind) const override
    {
        if (kind != QAccessible::Name)
            return QAccessibleWidget::text(kind);
        QString name = button()->accessibleName();
        if (name.isEmpty())
            name = QString(button()->text()).remove(QRegularExpression(QStringLiteral("&(?!&)"))).trimmed();
        if (name.isEmpty())
            name = button()->toolTip();
        return name;
    }
    QStringList actionNames() const override
    {
        QStringList names;
        if (button()->isEnabled())
            names << (isMenuButton() ? QStringList{showMenuAction(), pressAction()} : QStringList{pressAction()});
        return names + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &name) override
    {
        if (!button()->isEnabled()) {
            QAccessibleWidget::doAction(name);
            return;
        }
        // The menu opens without waiting for it (Qt's own way for a button waits in the menu's event loop, and the
        // bus's answer to the action with it). A button that makes its menu is clicked, unless the menu is open.
        const bool opening = name == showMenuAction() || name == pressAction();
        if (opening && buttonMenu(button()))
            popupButtonMenu(button());
        else if (opening && opensOwnMenu(button())) {
            if (!menuOpen()) {
                bringIntoView(button());
                button()->click();
            }
        } else if (name == pressAction())
            button()->click();
        else
            QAccessibleWidget::doAction(name);
    }

protected:
    QObject *openPopup() const override { return menuOpen() ? menu() : nullptr; }
};

// The button a shown menu belongs to: the button it lies in whose menu it is, else a button its action was given to.
QAbstractButton *ownerOf(QMenu *menu)
{
    if (QAbstractButton *shownFor = menuShownFor(menu))
        return shownFor;
    if (auto *button = qobject_cast<QAbstractButton *>(menu->parentWidget()); button && buttonMenu(button) == menu)
        return button;
    for (QObject *each : menu->menuAction()->associatedObjects()) {
        if (auto *button = qobject_cast<QAbstractButton *>(each); button && buttonMenu(button) == menu)
            return button;
    }
    return nullptr;
}

constexpr char kOwnersName[] = "tessaryMenuNamedByOwner";

// Gives `widget` a face of kind Face: a face of another kind made for it before (Qt's own, or one made before the
// widget became what it is now) is let go.
template<typename Face, typename Widget>
void giveFace(Widget *widget)
{
    QAccessibleInterface *current = QAccessible::queryAccessibleInterface(widget);
    if (current && dynamic_cast<Face *>(current))
        return;
    if (current)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(current));
    QAccessible::registerAccessibleInterface(new Face(widget));
}

// A button's face is the menu button's while it has a menu: made anew when it was made before the menu was given.
void followButtonMenu(QAbstractButton *button)
{
    if (!button || !(buttonMenu(button) || opensOwnMenu(button)) || isSplitButton(button) || qobject_cast<ChipButton *>(button)
        || qobject_cast<PopoverMenu *>(button))
        return;
    giveFace<ButtonMenuAccessible>(button);
}

// A menu without a name or title of its own is named by the button that opened it, afresh at every showing (the
// account's name changes); a name the program gave it stays.
void nameByOwner(QMenu *menu, QAbstractButton *button)
{
    if (!menu->title().isEmpty())
        return;
    const QString given = menu->property(kOwnersName).toString();
    if (!menu->accessibleName().isEmpty() && menu->accessibleName() != given)
        return;
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(button);
    const QString name = face ? face->text(QAccessible::Name) : QString();
    menu->setProperty(kOwnersName, name);
    if (menu->accessibleName() != name)
        menu->setAccessibleName(name);
}

// A menu given to a button after its face was made (a screen reader makes faces as soon as anything changes) is
// found as it is given (the button gets the menu's action) and as it shows: the button's face is made anew as a menu
// button's. A menu that shows is named by its button.
class ShownMenuWatch final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ActionAdded) {
            auto *button = qobject_cast<QAbstractButton *>(watched);
            const QMenu *menu = button ? buttonMenu(button) : nullptr;
            if (menu && static_cast<QActionEvent *>(event)->action() == menu->menuAction())
                followButtonMenu(button);
            return false;
        }
        if (event->type() != QEvent::Show)
            return false;
        auto *menu = qobject_cast<QMenu *>(watched);
        QAbstractButton *button = menu ? ownerOf(menu) : nullptr;
        if (!button)
            return false;
        followButtonMenu(button);
        nameByOwner(menu, button);
        return false;
    }
};

// The open popover a widget anchors (a popover is a window of its anchor's), or none.
Popover *openPopoverOf(const QWidget *anchor)
{
    for (QObject *child : anchor->children()) {
        if (auto *popover = qobject_cast<Popover *>(child); popover && popover->isVisible())
            return popover;
    }
    return nullptr;
}

// A button that opens a popover (the balance, the film picker, a chip): a menu button whose popover is its last
// child while open, named by its own name, else its text, else its tooltip; checked as the button is.
class PopoverAnchorAccessible final : public MenuButtonAccessible {
public:
    explicit PopoverAnchorAccessible(QAbstractButton *button)
        : MenuButtonAccessible(button, QAccessible::ButtonMenu)
    {
    }

    [[nodiscard]] QAbstractButton *button() const { return static_cast<QAbstractButton *>(widget()); }
    [[nodiscard]] Popover *open() const { return openPopoverOf(button()); }

    QString text(QAccessible::Text kind) const override
    {
        if (kind != QAccessible::Name)
            return QAccessibleWidget::text(kind);
        QString name = button()->accessibleName();
        if (name.isEmpty())
            name = QString(button()->text()).remove(QRegularExpression(QStringLiteral("&(?!&)"))).trimmed();
        if (name.isEmpty())
            name = button()->toolTip();
        return name;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = MenuButtonAccessible::state();
        state.pressed = button()->isDown();
        if (button()->isCheckable()) {
            state.checkable = true;
            state.checked = button()->isChecked();
        }
        return state;
    }
    QStringList actionNames() const override
    {
        QStringList names;
        if (button()->isEnabled())
            names << pressAction() << showMenuAction();
        return names + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &name) override
    {
        if (name == pressAction() && button()->isEnabled())
            button()->click();
        else if (name == showMenuAction() && button()->isEnabled() && !open())
            button()->click();
        else
            QAccessibleWidget::doAction(name);
    }

protected:
    QObject *openPopup() const override { return open(); }
};

// A menu of the program as a screen reader meets it: a popup menu listing its entries, as Qt's own face lists them,
// whose parent is where it opens from: the entry of the menu or menu bar that opens a submenu, else the grid's item
// or the button that opened it, else the widget it was made in, all in its window. Qt's own face gives a menu that
// is not a submenu the application as its parent, so that climbing from the menu leaves its window.
class MenuAccessible final : public QAccessibleWidget {
public:
    explicit MenuAccessible(QMenu *menu)
        : QAccessibleWidget(menu, QAccessible::PopupMenu)
    {
    }

    [[nodiscard]] QMenu *menu() const { return static_cast<QMenu *>(widget()); }

    QAccessibleInterface *parent() const override
    {
        QAction *opens = menu()->menuAction();
        for (QObject *each : opens ? opens->associatedObjects() : QList<QObject *>()) {
            auto *holder = qobject_cast<QWidget *>(each);
            if (!holder || holder == menu() || !(qobject_cast<QMenu *>(holder) || qobject_cast<QMenuBar *>(holder))
                || !holder->actions().contains(opens))
                continue;
            // The holder's own entry for it, as the holder lists it.
            if (QAccessibleInterface *face = QAccessible::queryAccessibleInterface(holder)) {
                for (int index = 0; index < face->childCount(); ++index) {
                    if (QAccessibleInterface *entry = face->child(index); entry && entry->object() == opens)
                        return entry;
                }
                return face;
            }
        }
        if (QAccessibleInterface *item = gridItemOfOpenMenu(menu()))
            return item;
        if (QAbstractButton *button = ownerOf(menu()))
            return QAccessible::queryAccessibleInterface(button);
        if (QWidget *holder = menu()->parentWidget())
            return QAccessible::queryAccessibleInterface(holder);
        return QAccessibleWidget::parent();
    }
    int childCount() const override { return int(menu()->actions().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const QList<QAction *> actions = menu()->actions();
        return index >= 0 && index < actions.size() ? QAccessible::queryAccessibleInterface(actions[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child ? int(menu()->actions().indexOf(qobject_cast<QAction *>(child->object()))) : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        QAction *action = menu()->actionAt(menu()->mapFromGlobal(QPoint(x, y)));
        return action && !action->isSeparator() ? QAccessible::queryAccessibleInterface(action) : nullptr;
    }
    QString text(QAccessible::Text kind) const override
    {
        const QString text = QAccessibleWidget::text(kind);
        return text.isEmpty() && kind == QAccessible::Name ? menu()->windowTitle() : text;
    }
};

// A program's push button (and any other button that checks: a mode's pill, a segment) as a screen reader meets it:
// a push button, or while it checks a check box (a radio button where it is one of an exclusive set) checked as it
// is; its actions click it, as the person's click does. Qt's own face toggles a button that checks without a click,
// and the program follows clicks: a pill pressed by a screen reader would read checked beside the one still chosen,
// and nothing would switch. Whether it checks is read at each question (a button may become one after its face).
class ProgramButtonAccessible final : public QAccessibleWidget {
public:
    explicit ProgramButtonAccessible(QAbstractButton *button)
        : QAccessibleWidget(button, QAccessible::PushButton)
    {
    }

    [[nodiscard]] QAbstractButton *button() const { return static_cast<QAbstractButton *>(widget()); }

    QAccessible::Role role() const override
    {
        if (!button()->isCheckable())
            return QAccessible::PushButton;
        if (button()->autoExclusive() || (button()->group() && button()->group()->exclusive()))
            return QAccessible::RadioButton;
        return QAccessible::CheckBox;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.pressed = button()->isDown();
        if (const auto *push = qobject_cast<const QPushButton *>(button()); push && (push->isDefault() || push->autoDefault()))
            state.defaultButton = push->isDefault();
        if (button()->isCheckable()) {
            state.checkable = true;
            state.checked = button()->isChecked();
        }
        return state;
    }
    QString text(QAccessible::Text kind) const override
    {
        QString text = QAccessibleWidget::text(kind);
        if (kind == QAccessible::Name && text.isEmpty())
            text = QString(button()->text()).remove(QRegularExpression(QStringLiteral("&(?!&)"))).trimmed();
        return text;
    }
    QStringList actionNames() const override
    {
        if (!button()->isEnabled())
            return {};
        return button()->isCheckable() ? QStringList{pressAction(), toggleAction()} : QStringList{pressAction()};
    }
    void doAction(const QString &name) override
    {
        // Clicked after the action's answer, as Qt's own face presses.
        if ((name == pressAction() || name == toggleAction()) && button()->isEnabled())
            button()->animateClick();
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }
};

QAccessibleInterface *popoverFactory(const QString &className, QObject *object)
{
    // The program's own tool buttons that open a menu; every other tool button keeps Qt's own interface.
    if (className == QLatin1String("tessary::ChipButton") && static_cast<ChipButton *>(object)->isMenu())
        return new ChipMenuAccessible(static_cast<ChipButton *>(object));
    if (auto *button = qobject_cast<QAbstractButton *>(object); button && (buttonMenu(button) || opensOwnMenu(button))
        && !isSplitButton(button) && !qobject_cast<PopoverMenu *>(button))
        return new ButtonMenuAccessible(button);
    if (className == QLatin1String("QAction")) {
        if (auto *action = static_cast<QAction *>(object); menuOfAction(action) && !onMenuBar(action))
            return new MenuActionAccessible(action);
    }
    if (object && object->isWidgetType()) {
        if (const auto kind = popoverMenuEntryOf(static_cast<QWidget *>(object)))
            return new MenuEntryAccessible(static_cast<QWidget *>(object), *kind);
    }
    if (className == QLatin1String("QMenu"))
        return new MenuAccessible(static_cast<QMenu *>(object));
    if (className == QLatin1String("tessary::Popover"))
        return new PopoverAccessible(static_cast<Popover *>(object));
    if (className == QLatin1String("tessary::PopoverMenu"))
        return new PopoverMenuAccessible(static_cast<PopoverMenu *>(object));
    // The program's buttons click when pressed by their action, whether they check or not: a face is often made
    // as the button is made, before it is made to check (a take's chip, the top bar's Inspector), and a button with
    // Qt's own face that checks would only flip its state. The most derived class is asked first: a kind of button
    // with a face of its own keeps it; check boxes and radio buttons keep Qt's, split buttons and menus their own.
    if (auto *button = qobject_cast<QAbstractButton *>(object); button && className == QLatin1String(object->metaObject()->className())
        && !qobject_cast<QCheckBox *>(button) && !qobject_cast<QRadioButton *>(button) && !isSplitButton(button)
        && !qobject_cast<PopoverMenu *>(button) && !buttonMenu(button) && !opensOwnMenu(button))
        return new ProgramButtonAccessible(button);
    return nullptr;
}

} // namespace

void followPopoverAnchor(QWidget *anchor)
{
    auto *button = qobject_cast<QAbstractButton *>(anchor);
    // A PopoverMenu and a tool button with a menu already list what they open.
    if (!button || qobject_cast<PopoverMenu *>(button) || buttonMenu(button))
        return;
    // Qt's own face of the button is let go (it cannot list a popup window as its child) for one that does.
    giveFace<PopoverAnchorAccessible>(button);
}

void followMenuButton(QAbstractButton *button)
{
    if (!button)
        return;
    button->setProperty(kOpensMenuProperty, true);
    followButtonMenu(button);
}

void followChoiceRow(QAbstractButton *row, bool chosen)
{
    if (!row)
        return;
    row->setProperty(kChoiceRowProperty, chosen ? 2 : 1);
    giveFace<ChoiceRowAccessible>(row);
}

void followChipMenu(ChipButton *chip)
{
    if (!chip || !chip->isMenu())
        return;
    // A face made before the chip became a menu is let go for the menu button's.
    giveFace<ChipMenuAccessible>(chip);
}

void installPopoverAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(popoverFactory);
        qApp->installEventFilter(new ShownMenuWatch(qApp));
        return true;
    }();
    (void)installed;
}

} // namespace tessary
