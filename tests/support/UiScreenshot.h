#pragma once

#include <QString>

class QWidget;

namespace tessary::test {

// For a view's own widget test: when TESSARY_UI_SCREENSHOTS names a folder (as `make screens` has it name
// build/screens/), writes a picture of `widget` as it is drawn now to <folder>/<name>.png, so a state the gallery
// of screens cannot reach (an open menu, a trim under way) appears on its contact sheet. `name` keeps letters,
// digits, "-", "_" and "."; anything else becomes "_". A widget never laid out is first given its preferred size.
// Returns the file written; empty when the variable is unset or the picture could not be written (a test never
// fails for want of a picture).
QString saveUiScreenshot(QWidget &widget, const QString &name);

} // namespace tessary::test
