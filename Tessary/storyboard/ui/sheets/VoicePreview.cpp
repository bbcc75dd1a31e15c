/*
 * Plays voice samples one at a time: toggle() makes a player through the stored factory, ties its
 * end and failure signals to stop() and starts it. The player and the playing voice's ID are set
 * and cleared together, with changed() sent afterwards.
 */
#include "Tessary/storyboard/ui/sheets/VoicePreview.h"

#include "Tessary/mcp/MediaLinkRule.h"
#include "Tessary/media/QtPlayerEngine.h"

namespace tessary {

VoicePreview::VoicePreview(MakeEngine makeEngine, QObject *parent)
    : QObject(parent)
    , m_makeEngine(std::move(makeEngine))
{
    if (!m_makeEngine)
        m_makeEngine = [] { return std::make_unique<QtPlayerEngine>(); };
}

VoicePreview::~VoicePreview()
{
    if (m_player)
        m_player->pause();
}

bool VoicePreview::isPlayable(const std::optional<QUrl> &url)
{
    return url && isFetchableMediaLink(*url);
}

void VoicePreview::toggle(const QString &voiceID, const std::optional<QUrl> &url)
{
    if (!isPlayable(url))
        return;
    if (m_playingVoiceID == voiceID) {
        stop();
        return;
    }
    // Disconnected before it is released, so the old player cannot report to this object while it
    // waits for deletion.
    if (m_player) {
        m_player->pause();
        m_player->disconnect(this);
        m_player.release()->deleteLater();
    }
    // A new player per preview, as the platform's is made with its address.
    m_player = m_makeEngine();
    m_playingVoiceID = voiceID;
    PlayerEngine *player = m_player.get();
    const auto ended = [this, player] {
        if (m_player.get() == player)
            stop();
    };
    connect(player, &PlayerEngine::ended, this, ended);
    connect(player, &PlayerEngine::failed, this, ended);
    // If setSource() fails at once, stop() runs inside it but only schedules the deletion, so
    // `player` is still valid for play().
    player->setSource(*url);
    player->play();
    Q_EMIT changed();
}

void VoicePreview::stop()
{
    if (!m_player && !m_playingVoiceID)
        return;
    if (m_player) {
        m_player->pause();
        m_player->disconnect(this);
        // Dropped later: stop() may run inside the player's own signal.
        m_player.release()->deleteLater();
    }
    m_playingVoiceID.reset();
    Q_EMIT changed();
}

} // namespace tessary
