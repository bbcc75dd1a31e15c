// Menus as a screen reader meets them: a button's menu opens by the button's action and the action returns at once,
// the menu named by its button; a program's menu lists its entries itself, a choice's rows radio items with the
// chosen one checked.
#include "Tessary/ui/ApplicationUi.h"
#include "Tessary/ui/ChipButton.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

using namespace tessary;

namespace {

QAccessibleInterface *faceOf(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// The child of `parent` whose object is `object`, or none.
QAccessibleInterface *childFor(QAccessibleInterface &parent, QObject *object)
{
    for (int index = 0; index < parent.childCount(); ++index) {
        if (QAccessibleInterface *child = parent.child(index); child && child->object() == object)
            return child;
    }
    return nullptr;
}

} // namespace

// "+ Voice" (a tool button given its menu as it is made), "+ Inspo" (given it once its face was made, which Qt's face
// of an instant tool button would never open) and a push button's menu: each opens by ShowMenu and by Press, and the
// action returns while the menu shows, with no event loop of the menu's turning inside it (over the bus the answer
// waits for that loop to end). The menu is the button's child on the tree, named by the button.
TEST(MenuAccessibility, AButtonsMenuOpensByItsActionAtOnceNamedByItsButton)
{
    installApplicationUi(false);
    struct Case {
        const char *name;
        std::function<QAbstractButton *(QWidget *, QMenu *&)> make;
    };
    const Case cases[] = {
        {"a tool button with its menu",
            [](QWidget *parent, QMenu *&menu) {
                auto *button = new QToolButton(parent);
                button->setText(QStringLiteral("Voice"));
                button->setPopupMode(QToolButton::InstantPopup);
                menu = new QMenu(button);
                button->setMenu(menu);
                return button;
            }},
        {"a tool button given its menu after its face",
            [](QWidget *parent, QMenu *&menu) {
                auto *button = new QToolButton(parent);
                button->setText(QStringLiteral("Inspo"));
                button->setPopupMode(QToolButton::InstantPopup);
                (void)faceOf(button);
                menu = new QMenu(button);
                button->setMenu(menu);
                return button;
            }},
        {"a push button with a menu",
            [](QWidget *parent, QMenu *&menu) {
                auto *button = new QPushButton(QStringLiteral("Newest"), parent);
                menu = new QMenu(button);
                button->setMenu(menu);
                return button;
            }},
    };
    for (const Case &c : cases) {
        for (const QString &action : {QAccessibleActionInterface::showMenuAction(), QAccessibleActionInterface::pressAction()}) {
            SCOPED_TRACE(std::string(c.name) + ", " + action.toStdString());
            QWidget window;
            auto *column = new QVBoxLayout(&window);
            QMenu *menu = nullptr;
            QAbstractButton *button = c.make(&window, menu);
            menu->addAction(QStringLiteral("Warm alto"));
            column->addWidget(button);
            window.resize(300, 200);
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            QAccessibleInterface *face = faceOf(button);
            ASSERT_NE(face, nullptr);
            ASSERT_NE(face->actionInterface(), nullptr);
            ASSERT_TRUE(face->actionInterface()->actionNames().contains(action)) << face->actionInterface()->actionNames().join(u',').toStdString();
            // An event loop turning inside the action (the menu's own) closes the menu and says so.
            bool waited = false;
            QTimer::singleShot(0, menu, [&] {
                waited = true;
                menu->close();
            });
            face->actionInterface()->doAction(action);
            EXPECT_FALSE(waited) << "the action waited for the menu";
            EXPECT_TRUE(menu->isVisible());
            QAccessibleInterface *listed = childFor(*faceOf(button), menu);
            ASSERT_NE(listed, nullptr) << "the open menu is the button's child on the tree";
            EXPECT_EQ(listed->role(), QAccessible::PopupMenu);
            EXPECT_EQ(listed->text(QAccessible::Name), button->text());
            EXPECT_TRUE(faceOf(button)->state().expanded);
            menu->close();
            QCoreApplication::processEvents();
        }
    }
}

// A chip's menu lists its entries itself (no unnamed part between): a command is a menu item, the choices radio items
// with only the chosen one checked, a lone check a check item, a heading a text, a divider a separator; each entry's
// parent is the menu, and the menu is named by its chip.
TEST(MenuAccessibility, AChoiceMenuListsItsRowsAsRadioItemsWithTheChosenOneChecked)
{
    installApplicationUi(false);
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *chip = new ChipButton(&window);
    chip->setTitle(QStringLiteral("16:9"));
    chip->setMenuItems([] {
        QList<PopoverMenuItem> items;
        PopoverMenuItem attach;
        attach.title = QStringLiteral("Attach a picture…");
        items << attach;
        for (const char *ratio : {"1:1", "16:9", "9:16"}) {
            PopoverMenuItem choice;
            choice.title = QString::fromLatin1(ratio);
            choice.checked = choice.title == QStringLiteral("16:9");
            if (choice.title == QStringLiteral("1:1")) {
                choice.divider = true;
                choice.section = QStringLiteral("Format");
            }
            items << choice;
        }
        return items;
    });
    column->addWidget(chip);
    auto *toggle = new ChipButton(&window);
    toggle->setTitle(QStringLiteral("Sound"));
    toggle->setMenuItems([] {
        PopoverMenuItem sound;
        sound.title = QStringLiteral("With sound");
        sound.checked = true;
        return QList<PopoverMenuItem>{sound};
    });
    column->addWidget(toggle);
    window.resize(400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    struct Read {
        QAccessible::Role role;
        QString name;
        bool checkable;
        bool checked;
    };
    const auto readMenu = [](ChipButton *opened) {
        std::vector<Read> read;
        QAccessibleInterface *face = faceOf(opened);
        face->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
        EXPECT_TRUE(opened->isMenuOpen());
        QAccessibleInterface *menu = face->childCount() > 0 ? face->child(face->childCount() - 1) : nullptr;
        if (!menu || menu->role() != QAccessible::PopupMenu) {
            ADD_FAILURE() << "no menu under the chip";
            return read;
        }
        EXPECT_EQ(menu->text(QAccessible::Name), opened->title());
        for (int index = 0; index < menu->childCount(); ++index) {
            QAccessibleInterface *entry = menu->child(index);
            EXPECT_EQ(entry->parent()->object(), menu->object());
            EXPECT_EQ(menu->indexOfChild(entry), index);
            read.push_back({entry->role(), entry->text(QAccessible::Name), bool(entry->state().checkable),
                bool(entry->state().checked)});
        }
        opened->setMenuOpen(false);
        return read;
    };
    const std::vector<Read> choices = readMenu(chip);
    const std::vector<std::tuple<QAccessible::Role, QString, bool, bool>> expected = {
        {QAccessible::MenuItem, QStringLiteral("Attach a picture…"), false, false},
        {QAccessible::Separator, QString(), false, false},
        {QAccessible::StaticText, QStringLiteral("Format"), false, false},
        {QAccessible::RadioButton, QStringLiteral("1:1"), true, false},
        {QAccessible::RadioButton, QStringLiteral("16:9"), true, true},
        {QAccessible::RadioButton, QStringLiteral("9:16"), true, false},
    };
    ASSERT_EQ(choices.size(), expected.size());
    for (std::size_t index = 0; index < expected.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(choices[index].role, std::get<0>(expected[index]));
        EXPECT_EQ(choices[index].name, std::get<1>(expected[index]));
        EXPECT_EQ(choices[index].checkable, std::get<2>(expected[index]));
        EXPECT_EQ(choices[index].checked, std::get<3>(expected[index]));
    }
    const std::vector<Read> lone = readMenu(toggle);
    ASSERT_EQ(lone.size(), 1u);
    EXPECT_EQ(lone.front().role, QAccessible::CheckBox);
    EXPECT_TRUE(lone.front().checked);
}
