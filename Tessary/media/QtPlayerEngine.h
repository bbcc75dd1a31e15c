#pragma once

#include "Tessary/media/PlayerEngine.h"

#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPointer>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

#include <QAudioDevice>
#include <QAudioOutput>
class QVideoSink;

namespace tessary {

// The player on Qt Multimedia: frames go into a video sink of its own, sound to the default output while the system
// has one. The media player is only ever given a file of this computer: an item at a remote address plays from its
// local copy, fetched first through the clip cache under the program's media rules (https, or http on loopback;
// same-origin redirects; the size limit), never streamed by the media stack; while the copy comes nothing plays,
// play, pause and a seek are kept for it, and an item whose copy cannot be had fails like one that cannot be played. Without a sound device no output is attached (a backend may fail on one that goes nowhere); the mute
// flag is kept and applies once an output appears. A player of sound alone always has an output: without one its
// only stream would lead nowhere and the item would fail, while GStreamer plays into a silent sink that keeps time
// when the system lists no device.
class QtPlayerEngine final : public PlayerEngine {
    Q_OBJECT

public:
    enum class Content { picturesAndSound, soundOnly };

    // A file on this machine that is still loading this long after it was asked to play never will: its decoder
    // lost the failure on the way (GStreamer's decoder can drop a demuxer's error while it sets the demuxer up).
    // A real clip is ready in well under a second, also on a busy machine. The fetch of a remote item's copy has no
    // such bound: it waits on the link and the server, whose own errors and stalls end it.
    static constexpr std::chrono::milliseconds kLongestLocalLoad{10'000};

    // The local copy of a remote item; none when it cannot be had.
    using LocalCopy = std::function<QCoro::Task<std::optional<QUrl>>(QUrl)>;

    explicit QtPlayerEngine(QObject *parent = nullptr, Content content = Content::picturesAndSound);
    ~QtPlayerEngine() override;

    [[nodiscard]] QUrl source() const override { return m_source; }
    void setSource(const QUrl &source) override;
    void play() override;
    void pause() override;
    [[nodiscard]] bool isPlayRequested() const override { return m_playRequested; }
    [[nodiscard]] bool isPlaying() const override { return m_playing; }
    [[nodiscard]] double position() const override
    {
        return m_pendingPosition ? *m_pendingPosition
                                 : m_fetching ? 0.0 : double(m_player.position()) / 1000.0;
    }
    void setPosition(double seconds) override;
    [[nodiscard]] double duration() const override { return double(m_player.duration()) / 1000.0; }
    [[nodiscard]] bool isMuted() const override { return m_muted; }
    void setMuted(bool muted) override;
    [[nodiscard]] double volume() const override { return m_volume; }
    void setVolume(double level) override;
    void setLooping(bool looping) override;
    [[nodiscard]] QVideoSink *videoSink() const override { return m_sink; }
    void reportUnreadableFrames() override;

    [[nodiscard]] QMediaPlayer &mediaPlayer() { return m_player; }
    // Where remote items' copies come from (the clip cache's unless set).
    void setLocalCopy(LocalCopy localCopy) { m_localCopy = std::move(localCopy); }
    // Whether the item's local copy is still being fetched.
    [[nodiscard]] bool isFetchingCopy() const { return m_fetching; }
    [[nodiscard]] bool hasAudioOutput() const { return m_audio != nullptr; }
    // Armed while a local item that was asked to play loads; when it runs out, giveUpStuckLoad().
    [[nodiscard]] const QTimer &loadWatch() const { return m_loadWatch; }
    // An item still loading is reported as failed, like one the platform cannot play, and its pipeline let go;
    // setSource() tries it again. Nothing happens once it has loaded.
    void giveUpStuckLoad();

private:
    void updatePlaying();
    void followAudioOutputs();
    void linkAudioOutputBeforeStart();
    void reportFailure();
    void watchLoad();
    QCoro::Task<> playCopy(QUrl source, quint64 item);
    void applyPendingPosition();
    void applyPendingPositionSoon();

    // Before the player: the player's last signals, as it goes, may still reach the watch.
    QTimer m_loadWatch;
    QMediaPlayer m_player;
    QUrl m_source;
    QVideoSink *m_sink;
    QMediaDevices m_devices;
    QPointer<QAudioOutput> m_audio;
    Content m_content;
    bool m_muted = false;
    double m_volume = 1.0;
    bool m_playRequested = false;
    bool m_playing = false;
    bool m_failed = false;
    bool m_settingSource = false;
    LocalCopy m_localCopy;
    bool m_fetching = false;
    bool m_pausedWhileFetching = false;
    // The copy showed a frame since it was given (a seek before that is dropped by the backend).
    bool m_frameShown = false;
    // Counts the items set, so that a copy that comes for an earlier one is dropped.
    quint64 m_item = 0;
    std::optional<double> m_pendingPosition;
};

} // namespace tessary
