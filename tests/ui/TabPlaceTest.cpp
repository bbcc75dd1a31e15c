// A part put in place after its page was made is reached by Tab where the page shows it.
#include "Tessary/ui/TabPlace.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace tessary;

namespace {

// The names of the stops Tab meets from `first` until it comes back to it.
QStringList tabWalk(QWidget *first)
{
    QStringList names;
    QWidget *at = first;
    for (int step = 0; step < 20; ++step) {
        names << at->objectName();
        at = at->nextInFocusChain();
        while (at != first && !(at->focusPolicy() & Qt::TabFocus))
            at = at->nextInFocusChain();
        if (at == first)
            break;
    }
    return names;
}

} // namespace

// The page's column: a field, a slot filled later, a button made before the slot's part, and a strip made after
// everything but put above the button. Each takes its Tab place as the column shows it, not in the order made.
TEST(TabPlace, APartAddedToALayoutLaterIsReachedWhereTheLayoutPutsIt)
{
    QWidget page;
    auto *column = new QVBoxLayout(&page);
    auto *field = new QLineEdit(&page);
    field->setObjectName(QStringLiteral("field"));
    column->addWidget(field);
    auto *slot = new QVBoxLayout;
    column->addLayout(slot);
    auto *last = new QPushButton(QStringLiteral("Last"), &page);
    last->setObjectName(QStringLiteral("last"));
    column->addWidget(last);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

    // A shelf that comes once the page is on show, into the slot above the button.
    auto *shelf = new QWidget(&page);
    auto *row = new QHBoxLayout(shelf);
    for (const char *name : {"first tile", "second tile"}) {
        auto *tile = new QPushButton(QString::fromLatin1(name), shelf);
        tile->setObjectName(QString::fromLatin1(name));
        row->addWidget(tile);
    }
    slot->addWidget(shelf);
    takeTabPlace(shelf);
    // A strip made after the shelf, inserted between the field and the slot.
    auto *strip = new QPushButton(QStringLiteral("Continue"), &page);
    strip->setObjectName(QStringLiteral("continue"));
    column->insertWidget(1, strip);
    takeTabPlace(strip);

    EXPECT_EQ(tabWalk(field),
        (QStringList{QStringLiteral("field"), QStringLiteral("continue"), QStringLiteral("first tile"),
            QStringLiteral("second tile"), QStringLiteral("last")}));
}
