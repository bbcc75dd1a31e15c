#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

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
// What a launch says of the first argument it does not take, before it ends (status 2): `arguments` are those left
// once the application took its own options (`-platform NAME` and the others Qt reads); a sign-in address is taken.
// None when every one is taken.
[[nodiscard]] std::optional<QString> refusedArgumentMessage(const QStringList &arguments);

// What a launch without a display says before it ends.
[[nodiscard]] QString noDisplayMessage();

} // namespace tessary
