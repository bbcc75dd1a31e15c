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

private:
    void take();

    std::function<void()> m_stop;
    int m_fds[2] = {-1, -1};
    QSocketNotifier *m_notifier = nullptr;
    StopSignalWatch *m_previous = nullptr;
};

} // namespace tessary
