#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace tessary {

// What a launch whose window system cannot be opened says before it ends: one sentence naming the window system or
// the display it was told to open, read from `arguments` (without the program's path: `-platform NAME`, one dash or
// two, the last one counting) and `environment` (QT_QPA_PLATFORM, DISPLAY, WAYLAND_DISPLAY) as Qt reads them.
// `notInstalled` holds the window systems Qt found no plugin for; `displayRefused`, that an X server listens on the
// display named but refused the connection (its authorisation); a Wayland display is reached through XDG_RUNTIME_DIR,
// named as missing when it names no folder.
[[nodiscard]] QString windowSystemFailureMessage(const QStringList &arguments, const QProcessEnvironment &environment,
    const QStringList &notInstalled, bool displayRefused = false);

// Whether an X server listens on the display `display` names (":0", "unix:1", "host:10.0"): its socket takes a
// connection, whatever it answers then. False for a name it cannot read.
[[nodiscard]] bool xServerListens(const QString &display);

// Held around the making of the application (QGuiApplication or QApplication): when the window system it names cannot
// be opened, the launch says so in one sentence (windowSystemFailureMessage) on stderr and ends with status 1 instead
// of the window system's abort. A window system that starts without a screen (linuxfb without a framebuffer) is one
// that cannot be opened too: see requireScreen. Qt's own lines are held meanwhile (only its platform speaks then);
// once the application is made they are passed on, in their order, to the message handler that was installed before.
// What the window system's libraries write to stderr themselves (libwayland's own line) is held the same way: passed
// on once the application is made, dropped when the launch ends with its sentence. One at a time, main thread.
class WindowSystemOpening {
public:
    WindowSystemOpening(QStringList arguments, QProcessEnvironment environment);
    ~WindowSystemOpening();
    WindowSystemOpening(const WindowSystemOpening &) = delete;
    WindowSystemOpening &operator=(const WindowSystemOpening &) = delete;

    // Once the application is made: a window system without a screen to show windows on ends the launch as one that
    // cannot be opened (its sentence, Qt's held lines dropped, status 1), where a window made there would abort.
    void requireScreen();
    // Ends the launch as one whose window system cannot be opened: what was held is dropped, the sentence said on
    // stderr, status 1.
    [[noreturn]] void fail();
};

} // namespace tessary
