#pragma once

// The rows of a chip's menu as a person reads them, and a choice among them.
#include "Tessary/ui/ChipButton.h"

#include <QCoreApplication>
#include <QStringList>

namespace tessary::test {

// The titles of the chip's menu rows, "✓ " before the one marked.
inline QStringList chipMenuTitles(ChipButton *chip)
{
    chip->setMenuOpen(true);
    QStringList titles;
    for (PopoverMenuRow *row : chip->menuRows())
        titles.append((row->checkMark().value_or(false) ? QStringLiteral("✓ ") : QString()) + row->text());
    chip->setMenuOpen(false);
    return titles;
}

// Opens the chip's menu and clicks the row titled `title`; the action runs on the next turns of the event loop.
inline void chooseInChipMenu(ChipButton *chip, const QString &title)
{
    chip->setMenuOpen(true);
    for (PopoverMenuRow *row : chip->menuRows()) {
        if (row->text() == title)
            row->click();
    }
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
}

} // namespace tessary::test
