#pragma once

// Typing into a field of another service's tool sheet as a person would: a JSON box's text, a number's text, a list's
// rows, a choice by its value, a line's text. For the sheet's tests and its benchmark.
#include "Tessary/tools/runs/ProviderFieldControls.h"
#include "Tessary/tools/runs/ThirdPartyToolSheet.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace tessary::test {

inline void typeIntoField(const ThirdPartyToolSheet &sheet, const QString &name, const QString &typed)
{
    QWidget *control = sheet.fieldControl(name);
    if (auto *box = qobject_cast<QPlainTextEdit *>(control))
        box->setPlainText(typed);
    else if (auto *number = qobject_cast<ProviderNumberField *>(control))
        number->editor()->setText(typed);
    else if (auto *list = qobject_cast<ProviderListField *>(control)) {
        // One row a line of what is typed, rows added as needed.
        const QStringList rows = typed.split(u'\n');
        while (list->lines().size() < std::size_t(rows.size()))
            list->addRow();
        for (qsizetype row = 0; row < rows.size(); ++row)
            list->lines()[std::size_t(row)]->setText(rows[row]);
    }
    else if (auto *menu = qobject_cast<QComboBox *>(control))
        menu->setCurrentIndex(menu->findData(typed));
    else if (auto *line = qobject_cast<QLineEdit *>(control))
        line->setText(typed);
}

} // namespace tessary::test
