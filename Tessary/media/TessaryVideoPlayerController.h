#pragma once

#include "Tessary/generation/data/ContentObjectKey.h"
#include "Tessary/media/FinalCut.h"
#include "Tessary/media/PlayerEngine.h"
#include "Tessary/storyboard/data/StoryboardScene.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

namespace tessary {

// The playback state behind a video player view: it follows one player engine and publishes the time, the length,
// whether frames move and the mute flag; it plays, pauses, seeks exactly, mutes, runs the silent hover preview, plays
// only a clip's kept windows (the kept cut, made on the first play) and moves a clip that fails on the storage host
// to the content host once. Main thread only; nothing it does throws.
class TessaryVideoPlayerController final : public QObject {
    Q_OBJECT

public:
    // What the controller reaches outside itself; the program's own by default, fakes in tests.
    struct Services {
        std::function<std::unique_ptr<PlayerEngine>()> makeEngine;
        // What to open for a clip without waiting (the clip cache's lookup).
        std::function<QUrl(const QUrl &)> localClipURL;
        std::function<QCoro::Task<FinalCut>(QUrl, QList<StoryboardCut>)> makeCut;
        // Starts fetching the clip into the clip cache; nobody waits for it.
        std::function<void(const QUrl &)> fetchClip;
        ContentStorage storage = ContentStorage::service();

        [[nodiscard]] static Services program();
    };

    // A player of its own on the clip's local lookup address.
    TessaryVideoPlayerController(const QUrl &url, bool autoplay, QList<StoryboardCut> keep,
                                 Services services = Services::program(), QObject *parent = nullptr);
    // Around a player another screen drives (shared, not owned; none: an empty one of its own). Nothing starts.
    explicit TessaryVideoPlayerController(PlayerEngine *player, Services services = Services::program(),
                                          QObject *parent = nullptr);
    ~TessaryVideoPlayerController() override;

    [[nodiscard]] PlayerEngine *player() const { return m_player; }
    [[nodiscard]] double currentTime() const { return m_currentTime; }
    [[nodiscard]] double duration() const { return m_duration; }
    [[nodiscard]] bool isPlaying() const { return m_isPlaying; }
    [[nodiscard]] bool isMuted() const { return m_isMuted; }
    [[nodiscard]] bool isPreviewing() const { return m_isPreviewing; }
    [[nodiscard]] bool showsFinalCut() const { return m_showsFinalCut; }
    // The item failed and no other address is left to try: the view says it cannot be played.
    [[nodiscard]] bool hasFailed() const { return m_hasFailed; }
    [[nodiscard]] const std::optional<QUrl> &sourceURL() const { return m_sourceURL; }
    [[nodiscard]] const QList<StoryboardCut> &keep() const { return m_keep; }

    void togglePlayPause();
    void play();
    void seek(double seconds);
    void toggleMute();
    void startPreview();
    void stopPreview();
    // New kept windows: assigns them and lets the player catch up.
    void setKeep(QList<StoryboardCut> keep);

    static constexpr int kTickMilliseconds = 200;
    // How close to the end a play request counts as "at the end" and restarts.
    static constexpr double kEndTolerance = 0.1;

Q_SIGNALS:
    void currentTimeChanged();
    void durationChanged();
    void playingChanged();
    void mutedChanged();
    void failedChanged();

private:
    void observe();
    void keepDidChange(const QList<StoryboardCut> &previous);
    QCoro::Task<> assembleFinalCut();
    QCoro::Task<> playAfterAssembling();
    void setCurrentTime(double seconds);
    void setDuration(double seconds);
    void setIsPlaying(bool playing);
    void setIsMuted(bool muted);
    void setHasFailed(bool failed);
    void onTick();
    void onEnded();
    void onFailed();
    void installClip();

    Services m_services;
    std::unique_ptr<PlayerEngine> m_ownedPlayer;
    QPointer<PlayerEngine> m_player;
    QTimer m_tick;
    double m_currentTime = 0;
    double m_duration = 0;
    bool m_isPlaying = false;
    bool m_isMuted = false;
    bool m_isPreviewing = false;
    bool m_muteStateBeforePreview = false;
    std::optional<QUrl> m_sourceURL;
    QList<StoryboardCut> m_keep;
    bool m_showsFinalCut = false;
    bool m_hasFailed = false;
};

} // namespace tessary
