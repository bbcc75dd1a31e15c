#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace tessary {

// What the program's command line offers, for `--help` and `-h`: the ways to start it and its options, one per line.
[[nodiscard]] QString commandLineUsage();
// What `arguments` (without the program's own path) ask to be printed instead of a start, wherever they ask it: the
// first of `--help` or `-h` (the usage) and `--version`.
enum class PrintAsked { nothing, usage, version };
[[nodiscard]] PrintAsked printAsked(const QStringList &arguments);

// True when the launch names a window system to open on: a display in the environment (DISPLAY, WAYLAND_DISPLAY),
// a platform chosen in it (QT_QPA_PLATFORM) or on the command line (`-platform NAME`, with one dash or two). Without
// one, the window system cannot be reached and the launch ends before it is tried.
[[nodiscard]] bool namesWindowSystem(const QStringList &arguments, const QProcessEnvironment &environment);
// What a launch without a display says before it ends.
[[nodiscard]] QString noDisplayMessage();

} // namespace tessary
