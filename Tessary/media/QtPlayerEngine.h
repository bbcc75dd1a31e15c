#pragma once

#include "Tessary/media/PlayerEngine.h"

#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPointer>
#include <QTimer>

#include <chrono>

#include <QAudioDevice>
#include <QAudioOutput>
class QVideoSink;

namespace tessary {

// The player on Qt Multimedia: frames go into a video sink of its own, sound to the default output while the system
// has one. Without a sound device no output is attached (a backend may fail on one that goes nowhere); the mute
// flag is kept and applies once an output appears. A player of sound alone always has an output: without one its
// only stream would lead nowhere and the item would fail, while GStreamer plays into a silent sink that keeps time
// when the system lists no device.
class QtPlayerEngine final : public PlayerEngine {
    Q_OBJECT

public:
    enum class Content { picturesAndSound, soundOnly };

    // A file on this machine that is still loading this long after it was asked to play never will: its decoder
    // lost the failure on the way (GStreamer's decoder can drop a demuxer's error while it sets the demuxer up).
    // A real clip is ready in well under a second, also on a busy machine. A source on the network has no bound:
    // its load waits on the link and the server, and the network's own errors and stalls report it.
    static constexpr std::chrono::milliseconds kLongestLocalLoad{10'000};

    explicit QtPlayerEngine(QObject *parent = nullptr, Content content = Content::picturesAndSound);
    ~QtPlayerEngine() override;

    [[nodiscard]] QUrl source() const override { return m_source; }
    void setSource(const QUrl &source) override;
    void play() override;
    void pause() override;
    [[nodiscard]] bool isPlayRequested() const override { return m_playRequested; }
    [[nodiscard]] bool isPlaying() const override { return m_playing; }
    [[nodiscard]] double position() const override { return double(m_player.position()) / 1000.0; }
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
};

} // namespace tessary
