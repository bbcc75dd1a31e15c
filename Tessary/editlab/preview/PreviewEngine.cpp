/*
 * Turns an edit recipe into a playable preview session and keeps it in step with later edits, the
 * playhead and the sound. rebuild() starts the coroutine build(), which makes the timeline, then a
 * PreviewSession and its first picture on worker threads, and hands the result to swapIn().
 * adoptPlan() takes the shorter way, changing the live session's plan when the timeline skeleton
 * is the same. While playing, tick() reads clockTime() and delivers the frame due; while paused,
 * numbered still requests go to the render thread and come back through stillDrawn(). m_latest is
 * the newest recipe asked for, and build() compares against it after its waits to tell whether its
 * work still counts.
 */
#include "Tessary/editlab/preview/PreviewEngine.h"

#include "Tessary/editlab/preview/PreviewAudioOutput.h"
#include "Tessary/editlab/preview/PreviewFrameSink.h"
#include "Tessary/editlab/preview/PreviewSession.h"
#include "Tessary/editlab/recipe/EditLabError.h"
#include "Tessary/editlab/render/AudioMixer.h"
#include "Tessary/editlab/render/PictureOps.h"
#include "Tessary/platform/ThrownText.h"
#include "Tessary/platform/async/Race.h"
#include "Tessary/platform/async/Sleeper.h"

#include <QCoroFuture>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>

