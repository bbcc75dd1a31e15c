#pragma once

class QLayout;
class QWidget;

namespace tessary {

// Takes every item out of `layout` as emptyLayout does (its widgets hidden at once, deleted on the next turn of the
// event loop), all but `kept`, which stays as it is for its caller to lay out again (none: every widget goes).
void emptyLayoutKeeping(QLayout *layout, QWidget *kept);

} // namespace tessary
