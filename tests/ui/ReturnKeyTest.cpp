/*
 * Checks how a Return press in a text field becomes ignore, new line, send or swallow, and how a
 * wheel event holds off hover for a while. The decision is first run as a plain function over a
 * table, then through a handler installed on a real field, where lambdas count the outcomes and
 * the field's text shows whether a key got through. The scroll guard reads a clock moved by hand,
 * so its limit is hit exactly and without waiting.
 */
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/ui/ReturnKey.h"
#include "Tessary/ui/ScrollGuard.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <QWheelEvent>

using namespace tessary;

TEST(ReturnKeyDecision, FirstRuleThatApplies)
{
    using D = ReturnKeyDecision;
    struct Case {
        Qt::KeyboardModifiers modifiers;
        bool composing;
        bool canSend;
        D decision;
    };
    // The rows with two reasons pin the order of the rules: composing beats Shift, and Control
    // beats Shift. The keypad row sends like a plain Return, because Qt sets that modifier for the
    // number pad's Enter.
    const Case cases[] = {
        {Qt::NoModifier, true, true, D::ignore},
        {Qt::ShiftModifier, true, false, D::ignore},
        {Qt::ControlModifier, false, true, D::ignore},
        {Qt::ControlModifier | Qt::ShiftModifier, false, true, D::ignore},
        {Qt::ShiftModifier, false, true, D::newLine},
        {Qt::AltModifier, false, true, D::newLine},
        {Qt::AltModifier | Qt::ShiftModifier, false, true, D::newLine},
        {Qt::NoModifier, false, true, D::send},
        {Qt::KeypadModifier, false, true, D::send},
        {Qt::NoModifier, false, false, D::swallow},
    };
    for (const Case &c : cases)
        EXPECT_EQ(returnKeyDecision(c.modifiers, c.composing, c.canSend), c.decision)
            << int(c.modifiers) << c.composing << c.canSend;
}

TEST(ReturnKeyHandler, OutcomesOnARealField)
{
    QPlainTextEdit field;
    field.show();
    // Captured by reference, so changing it later changes the answer of the handler already
    // installed.
    bool canSend = true;
    int sends = 0;
    installReturnKeyHandler(&field, [&canSend] { return canSend; }, [&sends] { ++sends; });

    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_EQ(sends, 1);
    EXPECT_EQ(field.toPlainText(), QString());

    // No new-line action: Shift-Return goes on to the field, which breaks the line itself.
    QTest::keyClick(&field, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(sends, 1);
    EXPECT_EQ(field.toPlainText().size(), 1);

    // Nothing to send: swallowed, the field never sees it.
    field.clear();
    canSend = false;
    QTest::keyClick(&field, Qt::Key_Enter);
    // Still the one send from the first press.
    EXPECT_EQ(sends, 0 + 1);
    EXPECT_EQ(field.toPlainText(), QString());

    // An input method composing: the key is the input method's, whatever canSend says.
    canSend = true;
    QInputMethodEvent composing(QStringLiteral("ni"), {});
    QApplication::sendEvent(&field, &composing);
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_EQ(sends, 1);
    // This event carries no preedit text, so delivering it with its commit string ends the
    // composition. The next Return is judged as an ordinary key, and the count goes from 1 to 2.
    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("你"));
    QApplication::sendEvent(&field, &committed);
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_EQ(sends, 2);
}

TEST(ReturnKeyHandler, NewLineActionConsumesTheKey)
{
    QPlainTextEdit field;
    field.show();
    int newLines = 0;
    int sends = 0;
    installReturnKeyHandler(&field, [] { return true; }, [&sends] { ++sends; }, [&newLines] { ++newLines; });
    QTest::keyClick(&field, Qt::Key_Return, Qt::AltModifier);
    QTest::keyClick(&field, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(newLines, 2);
    EXPECT_EQ(sends, 0);
    // Empty text shows that neither press reached the field, unlike Shift-Return in the test
    // above, where no new-line action was given.
    EXPECT_TRUE(field.toPlainText().isEmpty());
    // Control-Return is left to the field even when sending is possible.
    EXPECT_EQ(handleReturnKey(Qt::ControlModifier, false, true, [&sends] { ++sends; }), KeyPressResult::ignored);
    EXPECT_EQ(sends, 0);
}

TEST(SubmitOnReturnHint, ShowsTheKeyHint)
{
    SubmitOnReturnHint hint;
    EXPECT_EQ(hint.text(), QStringLiteral("↩ Send · ⇧↩ New line"));
}

TEST(ScrollGuard, HoverIsIgnoredStrictlyWithinFourTenthsAfterAWheelEvent)
{
    TestClock clock;
    ScrollGuard guard(clock);
    EXPECT_TRUE(guard.allowsHover());
    EXPECT_FALSE(guard.lastScroll().has_value());

    QWidget area;
    area.resize(100, 100);
    area.show();
    // The guard was given only the clock, so it has to notice a wheel event on a widget it was
    // never told about.
    QWheelEvent wheel(QPointF(10, 10), area.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&area, &wheel);
    ASSERT_EQ(guard.lastScroll(), clock.now());
    clock.advance(std::chrono::milliseconds(390));
    EXPECT_FALSE(guard.allowsHover());
    clock.advance(std::chrono::milliseconds(10));
    EXPECT_TRUE(guard.allowsHover()); // exactly 0.4 s
    clock.advance(std::chrono::milliseconds(10));
    EXPECT_TRUE(guard.allowsHover());

    // The static form takes both times as arguments; no last scroll at all allows hover.
    const auto now = clock.now();
    EXPECT_FALSE(ScrollGuard::allowsHover(now - std::chrono::milliseconds(390), now));
    EXPECT_TRUE(ScrollGuard::allowsHover(now - std::chrono::milliseconds(410), now));
    EXPECT_TRUE(ScrollGuard::allowsHover(std::nullopt, now));
}
