#pragma once

#include <QAbstractButton>
#include <QMessageBox>

namespace tessary {

// The button of `box` whose text is `title`; none without a box or such a button.
[[nodiscard]] inline QAbstractButton *messageBoxButton(const QMessageBox *box, const QString &title)
{
    if (!box)
        return nullptr;
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == title)
            return button;
    }
    return nullptr;
}

} // namespace tessary
