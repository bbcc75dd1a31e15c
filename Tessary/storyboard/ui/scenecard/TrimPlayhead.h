#pragma once

#include "Tessary/media/PlayerEngine.h"
#include "Tessary/storyboard/ui/scenecard/EdgeTrimmerRules.h"

#include <QObject>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace tessary {

// The player a scene card shows for its clip, shared with the card's edge trimmer: it publishes the position and
// whether frames move, and holds playback inside the window being trimmed (a play outside it jumps to its start;
// reaching its end pauses and returns to its start). Main thread only.
class TrimPlayhead final : public QObject {
    Q_OBJECT

public:
    struct Services {
        std::function<std::unique_ptr<PlayerEngine>()> makeEngine;
        // What to open for a clip (the clip cache's local copy when there is one).
        std::function<QUrl(const QUrl &)> localClipURL;

        [[nodiscard]] static Services program();
    };

    static constexpr int kTickMilliseconds = 100;
    // Exact seeks still land on frames: a position within one frame of a bound counts as at it.
    static constexpr double kFrameSlack = 1.0 / 24;

    explicit TrimPlayhead(Services services = Services::program(), QObject *parent = nullptr);
    ~TrimPlayhead() override;

    // The player for a clip: the same one while the address is unchanged, otherwise a new one (the old one paused
    // and dropped first). Not started. Owned by the playhead.
    PlayerEngine *player(const QUrl &url);
    [[nodiscard]] PlayerEngine *currentPlayer() const { return m_player.get(); }
    [[nodiscard]] const std::optional<QUrl> &url() const { return m_url; }

    [[nodiscard]] double time() const { return m_time; }
    [[nodiscard]] bool playing() const { return m_playing; }
    [[nodiscard]] const std::optional<TimeRange> &window() const { return m_window; }
    void setWindow(std::optional<TimeRange> window) { m_window = window; }

    // The player reported a position (seconds) or whether it plays.
    void timeChanged(double seconds);
    void playingChanged(bool playing);

Q_SIGNALS:
    void changed();

private:
    void detach();
    void tick();

    Services m_services;
    std::unique_ptr<PlayerEngine> m_player;
    std::optional<QUrl> m_url;
    double m_time = 0;
    bool m_playing = false;
    std::optional<TimeRange> m_window;
    QTimer m_tick;
};

} // namespace tessary
