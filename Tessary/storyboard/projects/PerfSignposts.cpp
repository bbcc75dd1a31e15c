#include "Tessary/storyboard/projects/PerfSignposts.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QTimer>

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

PerfSignposts::Marks &PerfSignposts::marks()
{
    static Marks marks;
    return marks;
}

void PerfSignposts::event(const char *name)
{
    qCDebug(lcPerf).noquote() << "event" << name;
}

void PerfSignposts::Marks::homeFirstFrame()
{
    const QMutexLocker locker(&m_lock);
    if (m_homeFirstFrameSeen)
        return;
    m_homeFirstFrameSeen = true;
    event("home.firstFrame");
}

void PerfSignposts::Marks::beginVideoStep(bool followUp)
{
    {
        const QMutexLocker locker(&m_lock);
        if (m_videoStep)
            m_videoStep->end("superseded");
        m_videoStep.emplace("video.step");
    }
    if (followUp && QCoreApplication::instance())
        QTimer::singleShot(0, QCoreApplication::instance(), [this] { videoFirstCard(); });
}

void PerfSignposts::Marks::videoFirstCard()
{
    const QMutexLocker locker(&m_lock);
    if (!m_videoStep)
        return;
    std::optional<Interval> step = std::move(m_videoStep);
    m_videoStep.reset();
    event("video.firstCard");
    step->end();
}

} // namespace tessary
