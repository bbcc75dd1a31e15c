#pragma once

// What a screen reader finds of the windows on show: every control a person can act on (buttons, check boxes,
// fields, menus, list items) read from the accessibility tree, with what is wrong with its name.

#include <QRect>
#include <QString>

#include <vector>

class QWidget;

namespace tessary::gallery {

// A control whose name does not say what it does.
struct AccessibleNameFault {
    QString className; // of the object behind the control ("QToolButton")
    QString objectName;
    QRect geometry; // on the screen
    QString path; // the classes of the widgets it lies in, outermost first
    QString problem; // "has no name", "shares the name \"Play\" with 3 siblings"

    [[nodiscard]] QString describe() const;
};

// Walks the accessibility tree of `root` (a window) and reports every visible control without a name, and every
// group of controls of one parent sharing a role and a name (their rows do not tell them apart). Items of a list or
// table are rows themselves and may share a title. Read-only text is not a field.
[[nodiscard]] std::vector<AccessibleNameFault> accessibleNameFaults(QWidget &root);

// The same for every visible window of the application.
[[nodiscard]] std::vector<AccessibleNameFault> accessibleNameFaultsOfVisibleWindows();

} // namespace tessary::gallery
