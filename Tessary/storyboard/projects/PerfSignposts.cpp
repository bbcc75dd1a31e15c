/*
 * Times named stretches of the program and writes their begin, end and length in milliseconds as
 * debug lines of one log category. An Interval carries its own timer and a flag that lets it end
 * once, while Marks keeps the launch and the video step behind one mutex. Marks calls event and
 * the Interval methods while it holds that lock, which works because none of them takes it again.
 */
#include "Tessary/storyboard/projects/PerfSignposts.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QTimer>

// The threshold is warning, so the message about an interval ended twice is printed even while the
// debug lines are off.
Q_LOGGING_CATEGORY(lcPerf, "tessary.perf", QtWarningMsg)

namespace tessary {

PerfSignposts::Interval::Interval(const char *name)
    : m_name(name)
{
    m_timer.start();
    qCDebug(lcPerf).noquote() << "begin" << m_name;
}

void PerfSignposts::Interval::end()
{
    if (m_ended) {
        qCWarning(lcPerf).noquote() << "[Error] Interval already ended" << m_name;
        return;
    }
    m_ended = true;
    qCDebug(lcPerf).noquote() << "end" << m_name << "ms=" << m_timer.elapsed();
}

void PerfSignposts::Interval::end(const char *message)
{
    if (m_ended) {
        qCWarning(lcPerf).noquote() << "[Error] Interval already ended" << m_name;
        return;
    }
    m_ended = true;
    qCDebug(lcPerf).noquote() << "end" << m_name << "ms=" << m_timer.elapsed() << message;
}

namespace {

PerfSignposts::Marks *s_marksForTesting = nullptr;

} // namespace

PerfSignposts::Marks &PerfSignposts::marks()
{
    static Marks marks;
    return s_marksForTesting ? *s_marksForTesting : marks;
}

#ifdef TESSARY_TEST_HOOKS
void PerfSignposts::setMarksForTesting(Marks *marks)
{
    s_marksForTesting = marks;
}
#endif

void PerfSignposts::event(const char *name)
{
    qCDebug(lcPerf).noquote() << "event" << name;
}

void PerfSignposts::Marks::beginLaunch()
{
    const QMutexLocker locker(&m_lock);
    if (!m_launch)
        m_launch.emplace("launch");
}

void PerfSignposts::Marks::homeFirstFrame()
{
    const QMutexLocker locker(&m_lock);
    if (m_homeFirstFrameSeen)
        return;
    m_homeFirstFrameSeen = true;
    event("home.firstFrame");
    // The launch state stays: a second launch mark begins nothing.
    if (m_launch && !m_launch->hasEnded())
        m_launch->end();
}

bool PerfSignposts::Marks::homeFirstFrameSeen()
{
    const QMutexLocker locker(&m_lock);
    return m_homeFirstFrameSeen;
}

void PerfSignposts::Marks::beginVideoStep(bool followUp)
{
    {
        const QMutexLocker locker(&m_lock);
        if (m_videoStep)
            m_videoStep->end("superseded");
        // emplace destroys the old interval without logging an end, so the end above has to come
        // first.
        m_videoStep.emplace("video.step");
    }
    // Without an application object there is no event loop to run the follow-up, and the step
    // stays open.
    if (followUp && QCoreApplication::instance())
        QTimer::singleShot(0, QCoreApplication::instance(), [this] { videoFirstCard(); });
}

void PerfSignposts::Marks::videoFirstCard()
{
    const QMutexLocker locker(&m_lock);
    if (!m_videoStep)
        return;
    std::optional<Interval> step = std::move(m_videoStep);
    // Moving from an optional leaves it filled, so this reset is what makes a second first-card
    // mark find no step.
    m_videoStep.reset();
    event("video.firstCard");
    step->end();
}

} // namespace tessary
