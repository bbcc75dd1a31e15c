#pragma once

class QLayout;

namespace tessary {

// Takes every item out of `layout`. Its widgets are hidden at once and deleted on the next turn of the event loop,
// since one of them may be handling the event that asked for the change.
void emptyLayout(QLayout *layout);

} // namespace tessary