namespace tessary::editlab {

namespace {

const QString kNotPrepared = QStringLiteral("The preview could not be prepared.");
const QString kStillPreparing = QStringLiteral("Still preparing the preview…");

// Wraps an object owned elsewhere: the deleter does nothing, so the object has to outlive every
// copy of the pointer.
template<typename T>
std::shared_ptr<T> unownedShared(T &object)
{
    return std::shared_ptr<T>(&object, [](T *) {});
}

// Takes the renderer by value, so the coroutine's own copy lives for as long as the timeline is
// being built.
QCoro::Task<EditRenderer::Timeline> timelineFromFiles(EditRenderer renderer)
{
    QCoro::Task<EditRenderer::Timeline> building = renderer.buildTimeline();
    co_return co_await std::move(building);
}

QString messageOf(const std::exception_ptr &error)
{
    return thrownText<EditLabError>(error, kNotPrepared);
}

// A session made on a worker thread, or why it could not be.
struct MadeSession {
    // Null when `error` is set; build() looks at the error before it touches the session.
    std::shared_ptr<PreviewSession> session;
    std::optional<QString> error;
};

// The first frame of a session, drawn on a worker thread, or why it could not be.
struct ReadyFrame {
    QImage image;
    std::optional<QString> error;
};

// Copies of a QFuture share one result, so build() can call this again for the same drawing after
// a timeout without drawing the frame a second time.
QCoro::Task<ReadyFrame> awaitReadyFrame(QFuture<ReadyFrame> drawing)
{
    co_return co_await drawing;
}

// The small addition, a millionth of a frame, keeps a time that stands on a frame boundary from
// falling to the frame before: 0.29 s at rate 100 multiplies to 28.999999999999996, which floor
// alone would make 28 instead of 29.
qint64 frameIndexAt(double seconds, int frameRate)
{
    return qint64(std::floor(seconds * frameRate + 1e-6));
}

} // namespace

PreviewEngineEnvironment PreviewEngineEnvironment::standard()
{
    PreviewEngineEnvironment environment;
    environment.clock = unownedShared(systemClock());
    environment.sleeper = unownedShared(systemSleeper());
    environment.buildTimeline = timelineFromFiles;
    environment.openFrames = clipFrameReader;
    environment.makeAudioOutput = makeDefaultAudioOutput;
    environment.pictureOps = std::make_shared<NeutralPictureOps>();
    return environment;
}

PreviewEngine::PreviewEngine(PreviewEngineEnvironment environment, QObject *parent)
    : EditLabPreview(parent), m_environment(std::move(environment)), m_sink(new PreviewFrameSink(this))
{
    // build() passes these on to the compositor's picture operations, so an environment that
    // leaves them out gets the neutral ones.
    if (!m_environment.pictureOps)
        m_environment.pictureOps = std::make_shared<NeutralPictureOps>();
    // Cut-out masks can finish after the engine has gone, so their callback holds the shared relay
    // and not the engine itself. The destructor clears this pointer under the relay's lock.
    m_cutoutRelay->engine = this;
    // The render thread is joined before this object goes, so a queued call never outlives it.
    m_render = std::make_unique<PreviewRenderThread>(
        [this](PreviewRenderThread::Still still) {
            QMetaObject::invokeMethod(this, [this, still = std::move(still)] { stillDrawn(still); },
                                      Qt::QueuedConnection);
        },
        m_environment.clock);
    m_ticker.setTimerType(Qt::PreciseTimer);
    m_ticker.setInterval(kTickInterval);
    connect(&m_ticker, &QTimer::timeout, this, &PreviewEngine::tick);
}

// The relay is cut first: a mask callback holding the lock has either queued its redraw by then or
// will find no engine. Both coroutine tasks are cancelled before the render thread and the sound
// are taken down.
PreviewEngine::~PreviewEngine()
{
    {
        const std::lock_guard guard(m_cutoutRelay->lock);
        m_cutoutRelay->engine = nullptr;
    }
    m_rebuild.cancel();
    m_duck.cancel();
    m_ticker.stop();
    m_render.reset();
    m_audio.reset();
}

double PreviewEngine::duration() const
{
    return m_session ? m_session->duration() : 0;
}

std::shared_ptr<EditLabFramePlan> PreviewEngine::livePlan() const
{
    return m_session ? m_session->plan : nullptr;
}

// Only remembered here. The next build() reads it when it picks the session's size; the session
// being shown keeps the size it was built with.
void PreviewEngine::setViewPixels(QSize pixels)
{
    m_viewPixels = pixels;
}

// Compares with the newest recipe asked for, not with the session shown. A change that leaves the
// timeline skeleton equal still matches, so it does not make a running build outdated.
bool PreviewEngine::matchesBuild(const EditRecipe &recipe) const
{
    return m_latest && m_latest->timelineSkeleton() == recipe.timelineSkeleton();
}

void PreviewEngine::rebuild(const EditRecipe &recipe, const QString &baseFolder)
{
    m_latest = recipe;
    if (recipe.segments.isEmpty()) {
        // Cancelled before emptying, so that a build under way cannot swap its session into the
        // emptied preview.
        m_rebuild.cancel();
        empty();
        return;
    }
    setStatus(QStringLiteral("Building preview…"));
    // While this is set, adoptPlan() accepts recipes with the same skeleton, relying on the build
    // to pick them up from m_latest.
    m_building = recipe;
    QPointer<PreviewEngine> self(this);
    m_rebuild.start([self, recipe, baseFolder](CancellationToken token) -> QCoro::Task<> {
        if (!self)
            co_return;
        QCoro::Task<> building = self->build(recipe, baseFolder, token);
        co_await std::move(building);
    });
}

// Recipe and folder come by value because the coroutine outlives the call that started it. After
// each wait it checks that the engine still exists, that it was not cancelled and, before going on
// to the next stage, that its skeleton is still the one wanted.
QCoro::Task<> PreviewEngine::build(EditRecipe recipe, QString baseFolder, CancellationToken token)
{
    QPointer<PreviewEngine> self(this);
    // Copied before the first wait, since the engine may be gone when the coroutine resumes.
    const std::shared_ptr<Sleeper> sleeper = m_environment.sleeper;
    const auto openFrames = m_environment.openFrames;
    const std::shared_ptr<const PictureOps> ops = m_environment.pictureOps;

    std::optional<EditRenderer::Timeline> timeline;
    std::exception_ptr failure;
    try {
        // The project shows with everything it can find: a missing layer, sound or music bed is left out.
        EditRenderer renderer(recipe, baseFolder);
        renderer.setLeavesOutMissingMedia(true);
        QCoro::Task<EditRenderer::Timeline> building = m_environment.buildTimeline(renderer);
        timeline = co_await std::move(building);
    } catch (...) {
        // Kept for later: whether the failure is reported depends on the checks below, and an
        // outdated build stays silent about it.
        failure = std::current_exception();
    }
    // A cancelled or outdated build publishes nothing: a newer one is on its way.
    if (!self || token.isCancelled())
        co_return;
    // Reached without a cancel when adoptPlan() stored a recipe with another skeleton. Here
    // m_building is this build's own and is cleared; the cancelled path above leaves it alone, as
    // a newer rebuild() may have set it again.
    if (!self->matchesBuild(recipe)) {
        self->m_building.reset();
        co_return;
    }
    if (!timeline) {
        self->m_building.reset();
        self->setStatus(messageOf(failure));
        emit self->buildFailed();
        co_return;
    }

    // The plan is made from the newest recipe: per-frame changes made while the timeline was built are in it.
    const EditRecipe current = *self->m_latest;
    const QSize view = self->m_viewPixels;
    const QList<double> curve = self->m_duckCurve;
    // A cut-out mask finished while the preview stands still redraws the frame with it.
    std::function<void()> masked = [relay = self->m_cutoutRelay] {
        const std::lock_guard guard(relay->lock);
        if (PreviewEngine *engine = relay->engine)
            QMetaObject::invokeMethod(engine, [engine] { engine->redrawPausedFrame(); }, Qt::QueuedConnection);
    };
    // Captures copies only and never the engine, so the worker can run on even if the engine is
    // destroyed meanwhile.
    QFuture<MadeSession> making = QtConcurrent::run([current, baseFolder, view, curve, openFrames, ops, masked,
                                                     timeline = std::move(*timeline)]() mutable {
        MadeSession made;
        try {
            auto session = std::make_shared<PreviewSession>();
            const EditRenderer renderer(current, baseFolder);
            const RenderSize film = renderSizeOf(current);
            session->size = previewSizeOf(film, view);
            // Comes before the plan, the mix and the reader, so that all three are made from the
            // same preview timeline. It is moved into the session only after they have read it.
            timeline = previewTimeline(std::move(timeline), session->size);
            // The ratio is preview height to film height: a 540-line preview of a 1080-line film
            // gives 0.5.
            session->compositor = std::make_shared<const EditLabCompositor>(
                std::make_shared<PreviewPictureOps>(ops, double(session->size.height) / film.height, masked));
            session->frameRate = renderFrameRateOf(current);
            session->plan = renderer.framePlan(timeline, session->size);
            session->mix = renderer.audioMix(timeline, curve, false);
            session->reader = openFrames(timeline);
            session->recipe = current;
            session->baseFolder = baseFolder;
            session->timeline = std::move(timeline);
            made.session = std::move(session);
        } catch (...) {
            // Turned into text on the worker, so the wait for the result gets a MadeSession either
            // way.
            made.error = messageOf(std::current_exception());
        }
        return made;
    });
    MadeSession made = co_await making;
    if (!self || token.isCancelled())
        co_return;
    if (!self->matchesBuild(recipe)) {
        self->m_building.reset();
        co_return;
    }
    if (made.error) {
        self->m_building.reset();
        self->setStatus(*made.error);
        emit self->buildFailed();
        co_return;
    }

    // Ready: the frame at the playhead drawn, within the time limit.
    const std::shared_ptr<PreviewSession> session = made.session;
    session->plan->setHoldIntros(!self->m_playing);
    // The playhead may lie past the end of a shortened film: at 12 s with a new film of 8 s, the
    // frame at 8 s is drawn.
    const double readyAt = std::min(session->duration(), self->m_playing ? self->clockTime() : self->m_time);
    QFuture<ReadyFrame> drawing = QtConcurrent::run([session, readyAt] {
        ReadyFrame ready;
        try {
            ready.image = session->compose(ticksFromSeconds(readyAt), 0, false);
        } catch (...) {
            ready.error = messageOf(std::current_exception());
        }
        return ready;
    });
    // However long the first frame takes (a far key frame in a large clip), the session swaps in once it is drawn;
    // a newer edit cancels the wait and replaces it. Past the notice time the status says it is still coming.
    auto waitForFrame = [drawing](CancellationToken) { return awaitReadyFrame(drawing); };
    // Stays empty for as long as the waits time out. Each pass waits anew on the same drawing, and
    // a timeout only changes the status text.
    std::optional<ReadyFrame> ready;
    while (!ready) {
        try {
            QCoro::Task<std::optional<ReadyFrame>> waiting =
                withTimeout(waitForFrame, kReadyTimeout, *sleeper, token);
            ready = co_await std::move(waiting);
        } catch (...) {
            co_return;
        }
        if (!self || token.isCancelled())
            co_return;
        if (!ready) {
            if (!self->matchesBuild(recipe)) {
                self->m_building.reset();
                co_return;
            }
            self->setStatus(kStillPreparing);
        }
    }
    self->m_building.reset();
    if (!self->matchesBuild(recipe))
        co_return;
    // The previous session plays on: a preview that cannot be shown never replaces one that can.
    if (ready->error) {
        self->setStatus(*ready->error);
        emit self->buildFailed();
        co_return;
    }
    // Per-frame edits that came while the first frame was drawn were accepted by adoptPlan() on
    // the strength of m_building, so they are folded into the new session's plan here. The recipe
    // is replaced only together with the plan, which keeps the two describing the same edit.
    if (!(*self->m_latest == session->recipe)) {
        const EditRenderer renderer(*self->m_latest, session->baseFolder);
        const std::shared_ptr<EditLabFramePlan> fresh =
            renderer.framePlan(session->timeline, session->size, session->plan.get());
        if (!fresh->timelineLags()) {
            session->plan->adopt(*fresh);
            session->recipe = *self->m_latest;
        }
    }
    self->swapIn(session, ready->image, readyAt);
}

void PreviewEngine::swapIn(std::shared_ptr<PreviewSession> session, const QImage &ready, double readyAt)
{
    // Worked out before `session` is moved from, and clamped to the new film. While playing, the
    // time comes from the clock, as m_time is only as fresh as the last tick.
    const double t = std::min(session->duration(), m_playing ? clockTime() : m_time);
    m_session = std::move(session);
    m_render->setSession(m_session);
    // Has to precede startPlayback(), which anchors the clock, the frames and the sound at m_time.
    m_time = t;
    // A request of the previous session still being drawn is of no use now.
    ++m_stillRequest;
    // Cleared before the branch below, because requestStill() sets it again when a new picture is
    // needed. The drawn frame is used only if the playhead has not moved since it was drawn.
    m_seekInFlight = false;
    if (m_playing)
        startPlayback();
    else if (readyAt == t && !ready.isNull())
        m_sink->deliver(ready, t);
    else
        requestStill(t, 0, false);
    emit timelineBuilt(true);
    publishTime(t);
    setStatus(QString());
    refreshDuck(m_session);
    // The still this scrub waited for belongs to a dropped request, so stillDrawn() would not
    // release it. If a new still was requested just above, seek() parks the scrub again and that
    // still's arrival runs it.
    if (!m_playing && m_waitingScrub) {
        const auto [seconds, tolerance] = *std::exchange(m_waitingScrub, std::nullopt);
        seek(seconds, tolerance);
    }
}

void PreviewEngine::empty()
{
    m_building.reset();
    m_duck.cancel();
    m_ticker.stop();
    m_session.reset();
    m_render->stop();
    m_render->setSession(nullptr);
    if (m_audio)
        m_audio->stop();
    // A still of the old session that arrives later carries an older number, and stillDrawn()
    // ignores it, so it cannot bring a picture back into the emptied preview.
    ++m_stillRequest;
    m_seekInFlight = false;
    m_waitingScrub.reset();
    m_duckCurve.clear();
    setPlaying(false);
    m_time = 0;
    publishTime(0);
    m_sink->clear();
    emit timelineBuilt(false);
    setStatus(QString());
}

// Computes the duck curve and the mix that uses it on a worker, after the session is already
// showing. Until then the session keeps the mix made from the previous curve.
void PreviewEngine::refreshDuck(std::shared_ptr<PreviewSession> session)
{
    m_duck.cancel();
    if (!session->recipe.music) {
        m_duckCurve.clear();
        return;
    }
    QPointer<PreviewEngine> self(this);
    struct Duck {
        QList<double> curve;
        AudioMixDescription mix;
    };
    const EditRenderer renderer(session->recipe, session->baseFolder);
    const EditRenderer::Timeline timeline = session->timeline;
    m_duck.start([self, session, renderer, timeline](CancellationToken token) -> QCoro::Task<> {
        QFuture<std::optional<Duck>> listening = QtConcurrent::run([renderer, timeline]() -> std::optional<Duck> {
            try {
                Duck duck;
                duck.curve = renderer.duckCurve(timeline);
                duck.mix = renderer.audioMix(timeline, duck.curve, false);
                return duck;
            } catch (...) {
                // The previous curve stays.
                return std::nullopt;
            }
        });
        std::optional<Duck> duck = co_await listening;
        // Comparing the session pointers drops a result whose session has been replaced or
        // emptied, even if the task itself was not cancelled.
        if (!self || token.isCancelled() || !duck || self->m_session != session)
            co_return;
        // The curve goes into the next build's first mix; the new mix is what startPlayback()
        // hands to the next mixer it makes.
        self->m_duckCurve = duck->curve;
        session->mix = duck->mix;
    });
}

bool PreviewEngine::adoptPlan(const EditRecipe &recipe)
{
    // Stored even when the answer is false, so that a running build() with another skeleton finds
    // itself outdated.
    m_latest = recipe;
    bool adopted = false;
    if (m_session && m_session->recipe.timelineSkeleton() == recipe.timelineSkeleton()) {
        const EditRenderer renderer(recipe, m_session->baseFolder);
        const std::shared_ptr<EditLabFramePlan> fresh =
            renderer.framePlan(m_session->timeline, m_session->size, m_session->plan.get());
        // Never a plan from a timeline that lags the recipe: the document rebuilds instead.
        if (fresh->timelineLags())
            return false;
        // The plan object stays and takes over the fresh one's parts, so whoever holds the
        // session's plan sees the change without a swap.
        m_session->plan->adopt(*fresh);
        m_session->recipe = recipe;
        adopted = true;
    }
    // A build of the same timeline under way makes its plan from this recipe when it ends.
    if (m_building && m_building->timelineSkeleton() == recipe.timelineSkeleton())
        adopted = true;
    // True also without a live session, if a build with the same skeleton is under way: the edit
    // then shows once that build is swapped in.
    return adopted;
}

void PreviewEngine::redrawPausedFrame()
{
    if (m_playing || !m_session)
        return;
    // A seek still being drawn decodes anew; the kept frames would be those of the previous time.
    requestStill(m_time, 0, !m_seekInFlight);
}

void PreviewEngine::seek(double seconds, double tolerance)
{
    // Before the first session the playhead is only remembered; the swap clamps it to the film.
    if (!m_session) {
        m_time = std::isnan(seconds) ? 0 : std::max(0.0, seconds);
        return;
    }
    // NaN is caught first because std::clamp would return it unchanged.
    const double t = std::isnan(seconds) ? 0 : std::clamp(seconds, 0.0, m_session->duration());
    m_time = t;
    if (m_playing) {
        // Restarts frames, sound and clock together from the new time; moving m_time alone would
        // be undone by the next tick.
        startPlayback();
        publishTime(t);
        return;
    }
    // Only the latest scrub is kept: with 3.0 being drawn, 3.2 waits, then 3.5 replaces it, and
    // 3.2 is never drawn. The playhead itself has already moved.
    if (tolerance > 0 && m_seekInFlight) {
        m_waitingScrub = {t, tolerance};
        return;
    }
    // An exact seek must have the last word, so an older waiting scrub is dropped; otherwise it
    // would run afterwards and pull the playhead back.
    if (tolerance <= 0)
        m_waitingScrub.reset();
    requestStill(t, std::max(0.0, tolerance), false);
    publishTime(t);
}

void PreviewEngine::play()
{
    if (!m_session || m_playing)
        return;
    // Released before the render thread starts composing frames for playback; pause() sets it
    // again before it asks for the still.
    m_session->plan->setHoldIntros(false);
    setPlaying(true);
    startPlayback();
    if (m_environment.timer)
        m_ticker.start();
}

void PreviewEngine::pause()
{
    if (!m_playing)
        return;
    // Read while m_playing is still true and the sound still runs; afterwards clockTime() would
    // just return the time of the last tick.
    m_time = clockTime();
    m_ticker.stop();
    m_render->stop();
    if (m_audio)
        m_audio->stop();
    if (m_session)
        m_session->plan->setHoldIntros(true);
    setPlaying(false);
    publishTime(m_time);
    // Comes after setPlaying(false), since redrawPausedFrame() does nothing during playback.
    redrawPausedFrame();
}

// Needs a session and m_time within the film. Also used to jump while playing: both anchors are
// set anew, so elapsed time counts from here again.
void PreviewEngine::startPlayback()
{
    m_anchorTime = m_time;
    m_anchorClock = m_environment.clock->now();
    m_render->play(frameIndexAt(m_time, m_session->frameRate));
    // The output is made at the first playback and kept for later ones. Without a device, the
    // steady clock times the playback.
    if (!m_audio && m_environment.makeAudioOutput)
        m_audio = m_environment.makeAudioOutput();
    m_audioClock = m_audio && m_audio->hasDevice();
    if (m_audioClock)
        m_audio->start(std::make_shared<AudioMixer>(m_session->timeline, m_session->mix), ticksFromSeconds(m_time));
}

double PreviewEngine::clockTime() const
{
    if (!m_playing || !m_session)
        return m_time;
    const double elapsed = m_audioClock
        ? m_audio->playedSeconds()
        : std::chrono::duration<double>(m_environment.clock->now() - m_anchorClock).count();
    // Time played is added to the anchor and capped at the film's end: from 4.0 s with 1.5 s heard
    // it is 5.5 s, or 5.0 s in a film of that length.
    return std::min(m_session->duration(), m_anchorTime + std::max(0.0, elapsed));
}

void PreviewEngine::tick()
{
    if (!m_playing || !m_session)
        return;
    const double t = clockTime();
    const int rate = m_session->frameRate;
    // When no frame is ready the picture shown stays. A delivered frame carries its own start
    // time, not the clock's: index 45 at rate 30 is 1.5 s.
    if (std::optional<PreviewRenderThread::Frame> frame = m_render->takeDue(frameIndexAt(t, rate)))
        m_sink->deliver(frame->image, double(frame->index) / rate);
    m_time = t;
    publishTime(t);
    // The cap in clockTime() makes the time land exactly on the duration, so the end is reached
    // even when the clock runs past it.
    if (t >= m_session->duration())
        pause();
}

// The new number makes earlier requests stale, so only the latest still can reach the sink.
void PreviewEngine::requestStill(double seconds, double tolerance, bool kept)
{
    ++m_stillRequest;
    m_seekInFlight = true;
    m_render->requestStill(m_stillRequest, ticksFromSeconds(seconds), ticksFromSeconds(tolerance), kept);
}

void PreviewEngine::stillDrawn(const PreviewRenderThread::Still &still)
{
    // A stale still leaves m_seekInFlight as it is, because the newer request may still be
    // drawing.
    if (still.request != m_stillRequest)
        return;
    // Cleared even for an empty picture or during playback; otherwise later scrubs would go on
    // waiting for a still that has already come.
    m_seekInFlight = false;
    if (!m_playing && !still.image.isNull())
        m_sink->deliver(still.image, still.seconds);
    if (m_waitingScrub) {
        // Emptied before seek() is called, as seek() may store a new waiting scrub.
        const auto [seconds, tolerance] = *std::exchange(m_waitingScrub, std::nullopt);
        seek(seconds, tolerance);
    }
}

void PreviewEngine::setStatus(const QString &status)
{
    m_status = status;
    emit statusChanged(status);
}

void PreviewEngine::setPlaying(bool playing)
{
    if (playing == m_playing)
        return;
    // Set before the signal, so a slot that calls back into the engine finds the new state.
    m_playing = playing;
    emit playingChanged(playing);
}

void PreviewEngine::publishTime(double seconds)
{
    emit timeChanged(seconds);
}

} // namespace tessary::editlab
