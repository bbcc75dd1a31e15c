#pragma once

#include "Tessary/editlab/preview/EditLabPreview.h"
#include "Tessary/editlab/preview/PreviewRenderThread.h"
#include "Tessary/editlab/render/EditRenderer.h"
#include "Tessary/platform/async/TaskSlot.h"

#include <QPointer>
#include <QSize>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace tessary {
class Clock;
class Sleeper;
} // namespace tessary

namespace tessary::editlab {

class PictureOps;
class PreviewAudioOutput;
class PreviewFrameReader;
class PreviewFrameSink;
struct PreviewSession;

// What the engine reaches outside itself. The program's: the system clock and sleeper, timelines from the files,
// the clips' decoders, the default audio device (or none) and a 30 Hz timer; tests replace any of them.
struct PreviewEngineEnvironment {
    std::shared_ptr<Clock> clock;
    std::shared_ptr<Sleeper> sleeper;
    std::function<QCoro::Task<EditRenderer::Timeline>(EditRenderer renderer)> buildTimeline;
    std::function<std::unique_ptr<PreviewFrameReader>(const EditRenderer::Timeline &timeline)> openFrames;
    // Made the first time the preview plays.
    std::function<std::unique_ptr<PreviewAudioOutput>()> makeAudioOutput;
    std::shared_ptr<const PictureOps> pictureOps;
    // Publishes the playhead at 30 Hz while playing; tests call tick() themselves instead.
    bool timer = true;

    [[nodiscard]] static PreviewEngineEnvironment standard();
};

// The preview of one edit document. A rebuild prepares a session off the GUI thread and swaps it in only once the
// frame at the playhead has been drawn, keeping the play state and the playhead (clamped to a shorter film); until
// then the previous session goes on playing. A failed build leaves the previous one in place and says why in the
// status line. A session whose first frame takes longer than 5 s swaps in all the same once it is drawn, the status
// saying meanwhile that it is still being prepared; a newer rebuild replaces it. GUI thread only.
class PreviewEngine final : public EditLabPreview {
    Q_OBJECT

public:
    // After this long without the first frame of a new session the status says it is still being prepared.
    static constexpr std::chrono::milliseconds kReadyTimeout{5000};
    static constexpr std::chrono::milliseconds kTickInterval{33};

    explicit PreviewEngine(PreviewEngineEnvironment environment, QObject *parent = nullptr);
    ~PreviewEngine() override;

    void rebuild(const EditRecipe &recipe, const QString &baseFolder) override;
    [[nodiscard]] bool adoptPlan(const EditRecipe &recipe) override;
    void redrawPausedFrame() override;
    void seek(double seconds, double tolerance) override;
    void play() override;
    void pause() override;

    // The frames to paint.
    [[nodiscard]] PreviewFrameSink &frameSink() const { return *m_sink; }
    // The view's size in device pixels bounds the pictures of the next build (never beyond 1280 × 720).
    void setViewPixels(QSize pixels);

    // Reads the clock, publishes the playhead and hands the frame due to the sink; the end of the film pauses.
    void tick();

    [[nodiscard]] bool isPlaying() const { return m_playing; }
    [[nodiscard]] double currentTime() const { return m_time; }
    [[nodiscard]] double duration() const;
    [[nodiscard]] bool hasSession() const { return m_session != nullptr; }
    // The active session's live plan; none without a session.
    [[nodiscard]] std::shared_ptr<EditLabFramePlan> livePlan() const;
    [[nodiscard]] const QString &status() const { return m_status; }
    // The music's gain per 0.1 s window of the active session, found in the background after each swap; empty
    // without music. Until it is found the session plays with the previous curve.
    [[nodiscard]] const QList<double> &duckCurve() const { return m_duckCurve; }
    // The audio output made for playback (none before the first play).
    [[nodiscard]] PreviewAudioOutput *audioOutput() const { return m_audio.get(); }
    // Frames drawn ahead during playback so far.
    [[nodiscard]] qint64 framesDrawnAhead() const { return m_render->framesDrawn(); }

private:
    QCoro::Task<> build(EditRecipe recipe, QString baseFolder, CancellationToken token);
    void swapIn(std::shared_ptr<PreviewSession> session, const QImage &ready, double readyAt);
    void empty();
    void setStatus(const QString &status);
    void setPlaying(bool playing);
    void publishTime(double seconds);
    // The playhead now: while playing, from the sound the device played, else from the steady clock.
    [[nodiscard]] double clockTime() const;
    void startPlayback();
    void requestStill(double seconds, double tolerance, bool kept);
    void stillDrawn(const PreviewRenderThread::Still &still);
    void refreshDuck(std::shared_ptr<PreviewSession> session);
    [[nodiscard]] bool matchesBuild(const EditRecipe &recipe) const;

    // Lets a session's cut-out worker, which may outlive this object inside a session, ask for the paused frame
    // again once a mask is done: the engine is cleared first thing on destruction.
    struct CutoutRelay {
        std::mutex lock;
        PreviewEngine *engine = nullptr;
    };

    PreviewEngineEnvironment m_environment;
    std::shared_ptr<CutoutRelay> m_cutoutRelay = std::make_shared<CutoutRelay>();
    PreviewFrameSink *m_sink = nullptr;
    std::unique_ptr<PreviewRenderThread> m_render;
    std::unique_ptr<PreviewAudioOutput> m_audio;
    QTimer m_ticker;

    std::shared_ptr<PreviewSession> m_session;
    // The newest recipe the document handed over, and the one the running build works from.
    std::optional<EditRecipe> m_latest;
    std::optional<EditRecipe> m_building;
    TaskSlot m_rebuild;
    TaskSlot m_duck;
    QList<double> m_duckCurve;
    QSize m_viewPixels;

    bool m_playing = false;
    double m_time = 0;
    QString m_status;
    // Where playback started: the timeline time and the steady clock's time then.
    double m_anchorTime = 0;
    std::chrono::steady_clock::time_point m_anchorClock;
    bool m_audioClock = false;

    // The single-frame request in flight, and the scrub target waiting behind it.
    quint64 m_stillRequest = 0;
    bool m_seekInFlight = false;
    std::optional<std::pair<double, double>> m_waitingScrub;
};

} // namespace tessary::editlab
