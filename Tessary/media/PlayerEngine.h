#pragma once

#include <QObject>
#include <QUrl>

class QVideoSink;

namespace tessary {

// The platform player behind a video player: one source at a time ("the item"), play and pause, exact seeks in
// seconds, a mute flag and looping. Its signals tell what changed; the readings are current at any time.
// Main thread only.
class PlayerEngine : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    [[nodiscard]] virtual QUrl source() const = 0;
    // Replaces the item; nothing plays until play().
    virtual void setSource(const QUrl &source) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    // Playback was asked for and not paused or ended since (the rate is above zero), whether or not frames move.
    [[nodiscard]] virtual bool isPlayRequested() const = 0;
    // Frames move: playing, and neither loading, buffering nor stalled.
    [[nodiscard]] virtual bool isPlaying() const = 0;
    // Seconds; exact to the millisecond.
    [[nodiscard]] virtual double position() const = 0;
    virtual void setPosition(double seconds) = 0;
    // The item's length in seconds; 0 while unknown.
    [[nodiscard]] virtual double duration() const = 0;
    [[nodiscard]] virtual bool isMuted() const = 0;
    virtual void setMuted(bool muted) = 0;
    // The level of its sound, 0 (silent) to 1 (full); an engine without a level of its own keeps full.
    [[nodiscard]] virtual double volume() const { return 1.0; }
    virtual void setVolume(double level) { Q_UNUSED(level); }
    // Starts again at the end instead of ending.
    virtual void setLooping(bool looping) = 0;
    // Where the frames go; none for an engine that shows nothing.
    [[nodiscard]] virtual QVideoSink *videoSink() const { return nullptr; }
    // What shows the frames could not read them: the item fails like one the platform cannot play.
    virtual void reportUnreadableFrames() { Q_EMIT failed(); }

Q_SIGNALS:
    void playingChanged();
    void durationChanged();
    void mutedChanged();
    // The item played to its end (not sent while looping).
    void ended();
    // The item cannot be played (once per item).
    void failed();
};

} // namespace tessary
