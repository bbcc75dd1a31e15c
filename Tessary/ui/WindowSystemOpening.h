#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace tessary {

// What a launch whose window system cannot be opened says before it ends: one sentence naming the window system or
// the display it was told to open, read from `arguments` (without the program's path: `-platform NAME`, one dash or
// two, the last one counting) and `environment` (QT_QPA_PLATFORM, DISPLAY, WAYLAND_DISPLAY) as Qt reads them.
// `notInstalled` holds the window systems Qt found no plugin for.
[[nodiscard]] QString windowSystemFailureMessage(const QStringList &arguments, const QProcessEnvironment &environment,
    const QStringList &notInstalled);

// Held around the making of the application (QGuiApplication or QApplication): when the window system it names cannot
// be opened, the launch says so in one sentence (windowSystemFailureMessage) on stderr and ends with status 1 instead
// of the window system's abort. A window system that starts without a screen (linuxfb without a framebuffer) is one
// that cannot be opened too: see requireScreen. Qt's own lines are held meanwhile (only its platform speaks then);
// once the application is made they are passed on, in their order, to the message handler that was installed before.
// One at a time, main thread.
class WindowSystemOpening {
public:
    WindowSystemOpening(QStringList arguments, QProcessEnvironment environment);
    ~WindowSystemOpening();
    WindowSystemOpening(const WindowSystemOpening &) = delete;
    WindowSystemOpening &operator=(const WindowSystemOpening &) = delete;

    // Once the application is made: a window system without a screen to show windows on ends the launch as one that
    // cannot be opened (its sentence, Qt's held lines dropped, status 1), where a window made there would abort.
    void requireScreen();
};

} // namespace tessary
