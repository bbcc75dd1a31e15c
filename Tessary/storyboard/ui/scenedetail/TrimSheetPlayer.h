#pragma once

#include "Tessary/media/FinalCut.h"
#include "Tessary/media/PlayerEngine.h"
#include "Tessary/storyboard/ui/scenedetail/TrimSheetModel.h"

#include <QCoroTask>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace tessary {

// The clip cutter's one player: the whole source clip, or the final cut (only the kept windows, back to back, made
// on "Play final cut" and never rebuilt by itself). Any seek, scrub or edit returns to the source. While it plays,
// a 50 ms tick hands the cutter the position as a source time in both modes. Main thread.
class TrimSheetPlayer final : public QObject, public TrimPlayback {
    Q_OBJECT

public:
    struct Services {
        std::function<std::unique_ptr<PlayerEngine>()> makeEngine;
        // What to open for a clip without waiting (the clip cache's lookup).
        std::function<QUrl(const QUrl &)> localClipURL;
        std::function<QCoro::Task<FinalCut>(QUrl source, QList<StoryboardCut> windows)> makeCut;
        // A monotonic clock in milliseconds (the scrub throttle's).
        std::function<qint64()> now;

        [[nodiscard]] static Services program();
    };

    static constexpr int kTickMilliseconds = 50;
    // Scrubs closer together than this are dropped.
    static constexpr qint64 kScrubMilliseconds = 30;
    // A final cut asked for this close to its end starts from its beginning.
    static constexpr double kEndSlack = 0.05;

    TrimSheetPlayer(TrimSheetModel &model, Services services = Services::program(), QObject *parent = nullptr);
    ~TrimSheetPlayer() override;

    // None when no engine could be made.
    [[nodiscard]] PlayerEngine *engine() const { return m_engine.get(); }
    [[nodiscard]] bool playsFinalCut() const { return m_finalCut.has_value(); }
    [[nodiscard]] const std::optional<FinalCut> &finalCut() const { return m_finalCut; }
    [[nodiscard]] bool buildingFinalCut() const { return m_building; }
    [[nodiscard]] bool isPlaying() const;

    // Into the final cut at the playhead's place in it; plays when `autoplay`.
    QCoro::Task<> playFinalCut(bool autoplay);
    // Back to the whole clip at the playhead, playing.
    void playSource();

    void setSource(const QUrl &source) override;
    void seek(double seconds) override;
    void scrub(double seconds) override;
    void pause() override;
    void windowsEdited() override;

Q_SIGNALS:
    void changed();

private:
    void restoreSource();
    void tick();
    [[nodiscard]] QUrl sourceURL() const;

    TrimSheetModel &m_model;
    Services m_services;
    std::unique_ptr<PlayerEngine> m_engine;
    std::optional<QUrl> m_source;
    std::optional<FinalCut> m_finalCut;
    std::optional<qint64> m_lastScrub;
    bool m_building = false;
    int m_buildGeneration = 0;
    QTimer m_tick;
};

} // namespace tessary
