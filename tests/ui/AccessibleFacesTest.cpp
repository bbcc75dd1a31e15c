// What a screen reader finds of the program's own windows and of a field's clear button.
#include "Tessary/ui/FieldClearButton.h"
#include "Tessary/ui/WindowAccessibility.h"
#include "tests/ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

using namespace tessary;
using namespace tessary::test;

namespace {

QAccessible::Role roleOf(QWidget &widget)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&widget);
    return face ? face->role() : QAccessible::NoRole;
}

} // namespace

// A window whose class comes straight from QWidget is a window named by its title; the same class inside another
// widget, or as a popup, stays what Qt makes of it.
TEST(AccessibleFaces, AProgramWindowIsAWindowNamedByItsTitle)
{
    installWindowAccessibility();
    PlainPanel window;
    window.setWindowTitle(QStringLiteral("Settings"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(roleOf(window), QAccessible::Window);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&window)->text(QAccessible::Name), QStringLiteral("Settings"));

    auto *part = new PlainPanel(&window);
    EXPECT_EQ(roleOf(*part), QAccessible::Client);

    PlainPanel popup(nullptr, Qt::Popup);
    EXPECT_NE(roleOf(popup), QAccessible::Window);
}

// What a widget is to a screen reader is what it is when asked: a field or a panel made without a parent (a window
// for that moment) whose face was asked then, and put in a window later, is a field or a part there, never a window.
TEST(AccessibleFaces, AWidgetMadeWithoutAParentAndPutInPlaceIsNoWindow)
{
    installWindowAccessibility();
    PlainPanel window;
    window.setWindowTitle(QStringLiteral("Films"));
    auto *field = new QLineEdit;
    auto *panel = new PlainPanel;
    // The faces made while each is a window of its own (as a screen reader listening makes them on any change).
    EXPECT_EQ(roleOf(*field), QAccessible::EditableText);
    EXPECT_EQ(roleOf(*panel), QAccessible::Window);
    field->setParent(&window);
    panel->setParent(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(roleOf(*field), QAccessible::EditableText);
    EXPECT_EQ(roleOf(*panel), QAccessible::Client);
    EXPECT_EQ(roleOf(window), QAccessible::Window);
    // Taken out again and shown on its own, the panel is a window once more.
    panel->setParent(nullptr);
    EXPECT_EQ(roleOf(*panel), QAccessible::Window);
    delete panel;
}

// A frame is never read as a window's "frame" inside one: a divider or a bar is a separator (as its size changes), a
// frame holding parts is a part; a label stays a label.
TEST(AccessibleFaces, AFrameIsASeparatorOrAPartNeverAFrame)
{
    installWindowAccessibility();
    PlainPanel window;
    window.setWindowTitle(QStringLiteral("Films"));
    auto *bar = new QFrame(&window);
    bar->setFixedSize(1, 44);
    auto *line = new QFrame(&window);
    line->setFrameShape(QFrame::HLine);
    auto *box = new QFrame(&window);
    box->resize(200, 80);
    new QLabel(QStringLiteral("Mine"), box);
    auto *label = new QLabel(QStringLiteral("Mine"), &window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(roleOf(*bar), QAccessible::Separator);
    EXPECT_EQ(roleOf(*line), QAccessible::Separator);
    EXPECT_EQ(roleOf(*box), QAccessible::Client);
    EXPECT_EQ(roleOf(*label), QAccessible::StaticText);
    // The same face follows the frame: a bar grown into a panel is a part.
    bar->setFixedSize(200, 44);
    EXPECT_EQ(roleOf(*bar), QAccessible::Client);
}

// The cross Qt draws in a field is read as "Clear", hidden while the field is empty and shown once it holds text.
TEST(AccessibleFaces, AFieldsClearButtonIsNamed)
{
    QLineEdit field;
    showClearButton(field);
    field.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&field));
    const QList<QToolButton *> buttons = field.findChildren<QToolButton *>();
    ASSERT_EQ(buttons.size(), 1);
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(buttons.front());
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Clear"));
    EXPECT_EQ(buttons.front()->toolTip(), QStringLiteral("Clear"));
    field.setText(QStringLiteral("rain"));
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Clear"));
    EXPECT_TRUE(field.isClearButtonEnabled());
}
