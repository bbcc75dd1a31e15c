#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace tessary {

// The signals by which the system or a terminal tells the program to stop (SIGTERM, SIGINT, SIGHUP). While a watch
// lives, each one runs `stop` on the main thread's event loop instead of ending the process at once, so the program
// can keep what it holds. The newest watch is the one that hears them; the signals' earlier handling comes back when
// it goes. Main thread only.
class StopSignalWatch final : public QObject {
    Q_OBJECT

public:
    explicit StopSignalWatch(std::function<void()> stop, QObject *parent = nullptr);
    ~StopSignalWatch() override;

    // Whether the signals reach this watch (false when the pipe to the event loop could not be made).
    [[nodiscard]] bool listening() const { return m_notifier != nullptr; }
    // The first signal this watch heard (0: none yet). A process it ended exits with 128 + that signal, as the shells
    // report a process a signal ended.
    [[nodiscard]] int firstSignal() const { return m_firstSignal; }

private:
    void take();

    std::function<void()> m_stop;
    int m_fds[2] = {-1, -1};
    QSocketNotifier *m_notifier = nullptr;
    StopSignalWatch *m_previous = nullptr;
    int m_firstSignal = 0;
};

// The exit status of a process a stop signal ended: 128 + the signal, or `status` when none did.
[[nodiscard]] inline int exitStatusAfter(int signal, int status)
{
    return signal > 0 ? 128 + signal : status;
}

} // namespace tessary
