/*
 * Keeps two separate playback states: what was requested, which play and pause set, and what is
 * running, which changes through setRunning alone. Commands go into one ordered list of calls, so
 * a test can check their sequence as well as their presence. The test plays the platform's part
 * through the report methods, setRunning and reachEnd, and signals are emitted within the call
 * that causes them.
 */
#pragma once

#include "Tessary/media/PlayerEngine.h"

#include <QStringList>
#include <QVideoSink>

namespace tessary::test {

// A player engine that plays nothing: it records what it was told ("source <url>", "play", "pause", "seek <s>",
// "mute <0|1>", "volume <level>") and lets the test say what the platform player would report.
class FakePlayerEngine final : public PlayerEngine {
    Q_OBJECT

public:
    using PlayerEngine::PlayerEngine;

    [[nodiscard]] QUrl source() const override { return m_source; }
    void setSource(const QUrl &source) override
    {
        calls << QStringLiteral("source ") + source.toString();
        m_source = source;
        m_playRequested = false;
        m_duration = 0;
        m_position = 0;
        // Comes last, so a slot on playingChanged already reads the new source with zero position
        // and duration. A source set while nothing runs emits no signal at all.
        setRunning(false);
    }
    void play() override
    {
        calls << QStringLiteral("play");
        m_playRequested = true;
        // With runsWhenPlayed off, isPlayRequested is true while isPlaying stays false, until the
        // test calls setRunning(true).
        if (runsWhenPlayed)
            setRunning(true);
    }
    void pause() override
    {
        calls << QStringLiteral("pause");
        m_playRequested = false;
        setRunning(false);
    }
    [[nodiscard]] bool isPlayRequested() const override { return m_playRequested; }
    [[nodiscard]] bool isPlaying() const override { return m_running; }
    [[nodiscard]] double position() const override { return m_position; }
    void setPosition(double seconds) override
    {
        calls << QStringLiteral("seek ") + QString::number(seconds);
        m_position = seconds;
    }
    [[nodiscard]] double duration() const override { return m_duration; }
    [[nodiscard]] bool isMuted() const override { return m_muted; }
    void setMuted(bool muted) override
    {
        // Recorded before the comparison: two setMuted(true) calls leave two "mute 1" entries but
        // emit mutedChanged once.
        calls << QStringLiteral("mute %1").arg(muted ? 1 : 0);
        if (muted == m_muted)
            return;
        m_muted = muted;
        Q_EMIT mutedChanged();
    }
    [[nodiscard]] double volume() const override { return m_volume; }
    void setVolume(double level) override
    {
        // Compared before recording, unlike setMuted, so setVolume(1) on a new engine leaves no
        // entry.
        if (level == m_volume)
            return;
        calls << QStringLiteral("volume ") + QString::number(level);
        m_volume = level;
    }
    void setLooping(bool looping) override { m_looping = looping; }
    [[nodiscard]] bool isLooping() const { return m_looping; }

    // What the platform player would report.
    void setRunning(bool running)
    {
        if (running == m_running)
            return;
        m_running = running;
        Q_EMIT playingChanged();
    }
    void reportDuration(double seconds)
    {
        m_duration = seconds;
        Q_EMIT durationChanged();
    }
    void reportPosition(double seconds) { m_position = seconds; }
    void reachEnd()
    {
        // Cleared before setRunning, so slots on playingChanged and ended both see playback
        // neither requested nor running.
        m_playRequested = false;
        setRunning(false);
        Q_EMIT ended();
    }
    void reportFailure() { Q_EMIT failed(); }
    [[nodiscard]] QVideoSink *videoSink() const override { return sink; }
    void reportUnreadableFrames() override
    {
        calls << QStringLiteral("unreadable frames");
        // Adds its own "pause" entry after "unreadable frames" and stops playback before failed is
        // emitted; reportFailure leaves both states as they were.
        pause();
        Q_EMIT failed();
    }

    QStringList calls;
    QVideoSink *sink = nullptr; // where a test hands frames, when it wants any shown
    bool runsWhenPlayed = true;

private:
    QUrl m_source;
    bool m_playRequested = false;
    bool m_running = false;
    bool m_muted = false;
    bool m_looping = false;
    double m_position = 0;
    double m_duration = 0;
    double m_volume = 1;
};

} // namespace tessary::test
