#pragma once

#include "Tessary/media/PlayerEngine.h"

#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

namespace tessary {

class VideoSurface;

// An example clip that loops without sound: it plays while `playing` holds, builds a new player for a new URL, and
// shows nothing until its first frame is there, so whatever lies beneath (a poster) stays visible until then; the
// frames then fade in over 0.6 s (at once when motion is reduced). `tearDown` stops decoding and lets go of the
// player and the surface; a new URL builds them again. A clip that fails (its frames unreadable among the causes)
// leaves the surface hidden, so the poster beneath stays.
class StyleLoopPlayer final : public QWidget {
    Q_OBJECT

public:
    using MakeEngine = std::function<std::unique_ptr<PlayerEngine>()>;

    StyleLoopPlayer(const QUrl &url, bool playing, QWidget *parent = nullptr, MakeEngine makeEngine = {});
    ~StyleLoopPlayer() override;

    void setURL(const QUrl &url);
    [[nodiscard]] const QUrl &url() const { return m_url; }
    void setPlaying(bool playing);
    [[nodiscard]] bool isPlaying() const { return m_playing; }

    [[nodiscard]] PlayerEngine *engine() const { return m_engine.get(); }
    [[nodiscard]] bool surfaceShown() const;
    // The current clip failed to play.
    [[nodiscard]] bool hasFailed() const { return m_failed; }
    // Stops decoding and frees the player and the surface's frames; nothing plays until a new URL.
    void tearDown();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void fadeIn();

    QUrl m_url;
    bool m_playing;
    MakeEngine m_makeEngine;
    std::unique_ptr<PlayerEngine> m_engine;
    VideoSurface *m_surface;
    bool m_failed = false;
};

} // namespace tessary
