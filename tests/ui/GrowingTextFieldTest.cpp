// The growing text field: its height follows the lines its text takes (typed breaks and wrapped lines alike) up to
// its most lines, then it keeps that height and scrolls; it shrinks back when the text goes.
#include "Tessary/ui/GrowingTextField.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTest>

using namespace tessary;

namespace {

// Lets the queued fits run.
void settle()
{
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
}

} // namespace

TEST(GrowingTextField, GrowsWithItsLinesUpToItsMostThenScrolls)
{
    QWidget window;
    window.resize(400, 600);
    auto *field = new GrowingTextField(8, 10'000, &window);
    field->setGeometry(0, 0, 300, field->height());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    settle();
    const int oneLine = field->height();
    const int line = QFontMetrics(field->font()).lineSpacing();

    struct Case {
        const char *name;
        QString text;
        int lines;
    };
    const QString twelve = QStringList(12, QStringLiteral("line")).join(u'\n');
    const Case cases[] = {
        {"empty", QString(), 1},
        {"three typed lines", QStringLiteral("one\ntwo\nthree"), 3},
        {"a blank line counts", QStringLiteral("one\n\nthree"), 3},
        {"eight lines", QStringList(8, QStringLiteral("line")).join(u'\n'), 8},
        {"twelve lines stop at eight", twelve, 8},
        {"one line again", QStringLiteral("short"), 1},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        field->setPlainText(each.text);
        settle();
        EXPECT_EQ(field->height(), oneLine + (each.lines - 1) * line);
        const bool scrolls = field->lineCount() > 8;
        EXPECT_EQ(field->verticalScrollBarPolicy(), scrolls ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        if (scrolls)
            EXPECT_GT(field->verticalScrollBar()->maximum(), 0) << "the lines beyond the eighth are reached by scrolling";
    }

    // One long paragraph wraps at the field's width: its lines count, and a wider field takes fewer.
    field->setPlainText(QStringList(30, QStringLiteral("lighthouse")).join(u' '));
    settle();
    const int wrapped = field->height();
    EXPECT_GT(wrapped, oneLine + line);
    field->setGeometry(0, 0, 390, field->height());
    settle();
    EXPECT_LT(field->height(), wrapped);
}
