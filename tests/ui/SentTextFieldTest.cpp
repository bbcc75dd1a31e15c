// A field whose text is sent takes what is pasted or dropped into it up to twice the limit of what it sends: a pasted
// megabyte would take the window for minutes to lay out. A text a little over the limit stays whole.
#include "Tessary/ui/SentTextField.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>

using namespace tessary;

TEST(SentTextField, WhatIsPastedIsCutAtTwiceTheLimitAndNeverInsideACharacter)
{
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units
    struct Case {
        const char *name;
        QString inserted;
        qsizetype kept;
        QString taken;
    };
    const Case cases[] = {
        {"within the room", QStringLiteral("abc"), 5, QStringLiteral("abc")},
        {"exactly the room", QStringLiteral("abcde"), 5, QStringLiteral("abcde")},
        {"past the room", QStringLiteral("abcdefg"), 5, QStringLiteral("abcde")},
        {"no room left", QStringLiteral("abc"), 10, QString()},
        {"more kept than the field holds", QStringLiteral("abc"), 12, QString()},
        {"a pair at the edge stays whole or out", QStringLiteral("abcd") + face, 5, QStringLiteral("abcd")},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(fittingInsertion(test.inserted, test.kept, 10), test.taken);
    }

    // Through the clipboard, as a person pastes: a megabyte into a field that sends 10,000 characters.
    SentTextField field(10'000);
    field.resize(400, 120);
    field.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&field));
    EXPECT_EQ(field.mostHeld(), 20'000);
    QApplication::clipboard()->setText(QString(1'048'576, u'x'));
    QTest::keySequence(&field, QKeySequence::Paste);
    EXPECT_EQ(field.toPlainText().size(), 20'000);
    // A paste over a selection counts what it replaces as room.
    field.selectAll();
    QApplication::clipboard()->setText(QString(12'000, u'y'));
    QTest::keySequence(&field, QKeySequence::Paste);
    EXPECT_EQ(field.toPlainText(), QString(12'000, u'y')) << "a text a little over the limit stays whole";
    // Typing is never cut.
    field.moveCursor(QTextCursor::End);
    QApplication::clipboard()->setText(QString(9'000, u'z'));
    QTest::keySequence(&field, QKeySequence::Paste);
    EXPECT_EQ(field.toPlainText().size(), 20'000);
    QTest::keyClicks(&field, QStringLiteral("ok"));
    EXPECT_EQ(field.toPlainText().size(), 20'002);
}
