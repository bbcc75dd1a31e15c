#pragma once

#include "Tessary/editlab/media/MediaTime.h"
#include "Tessary/editlab/preview/PreviewPace.h"
#include "Tessary/editlab/render/EditLabCompositor.h"

#include <QImage>

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace tessary {
class Clock;
}

namespace tessary::editlab {

struct PreviewSession;

// The preview's drawing thread. While playing it draws the frames after the playhead, at most four ahead, for the
// GUI's clock to take when they are due, decoding the next frame's sources on a helper while it draws; behind the
// film it keeps pace as PreviewPace says (a skip to a key frame when far behind); while paused
// it draws single frames on request (a seek, a scrub, a redraw) and hands each to `onStill` on its own thread.
class PreviewRenderThread final {
public:
    static constexpr std::size_t kFramesAhead = 4;

    struct Frame {
        qint64 index = 0;
        QImage image;
    };
    // A single frame drawn on request: the request's number, the time asked for and the picture (null when it
    // could not be drawn).
    struct Still {
        quint64 request = 0;
        double seconds = 0;
        QImage image;
    };

    // What drawing and decoding take is measured on `clock`, the one playback keeps time by.
    PreviewRenderThread(std::function<void(Still)> onStill, std::shared_ptr<const Clock> clock);
    ~PreviewRenderThread();
    PreviewRenderThread(const PreviewRenderThread &) = delete;
    PreviewRenderThread &operator=(const PreviewRenderThread &) = delete;

    // The session drawn from now on; the frames drawn ahead of the previous one are dropped.
    void setSession(std::shared_ptr<PreviewSession> session);
    // Draws frames from frame `first` on (output frame n lies at n ÷ frame rate).
    void play(qint64 first);
    void stop();
    // Draws the frame at `time`: decoded within `tolerance`, or from the kept source frames.
    void requestStill(quint64 request, Ticks time, Ticks tolerance, bool kept);
    // The newest drawn frame due by frame `due`, the older due ones dropped; none when nothing is due yet.
    [[nodiscard]] std::optional<Frame> takeDue(qint64 due);
    // Frames drawn ahead since the thread started.
    [[nodiscard]] qint64 framesDrawn() const;

private:
    struct StillRequest {
        quint64 request = 0;
        Ticks time = 0;
        Ticks tolerance = 0;
        bool kept = false;
    };

    void run();
    // The sources of frame `index` of `session`: the ones decoded ahead when they match, else decoded now. Starts
    // decoding those of frame `following`, the one to be drawn after it. `decodingPerFrame` is what decoding ahead
    // took per frame the decoder went on, in frames of the film, when the sources were decoded ahead. Render thread
    // only.
    [[nodiscard]] SourceFrames sourcesOf(const std::shared_ptr<PreviewSession> &session, qint64 index,
                                         qint64 following, std::optional<double> &decodingPerFrame);

    const std::function<void(Still)> m_onStill;
    const std::shared_ptr<const Clock> m_clock;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::shared_ptr<PreviewSession> m_session;
    std::optional<StillRequest> m_still;
    bool m_playing = false;
    // The frame decoded ahead, to be drawn next, and the one due on the GUI's clock.
    qint64 m_next = 0;
    qint64 m_due = 0;
    // Changes whenever the frames in progress would be stale: a frame drawn under an older one is dropped.
    quint64 m_generation = 0;
    std::deque<Frame> m_ahead;
    // The next frame's sources, being decoded (render thread only).
    struct Decoded {
        // None when the decode failed: the frame is decoded again, reporting its error.
        std::optional<SourceFrames> sources;
        double seconds = 0;
    };
    struct Prefetch {
        std::shared_ptr<PreviewSession> session;
        qint64 index = 0;
        // The frame drawn while it was decoded.
        qint64 from = 0;
        std::future<Decoded> decoded;
    };
    std::optional<Prefetch> m_prefetch;
    // Render thread only, at the frame rate of the session last played.
    PreviewPace m_pace;
    int m_paceRate = 30;
    qint64 m_drawn = 0;
    bool m_quit = false;
    std::thread m_thread;
};

} // namespace tessary::editlab
