#pragma once

namespace tessary {

// Gives the application its look, once, before any window is drawn: the bundled fonts (Inter at 13 px as the
// application font), TessaryStyle, the palette of the appearance in use, the brand orb as the window icon, every window following the interface language (followInterfaceLanguage), and, when
// `followDesktop` is set, the desktop's appearance and animation settings from the settings portal. Needs the
// application object.
void installApplicationUi(bool followDesktop);

} // namespace tessary
