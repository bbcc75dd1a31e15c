// A field whose text is sent takes what is pasted or dropped into it up to twice the limit of what it sends: a pasted
// megabyte would take the window for minutes to lay out. A text a little over the limit stays whole.
#include "Tessary/ui/SentTextField.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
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

// What was cut is known to the field until its text fits again, and is said before the limit's sentence; the one-line
// field holds every road a paste comes by (keys, its menu, a drop) to the same rule.
TEST(SentTextField, ACutPasteIsKeptUntilTheTextFitsAndSaidBeforeTheLimit)
{
    const QString format = QString::fromUtf8(kPasteCutFormat);
    EXPECT_EQ(pasteCutText(PasteCut{20'000, 1'048'576}, format, QStringLiteral("en")),
        QStringLiteral("Only the first 20,000 of 1,048,576 characters were pasted."));
    EXPECT_EQ(afterPasteCut(QStringLiteral("The message is too long: 20,000 of 10,000 characters."), PasteCut{20'000, 1'048'576},
                  format, QStringLiteral("de")),
        QStringLiteral("Only the first 20.000 of 1.048.576 characters were pasted. The message is too long: 20,000 of 10,000 "
                       "characters."));
    EXPECT_EQ(afterPasteCut(std::nullopt, PasteCut{20, 30}, format, QStringLiteral("en")), std::nullopt);
    EXPECT_EQ(afterPasteCut(QStringLiteral("Too long."), std::nullopt, format, QStringLiteral("en")), QStringLiteral("Too long."));

    SentTextField field(5);
    field.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&field));
    std::optional<PasteCut> heard;
    QObject::connect(&field, &QPlainTextEdit::textChanged, &field, [&] { heard = field.pasteCut(); });
    const QString faces = QString::fromUtf8("\xF0\x9F\x98\x80").repeated(30); // 60 UTF-16 units
    QApplication::clipboard()->setText(faces);
    QTest::keySequence(&field, QKeySequence::Paste);
    EXPECT_EQ(field.pasteCut(), (PasteCut{5, 30})) << "characters, not UTF-16 units";
    EXPECT_EQ(heard, field.pasteCut()) << "known before the change is heard";
    EXPECT_EQ(pasteCutOf(&field), field.pasteCut());
    // A later change that leaves the text within the limit ends what the cut says; one over it keeps it.
    QApplication::clipboard()->setText(QString(100, u'x'));
    QTest::keySequence(&field, QKeySequence::Paste);
    EXPECT_EQ(field.pasteCut(), (PasteCut{0, 100})) << "the field was full";
    field.setPlainText(QString(8, u'x'));
    EXPECT_TRUE(field.pasteCut());
    QTest::keyClick(&field, Qt::Key_Backspace);
    EXPECT_TRUE(field.pasteCut());
    field.setPlainText(QStringLiteral("short"));
    EXPECT_FALSE(field.pasteCut());
    QApplication::clipboard()->setText(QStringLiteral("fits"));
    QTest::keySequence(&field, QKeySequence::Paste);
    EXPECT_FALSE(field.pasteCut()) << "a paste that fits is no cut";

    SentLineField line(10);
    line.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&line));
    EXPECT_EQ(line.mostHeld(), 20);
    QApplication::clipboard()->setText(QString(1'000, u'x'));
    QTest::keySequence(&line, QKeySequence::Paste);
    EXPECT_EQ(line.text(), QString(20, u'x'));
    EXPECT_EQ(line.pasteCut(), (PasteCut{20, 1'000}));
    line.clear();
    EXPECT_FALSE(line.pasteCut());
    // The menu's Paste.
    line.setText(QStringLiteral("abcde"));
    QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, QPoint(2, 2), line.mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(&line, &menuEvent);
    auto *menu = QApplication::activePopupWidget() ? qobject_cast<QMenu *>(QApplication::activePopupWidget()) : nullptr;
    ASSERT_NE(menu, nullptr);
    QAction *pasteAction = nullptr;
    for (QAction *action : menu->actions()) {
        if (action->text().startsWith(QLatin1String("&Paste")))
            pasteAction = action;
    }
    ASSERT_NE(pasteAction, nullptr);
    pasteAction->trigger();
    menu->close();
    EXPECT_EQ(line.text().size(), 20);
    EXPECT_EQ(line.pasteCut(), (PasteCut{15, 1'000}));
    // A drop.
    line.clear();
    QMimeData dragged;
    dragged.setText(QString(50, u'y'));
    QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&line, &enter);
    QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&line, &drop);
    EXPECT_EQ(line.text(), QString(20, u'y'));
    EXPECT_EQ(line.pasteCut(), (PasteCut{20, 50}));
    // Typing is never cut.
    line.end(false);
    QTest::keyClicks(&line, QStringLiteral("ok"));
    EXPECT_EQ(line.text().size(), 22);
}

// The line under a sent field: nothing below four fifths of the limit, the count from there, and over the limit the
// field's sentence after the cut of what was pasted, through the interface language's tables.
TEST(SentTextField, TheCountUnderAFieldSaysItsLimitAndTheCut)
{
    SentTextField field(10);
    QStringList asked;
    SentTextCount count(&field, 10,
        [&](const QString &english) {
            asked << english;
            return english;
        },
        QStringLiteral("The prompt is too long: %1 of %2 characters."));
    field.show();
    EXPECT_TRUE(count.isHidden());
    EXPECT_TRUE(count.holds());
    field.setPlainText(QString(8, u'w'));
    EXPECT_FALSE(count.isHidden());
    EXPECT_EQ(count.text(), QStringLiteral("8 / 10"));
    EXPECT_EQ(count.accessibleName(), QStringLiteral("Characters 8 / 10"));
    field.setPlainText(QString(11, u'w'));
    EXPECT_EQ(count.text(), QStringLiteral("The prompt is too long: 11 of 10 characters."));
    EXPECT_FALSE(count.holds());
    field.clear();
    QApplication::clipboard()->setText(QString(1'048'576, u'x'));
    field.setFocus();
    QTest::keySequence(&field, QKeySequence::Paste);
    EXPECT_EQ(count.text(),
        QStringLiteral("Only the first 20 of 1,048,576 characters were pasted. The prompt is too long: 20 of 10 characters."));
    EXPECT_TRUE(asked.contains(QString::fromUtf8(kPasteCutFormat)));
    EXPECT_TRUE(asked.contains(QStringLiteral("The prompt is too long: %1 of %2 characters.")));
}

// Files dropped on a field, as a file manager drops them, are no words: the field does not take the drop (the view
// around it does, attaching them) and its text stays; words dropped, and a link to a page, are taken.
TEST(SentTextField, FilesDroppedAreLeftToTheViewAroundIt)
{
    struct Drop {
        const char *given;
        QList<QUrl> urls;
        QString text;
        bool taken;
    };
    const Drop drops[] = {
        {"a file", {QUrl::fromLocalFile(QStringLiteral("/tmp/good.mp4"))}, QString(), false},
        {"two files", {QUrl::fromLocalFile(QStringLiteral("/tmp/a.png")), QUrl::fromLocalFile(QStringLiteral("/tmp/b.png"))},
            QStringLiteral("/tmp/a.png\n/tmp/b.png"), false},
        {"a page's link", {QUrl(QStringLiteral("https://example.com/harbour"))}, QString(), true},
        {"words", {}, QStringLiteral("harbour at dusk"), true},
    };
    for (const Drop &given : drops) {
        SCOPED_TRACE(given.given);
        SentTextField field(100);
        field.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&field));
        QMimeData dragged;
        if (!given.urls.isEmpty())
            dragged.setUrls(given.urls);
        if (!given.text.isEmpty())
            dragged.setText(given.text);
        const QPoint at = field.viewport()->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(field.viewport(), &enter);
        EXPECT_EQ(enter.isAccepted(), given.taken);
        if (!given.taken) {
            EXPECT_TRUE(field.toPlainText().isEmpty());
            continue;
        }
        QDropEvent drop(QPointF(at), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(field.viewport(), &drop);
        EXPECT_FALSE(field.toPlainText().isEmpty());
    }
}
