#include "Tessary/media/QtPlayerEngine.h"

#include "Tessary/media/ClipCache.h"

#include <QAudioOutput>
#include <QVideoFrame>
#include <QVideoSink>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tessary {

QtPlayerEngine::QtPlayerEngine(QObject *parent, Content content)
    : PlayerEngine(parent), m_sink(new QVideoSink(this)), m_content(content)
{
    m_player.setVideoSink(m_sink);
    connect(m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
        if (m_frameShown || !frame.isValid())
            return;
        m_frameShown = true;
        applyPendingPositionSoon();
    });
    m_loadWatch.setSingleShot(true);
    m_loadWatch.setInterval(kLongestLocalLoad);
    connect(&m_loadWatch, &QTimer::timeout, this, &QtPlayerEngine::giveUpStuckLoad);
    connect(&m_player, &QMediaPlayer::playbackStateChanged, this, &QtPlayerEngine::updatePlaying);
    connect(&m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::LoadingMedia && m_settingSource)
            linkAudioOutputBeforeStart();
        if (status != QMediaPlayer::LoadingMedia)
            m_loadWatch.stop();
        applyPendingPositionSoon();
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
    connect(&m_player, &QMediaPlayer::durationChanged, this, [this] {
        applyPendingPositionSoon();
        Q_EMIT durationChanged();
    });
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
    m_pendingPosition.reset();
    m_pausedWhileFetching = false;
    const quint64 item = ++m_item;
    m_fetching = !source.isEmpty() && !source.isLocalFile();
    if (m_fetching) {
        // The item before stops now; this one plays from its copy once it is on disk.
        m_player.setSource(QUrl());
        updatePlaying();
        auto fetching = playCopy(source, item);
        Q_UNUSED(fetching);
        return;
    }
    m_settingSource = true;
    m_player.setSource(source);
    m_settingSource = false;
    updatePlaying();
}

QCoro::Task<> QtPlayerEngine::playCopy(QUrl source, quint64 item)
{
    const QPointer<QtPlayerEngine> self(this);
    const LocalCopy copying = m_localCopy ? m_localCopy : [](QUrl url) { return ClipCache::shared().localFile(std::move(url)); };
    const std::optional<QUrl> copy = co_await copying(std::move(source));
    // Gone, or another item set meanwhile: this copy plays nowhere.
    if (!self || item != m_item)
        co_return;
    m_fetching = false;
    if (!copy || !copy->isLocalFile()) {
        reportFailure();
        co_return;
    }
    m_frameShown = false;
    m_settingSource = true;
    m_player.setSource(*copy);
    m_settingSource = false;
    applyPendingPosition();
    updatePlaying();
    if (m_playRequested) {
        m_player.play();
        watchLoad();
    } else if (m_pausedWhileFetching) {
        // Paused, a new item shows its first frame.
        m_player.pause();
    }
}

void QtPlayerEngine::play()
{
    m_playRequested = true;
    m_pausedWhileFetching = false;
    if (m_fetching)
        return;
    m_player.play();
    watchLoad();
}

void QtPlayerEngine::watchLoad()
{
    if (m_loadWatch.isActive() || m_failed || m_player.source().isEmpty()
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
    if (m_fetching) {
        m_pausedWhileFetching = true;
        return;
    }
    m_player.pause();
}

void QtPlayerEngine::setPosition(double seconds)
{
    if (!std::isfinite(seconds))
        return;
    if (m_fetching || m_pendingPosition) {
        m_pendingPosition = std::max(0.0, seconds);
        applyPendingPosition();
        return;
    }
    m_player.setPosition(qint64(std::llround(std::max(0.0, seconds) * 1000.0)));
}

void QtPlayerEngine::applyPendingPositionSoon()
{
    // Not from inside the backend's own report: a seek made there is lost as well.
    if (m_pendingPosition)
        QMetaObject::invokeMethod(this, &QtPlayerEngine::applyPendingPosition, Qt::QueuedConnection);
}

void QtPlayerEngine::applyPendingPosition()
{
    // The backend drops a seek asked for before the copy it is given is ready: it is made once that copy is loaded,
    // knows its length and (with pictures) showed its first frame.
    const QMediaPlayer::MediaStatus status = m_player.mediaStatus();
    if (m_fetching || !m_pendingPosition || m_player.duration() <= 0
        || (status != QMediaPlayer::LoadedMedia && status != QMediaPlayer::BufferedMedia)
        || (m_content == Content::picturesAndSound && !m_frameShown))
        return;
    const double seconds = *std::exchange(m_pendingPosition, std::nullopt);
    m_player.setPosition(qint64(std::llround(seconds * 1000.0)));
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
