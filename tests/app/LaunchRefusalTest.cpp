// The window by which a launch that cannot go on says why: the sentence, one OK button that closes it, and no parent
// (no other window of the program is there).
#include "Tessary/app/LaunchRefusal.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

TEST(LaunchRefusal, TheWindowShowsTheSentenceAndOkClosesIt)
{
    const QString sentence = QStringLiteral("Vemaris is already running with this folder (/home/a/.local/share/x); this "
                                            "copy ends without changing anything.");
    QPointer<QMessageBox> window = showLaunchRefusal(sentence);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.data()));
    EXPECT_EQ(window->parentWidget(), nullptr);
    EXPECT_EQ(window->text(), sentence);
    EXPECT_EQ(window->buttons().size(), 1);
    auto *ok = window->findChild<QPushButton *>(QStringLiteral("launchRefusal.ok"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    QSignalSpy finished(window.data(), &QDialog::finished);
    ok->click();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(waitUntil([&] { return window.isNull(); })) << "the window goes once closed";
}
