/*
 * Drives one player, its own or a caller's, and mirrors its state in values that signal only when
 * they change. Play and mute requests go to the player; its signals and a timer that runs during
 * playback bring state back. When there are windows to keep, play first has a cut assembled from
 * the source address and installs it in place of the whole clip, and m_showsFinalCut tells which
 * of the two is loaded. The player may vanish while the controller lives, so the methods that
 * drive it check m_player first.
 */
#include "Tessary/media/TessaryVideoPlayerController.h"

#include "Tessary/media/ClipCache.h"
#include "Tessary/media/QtPlayerEngine.h"

#include <cmath>

namespace tessary {

TessaryVideoPlayerController::Services TessaryVideoPlayerController::Services::program()
{
    Services services;
    services.makeEngine = [] { return std::make_unique<QtPlayerEngine>(); };
    services.localClipURL = [](const QUrl &clip) { return ClipCache::localClipURL(clip); };
    services.makeCut = [](QUrl url, QList<StoryboardCut> windows) {
        return FinalCut::make(std::move(url), std::move(windows));
    };
    services.fetchClip = [](const QUrl &clip) {
        // Nobody waits: the copy is for the next time the clip is opened.
        auto fetch = ClipCache::shared().localFile(clip);
        Q_UNUSED(fetch);
    };
    return services;
}

TessaryVideoPlayerController::TessaryVideoPlayerController(const QUrl &url, bool autoplay, QList<StoryboardCut> keep,
                                                           Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_sourceURL(url), m_keep(std::move(keep))
{
    m_ownedPlayer = m_services.makeEngine();
    m_player = m_ownedPlayer.get();
    // The player may get a local copy, but m_sourceURL keeps the address that was given; cuts are
    // made from that one.
    m_player->setSource(m_services.localClipURL ? m_services.localClipURL(url) : url);
    m_isMuted = m_player->isMuted();
    observe();
    if (autoplay) {
        if (m_keep.isEmpty())
            m_player->play();
        else
            play();
    }
}

TessaryVideoPlayerController::TessaryVideoPlayerController(PlayerEngine *player, Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services))
{
    // With no player given, the controller makes and owns one without a source. m_sourceURL stays
    // unset in this constructor, so no cut is ever assembled here.
    if (player == nullptr) {
        m_ownedPlayer = m_services.makeEngine();
        player = m_ownedPlayer.get();
    }
    m_player = player;
    m_isMuted = m_player->isMuted();
    observe();
}

TessaryVideoPlayerController::~TessaryVideoPlayerController()
{
    // A shared player goes on as its owner left it; only the observation ends.
    if (m_player)
        disconnect(m_player, nullptr, this, nullptr);
}

void TessaryVideoPlayerController::observe()
{
    m_tick.setInterval(kTickMilliseconds);
    connect(&m_tick, &QTimer::timeout, this, &TessaryVideoPlayerController::onTick);
    connect(m_player, &PlayerEngine::playingChanged, this, [this] { setIsPlaying(m_player->isPlaying()); });
    connect(m_player, &PlayerEngine::durationChanged, this, [this] { setDuration(m_player->duration()); });
    connect(m_player, &PlayerEngine::ended, this, &TessaryVideoPlayerController::onEnded);
    connect(m_player, &PlayerEngine::failed, this, &TessaryVideoPlayerController::onFailed);
    // The signals tell only of later changes, so the state of a player that is already running is
    // read once here.
    setIsPlaying(m_player->isPlaying());
    if (!m_player->source().isEmpty())
        setDuration(m_player->duration());
}

void TessaryVideoPlayerController::setCurrentTime(double seconds)
{
    if (seconds == m_currentTime)
        return;
    m_currentTime = seconds;
    Q_EMIT currentTimeChanged();
}

void TessaryVideoPlayerController::setDuration(double seconds)
{
    // Only a known length replaces the one shown: a new item reports nothing until it knows its own.
    if (!std::isfinite(seconds) || seconds <= 0 || seconds == m_duration)
        return;
    m_duration = seconds;
    Q_EMIT durationChanged();
}

// The timer runs only during playback. While paused, the current time moves only through a seek or
// a newly installed cut.
void TessaryVideoPlayerController::setIsPlaying(bool playing)
{
    if (playing)
        m_tick.start();
    else
        m_tick.stop();
    if (playing == m_isPlaying)
        return;
    m_isPlaying = playing;
    Q_EMIT playingChanged();
}

void TessaryVideoPlayerController::setIsMuted(bool muted)
{
    if (muted == m_isMuted)
        return;
    m_isMuted = muted;
    Q_EMIT mutedChanged();
}

void TessaryVideoPlayerController::setHasFailed(bool failed)
{
    if (failed == m_hasFailed)
        return;
    m_hasFailed = failed;
    Q_EMIT failedChanged();
}

void TessaryVideoPlayerController::onTick()
{
    if (!m_player)
        return;
    const double position = m_player->position();
    if (std::isfinite(position))
        setCurrentTime(std::max(0.0, position));
    setDuration(m_player->duration());
}

void TessaryVideoPlayerController::onEnded()
{
    // A caller's player may go before this controller does: then there is nothing left to drive.
    if (!m_player)
        return;
    // A preview loops by hand, rewinding and playing again until stopPreview clears the flag.
    if (m_isPreviewing) {
        seek(0);
        m_player->play();
        return;
    }
    // Normal playback never loops: back to the start, paused.
    setIsPlaying(false);
    seek(0);
    m_player->pause();
}

void TessaryVideoPlayerController::onFailed()
{
    if (!m_player)
        return;
    // The kept cut is our own file; only a clip address can be moved to another host.
    const std::optional<QUrl> contentURL
        = m_showsFinalCut ? std::nullopt : contentHostURL(m_player->source(), m_services.storage);
    if (!contentURL) {
        setHasFailed(true);
        return;
    }
    // Noted before the source is replaced, so that the second attempt goes on playing if the first
    // was meant to.
    const bool wasPlaying = m_player->isPlayRequested();
    m_player->setSource(*contentURL);
    if (wasPlaying)
        m_player->play();
}

void TessaryVideoPlayerController::seek(double seconds)
{
    if (!m_player)
        return;
    // With a length of 10, a target of 12 becomes 10, while -3 and NaN become 0. As long as the
    // length is unknown (0) there is no upper limit.
    double target = std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0;
    if (m_duration > 0 && target > m_duration)
        target = m_duration;
    // Set at once, because a paused player has no timer running to report the new position.
    setCurrentTime(target);
    m_player->setPosition(target);
}

void TessaryVideoPlayerController::togglePlayPause()
{
    if (!m_player)
        return;
    if (m_isPlaying) {
        m_player->pause();
        return;
    }
    // At the end, or within the tolerance before it, play means starting over.
    if (m_duration > 0 && m_currentTime >= m_duration - kEndTolerance)
        seek(0);
    play();
}

void TessaryVideoPlayerController::play()
{
    if (!m_player)
        return;
    if (m_keep.isEmpty() || m_showsFinalCut) {
        m_player->play();
        return;
    }
    // The task is not awaited; it runs on by itself and starts the player when the assembling is
    // over.
    auto task = playAfterAssembling();
    Q_UNUSED(task);
}

QCoro::Task<> TessaryVideoPlayerController::playAfterAssembling()
{
    // The controller may be destroyed while the task is suspended, so self is tested before any
    // member is touched. If no cut could be made, the whole clip plays instead.
    const QPointer<TessaryVideoPlayerController> self(this);
    co_await assembleFinalCut();
    if (self && m_player)
        m_player->play();
}

QCoro::Task<> TessaryVideoPlayerController::assembleFinalCut()
{
    if (!m_sourceURL || m_keep.isEmpty() || m_showsFinalCut || !m_services.makeCut)
        co_return;
    const QPointer<TessaryVideoPlayerController> self(this);
    if (m_services.fetchClip)
        m_services.fetchClip(*m_sourceURL);
    // A copy to compare with after the wait: if m_keep has changed by then, this cut no longer
    // fits and is dropped.
    const QList<StoryboardCut> windows = m_keep;
    std::optional<FinalCut> cut;
    try {
        auto making = m_services.makeCut(*m_sourceURL, windows);
        cut = co_await making;
    } catch (...) {
        // The whole clip stays on: a cut that cannot be made is not an error anyone sees.
        co_return;
    }
    if (!self || !m_player || windows != m_keep)
        co_return;
    m_player->setSource(cut->source);
    m_showsFinalCut = true;
    setHasFailed(false);
    setCurrentTime(0);
    setDuration(m_player->duration());
}

void TessaryVideoPlayerController::setKeep(QList<StoryboardCut> keep)
{
    QList<StoryboardCut> previous = std::exchange(m_keep, std::move(keep));
    keepDidChange(previous);
}

// Emptied windows bring the whole clip back at once. Changed ones start a new cut only if a cut is
// loaded now; otherwise the next play makes it.
void TessaryVideoPlayerController::keepDidChange(const QList<StoryboardCut> &previous)
{
    if (m_keep == previous)
        return;
    if (m_keep.isEmpty() && m_showsFinalCut && m_sourceURL) {
        installClip();
        return;
    }
    if (m_showsFinalCut) {
        // Cleared first, since assembleFinalCut returns early while it is set. The old cut stays
        // loaded until the new one is ready.
        m_showsFinalCut = false;
        auto task = assembleFinalCut();
        Q_UNUSED(task);
    }
}

void TessaryVideoPlayerController::installClip()
{
    if (!m_player)
        return;
    m_player->setSource(m_services.localClipURL ? m_services.localClipURL(*m_sourceURL) : *m_sourceURL);
    m_showsFinalCut = false;
    setHasFailed(false);
}

void TessaryVideoPlayerController::toggleMute()
{
    if (!m_player)
        return;
    m_player->setMuted(!m_player->isMuted());
    setIsMuted(m_player->isMuted());
}

void TessaryVideoPlayerController::startPreview()
{
    if (!m_player)
        return;
    // A second start would save the preview's own mute as the state to restore.
    if (m_isPreviewing)
        return;
    m_isPreviewing = true;
    m_muteStateBeforePreview = m_player->isMuted();
    m_player->setMuted(true);
    setIsMuted(true);
    if (m_duration > 0 && m_currentTime >= m_duration - kEndTolerance)
        seek(0);
    play();
}

void TessaryVideoPlayerController::stopPreview()
{
    if (!m_player)
        return;
    if (!m_isPreviewing)
        return;
    // Cleared before the rest, so an end reported from here on no longer loops. The pause comes
    // before the mute state is restored, so the preview does not become audible on its way out.
    m_isPreviewing = false;
    m_player->pause();
    m_player->setMuted(m_muteStateBeforePreview);
    setIsMuted(m_player->isMuted());
    seek(0);
}

} // namespace tessary
