/*
 * Shows a bare main window, checks its title, minimum size and title label, then closes it.
 */
#include "Tessary/app/MainWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>

using namespace tessary;

TEST(MainWindow, OpensOffscreenWithTheProgramName)
{
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Tessary"));
    // These are lower bounds, so a larger minimum passes.
    EXPECT_GE(window.minimumWidth(), 680);
    EXPECT_GE(window.minimumHeight(), 600);
    // Found by object name, so renaming the label breaks this lookup.
    auto *title = window.findChild<QLabel *>(QStringLiteral("titleLabel"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Tessary"));
    window.setStatusText(QStringLiteral("Connecting…"));
    window.close();
    EXPECT_FALSE(window.isVisible());
}
