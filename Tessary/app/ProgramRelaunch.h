#pragma once

#include <QDir>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

namespace tessary {

class CallbackHandoffReceiver;

// The arguments of a fresh instance: this launch's own, without the program's path and without callback
// addresses (a sign-in callback was handed over once already).
[[nodiscard]] QStringList relaunchArguments(const QStringList &arguments);

// What a relaunch uses: the single-instance receiver, the start of a detached process (program, arguments; true
// when it started) and the program's quit, which lets pending work finish.
struct RelaunchServices {
    CallbackHandoffReceiver *receiver = nullptr;
    std::function<bool(const QString &program, const QStringList &arguments)> startDetached;
    std::function<void()> requestQuit;
};

// Starts a fresh instance of this program and ends this one: the receiver stops listening first, so that the new
// instance takes over the single-instance socket instead of handing itself to this one; then the new process
// starts and this one quits. When it cannot start, the receiver listens again and `onFailure` runs.
// The fresh instance learns this program's process id (kRestartedFromVariable) and waits for it to end before it
// takes the data folder.
void relaunchProgram(const RelaunchServices &services, const std::function<void()> &onFailure);

// How long a launch that finds its data folder held waits for the holder to take it over (a copy started at the same
// instant listens only once its window is built); past it the launch says why it ends.
inline constexpr std::chrono::seconds kRunningInstanceWait{10};
// How long such a launch waits for a running program that is quitting: far past the quit's own bounds (its wait for
// pending work and its teardown's), which end it sooner.
inline constexpr std::chrono::seconds kClosingInstanceWait{60};

// What a launch says when another running program holds its data folder and cannot take the launch over; the folder
// with the home folder `home` shown as "~".
[[nodiscard]] QString dataFolderInUseMessage(const QString &folder, const QString &home = QDir::homePath());
// What a launch says when it handed itself to the running program, which brings its window forward.
[[nodiscard]] QString runningProgramActivatedMessage();
// What a launch says when the running program is quitting and it waits for its end; and when that program is still
// quitting at the end of the wait.
[[nodiscard]] QString runningProgramClosingMessage();
[[nodiscard]] QString runningProgramStillClosingMessage();

} // namespace tessary
