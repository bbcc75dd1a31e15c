#pragma once

#include <QString>
#include <QWidget>

namespace tessary {

// An icon-only control says what it does in the same words twice: in its tooltip for the pointer, and as its
// accessible name for a screen reader (which reads no tooltip as a name).
inline void setControlName(QWidget &control, const QString &name)
{
    control.setToolTip(name);
    control.setAccessibleName(name);
}

} // namespace tessary
