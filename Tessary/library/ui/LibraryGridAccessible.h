#pragma once

namespace tessary {

// The My work grid to a screen reader: a list whose items are the pieces shown, each named by its title and kind,
// placed where its card is drawn, selected with the screen's selection and focused where the keyboard is. An item's
// press opens its piece as a click does; its menu action opens the piece's menu. Installed once, by the first grid.
void installLibraryGridAccessibility();

} // namespace tessary
