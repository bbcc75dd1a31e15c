#include "Tessary/editlab/preview/PreviewRenderThread.h"

#include "Tessary/editlab/preview/PreviewSession.h"

#include <algorithm>
#include <cmath>

namespace tessary::editlab {

namespace {

Ticks frameTime(qint64 index, int frameRate)
{
    return Ticks(index) * ticksPerSecond / std::max(1, frameRate);
}

} // namespace

PreviewRenderThread::PreviewRenderThread(std::function<void(Still)> onStill)
    : m_onStill(std::move(onStill)), m_thread([this] { run(); })
{
}

PreviewRenderThread::~PreviewRenderThread()
{
    {
        const std::lock_guard guard(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void PreviewRenderThread::setSession(std::shared_ptr<PreviewSession> session)
{
    {
        const std::lock_guard guard(m_mutex);
        m_session = std::move(session);
        m_ahead.clear();
        ++m_generation;
    }
    m_wake.notify_all();
}

void PreviewRenderThread::play(qint64 first)
{
    {
        const std::lock_guard guard(m_mutex);
        m_playing = true;
        m_next = std::max<qint64>(0, first);
        m_due = m_next;
        m_fellDue = 0;
        m_ahead.clear();
        ++m_generation;
    }
    m_wake.notify_all();
}

void PreviewRenderThread::stop()
{
    const std::lock_guard guard(m_mutex);
    m_playing = false;
    m_ahead.clear();
    ++m_generation;
}

void PreviewRenderThread::requestStill(quint64 request, Ticks time, Ticks tolerance, bool kept)
{
    {
        const std::lock_guard guard(m_mutex);
        m_still = StillRequest{request, time, tolerance, kept};
    }
    m_wake.notify_all();
}

std::optional<PreviewRenderThread::Frame> PreviewRenderThread::takeDue(qint64 due)
{
    std::optional<Frame> taken;
    {
        const std::lock_guard guard(m_mutex);
        m_due = std::max(m_due, due);
        while (!m_ahead.empty() && m_ahead.front().index <= due) {
            taken = std::move(m_ahead.front());
            m_ahead.pop_front();
        }
    }
    m_wake.notify_all();
    return taken;
}

SourceFrames PreviewRenderThread::sourcesOf(const std::shared_ptr<PreviewSession> &session, qint64 index,
                                            qint64 following)
{
    std::optional<SourceFrames> sources;
    if (m_prefetch) {
        // A decode under way finishes before the reader is used again (it holds the reader's lock meanwhile).
        std::optional<SourceFrames> ahead = m_prefetch->sources.get();
        if (m_prefetch->session == session && m_prefetch->index == index)
            sources = std::move(ahead);
        m_prefetch.reset();
    }
    if (!sources)
        sources = session->sourcesAt(frameTime(index, session->frameRate), 0, false);
    const qint64 next = following;
    if (frameTime(next, session->frameRate) <= session->timeline.duration) {
        m_prefetch = Prefetch{session, next, std::async(std::launch::async, [session, next] {
                                  try {
                                      return std::optional<SourceFrames>(
                                          session->sourcesAt(frameTime(next, session->frameRate), 0, false));
                                  } catch (...) {
                                      return std::optional<SourceFrames>();
                                  }
                              })};
    }
    return std::move(*sources);
}

qint64 PreviewRenderThread::framesDrawn() const
{
    const std::lock_guard guard(m_mutex);
    return m_drawn;
}

void PreviewRenderThread::run()
{
    std::unique_lock guard(m_mutex);
    for (;;) {
        m_wake.wait(guard, [&] {
            if (m_quit || m_still)
                return true;
            if (!m_playing || !m_session || m_ahead.size() >= kFramesAhead)
                return false;
            return frameTime(std::max(m_next, m_due), m_session->frameRate) <= m_session->timeline.duration;
        });
        if (m_quit) {
            guard.unlock();
            m_prefetch.reset();
            return;
        }
        const std::shared_ptr<PreviewSession> session = m_session;
        if (m_still) {
            const StillRequest still = *std::exchange(m_still, std::nullopt);
            guard.unlock();
            Still drawn{still.request, secondsFromTicks(still.time), {}};
            try {
                if (session)
                    drawn.image = session->compose(still.time, still.tolerance, still.kept);
            } catch (...) {
                // A frame that cannot be drawn leaves the previous picture; the request still ends.
            }
            m_onStill(std::move(drawn));
            guard.lock();
            continue;
        }
        // Frames already late are skipped: playback keeps pace with the clock rather than with the drawing.
        const qint64 index = std::max(m_next, m_due);
        // Behind the film, the frame after this one is the one due when this one is drawn, not the next in line:
        // decoding the next in line would be wasted.
        const qint64 last = m_session->timeline.duration * std::max(1, m_session->frameRate) / ticksPerSecond;
        m_next = std::max(index + 1, std::min(m_due + m_fellDue, last));
        const qint64 following = m_next;
        const qint64 dueBefore = m_due;
        const quint64 generation = m_generation;
        guard.unlock();
        QImage image;
        try {
            const SourceFrames sources = sourcesOf(session, index, following);
            image = session->draw(frameTime(index, session->frameRate), sources);
        } catch (...) {
            image = QImage();
        }
        guard.lock();
        m_fellDue = generation == m_generation ? std::max<qint64>(0, m_due - dueBefore) : 0;
        if (generation == m_generation && !image.isNull()) {
            m_ahead.push_back({index, std::move(image)});
            ++m_drawn;
        }
    }
}

} // namespace tessary::editlab
