#pragma once

#include "Tessary/narration/NarrationLaneRules.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;

namespace tessary {

class PlayerEngine;
class TessaryButton;
class VideoSurface;

// The two players of a scene's preview: the clip, which is shown, and the take, which is only heard. Every 50 ms
// the clip's time decides, through narrationPreviewTick, whether the voice starts (placed where it belongs), pauses
// or runs on, how loud the clip is, and when the clip starts over. The voice is placed only when it comes in; while
// it plays it is not placed again. Main thread only.
class NarrationPreviewPlayers final : public QObject {
    Q_OBJECT

public:
    static constexpr int kTickMilliseconds = 50;

    NarrationPreviewPlayers(std::unique_ptr<PlayerEngine> video, std::unique_ptr<PlayerEngine> audio,
        QObject *parent = nullptr);
    ~NarrationPreviewPlayers() override;

    [[nodiscard]] PlayerEngine &video() const { return *m_video; }
    [[nodiscard]] PlayerEngine &audio() const { return *m_audio; }
    [[nodiscard]] bool speaking() const { return m_speaking; }
    [[nodiscard]] bool isTicking() const { return m_timer.isActive(); }

    // Opens the clip and the take, sets the voice's level (at most full), starts the ticks and the clip.
    void start(const QUrl &video, const QUrl &voice, const NarrationPreviewTake &take, double volume);
    // A scene without a shot: the take alone from its start, at its level (at most full), without ticks.
    void startVoice(const QUrl &voice, double volume);
    // One tick at the clip's present time.
    void tick();
    // Ends the ticks and pauses both players.
    void stop();

private:
    std::unique_ptr<PlayerEngine> m_video;
    std::unique_ptr<PlayerEngine> m_audio;
    NarrationPreviewTake m_take;
    QTimer m_timer;
    bool m_speaking = false;
};

// The sheet that plays one scene's clip with its voice: the title with its close button, the clip, the caption of
// the levels and the offset, and a line for what could not be played (an address the preview refuses, a player's
// failure). A scene not shot yet plays its take alone, the caption saying so, with no picture. Its players are made
// with the sheet, start when it is first shown and stop when it is hidden or gone.
// Parts carry object names ("NarrationPreviewSheet.close", ".caption", ".message").
class NarrationPreviewSheet final : public QWidget {
    Q_OBJECT

public:
    struct Services {
        std::function<std::unique_ptr<PlayerEngine>()> makeClipEngine;
        std::function<std::unique_ptr<PlayerEngine>()> makeVoiceEngine;
        // What to open for an accepted address (the cached copy of a clip when there is one).
        std::function<QUrl(const QUrl &)> localURL;
        // The folder of the program's clip copies: files inside it are played, no others.
        QString clipsFolder;

        [[nodiscard]] static Services program();
    };

    NarrationPreviewSheet(NarrationPreviewRequest request, Services services, std::function<void()> close,
        QWidget *parent = nullptr);
    ~NarrationPreviewSheet() override;

    [[nodiscard]] NarrationPreviewPlayers &players() const { return *m_players; }
    [[nodiscard]] VideoSurface *surface() const { return m_surface; }
    [[nodiscard]] QLabel *caption() const { return m_caption; }
    [[nodiscard]] QLabel *message() const { return m_message; }
    [[nodiscard]] TessaryButton *closeButton() const { return m_close; }
    // Whether the players were started (both addresses accepted).
    [[nodiscard]] bool started() const { return m_started; }

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void retranslate();
    void showFailure(const QString &text);

    NarrationPreviewRequest m_request;
    Services m_services;
    std::function<void()> m_closeRequest;
    NarrationPreviewPlayers *m_players;
    std::optional<QUrl> m_video;
    std::optional<QUrl> m_voice;
    bool m_started = false;
    std::optional<QString> m_failure;
    QLabel *m_title;
    TessaryButton *m_close;
    VideoSurface *m_surface;
    QLabel *m_caption;
    QLabel *m_message;
};

} // namespace tessary
