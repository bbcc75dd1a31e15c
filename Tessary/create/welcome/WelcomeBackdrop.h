#pragma once

#include "Tessary/config/StudioUIConfiguration.h"
#include "Tessary/media/StyleLoopPlayer.h"

#include <QCoroTask>
#include <QImage>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QWindow;

namespace tessary {

class PowerSaverState;

// When the welcome reel may play: its backdrop is on screen in an exposed window of an active application, and
// neither the power-saver profile nor reduced motion holds it back.
struct ReelConditions {
    bool shown = false;
    bool exposed = false;
    bool applicationActive = false;
    bool powerSaver = false;
    bool reduceMotion = false;
};
[[nodiscard]] bool reelMayPlay(const ReelConditions &conditions);
// Held back (paused and not shown): the power-saver profile or reduced motion. A reel paused for any other reason
// keeps its last frame in view.
[[nodiscard]] bool reelHeldBack(const ReelConditions &conditions);

// The reel a backdrop uses: the configured one, each missing address taken from the built-in reel.
[[nodiscard]] WelcomeReelConfiguration effectiveWelcomeReel(const std::optional<WelcomeReelConfiguration> &reel);

// The outside parts of the welcome backdrop, each replaceable in tests: the poster and clip loads (the shared image
// pipeline and clip cache when empty), the reel's player engine, the power-saver state (the program's when none).
struct WelcomeBackdropServices {
    std::function<QCoro::Task<std::optional<QImage>>(QUrl url)> loadPoster;
    std::function<QCoro::Task<std::optional<QUrl>>(QUrl clip)> fetchClip;
    StyleLoopPlayer::MakeEngine makeEngine;
    PowerSaverState *powerSaver = nullptr;
};

// The full-window picture behind the welcome screens: black, the poster (the configured one through the image
// pipeline at no more than 1920 px once loaded, the built-in picture until then and when it stands for the built-in
// reel), the reel looping muted over it once its clip is on disk (created only then, and only on screen), and a
// dark gradient, densest at the top and the bottom. Loading starts the first time the backdrop is shown. Decoration
// only: hidden from accessibility tools, no actions.
class WelcomeBackdrop final : public QWidget {
    Q_OBJECT

public:
    using Services = WelcomeBackdropServices;

    static constexpr double kPosterMaxPixel = 1920;

    explicit WelcomeBackdrop(std::optional<WelcomeReelConfiguration> reel, Services services = {},
        QWidget *parent = nullptr);
    ~WelcomeBackdrop() override;

    [[nodiscard]] WelcomeReelConfiguration effectiveReel() const { return effectiveWelcomeReel(m_reel); }
    // The configured poster once loaded; none while the built-in picture shows.
    [[nodiscard]] const std::optional<QImage> &remotePoster() const { return m_remotePoster; }
    // The clip's local copy once fetched.
    [[nodiscard]] const std::optional<QUrl> &file() const { return m_file; }
    // The reel's player once made (none before the clip is on disk and the backdrop on screen).
    [[nodiscard]] StyleLoopPlayer *reelPlayer() const { return m_player; }
    [[nodiscard]] ReelConditions conditions() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> load();
    void watchWindow();
    void updatePlayback();
    [[nodiscard]] const QImage &builtInPoster();

    std::optional<WelcomeReelConfiguration> m_reel;
    Services m_services;
    std::optional<QImage> m_remotePoster;
    std::optional<QUrl> m_file;
    bool m_loadStarted = false;
    QImage m_builtInPoster;
    QPointer<QWindow> m_window;
    StyleLoopPlayer *m_player = nullptr;
    QWidget *m_shade;
};

} // namespace tessary
