/*
 * Carries stop signals from a signal handler into the Qt event loop through a socket pair. The
 * handler writes the signal number to the newest watch's write end, and that watch's notifier then
 * calls take, which drains the socket and runs the callback. Watches form a chain through
 * m_previous, with g_current at its newest end. The first watch installs the handlers and the last
 * to go restores the earlier ones.
 */
#include "Tessary/platform/StopSignals.h"

#include <QSocketNotifier>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tessary {

namespace {

constexpr std::array kStopSignals{SIGTERM, SIGINT, SIGHUP};

// The write end the handler reaches: a plain int, read in the handler without a lock.
std::atomic<int> g_wakeFd{-1};
StopSignalWatch *g_current = nullptr;
// Filled when the chain gets its first watch and read back when it loses its last, in the order of
// kStopSignals.
struct sigaction g_before[kStopSignals.size()];

// May interrupt any code, so it sticks to an atomic load and write, and puts errno back for the
// interrupted code.
extern "C" void wakeEventLoop(int signal)
{
    const int saved = errno;
    const int fd = g_wakeFd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        // The signal itself is the byte: the watch learns which one it was.
        const char byte = char(signal);
        // A full pipe already holds a wake-up.
        (void)!::write(fd, &byte, 1);
    }
    errno = saved;
}

} // namespace

StopSignalWatch::StopSignalWatch(std::function<void()> stop, QObject *parent)
    : QObject(parent)
    , m_stop(std::move(stop))
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, m_fds) != 0) {
        // A failed watch stays out of the chain; the -1 tells the destructor that there is nothing
        // to undo.
        m_fds[0] = m_fds[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(m_fds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &StopSignalWatch::take);
    m_previous = g_current;
    g_current = this;
    // Published before the handlers are installed, so the first signal already finds a descriptor.
    g_wakeFd.store(m_fds[1], std::memory_order_relaxed);
    // A later watch must not install again: it would save wakeEventLoop itself as the earlier
    // handling.
    if (!m_previous) {
        struct sigaction action = {};
        action.sa_handler = wakeEventLoop;
        sigemptyset(&action.sa_mask);
        // Lets system calls that support it resume after the handler, instead of failing with
        // EINTR.
        action.sa_flags = SA_RESTART;
        for (std::size_t index = 0; index < kStopSignals.size(); ++index)
            ::sigaction(kStopSignals[index], &action, &g_before[index]);
    }
}

StopSignalWatch::~StopSignalWatch()
{
    if (m_fds[0] < 0)
        return;
    if (g_current == this) {
        g_current = m_previous;
        // Redirected before the descriptors are closed below, so the handler does not write to a
        // closed or reused number.
        g_wakeFd.store(m_previous ? m_previous->m_fds[1] : -1, std::memory_order_relaxed);
        if (!m_previous) {
            for (std::size_t index = 0; index < kStopSignals.size(); ++index)
                ::sigaction(kStopSignals[index], &g_before[index], nullptr);
        }
    } else {
        // A newer watch that outlives this one hands back past it.
        for (StopSignalWatch *watch = g_current; watch; watch = watch->m_previous) {
            // With A older than B, destroying A first sets B's m_previous to null, so B's own end
            // restores the signals.
            if (watch->m_previous == this) {
                watch->m_previous = m_previous;
                break;
            }
        }
    }
    // The notifier goes while its descriptor is still open.
    delete m_notifier;
    ::close(m_fds[0]);
    ::close(m_fds[1]);
}

void StopSignalWatch::take()
{
    char bytes[64];
    ssize_t read = 0;
    // Reads until the non-blocking socket is empty, so several signals waiting together lead to
    // one call of the callback.
    while ((read = ::read(m_fds[0], bytes, sizeof bytes)) > 0) {
        // Only the earliest byte is kept: SIGTERM followed by SIGINT leaves 15, which
        // exitStatusAfter turns into 143.
        if (m_firstSignal == 0)
            m_firstSignal = static_cast<unsigned char>(bytes[0]);
    }
    if (m_stop)
        m_stop();
}

} // namespace tessary
