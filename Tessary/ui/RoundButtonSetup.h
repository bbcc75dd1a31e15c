#pragma once

class QAbstractButton;

namespace tessary {

// Sets up a small round button that paints itself: `side` × `side` px, the pointing hand over it, reached by Tab (a
// click leaves the keyboard focus where it was).
void setUpRoundButton(QAbstractButton &button, int side);

} // namespace tessary
