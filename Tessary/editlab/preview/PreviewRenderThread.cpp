/*
 * Runs one loop that serves single frames on request first and otherwise draws playback frames
 * ahead. Callers change the shared state under m_mutex and wake the loop, which copies what it
 * needs, decodes and draws without the lock, and takes it again to queue the picture. play(),
 * stop() and setSession() raise m_generation; the loop compares it before it advances m_next and
 * before it queues, so work begun under an older state is discarded. The prefetch and the pace are
 * touched by the loop alone and need no lock.
 */
#include "Tessary/editlab/preview/PreviewRenderThread.h"

#include "Tessary/editlab/preview/PreviewSession.h"
#include "Tessary/platform/async/Sleeper.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace tessary::editlab {

namespace {

Ticks frameTime(qint64 index, int frameRate)
{
    // Multiplies before dividing, so rounding never adds up over the film: each frame is off by
    // less than one tick.
    return Ticks(index) * ticksPerSecond / std::max(1, frameRate);
}

// The first frame that starts at or after `time`.
qint64 frameAtOrAfter(Ticks time, int frameRate)
{
    // Rounds up in whole numbers: at 30 frames per second a time of 1.01 s is 30.3 frames and
    // gives 31, while exactly 1 s gives 30.
    const Ticks scaled = time * std::max(1, frameRate);
    return qint64(scaled / ticksPerSecond + (scaled % ticksPerSecond > 0 ? 1 : 0));
}

double secondsSince(const Clock &clock, std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(clock.now() - start).count();
}

} // namespace

// The thread starts in the initializer list, so m_thread must stay the last member: run() uses the
// others at once.
PreviewRenderThread::PreviewRenderThread(std::function<void(Still)> onStill, std::shared_ptr<const Clock> clock)
    : m_onStill(std::move(onStill)), m_clock(std::move(clock)), m_thread([this] { run(); })
{
}

PreviewRenderThread::~PreviewRenderThread()
{
    {
        const std::lock_guard guard(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    // Waits for the frame in progress, so onStill may still be called during destruction, but not
    // after it.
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
        // Starting level with the first frame keeps the pace from seeing a lag left over from
        // earlier playback.
        m_due = m_next;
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
    // Makes the loop drop a frame it is still drawing. No wake is needed, since stopping gives it
    // nothing to do.
    ++m_generation;
}

void PreviewRenderThread::requestStill(quint64 request, Ticks time, Ticks tolerance, bool kept)
{
    {
        const std::lock_guard guard(m_mutex);
        // Replaces a request still waiting, for which onStill is then never called; callers must
        // not count on one answer per request.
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
        // With frames 10, 11 and 12 queued and 11 due, 10 is dropped, 11 is returned and 12 stays.
        while (!m_ahead.empty() && m_ahead.front().index <= due) {
            taken = std::move(m_ahead.front());
            m_ahead.pop_front();
        }
    }
    m_wake.notify_all();
    return taken;
}

SourceFrames PreviewRenderThread::sourcesOf(const std::shared_ptr<PreviewSession> &session, qint64 index,
                                            qint64 following, std::optional<double> &decodingPerFrame)
{
    std::optional<SourceFrames> sources;
    decodingPerFrame.reset();
    if (m_prefetch) {
        // A decode under way finishes before the reader is used again (it holds the reader's lock meanwhile).
        Decoded ahead = m_prefetch->decoded.get();
        // After a skip, a seek or a session swap the prefetched frame is the wrong one; it was
        // waited for but is thrown away.
        if (m_prefetch->session == session && m_prefetch->index == index) {
            sources = std::move(ahead.sources);
            // Decoding for 0.02 s at 30 frames per second to go on 2 frames costs 0.02 × 30 ÷ 2 =
            // 0.3 film frames per frame.
            if (sources && index > m_prefetch->from)
                decodingPerFrame = ahead.seconds * std::max(1, session->frameRate) / double(index - m_prefetch->from);
        }
        m_prefetch.reset();
    }
    if (!sources)
        sources = session->sourcesAt(frameTime(index, session->frameRate), 0, false);
    const qint64 next = following;
    if (frameTime(next, session->frameRate) <= session->timeline.duration) {
        // The task holds its own references to the session and clock and never touches this
        // object.
        m_prefetch = Prefetch{session, next, index, std::async(std::launch::async, [session, next, clock = m_clock] {
                                  const auto start = clock->now();
                                  try {
                                      std::optional<SourceFrames> decoded(
                                          session->sourcesAt(frameTime(next, session->frameRate), 0, false));
                                      return Decoded{std::move(decoded), secondsSince(*clock, start)};
                                  } catch (...) {
                                      return Decoded{};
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
            // Playback also idles once the due frame is past the end, even if m_next is not.
            return frameTime(std::max(m_next, m_due), m_session->frameRate) <= m_session->timeline.duration;
        });
        if (m_quit) {
            guard.unlock();
            // The future comes from std::async, so dropping it waits for the decode still running.
            m_prefetch.reset();
            return;
        }
        const std::shared_ptr<PreviewSession> session = m_session;
        if (m_still) {
            // Clears the request before drawing, so a newer one arriving meanwhile is kept for the
            // next round.
            const StillRequest still = *std::exchange(m_still, std::nullopt);
            guard.unlock();
            Still drawn{still.request, secondsFromTicks(still.time), {}};
            try {
                if (session)
                    drawn.image = session->compose(still.time, still.tolerance, still.kept);
            } catch (...) {
                // A frame that cannot be drawn leaves the previous picture; the request still ends.
            }
            // Called without the lock, so the callback may use this object again.
            m_onStill(std::move(drawn));
            guard.lock();
            continue;
        }
        const qint64 ready = m_next;
        const qint64 due = m_due;
        const quint64 generation = m_generation;
        guard.unlock();
        const int rate = std::max(1, session->frameRate);
        if (rate != m_paceRate) {
            // Costs are counted in film frames, so those measured at another rate no longer apply.
            m_pace = PreviewPace(rate);
            m_paceRate = rate;
        }
        const auto chosen = m_clock->now();
        const qint64 last = session->timeline.duration * rate / ticksPerSecond;
        const PreviewPace::Step step = m_pace.next(ready, due, last, [&](qint64 frame) -> std::optional<qint64> {
            const std::optional<Ticks> key = session->keyFrameAtOrAfter(frameTime(frame, rate));
            if (!key)
                return std::nullopt;
            return frameAtOrAfter(*key, rate);
        });
        guard.lock();
        // The state may have changed while the step was chosen; writing m_next now would overwrite
        // the position a new play() set.
        if (generation != m_generation)
            continue;
        m_next = step.following;
        guard.unlock();
        QImage image;
        std::optional<PreviewPace::Took> took;
        try {
            std::optional<double> decodingPerFrame;
            const SourceFrames sources = sourcesOf(session, step.draw, step.following, decodingPerFrame);
            const auto sourced = m_clock->now();
            image = session->draw(frameTime(step.draw, rate), sources);
            took = PreviewPace::Took{std::chrono::duration<double>(sourced - chosen).count() * rate,
                                     secondsSince(*m_clock, sourced) * rate, decodingPerFrame};
        } catch (...) {
            image = QImage();
        }
        if (took)
            m_pace.drawn(step, *took);
        guard.lock();
        // A frame that failed is passed over, not retried, because m_next has already moved on.
        if (generation == m_generation && !image.isNull()) {
            m_ahead.push_back({step.draw, std::move(image)});
            ++m_drawn;
        }
    }
}

} // namespace tessary::editlab
