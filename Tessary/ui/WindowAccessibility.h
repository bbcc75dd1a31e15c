#pragma once

namespace tessary {

// A window of the program's own (a plain widget shown as a window: Settings, a sheet of its own) is a window to a
// screen reader, named by its title, as a dialog or a main window is; the same widget inside another stays a part.
// Installed once, with the program's interface.
void installWindowAccessibility();

} // namespace tessary
