/*
 * Keeps one playback engine per clip address and follows it by polling. player() builds the engine
 * and listens to its playing state; playingChanged() then runs or stops a 100 ms timer, and each
 * tick feeds the position to timeChanged(). Both handlers share m_time, m_playing and m_window,
 * and both correct the engine's position against the window.
 */
#include "Tessary/storyboard/ui/scenecard/TrimPlayhead.h"

#include "Tessary/media/TessaryVideoPlayerController.h"

#include <cmath>

namespace tessary {

TrimPlayhead::Services TrimPlayhead::Services::program()
{
    const TessaryVideoPlayerController::Services player = TessaryVideoPlayerController::Services::program();
    return Services{player.makeEngine, player.localClipURL};
}

TrimPlayhead::TrimPlayhead(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    m_tick.setInterval(kTickMilliseconds);
    connect(&m_tick, &QTimer::timeout, this, &TrimPlayhead::tick);
}

TrimPlayhead::~TrimPlayhead() = default;

PlayerEngine *TrimPlayhead::player(const QUrl &url)
{
    // The engine is tested as well as the address, because m_url keeps its value after detach().
    if (m_player && m_url == url)
        return m_player.get();
    detach();
    if (!m_services.makeEngine)
        return nullptr;
    m_player = m_services.makeEngine();
    if (!m_player)
        return nullptr;
    m_player->setSource(m_services.localClipURL ? m_services.localClipURL(url) : url);
    m_url = url;
    PlayerEngine *engine = m_player.get();
    connect(engine, &PlayerEngine::playingChanged, this, [this, engine] {
        // A report that arrives from an engine already replaced is dropped here.
        if (m_player.get() == engine)
            playingChanged(engine->isPlayRequested() || engine->isPlaying());
    });
    return engine;
}

void TrimPlayhead::detach()
{
    m_tick.stop();
    if (m_player) {
        disconnect(m_player.get(), nullptr, this, nullptr);
        m_player->pause();
        m_player.reset();
    }
}

void TrimPlayhead::tick()
{
    if (m_player)
        timeChanged(m_player->position());
}

void TrimPlayhead::timeChanged(double seconds)
{
    if (!std::isfinite(seconds))
        return;
    if (seconds != m_time) {
        m_time = seconds;
        Q_EMIT changed();
    }
    if (!m_window || !m_playing || !m_player)
        return;
    // For a window of 2 to 5 s the end counts as reached from about 4.958 s, so a tick at 4.97
    // pauses and goes back to 2.
    if (seconds >= m_window->upper - kFrameSlack) {
        m_player->pause();
        m_player->setPosition(m_window->lower);
        m_time = m_window->lower;
        Q_EMIT changed();
    }
}

void TrimPlayhead::playingChanged(bool playing)
{
    if (playing != m_playing) {
        m_playing = playing;
        Q_EMIT changed();
    }
    if (m_playing)
        m_tick.start();
    else
        m_tick.stop();
    if (!m_playing || !m_window || !m_player)
        return;
    const double at = m_player->position();
    // With the same slack, a start at 1.97 s in a window from 2 plays on unmoved.
    if (at >= m_window->lower - kFrameSlack && at < m_window->upper - kFrameSlack)
        return;
    m_player->setPosition(m_window->lower);
    m_time = m_window->lower;
    Q_EMIT changed();
}

} // namespace tessary
