#pragma once

// What the walk through the program's places and the journeys through it share: the program on the seeded stand-in
// in real time, as a person runs it, and what a person reads and presses in its window.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/PlaceUnavailableView.h"
#include "Tessary/app/Program.h"
#include "Tessary/media/FrameGrabber.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ChipButton.h"
#include "Tessary/ui/PopoverMenu.h"
#include "tests/app/service/ProgramOnStandIn.h"


#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QTest>

namespace tessary::test::journeys {


// The texts a person reads in `view` now: its shown labels and buttons.
inline QStringList shownTexts(const QWidget &view)
{
    QStringList texts;
    for (const QLabel *label : view.findChildren<QLabel *>()) {
        if (label->isVisibleTo(&view) && !label->text().trimmed().isEmpty())
            texts.append(label->text());
    }
    for (const QAbstractButton *button : view.findChildren<QAbstractButton *>()) {
        if (button->isVisibleTo(&view) && !button->text().trimmed().isEmpty())
            texts.append(button->text());
    }
    return texts;
}

// What reads as a failure, a stand-in for a view, or a part that never came.
inline const QRegularExpression kFailure(QStringLiteral(
    "did not answer|could not|couldn.t|can.t be played|(?<!started or )failed|went wrong|cannot open|not offered|not available|Try again|Loading"),
    QRegularExpression::CaseInsensitiveOption);

inline QStringList failures(const QWidget &view)
{
    return shownTexts(view).filter(kFailure);
}

inline bool shows(const QWidget &view, const QString &text)
{
    return !shownTexts(view).filter(text, Qt::CaseSensitive).isEmpty();
}

// The place's view is shown, is its own (not the notice of a place that cannot open), reads the seeded `text` and
// no failure.
inline void expectOwnView(const QWidget *view, const char *className, const QString &seeded)
{
    ASSERT_NE(view, nullptr);
    EXPECT_STREQ(view->metaObject()->className(), className);
    EXPECT_EQ(qobject_cast<const PlaceUnavailableView *>(view), nullptr);
    EXPECT_TRUE(waitUntil([&] { return shows(*view, seeded) && failures(*view).isEmpty(); }, std::chrono::seconds(15)))
        << "wanted " << seeded.toStdString() << "; failures: " << failures(*view).join(QStringLiteral(" | ")).toStdString()
        << "; shown: " << shownTexts(*view).mid(0, 30).join(QStringLiteral(" | ")).toStdString();
}

// Keys pressed as the desktop delivers them to the window in front, so that the menus' shortcuts take them.
inline void press(QWidget &window, const QKeySequence &keys)
{
    for (int index = 0; index < keys.count(); ++index)
        QTest::keyClick(window.windowHandle(), keys[index].key(), keys[index].keyboardModifiers());
}

struct SchemeGuard {
    ~SchemeGuard() { Appearance::instance().setColorScheme(ColorScheme::dark); }
};

// The program after the walk: it closes as a person quits it, and what was still on its way ends with it (a read
// racing its real time limit finishes once the loop runs on), so nothing of it is left when the test ends.
struct RealTimeProgram : StartedProgramOnStandIn {
    ~RealTimeProgram()
    {
        program.reset();
        QTest::qWait(500);
#ifdef TESSARY_TEST_HOOKS
        mediacache::FrameGrabber::setSystemCAFileForTesting({});
#endif
    }
};

// A stand-in that links its seed's media on its https listener (the walks' own) has a test CA of its own: in the test
// build every network of the process, the shared media downloads' too, trusts that CA, and so do the clips read
// straight from the service (a scene card's filmstrip before its clip is downloaded); `RealTimeProgram` forgets the
// CA again as the program ends. The journeys' stand-in links them on its plain http listener, as the one `make run`
// starts, and the build a person runs never trusts the CA.
inline void trustStandIn(const QAService &qa)
{
#ifdef TESSARY_TEST_HOOKS
    QSslConfiguration::setDefaultConfiguration(qa.sslConfigurationTrustingTestCa());
    mediacache::FrameGrabber::setSystemCAFileForTesting(qa.caFile());
#else
    (void)qa;
#endif
}

// Every wait and limit of the program the real one: the real clock, sleeper and boot clock.
inline void useRealTime(AppEnvironment &environment)
{
    environment.clock = std::shared_ptr<Clock>(&systemClock(), [](Clock *) {});
    environment.sleeper = std::shared_ptr<Sleeper>(&systemSleeper(), [](Sleeper *) {});
    environment.bootClock = std::shared_ptr<Clock>(&bootClock(), [](Clock *) {});
}

// The first launch's question whether usage may be shared, answered "no" as a person answers it, once it comes
// within `wait` (`shownInstead` says what was on show when it does not); the window is in front again after it.
inline void declineUsageQuestion(MainWindow &window, std::chrono::milliseconds wait,
    const std::function<std::string()> &shownInstead = {})
{
    QMessageBox *question = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        question = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        return question != nullptr;
    }, wait)) << "no usage question; shown instead: " << (shownInstead ? shownInstead() : std::string());
    QAbstractButton *no = nullptr;
    for (QAbstractButton *button : question->buttons()) {
        const QMessageBox::ButtonRole role = question->buttonRole(button);
        if (role == QMessageBox::RejectRole || role == QMessageBox::NoRole)
            no = button;
    }
    ASSERT_NE(no, nullptr);
    QTest::mouseClick(no, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([] { return QApplication::activeModalWidget() == nullptr; }, std::chrono::seconds(5)));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

// The program on the seeded stand-in in real time, as a person runs it: every wait and limit is the real one.
// `steer` sets the stand-in's knobs after its seed; a `prepare` the test set still changes the environment.
inline void startInRealTime(RealTimeProgram &started, const std::function<void(QAService &)> &steer = {})
{
    trustStandIn(started.qa);
    started.prepare = [extra = started.prepare](AppEnvironment &environment) {
        useRealTime(environment);
        if (extra)
            extra(environment);
    };
    started.start(steer);
    // The person's keys go to the window in front.
    started.window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&started.window()));
    ASSERT_NO_FATAL_FAILURE(declineUsageQuestion(started.window(), std::chrono::seconds(10)));
}

// The row of the chip's menu whose title begins with `title`, chosen as a person clicks the chip and then the row.
inline void chooseFromChipMenu(ChipButton &chip, const QString &title)
{
    QTest::mouseClick(&chip, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return chip.isMenuOpen() && !chip.menuRows().isEmpty(); }, std::chrono::seconds(5)));
    PopoverMenuRow *chosen = nullptr;
    for (PopoverMenuRow *row : chip.menuRows()) {
        if (row->text().startsWith(title))
            chosen = row;
    }
    ASSERT_NE(chosen, nullptr) << title.toStdString();
    QTest::mouseClick(chosen, Qt::LeftButton);
}

inline QAction *menuAction(MainWindow &window, const QString &name)
{
    for (QAction *menu : window.menuBar()->actions()) {
        if (!menu->menu())
            continue;
        for (QAction *action : menu->menu()->actions()) {
            if (action->objectName() == name)
                return action;
        }
    }
    return nullptr;
}

} // namespace tessary::test::journeys
