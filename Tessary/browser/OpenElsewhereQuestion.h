#pragma once

#include <QCoroTask>
#include <QUrl>

namespace tessary {

// Asks the person, in a window-modal box over the active window, whether a mailto: or tel: address of their page
// may go to the application the system keeps for it; Cancel is the default, and a box closed without an answer is
// a no. Named "openElsewhereQuestion".
QCoro::Task<bool> askToOpenElsewhere(QUrl address);

} // namespace tessary
