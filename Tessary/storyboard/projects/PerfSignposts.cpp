#include "Tessary/storyboard/projects/PerfSignposts.h"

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

} // namespace tessary
