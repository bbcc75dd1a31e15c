#pragma once

#include "Tessary/media/PlayerEngine.h"

#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

namespace tessary {

class VideoSurface;

// An example clip that loops without sound: it plays while `playing` holds, builds a new player for a new URL, and
// shows nothing until its first frame is there, so whatever lies beneath (a poster) stays visible until then.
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

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();

    QUrl m_url;
    bool m_playing;
    MakeEngine m_makeEngine;
    std::unique_ptr<PlayerEngine> m_engine;
    VideoSurface *m_surface;
};

} // namespace tessary
