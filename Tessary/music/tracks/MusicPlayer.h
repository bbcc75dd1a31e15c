#pragma once

#include "Tessary/generation/data/ContentObjectKey.h"
#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/media/PlayerEngine.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/async/TaskSlot.h"

#include <QCoroTask>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace tessary {

class AppModel;
class Sleeper;

// The audio player of a screen that lists tracks: one track at a time, its position read every 250 ms while it
// plays, and a second try from the content host when a file on the storage host cannot be played. The platform
// player behind it (its backend) is made on the first play. A screen owns one and hands it to its rows and bar.
// Times that are not finite numbers are never published. Main thread only.
class MusicPlayer final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kTick{250};

    struct Services {
        // Makes the platform player (Qt Multimedia unless replaced).
        std::function<std::unique_ptr<PlayerEngine>()> makeBackend;
        // Waits between two position readings; none: the system's.
        std::shared_ptr<Sleeper> sleeper;
        // The interface language, read at each play: "ru…" plays content-host files from the storage host first.
        std::function<QString()> interfaceLanguage;
        ContentStorage storage = ContentStorage::service();
        // The local copy of a remote file through the media caches (none when no address gave it). Empty: the
        // player streams the address itself.
        std::function<QCoro::Task<std::optional<QUrl>>(QUrl)> localCopy;

        // The program's: Qt Multimedia, the environment's sleeper, the interface language, and local copies from
        // the clip cache (the platform player never streams http itself, which it cannot stop safely mid-read).
        [[nodiscard]] static Services program(const AppModel &model);
    };

    explicit MusicPlayer(Services services, QObject *parent = nullptr);
    ~MusicPlayer() override;

    [[nodiscard]] const std::optional<GeneratedAsset> &current() const { return m_current; }
    [[nodiscard]] bool playing() const { return m_playing; }
    [[nodiscard]] double time() const { return m_time; }
    [[nodiscard]] double duration() const { return m_duration; }
    // The platform player; none before the first play.
    [[nodiscard]] PlayerEngine *backend() const { return m_backend.get(); }
    // The address loaded last (the content host's copy after a retry): the remote address while its local copy
    // is fetched and played.
    [[nodiscard]] const QUrl &loadedURL() const { return m_loaded; }

    [[nodiscard]] bool isCurrent(const GeneratedAsset &track) const;
    // Starts the track from its beginning, or pauses or resumes it when it is the current one. A track without a
    // local or remote address changes nothing.
    void play(const GeneratedAsset &track);
    // Pauses or resumes the current track; nothing without one.
    void toggle();
    // Whether the current track waits for its local copy.
    [[nodiscard]] bool fetching() const { return m_fetch.isRunning(); }
    // Stops and forgets the current track (its last time and length stay).
    void close();
    // Moves the current track to `seconds`.
    void seek(double seconds);

Q_SIGNALS:
    // The current track or whether it plays changed.
    void stateChanged();
    // The position or the length changed.
    void timeChanged();
    // The current track cannot be played, and no other copy of it is left to try.
    void unplayable();

private:
    void load(const QUrl &url);
    void setPlaying(bool playing);
    void setTime(double seconds);
    void setDuration(double seconds);
    void readPosition();
    void itemEnded();
    void itemFailed();
    void startTicks();
    void stopTicks();
    QCoro::Task<> tick(CancellationToken token);

    Services m_services;
    std::unique_ptr<PlayerEngine> m_backend;
    std::optional<GeneratedAsset> m_current;
    bool m_playing = false;
    double m_time = 0;
    double m_duration = 0;
    QUrl m_loaded;
    std::unique_ptr<CancellationSource> m_ticks;
    TaskSlot m_fetch;
};

} // namespace tessary
