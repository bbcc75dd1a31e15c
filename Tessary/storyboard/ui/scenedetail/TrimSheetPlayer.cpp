/*
 * Plays one clip through one engine in two modes, the source itself or a made cut of the kept
 * windows, while the model is told source times in both. The model drives it through the
 * TrimPlayback calls, and a timer that follows the engine's playing state sends positions back
 * through playheadReported. Seeks, accepted scrubs and edits that hit a cut or a build go through
 * restoreSource, which also advances m_buildGeneration, so a build still awaited finds itself
 * overtaken when it resumes. The model must outlive the player, whose destructor still calls it.
 */
#include "Tessary/storyboard/ui/scenedetail/TrimSheetPlayer.h"

#include "Tessary/media/TessaryVideoPlayerController.h"

#include <QElapsedTimer>
#include <QPointer>

#include <cmath>

namespace tessary {

TrimSheetPlayer::Services TrimSheetPlayer::Services::program()
{
    const TessaryVideoPlayerController::Services player = TessaryVideoPlayerController::Services::program();
    Services services;
    services.makeEngine = player.makeEngine;
    services.localClipURL = player.localClipURL;
    services.makeCut = player.makeCut;
    services.now = [] {
        // An unstarted QElapsedTimer has no defined elapsed time, so the initialiser starts it
        // before it becomes const. Counting begins at the first call, and only differences between
        // readings matter.
        static const QElapsedTimer clock = [] {
            QElapsedTimer started;
            started.start();
            return started;
        }();
        return clock.elapsed();
    };
    return services;
}

TrimSheetPlayer::TrimSheetPlayer(TrimSheetModel &model, Services services, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_services(std::move(services))
{
    if (m_services.makeEngine)
        m_engine = m_services.makeEngine();
    // A scene without a clip gets a player with nothing in it.
    if (m_engine && model.scene().videoURL)
        m_engine->setSource(m_services.localClipURL ? m_services.localClipURL(*model.scene().videoURL)
                                                    : *model.scene().videoURL);
    m_tick.setInterval(kTickMilliseconds);
    connect(&m_tick, &QTimer::timeout, this, &TrimSheetPlayer::tick);
    if (m_engine)
        connect(m_engine.get(), &PlayerEngine::playingChanged, this, [this] {
            if (isPlaying())
                m_tick.start();
            else
                m_tick.stop();
            Q_EMIT changed();
        });
    m_model.setPlayback(this);
}

TrimSheetPlayer::~TrimSheetPlayer()
{
    // The model holds a raw pointer to this object, so it is cleared before the object goes.
    m_model.setPlayback(nullptr);
    if (m_engine)
        m_engine->pause();
}

bool TrimSheetPlayer::isPlaying() const
{
    // A requested play counts too, so the tick is not stopped while the engine has yet to begin.
    return m_engine && (m_engine->isPlayRequested() || m_engine->isPlaying());
}

QUrl TrimSheetPlayer::sourceURL() const
{
    if (m_source)
        return *m_source;
    return m_model.scene().videoURL.value_or(QUrl());
}

void TrimSheetPlayer::setSource(const QUrl &source)
{
    // Kept even when the engine is not switched, because sourceURL prefers it for later builds and
    // restores.
    m_source = source;
    // A local copy replaces the streamed item; a clip that could not be copied keeps playing from its address.
    if (m_engine && source.isLocalFile() && !m_finalCut && m_engine->source() != source) {
        m_engine->setSource(source);
        m_engine->setPosition(m_model.playhead());
    }
}

void TrimSheetPlayer::restoreSource()
{
    // Advanced even when nothing is being built, which is harmless; a pending build compares its
    // own number with this one.
    ++m_buildGeneration;
    if (m_building) {
        m_building = false;
        Q_EMIT changed();
    }
    if (!m_finalCut)
        return;
    const QUrl source = sourceURL();
    if (source.isEmpty())
        return;
    m_finalCut.reset();
    if (m_engine)
        m_engine->setSource(m_services.localClipURL ? m_services.localClipURL(source) : source);
    Q_EMIT changed();
}

void TrimSheetPlayer::seek(double seconds)
{
    if (!m_engine)
        return;
    m_engine->pause();
    // The source comes back before the position is set, otherwise a source time would be applied
    // to the shorter cut.
    restoreSource();
    m_engine->setPosition(seconds);
}

void TrimSheetPlayer::scrub(double seconds)
{
    if (!m_engine)
        return;
    const qint64 now = m_services.now ? m_services.now() : 0;
    // A dropped scrub leaves m_lastScrub alone: of scrubs at 100, 120 and 135 ms, the second is
    // dropped and the third passes, being 35 ms after the first.
    if (m_lastScrub && now - *m_lastScrub < kScrubMilliseconds)
        return;
    m_lastScrub = now;
    m_engine->pause();
    restoreSource();
    m_engine->setPosition(seconds);
}

void TrimSheetPlayer::pause()
{
    if (m_engine)
        m_engine->pause();
}

void TrimSheetPlayer::windowsEdited()
{
    if (!m_finalCut && !m_building)
        return;
    const double at = m_model.playhead();
    restoreSource();
    if (m_engine)
        m_engine->setPosition(at);
}

QCoro::Task<> TrimSheetPlayer::playFinalCut(bool autoplay)
{
    const std::optional<SceneCutEditor> &editor = m_model.editor();
    const QUrl source = sourceURL();
    if (!editor || source.isEmpty() || !m_engine || !m_services.makeCut)
        co_return;
    // The windows are copied, and the position and total worked out from them, before the wait, so
    // all three agree with the cut being made.
    const QList<StoryboardCut> windows(editor->windows().begin(), editor->windows().end());
    const double position = FinalCut::cutTime(m_model.playhead(), windows);
    double total = 0;
    // A window whose end lies before its start adds 0 instead of shortening the total.
    for (const StoryboardCut &window : windows)
        total += std::max(window.end - window.start, 0.0);
    m_engine->pause();
    const int generation = ++m_buildGeneration;
    m_building = true;
    Q_EMIT changed();
    const QPointer<TrimSheetPlayer> self(this);
    std::optional<FinalCut> made;
    // A failure is held back until the generation check, so an overtaken build shows no message.
    std::optional<QString> failure;
    try {
        made = co_await m_services.makeCut(source, windows);
    } catch (const FinalCutError &error) {
        failure = error.message();
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    // Gone, or overtaken by a seek, an edit or another build.
    if (!self || generation != m_buildGeneration)
        co_return;
    m_building = false;
    if (!made) {
        m_model.setError(failure);
        Q_EMIT changed();
        co_return;
    }
    m_model.setError(std::nullopt);
    m_finalCut = *made;
    m_engine->setSource(made->source);
    // With windows 1–3 and 5–7 the total is 4, so a position of 3.95 or later restarts at 0, while
    // 3.5 is kept.
    m_engine->setPosition(position >= total - kEndSlack ? 0 : position);
    if (autoplay)
        m_engine->play();
    Q_EMIT changed();
}

void TrimSheetPlayer::playSource()
{
    if (!m_engine)
        return;
    // The playhead is a source time even while the cut plays, so it needs no conversion here.
    const double at = m_model.playhead();
    restoreSource();
    m_engine->setPosition(at);
    m_engine->play();
}

void TrimSheetPlayer::tick()
{
    if (!m_engine)
        return;
    const double position = m_engine->position();
    if (!std::isfinite(position))
        return;
    // The cut's own windows are used, since they describe what the engine is playing: with 1–3 and
    // 5–7, 2.5 s into the cut is 5.5 s in the clip.
    m_model.playheadReported(m_finalCut ? FinalCut::clipTime(position, m_finalCut->windows) : position);
}

} // namespace tessary
