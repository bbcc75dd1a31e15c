/*
 * Gives a button equal fixed sides and a hand cursor.
 */
#include "Tessary/ui/RoundButtonSetup.h"

#include <QAbstractButton>

namespace tessary {

void setUpRoundButton(QAbstractButton &button, int side)
{
    button.setFixedSize(side, side);
    button.setCursor(Qt::PointingHandCursor);
    // Tab reaches the button, but a click does not take focus.
    button.setFocusPolicy(Qt::TabFocus);
}

} // namespace tessary
