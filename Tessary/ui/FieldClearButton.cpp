#include "Tessary/ui/FieldClearButton.h"

#include "Tessary/config/LocalizedText.h"

#include <QAction>
#include <QLineEdit>
#include <QToolButton>

namespace tessary {

void showClearButton(QLineEdit &field)
{
    field.setClearButtonEnabled(true);
    const QString name = applicationText(QStringLiteral("Clear"));
    // Qt makes the button for an action of the field; the button takes its words from that action.
    for (QAction *action : field.findChildren<QAction *>(QStringLiteral("_q_qlineeditclearaction"),
             Qt::FindDirectChildrenOnly)) {
        action->setText(name);
        action->setToolTip(name);
        for (QToolButton *button : field.findChildren<QToolButton *>(Qt::FindDirectChildrenOnly)) {
            if (button->defaultAction() == action)
                button->setAccessibleName(name);
        }
    }
}

} // namespace tessary
