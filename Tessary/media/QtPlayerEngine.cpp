#include "Tessary/media/QtPlayerEngine.h"

#include <QAudioOutput>
#include <QVideoSink>

#include <algorithm>
#include <cmath>

namespace tessary {

QtPlayerEngine::QtPlayerEngine(QObject *parent, Content content)
    : PlayerEngine(parent), m_sink(new QVideoSink(this)), m_content(content)
{
    m_player.setVideoSink(m_sink);
    m_loadWatch.setSingleShot(true);
    m_loadWatch.setInterval(kLongestLocalLoad);
    connect(&m_loadWatch, &QTimer::timeout, this, &QtPlayerEngine::giveUpStuckLoad);
    connect(&m_player, &QMediaPlayer::playbackStateChanged, this, &QtPlayerEngine::updatePlaying);
    connect(&m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::LoadingMedia && m_settingSource)
            linkAudioOutputBeforeStart();
        if (status != QMediaPlayer::LoadingMedia)
            m_loadWatch.stop();
        updatePlaying();
        if (status == QMediaPlayer::EndOfMedia) {
            m_playRequested = false;
            Q_EMIT ended();
        } else if (status == QMediaPlayer::InvalidMedia) {
            reportFailure();
        }
    });
    connect(&m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error) {
        if (error != QMediaPlayer::NoError)
            reportFailure();
    });
    connect(&m_player, &QMediaPlayer::durationChanged, this, &PlayerEngine::durationChanged);
    connect(&m_devices, &QMediaDevices::audioOutputsChanged, this, &QtPlayerEngine::followAudioOutputs);
    followAudioOutputs();
}

QtPlayerEngine::~QtPlayerEngine()
{
    // Stop before the sink and output go, so the backend's threads hand nothing to them meanwhile.
    m_player.stop();
    m_player.setVideoSink(nullptr);
    m_player.setAudioOutput(nullptr);
}

void QtPlayerEngine::setSource(const QUrl &source)
{
    m_failed = false;
    m_playRequested = false;
    m_loadWatch.stop();
    m_source = source;
    m_settingSource = true;
    m_player.setSource(source);
    m_settingSource = false;
    updatePlaying();
}

void QtPlayerEngine::play()
{
    m_playRequested = true;
    m_player.play();
    watchLoad();
}

void QtPlayerEngine::watchLoad()
{
    if (m_loadWatch.isActive() || m_failed || !m_source.isLocalFile()
        || m_player.mediaStatus() != QMediaPlayer::LoadingMedia)
        return;
    m_loadWatch.start();
}

void QtPlayerEngine::giveUpStuckLoad()
{
    m_loadWatch.stop();
    if (m_failed || m_player.mediaStatus() != QMediaPlayer::LoadingMedia)
        return;
    // An empty source takes the pipeline down; the item stays this engine's, failed.
    m_player.setSource(QUrl());
    updatePlaying();
    reportFailure();
}

void QtPlayerEngine::pause()
{
    m_playRequested = false;
    m_player.pause();
}

void QtPlayerEngine::setPosition(double seconds)
{
    if (!std::isfinite(seconds))
        return;
    m_player.setPosition(qint64(std::llround(std::max(0.0, seconds) * 1000.0)));
}

void QtPlayerEngine::setMuted(bool muted)
{
    if (muted == m_muted)
        return;
    m_muted = muted;
    if (m_audio)
        m_audio->setMuted(muted);
    Q_EMIT mutedChanged();
}

void QtPlayerEngine::setVolume(double level)
{
    if (!std::isfinite(level))
        return;
    m_volume = std::clamp(level, 0.0, 1.0);
    if (m_audio)
        m_audio->setVolume(float(m_volume));
}

void QtPlayerEngine::setLooping(bool looping)
{
    m_player.setLoops(looping ? QMediaPlayer::Infinite : QMediaPlayer::Once);
}

void QtPlayerEngine::updatePlaying()
{
    const QMediaPlayer::MediaStatus status = m_player.mediaStatus();
    const bool playing = m_player.playbackState() == QMediaPlayer::PlayingState
                         && status != QMediaPlayer::LoadingMedia && status != QMediaPlayer::BufferingMedia
                         && status != QMediaPlayer::StalledMedia && status != QMediaPlayer::InvalidMedia;
    if (playing == m_playing)
        return;
    m_playing = playing;
    Q_EMIT playingChanged();
}

void QtPlayerEngine::followAudioOutputs()
{
    const bool available = m_content == Content::soundOnly || !QMediaDevices::audioOutputs().isEmpty();
    if (available && !m_audio) {
        m_audio = new QAudioOutput(this);
        m_audio->setMuted(m_muted);
        m_audio->setVolume(float(m_volume));
        m_player.setAudioOutput(m_audio);
    } else if (!available && m_audio) {
        m_player.setAudioOutput(nullptr);
        delete m_audio;
    }
}

void QtPlayerEngine::linkAudioOutputBeforeStart()
{
    // Left alone, the backend links the sound output into a new item's pipeline from that pipeline's own thread,
    // as the decoder shows its first stream, and takes the output's state lock to start it. setSource seeks the
    // pipeline right after starting it, from this thread, holding that lock while it waits for the decoder's
    // thread: when the two meet, each waits for the other for ever. The backend reports "loading" once the new
    // pipeline is built and before it starts; attached again there, the output is linked and started on this
    // thread, and the pipeline's thread finds it in place. What plays and how loud stay as they were.
    if (!m_audio)
        return;
    m_player.setAudioOutput(nullptr);
    m_player.setAudioOutput(m_audio);
}

void QtPlayerEngine::reportUnreadableFrames()
{
    // Nothing the item plays could be seen: it stops where it is instead of running on unseen.
    m_player.pause();
    reportFailure();
}

void QtPlayerEngine::reportFailure()
{
    m_loadWatch.stop();
    if (m_failed)
        return;
    m_failed = true;
    // The wish to play stays: whoever repairs the item goes on playing when it was asked for.
    Q_EMIT failed();
}

} // namespace tessary
