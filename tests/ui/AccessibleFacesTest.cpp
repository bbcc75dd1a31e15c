// What a screen reader finds of the program's own windows and of a field's clear button.
#include "Tessary/ui/FieldClearButton.h"
#include "Tessary/ui/WindowAccessibility.h"
#include "tests/ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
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
