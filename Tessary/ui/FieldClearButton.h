#pragma once

class QLineEdit;

namespace tessary {

// Shows the field's own clear button (the cross Qt draws at its end once it holds text) and names it for a screen
// reader and the pointer's tooltip: Qt gives it no words of its own.
void showClearButton(QLineEdit &field);

} // namespace tessary
